#!/usr/bin/env bash
# The ringing alarm as a desktop notification, on a private session bus with a notification
# service of the test's own: on a Wayland session one urgent notification with the purpose, the
# planned time and the alarm panel's text, withdrawn by the snooze and by わかったよ; on X11,
# where the window came forward, none; with no service the alarm rings as before.
# On X11 under another program's window that stays above everything, the notification is posted
# after a second.
# Usage: e2e_notice.sh ZEPHORIN NOTICE_SERVER STAY_ABOVE
if [ -z "${E2E_NOTICE_BUS:-}" ]; then
    E2E_NOTICE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
server=$(readlink -f "$2")
cover=$(readlink -f "$3")
xs_need_faketime
xs_start
xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
stand() { xs_clock_stands "2026-12-20 $1"; }
log="$XS_TMP/app.log"
notices="$XS_TMP/notices"

source "$(dirname "$0")/support/notices.sh"


# Starts the program at 07:29:00 with extra environment, arms 07:30 for purpose 2 (約束) and
# waits for the first ringing; `pid` and `w` are set. $before_minute runs once the plan is armed.
start_and_ring() {
    stand 07:29:00
    xs_start_faked "$log" "$@"
    xs_wait_for 30 has_window || fail "the main window did not appear"
    xs_wait_for 20 xs_painted "$(xs_main_window)" || fail "the main window was not painted"
    xs_arm "$(xs_main_window)" 7 30 2
    xs_wait_for 20 minimised || fail "スタート did not minimise the window"
    ${before_minute:-true}
    # The clock moves onto the minute: the alarm rings at the next tick.
    stand 07:30:00
    xs_wait_for 30 ringing || fail "the alarm did not ring at 07:30"
    stand 07:30:05
    xs_came_forward "$w" || fail "the ringing window did not become active"
}
# Another program's window that stays above everything, shown once the plan is armed.
show_cover() {
    "$cover" >"$XS_TMP/cover.out" 2>&1 &
    cover_pid=$!
    xs_own "$cover_pid"
    xs_wait_for 20 grep -q shown "$XS_TMP/cover.out" || fail "the covering window did not show"
}
# Presses a button of the ringing window once a press counts (its guard after it came forward).
press() {
    xs_past_guard "$w"
    xs_press "$w" "$1"
}

echo "a Wayland session: one notification per ringing, withdrawn by the snooze and by わかったよ"
start_server
start_and_ring WAYLAND_DISPLAY=wayland-test XDG_SESSION_TYPE=wayland
xs_wait_for 10 has_lines NOTIFY 1 || fail "no notification for the ringing"
first=$(grep '^NOTIFY' "$notices")
[ "$first" = "NOTIFY 1|Zephorin|zephorin|約束 予定 AM 07:30|時間ですよ～|urgency=2|image=yes|timeout=0" ] ||
    fail "the notification reads: $first"
press more
xs_wait_for 10 has_lines "CLOSE 1" 1 || fail "the snooze did not withdraw the notification"
xs_wait_for 20 minimised || fail "the snooze did not minimise the window"
stand 07:33:00
xs_wait_for 30 ringing || fail "the snooze did not ring at 07:33"
stand 07:33:05
xs_came_forward "$w" || fail "the second ringing did not become active"
xs_wait_for 10 has_lines NOTIFY 2 || fail "no notification for the second ringing"
[ "$(grep '^NOTIFY 2' "$notices")" = "NOTIFY 2|Zephorin|zephorin|約束 予定 AM 07:30|もう待たない！|urgency=2|image=yes|timeout=0" ] ||
    fail "the second notification reads: $(grep '^NOTIFY 2' "$notices")"
press ok
xs_wait_exit "$pid" 20
[ "$XS_EXIT_CODE" -eq 0 ] || fail "わかったよ: exit code $XS_EXIT_CODE"
grep -q '^CLOSE 2$' "$notices" || fail "わかったよ did not withdraw the notification"
[ "$(lines NOTIFY)" -eq 2 ] && [ "$(lines CLOSE)" -eq 2 ] || fail "not one notification per ringing"
stop_server

echo "X11, the window came forward: no notification"
start_server
start_and_ring
sleep 2.5  # the look after a second, with room for a loaded machine
[ "$(lines NOTIFY)" -eq 0 ] || fail "a notification although the window came forward"
press ok
xs_wait_exit "$pid" 20
[ "$XS_EXIT_CODE" -eq 0 ] || fail "わかったよ: exit code $XS_EXIT_CODE"
[ "$(lines NOTIFY)" -eq 0 ] || fail "a notification at the end"
stop_server

echo "X11, under a window that stays above everything: the notification after a second"
start_server
before_minute=show_cover start_and_ring
xs_wait_for 10 has_lines NOTIFY 1 || fail "no notification although the window lies under another"
grep -q '^NOTIFY 1|Zephorin|zephorin|約束 予定 AM 07:30|時間ですよ～|urgency=2|image=yes|timeout=0$' \
    "$notices" || fail "the notification reads: $(cat "$notices")"
kill "$cover_pid"
press ok
xs_wait_exit "$pid" 20
[ "$XS_EXIT_CODE" -eq 0 ] || fail "わかったよ: exit code $XS_EXIT_CODE"
grep -q '^CLOSE 1$' "$notices" || fail "わかったよ did not withdraw the notification"
stop_server

echo "a Wayland session with no notification service: the alarm rings as before, one log line"
start_and_ring WAYLAND_DISPLAY=wayland-test XDG_SESSION_TYPE=wayland
said() { grep -q "zephorin.desktop: no desktop notification for the alarm: no notification service" "$log"; }
xs_wait_for 30 said || fail "no log line for the missing service"
press more
xs_wait_for 20 minimised || fail "the snooze did not minimise the window"
stand 07:33:00
xs_wait_for 30 ringing || fail "the snooze did not ring at 07:33"
stand 07:33:05
xs_came_forward "$w" || fail "the second ringing did not become active"
press ok
xs_wait_exit "$pid" 20
[ "$XS_EXIT_CODE" -eq 0 ] || fail "わかったよ: exit code $XS_EXIT_CODE"
echo "PASS"
