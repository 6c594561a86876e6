#!/usr/bin/env bash
# The real binary on a real X server with openbox: an armed alarm while the user works in another
# window that has the focus. Keys typed there (XTEST, to whichever window has the focus) from 2 s
# before the minute to 3 s after neither end nor snooze the alarm when it comes forward and takes
# the focus; after 1.5 s without keys, Space on わかったよ ends the program with exit code 0. A
# mouse button pressed over わかったよ's place before the minute and released after it does
# nothing; a click after the alarm's first second ends it.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
for tool in xprop xlogo xdotool; do
    command -v "$tool" >/dev/null || xs_fail "missing $tool (scripts/install-deps.sh)"
done
xs_need_faketime
xs_start

# Beeps, a long run of them, through SDL's disk driver: the file shows that it rings.
xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=1\r\nBEEPS=60\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
stand() { xs_clock_stands "2026-12-20 $1"; }  # the clock stands at this time
run() { xs_clock_runs "2026-12-20 $1"; }      # it runs on from this time

start_program() {  # AUDIOFILE
    stand 07:20:00
    xs_start_faked "$XS_TMP/app.log" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$1"
    main=$(xs_wait_main) || xs_fail "no main window"
    xdotool windowactivate --sync "$main"
}

wait_until() {  # TENTHS CMD...
    local i n=$1
    shift
    for i in $(seq "$n"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
caption_is() {  # CAPTION STATE
    local id
    for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id")" = "$1" ] &&
            xprop -id "$id" WM_STATE 2>/dev/null | grep -q "window state: $2" && return 0
    done
    return 1
}
ringing() { kill -0 "$pid" 2>/dev/null && caption_is Zephorin Normal; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*' | xargs printf '%d'; }
sounded() { [ -s "$1" ] && [ "$(tr -d '\0' <"$1" | head -c 1 | wc -c)" -eq 1 ]; }

xs_logo_in_front

# Arms 07:30, lets the window go to its icon and the focus go to xlogo; the clock stands at
# 07:29:58.
arm_behind_logo() {
    xs_arm "$main" 07 30 2
    wait_until 100 caption_is 約束07:30 Iconic || xs_fail "スタート did not send the window to its icon"
    stand 07:29:58
    xdotool windowactivate --sync "$logo"
    wait_until 50 eval '[ "$(active)" = "$logo" ]' || xs_fail "xlogo has not the focus"
}

echo "keys typed into another window over the minute: the alarm rings on"
start_program "$XS_TMP/keys.raw"
arm_behind_logo
# 50 keys at 10 a second: 2 s before the minute, 3 s after it.
typed=()
for i in $(seq 10); do typed+=(space Return a s d); done
run 07:29:58
xdotool key --delay 100 "${typed[@]}"
typed_at=${EPOCHREALTIME/./}
wait_until 50 ringing || xs_fail "the alarm did not ring (or it ended: the program runs: $(kill -0 "$pid" 2>/dev/null && echo yes || echo no))"
stand 07:30:10
rang=$(xs_find_window Zephorin | head -n1)
xs_came_forward "$rang" || xs_fail "the ringing window has not the focus"
sleep 0.5
ringing || xs_fail "the typed keys ended or snoozed the alarm"
wait_until 50 sounded "$XS_TMP/keys.raw" || xs_fail "the alarm made no sound"
# わかったよ's place on the screen, where the next alarm comes back too; the pointer only moves.
# shellcheck disable=SC2046
xdotool mousemove --window "$(xs_find_window Zephorin | head -n1)" $(xs_at ok)
eval "$(xdotool getmouselocation --shell)"
ok_x=$X ok_y=$Y
xdotool mousemove 5 5
# Once the keyboard has been quiet for the guard, Space presses わかったよ, which has the focus.
xs_past_guard "$rang" "$typed_at"
xdotool key space
xs_wait_exit "$pid" 20
[ "$XS_EXIT_CODE" -eq 0 ] || xs_fail "exit code $XS_EXIT_CODE after Space"

echo "a mouse button held over わかったよ's place across the minute: its release does nothing"
start_program "$XS_TMP/mouse.raw"
arm_behind_logo
xdotool mousemove "$ok_x" "$ok_y"
sleep 0.2
xdotool mousedown 1
run 07:29:59
wait_until 100 ringing || xs_fail "the alarm did not ring"
stand 07:30:10
rang=$(xs_find_window Zephorin | head -n1)
xs_came_forward "$rang" || xs_fail "the ringing window has not the focus"
sleep 0.3
xdotool mouseup 1
sleep 1
ringing || xs_fail "the release of a press made before the ringing ended the alarm"
# Now a click of the user's own, after the guard.
xs_past_guard "$rang"
xdotool mousemove "$ok_x" "$ok_y" click 1
xs_wait_exit "$pid" 20
[ "$XS_EXIT_CODE" -eq 0 ] || xs_fail "exit code $XS_EXIT_CODE after a click on わかったよ"
echo "1 passed, 0 failed"
