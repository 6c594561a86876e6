# Sourced by the end-to-end scripts: a private X server with a window manager, and helpers to
# find and drive the program's windows. Everything started here ends with the script.
set -euo pipefail

XS_PIDS=() XS_STARTS=()
XS_TMP=$(mktemp -d)

# A process's start time (clock ticks after boot), or nothing when no process has the id.
_xs_started() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }  # past the command's name, which may hold blanks
    # shellcheck disable=SC2086
    set -- $stat
    echo "${20}"
}

# A process of the script's own, ended with it: xs_own PID. It is kept with its start time:
# process ids wrap quickly while scripts run side by side, and an id that another process has
# taken since ours ended must never be signalled.
xs_own() {
    local started
    started=$(_xs_started "$1")
    [ -n "$started" ] || return 0  # ended and gone already
    XS_PIDS+=("$1")
    XS_STARTS+=("$started")
}

xs_cleanup() {
    local i pid now ended=()
    for i in "${!XS_PIDS[@]}"; do
        pid=${XS_PIDS[i]} now=$(_xs_started "${XS_PIDS[i]}")
        if [ "$now" = "${XS_STARTS[i]}" ]; then
            kill "$pid" 2>/dev/null || true
            ended+=("$pid")
        elif [ -z "$now" ]; then
            xs_clear_clock_shm "$pid"  # no process has the id: what is left under it is stale
        fi
    done
    for pid in "${ended[@]}"; do
        # Not a child (a program another one started): it is waited for by polling.
        wait "$pid" 2>/dev/null || for i in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        xs_clear_clock_shm "$pid"
    done
    rm -rf "$XS_TMP"
}

# The clock library makes a shared-memory segment and a semaphore named by the process id and
# removes them only at a normal exit; a program ended by a signal leaves them behind, and a later
# process given the same id dies on them ("sem_open: File exists"). Clears those of a pid that is
# ours: one that has ended, or the subshell about to exec (xs_exec_faked).
xs_clear_clock_shm() {
    rm -f "/dev/shm/faketime_shm_$1" "/dev/shm/sem.faketime_sem_$1"
}

# Runs a command in place of this (sub)shell with the clock library preloaded; the caller sets
# the FAKETIME variables. Nothing an earlier run left under this process id may stop it.
xs_exec_faked() {
    xs_clear_clock_shm "$BASHPID"
    # The program's clock is its own, not one shared with a faked clock the script runs under.
    unset FAKETIME_SHARED
    LD_PRELOAD="$libfaketime" exec "$@"
}
trap xs_cleanup EXIT

