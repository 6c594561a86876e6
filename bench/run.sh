#!/usr/bin/env bash
# Measures the real program beside its floors on one private X server (Xvfb with openbox):
# zephorin; the same main window built from plain Qt widgets (bench_floor_window); a bare Qt
# Widgets window with as many widgets (bench_floor), with number texts and with Japanese ones;
# and a bare X client (xclock). Prints a Markdown table of medians and writes it to
# bench/results.md.
#
#   bench/run.sh [BUILD_DIR]        (make bench builds first, then calls this)
#
# Knobs (environment): BENCH_PARTS (which measurements: "start memory idle alarm snooze fonts"), BENCH_RUNS (start-up and memory, default 10), BENCH_IDLE_RUNS (3),
# BENCH_IDLE_SECONDS (60), BENCH_ALARM_RUNS (10), BENCH_SNOOZE_RUNS (10), BENCH_AUDIO_FORMAT / _CHANNELS / _RATE
# (the device format SDL_mixer asks for: s16, 2, 44100), BENCH_LOGS (a folder to keep the raw
# logs in).
#
# Method, figure by figure:
# - start-up: bench_mapwait selects SubstructureNotify on the root before it forks, execs the
#   program and stops the clock at the MapNotify of the top-level window with the program's
#   title. The programs take turns, one run each per round (2 warm-up rounds, then BENCH_RUNS
#   rounds), so that a change in the machine's load falls on all of them alike; the table shows
#   the median of the exec-to-map times bench_mapwait measured itself, and the median wall time
#   of the whole bench_mapwait run (which also holds the kill and reaping of the program)
#   beside it. A second pass (--painted), in turns as well, also
#   watches the window with the X DAMAGE extension and stops at the last drawing before
#   300 ms without any: the first frame complete. A Qt program may map first and load its
#   fonts while painting, so only the second figure compares all the work.
# - the window floor (bench_floor_window) is the main window itself, every text, face, size and
#   picture in its place, built from plain QLabel, QPushButton and QFrame: the start-up and
#   memory targets are set against it. The Qt floor (bench_floor) runs twice: with number
#   texts, and ("ja") with Japanese ones, which makes it load the IPA Gothic font.
# - memory: VmRSS from /proc/PID/status 5 s after the exec, the three programs started
#   together; /usr/bin/time -v gives the peak resident set of the same runs.
# - idle: CPU time of all the process's threads (sum of the first field of
#   /proc/PID/task/*/schedstat, nanoseconds on the CPU) over BENCH_IDLE_SECONDS, measured from
#   5 s after start (or after the click) on; the five programs tick side by side on the same
#   server: zephorin with the settings area covered, a second zephorin whose settings area was
#   opened with a real click on 音の選択, the window floor, the window floor showing the time
#   on its two current-time panels (bench_floor_window clock), the Qt floor and xclock. The X server's own work for
#   their repaints is not counted.
# - fonts: start-up (exec to the window mapped, as above) of zephorin, the window floor and the
#   Qt floor with the machine's own fonts and with BENCH_FONTS more (default 2500: links to the
#   installed files in a folder of the user's own, tests/support/fonts.sh), in turns. Targets:
#   zephorin within 1.2 x the Qt floor with many fonts, and within 1.1 x its own time with few.
#   A second pass, in turns as well, takes the same to the first frame complete (--painted).
# - alarm: three instances (BEEP, WAVE, MIDI) per round, one after the other, each under libfaketime with a whole
#   second offset (FAKETIME="+Ns" or "-Ns", FAKETIME_DONT_FAKE_MONOTONIC=1 so Qt's timers keep real
#   time), chosen so that its fake 07:30:00 falls at a known real instant; the offset form
#   rather than "@07:29:50" makes that instant exact instead of "about 10 s after the exec".
#   Each is armed with real clicks (hour 07, minute 30, purpose 約束, スタート) and watched:
#   bench_xwatch stamps the main window's X events with the real clock, so "restored" is the
#   first sign after the planned minute began that the window is back: its MapNotify or its
#   frame's (openbox iconifies by unmapping the frame), or WM_STATE written back to normal;
#   "fired" is the first change the firing makes to the window from then on (its map,
#   caption, _NET_WM_STATE or hints). SDL plays through its disk driver (SDL_AUDIODRIVER=disk) into
#   a file of its own; bench_audio stamps the file's creation/opening (the device opening) and
#   each growth with inotify. The disk driver writes about at real-time pace, so the first
#   non-silent sample (above 1/1000 of full scale) lies near opened + frame / rate. But its
#   pace is not exact (SDL_Delay of whole milliseconds per buffer: here about 5 % slow), so
#   over the seconds between the opening and the firing that estimate drifts by tens of ms;
#   the table therefore takes the moment the file grew past that sample's buffer, plus the
#   sample's place in that buffer at the nominal rate (the buffer is mixed right before it is
#   written), and shows the opened + frame / rate figure beside it. First sound = that moment
#   minus "fired", and minus "restored" for the figure after the restore. The restore is shown
#   as the median and the worst of the runs.
# - snooze: BENCH_SNOOZE_RUNS silent instances with TWAIT=1, each under its own clock offset as
#   above, all armed first, ringing 6 s apart; each is snoozed with a real click on もう少し待って
#   2 s after its ringing, and the figure is the start of the minute after the one that rang
#   to the window back on screen (as "restored" above), the median and the worst.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
tools=$build/bench
binary=$build/zephorin
runs=${BENCH_RUNS:-10}
idle_runs=${BENCH_IDLE_RUNS:-3}
idle_seconds=${BENCH_IDLE_SECONDS:-60}
alarm_runs=${BENCH_ALARM_RUNS:-10}
snooze_runs=${BENCH_SNOOZE_RUNS:-10}
audio_format=${BENCH_AUDIO_FORMAT:-s16}
audio_channels=${BENCH_AUDIO_CHANNELS:-2}
audio_rate=${BENCH_AUDIO_RATE:-44100}
command_line="make bench (bench/run.sh, BENCH_RUNS=$runs BENCH_IDLE_RUNS=$idle_runs BENCH_IDLE_SECONDS=$idle_seconds BENCH_ALARM_RUNS=$alarm_runs BENCH_SNOOZE_RUNS=$snooze_runs)"

