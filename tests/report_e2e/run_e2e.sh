#!/bin/sh
# The report end to end: the hostile samples (samples/hostile/) and the demo's samples
# replayed through the real DLL under Wine into fresh configuration folders, damage
# added to a log the plug-in wrote (a NUL byte in one line, a stray CR in another),
# brindlow-store report run on both trees under Wine, each page checked against DATA.md
# (check_data.mjs), then opened by report_e2e.mjs in Chromium and in Firefox.
#   run_e2e.sh SRC REPLAY STORE DLL WORK NODE
# WINEPREFIX, BRINDLOW_REPORT_NODE_MODULES and BRINDLOW_REPORT_ARTIFACTS come from CTest.
set -eu
src=$1 replay=$2 store=$3 dll=$4 work=$5 node=$6
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/hostile" "$work/demo"

# The hostile tree.
cp -R "$src/samples/hostile/config" "$work/hostile/config"
"$src/scripts/wine-run" "$replay" --dll "$dll" --config "$work/hostile/config" \
  --manifest "$src/samples/hostile/manifest.json" >"$work/hostile/replay.txt" 2>&1 ||
  { cat "$work/hostile/replay.txt" >&2; fail "brindlow-replay of the hostile samples"; }
log=$(find "$work/hostile/config" -name spamlog.log | head -n 1)
[ -n "$log" ] || fail "the plug-in wrote no spamlog.log"
# Line 2 gets a NUL byte after its markers, line 7 a CR of its own: bytes no plug-in writes.
python3 - "$log" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, 'rb').read().split(b'\r\n')
lines[1] = lines[1][:40] + b'\x00' + lines[1][40:]
lines[6] = lines[6][:40] + b'\r' + lines[6][40:]
open(path, 'wb').write(b'\r\n'.join(lines))
PY

# The demo tree, as make demo makes it.
cp -R "$src/samples" "$work/demo/input"
rm -rf "$work/demo/input/hostile"
"$src/samples/generate" "$work/demo/input"
cp -R "$src/samples/config" "$work/demo/config"
"$src/scripts/wine-run" "$replay" --dll "$dll" --config "$work/demo/config" \
  --manifest "$work/demo/input/manifest.json" >"$work/demo/replay.txt" 2>&1 ||
  { cat "$work/demo/replay.txt" >&2; fail "brindlow-replay of the demo samples"; }

for tree in hostile demo; do
  rc=0
  "$src/scripts/wine-run" "$store" report "$work/$tree/config" --out "$work/$tree/report.html" \
    >"$work/$tree/report.txt" 2>&1 || rc=$?
  [ "$rc" -eq 0 ] || { cat "$work/$tree/report.txt" >&2; fail "brindlow-store report on the $tree tree: exit $rc"; }
  "$node" "$src/tools/report/page/check_data.mjs" "$work/$tree/report.html" ||
    fail "the $tree page does not follow DATA.md"
done
grep -q "2 log lines could not be read into columns" "$work/hostile/report.txt" ||
  fail "the report did not name the two damaged lines: $(cat "$work/hostile/report.txt")"
# A second report replaces the first without --force; a file it did not write stays.
"$src/scripts/wine-run" "$store" report "$work/demo/config" --out "$work/demo/report.html" >/dev/null 2>&1 ||
  fail "a second report did not replace the first"
echo "not a report" >"$work/demo/notes.html"
rc=0
"$src/scripts/wine-run" "$store" report "$work/demo/config" --out "$work/demo/notes.html" >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 1 ] && [ "$(cat "$work/demo/notes.html")" = "not a report" ] || fail "a file of someone else's was replaced"

for browser in chromium firefox; do
  BRINDLOW_BROWSER=$browser BRINDLOW_E2E_WORK=$work BRINDLOW_E2E_SAMPLES=$src/samples \
    "$node" --test "$src/tests/report_e2e/report_e2e.mjs" || fail "the pages in $browser"
done