# Starts Xvfb on a display of its own and openbox on it, and returns once the window manager
# manages the screen. The server picks a free display itself (-displayfd: the first whose
# sockets it can bind), so scripts started together never race for one; it tells the number once
# it takes connections. XS_SCREEN sets the screen (default 1024x768x24); DISPLAY is exported.
# Another window manager is given as the command that starts it: xs_start [WM ARGS...]; it is
# started with a home folder of its own, where it may write its settings.
XS_SERVERS=0
xs_start() {
    local n=$XS_SERVERS
    XS_SERVERS=$((n + 1))
    XS_NUMBER="$XS_TMP/display$n" XS_XVFB_LOG="$XS_TMP/xvfb$n.log"
    : >"$XS_NUMBER"
    # -noreset: by default the server resets whenever its last client leaves, and a connection
    # made meanwhile fails (the first xprop below would end so before openbox is in).
    Xvfb -displayfd 3 -noreset -screen 0 "${XS_SCREEN:-1024x768x24}" -nolisten tcp 3>"$XS_NUMBER" \
        >"$XS_XVFB_LOG" 2>&1 &
    XS_XVFB=$!
    xs_own "$XS_XVFB"
    # The number comes with its newline: only a whole line is read.
    local end=$((SECONDS + 30))
    until read -r XS_DISPLAY_NUMBER <"$XS_NUMBER" && [ -n "$XS_DISPLAY_NUMBER" ]; do
        kill -0 "$XS_XVFB" 2>/dev/null && ((SECONDS < end)) ||
            { cat "$XS_XVFB_LOG" >&2; xs_fail "Xvfb took no display"; }
        sleep 0.05
    done
    export DISPLAY=":$XS_DISPLAY_NUMBER"
    local wm=("$@")
    [ $# -gt 0 ] || wm=(openbox --config-file /dev/null)
    XS_WM_LOG="$XS_TMP/wm$n.log"
    mkdir -p "$XS_TMP/home$n"
    HOME="$XS_TMP/home$n" "${wm[@]}" >"$XS_WM_LOG" 2>&1 &
    XS_WM=$!
    xs_own $XS_WM
    xs_wait_for 30 _xs_wm_managing && kill -0 "$XS_WM" 2>/dev/null || {
        cat "$XS_WM_LOG" "$XS_XVFB_LOG" >&2
        kill -0 "$XS_XVFB" 2>/dev/null || echo "Xvfb (pid $XS_XVFB) has ended" >&2
        xs_fail "${wm[0]} did not take $DISPLAY"
    }
}
# A window manager sets the root's _NET_SUPPORTING_WM_CHECK once it holds the screen's
# window-manager selection and the root's redirection: a window mapped from then on is managed.
_xs_wm_managing() {
    kill -0 "$XS_WM" 2>/dev/null || return 0  # ended: told below
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Prints the ids of the visible windows named exactly so (xdotool alone ignores letter case).
xs_find_window() {
    local name=$1 id
    for id in $(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null || true); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$name" ] && echo "$id"
    done
    return 0
}

# Waits for a visible window named exactly so; prints its id.
xs_wait_window() {
    local name=$1 timeout=${2:-15} id i
    for i in $(seq $((timeout * 10))); do
        id=$(xs_find_window "$name" | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "no window named '$name' appeared" >&2
    return 1
}

# Polls a command for up to LIMIT seconds: xs_wait_for LIMIT CMD...
xs_wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}

# The program's main window, the visible top-level of its size; a style change re-creates it,
# so scripts look it up each time.
xs_main_window() {
    xdotool search --onlyvisible --class zephorin 2>/dev/null | while read -r w; do
        [ "$(xwininfo -id "$w" | awk '/Width:|Height:/ {printf "%s ", $2}')" = "588 321 " ] && echo "$w"
    done | tail -n1
}

# Has the main WINDOW been painted, as the screen shows it? Its first hour label's blue is seen.
# Clicks are sent once it has.
xs_painted() {
    import -window "$1" -crop 20x13+20+34 +repage png:- 2>/dev/null |
        convert png:- -format %c histogram:info:- 2>/dev/null | grep -qi '#0000FF'
}

# Waits for the main window, named Zephorin, and its painting; prints its id.
xs_wait_main() {
    local id
    id=$(xs_wait_window Zephorin "${1:-15}") || return 1
    xs_wait_for 20 xs_painted "$id" || { echo "the main window $id was not painted" >&2; return 1; }
    echo "$id"
}

# A window's title (_NET_WM_NAME).
xs_caption() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }

# Plans HOUR:MINUTE for 約束 (purpose 2) from WINDOW, presses スタート and waits until the
# window carries the caption 約束HH:MM: xs_arm_captioned WINDOW HOUR MINUTE.
xs_arm_captioned() {
    local window=$1 hour=$((10#$2)) minute=$((10#$3)) caption i
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xs_arm "$window" "$hour" "$minute" 2
    caption=$(printf '約束%02d:%02d' "$hour" "$minute")
    for i in $(seq 50); do
        [ "$(xdotool search --name "^$caption\$" 2>/dev/null | head -n 1)" != "" ] && return 0
        sleep 0.1
    done
    xs_fail "スタート did not caption the window $caption"
}

# Ringing: a window captioned with the program's title is back on screen (WM_STATE Normal).
xs_ringing() {
    local id
    for id in $(xs_find_window Zephorin); do
        xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state: Normal' && return 0
    done
    return 1
}

# The centre of a control the scripts click, in client coordinates of its window (the layout's
# left and top, a group box's offset, half the size; test_layout checks each against the window
# as built): hour H (0-23), minute M (0-55), purpose N (1-8), start, clear, more, ok, mark, sound,
# save, cancel, beeps (the beep count's scroll bar), quit of the main window, about_ok of the
# about box.
XS_PURPOSE_LEFT=(12 55 98 141 183 226 269 312)
xs_at() {
    case $1 in
    hour) echo $((12 + 8 + 23 * $2 + 10)) $((6 + 44 + 11)) ;;
    minute) echo $((12 + 8 + 23 * ($2 / 5) + 10)) $((84 + 18 + 11)) ;;
    purpose) echo $((12 + XS_PURPOSE_LEFT[$2 - 1] + 19)) $((138 + 20 + 19)) ;;
    start) echo $((392 + 46)) $((144 + 37)) ;;   # スタート
    ok) echo $((208 + 60)) $((180 + 15)) ;;      # わかったよ
    more) echo $((352 + 60)) $((180 + 15)) ;;    # もう少し待って
    mark) echo $((316 + 18)) $((92 + 18)) ;;     # the portrait: the about box
    sound) echo $((496 + 38)) $((171 + 10)) ;;   # 音の選択
    clear) echo $((496 + 38)) $((144 + 10)) ;;   # 解除する
    quit) echo $((496 + 38)) $((198 + 10)) ;;    # 終了する
    save) echo $((492 + 42)) $((296 + 8)) ;;     # 設定を保存
    cancel) echo $((492 + 42)) $((272 + 8)) ;;   # ｷｬﾝｾﾙ
    beeps) echo $((416 + 80)) $((242 + 6)) ;;    # the beep count's scroll bar
    about_ok) echo $((140 + 52)) $((170 + 10)) ;; # the about box's OK
    *) xs_fail "no control '$1' in the table" ;;
    esac
}

