#!/usr/bin/env bash
# Under a real X server: drag the demo window by its title bar, check where the X server puts it, close it
# with the title bar's close button and check where the program itself saw it last.
# usage: xvfb_drag.sh WINDOW_DEMO
# Missing Xvfb or xdotool are installed first (scripts/deps.sh). Only when that fails is the test skipped
# (exit 77), and with CI=true it fails instead: a check that silently stops running protects nothing.
set -u
demo=$1
missing_tools() {
  for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || printf '%s ' "$tool"; done
}
if [ -n "$(missing_tools)" ]; then
  echo "installing xvfb and xdotool for the drag check"
  bash "$(dirname "$0")/../../scripts/deps.sh" xvfb xdotool || echo "scripts/deps.sh could not install them"
fi
missing=$(missing_tools)
if [ -n "$missing" ]; then
  [ "${CI:-}" = true ] && { echo "FAIL: not installed: $missing"; exit 1; }
  echo "skipped: not installed: $missing"
  exit 77
fi

work=$(mktemp -d)
xpid=; dpid=
cleanup() {
  [ -n "$dpid" ] && kill "$dpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- demo output"; cat "$work/demo.log"; exit 1; }

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

QT_QPA_PLATFORM=xcb "$demo" >"$work/demo.log" 2>&1 &
dpid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name 'Vantora' | head -n1)
[ -n "$wid" ] || fail "the window did not show"
for _ in $(seq 50); do grep -q '^shown' "$work/demo.log" && break; sleep 0.1; done

position() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p'; }
start=$(position)
[ "$start" = "100 100" ] || fail "started at '$start', expected '100 100'"

# Press on the free part of the title bar (window point 300,20) and drag by (+150, +80) in steps.
xdotool mousemove 400 120 mousedown 1
for step in 1 2 3 4 5; do
  xdotool mousemove $((400 + step * 30)) $((120 + step * 16))
  sleep 0.1
done
xdotool mouseup 1
sleep 0.3
moved=$(position)
# The window's top-left goes where the bar's top-left would be, and the bar sits at (10, 5) inside the
# window (5 of ring, plus 5 of container margin on the left): the window ends up that much further on.
[ "$moved" = "260 185" ] || fail "after the drag the X server has the window at '$moved', expected '260 185'"
echo "dragged from ($start) to ($moved)"

# The close button is the right-most 30 x 30 of the bar: window point 590,20.
xdotool mousemove 850 205 click 1
for _ in $(seq 100); do kill -0 "$dpid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$dpid" 2>/dev/null && fail "the close button did not end the program"
wait "$dpid"; code=$?; dpid=
[ "$code" = 0 ] || fail "the demo ended with code $code"
grep -qx 'closed 260 185' "$work/demo.log" || fail "the program did not see itself at 260 185"
cat "$work/demo.log"
echo "PASS"
