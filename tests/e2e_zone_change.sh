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

# The program's wall clock stands at a moment while the program starts, is armed and sees the
# zone change, and then runs on from 3 s before the minute that matters: no check waits for the
# wall clock in real time. Standing on an even second, the program ticks every 2 s; a clock
# that runs on starts at its first reading, the next tick, so the minute comes 3 to 5 s after
# the clock was set, on a tick. Moments are written as seconds since the epoch
# (FAKETIME_FMT=%s), so the clock library reads the same moment whatever zone the program is in:
# a program that kept the old zone is not helped by a time read in it. A day of our own:
# nothing here depends on the real date or hour.
moment() { TZ=$1 date -d "$2" +%s; }  # ZONE "DATE TIME"
stand() {  # ZONE "DATE TIME"
    xs_clock_stands "$(moment "$@")"
    clock_set=${EPOCHREALTIME/./}
}
set_clock() {  # ZONE "DATE TIME"
    xs_clock_runs "$(moment "$@")"
    clock_set=${EPOCHREALTIME/./}
}

start_program() {  # TZ
    xs_start_faked "$XS_TMP/app.log" TZ="$1" FAKETIME_FMT=%s QT_LOGGING_RULES="zephorin.clock.info=true"
    main=$(xs_wait_main) || xs_fail "no main window"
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
stand Europe/Berlin "2026-05-13 13:54:34"  # 20:54:34 in Tokyo
start_program ":$zone"
xs_arm_captioned "$main" 20 55
silent_until 1000 "before the zone changed"
cp "$zones/Asia/Tokyo" "$zone.new"
mv -f "$zone.new" "$zone"
wait_logged
# At 20:54:34 in Tokyo, a tick more: the minute is not rung early.
clock_set=${EPOCHREALTIME/./}
silent_until 2100 "at 20:54:34 in Tokyo"
# On to 20:54:57 in Tokyo.
set_clock Asia/Tokyo "2026-05-13 20:54:57"
silent_until 2000 "before 20:55 in Tokyo"
took=$(rings_by 9000) || xs_fail "the alarm for 20:55 did not ring at 20:55 in the new zone"
echo "  rang ${took} ms after the clock was set to 20:54:57 in Tokyo (20:55 at 3000 to 5000 ms)"
stop_program

echo "Tokyo to Berlin, the zone file rewritten in place"
cp "$zones/Asia/Tokyo" "$zone"
stand Asia/Tokyo "2026-05-13 13:54:34"  # 06:54:34 in Berlin
start_program "$zone"
xs_arm_captioned "$main" 13 55
silent_until 1000 "before the zone changed"
cat "$zones/Europe/Berlin" >"$zone"
wait_logged
# 13:55 in Tokyo is 06:55 in Berlin: the clock runs over it, from 06:54:57 in Berlin, and on
# for two ticks past it.
set_clock Europe/Berlin "2026-05-13 06:54:57"
silent_until 9000 "at 13:55 in Tokyo, after the move to Berlin"
# On to 13:54:57 in Berlin.
set_clock Europe/Berlin "2026-05-13 13:54:57"
silent_until 2000 "before 13:55 in Berlin"
took=$(rings_by 9000) || xs_fail "the alarm for 13:55 did not ring at 13:55 in Berlin"
echo "  rang ${took} ms after the clock was set to 13:54:57 in Berlin (13:55 at 3000 to 5000 ms)"
stop_program

echo "2 passed, 0 failed"