for tool in bench_floor bench_floor_window bench_count_widgets bench_mapwait bench_xwatch bench_audio; do
    [ -x "$tools/$tool" ] || { echo "missing $tools/$tool: build first" >&2; exit 1; }
done
[ -x "$binary" ] || { echo "missing $binary: build first" >&2; exit 1; }

source "$root/tests/support/xsession.sh"
xs_need_faketime
T=$XS_TMP
export TZ=UTC QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=disk XDG_RUNTIME_DIR=$T/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset SDL_DISKAUDIOFILE
started=$(date +%s)
load_before=$(uptime | sed 's/.*load average: //')

parts=" ${BENCH_PARTS:-start memory idle alarm snooze fonts} "
want() { [[ $parts == *" $1 "* ]]; }
# Every figure is "nan" until measured.
declare -A start hyper paint rss peak idle restore_ms restore_max back_ms sound_ms after_ms offset_ms n_sound
for p in zephorin window windowclock floor floorja xclock closed open beep wave midi; do
    start[$p]=nan hyper[$p]=nan paint[$p]=nan rss[$p]=nan peak[$p]=nan idle[$p]=nan
    restore_ms[$p]=nan restore_max[$p]=nan back_ms[$p]=nan sound_ms[$p]=nan after_ms[$p]=nan
    offset_ms[$p]=nan n_sound[$p]=0
done
log() { echo "[$(($(date +%s) - started))s] $*" >&2; }
median() { sort -g | awk '{a[NR]=$1} END {if (!NR) {print "nan"; exit}
    print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# An installed copy of the program with a settings file beside it: no first-run box.
make_app() {  # DIR ALARM [TWAIT]
    mkdir -p "$1/audio"
    cp "$binary" "$1/zephorin"
    printf '[ZEPHORIN]\r\nALARM=%s\r\nBEEPS=5\r\nTWAIT=%s\r\nWPATH=%s\r\nMPATH=%s\r\n' \
        "$2" "${3:-3}" "$T/tone.wav" "$T/tune.mid" >"$1/Zephorin.Ini"
}

# Fixtures: a WAV that sounds from its first sample on, and a one-note MIDI file (format 0,
# 480 ticks a beat: program 0, note 60 on at once, off a beat later).
sox -n -r 44100 -c 2 -b 16 "$T/tone.wav" synth 1 sine 880 vol 0.5
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\20\0\300\0\0\220\74\144\203\140\200\74\100\0\377\57\0' \
    >"$T/tune.mid"

xs_start
widgets=$("$tools/bench_count_widgets")
log "display $DISPLAY; the main window holds $widgets widgets"

window_cmd=("$tools/bench_floor_window")
window_clock_cmd=("$tools/bench_floor_window" clock)
floor_cmd=("$tools/bench_floor" "$widgets")
floor_ja_cmd=("$tools/bench_floor" "$widgets" ja)
clock_cmd=(xclock -update 2)
names=(zephorin window floor floorja xclock)
declare -A title=([zephorin]=Zephorin [window]=Zephorin [floor]=BenchFloor [floorja]=BenchFloor
    [xclock]=xclock)
# Sets `cmd` to the command line of the program NAME.
command_of() {  # NAME
    case $1 in
        zephorin) cmd=("$T/start/zephorin") ;;
        window) cmd=("${window_cmd[@]}") ;;
        floor) cmd=("${floor_cmd[@]}") ;;
        floorja) cmd=("${floor_ja_cmd[@]}") ;;
        xclock) cmd=("${clock_cmd[@]}") ;;
    esac
}

