#!/usr/bin/env bash
# Installs the Debian 12 packages the console, its tests and its tools need (only what is missing).
set -euo pipefail
PKGS=(cmake ninja-build g++ ccache qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev qt6-httpserver-dev
      qcoro-qt6-dev qtkeychain-qt6-dev libfontconfig-dev qt6-translations-l10n qt6-l10n-tools fonts-noto-cjk fonts-noto-core
      fonts-dejavu-core fonts-material-design-icons-iconfont gnome-keyring dbus dbus-x11 libsecret-tools)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
