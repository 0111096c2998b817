#!/usr/bin/env bash
# Runs a command inside a private Wayland desktop session and ends the session with it: the sway
# compositor with neither screen nor input devices (one output of QUORL_WAYLAND_OUTPUT, 1280x800 by
# default; no Xwayland; every window floating), a runtime directory and a D-Bus session bus of its
# own, which starts the accessibility bus on demand. The session bus refuses root, so when started
# as root the session and the command run as an unprivileged user (QUORL_WAYLAND_USER, nobody by
# default). The command's status is the script's. Usage: scripts/wayland-session.sh COMMAND [ARGUMENT...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }

output=${QUORL_WAYLAND_OUTPUT:-1280x800}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  user=${QUORL_WAYLAND_USER:-nobody}
  uid=$(id -u "$user")
  gid=$(id -g "$user")
  chown "$uid:$gid" "$work"
  as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
  export USER=$user LOGNAME=$user
fi
chmod 700 "$work"

# The runtime directory must belong to the session's user and be private to it; the home keeps
# the applications' settings and caches away from the real user's.
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
"${as_user[@]}" mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
cat >"$work/sway.conf" <<EOF
xwayland disable
output * mode ${output} position 0 0
for_window [title=".*"] floating enable
for_window [app_id=".*"] floating enable
swaynag_command -
EOF

export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
export GDK_BACKEND=wayland QT_QPA_PLATFORM=wayland MOZ_ENABLE_WAYLAND=1 NO_AT_BRIDGE=0
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK I3SOCK DBUS_SESSION_BUS_ADDRESS

# Inside the bus: the compositor, ready (its output at the asked size) before the command starts,
# then the command.
inner='
  work=$1 output=$2; shift 2
  sway --config "$work/sway.conf" >"$work/sway.log" 2>&1 &
  sway=$!
  mode="\"current_mode\":{\"width\":${output%x*},\"height\":${output#*x},"
  ready=
  while [ "$SECONDS" -lt 60 ]; do
    kill -0 "$sway" 2>/dev/null || break
    socket=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n1)
    display=$(cd "$XDG_RUNTIME_DIR" && ls wayland-* 2>/dev/null | grep -v "\.lock$" | head -n1)
    if [ -n "$socket" ] && [ -n "$display" ] &&
       swaymsg -s "$socket" -r -t get_outputs 2>/dev/null | tr -d " \n" | grep -qF "$mode"; then
      ready=1
      break
    fi
    sleep 0.05
  done
  if [ -z "$ready" ]; then
    cat "$work/sway.log" >&2
    echo "wayland-session: sway did not start" >&2
    kill "$sway" 2>/dev/null || true
    exit 1
  fi
  export SWAYSOCK=$socket WAYLAND_DISPLAY=$display
  status=0
  "$@" || status=$?
  kill "$sway" 2>/dev/null || true
  wait "$sway" 2>/dev/null || true
  exit "$status"
'
"${as_user[@]}" dbus-run-session -- bash -c "$inner" session "$work" "$output" "$@"
