#!/usr/bin/env bash
# Installs the Debian packages Quarn needs to build and test, when missing.
# Idempotent: with everything present it only asks dpkg.
set -euo pipefail
pkgs=(build-essential cmake ninja-build g++ clang clang-format libclang-rt-14-dev
      qt6-base-dev libgl-dev libxkbcommon-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev zlib1g-dev
      xvfb xauth python3 python3-ezdxf locales)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# A decimal-comma locale, so the tests can check that numbers keep their
# decimal point whatever the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
