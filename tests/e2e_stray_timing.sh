#!/usr/bin/env bash
# The ringing window's input guard against real input (XTEST, to whichever window has the focus
# or lies under the pointer), on a real X server with openbox, the user at work in another window
# over the alarm's place:
# - keys at 10 a second from 2 s before the minute on, and a click on わかったよ 1.1 s into the
#   ringing while they still come: it rings on; a click 1.2 s after the last key ends the
#   program with exit code 0, though the program took that key 0.8 s late;
# - the window manager stopped for 8 s over the minute: a click 0.3 s after the window appears
#   is kept back, its second counted from then, not from the ringing;
# - a key held down from before the minute, auto-repeating into the window until 1.5 s into the
#   ringing: after a second's quiet Space presses わかったよ, which kept the focus;
# - a button pressed on わかったよ while the alarm is put off (the window restored) and released
#   once it rings again: the release of a press that did not count ends nothing.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
for tool in xprop xwininfo xlogo xdotool xset; do
    command -v "$tool" >/dev/null || xs_fail "missing $tool (scripts/install-deps.sh --all)"
done
xs_need_faketime
xs_start
xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
stand() { xs_clock_stands "2026-12-20 $1"; }
run() { xs_clock_runs "2026-12-20 $1"; }
log="$XS_TMP/app.log"
now_us() { echo "${EPOCHREALTIME/./}"; }

