# Drives the AudiencePrep window from outside, through the X server, as a user
# would: for the end-to-end test and the demonstration run. Source it; it needs
# xdotool and a display, and a Wine prefix made with --for-tests (Wine then
# draws the window frames itself, which the coordinates below rely on).

# The Windows form of a Unix path, as Wine's Z: drive shows it.
winpath() { echo "Z:$1" | sed 's|/|\\|g'; }

# wait_for SECONDS COMMAND...: until the command succeeds; fails at the deadline.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $deadline ] || return 1; sleep 0.3; done
}

# Waits for the main window and sets `window`, and `left` and `top`, where its
# client area starts on the screen: borders alike on three sides, the caption
# on top.
find_main_window() {
  wait_for 60 xdotool search --name 'audience.yandex.ru' || return 1
  window=$(xdotool search --name 'audience.yandex.ru' | head -1)
  local WIDTH HEIGHT X Y SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local border=$(( (WIDTH - 763) / 2 ))
  left=$(( X + border ))
  top=$(( Y + HEIGHT - 558 - border ))
}

# click_at X Y: a left click at a point of the client area, the window raised
# first (Notepad may cover it).
click_at() {
  xdotool windowraise "$window"
  sleep 0.3
  xdotool mousemove $((left + $1)) $((top + $2)) click 1
  sleep 0.5
}

# Where the designed layout puts the middle of each button.
click_button1() { click_at 188 381; }
click_button2() { click_at 562 381; }

# screenshot_window FILE: a picture of the window as it is on the screen (ImageMagick).
screenshot_window() {
  local WIDTH HEIGHT X Y SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}

# color_at X Y FILE: the colour (as ImageMagick names it) of a point of the
# client area in a picture that screenshot_window took.
color_at() {
  local WIDTH HEIGHT X Y SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  convert "$3" -crop "1x1+$((left - X + $1))+$((top - Y + $2))" -format '%[pixel:p{0,0}]' info:
}
