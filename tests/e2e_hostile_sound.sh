#!/usr/bin/env bash
# Hostile sound files and a failing sound player, with the real binary on a real X server: one
# alarm a row, each row a process of its own with its own X server, the rows side by side. Each
# row arms 07:30 with a sound file (support/hostile_sounds.py makes them all), lets the
# preparation minute load it ahead, and lets the minute come at a known real second (the clock
# file holds an offset from the real clock). Then:
#   - sound is in SDL's disk file within 1 s of the minute: the file's own, or beeps where the
#     file cannot play (the log says why); none before the minute;
#   - a player killed (SIGSEGV) or stopped (SIGSTOP) while it plays is followed by beeps within
#     1 s, from a new player; one killed or stopped before the minute, while it holds the file
#     loaded ahead, leaves the alarm to sound as if nothing had happened;
#   - the window's process peaks at 45 MB at most (VmHWM, read just before the end), each
#     player at 100 MB unless it was ended by a signal;
#   - わかったよ after the guard ends the program with exit code 0, and no player is left.
# The rows, in ROWS below; E2E_HOSTILE_ROWS="a b" runs only those. The row "wav-ok" is the
# plain case the others are measured beside.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
script=$(readlink -f "$0")
support=$(dirname "$script")/support

ROWS=(wav-ok vorbis-ok opus-ok xm mmcmp vorbis-200m opus-200m rename crash-playing
    crash-before stop-playing stop-before missing damaged)
WINDOW_MAX_KIB=$((45000000 / 1024))
PLAYER_MAX_KIB=$((100000000 / 1024))
BOUND_US=1000000

us_now() { echo "${EPOCHREALTIME/./}"; }
ms() { awk -v d="$1" 'BEGIN {printf "%.1f", d / 1000}'; }

