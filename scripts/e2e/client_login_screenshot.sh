#!/usr/bin/env bash
# Runs the real client against the demo back end on a private X server, in each interface
# language: picks the language in the login window, logs in once with a wrong password (the
# refusal and its buttons), then with the right one, waits for the main window, connects a line
# that the simulated service refuses (the error in the status panel), and saves a screenshot of
# each state. Last, the login against a back end that accepts and never answers (the window still
# paints and shows that it waits). Fails when the line tree shows no line or a window does not
# come. Skips when Xvfb, xdotool or ImageMagick is missing. Images go to build/e2e/ (the main
# window in Simplified Chinese to SCREENSHOT as well: docs/screenshot-main.png refreshes the
# README's picture).
set -euo pipefail
cd "$(dirname "$0")/../.."

backend=build/backend/qor-backend
client=build/programs/qorclient/qorclient
out=build/e2e
shot=${SCREENSHOT:-$out/screenshot-main.png}
for tool in Xvfb xdotool import convert python3; do
  if ! command -v "$tool" >/dev/null; then echo "SKIP client login screenshot: no $tool"; exit 0; fi
done
[ -x "$backend" ] && [ -x "$client" ] || { echo "FAIL: build qor-backend and qorclient first"; exit 1; }
mkdir -p "$out" "$(dirname "$shot")"

work=$(mktemp -d /tmp/qor-e2e.XXXXXX)
pids=()
client_pid=""
cleanup() {
  for p in "${pids[@]}" $client_pid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL client login screenshot: $*"; [ -s "$work/client.log" ] && sed 's/^/  client: /' "$work/client.log"; exit 1; }

source scripts/lib/demo_backend.sh
start_demo_backend "$backend" "$work"
pids+=("$demo_backend_pid")

# Every line's server refuses the password: the failed dial's text in the status panel.
echo "default fail 691 after 1000" >"$work/refusing.txt"

exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null &
pids+=("$!")
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/displayfd")"
[ "$DISPLAY" != ":" ] || fail "Xvfb did not start"

start_client() {  # start_client DEPLOYMENT CONFIG_DIR
  QT_QPA_PLATFORM=xcb "$client" --deployment "$1" --dialup sim --scenario "$work/refusing.txt" \
    --config-dir "$2" --system-dir "$2/system" >"$work/client.log" 2>&1 &
  client_pid=$!
}
stop_client() {
  kill "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
  client_pid=""
}

# A window of the client with the given width (and title, when given), once it is mapped.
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
# A window of the client narrower than the login (a message box), once it is mapped.
message_box() {
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --pid "$client_pid" 2>/dev/null); do
      width=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^WIDTH=//p')
      height=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^HEIGHT=//p')
      case $width in 349 | 797) ;; *)
        [ "${width:-0}" -gt 100 ] && [ "${height:-0}" -gt 60 ] && { echo "$w"; return 0; } ;;
      esac
    done
    sleep 0.1
  done
  return 1
}
geometry_of() { xdotool getwindowgeometry --shell "$1"; }
snap() {  # snap WINDOW FILE
  local WIDTH HEIGHT X Y WINDOW SCREEN
  eval "$(geometry_of "$1")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
}
type_into() {  # type_into X Y TEXT: clicks the edit box, replaces its text
  xdotool mousemove "$1" "$2" click 1
  xdotool key ctrl+a BackSpace
  xdotool type --delay 20 "$3"
}

languages=(zh-CN en zh-TW)
for index in 0 1 2; do
  lang=${languages[$index]}
  start_client "$work/deployment.ini" "$work/config-$lang"
  login=$(window_of_width 349) || fail "no login window ($lang)"
  eval "$(geometry_of "$login")"
  xdotool windowfocus --sync "$login" 2>/dev/null || true
  # The language box, reached from the user name with Tab (Escape would close the login) and
  # stepped with the arrow keys.
  xdotool mousemove $((X + 160)) $((Y + 97)) click 1
  xdotool key Tab Tab
  for _ in $(seq "$index"); do xdotool key Down; done
  sleep 0.5
  snap "$login" "$out/login-$lang.png"

  type_into $((X + 160)) $((Y + 97)) demo    # edt_user
  type_into $((X + 160)) $((Y + 125)) wrong  # edt_pass
  xdotool mousemove $((X + 110)) $((Y + 237)) click 1
  box=$(message_box) || fail "no refusal for a wrong password ($lang)"
  sleep 0.3
  snap "$box" "$out/login-refused-$lang.png"
  xdotool key Return
  sleep 0.5
  type_into $((X + 160)) $((Y + 125)) demo123
  xdotool mousemove $((X + 110)) $((Y + 237)) click 1

  main=$(window_of_width 797) || fail "the main window did not appear after the login ($lang)"
  sleep 3   # first-show work: the tree fills on the first tick, the pages arrive
  snap "$main" "$out/main-$lang.png"
  # The first line of a filled tree carries the focus fill RGB(100,200,255); an empty tree has
  # no such row.
  focus_pixels=$(convert "$out/main-$lang.png" -fill black +opaque '#64C8FF' -fill white \
    -opaque '#64C8FF' -format '%[fx:round(mean*w*h)]' info:)
  [ "$focus_pixels" -ge 2000 ] || fail "the line tree is empty ($lang, $out/main-$lang.png)"
  [ "$lang" = zh-CN ] && [ "$shot" != "$out/main-$lang.png" ] && cp "$out/main-$lang.png" "$shot"

  # Connect: the refused dial's text in the status panel (btn_conn below the menu bar).
  eval "$(geometry_of "$main")"
  menu=$((HEIGHT - 513))
  xdotool mousemove $((X + 525)) $((Y + menu + 415)) click 1
  sleep 4
  snap "$main" "$out/main-dial-refused-$lang.png"
  stop_client
  echo "PASS client screenshots in $lang ($focus_pixels pixels of the focused line)"
done

# A back end that accepts and never answers: the login waits, painting, with its busy line.
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
time.sleep(600)' "$work/silent-port" &
pids+=("$!")
for _ in $(seq 50); do [ -s "$work/silent-port" ] && break; sleep 0.1; done
silent=$(cat "$work/silent-port")
sed -e "s/^discovery_host=.*/discovery_host=127.0.0.1:$silent/" \
    -e "s/^discovery_host_fallback=.*/discovery_host_fallback=127.0.0.1:$silent/" \
    "$work/deployment.ini" >"$work/silent.ini"
start_client "$work/silent.ini" "$work/config-silent"
login=$(window_of_width 349) || fail "no login window (silent back end)"
eval "$(geometry_of "$login")"
xdotool windowfocus --sync "$login" 2>/dev/null || true
type_into $((X + 160)) $((Y + 97)) demo
type_into $((X + 160)) $((Y + 125)) demo123
xdotool mousemove $((X + 110)) $((Y + 237)) click 1
sleep 2
snap "$login" "$out/login-waiting.png"
xdotool search --onlyvisible --pid "$client_pid" >/dev/null || fail "the login window vanished while waiting"
stop_client
echo "PASS client login screenshot ($out: login, refusal, main window and refused dial in 3 languages; the wait)"
