#!/usr/bin/env bash
# An armed alarm and the machine's sleep, with python-dbusmock's logind on a private system bus,
# stand-ins of the desktop portal and the power manager (tests/support/*_inhibit.py) and the
# tests' notification service on a private session bus:
# - armed, logind holds the program's idle block and sleep delay locks, their reason the purpose
#   and the planned time; none while it rings, both again while snoozed, none once answered or
#   ended, none after 解除する;
# - a suspend while armed posts a notification and lets the delay lock go within a second; the
#   wake-up takes it again, and with the clock past the minute rings at once, not at the tick;
# - the desktop is asked through the portal, or through PowerManagement where no portal runs,
#   and let go at the ringing;
# - services that never answer hold nothing up;
# - with no system bus and no desktop service the alarm rings as before, with one log line.
# Usage: e2e_sleep.sh ZEPHORIN NOTICE_SERVER
if [ -z "${E2E_SLEEP_BUS:-}" ]; then
    E2E_SLEEP_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/support/xsession.sh"
support=$(readlink -f "$(dirname "$0")/support")
binary=$(readlink -f "$1")
server=$(readlink -f "$2")
xs_need_faketime
xs_start
xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
stand() { xs_clock_stands "2026-12-20 $1"; }
run() { xs_clock_runs "2026-12-20 $1"; }
log="$XS_TMP/app.log"
notices="$XS_TMP/notices"
desktop_log="$XS_TMP/desktop.log"

fail() {
    [ -f "$log" ] && sed 's/^/  app: /' "$log" >&2
    [ -f "$notices" ] && sed 's/^/  notices: /' "$notices" >&2
    [ -f "$XS_TMP/logind.log" ] && sed 's/^/  logind: /' "$XS_TMP/logind.log" >&2
    [ -f "$desktop_log" ] && sed 's/^/  desktop: /' "$desktop_log" >&2
    xs_fail "$*"
}

# A private system bus, the one the program and the mocks are pointed at.
xs_private_system_bus

# Started straight, not through a function, so that the pid is the mock's own.
mock=(/usr/bin/python3 -m dbusmock)
start_logind() {
    "${mock[@]}" --system -l "$XS_TMP/logind.log" --template logind >"$XS_TMP/logind.out" 2>&1 &
    logind_pid=$!
    xs_own "$logind_pid"
    gdbus wait --system --timeout 20 org.freedesktop.login1 || fail "the logind mock did not start"
}
# The locks logind holds, one a line: what, who, why, mode.
inhibitors() {
    gdbus call --system -d org.freedesktop.login1 -o /org/freedesktop/login1 \
        -m org.freedesktop.login1.Manager.ListInhibitors |
        grep -o "('[^']*', '[^']*', '[^']*', '[^']*'" | tr -d "('" | sed 's/, /|/g'
}
holds() { [ "$(inhibitors | sort | tr '\n' ' ')" = "$1" ]; }
holds_none() { [ -z "$(inhibitors)" ]; }
both_for() { echo "idle|Zephorin|$1|block sleep|Zephorin|$1|delay "; }
prepare_for_sleep() {
    gdbus call --system -d org.freedesktop.login1 -o /org/freedesktop/login1 \
        -m org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager PrepareForSleep \
        b "[<$1>]" >/dev/null
}

# A desktop service of the test's own on the session bus: portal_inhibit or power_inhibit.
start_desktop() {
    rm -f "$desktop_log"
    "${mock[@]}" -l "$desktop_log" -t "$support/$1.py" >"$XS_TMP/desktop.out" 2>&1 &
    desktop_pid=$!
    xs_own "$desktop_pid"
    gdbus wait --session --timeout 20 "$2" || fail "the $1 stand-in did not start"
}
stop_desktop() {
    kill "$desktop_pid"
    wait "$desktop_pid" 2>/dev/null || true
}
desktop_says() { grep -q "^[0-9.]* $1\$" "$desktop_log" 2>/dev/null; }

start_server() {
    rm -f "$notices"
    "$server" "$notices" >"$XS_TMP/server.out" 2>&1 &
    xs_own "$!"
    xs_wait_for 20 grep -q ready "$XS_TMP/server.out" || fail "the notification service did not start"
}
lines() { grep -c "^$1" "$notices" 2>/dev/null || true; }

