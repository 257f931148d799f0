#!/bin/sh
# The samples as `make demo` replays them through the real DLL under Wine: the summary,
# one log line per logged message, every spam copy identical to its .eml, and
# brindlow-check on the demo and misspelt settings. Usage: SRC REPLAY CHECK DLL WORKDIR.
set -eu
src=$1 replay=$2 check=$3 dll=$4 work=$5
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
want() {  # want WHAT GOT WANTED
  [ "$2" = "$3" ] || fail "$1: got $2, want $3"
}

rm -rf "$work"
mkdir -p "$work"
cp -R "$src/samples" "$work/input"
"$src/samples/generate" "$work/input"
cp -R "$src/samples/config" "$work/config"

rc=0
"$src/scripts/wine-run" "$replay" --dll "$dll" --config "$work/config" \
  --manifest "$work/input/manifest.json" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
tr -d '\r' <"$work/out.txt" >"$work/summary.txt"
want "replay exit status" "$rc" 0
for line in "messages handed over: 18" \
            "log lines written: 17 (maillog.log 10, spamlog.log 7)" \
            "quarantine copies written: 7" \
            "warning boxes pressed: 0"; do
  grep -qxF "$line" "$work/summary.txt" || fail "summary lacks \"$line\""
done

# Both accounts' folders, from the user names' server parts.
reader=$(find "$work/config" -type d -path '*/example.org/reader' | head -n 1)
desk=$(find "$work/config" -type d -path '*/mail.example.net/desk' | head -n 1)
[ -n "$reader" ] || fail "no folder example.org/reader"
[ -n "$desk" ] || fail "no folder mail.example.net/desk"

lines() { if [ -f "$1" ]; then grep -c '' "$1" || true; else echo 0; fi; }
want "spam log lines" "$(lines "$reader/spamlog.log")" 7
want "mail log lines of reader" "$(lines "$reader/maillog.log")" 7
want "mail log lines of the mbox" "$(lines "$desk/maillog.log")" 3
grep -q "Re: lunch on Thursday" "$reader/maillog.log" && fail "the whitelisted-From message was logged"
# A result text of 27 characters or more runs straight into the From column.
for text in " blist from " " blist 203.0.113.7 " " dnsbl.example.net 192.0.2.99<invest" \
            " rbl.example.org casino " " body " " blist 198.51.100.90 "; do
  grep -qF -- "$text" "$reader/spamlog.log" || fail "spam log lacks \"$text\""
done
for text in " time-out dnsbl.example.net" " wlist 198.51.100.20 " " a-wlist from " \
            " a-wlist 198.51.100.77 " "unknown"; do
  grep -qF -- "$text" "$reader/maillog.log" || fail "mail log lacks \"$text\""
done
# The aux flag set turns the third marker into a hyphen.
grep -qE '^[0-9]{6}-[0-9]{8,} --- ' "$reader/maillog.log" || fail "no line with the markers ---"
grep -q "Correction to the minutes" "$desk/maillog.log" || fail "the mbox's second message is missing"

# Copies in stamp order are the spam messages in manifest order, byte for byte.
copies=$(find "$work/config" -name '*.txt' | sort)
want "copies" "$(echo "$copies" | grep -c .)" 7
set -- 02-blist-from 03-blist-address 08-named-list 09-inline-list 11-body-match \
       14-nul-body 15-big-attachment
for copy in $copies; do
  cmp -s "$copy" "$work/input/$1.eml" || fail "$(basename "$copy") differs from $1.eml"
  shift
done

rc=0
"$src/scripts/wine-run" "$check" --dll "$dll" "$work/config" >"$work/check.txt" 2>&1 || rc=$?
want "brindlow-check exit status on the demo settings" "$rc" 0
rc=0
"$src/scripts/wine-run" "$check" --dll "$dll" "$src/samples/misspelt" >"$work/misspelt.txt" 2>&1 || rc=$?
want "brindlow-check exit status on samples/misspelt" "$rc" 1
grep -q 'line 3: "LOG_NON_SAPM": .*did you mean LOG_NON_SPAM?' "$work/misspelt.txt" ||
  fail "brindlow-check did not find the misspelt key: $(cat "$work/misspelt.txt")"

[ "$failures" -eq 0 ] || { cat "$work/summary.txt" "$work/err.txt" >&2; exit 1; }
echo "samples: all checks passed"
