#!/usr/bin/env bash
# What a screen reader finds, through the real AT-SPI stack on a private session bus: the main
# window with a plan, the open settings area and the ringing alarm, each checked against one
# table of role, name and states per control (support/atspi.py), the covered controls neither
# showing nor focusable; and the alert that each ringing raises, caught as an event with its
# text.
if [ -z "${E2E_A11Y_BUS:-}" ]; then
    E2E_A11Y_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
atspi="/usr/bin/python3 $(dirname "$(readlink -f "$0")")/support/atspi.py"
xs_need_faketime
xs_start
xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=1\r\nBEEPS=42\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
xs_clock_stands "2026-12-20 07:20:00"
xs_start_faked "$XS_TMP/app.log" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
main=$(xs_wait_window Zephorin) || xs_fail "no main window"
xdotool windowactivate --sync "$main"

alerts="$XS_TMP/alerts"
$atspi alerts "$pid" "$alerts" &
xs_own "$!"
has_line() { grep -qxF "$2" "$1" 2>/dev/null; }
xs_wait_for 20 has_line "$alerts" ready || xs_fail "no listener for alerts"

# The tree checked against the table's WHAT, looked at again for up to a minute (the clock's first
# tick writes the time; on a loaded machine the bus may be slow to take a new client for a while),
# then once more to say what fails: check_tree WHAT.
check_tree() { xs_wait_for 60 $atspi check "$pid" "$1" 2>/dev/null || $atspi check "$pid" "$1"; }
echo "the main window, 07:30 約束 planned with the mouse"
xs_press "$main" hour 7
xs_press "$main" minute 30
xs_press "$main" purpose 2
check_tree main || xs_fail "the main window"

echo "the settings area open"
xs_press "$main" sound
check_tree area || xs_fail "the settings area"
xs_press "$main" save

echo "the alarm ringing"
xs_press "$main" start
xs_wait_for 10 has_line "$alerts" ready
xs_clock_stands "2026-12-20 07:30:00"
xs_wait_for 10 xs_ringing || xs_fail "the alarm did not ring at 07:30"
xs_wait_for 10 has_line "$alerts" "約束 予定 AM 07:30 時間ですよ～" ||
    xs_fail "no alert at the ringing; heard: $(tr '\n' '|' <"$alerts")"
check_tree ringing || xs_fail "the ringing alarm"

echo "the second ringing"
xs_past_guard
xs_press "$main" more
xs_clock_stands "2026-12-20 07:33:00"
xs_wait_for 10 has_line "$alerts" "約束 予定 AM 07:30 もう待たない！" ||
    xs_fail "no alert at the second ringing; heard: $(tr '\n' '|' <"$alerts")"
xs_past_guard
xs_press "$(xs_main_window)" ok
xs_wait_exit "$pid"
[ "$XS_EXIT_CODE" -eq 0 ] || xs_fail "exit code $XS_EXIT_CODE"
echo "1 passed, 0 failed"