# Clicks a control by its name in the table above: xs_press WINDOW NAME [N].
xs_press() {
    local id=$1
    shift
    # shellcheck disable=SC2046
    xs_click "$id" $(xs_at "$@")
}

# The ringing window's input guard, read from the program's own definition (kStrayInputMs): no
# press counts until this long after the window was seen, nor before the input has been quiet
# this long.
XS_GUARD_MS=$(sed -n 's/.*kStrayInputMs = \([0-9]*\);.*/\1/p' \
    "$(dirname "${BASH_SOURCE[0]}")/../../src/platform/widgets/StrayInput.h")
[ -n "$XS_GUARD_MS" ] || { echo "the guard's span is not found in StrayInput.h" >&2; exit 1; }
# Room for a loaded machine: the program sees its activation after the window manager tells it.
XS_GUARD_SLACK_MS=500

# Is WINDOW the active window?
xs_active() {
    local active
    active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*$') &&
        [ $((active)) -eq $(($1)) ]
}

# Waits until the ringing WINDOW is active and notes the moment, from which xs_past_guard
# counts: called as soon as the ringing is seen, the guard runs out while the script looks.
xs_came_forward() {
    xs_wait_for 10 xs_active "$1" || return 1
    XS_FORWARD_WINDOW=$1 XS_FORWARD_AT=${EPOCHREALTIME/./}
}

