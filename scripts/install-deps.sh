#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; only what is missing.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  libspdlog-dev libfmt-dev rapidjson-dev libsqlite3-dev zlib1g-dev libpugixml-dev libssl-dev
  libginac-dev libcln-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev libxlsxwriter-dev libminizip-dev
  libgtk-3-dev libxtst-dev libcanberra-dev libwebkit2gtk-4.1-dev xvfb openbox xdotool xsel x11-apps x11-utils fontconfig fonts-wqy-zenhei
  fonts-liberation2
  tinyproxy dante-server microsocks
  lld-14 pango1.0-tools imagemagick bc locales
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# GTK's own texts (the file chooser) are shown in Chinese through this locale.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  echo "generating the locale zh_CN.UTF-8"
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