# Starts a program in the background under /usr/bin/time -v when there is one; sets `pid` to
# the program's own process and `wrapper` to the process to wait for.
launch() {  # NAME TIMEFILE CMD...
    local name=$1 timefile=$2
    shift 2
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -v -o "$timefile" "$@" >/dev/null 2>&1 &
        wrapper=$!
        xs_own "$wrapper"
        local i
        for i in $(seq 100); do
            pid=$(cat "/proc/$wrapper/task/$wrapper/children" 2>/dev/null | awk '{print $1}')
            [ -n "$pid" ] && break
            sleep 0.01
        done
    else
        "$@" >/dev/null 2>&1 &
        pid=$!
        wrapper=$pid
    fi
    xs_own "$pid"
}
# Waits for a visible window of process PID titled NAME (xclock gives no pid: "-"); prints it.
window_of() {  # PID NAME
    local i w by=(--all --pid "$1")
    [ "$1" = - ] && by=()
    for i in $(seq 150); do
        w=$(xdotool search --onlyvisible "${by[@]}" --name "^$2\$" 2>/dev/null | awk 'NR == 1' || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    xs_fail "no window '$2' of process $1"
}
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; xs_clear_clock_shm "$1"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s + 0}'; }

# --- start-up ------------------------------------------------------------------------------
if want start; then
    make_app "$T/start" 1
    export SDL_DISKAUDIOFILE=$T/start/audio/out.raw
    log "start-up: 2 warm-up rounds + $runs rounds, the programs in turn"
    for r in $(seq $((runs + 2))); do
        for p in "${names[@]}"; do
            command_of "$p"
            timelog=/dev/null
            [ "$r" -gt 2 ] && timelog=$T/start-$p.log
            t0=$EPOCHREALTIME
            "$tools/bench_mapwait" --log "$timelog" "${title[$p]}" -- "${cmd[@]}" >/dev/null 2>&1 ||
                log "  $p: no window mapped in round $r"
            t1=$EPOCHREALTIME
            [ "$r" -gt 2 ] && awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f\n", (b - a) * 1000}' >>"$T/wall-$p"
        done
    done
    log "start-up to the first frame complete: $runs rounds, the programs in turn"
    for r in $(seq "$runs"); do
        for p in "${names[@]}"; do
            command_of "$p"
            "$tools/bench_mapwait" --painted 300 --log "$T/paint-$p.log" "${title[$p]}" -- "${cmd[@]}" \
                >/dev/null 2>&1 || log "  $p: no frame in round $r"
        done
    done
    for p in "${names[@]}"; do
        start[$p]=$(median <"$T/start-$p.log" | awk '{printf "%.1f", $1}')
        paint[$p]=$(awk '{print $2}' "$T/paint-$p.log" | median | awk '{printf "%.1f", $1}')
        hyper[$p]=$(median <"$T/wall-$p" | awk '{printf "%.1f", $1}')
    done
fi

# --- memory ---------------------------------------------------------------------------------
if want memory; then
    make_app "$T/mem" 1
    export SDL_DISKAUDIOFILE=$T/mem/audio/out.raw
    log "memory: $runs rounds of 5 s"
    for r in $(seq "$runs"); do
        launch zephorin "$T/mem-zephorin-$r.time" "$T/mem/zephorin"
        pz=$pid wz=$wrapper
        launch window "$T/mem-window-$r.time" "${window_cmd[@]}"
        pw=$pid ww=$wrapper
        launch floor "$T/mem-floor-$r.time" "${floor_cmd[@]}"
        pf=$pid wf=$wrapper
        launch floorja "$T/mem-floorja-$r.time" "${floor_ja_cmd[@]}"
        pj=$pid wj=$wrapper
        launch xclock "$T/mem-xclock-$r.time" "${clock_cmd[@]}"
        px=$pid wx=$wrapper
        sleep 5
        echo "$(rss_kb "$pz")" >>"$T/rss-zephorin"
        echo "$(rss_kb "$pw")" >>"$T/rss-window"
        echo "$(rss_kb "$pf")" >>"$T/rss-floor"
        echo "$(rss_kb "$pj")" >>"$T/rss-floorja"
        echo "$(rss_kb "$px")" >>"$T/rss-xclock"
        for p in $pz $pw $pf $pj $px; do kill "$p" 2>/dev/null || true; done
        for w in $wz $ww $wf $wj $wx; do wait "$w" 2>/dev/null || true; done
    done
    for p in "${names[@]}"; do
        rss[$p]=$(median <"$T/rss-$p")
        peak[$p]=$(cat "$T"/mem-"$p"-*.time 2>/dev/null | awk '/Maximum resident/ {print $NF}' | median)
    done
fi

