#!/usr/bin/env bash
# The real binary under a wall clock that jumps while the program runs (libfaketime reading its
# offset from a file on every call; the timers keep real time, as over a suspend):
# - the clock jumps over the planned minute: the alarm rings at the next tick, late, not never;
# - the process is stopped over the planned minute and continued: it rings at once;
# - a plan for an earlier time of day waits for the next day, also when the clock jumps an
#   hour on, and rings then.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
xs_need_faketime
xs_start

xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
# A day of our own choosing: nothing here may depend on the real date or hour.
today=2026-05-13
tomorrow=2026-05-14

# The program's wall clock runs on from the given UTC date and time. The clock library restarts
# from a written start time whenever the file changes, so no offset against the real time is
# ever computed.
set_clock() { xs_clock_runs "$1"; }

start_program() {
    xs_start_faked "$XS_TMP/app.log"
    main=$(xs_wait_main) || xs_fail "no main window"
}

stop_program() {
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}


# Waits up to $1 seconds for the ringing; prints how long it took, in ms.
rings_within() {
    local from=${EPOCHREALTIME/./} end=$((SECONDS + $1))
    until xs_ringing; do
        ((SECONDS <= end)) || return 1
        sleep 0.05
    done
    echo $(((${EPOCHREALTIME/./} - from) / 1000))
}

# Stays silent for $1 seconds.
silent_for() {
    local end=$((SECONDS + $1))
    while ((SECONDS < end)); do
        xs_ringing && return 1
        sleep 0.2
    done
    return 0
}

echo "the clock jumps over the planned minute"
set_clock "$today 13:54:20"
start_program
xs_arm_captioned "$main" 13 55
silent_for 3 || xs_fail "rang before 13:55"
set_clock "$today 13:57:00"
took=$(rings_within 4) || xs_fail "the alarm for 13:55 did not ring after the clock jumped to 13:57"
echo "  rang ${took} ms after the jump"
stop_program

echo "the process is stopped over the planned minute"
set_clock "$today 13:54:20"
start_program
xs_arm_captioned "$main" 13 55
kill -STOP "$pid"
set_clock "$today 13:56:10"
sleep 3
xs_ringing && xs_fail "a stopped process rang"
kill -CONT "$pid"
took=$(rings_within 4) || xs_fail "the alarm for 13:55 did not ring after the process went on at 13:56"
echo "  rang ${took} ms after SIGCONT"
stop_program

echo "a plan for an earlier time waits for the next day"
set_clock "$today 13:54:20"
start_program
xs_arm_captioned "$main" 13 30
silent_for 3 || xs_fail "a plan for 13:30 armed at 13:54 rang the same day"
set_clock "$today 14:54:20"
silent_for 6 || xs_fail "a plan for 13:30 rang after the clock jumped an hour on"
set_clock "$tomorrow 13:29:58"
took=$(rings_within 6) || xs_fail "the plan for 13:30 did not ring at 13:30 the next day"
echo "  rang ${took} ms after 13:29:58 the next day"
stop_program

echo "3 passed, 0 failed"
