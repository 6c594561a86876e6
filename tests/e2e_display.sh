#!/usr/bin/env bash
# The window system the real binary starts on, and its end when that goes away: an X display
# that answers wins over QT_QPA_PLATFORM=wayland (and says so in the log); with no display at
# all one line on stderr and exit code 1, not Qt's abort; the X server killed under a running
# program ends it with exit code 1 and a log line, not a crash.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
xs_start
xvfb_pid=$XS_XVFB
xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
mkdir -p "$XS_TMP/run"
chmod 700 "$XS_TMP/run"
export XDG_RUNTIME_DIR="$XS_TMP/run"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE
log="$XS_TMP/app.log"

fail() {
    [ -f "$log" ] && sed 's/^/  app: /' "$log" >&2
    xs_fail "$*"
}

echo "no display: one line on stderr naming what is missing, exit code 1"
dead=":$(($(echo "$DISPLAY" | tr -d :) + 200))"
# name | environment
cases=(
    "nothing set|-u DISPLAY"
    "a display nobody serves|DISPLAY=$dead"
    "Wayland chosen, no Wayland display|-u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-9"
    "xcb chosen, no X server|DISPLAY=$dead QT_QPA_PLATFORM=xcb"
)
for row in "${cases[@]}"; do
    name=${row%%|*}
    code=0
    # shellcheck disable=SC2086
    env ${row#*|} "$app/zephorin" >"$XS_TMP/out" 2>"$log" || code=$?
    [ "$code" -eq 1 ] || fail "$name: exit code $code, not 1"
    [ "$(wc -l <"$log")" -eq 1 ] || fail "$name: not one line on stderr"
    grep -q '^zephorin: cannot open a window: .*set DISPLAY to a running X server' "$log" ||
        fail "$name: the line does not say what is missing and what to do"
    ! grep -q offscreen "$log" || fail "$name: the line suggests a window nobody sees"
    [ ! -s "$XS_TMP/out" ] || fail "$name: something on stdout"
done

echo "QT_QPA_PLATFORM=wayland with an X display: the window opens on X, and the log says why"
(
    cd "$app"
    QT_QPA_PLATFORM=wayland XDG_SESSION_TYPE=wayland exec ./zephorin >"$log" 2>&1
) &
pid=$!
xs_own "$pid"
main=$(xs_wait_window Zephorin 30) || fail "no main window on the X display"
grep -q "zephorin.desktop: the X11 platform is used, not the QT_QPA_PLATFORM=wayland chosen" "$log" ||
    fail "no line saying the X11 platform was chosen"
[ "$(grep -c 'X11 platform is used' "$log")" -eq 1 ] || fail "the choice is logged more than once"

echo "the X server goes away: exit code 1 and a log line, no crash"
xs_press "$main" hour 7
kill "$xvfb_pid"
xs_wait_exit "$pid" 30
[ "$XS_EXIT_CODE" -eq 1 ] || fail "exit code $XS_EXIT_CODE after the X server ended, not 1"
grep -q "zephorin.desktop: the X display went away" "$log" || fail "no log line for the display going away"
! grep -qiE "segmentation|core dumped|abort" "$log" || fail "the end was a crash"
echo "PASS"