# --- idle -----------------------------------------------------------------------------------
if want idle; then

    make_app "$T/idle-closed" 1
    make_app "$T/idle-open" 1
    log "idle: $idle_runs rounds of $idle_seconds s, six programs side by side"
    for r in $(seq "$idle_runs"); do
        SDL_DISKAUDIOFILE=$T/idle-closed/audio/out.raw "$T/idle-closed/zephorin" &
        pc=$!
        SDL_DISKAUDIOFILE=$T/idle-open/audio/out.raw "$T/idle-open/zephorin" &
        po=$!
        "${window_cmd[@]}" &
        pw=$!
        "${window_clock_cmd[@]}" &
        pt=$!
        "${floor_cmd[@]}" &
        pf=$!
        "${clock_cmd[@]}" &
        px=$!
        for owned in "$pc" "$po" "$pw" "$pt" "$pf" "$px"; do xs_own "$owned"; done
        window_of "$pc" Zephorin >/dev/null
        window_of "$pw" Zephorin >/dev/null
        window_of "$pt" Zephorin >/dev/null
        window_of "$pf" BenchFloor >/dev/null
        window_of - xclock >/dev/null
        win=$(window_of "$po" Zephorin)
        sleep 0.5
        timeout 3 xdotool windowactivate --sync "$win" || true
        xs_click "$win" 534 181  # 音の選択
        sleep 5
        declare -A before=([closed]=$(cpu_ns $pc) [open]=$(cpu_ns $po) [window]=$(cpu_ns $pw) [windowclock]=$(cpu_ns $pt) [floor]=$(cpu_ns $pf) [xclock]=$(cpu_ns $px))
        sleep "$idle_seconds"
        echo $(($(cpu_ns $pc) - before[closed])) >>"$T/r-idle-closed"
        echo $(($(cpu_ns $po) - before[open])) >>"$T/r-idle-open"
        echo $(($(cpu_ns $pw) - before[window])) >>"$T/r-idle-window"
        echo $(($(cpu_ns $pt) - before[windowclock])) >>"$T/r-idle-windowclock"
        echo $(($(cpu_ns $pf) - before[floor])) >>"$T/r-idle-floor"
        echo $(($(cpu_ns $px) - before[xclock])) >>"$T/r-idle-xclock"
        for p in $pc $po $pw $pt $pf $px; do stop "$p"; done
    done
    for k in closed open window windowclock floor xclock; do
        idle[$k]=$(awk '{print $1 / 1e6}' "$T/r-idle-$k" | median | awk '{printf "%.2f", $1}')
    done
fi

