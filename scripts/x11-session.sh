#!/usr/bin/env bash
# Runs a command inside a private desktop session and ends the session with it: a virtual X
# display (Xvfb, on a display number it picks itself), a D-Bus session bus, which starts the
# accessibility bus on demand, and the openbox window manager. The command's status is the
# script's. Usage: scripts/x11-session.sh COMMAND [ARGUMENT...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }

geometry=${QUORL_X11_SCREEN:-1280x800x24}
work=$(mktemp -d)
xvfb=
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "$0: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$work/display" ] || { echo "$0: Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export GDK_BACKEND=x11 NO_AT_BRIDGE=0
unset WAYLAND_DISPLAY

# Inside the bus: the window manager, ready before the command starts, then the command.
inner='
  openbox --sm-disable >/dev/null 2>&1 &
  openbox=$!
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill "$openbox" 2>/dev/null || true
  exit "$status"
'
dbus-run-session -- bash -c "$inner" session "$@"
