#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
set -euo pipefail
need=()
# The MP3 pipeline's tests make and check streams and tags with lame, twolame,
# sox, mpg123, mutagen, eyeD3 and zzuf.
for pkg in g++-multilib cmake ninja-build googletest lame twolame sox mpg123 python3-mutagen eyed3 zzuf; do
  dpkg -s "$pkg" > /dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" > /dev/null
fi