# --- alarm ----------------------------------------------------------------------------------
if want alarm; then
    kinds=(beep wave midi)
    declare -A alarm_code=([beep]=1 [wave]=2 [midi]=3)
    fake_target=$(date -d '2026-12-20 07:30:00' +%s)
    frame_bytes=$((audio_channels * ${audio_format//[!0-9]/} / 8))

    # Arms the window: hour 07, minute 30, purpose 約束, スタート (the centres in xsession.sh).
    arm() {
        local win=$1
        timeout 3 xdotool windowactivate --sync "$win" || true
        sleep 0.2
        xs_arm "$win" 07 30 2
    }

    # Reads one instance's logs; appends "restore sound sound_check back sound_after_restore" (ms)
    # to $T/alarm-KIND.
    analyse() {  # KIND DIR AT
        local kind=$1 dir=$2 at=$3 fire restore first byte frame opened sound check
        # Restored: the window (or, as openbox iconifies, its frame) mapped again, or the window
    # manager's WM_STATE back to normal, whichever it shows first.
    restore=$(awk -v at="$at" '$1 >= at && ($2 == "map" || $2 == "frame-map" || ($3 == "WM_STATE" && $4 == 1)) {print $1; exit}' \
        "$dir/x.log")
        # What the firing itself changes on the window: its map, caption, stacking state or hints;
        # not the window manager's bookkeeping (WM_STATE, user time, frame extents).
        fire=$(awk -v at="$at" '$1 >= at && ($2 ~ /map$/ || $3 ~ /^(WM_NAME|_NET_WM_NAME|_NET_WM_STATE|WM_HINTS|WM_NORMAL_HINTS)$/) {print $1; exit}' \
            "$dir/x.log")
        sound=nan check=nan
        if [ -f "$dir/audio/out.raw" ]; then
            read -r byte frame < <("$tools/bench_audio" first "$dir/audio/out.raw" \
                "$audio_format" "$audio_channels" 0.001)
            opened=$(awk '($2 == "create" || $2 == "open") && $3 == "out.raw" {t = $1} END {print t}' \
                "$dir/a.log")
            if [ "$frame" != -1 ] && [ -n "$opened" ] && [ -n "$fire" ]; then
                sound=$(awk -v o="$opened" -v f="$frame" -v r="$audio_rate" -v fi="$fire" \
                    'BEGIN {printf "%.1f", (o + f / r - fi) * 1000}')
                # The chunk holding the sample was written when the file grew past it; the sample
                # lies (byte - chunk start) further on at the nominal pace.
                check=$(awk -v b="$byte" -v fi="$fire" -v bps=$((audio_rate * frame_bytes)) \
                    '$2 == "size" && $3 == "out.raw" {if ($4 > b) {printf "%.1f", ($1 + (b - prev) / bps - fi) * 1000; exit} prev = $4}' \
                    "$dir/a.log")
                # The disk driver's pace against the rate the table assumes.
                awk -v want=$((audio_rate * frame_bytes)) -v o="$opened" '$2 == "size" && $1 > o + 1 {
                        if (!t0) {t0 = $1; s0 = $4} t1 = $1; s1 = $4}
                    END {if (t1 > t0 + 1) {got = (s1 - s0) / (t1 - t0)
                        if (got < want * 0.9 || got > want * 1.1)
                            printf "warning: the disk file grew %.0f B/s, not %d\n", got, want > "/dev/stderr"}}' \
                    "$dir/a.log"
            fi
        fi
        [ -n "$restore" ] || restore=nan
        [ -n "$fire" ] || fire=nan
        echo "$(awk -v a="$restore" -v b="$at" 'BEGIN {if (a == "nan") print "nan"; else printf "%.1f", (a - b) * 1000}') $sound $check $(awk -v a="$restore" -v b="$fire" 'BEGIN {if (a == "nan" || b == "nan") print "nan"; else printf "%.1f", (a - b) * 1000}') $(awk -v c="$check" -v a="$restore" -v b="$fire" 'BEGIN {if (c == "nan" || c == "" || a == "nan" || b == "nan") print "nan"; else printf "%.1f", c - (a - b) * 1000}')" \
            >>"$T/alarm-$kind"
        [ "$check" != nan ] || log "  $kind: no sound found (fire=$fire restore=$restore)"
    }

    log "alarm: $alarm_runs rounds of BEEP, WAVE and MIDI"
    for r in $(seq "$alarm_runs"); do
        # One instance after the other: started, watched, armed; its planned minute comes 8 s
        # after its start, which leaves room for a slow arming.
        declare -A at pids progs watchers late
        for kind in "${kinds[@]}"; do
            dir=$T/alarm-$r-$kind
            make_app "$dir" "${alarm_code[$kind]}"
            "$tools/bench_audio" watch "$dir/audio" >"$dir/a.log" &
            watchers[$kind]=$!
            xs_own "${watchers[$kind]}"
            until grep -q ready "$dir/a.log" 2>/dev/null; do sleep 0.01; done
            at[$kind]=$(($(date +%s) + 9))
            # A signed offset: the fake morning lies ahead of the real clock or behind it. The
            # clock library is preloaded directly: the faketime wrapper would stand between us
            # and the program, and one ended by a signal leaves its semaphore in /dev/shm.
            SDL_DISKAUDIOFILE=$dir/audio/out.raw FAKETIME_DONT_FAKE_MONOTONIC=1 \
                FAKETIME="$(printf '%+ds' $((fake_target - at[$kind])))" xs_exec_faked "$dir/zephorin" &
            pids[$kind]=$!
            progs[$kind]=${pids[$kind]}
            xs_own "${pids[$kind]}"
            win=$(window_of "${progs[$kind]}" Zephorin)
            "$tools/bench_xwatch" "$win" "${progs[$kind]}" >"$dir/x.log" &
            xs_own $!
            watchers[$kind-x]=$!
            until grep -q ready "$dir/x.log" 2>/dev/null; do sleep 0.01; done
            arm "$win"
            late[$kind]=0
            if [ "$(date +%s)" -ge "${at[$kind]}" ]; then
                late[$kind]=1
                log "  round $r: $kind armed after its minute began; not counted"
            fi
        done
        # Two seconds of clock tick, then time for the sound to start.
        sleep $((at[midi] + 6 - $(date +%s)))
        for kind in "${kinds[@]}"; do
            kill "${progs[$kind]}" 2>/dev/null || true
            stop "${pids[$kind]}"
            stop "${watchers[$kind]}"
            stop "${watchers[$kind-x]}"
            [ "${late[$kind]}" = 1 ] || analyse "$kind" "$T/alarm-$r-$kind" "${at[$kind]}"
        done
    done
    for kind in "${kinds[@]}"; do
        restore_ms[$kind]=$(awk '$1 != "nan" {print $1}' "$T/alarm-$kind" | median)
        restore_max[$kind]=$(awk '$1 != "nan" {print $1}' "$T/alarm-$kind" | sort -g | tail -n 1)
        [ -n "${restore_max[$kind]}" ] || restore_max[$kind]=nan
        after_ms[$kind]=$(awk '$5 != "nan" && $5 != "" {print $5}' "$T/alarm-$kind" | median)
        offset_ms[$kind]=$(awk '$2 != "nan" {print $2}' "$T/alarm-$kind" | median)
        sound_ms[$kind]=$(awk '$3 != "nan" && $3 != "" {print $3}' "$T/alarm-$kind" | median)
        n_sound[$kind]=$(awk '$3 != "nan" && $3 != ""' "$T/alarm-$kind" | wc -l)
        back_ms[$kind]=$(awk '$4 != "nan" {print $4}' "$T/alarm-$kind" | median)
    done
fi

# --- snooze ---------------------------------------------------------------------------------
snooze_ms=nan snooze_max=nan n_snooze=0
if want snooze; then
    snooze_target=$(date -d '2026-12-20 07:30:00' +%s)
    log "snooze: $snooze_runs instances armed together, ringing 6 s apart, each snoozed 1 minute"
    declare -A s_at s_pid s_win s_late
    # Arming takes about 3 s an instance; the first rings once all are armed.
    base=$(($(date +%s) + 4 * snooze_runs + 10))
    for i in $(seq "$snooze_runs"); do
        dir=$T/snooze-$i
        make_app "$dir" 0 1
        s_at[$i]=$((base + 6 * (i - 1)))
        FAKETIME_DONT_FAKE_MONOTONIC=1 \
            FAKETIME="$(printf '%+ds' $((snooze_target - s_at[$i])))" xs_exec_faked "$dir/zephorin" &
        s_pid[$i]=$!
        xs_own "${s_pid[$i]}"
        s_win[$i]=$(window_of "${s_pid[$i]}" Zephorin)
        "$tools/bench_xwatch" "${s_win[$i]}" "${s_pid[$i]}" >"$dir/x.log" &
        xs_own $!
        until grep -q ready "$dir/x.log" 2>/dev/null; do sleep 0.01; done
        timeout 3 xdotool windowactivate --sync "${s_win[$i]}" || true
        sleep 0.2
        xs_arm "${s_win[$i]}" 07 30 2
    done
    for i in $(seq "$snooze_runs"); do
        s_late[$i]=0
        [ "$(date +%s)" -ge "${s_at[$i]}" ] && s_late[$i]=1
    done
    # The click 2 s after each ringing, when the window is in front and takes clicks.
    for i in $(seq "$snooze_runs"); do
        while [ "$(date +%s)" -lt $((s_at[$i] + 2)) ]; do sleep 0.05; done
        xs_press "${s_win[$i]}" more
    done
    while [ "$(date +%s)" -lt $((s_at[$snooze_runs] + 64)) ]; do sleep 0.2; done
    : >"$T/snooze"
    for i in $(seq "$snooze_runs"); do
        stop "${s_pid[$i]}"
        if [ "${s_late[$i]}" = 1 ]; then
            log "  instance $i armed after its minute began; not counted"
            continue
        fi
        again=$((s_at[$i] + 60))
        # Minimised by the click in between: the first restore from the snooze's minute on.
        awk -v at="$again" -v rang="${s_at[$i]}" '
            $1 >= rang && $1 < at && ($2 == "unmap" || $2 == "frame-unmap" || ($3 == "WM_STATE" && $4 == 3)) {down = 1}
            $1 >= at && ($2 == "map" || $2 == "frame-map" || ($3 == "WM_STATE" && $4 == 1)) {
                if (down) printf "%.1f\n", ($1 - at) * 1000; exit}' \
            "$T/snooze-$i/x.log" >>"$T/snooze"
    done
    n_snooze=$(wc -l <"$T/snooze")
    snooze_ms=$(median <"$T/snooze")
    snooze_max=$(sort -g "$T/snooze" | tail -n 1)
    [ -n "$snooze_max" ] || snooze_max=nan
fi

# --- start-up with many fonts ------------------------------------------------------------------
declare -A fonts_ms fonts_paint
font_programs=(zephorin window floor)
n_few=nan n_many=nan
if want fonts; then
    source "$root/tests/support/fonts.sh"
    make_app "$T/fonts-app" 1
    export SDL_DISKAUDIOFILE=$T/fonts-app/audio/out.raw
    make_many_fonts "$T/many" "${BENCH_FONTS:-2500}"
    n_few=$(fc-list | wc -l)
    n_many=$(env "${fonts_env[@]}" fc-list | wc -l)
    # ROUNDS rounds, the first WARM of them not logged, of every program with few and with many
    # fonts in turns; each run's figures go to PREFIX-SET-PROGRAM.log.
    font_rounds() {  # ROUNDS WARM PREFIX [BENCH_MAPWAIT OPTIONS...]
        local rounds=$1 warm=$2 prefix=$3 r set p timelog vars
        shift 3
        for r in $(seq "$rounds"); do
            for set in few many; do
                vars=()
                [ "$set" = many ] && vars=("${fonts_env[@]}")
                for p in "${font_programs[@]}"; do
                    command_of "$p"
                    [ "$p" = zephorin ] && cmd=("$T/fonts-app/zephorin")
                    timelog=/dev/null
                    [ "$r" -gt "$warm" ] && timelog=$prefix-$set-$p.log
                    env "${vars[@]}" "$tools/bench_mapwait" "$@" --log "$timelog" "${title[$p]}" \
                        -- "${cmd[@]}" >/dev/null 2>&1 || log "  $p, $set fonts: no window in round $r"
                done
            done
        done
    }
    log "start-up with $n_few and with $n_many fonts: 2 warm-up rounds + $runs rounds, in turns"
    font_rounds $((runs + 2)) 2 "$T/fonts"
    # The same to the first frame complete: a program may map first and load its fonts while it
    # paints (the Qt floor does; zephorin does too), so only this compares all the work.
    log "the same to the first frame complete: $runs rounds, in turns"
    font_rounds "$runs" 0 "$T/fonts-paint" --painted 300
    for set in few many; do
        for p in "${font_programs[@]}"; do
            fonts_ms[$set-$p]=$(median <"$T/fonts-$set-$p.log" | awk '{printf "%.1f", $1}')
            fonts_paint[$set-$p]=$(awk '{print $2}' "$T/fonts-paint-$set-$p.log" | median |
                awk '{printf "%.1f", $1}')
        done
    done
fi

# --- table ----------------------------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "" || b == "" || a == "nan" || b == "nan" || b == 0) print "–"; else printf "%.2f", a / b}'; }
verdict() {  # VALUE LIMIT
    awk -v a="$1" -v b="$2" 'BEGIN {if (a == "nan" || a == "–") print "not measured";
        else print (a <= b) ? "met" : "**missed**"}'
}
kb_mb() { awk -v a="$1" 'BEGIN {if (a == "nan") print "nan"; else printf "%.1f", a / 1024}'; }

table=$T/table.md
{
    echo "# Benchmark results"
    echo
    echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo), $(uname -r)"
    echo "- command: \`$command_line\`"
    echo "- widgets in the main window (and in the Qt floor): $widgets; the window floor is \`bench_floor_window\`; xclock runs as \`${clock_cmd[*]}\`"
    echo "- runs: start-up and memory $runs each, the programs in turn; idle $idle_runs × ${idle_seconds} s, side by side; alarm $alarm_runs per sound; every figure is a median"
    echo "- load: $load_before before, $(uptime | sed 's/.*load average: //') after (load averages over 1, 5, 15 min)"
    echo
    echo "| figure | zephorin | window floor | Qt floor | Qt floor, Japanese | xclock | ÷ window floor | ÷ Qt floor | ÷ Qt floor, Japanese | ÷ xclock | target | |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|"
    row() {  # LABEL TARGET LIMIT JUDGE(window|floor) VALUES(zephorin window floor floorja xclock)
        local label=$1 target=$2 limit=$3 judge=$4 z=$5 w=$6 f=$7 j=$8 x=$9 qw qf
        qw=$(ratio "$z" "$w")
        qf=$(ratio "$z" "$f")
        local q=$qw
        [ "$judge" = floor ] && q=$qf
        echo "| $label | $z | $w | $f | $j | $x | $qw | $qf | $(ratio "$z" "$j") | $(ratio "$z" "$x") | $target | $([ -n "$limit" ] && verdict "$q" "$limit") |"
    }
    row "start-up, exec → window mapped (ms)" "≤ 1.15 × window floor" 1.15 window \
        "${start[zephorin]}" "${start[window]}" "${start[floor]}" "${start[floorja]}" "${start[xclock]}"
    row "start-up, exec → first frame complete (ms)" "≤ 1.15 × window floor" 1.15 window \
        "${paint[zephorin]}" "${paint[window]}" "${paint[floor]}" "${paint[floorja]}" "${paint[xclock]}"
    row "start-up, wall time of the bench_mapwait run, incl. kill (ms)" "" "" window \
        "${hyper[zephorin]}" "${hyper[window]}" "${hyper[floor]}" "${hyper[floorja]}" "${hyper[xclock]}"
    row "memory, VmRSS 5 s after start (MiB)" "≤ 1.10 × window floor" 1.10 window \
        "$(kb_mb "${rss[zephorin]}")" "$(kb_mb "${rss[window]}")" "$(kb_mb "${rss[floor]}")" "$(kb_mb "${rss[floorja]}")" "$(kb_mb "${rss[xclock]}")"
    row "memory, peak RSS by time -v (MiB)" "" "" window \
        "$(kb_mb "${peak[zephorin]}")" "$(kb_mb "${peak[window]}")" "$(kb_mb "${peak[floor]}")" "$(kb_mb "${peak[floorja]}")" "$(kb_mb "${peak[xclock]}")"
    row "idle CPU per ${idle_seconds} s, settings closed (ms; $idle_runs runs)" "≤ 1.15 × Qt floor" 1.15 floor \
        "${idle[closed]}" "${idle[window]}" "${idle[floor]}" "" "${idle[xclock]}"
    row "idle CPU per ${idle_seconds} s, settings open (ms; $idle_runs runs)" "≤ 1.15 × Qt floor" 1.15 floor \
        "${idle[open]}" "${idle[window]}" "${idle[floor]}" "" "${idle[xclock]}"
    for kind in "${kinds[@]}"; do
        echo "| alarm ${kind^^}: planned minute → window restored (ms; median) | ${restore_ms[$kind]} | | | | | | | | | ≤ 100 ms | $(verdict "${restore_ms[$kind]}" 100) |"
        echo "| alarm ${kind^^}: planned minute → window restored (ms; worst of $alarm_runs) | ${restore_max[$kind]} | | | | | | | | | ≤ 300 ms | $(verdict "${restore_max[$kind]}" 300) |"
        echo "| alarm ${kind^^}: firing → window restored (ms) | ${back_ms[$kind]} | | | | | | | | | | |"
    done
    echo "| snooze (1 min): its minute → window restored (ms; median, $n_snooze/$snooze_runs instances) | $snooze_ms | | | | | | | | | ≤ 100 ms | $(verdict "$snooze_ms" 100) |"
    echo "| snooze (1 min): its minute → window restored (ms; worst) | $snooze_max | | | | | | | | | ≤ 300 ms | $(verdict "$snooze_max" 300) |"
    for kind in "${kinds[@]}"; do
        echo "| alarm ${kind^^}: firing → first sound (ms; ${n_sound[$kind]}/$alarm_runs runs sounded; opened + offset ÷ rate gives ${offset_ms[$kind]}) | ${sound_ms[$kind]} | | | | | | | | | ≤ 100 ms | $(verdict "${sound_ms[$kind]}" 100) |"
        echo "| alarm ${kind^^}: window restored → first sound (ms) | ${after_ms[$kind]} | | | | | | | | | ≤ 100 ms | $(verdict "${after_ms[$kind]}" 100) |"
    done
    echo
    echo "Idle CPU of the window floor showing the time as the window does (\`bench_floor_window clock\`: the two current-time panels, repainted when the minute changes): ${idle[windowclock]} ms per ${idle_seconds} s; zephorin with the settings closed ÷ it: $(ratio "${idle[closed]}" "${idle[windowclock]}"), open: $(ratio "${idle[open]}" "${idle[windowclock]}")."
    echo
    echo "Medians of $runs runs (start-up, memory), $idle_runs runs (idle) and $alarm_runs runs per sound (alarm). Method: bench/README.md and the head of bench/run.sh."
} >"$table"