players() { pgrep -P "$pid" -f -- --sound-player || true; }
# Does process $1 hold the file $2 (or what was renamed away from that name) open?
holds() {
    local fd link
    for fd in /proc/"$1"/fd/*; do
        link=$(readlink "$fd" 2>/dev/null) || continue
        [ "$link" = "$2" ] || [ "$link" = "$2 (deleted)" ] && return 0
    done
    return 1
}
holds_any_player() {
    local p
    for p in $(players); do holds "$p" "$1" && return 0; done
    return 1
}
# A player read all of a file loaded whole, and the window has let go of it: the load is over.
read_whole() {
    local p size rchar
    size=$(stat -c %s "$1")
    holds "$pid" "$1" && return 1
    for p in $(players); do
        rchar=$(awk '/^rchar:/ {print $2}' "/proc/$p/io" 2>/dev/null) || continue
        [ -n "$rchar" ] && ((rchar >= size)) && return 0
    done
    return 1
}
logged() { grep -q -- "$1" "$XS_TMP/app.log"; }
device_open() { [ -n "$(players)" ] && grep -q '^open ' "$XS_TMP/watch.log"; }
# The first onset of sound at or after $1 (µs), in a writing of the file begun at or after $2.
onset_after() {
    awk -v t="$1" -v o="${2:-0}" '$1 == "open" {opened = $2}
        $1 == "onset" && $2 >= t && opened >= o {print $2; exit}' "$XS_TMP/watch.log"
}
wait_onset() {  # FROM [OPENED_FROM]: waits up to 3 s past FROM; prints the onset
    local at
    until at=$(onset_after "$@") && [ -n "$at" ]; do
        (($(us_now) < $1 + 3000000)) || return 1
        sleep 0.02
    done
    echo "$at"
}
# The program's clock runs from an offset to the real clock, always an even number of seconds:
# its ticks fall on its even seconds, and a change by an even number keeps them where they are.
TARGET=$(TZ=UTC date -d '2026-12-20 07:30:00' +%s)
set_offset() { printf '%+d\n' "$1" >"$XS_CLOCK"; }
# The clock about $1 s from 07:30:00 (negative: before it), to within a second.
clock_near() {
    local o=$((TARGET + $1 - $(us_now) / 1000000))
    set_offset $((o - (o & 1)))
}

# A player's end, as the window's log tells it once it reaped it.
reaped() { grep -q "the sound player $1 ended" "$XS_TMP/app.log"; }

row() {
    local name=$1 fx=$2 file expect=file prepared how=none victim=
    case $name in
    wav-ok | crash-* | stop-*) file=$fx/good.wav ;;
    vorbis-ok) file=$fx/vorbis-ok.ogg ;;
    opus-ok) file=$fx/opus-ok.opus ;;
    xm) file=$fx/near-16m.xm expect=either ;;
    mmcmp) file=$fx/mmcmp.mod expect=beeps ;;
    vorbis-200m) file=$fx/vorbis-200m.ogg expect=beeps ;;
    opus-200m) file=$fx/opus-200m.opus expect=beeps ;;
    rename) file=$XS_TMP/chosen.wav expect=either ;;
    missing) file=$fx/no-such-file.wav expect=beeps ;;
    damaged) file=$fx/damaged.wav expect=beeps ;;
    *) xs_fail "no row $name" ;;
    esac
    case $name in
    *-playing | *-before) how=$name ;;
    esac
    case $name in
    mmcmp | damaged) prepared=(logged "cannot play") ;;
    # Refused, or taken: then the peaks below tell what the file cost.
    vorbis-200m | opus-200m) prepared=(eval 'logged "cannot play" || holds_any_player "$file"') ;;
    xm) prepared=(read_whole "$file") ;;
    missing) prepared=(device_open) ;;
    rename) prepared=(eval 'logged "cannot play" || holds_any_player "$file"') ;;
    *) prepared=(holds_any_player "$file") ;;
    esac

    xs_need_faketime
    xs_start
    xs_install_app "$binary" "[ZEPHORIN]\r\nALARM=2\r\nBEEPS=3\r\nTWAIT=3\r\nWPATH=$file\r\nMPATH=\r\n"
    clock_near -120
    xs_start_faked "$XS_TMP/app.log" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$XS_TMP/out.raw" \
        QT_LOGGING_RULES="zephorin.sound.info=true"
    local main
    main=$(xs_wait_main 30) || xs_fail "no main window"
    python3 "$support/sound_watch.py" "$XS_TMP/out.raw" "$XS_TMP/watch.log" "$pid" &
    xs_own $!
    xs_wait_for 10 grep -q ready "$XS_TMP/watch.log" 2>/dev/null || xs_fail "the sound watch did not start"
    xs_arm_captioned "$main" 07 30

    if [ "$name" = rename ]; then
        # The chosen name is now a good wave file, now one with 300 MiB of LIST chunk, in turn,
        # as fast as a rename goes, through the preparation and the ringing.
        python3 -c '
import os, sys
good, big, chosen = sys.argv[1:]
tmp = chosen + ".new"
while True:
    for source in (good, big):
        os.link(source, tmp)
        os.rename(tmp, chosen)
' "$fx/good.wav" "$fx/list-300m.wav" "$file" &
        xs_own $!
        xs_wait_for 10 test -e "$file" || xs_fail "the renames did not begin"
    fi

    # Into the preparation minute: the next tick opens the device and loads the file ahead.
    clock_near -30
    xs_wait_for 30 "${prepared[@]}" || xs_fail "the sound was not made ready ahead"
    case $how in
    crash-before | stop-before)
        victim=$(players | head -n 1)
        [ -n "$victim" ] || xs_fail "no player before the minute"
        holds "$victim" "$file" || xs_fail "the player $victim does not hold $file"
        if [ "$how" = crash-before ]; then kill -SEGV "$victim"; else kill -STOP "$victim"; fi
        xs_wait_for 10 reaped "$victim" || xs_fail "the player $victim was not ended and reaped"
        ;;
    esac

    # The minute at a whole real second 3 to 5 s away, past a tick or more.
    local minute offset
    offset=$((TARGET - $(us_now) / 1000000 - 3))
    offset=$((offset - (offset & 1)))
    minute=$(((TARGET - offset) * 1000000))
    set_offset "$offset"
    xs_wait_for 10 xs_ringing || xs_fail "the alarm did not ring"
    local w
    w=$(xs_main_window)
    xs_came_forward "$w" || xs_fail "the ringing window has not the focus"
    local early sound
    early=$(awk -v m="$minute" '$1 == "onset" && $2 < m {print $2; exit}' "$XS_TMP/watch.log")
    [ -z "$early" ] || xs_fail "sound $(ms $((minute - early))) ms before the minute"
    sound=$(wait_onset "$minute") || xs_fail "no sound within 3 s of the minute"
    echo "$name: minute → sound $(ms $((sound - minute))) ms"
    ((sound - minute <= BOUND_US)) || xs_fail "the sound came $(ms $((sound - minute))) ms after the minute"

    case $how in
    crash-playing | stop-playing)
        victim=$(players | head -n 1)
        [ -n "$victim" ] || xs_fail "no player while it plays"
        logged "beeps instead" && xs_fail "beeps before the player was harmed"
        local harmed beeps
        harmed=$(us_now)
        if [ "$how" = crash-playing ]; then kill -SEGV "$victim"; else kill -STOP "$victim"; fi
        # Beeps from a new player: a new writing of the disk file, begun after the harm.
        beeps=$(wait_onset "$harmed" "$harmed") || xs_fail "no beeps within 3 s of the player's $how"
        echo "$name: harm → beeps $(ms $((beeps - harmed))) ms"
        ((beeps - harmed <= BOUND_US)) || xs_fail "beeps $(ms $((beeps - harmed))) ms after the player's $how"
        xs_wait_for 10 reaped "$victim" || xs_fail "the harmed player $victim was not reaped"
        logged "beeps instead" || xs_fail "no beeps in place of the lost playback"
        ;;
    esac
    sed -n 's/.*alarm sound not started: \(.*\)/'"$name"': beeps: \1/p' "$XS_TMP/app.log"
    xs_past_guard "$w"
    local window_kib
    window_kib=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
    echo "$name: window peak $window_kib KiB"
    ((window_kib <= WINDOW_MAX_KIB)) || xs_fail "the window's peak was $window_kib KiB"
    xs_press "$w" ok
    xs_wait_exit "$pid" 20
    [ "$XS_EXIT_CODE" -eq 0 ] || xs_fail "exit code $XS_EXIT_CODE"

    # Every player: its peak as sampled while it ran and as the window logged it when reaped.
    local p kib ended left
    for p in $( (awk '$1 == "hwm" {print $2}' "$XS_TMP/watch.log"
        sed -n 's/.*the sound player \([0-9]*\) ended.*/\1/p' "$XS_TMP/app.log") | sort -u); do
        kib=$( (awk -v p="$p" '$1 == "hwm" && $2 == p {print $3}' "$XS_TMP/watch.log"
            sed -n "s/.*the sound player $p ended: .*, peak \([0-9]*\) KiB.*/\1/p" "$XS_TMP/app.log") |
            sort -n | tail -n 1)
        ended=$(sed -n "s/.*the sound player $p ended: \([^,]*\),.*/\1/p" "$XS_TMP/app.log")
        echo "$name: player $p peak $kib KiB, ended: ${ended:-not seen}"
        if ((kib > PLAYER_MAX_KIB)) && [[ $ended != signal* ]]; then
            xs_fail "the player $p peaked at $kib KiB and was not ended"
        fi
    done
    # Whose sound it was, the log naming the beeps and why; looked at last, for a file that cost
    # too much is told by the peaks first.
    case $expect in
    file) [ "$how" = crash-playing ] || [ "$how" = stop-playing ] || ! logged "beeps instead" ||
        xs_fail "beeps in place of a file that plays" ;;
    beeps) logged "beeps instead" || xs_fail "no beeps in place of a file that cannot play" ;;
    esac
    if [ "$name" = rename ]; then
        # What was refused was refused by the window's own look at the file it handed on.
        if grep -- "cannot play" "$XS_TMP/app.log" | grep -v "chunks other than its format" >&2; then
            xs_fail "the player met a file other than the one the window checked"
        fi
    fi

    left=
    for p in $(pgrep -f -- --sound-player || true); do
        [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$app/zephorin" ] && left+=" $p"
    done
    [ -z "$left" ] || xs_fail "players left after the end:$left"
    echo "$name: PASS"
}

