#!/usr/bin/env bash
# Soak: the real program through days of clock ticks on a clock running 1000 times fast (wall
# clock and timers alike), under Xvfb.
#   tests/soak.sh [--days N] BINARY [ASAN_BINARY]
# BINARY runs N days (default 7) with no alarm armed; its resident memory after the first hour
# and at the end must differ by less than 1 MiB. Then an alarm armed on the next day must fire
# within its minute. ASAN_BINARY, built with -fsanitize=address, runs the same days beside it and
# is closed; LeakSanitizer must report nothing at its exit.
source "$(dirname "$0")/support/xsession.sh"
here="$(cd "$(dirname "$0")" && pwd)"

days=7
if [ "${1:-}" = "--days" ]; then
    days=$2
    shift 2
fi
binary=$(readlink -f "$1")
asan_binary=${2:+$(readlink -f "$2")}
rate=1000
fake_seconds=$(awk -v d="$days" 'BEGIN { print int(d * 86400) }')
echo "soak: $days day(s), $((fake_seconds / 2)) ticks of the 2-second timer, clock x$rate"

xs_start

# One copy of the program in its own folder, with a settings file so no first-run box comes.
# Prints the folder.
install_copy() {
    local dir="$XS_TMP/$1"
    mkdir -p "$dir"
    cp "$2" "$dir/zephorin"
    printf '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n' >"$dir/Zephorin.Ini"
    echo "$dir"
}

# The window of a process of ours, by its pid.
window_of() {
    local pid=$1 id i
    for i in $(seq 600); do  # a sanitized build on a loaded machine starts slowly
        for id in $(xdotool search --all --onlyvisible --pid "$pid" --name '^Zephorin$' 2>/dev/null); do
            echo "$id"
            return 0
        done
        sleep 0.1
    done
    xs_fail "no window of process $pid"
}

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

now() { echo "$EPOCHREALTIME"; }
# The program's clock at real time $2 when it started at real time $1: it runs $rate times fast
# from $fake_start. The start is taken just before launch, so this runs ahead of the program by
# at most the start-up time of the clock library times the rate.
fake_at() { awk -v f="$fake_start" -v s="$1" -v t="$2" -v r="$rate" 'BEGIN { printf "%.3f", f + (t - s) * r }'; }
sleep_until() {
    local left
    left=$(awk -v t="$1" -v n="$(now)" 'BEGIN { d = t - n; printf "%.6f", (d > 0 ? d : 0) }')
    sleep "$left"
}

# faketime's rate without FAKETIME_DONT_FAKE_MONOTONIC: Qt's timers run on the fast clock too.
unset FAKETIME_DONT_FAKE_MONOTONIC
# The library itself rather than the faketime wrapper, which would stand between us and the
# program's pid.
libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$libfaketime" ] || xs_fail "libfaketime not installed"
# The simulated days start on a date of our own, whatever the real date: by default a Monday in
# January, far from any change to or from summer time; SOAK_START (local time) sets another.
fake_start_text=${SOAK_START:-2027-01-04 00:00:00}
fake_start=$(date -d "$fake_start_text" +%s)
run_fast() { FAKETIME="@$fake_start_text x$rate" xs_exec_faked "$@"; }

app=$(install_copy app "$binary")
start=$(now)
run_fast "$app/zephorin" >"$XS_TMP/app.log" 2>&1 &
pid=$!
xs_own "$pid"

if [ -n "$asan_binary" ]; then
    lsan_app=$(install_copy lsan "$asan_binary")
    # The preloaded clock library comes before the sanitizer runtime: allowed here.
    ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:${ASAN_OPTIONS:-}" \
        LSAN_OPTIONS="suppressions=$here/support/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}" \
        run_fast "$lsan_app/zephorin" >"$XS_TMP/lsan.log" 2>&1 &
    lsan_pid=$!
    xs_own "$lsan_pid"
fi

main=$(window_of "$pid")
[ -z "$asan_binary" ] || lsan_main=$(window_of "$lsan_pid")
echo "windows: $main (pid $pid), ${lsan_main:-none} (pid ${lsan_pid:-none})"