# One row for each font set, from the figures in the array named ARRAY; "judged" adds the
# target's column to the many-font row.
font_table_rows() {  # ARRAY [judged]
    local -n figures=$1
    local set n z w f target judged
    for set in few many; do
        n=$n_few
        [ "$set" = many ] && n=$n_many
        z=${figures[$set-zephorin]} w=${figures[$set-window]} f=${figures[$set-floor]}
        if [ "${2:-}" = judged ]; then
            target="" judged=""
            [ "$set" = many ] && target="≤ 1.2 × Qt floor" judged=$(verdict "$(ratio "$z" "$f")" 1.2)
            echo "| $n | $z | $w | $f | $(ratio "$z" "$w") | $(ratio "$z" "$f") | $target | $judged |"
        else
            echo "| $n | $z | $w | $f | $(ratio "$z" "$w") | $(ratio "$z" "$f") |"
        fi
    done
}
if want fonts; then
    {
        echo
        echo "Start-up with the fonts a desktop has: exec → window mapped (ms), medians of $runs runs in turns; $n_few fonts are this machine's, $n_many adds links to them in a font folder of the user's own."
        echo
        echo "| fonts installed | zephorin | window floor | Qt floor | ÷ window floor | ÷ Qt floor | target | |"
        echo "|---|---:|---:|---:|---:|---:|---|---|"
        font_table_rows fonts_ms judged
        growth=$(ratio "${fonts_ms[many-zephorin]}" "${fonts_ms[few-zephorin]}")
        echo "| zephorin, $n_many ÷ $n_few fonts | $growth | | | | | ≤ 1.1 | $(verdict "$growth" 1.1) |"
        echo
        echo "The same to the first frame complete (the last drawing before 300 ms without any), medians of $runs runs in turns:"
        echo
        echo "| fonts installed | zephorin | window floor | Qt floor | ÷ window floor | ÷ Qt floor |"
        echo "|---|---:|---:|---:|---:|---:|"
        font_table_rows fonts_paint
    } >>"$table"
fi
cat "$table"
if [ -n "${BENCH_LOGS:-}" ]; then
    mkdir -p "$BENCH_LOGS"
    (cd "$T" && find . -name '*.log' -exec cp --parents {} "$BENCH_LOGS" \;)
    log "raw logs copied to $BENCH_LOGS"
fi
if [ "$parts" = " start memory idle alarm snooze fonts " ]; then
    cp "$table" "$root/bench/results.md"
    log "done; table written to bench/results.md"
else
    log "done; a partial run leaves bench/results.md alone"
fi
