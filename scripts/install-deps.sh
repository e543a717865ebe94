#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are
# missing (dtv-scan-tables: the frequency tables the tuner test reads;
# python3-crcmod: the oracle of the storage tests' check sequences).
set -euo pipefail
need=()
for pkg in g++-multilib cmake ninja-build googletest dtv-scan-tables python3-crcmod; do
  dpkg -s "$pkg" > /dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" > /dev/null
fi
