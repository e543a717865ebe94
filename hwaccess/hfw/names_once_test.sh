#!/bin/sh
# The kernel's video firmware library and the user side's chip library live
# in one host process (the program and every test that loads hwaccess), and
# both name operations Hfw...: no name may be defined by both. Arguments:
# the kernel archives, "--", the user archives. Strong definitions only
# (text, data, read-only data, bss); inline and template copies are weak,
# and the compiler's position-independence thunks are its own.
set -eu
kernel=""
user=""
side=kernel
for a in "$@"; do
  if [ "$a" = "--" ]; then side=user; continue; fi
  if [ "$side" = kernel ]; then kernel="$kernel $a"; else user="$user $a"; fi
done
defined() { nm -g --defined-only "$@" 2> /dev/null | awk 'NF == 3 && $2 ~ /^[TDRB]$/ && $3 !~ /^__x86\.get_pc_thunk\./ { print $3 }' | sort -u; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2086
defined $kernel > "$tmp/kernel"
# shellcheck disable=SC2086
defined $user > "$tmp/user"
[ -s "$tmp/kernel" ] || { echo "no kernel symbols read"; exit 1; }
[ -s "$tmp/user" ] || { echo "no user symbols read"; exit 1; }
grep -q '^_Z17HfwVdec_MonitorEnP19tag_HKD_DEVICE_INFOj$' "$tmp/kernel" || { echo "the AGC monitor is missing"; exit 1; }
grep -q 'HfwVdec_' "$tmp/user" || { echo "the user side's decoding engine is missing"; exit 1; }
both=$(comm -12 "$tmp/kernel" "$tmp/user")
if [ -n "$both" ]; then
  echo "defined on both sides:"
  echo "$both" | c++filt
  exit 1
fi
echo "$(wc -l < "$tmp/kernel") kernel and $(wc -l < "$tmp/user") user names, none defined twice"
