#!/usr/bin/env bash
# Runs the real client against the demo back end on a private X server: types the demo account
# into the login window, presses the login button, waits for the main window, saves a screenshot
# of it and fails when the line tree shows no line. Skips when Xvfb, xdotool or ImageMagick is
# missing. SCREENSHOT=docs/screenshot-main.png refreshes the README's picture (default: build/e2e/).
set -euo pipefail
cd "$(dirname "$0")/../.."

backend=build/backend/qor-backend
client=build/programs/qorclient/qorclient
shot=${SCREENSHOT:-build/e2e/screenshot-main.png}
for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then echo "SKIP client login screenshot: no $tool"; exit 0; fi
done
[ -x "$backend" ] && [ -x "$client" ] || { echo "FAIL: build qor-backend and qorclient first"; exit 1; }

work=$(mktemp -d /tmp/qor-e2e.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL client login screenshot: $*"; [ -s "$work/client.log" ] && sed 's/^/  client: /' "$work/client.log"; exit 1; }

source scripts/lib/demo_backend.sh
start_demo_backend "$backend" "$work"
pids+=("$demo_backend_pid")

exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null &
pids+=("$!")
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/displayfd")"
[ "$DISPLAY" != ":" ] || fail "Xvfb did not start"

QT_QPA_PLATFORM=xcb "$client" --deployment "$work/deployment.ini" --dialup sim \
  --config-dir "$work/config" --system-dir "$work/system" >"$work/client.log" 2>&1 &
client_pid=$!
pids+=("$client_pid")

# The window of the client with the given width, once it is mapped.
window_of_width() {
  for _ in $(seq 150); do
    for w in $(xdotool search --onlyvisible --pid "$client_pid" 2>/dev/null); do
      if xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: $1x"; then
        echo "$w"; return 0
      fi
    done
    kill -0 "$client_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
geometry_of() { xdotool getwindowgeometry --shell "$1"; }

login=$(window_of_width 349) || fail "no login window"
eval "$(geometry_of "$login")"
xdotool mousemove $((X + 160)) $((Y + 97)) click 1   # edt_user
xdotool windowfocus --sync "$login" 2>/dev/null || true
xdotool type --delay 20 demo
xdotool mousemove $((X + 160)) $((Y + 125)) click 1   # edt_pass
xdotool type --delay 20 demo123
xdotool mousemove $((X + 110)) $((Y + 237)) click 1   # btn_login

main=$(window_of_width 797) || fail "the main window did not appear after the login"
sleep 3   # first-show work: the tree fills on the first tick, the pages arrive
eval "$(geometry_of "$main")"
mkdir -p "$(dirname "$shot")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot"

# The first line of a filled tree carries the focus fill RGB(100,200,255); an empty tree has
# no such row.
focus_pixels=$(convert "$shot" -fill black +opaque '#64C8FF' -fill white -opaque '#64C8FF' \
  -format '%[fx:round(mean*w*h)]' info:)
[ "$focus_pixels" -ge 2000 ] || fail "the line tree is empty (no focused line in $shot)"
echo "PASS client login screenshot ($shot, $focus_pixels pixels of the focused line)"