# The first simulated hour, then the rest.
sleep_until "$(awk -v s="$start" -v r="$rate" 'BEGIN { printf "%.6f", s + 3600 / r }')"
rss_hour=$(rss_kib "$pid")
sleep_until "$(awk -v s="$start" -v f="$fake_seconds" -v r="$rate" 'BEGIN { printf "%.6f", s + f / r }')"
kill -0 "$pid" 2>/dev/null || xs_fail "the program ended during the soak: $(tail -5 "$XS_TMP/app.log")"
rss_end=$(rss_kib "$pid")
growth=$((rss_end - rss_hour))
echo "resident memory: ${rss_hour} KiB after the first hour, ${rss_end} KiB after $days day(s) (${growth} KiB)"
[ "$growth" -lt 1024 ] && [ "$growth" -gt -1024 ] ||
    xs_fail "resident memory changed by ${growth} KiB over the soak"

if [ -n "$asan_binary" ]; then
    kill -0 "$lsan_pid" 2>/dev/null || xs_fail "the sanitized program ended: $(tail -20 "$XS_TMP/lsan.log")"
    xdotool windowactivate --sync "$lsan_main" key alt+F4
    wait "$lsan_pid" && code=0 || code=$?
    if [ "$code" -ne 0 ] || grep -q 'ERROR: \(LeakSanitizer\|AddressSanitizer\)\|runtime error' "$XS_TMP/lsan.log"; then
        cat "$XS_TMP/lsan.log" >&2
        xs_fail "the sanitized program's exit: code $code"
    fi
    echo "LeakSanitizer: nothing reported at exit after $days day(s)"
fi

# An alarm on the next day, purpose 1 (番組): at least an hour ahead on the simulated clock (the
# four clicks take 0.3 s each, five simulated minutes apiece), on a five-minute mark.
fake_now=$(fake_at "$start" "$(now)")
target=$(awk -v f="$fake_now" 'BEGIN { printf "%.0f", (int((f + 3600) / 300) + 1) * 300 }')
# Not in or near an hour that the local zone repeats or skips: the planned time must name one
# moment. Any zone's change moves the offset; an hour on either side with the same offset is clear.
offset() { date -d "@$1" +%z; }
while [ "$(offset $((target - 3600)))" != "$(offset "$target")" ] ||
    [ "$(offset $((target + 3600)))" != "$(offset "$target")" ]; do
    target=$((target + 3600))
done
hour=$(date -d "@$target" +%-H)
minute=$(date -d "@$target" +%-M)
planned=$(printf '%02d:%02d' "$hour" "$minute")
echo "arming for $planned on simulated $(date -d "@$target" '+%F')"
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xs_arm "$main" "$hour" "$minute" 1
# The window may be made anew as its state changes: look at every window of the process.
captions() {
    local id
    for id in $(xdotool search --pid "$pid" 2>/dev/null || true); do
        xdotool getwindowname "$id" 2>/dev/null || true
    done
}
caption=$(captions | grep -x "番組$planned" || captions | tr '\n' ' ')
[ "$caption" = "番組$planned" ] || xs_fail "caption after スタート is '$caption', not 番組$planned"

# The real time at which the program's clock reaches the target, and a second more.
deadline=$(awk -v s="$start" -v f="$fake_start" -v t="$target" -v r="$rate" 'BEGIN { printf "%.6f", s + (t - f) / r + 1 }')
fired=""
while awk -v d="$deadline" -v n="$(now)" 'BEGIN { exit !(n < d + 1) }'; do
    # One quick search a round (its regex ignores case), the exact name only for a hit.
    for id in $(xdotool search --all --pid "$pid" --name '^Zephorin$' 2>/dev/null || true); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "Zephorin" ] && caption=Zephorin
    done
    if [ "${caption:-}" = "Zephorin" ]; then
        fired=$(now)
        break
    fi
done
[ -n "$fired" ] || xs_fail "the alarm for $planned did not fire (captions: $(captions | tr '\n' ' '))"
late=$(awk -v f="$(fake_at "$start" "$fired")" -v t="$target" 'BEGIN { printf "%.0f", f - t }')
echo "fired: caption back to Zephorin ${late} simulated seconds after $planned"
# The program fires at its first tick in the planned minute; what is measured here adds
# our estimate of that clock's start (up to a minute at this rate) and the polling, 0.1 s real
# being 100 s simulated, and more on a loaded machine. So: not early, and within five minutes.
[ "$late" -ge 0 ] && [ "$late" -lt 300 ] || xs_fail "fired $late simulated seconds off $planned"
main=$(window_of "$pid")
xdotool windowactivate --sync "$main" key alt+F4
wait "$pid" && code=0 || code=$?
[ "$code" -eq 0 ] || xs_fail "exit code $code after the alarm"
echo "soak passed"