caption_is() {  # CAPTION STATE
    local id
    for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id")" = "$1" ] &&
            xprop -id "$id" WM_STATE 2>/dev/null | grep -q "window state: $2" && return 0
    done
    return 1
}
running() { kill -0 "$pid" 2>/dev/null; }
ringing() { running && caption_is Zephorin Normal; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*' | xargs printf '%d'; }
# What the guard kept back, as the program logs it: "click kept back", "release kept back".
kept() { grep -c "$1 kept back" "$log" 2>/dev/null || true; }
# Waits until the guard has logged one more of what it keeps back than BEFORE, or the program
# has ended: kept_more WHAT BEFORE.
kept_more() {
    xs_wait_for 10 eval "! running || [ \"\$(kept '$1')\" -gt $2 ]" ||
        xs_fail "the guard did not log the $1 it kept back"
    running || xs_fail "the $1 ended the alarm (exit code $(wait "$pid"; echo $?))"
    ringing || xs_fail "the $1 put the alarm off"
}
ends_with_0() {
    xs_wait_exit "$pid" 20
    [ "$XS_EXIT_CODE" -eq 0 ] || xs_fail "$1: exit code $XS_EXIT_CODE"
}

xs_logo_in_front

# Starts the program at 07:20, notes where わかったよ comes on the screen (ok_x, ok_y: the window
# comes back where it was), arms 07:30, lets the window go to its icon and the focus to xlogo.
start_armed() {
    stand 07:20:00
    xs_start_faked "$log" QT_LOGGING_RULES="zephorin.ui.debug=true"
    main=$(xs_wait_main) || xs_fail "no main window"
    xdotool windowactivate --sync "$main"
    # shellcheck disable=SC2046
    xdotool mousemove --window "$main" $(xs_at ok)
    eval "$(xdotool getmouselocation --shell)"
    ok_x=$X ok_y=$Y
    xdotool mousemove 5 5
    xs_arm "$main" 07 30 2
    xs_wait_for 10 caption_is 約束07:30 Iconic || xs_fail "スタート did not send the window to its icon"
    xdotool windowactivate --sync "$logo"
    xs_wait_for 5 eval '[ "$(active)" = "$logo" ]' || xs_fail "xlogo has not the focus"
}
click_ok() { xdotool mousemove "$ok_x" "$ok_y" click 1; }

echo "typing over the minute, a click 1.1 s into the ringing: kept back; 1.2 s after the keys: ends"
echo "  (the last key taken 0.8 s late)"
start_armed
# From 2 s before the minute to 6 s after: a ringing seen late on a loaded machine still gets
# its click while keys come.
keys=()
for i in $(seq 16); do keys+=(a s d f g); done  # 80 keys, 8 s
run 07:29:58
xdotool key --delay 100 "${keys[@]}" &
typing=$!
xs_own "$typing"
xs_wait_for 10 ringing || xs_fail "the alarm did not ring"
rang_at=$(now_us)
stand 07:30:10
kill -0 "$typing" 2>/dev/null || xs_fail "the typing ended before the alarm rang"
before=$(kept click)
xs_sleep_until $((rang_at + 1100000))
click_ok
kill -0 "$typing" 2>/dev/null || xs_fail "the typing ended before the click: no keys came with it"
kept_more click "$before"
wait "$typing"
# The last key taken late, the program held up for 0.8 s as on a busy machine: the quiet counts
# from when it was typed, not from when the program got to it.
kill -STOP "$pid"
xdotool key h
last_key=$(now_us)
xs_sleep_until $((last_key + 800000))
kill -CONT "$pid"
xs_sleep_until $((last_key + 1200000))
click_ok
ends_with_0 "a click 1.2 s after the last key, taken 0.8 s late"

echo "the window manager stopped over the minute: a click 0.3 s after the window appears is kept back"
start_armed
kill -STOP "$XS_WM"
stopped_at=$(now_us)
run 07:29:59
# The program has rung once it names the window so (the search ignores letter case, and the
# program's hidden leader window is "zephorin"); the window shows when openbox goes on.
named_so() {
    local id
    for id in $(xdotool search --name '^Zephorin$' 2>/dev/null); do
        [ "$(xdotool getwindowname "$id")" = Zephorin ] && echo "$id"
    done
    return 0
}
fired() { [ -n "$(named_so)" ]; }
xs_wait_for 10 fired || { kill -CONT "$XS_WM"; xs_fail "the alarm did not ring"; }
stand 07:30:10
rang=$(named_so | head -n 1)
xs_sleep_until $((stopped_at + 8000000))
kill -CONT "$XS_WM"
viewable() { xwininfo -id "$rang" 2>/dev/null | grep -q 'Map State: IsViewable'; }
xs_wait_for 10 viewable || xs_fail "the ringing window did not appear once openbox went on"
sleep 0.3  # the click comes this long after the window appears: the point of the case
before=$(kept click)
click_ok
kept_more click "$before"
xs_past_guard "$rang"
click_ok
ends_with_0 "a click after the window's own second"

echo "a key held down from before the minute into the ringing: Space then presses わかったよ"
start_armed
xset r on
xdotool keydown Tab
run 07:29:59
xs_wait_for 10 ringing || { xdotool keyup Tab; xs_fail "the alarm did not ring"; }
rang_at=$(now_us)
stand 07:30:10
rang=$(xs_find_window Zephorin | head -n 1)
xs_came_forward "$rang" || { xdotool keyup Tab; xs_fail "the ringing window has not the focus"; }
xs_sleep_until $((rang_at + 1500000))
xdotool keyup Tab
released_at=$(now_us)
xs_past_guard "$rang" "$released_at"
xdotool key space
snoozed() { caption_is 約束07:30 Iconic; }
xs_wait_for 20 eval '! running || snoozed' || xs_fail "Space did nothing"
snoozed && xs_fail "Space put the alarm off: the held Tab moved the focus to もう少し待って"
ends_with_0 "Space after the held key"

echo "pressed on わかったよ while put off, released once it rings again: the release ends nothing"
start_armed
run 07:29:59
xs_wait_for 10 ringing || xs_fail "the alarm did not ring"
stand 07:30:10
rang=$(xs_find_window Zephorin | head -n 1)
xs_past_guard "$rang"
# shellcheck disable=SC2046
xs_press "$rang" more
xs_wait_for 10 caption_is 約束07:30 Iconic || xs_fail "もう少し待って did not put the alarm off"
# The user brings the window back while it waits, and presses わかったよ as it rings again.
xdotool windowactivate --sync "$rang" >/dev/null 2>&1 || true
xs_wait_for 10 caption_is 約束07:30 Normal || xs_fail "the window was not restored"
xs_wait_for 10 xs_active "$rang" || xs_fail "the restored window has not the focus"
# In front of xlogo where わかったよ is, as the user sees it before pressing.
xdotool windowraise "$rang"
# The window under the pointer is ours or its frame, the root's child that holds it.
frame=$(xwininfo -tree -id "$rang" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
under_pointer() {
    eval "$(xdotool mousemove "$ok_x" "$ok_y" getmouselocation --shell)"
    [ "$((WINDOW))" -eq "$((rang))" ] || [ "$((WINDOW))" -eq "$((frame))" ]
}
xs_wait_for 10 under_pointer || xs_fail "the restored window is not under the pointer"
xdotool mousedown 1
run 07:32:59
xs_wait_for 10 ringing || { xdotool mouseup 1; xs_fail "the snooze did not ring"; }
stand 07:33:10
rang=$(xs_find_window Zephorin | head -n 1)
xs_past_guard "$rang"
before=$(kept release)
xdotool mouseup 1
kept_more release "$before"
xs_past_guard "$rang"
click_ok
ends_with_0 "a click of its own after the release"
echo "4 passed, 0 failed"