has_window() { [ -n "$(xs_main_window)" ]; }
ringing() {
    local w
    w=$(xs_main_window)
    [ -n "$w" ] && [ "$(xs_caption "$w")" = Zephorin ] &&
        [ "$(xprop -id "$w" WM_STATE | awk '/window state:/ {print $3}')" = Normal ]
}
minimised() { [ -z "$(xs_main_window)" ]; }
ms_since() { echo $(((${EPOCHREALTIME/./} - $1) / 1000)); }

# Starts the program on a clock standing at 07:29:00, with extra environment; `pid` and `w` are
# set once its window shows.
start_program() {
    stand 07:29:00
    xs_start_faked "$log" "$@"
    xs_wait_for 30 has_window || fail "the main window did not appear"
    w=$(xs_main_window)
    sleep 1
}
# Plans 07:30 for 約束 and presses スタート.
arm() {
    xs_arm "$w" 7 30 2
    xs_wait_for 20 minimised || fail "スタート did not minimise the window"
}
ring() {
    run "$1"
    xs_wait_for 30 ringing || fail "the alarm did not ring after $1"
    stand "$1"
    w=$(xs_main_window)
}
press() {
    xs_past_guard
    xs_press "$w" "$1"
}
ends() {
    xs_wait_exit "$pid" 20
    [ "$XS_EXIT_CODE" -eq 0 ] || fail "$1: exit code $XS_EXIT_CODE"
}

start_logind
start_server

echo "logind: both locks while armed and while snoozed, with the time it rings at; none otherwise"
start_program
holds_none || fail "locks held before スタート: $(inhibitors)"
arm
xs_wait_for 10 holds "$(both_for '約束 07:30')" || fail "armed, logind holds: $(inhibitors)"
ring 07:29:58
xs_wait_for 10 holds_none || fail "ringing, logind still holds: $(inhibitors)"
press more
xs_wait_for 10 holds "$(both_for '約束 07:33')" || fail "snoozed, logind holds: $(inhibitors)"
ring 07:32:58
xs_wait_for 10 holds_none || fail "ringing again, logind still holds: $(inhibitors)"
press ok
ends わかったよ
holds_none || fail "after わかったよ logind holds: $(inhibitors)"

echo "終了する while armed: none left"
start_program
arm
xs_wait_for 10 holds "$(both_for '約束 07:30')" || fail "armed, logind holds: $(inhibitors)"
# Restored from its icon as the user would, to reach 終了する.
xdotool windowactivate "$w" >/dev/null 2>&1 || fail "the window manager did not take the activation"
xs_wait_for 20 has_window || fail "the armed window was not restored"
sleep 0.5
w=$(xs_main_window)
xs_press "$w" quit
ends 終了する
holds_none || fail "after 終了する logind holds: $(inhibitors)"

echo "解除する while armed: none left, and the program goes on"
start_program
arm
xs_wait_for 10 holds "$(both_for '約束 07:30')" || fail "armed, logind holds: $(inhibitors)"
xdotool windowactivate "$w" >/dev/null 2>&1 || fail "the window manager did not take the activation"
xs_wait_for 20 has_window || fail "the armed window was not restored"
w=$(xs_main_window)
xs_wait_for 20 xs_painted "$w" || fail "the restored window was not painted"
xs_press "$w" clear
xs_wait_for 10 holds_none || fail "after 解除する logind holds: $(inhibitors)"
kill -0 "$pid" 2>/dev/null || fail "解除する ended the program"
xs_press "$w" quit
ends 終了する

echo "a suspend while armed: told, the delay lock let go; the wake-up rings at once"
start_program
arm
xs_wait_for 10 holds "$(both_for '約束 07:30')" || fail "armed, logind holds: $(inhibitors)"
from=${EPOCHREALTIME/./}
prepare_for_sleep true
told() { [ "$(lines NOTIFY)" -ge 1 ] && holds "idle|Zephorin|約束 07:30|block "; }
xs_wait_for 5 told || fail "before the suspend: $(lines NOTIFY) notifications, logind holds $(inhibitors)"
took=$(ms_since "$from")
[ "$took" -le 1000 ] || fail "the suspend was told and let through after $took ms"
echo "  told and let through in $took ms"
[ "$(grep '^NOTIFY' "$notices")" = "NOTIFY 1|Zephorin|zephorin|約束 07:30|07:30のアラームは、コンピューターがスリープから起きるまで鳴りません|urgency=2|image=no|timeout=0" ] ||
    fail "the notification reads: $(grep '^NOTIFY' "$notices")"
