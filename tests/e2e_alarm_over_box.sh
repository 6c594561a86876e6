#!/usr/bin/env bash
# The real binary: an alarm that fires while the about box is open puts the main window on top,
# yet the box stays above it, so the user can close the box and acknowledge the alarm.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
xs_need_faketime
xs_start

xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\n'

# The wall clock stands at 07:27:00 until the box is open, then runs on over 07:30; the timers
# keep real time.
xs_clock_stands "2026-12-20 07:27:00"
xs_start_faked "$XS_TMP/app.log"
main=$(xs_wait_main) || xs_fail "no main window"
# Where the window manager placed the window: it comes back there from its icon.
place() { xwininfo -id "$main" 2>/dev/null | awk '/Absolute upper-left [XY]/ { printf "%s ", $NF }'; }
home=$(place)

# 07:30, purpose 2, Start; then restore and open the box.
xs_arm "$main" 07 30 2
# Restored from its icon as the user would: shown, no longer hidden and back in its place (the
# window manager moves it there from the icon), or the case fails.
restored() {
    xwininfo -id "$main" 2>/dev/null | grep -q 'Map State: IsViewable' || return 1
    case "$(xprop -id "$main" _NET_WM_STATE 2>/dev/null)" in *HIDDEN*) return 1 ;; esac
    [ "$(place)" = "$home" ]
}
for i in $(seq 100); do
    restored || break
    sleep 0.1
done
restored && xs_fail "Start did not send the window to its icon"
xdotool windowactivate "$main" >/dev/null 2>&1 || xs_fail "the window manager did not take the activation"
for i in $(seq 100); do
    restored && break
    sleep 0.1
done
restored || xs_fail "the armed window was not restored from its icon"
[ -n "$(xs_find_window 約束07:30)" ] || xs_fail "the armed window is not captioned 約束07:30"
xs_press "$main" mark
box=$(xs_wait_window "Zephorinについて") || xs_fail "no about box"

# 07:30 comes a second after the clock runs on.
xs_clock_runs "2026-12-20 07:29:59"
for i in $(seq 300); do
    state=$(xprop -id "$main" _NET_WM_STATE 2>/dev/null || true)
    case "$state" in *ABOVE*) break ;; esac
    sleep 0.1
done
case "$state" in *ABOVE*) ;; *) xs_fail "the alarm did not put the window on top ($state)" ;; esac

# The box must lie above the main window in the window manager's stacking order, once the
# window manager has restacked them after the alarm.
box_above() {
    local w n=0 pos_main=-1 pos_box=-1
    stack=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*# //; s/,//g')
    for w in $stack; do
        [ $((w)) -eq $((main)) ] && pos_main=$n
        [ $((w)) -eq $((box)) ] && pos_box=$n
        n=$((n + 1))
    done
    [ "$pos_main" -ge 0 ] && [ "$pos_box" -gt "$pos_main" ]
}
for i in $(seq 50); do
    box_above && break
    sleep 0.1
done
box_above || xs_fail "the about box lies under the ringing window ($stack)"

# OK closes the box; then わかったよ ends the program.
xs_press "$box" about_ok
box_closed() { [ -z "$(xs_find_window "Zephorinについて")" ]; }
xs_wait_for 10 box_closed || xs_fail "the about box is still open"
# The box closed, the ringing window takes the focus for the first time: its guard starts now.
xs_past_guard "$main"
xs_press "$main" ok
xs_wait_exit "$pid"
code=$XS_EXIT_CODE
[ "$code" -eq 0 ] || xs_fail "exit code $code"
echo "1 passed, 0 failed"
