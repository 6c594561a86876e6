#!/usr/bin/env bash
# The real binary while the system's time zone changes under it: TZ names a zone file of our own,
# which is replaced as a desktop replaces /etc/localtime when the user travels. An armed alarm
# rings at its wall-clock time in the new zone, not in the old one:
# - Berlin to Tokyo, a new file renamed over the old (TZ=:/path): the alarm planned for 20:55,
#   seven hours off in Berlin, rings at 20:55 in Tokyo;
# - Tokyo to Berlin, the file rewritten in place (TZ=/path): the alarm planned for 13:55 stays
#   silent at 13:55 in Tokyo and rings at 13:55 in Berlin.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
xs_need_faketime
xs_start

xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
zone="$XS_TMP/localtime"
zones=/usr/share/zoneinfo
[ -f "$zones/Europe/Berlin" ] && [ -f "$zones/Asia/Tokyo" ] || xs_fail "missing zone files (package tzdata)"

# The program's wall clock, from the given date and time on; the clock library reads it in the
# zone the program is in when it reads the file. A day of our own: nothing here depends on the
# real date or hour.
set_clock() { xs_clock_runs "$1"; }

start_program() {  # TZ
    xs_start_faked "$XS_TMP/app.log" TZ="$1" QT_LOGGING_RULES="zephorin.clock.info=true"
    main=$(xs_wait_window Zephorin) || xs_fail "no main window"
    sleep 0.5
}

stop_program() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}


# Milliseconds since the clock was set.
since_clock() {
    echo $(((${EPOCHREALTIME/./} - clock_set) / 1000))
}

# Waits until $1 ms after the clock was set, failing when the alarm rings meanwhile.
silent_until() {
    while (($(since_clock) < $1)); do
        xs_ringing && xs_fail "rang $(since_clock) ms after the clock was set: $2"
        sleep 0.1
    done
}

# Waits until $1 ms after the clock was set for the ringing; prints when it came.
rings_by() {
    until xs_ringing; do
        (($(since_clock) < $1)) || return 1
        sleep 0.05
    done
    since_clock
}

# The change must be seen at a tick, two seconds apart, and logged.
wait_logged() {
    local end=$((SECONDS + 6))
    until grep -q "the time zone changed" "$XS_TMP/app.log"; do
        ((SECONDS < end)) || xs_fail "no line in the log about the zone change: $(cat "$XS_TMP/app.log")"
        sleep 0.1
    done
}

echo "Berlin to Tokyo, a new zone file renamed over the old"
cp "$zones/Europe/Berlin" "$zone"
set_clock "2026-05-13 13:54:35"  # in Berlin; 20:54:35 in Tokyo
clock_set=${EPOCHREALTIME/./}
start_program ":$zone"
xs_arm_captioned "$main" 20 55
silent_until 1000 "before the zone changed"
cp "$zones/Asia/Tokyo" "$zone.new"
mv -f "$zone.new" "$zone"
wait_logged
# 20:55 in Tokyo is 25 s after the clock was set; the minute is not rung early.
silent_until 24000 "before 20:55 in Tokyo"
took=$(rings_by 29000) || xs_fail "the alarm for 20:55 did not ring at 20:55 in the new zone"
echo "  rang ${took} ms after the clock was set (20:55 in Tokyo at 25000 ms)"
stop_program

echo "Tokyo to Berlin, the zone file rewritten in place"
cp "$zones/Asia/Tokyo" "$zone"
set_clock "2026-05-13 13:54:35"  # in Tokyo; 06:54:35 in Berlin
clock_set=${EPOCHREALTIME/./}
start_program "$zone"
xs_arm_captioned "$main" 13 55
silent_until 1000 "before the zone changed"
cat "$zones/Europe/Berlin" >"$zone"
wait_logged
# 13:55 in Tokyo comes 25 s after the clock was set: in Berlin it is 06:55.
silent_until 29000 "at 13:55 in Tokyo, after the move to Berlin"
# On to 13:54:55 in Berlin (the clock library reads it in the program's zone, Berlin now).
set_clock "2026-05-13 13:54:55"
clock_set=${EPOCHREALTIME/./}
silent_until 3000 "before 13:55 in Berlin"
took=$(rings_by 10000) || xs_fail "the alarm for 13:55 did not ring at 13:55 in Berlin"
echo "  rang ${took} ms after the clock was set to 13:54:55 in Berlin"
stop_program

echo "2 passed, 0 failed"