if [ "${2:-}" = --row ]; then
    row "$3" "$4"
    exit 0
fi

for tool in xprop xdotool python3 sox pgrep; do
    command -v "$tool" >/dev/null || xs_fail "missing $tool (scripts/install-deps.sh --all)"
done
read -r -a rows <<<"${E2E_HOSTILE_ROWS:-${ROWS[*]}}"
python3 "$support/hostile_sounds.py" "$XS_TMP/sounds" || xs_fail "the sound files were not made"
# Rows side by side, but no more than half the processors take: each row's bound is a second
# from the minute to the sound, and a machine given more rows than it can run at once would
# measure its own backlog, not the program.
jobs_max=$(($(nproc) / 2))
((jobs_max >= 1)) || jobs_max=1
for r in "${rows[@]}"; do
    while (($(jobs -rp | wc -l) >= jobs_max)); do sleep 0.1; done
    # Each row leaves its exit code in a file: `jobs` above may reap a row before it is waited
    # for, and bash then forgets its code.
    (
        code=0
        bash "$script" "$binary" --row "$r" "$XS_TMP/sounds" >"$XS_TMP/row-$r.out" 2>&1 || code=$?
        echo "$code" >"$XS_TMP/row-$r.code"
    ) &
    xs_own $!
done
wait
failed=0
for r in "${rows[@]}"; do
    if [ "$(cat "$XS_TMP/row-$r.code" 2>/dev/null)" = 0 ]; then
        grep -v ': PASS$' "$XS_TMP/row-$r.out" | grep "^$r: " || true
        xs_pass
    else
        echo "---- $r failed:"
        cat "$XS_TMP/row-$r.out"
        failed=$((failed + 1))
    fi
done
if ((failed > 0)); then
    echo "$XS_PASSED passed, $failed failed"
    exit 1
fi
xs_summary
