#!/usr/bin/env bash
# Runs a test program that drives the real zenity on a virtual X server under a window manager
# (run_with_zenity.sh) while a Wayland compositor runs beside it, as on a Wayland desktop whose X11 programs
# run on Xwayland: weston's headless backend with no Xwayland, its socket in a runtime folder of the run's own
# (mode 700), named to the test program by WAYLAND_DISPLAY. weston is ended and collected whatever the test
# program does. Exits 77 (CTest: skipped) when one of the programs it needs is not installed.
set -u
if [ "${1:-}" != "--beside-x" ]; then
  if ! command -v weston >/dev/null 2>&1; then
    echo "weston is not installed: the tests beside a Wayland compositor are skipped"
    exit 77
  fi
  exec "$(dirname "$0")/run_with_zenity.sh" "$0" --beside-x "$@"
fi
shift

runtime=$(mktemp -d "${TMPDIR:-/tmp}/qz-wayland.XXXXXX") || exit 1
chmod 700 "$runtime"
socket=qz-wayland-$$
weston=0
program=0
finish() {
  if [ "$program" -ne 0 ]; then
    kill -TERM "$program" 2>/dev/null
    wait "$program" 2>/dev/null
  fi
  if [ "$weston" -ne 0 ]; then
    kill -TERM "$weston" 2>/dev/null
    wait "$weston" 2>/dev/null
  fi
  rm -rf "$runtime"
}
trap finish EXIT
# A signal ends the run through the EXIT trap, which ends weston.
trap 'exit 143' TERM INT HUP

# The kiosk shell starts no helper clients of its own, and an empty input method path starts no keyboard: weston
# is the one process to end.
printf '[core]\nidle-time=0\n[input-method]\npath=\n' >"$runtime/weston.ini"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --shell=kiosk-shell.so \
  --config="$runtime/weston.ini" --socket="$socket" >"$runtime/weston.log" 2>&1 &
weston=$!
# Generous: a loaded machine starts weston in well under a second.
for _ in $(seq 600); do
  [ -S "$runtime/$socket" ] && break
  if ! kill -0 "$weston" 2>/dev/null; then
    wait "$weston" 2>/dev/null
    weston=0
    break
  fi
  sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
  echo "weston did not open its socket:"
  cat "$runtime/weston.log"
  exit 1
fi

# In the background, so that a signal to this script is taken at once, not after the program ends.
XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket "$@" &
program=$!
wait "$program"
status=$?
program=0
exit "$status"
