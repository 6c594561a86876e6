#!/usr/bin/env bash
# The ringing's notification answered, on a private session bus with a notification service of
# the test's own that shows actions: the notification itself brings the window forward with the
# focus, わかったよ ends the program, もう少し待って snoozes and withdraws it, and is not offered at
# the second ringing. A service that takes the withdrawal and never answers it keeps neither the
# snooze nor わかったよ waiting; one stopped over the ringing and the snooze still has its
# notification withdrawn once it answers. On X11, under an override-redirect window over the
# screen (a locker's), the notification is posted within 1.5 s of the ringing.
# Usage: e2e_notice_answers.sh ZEPHORIN NOTICE_SERVER STAY_ABOVE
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
run() { xs_clock_runs "2026-12-20 $1"; }
log="$XS_TMP/app.log"
notices="$XS_TMP/notices"
wayland=(WAYLAND_DISPLAY=wayland-test XDG_SESSION_TYPE=wayland)

source "$(dirname "$0")/support/notices.sh"
active() { xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*' | xargs printf '%d'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The service, with its options; `invoke ID KEY` has it emit ActionInvoked.
start_server() {
    rm -f "$notices" "$XS_TMP/invoke"
    mkfifo "$XS_TMP/invoke"
    "$server" "$notices" "$@" <"$XS_TMP/invoke" >"$XS_TMP/server.out" 2>&1 &
    server_pid=$!
    xs_own "$server_pid"
    exec 3>"$XS_TMP/invoke"
    xs_wait_for 20 grep -q ready "$XS_TMP/server.out" || fail "the notification service did not start"
}
stop_server() {
    exec 3>&-
    kill -CONT "$server_pid" 2>/dev/null || true
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
}
invoke() { echo "invoke $1 $2" >&3; }

# Starts the program at 07:29:00 with extra environment, arms 07:30 for purpose 2 (約束) and
# waits for the first ringing; `pid` and `w` are set. $before_minute runs once the plan is armed.
start_and_ring() {
    stand 07:29:00
    xs_start_faked "$log" "$@"
    xs_wait_for 30 has_window || fail "the main window did not appear"
    sleep 1
    xs_arm "$(xs_main_window)" 7 30 2
    xs_wait_for 20 minimised || fail "スタート did not minimise the window"
    ${before_minute:-true}
    run 07:29:58
    xs_wait_for 30 ringing || fail "the alarm did not ring at 07:30"
    rang_ms=$(now_ms)
    stand 07:30:05
}
ring_again() {
    run 07:32:58
    xs_wait_for 30 ringing || fail "the snooze did not ring at 07:33"
    stand 07:33:05
}
# Clicks a button of the ringing window once a click counts and prints how long, from the
# click, until `$2` holds (giving up after 10 s).
# A call that waited for the service would take its timeout, a second; the snooze itself takes
# some 15 ms on a quiet machine. The bound tells the two apart with room for a loaded one.
unblocked_ms=500
timed_press() {
    xs_past_guard
    # shellcheck disable=SC2046
    xdotool mousemove --window "$w" $(xs_at "$1")
    local start
    xdotool click 1  # returns once the server has the click
    start=$(now_ms)
    until $2 || (($(now_ms) - start > 10000)); do :; done
    echo $(($(now_ms) - start))
}
gone() { ! kill -0 "$pid" 2>/dev/null; }
# The caption the snooze gives the window (the plan as it was set).
snoozed_caption() { [ -n "$(xdotool search --name '^約束07:30$' 2>/dev/null)" ]; }
actions_of() { grep "^ACTIONS $1|" "$notices"; }

echo "the actions: the notification brings the window forward, snoozes once, ends the alarm"
start_server actions
start_and_ring "${wayland[@]}"
xs_wait_for 10 has_lines NOTIFY 1 || fail "no notification for the ringing"
[ "$(actions_of 1)" = "ACTIONS 1|default|表示|ok|わかったよ|more|もう少し待って" ] ||
    fail "the first notification's actions: $(actions_of 1)"
xlogo -geometry 300x200+700+500 >/dev/null 2>&1 &
xs_own "$!"
logo_shown() { xdotool search --onlyvisible --class xlogo >/dev/null 2>&1; }
xs_wait_for 20 logo_shown || fail "xlogo did not appear"
logo=$(xdotool search --onlyvisible --class xlogo | head -n1)
xdotool windowactivate --sync "$logo"
ours_active() { [ "$(active)" = "$(xs_main_window)" ]; }
xs_wait_for 5 eval '! ours_active' || fail "the other window did not take the focus"
invoke 1 default
xs_wait_for 5 ours_active || fail "the notification's default action did not give the window the focus"
ringing || fail "the default action ended the ringing"
xs_past_guard
invoke 1 more
xs_wait_for 10 minimised || fail "もう少し待って from the notification did not snooze"
xs_wait_for 10 has_lines "CLOSE 1" 1 || fail "the snooze did not withdraw the notification"
ring_again
xs_wait_for 10 has_lines NOTIFY 2 || fail "no notification for the second ringing"
[ "$(actions_of 2)" = "ACTIONS 2|default|表示|ok|わかったよ" ] ||
    fail "the second notification's actions: $(actions_of 2)"
xs_past_guard
invoke 2 ok
xs_wait_exit "$pid" 20
[ "$XS_EXIT_CODE" -eq 0 ] || fail "わかったよ from the notification: exit code $XS_EXIT_CODE"
grep -q '^CLOSE 2$' "$notices" || fail "the end did not withdraw the notification"
stop_server

echo "a service that never answers the withdrawal: the snooze and わかったよ wait for nothing"
start_server actions mute-close
start_and_ring "${wayland[@]}"
xs_wait_for 10 has_lines NOTIFY 1 || fail "no notification for the ringing"
ms=$(timed_press more snoozed_caption)
[ "$ms" -lt "$unblocked_ms" ] || fail "the snooze took $ms ms"
has_lines "CLOSE 1" 1 || fail "the snooze sent no withdrawal"
ring_again
xs_wait_for 10 has_lines NOTIFY 2 || fail "no notification for the second ringing"
ms=$(timed_press ok gone)
[ "$ms" -lt "$unblocked_ms" ] || fail "わかったよ took $ms ms to end the program"
xs_wait_exit "$pid" 20
[ "$XS_EXIT_CODE" -eq 0 ] || fail "わかったよ: exit code $XS_EXIT_CODE"
xs_wait_for 10 has_lines "CLOSE 2" 1 || fail "the withdrawal at the end did not leave"
stop_server

echo "a service stopped over the ringing and the snooze: withdrawn once it answers"
start_server actions
stop_for_a_while() {
    kill -STOP "$server_pid"
    stopped_at=$SECONDS
}
before_minute=stop_for_a_while start_and_ring "${wayland[@]}"
ms=$(timed_press more snoozed_caption)
[ "$ms" -lt "$unblocked_ms" ] || fail "the snooze under a stopped service took $ms ms"
while ((SECONDS - stopped_at < 4)); do sleep 0.2; done
kill -CONT "$server_pid"
xs_wait_for 10 has_lines "CLOSE 1" 1 || fail "the notification answered late was not withdrawn"
[ "$(lines NOTIFY)" -eq 1 ] || fail "not one notification: $(lines NOTIFY)"
kill "$pid"
xs_wait_exit "$pid" 20
stop_server

echo "X11 under an override-redirect window over the screen: the notification within 1.5 s"
start_server actions
show_cover() {
    "$cover" override >"$XS_TMP/cover.out" 2>&1 &
    cover_pid=$!
    xs_own "$cover_pid"
    xs_wait_for 20 grep -q shown "$XS_TMP/cover.out" || fail "the covering window did not show"
}
before_minute=show_cover start_and_ring
until has_lines NOTIFY 1 || (($(now_ms) - rang_ms > 5000)); do sleep 0.05; done
posted_ms=$(($(now_ms) - rang_ms))
has_lines NOTIFY 1 || fail "no notification although an override-redirect window covers the alarm"
((posted_ms <= 1500)) || fail "the notification came $posted_ms ms after the ringing"
kill "$cover_pid"
xs_past_guard
xs_press "$w" ok
xs_wait_exit "$pid" 20
[ "$XS_EXIT_CODE" -eq 0 ] || fail "わかったよ: exit code $XS_EXIT_CODE"
grep -q '^CLOSE 1$' "$notices" || fail "わかったよ did not withdraw the notification"
stop_server
echo "PASS"
