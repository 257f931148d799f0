#!/bin/sh
# Makes the links the tools' Wine test looks at, from Linux, before the test program
# runs: Wine's CreateSymbolicLinkW answers TRUE and makes nothing. Everything goes in
# the folder given, made afresh:
#   loop/config/config.dat   loop/config/a -> .   (ln -s . config/a: a loop)
#   loop/a.eml               one message to replay into it
#   victim/keep.txt          holder/link -> ../victim   (a tree holding a folder link)
#   devices/mail/aux.eml com1.eml nul.eml con.eml, devices/aux.json (a manifest of them)
#                            files named as DOS devices, which a Windows program may not
#                            be able to make
set -e
dir=${1:?usage: make_links.sh DIR}
rm -rf "$dir"
mkdir -p "$dir/devices/mail" "$dir/loop/config" "$dir/victim" "$dir/holder"
printf 'LOG_SPAM\n' >"$dir/loop/config/config.dat"
printf 'Subject: through a loop\r\n\r\nbody\r\n' >"$dir/loop/a.eml"
ln -s . "$dir/loop/config/a"
printf 'keep\n' >"$dir/victim/keep.txt"
ln -s ../victim "$dir/holder/link"
for name in aux com1 nul con; do
  printf 'From: %s@example.org\r\nSubject: %s\r\n\r\nthe %s message\r\n' "$name" "$name" "$name" \
    >"$dir/devices/mail/$name.eml"
done
printf '{"messages": ["mail/aux.eml", "mail/com1.eml", "mail/nul.eml", "mail/con.eml"]}\n' >"$dir/devices/aux.json"
