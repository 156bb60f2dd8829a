#!/usr/bin/env bash
# Installs the Debian packages Quarn needs to build and test, when missing.
# Idempotent: with everything present it only asks dpkg.
set -euo pipefail
pkgs=(build-essential cmake ninja-build g++ clang libclang-rt-14-dev
      qt6-base-dev libgl-dev libxkbcommon-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      xvfb xauth python3)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
