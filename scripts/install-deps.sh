#!/usr/bin/env bash
# Installs every Debian package the project needs that is not installed yet.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config
  # the Debian package: CPack computes its dependencies with dpkg-shlibdeps and file
  dpkg-dev file
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev python3
  # libraries of the core
  libutf8proc-dev unicode-data libdeflate-dev
  # the real Linux desktop: X11, XCB extensions, AT-SPI spoken over D-Bus with GIO, icons, scaling
  libx11-dev libx11-xcb-dev libxcb1-dev libxcb-randr0-dev libxcb-composite0-dev libxcb-shm0-dev
  libxcb-xtest0-dev libxcb-screensaver0-dev libxcb-dpms0-dev libxcb-res0-dev libxcb-xkb-dev
  libxcb-xinput-dev
  libxkbcommon-x11-dev libxkbcommon-dev libglib2.0-dev libatspi2.0-dev libgdk-pixbuf-2.0-dev
  librsvg2-common libpixman-1-dev
  # the private desktop session of the x11 tests and the demo
  xvfb x11-utils openbox dbus dbus-x11 at-spi2-core gtk-3-examples x11-xkb-utils xdotool scrot python3-pyatspi
  python3-gi gir1.2-gtk-3.0
  adwaita-icon-theme hicolor-icon-theme
  # the Wayland desktop: the sway compositor of the private session and its locker, the client
  # library and the protocol descriptions the backend is generated from, Qt's Wayland platforms
  sway swaylock libwayland-dev wayland-protocols qtwayland5 qt6-wayland
  # the real applications of tests/x11_apps: browsers, an office suite, Qt 5 and 6, GTK 4,
  # libadwaita, a GTK 3 editor, a terminal without accessibility, dialogs
  firefox-esr chromium libreoffice-writer libreoffice-calc libreoffice-gtk3 python3-pyqt5 python3-pyqt6 gir1.2-gtk-4.0 gtk-4-examples gir1.2-adw-1
  xterm zenity mousepad
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The official MCP clients that the MCP tests drive the server with, exactly as the lockfile pins
# them (Node 20 or later and npm on the PATH; the npm registry reachable).
clients="$(dirname "$0")/../tests/mcp/clients"
command -v npm >/dev/null || { echo "$0: npm (Node 20 or later) is needed for the MCP client tests" >&2; exit 1; }
if [ ! -f "$clients/node_modules/.package-lock.json" ] || [ "$clients/package-lock.json" -nt "$clients/node_modules/.package-lock.json" ]; then
  npm ci --prefix "$clients" --no-audit --no-fund
fi
