#!/usr/bin/env bash
# The real binary: the settings file is looked for beside the executable (through a link, from
# another directory), the first-run message comes before the window, and every close ends
# the program with exit code 0 without writing a file.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
xs_start

app="$XS_TMP/app" other="$XS_TMP/elsewhere" cwd="$XS_TMP/cwd"
mkdir -p "$app" "$other" "$cwd"
cp "$binary" "$app/zephorin"
ln -s "$app/zephorin" "$other/zp"
# A settings file in the current directory must play no part.
printf '[ZEPHORIN]\r\nALARM=3\r\n' >"$cwd/Zephorin.Ini"

run() { (cd "$cwd" && exec "$@") & }

echo "first run: the message first, then the window with the settings area open"
run "$other/zp"
pid=$!
xs_own "$pid"
box=$(xs_wait_window zephorin) || xs_fail "no first-run message"
if [ -n "$(xs_find_window Zephorin)" ]; then
    xs_fail "the main window is visible before the first-run message is dismissed"
fi
xdotool windowactivate --sync "$box" key Return
main=$(xs_wait_main) || xs_fail "no main window after the message"
xs_press "$main" quit
xs_wait_exit "$pid"
code=$XS_EXIT_CODE
[ "$code" -eq 0 ] || xs_fail "quit button: exit code $code"
[ ! -e "$app/Zephorin.Ini" ] || xs_fail "the first run wrote a settings file"

echo "normal start through a link from another directory: no message, closed by the window manager"
printf '[ZEPHORIN]\r\nALARM=1\r\n' >"$app/Zephorin.Ini"
before=$(cat "$app/Zephorin.Ini")
run "$other/zp"
pid=$!
xs_own "$pid"
main=$(xs_wait_main) || xs_fail "no main window"
if [ -n "$(xs_find_window zephorin)" ]; then
    xs_fail "a message box appeared although the settings file lies beside the executable"
fi
# Geometry: the client area is 588x321.
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" -eq 588 ] && [ "$HEIGHT" -eq 321 ] || xs_fail "client area ${WIDTH}x${HEIGHT}"
xdotool windowactivate --sync "$main" key alt+F4
xs_wait_exit "$pid"
code=$XS_EXIT_CODE
[ "$code" -eq 0 ] || xs_fail "window close: exit code $code"
[ "$(cat "$app/Zephorin.Ini")" = "$before" ] || xs_fail "the settings file changed"

echo "1 passed, 0 failed"
