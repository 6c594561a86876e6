#!/usr/bin/env bash
# One alarm on a real X server with a window manager: plan 07:30 by mouse, Start, the window
# goes to its icon; at 07:30 it comes back on top with the alarm panel; the snooze sends it
# away again until 07:33; "わかったよ" ends the program with exit code 0.
# The program's wall clock stands still wherever a check needs time (a loaded machine may take
# long over the clicks and screenshots) and runs on only over the two minute changes; the timers
# keep real time.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
for tool in xprop xwininfo xlogo import convert; do
    command -v "$tool" >/dev/null || xs_fail "missing $tool (scripts/install-deps.sh)"
done
xs_need_faketime
xs_start

# SoundKind 0: no sound, no first-run box.
xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
stand() { xs_clock_stands "2026-12-20 $1"; }  # the clock stands at this time
run() { xs_clock_runs "2026-12-20 $1"; }      # it runs on from this time
stand 07:28:30
xs_start_faked "$XS_TMP/app.log"

fail() {
    # E2E_KEEP=dir keeps the screenshot and the logs for a look.
    [ -n "${E2E_KEEP:-}" ] && cp -r "$XS_TMP" "$E2E_KEEP"
    xs_fail "$*"
}


wm_state() { xprop -id "$1" WM_STATE | awk '/window state:/ {print $3}'; }
net_state() { xprop -id "$1" _NET_WM_STATE; }
place() { xwininfo -id "$1" | awk '/Absolute upper-left/ {printf "%s ", $4}'; }
# Does the area x,y,w,h of the window, as the screen shows it, hold a pixel of this colour
# (e.g. "#FF0000")? Grabbed from the screen, so another window lying over it hides it.
has_colour() {
    local left top colours
    read -r left top < <(place "$1")
    import -window root "$XS_TMP/shot.png" 2>/dev/null || return 1
    colours=$(convert "$XS_TMP/shot.png" -crop "$4x$5+$((left + $2))+$((top + $3))" +repage \
        -format %c histogram:info:- 2>/dev/null)
    grep -qi "$6" <<<"$colours"
}

has_window() { [ -n "$(xs_main_window)" ]; }
xs_wait_for 30 has_window || fail "the main window did not appear"
w=$(xs_main_window)
start_place=$(place "$w")
# Clicks count once the window is painted: the hour labels' blue.
xs_wait_for 20 has_colour "$w" 20 34 20 13 "#0000FF" || fail "the main window was not painted"

# ---- the plan: 07:30, purpose 2 (約束), Start
xs_press "$w" hour 7
xs_press "$w" minute 30
xs_press "$w" purpose 2
xs_wait_for 20 has_colour "$w" 392 112 93 19 "#0000FF" || fail "the planned-time panel is not blue"
xs_press "$w" start

minimised() {
    local id
    id=$(xdotool search --class zephorin 2>/dev/null | while read -r x; do
        [ "$(xs_caption "$x")" = "約束07:30" ] && echo "$x"
    done | tail -n1)
    [ -n "$id" ] && [ "$(wm_state "$id")" = Iconic ] && net_state "$id" | grep -q _NET_WM_STATE_HIDDEN &&
        ! net_state "$id" | grep -q _NET_WM_STATE_ABOVE
}
xs_wait_for 20 minimised || fail "Start did not minimise the window with the caption 約束07:30"
ringing() {
    w=$(xs_main_window)
    [ -n "$w" ] && [ "$(xs_caption "$w")" = Zephorin ] && [ "$(wm_state "$w")" = Normal ]
}

# Another window covers the place of the program's and has the focus while the alarm waits.
xlogo -geometry 700x420+150+150 >/dev/null 2>&1 &
xs_own $!
logo_shown() { xdotool search --onlyvisible --class xlogo >/dev/null 2>&1; }
xs_wait_for 20 logo_shown || fail "xlogo did not appear"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --class xlogo | head -n1)"

# A second before the minute, standing: two ticks of the clock timer pass, none may ring.
stand 07:29:59
sleep 4.5
ringing && fail "the alarm rang before 07:30"

# ---- the first ringing: the clock runs over 07:30, then stands while the checks look
run 07:29:59
xs_wait_for 30 ringing || fail "the alarm did not bring the window back at 07:30"
stand 07:30:05
on_top() { net_state "$w" | grep -q _NET_WM_STATE_ABOVE; }
xs_wait_for 10 on_top || fail "the ringing window is not kept above others: $(net_state "$w")"
xs_came_forward "$w" || fail "the ringing window has not the focus"
# The window manager animates the restore; the window ends where it was.
in_place() { [ "$(place "$w")" = "$start_place" ]; }
xs_wait_for 10 in_place || fail "the window moved: $(place "$w") not $start_place"
xs_wait_for 20 has_colour "$w" 180 34 397 55 "#FF0000" || fail "no red AlarmLabel text on the alarm panel"
xs_wait_for 20 has_colour "$w" 208 108 265 55 "#0000FF" || fail "no blue planned time in TimePanel"

# ---- the snooze: minimised again with the time that rang, until 07:33
xs_past_guard "$w"
xs_press "$w" more
xs_wait_for 20 minimised || fail "the snooze did not minimise the window with the caption 約束07:30"
stand 07:32:59
sleep 4.5
ringing && fail "the snooze rang before 07:33"

run 07:32:59
xs_wait_for 30 ringing || fail "the alarm did not ring again at 07:33"
stand 07:33:05
xs_wait_for 10 on_top || fail "the second ringing is not kept above others"
xs_came_forward "$w" || fail "the second ringing has not the focus"
xs_wait_for 20 has_colour "$w" 208 108 265 55 "#FFFF00" || fail "no yellow planned time at the second ringing"
xs_wait_for 20 has_colour "$w" 180 34 397 55 "#FF0000" || fail "no red もう待たない！ text"

# ---- "わかったよ" ends the program
xs_past_guard "$w"
xs_press "$w" ok
xs_wait_exit "$pid" 20
[ "$XS_EXIT_CODE" -eq 0 ] || fail "exit code $XS_EXIT_CODE"
echo "PASS"