# Asleep: the process does not run. Back before the minute: the delay lock again, no ringing.
kill -STOP "$pid"
sleep 0.5
kill -CONT "$pid"
prepare_for_sleep false
xs_wait_for 10 holds "$(both_for '約束 07:30')" || fail "awake, logind holds: $(inhibitors)"
ringing && fail "rang at the wake-up before its minute"
# Asleep over the minute. Stopped longer than a tick, the process runs its late tick as it goes
# on (the clock still before the minute), so the next one is a full period away: a ringing
# sooner is the wake-up's own look at the clock.
prepare_for_sleep true
xs_wait_for 5 holds "idle|Zephorin|約束 07:30|block " || fail "the second suspend: $(inhibitors)"
kill -STOP "$pid"
sleep 2.5
kill -CONT "$pid"
sleep 0.3
stand 07:31:00
from=${EPOCHREALTIME/./}
prepare_for_sleep false
xs_wait_for 5 ringing || fail "the wake-up past the minute did not ring"
took=$(ms_since "$from")
[ "$took" -le 1000 ] || fail "the wake-up past the minute rang after $took ms, at a tick"
echo "  rang $took ms after the wake-up"
xs_wait_for 10 holds_none || fail "ringing, logind still holds: $(inhibitors)"
w=$(xs_main_window)
press ok
ends わかったよ

echo "the desktop: the portal asked with the reason, let go at the ringing"
start_desktop portal_inhibit org.freedesktop.portal.Desktop
start_program
arm
xs_wait_for 10 desktop_says 'Inhibit "" 4 {"reason": "約束 07:30"}' || fail "the portal was not asked"
ring 07:29:58
xs_wait_for 10 desktop_says Close || fail "the ringing did not let the portal's inhibition go"
press ok
ends わかったよ

echo "logind and the portal never answer: the window goes on"
kill -STOP "$logind_pid" "$desktop_pid"
start_program
arm
from=${EPOCHREALTIME/./}
run 07:29:58
xs_wait_for 6 ringing || fail "with the services silent the alarm did not ring in time"
echo "  rang $(ms_since "$from") ms after 07:29:58"
stand 07:30:00
w=$(xs_main_window)
press ok
ends わかったよ
kill -CONT "$logind_pid" "$desktop_pid"
stop_desktop

echo "no portal: PowerManagement asked, let go at the ringing; logind gone: one log line"
start_desktop power_inhibit org.freedesktop.PowerManagement
kill "$logind_pid"
wait "$logind_pid" 2>/dev/null || true
start_program
arm
xs_wait_for 10 desktop_says 'Inhibit "Zephorin" "約束 07:30"' || fail "PowerManagement was not asked"
said() { grep -q "zephorin.desktop: while the alarm waits, the machine may suspend: not held: logind's" "$log"; }
xs_wait_for 20 said || fail "no log line for logind's missing locks"
ring 07:29:58
xs_wait_for 10 desktop_says 'UnInhibit 41' || fail "the ringing did not let PowerManagement's go"
press ok
ends わかったよ
stop_desktop

# One line for all that is missing: $@ are what it must say, each a pattern.
said_once() {
    local missing
    said() { grep -q "zephorin.desktop: while the alarm waits, the machine may suspend: not held: " "$log"; }
    xs_wait_for 20 said || fail "no log line for what is not held"
    [ "$(grep -c 'not held' "$log")" -eq 1 ] || fail "more than one line: $(grep 'not held' "$log")"
    for missing in "$@"; do
        grep 'not held' "$log" | grep -q "$missing" ||
            fail "the line does not say '$missing': $(grep 'not held' "$log")"
    done
}

echo "no system bus and no desktop service: the alarm rings as before, one log line"
start_program DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XS_TMP/no-bus"
arm
said_once "no portal: .*no power manager: " "logind's idle and sleep locks (no system bus: "
ring 07:29:58
press ok
ends わかったよ

echo "no bus at all: the alarm rings as before, one log line"
start_program DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XS_TMP/no-bus" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$XS_TMP/no-bus"
arm
said_once "inhibition of suspend (no session bus: " "logind's idle and sleep locks (no system bus: "
ring 07:29:58
press ok
ends わかったよ
echo "9 passed, 0 failed"
