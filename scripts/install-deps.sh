#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12; skips what is already there.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail
mode="${1:-test}"
cd "$(dirname "$0")/.."

build_pkgs=(build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev libayatana-appindicator3-dev
  libkeybinder-3.0-dev libidn2-dev libicu-dev libbrotli-dev libpsl-dev esbuild)
test_pkgs=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libcpp-httplib-dev
  libbenchmark-dev xvfb xauth xdotool imagemagick chromium webkit2gtk-driver dbus dbus-x11 x11-utils
  iproute2 desktop-file-utils xclip openbox)

pkgs=("${build_pkgs[@]}")
[ "$mode" = test ] && pkgs+=("${test_pkgs[@]}")
# Node may come from another packaging of nodejs that bundles npm; only ask Debian when absent.
if [ "$mode" = test ]; then
  command -v node >/dev/null || pkgs+=(nodejs)
  command -v npm >/dev/null || pkgs+=(npm)
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The page-script layers' npm packages, each folder from its lockfile, also when a package was added to a
# folder that was installed before (npm ls fails when one is missing).
for folder in tests/page-scripts tests/page-scripts-webkit; do
  if [ "$mode" = test ] && [ -f "$folder/package.json" ] && ! (cd "$folder" && npm ls --depth=0 >/dev/null 2>&1); then
    (cd "$folder" && npm ci --no-audit --no-fund)
  fi
done