# A deliberate press at the ringing WINDOW waits out its guard: counted from the moment
# xs_came_forward noted, or else from now once the window is seen active, and from the last key
# typed when that moment (µs of EPOCHREALTIME) is given: xs_past_guard WINDOW [LAST_KEY].
# Without a WINDOW (one that may not be active, answered from elsewhere), the span from now.
xs_past_guard() {
    local from
    if [ $# -eq 0 ]; then
        from=${EPOCHREALTIME/./}
    elif [ "${XS_FORWARD_WINDOW:-}" = "$1" ]; then
        from=$XS_FORWARD_AT
    else
        xs_wait_for 10 xs_active "$1" || xs_fail "the ringing window $1 never became active"
        from=${EPOCHREALTIME/./}
    fi
    XS_FORWARD_WINDOW=
    [ $# -lt 2 ] || ((from > $2)) || from=$2
    xs_sleep_until $((from + (XS_GUARD_MS + XS_GUARD_SLACK_MS) * 1000))
}

# Sleeps until the moment given in µs of EPOCHREALTIME.
xs_sleep_until() {
    local left=$(($1 - ${EPOCHREALTIME/./}))
    ((left <= 0)) || sleep "$(printf '%d.%06d' $((left / 1000000)) $((left % 1000000)))"
}

# The first complete frame of the next window named NAME: xs_frame_watch NAME before whatever
# shows the window, xs_frame_wait after it, which sets XS_FRAME to the window once it has been
# drawn and then nothing more for QUIET ms (default 500): support/first_frame.cpp, found through
# XS_FIRST_FRAME (set by CTest) or beside the program's build.
xs_frame_watch() {
    local tool=${XS_FIRST_FRAME:-$(dirname "$binary")/tests/first_frame}
    [ -x "$tool" ] || xs_fail "no $tool: the tests are not built"
    XS_FRAME_OUT="$XS_TMP/frame$((++XS_FRAMES))"
    "$tool" --quiet "${2:-500}" --timeout 60 "$1" >"$XS_FRAME_OUT" 2>&1 &
    XS_FRAME_PID=$!
    xs_own "$XS_FRAME_PID"
    xs_wait_for 20 grep -qx watching "$XS_FRAME_OUT" || xs_fail "first_frame did not start: $(cat "$XS_FRAME_OUT")"
}
XS_FRAMES=0
xs_frame_wait() {
    xs_wait_exit "$XS_FRAME_PID" 70
    [ "$XS_EXIT_CODE" -eq 0 ] || xs_fail "$(cat "$XS_FRAME_OUT")"
    XS_FRAME=$(tail -n 1 "$XS_FRAME_OUT")
}

# Pictures WINDOW into FILE (PNG) once two grabs in a row are the same: xs_picture WINDOW FILE.
xs_picture() {
    local last="$2.last.png" i
    import -window "$1" "$last"
    for i in $(seq 50); do
        import -window "$1" "$2"
        [ "$(compare -metric AE "$last" "$2" null: 2>&1)" = 0 ] && { rm -f "$last"; return 0; }
        mv -f "$2" "$last"
        sleep 0.1
    done
    xs_fail "the window $1 did not stand still for a picture"
}

# Plans HOUR:MINUTE with purpose N and presses スタート: xs_arm WINDOW HOUR MINUTE N.
xs_arm() {
    xs_press "$1" hour $((10#$2))
    xs_press "$1" minute $((10#$3))
    xs_press "$1" purpose "$4"
    xs_press "$1" start
}

# Clicks at client coordinates of a window.
xs_click() {
    local id=$1 x=$2 y=$3
    xdotool mousemove --window "$id" "$x" "$y" click 1
    sleep 0.3
}

# Sets `libfaketime` to faketime's own library, preloaded directly: the faketime wrapper forks,
# and the program's own process id and exit code are wanted.
xs_need_faketime() {
    libfaketime=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n 1)
    [ -n "$libfaketime" ] || xs_fail "missing libfaketimeMT (package faketime)"
}

# The program's wall clock, read from this file at every look (the timers keep real time): a
# date and time that stands ("2026-12-20 07:29:58") or one the clock runs on from ("@..."). The
# clock library reads it in the program's time zone whenever it changes.
XS_CLOCK="$XS_TMP/clock"
xs_clock_stands() { echo "$1" >"$XS_CLOCK"; }  # DATE TIME
xs_clock_runs() { echo "@$1" >"$XS_CLOCK"; }   # DATE TIME

# Starts the program copied by xs_install_app, in its folder, on the wall clock of XS_CLOCK, in
# TZ=UTC with a runtime folder of its own, neither Wayland nor a Qt platform chosen; VAR=VALUE
# arguments, exported after those, add to them or change them. With CMD... after --, CMD starts
# the program (its last argument). Standard output and error go to LOG; `pid` is set.
#   xs_start_faked LOG [VAR=VALUE...] [-- CMD...]
xs_start_faked() {
    local log=$1 vars=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        vars+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    [ -n "${libfaketime:-}" ] || xs_need_faketime
    [ -f "$XS_CLOCK" ] || xs_fail "the clock is not set (xs_clock_stands, xs_clock_runs)"
    mkdir -p -m 700 "$XS_TMP/run"
    XS_APP_LOG=$log
    (
        cd "$app"
        export TZ=UTC XDG_RUNTIME_DIR="$XS_TMP/run" FAKETIME_TIMESTAMP_FILE="$XS_CLOCK"
        export FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1
        unset FAKETIME QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE
        [ ${#vars[@]} -eq 0 ] || export "${vars[@]}"
        xs_exec_faked "$@" ./zephorin >"$log" 2>&1
    ) &
    pid=$!
    xs_own "$pid"
}

# A private bus of the script's own as the system bus: DBUS_SYSTEM_BUS_ADDRESS points the program
# and the stand-ins (logind's) at it.
xs_private_system_bus() {
    dbus-daemon --session --nofork --print-address=3 3>"$XS_TMP/system-bus" >/dev/null 2>&1 &
    xs_own "$!"
    xs_wait_for 20 test -s "$XS_TMP/system-bus" || xs_fail "the private system bus did not start"
    DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$XS_TMP/system-bus")
    export DBUS_SYSTEM_BUS_ADDRESS
}

# Another program in front with the focus, covering the alarm's place: xlogo, its window in `logo`.
xs_logo_in_front() {
    xlogo -geometry 760x480+100+100 >/dev/null 2>&1 &
    xs_own $!
    xs_wait_for 20 _xs_logo_shown || xs_fail "xlogo did not appear"
    logo=$(xdotool search --onlyvisible --class xlogo | head -n1)
}
_xs_logo_shown() { xdotool search --onlyvisible --class xlogo >/dev/null 2>&1; }

# Copies the program into its own folder, $XS_TMP/app, and sets `app` to that folder; the
# settings file beside it is written from the second argument when one is given.
xs_install_app() {
    app="$XS_TMP/app"
    mkdir -p "$app"
    cp "$1" "$app/zephorin"
    if [ $# -ge 2 ]; then printf '%b' "$2" >"$app/Zephorin.Ini"; fi
}

# The cases of a script that counts them: xs_pass after each that passed, xs_skip WHY for one
# that cannot run here, xs_summary at the end for the closing line. A script all of whose cases
# were skipped ends with exit code 77, which CTest reports as skipped.
XS_PASSED=0 XS_SKIPPED=0
xs_pass() { XS_PASSED=$((XS_PASSED + 1)); }
xs_skip() {
    echo "SKIP: $*"
    XS_SKIPPED=$((XS_SKIPPED + 1))
}
xs_summary() {
    echo "$XS_PASSED passed, 0 failed, $XS_SKIPPED skipped"
    ((XS_PASSED > 0 || XS_SKIPPED == 0)) || exit 77
}

# Fails the test with a message, after what the program started last said.
xs_fail() {
    [ -s "${XS_APP_LOG:-}" ] && sed 's/^/  app: /' "$XS_APP_LOG" >&2
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to `timeout` seconds for a process of ours to end and sets XS_EXIT_CODE. Called
# directly, never in $(...): only this shell can wait for its own children.
xs_wait_exit() {
    local pid=$1 timeout=${2:-10} i
    for i in $(seq $((timeout * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && xs_fail "process $pid still runs after ${timeout}s"
    XS_EXIT_CODE=0
    wait "$pid" || XS_EXIT_CODE=$?
}
