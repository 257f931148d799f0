#!/bin/sh
# Makes the links the Windows side's test looks at, from Linux, before the test program
# runs: Wine's CreateSymbolicLinkW answers TRUE and makes nothing. Everything goes in
# the folder given, made afresh:
#   loop/inner/file.txt   loop/inner/up -> ..   loop/self -> .    (two loops)
#   target/file.txt       dirlink -> target     filelink -> target/file.txt
#   emptytarget/          emptylink -> emptytarget  fulllink -> target
#   renametarget/file.txt renamelink -> renametarget
#   devices/aux.eml com1.eml nul.eml con.eml aux.json   files named as DOS devices,
#                         made here since a Windows program may open the device instead
set -e
dir=${1:?usage: make_links.sh DIR}
rm -rf "$dir"
mkdir -p "$dir/devices" "$dir/loop/inner" "$dir/target" "$dir/emptytarget" "$dir/renametarget"
printf 'inner\n' >"$dir/loop/inner/file.txt"
printf 'target\n' >"$dir/target/file.txt"
printf 'rename\n' >"$dir/renametarget/file.txt"
ln -s .. "$dir/loop/inner/up"
ln -s . "$dir/loop/self"
ln -s target "$dir/dirlink"
ln -s target/file.txt "$dir/filelink"
ln -s emptytarget "$dir/emptylink"
ln -s target "$dir/fulllink"
ln -s renametarget "$dir/renamelink"
for name in aux.eml com1.eml nul.eml con.eml aux.json; do
  printf 'file %s\r\n' "$name" >"$dir/devices/$name"
done
