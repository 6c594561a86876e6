#!/usr/bin/env bash
# One alarm on a real X server with a window manager: plan 07:30 by mouse, Start, the window
# goes to its icon; at 07:30 it comes back on top with the alarm panel; the snooze sends it
# away again until 07:33; "わかったよ" ends the program with exit code 0.
# The wall clock runs ten times faster than real time; the timers keep real time.
set -euo pipefail

binary=$(readlink -f "$1")
for tool in Xvfb openbox xdotool xprop xwininfo xlogo import convert; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)"; exit 1; }
done
# faketime's own library, preloaded directly: the faketime wrapper forks, and the program's own
# process id and exit code are wanted here.
libfaketime=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n1)
[ -n "$libfaketime" ] || { echo "missing libfaketimeMT (package faketime)"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    # E2E_KEEP=dir keeps the screenshot and the logs for a look.
    [ -n "${E2E_KEEP:-}" ] && cp -r "$work" "$E2E_KEEP"
    [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log"
    exit 1
}

# Polls a command for up to $1 seconds.
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.2
    done
}

# ---- the display: Xvfb picks a free number itself, openbox manages it
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 10 wm_ready || fail "openbox did not start"

# ---- the program, beside its settings file (SoundKind 0: no sound, no first-run box)
mkdir -p "$work/app" "$work/run"
chmod 700 "$work/run"
cp "$binary" "$work/app/zephorin"
printf '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n' >"$work/app/Zephorin.Ini"
start_us=${EPOCHREALTIME/./}
(
    cd "$work/app"
    export TZ=UTC XDG_RUNTIME_DIR="$work/run" FAKETIME_DONT_FAKE_MONOTONIC=1
    export FAKETIME='@2026-12-20 07:28:30 x10' LD_PRELOAD="$libfaketime"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    exec ./zephorin >"$work/app.log" 2>&1
) &
app=$!
pids+=($app)

# The program's time of day, in seconds, from its faked clock's start and speed. It runs a little
# ahead of the program's own, which started a moment later.
fake_now() { echo $((7 * 3600 + 28 * 60 + 30 + (${EPOCHREALTIME/./} - start_us) * 10 / 1000000)); }
# Rang at hh:mm: the clock shows that minute, give or take a tick.
rang_at() {
    local now target
    now=$(fake_now)
    target=$((10#${1%:*} * 3600 + 10#${1#*:} * 60))
    ((now >= target - 10 && now < target + 60)) || fail "rang at $((now / 3600)):$((now % 3600 / 60)), not $1"
}

# The program's top-level window: the style change re-creates it, so look it up each time.
window() { xdotool search --onlyvisible --class zephorin 2>/dev/null | while read -r w; do
    [ "$(xwininfo -id "$w" | awk '/Width:|Height:/ {printf "%s ", $2}')" = "588 321 " ] && echo "$w"
done | tail -n1; }
caption() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
wm_state() { xprop -id "$1" WM_STATE | awk '/window state:/ {print $3}'; }
net_state() { xprop -id "$1" _NET_WM_STATE; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*' | xargs printf '%d'; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }
# Does the area x,y,w,h of the window, as the screen shows it, hold a pixel of this colour
# (e.g. "#FF0000")? Grabbed from the screen, so another window lying over it hides it.
has_colour() {
    local left top colours
    read -r left top < <(place "$1")
    import -window root "$work/shot.png" 2>/dev/null || return 1
    colours=$(convert "$work/shot.png" -crop "$4x$5+$((left + $2))+$((top + $3))" +repage \
        -format %c histogram:info:- 2>/dev/null)
    grep -qi "$6" <<<"$colours"
}
place() { xwininfo -id "$1" | awk '/Absolute upper-left/ {printf "%s ", $4}'; }

has_window() { [ -n "$(window)" ]; }
wait_for 15 has_window || fail "the main window did not appear"
w=$(window)
start_place=$(place "$w")
# Clicks count once the window is painted: the hour labels' blue.
wait_for 5 has_colour "$w" 20 34 20 13 "#0000FF" || fail "the main window was not painted"

# ---- the plan: hour button 8 (07), minute button 7 (30), purpose 2 (約束), Start
click "$w" 191 61   # SpeedButton8 in GroupBox1
click "$w" 168 113  # SpeedButtonM7 in GroupBox2
click "$w" 86 177   # SpeedButtonD2 in GroupBox3
wait_for 3 has_colour "$w" 392 112 93 19 "#0000FF" || fail "the planned-time panel is not blue"
click "$w" 438 181  # StartSpeedButton

minimised() {
    local id
    id=$(xdotool search --class zephorin 2>/dev/null | while read -r x; do
        [ "$(caption "$x")" = "約束07:30" ] && echo "$x"
    done | tail -n1)
    [ -n "$id" ] && [ "$(wm_state "$id")" = Iconic ] && net_state "$id" | grep -q _NET_WM_STATE_HIDDEN &&
        ! net_state "$id" | grep -q _NET_WM_STATE_ABOVE
}
wait_for 5 minimised || fail "Start did not minimise the window with the caption 約束07:30"
ringing() {
    w=$(window)
    [ -n "$w" ] && [ "$(caption "$w")" = Zephorin ] && [ "$(wm_state "$w")" = Normal ]
}
# Must still be waiting: the clock has not reached 07:30 yet.
ringing && fail "the alarm rang before 07:30"

# Another window covers the place of the program's and has the focus while the alarm waits.
xlogo -geometry 700x420+150+150 >/dev/null 2>&1 &
pids+=($!)
logo_shown() { xdotool search --onlyvisible --class xlogo >/dev/null 2>&1; }
wait_for 10 logo_shown || fail "xlogo did not appear"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --class xlogo | head -n1)"

# ---- the first ringing (07:30 comes about 10 s after the start)
wait_for 30 ringing || fail "the alarm did not bring the window back at 07:30"
rang_at 07:30
on_top() { net_state "$w" | grep -q _NET_WM_STATE_ABOVE; }
wait_for 3 on_top || fail "the ringing window is not kept above others: $(net_state "$w")"
focused() { [ "$(active)" = "$w" ]; }
wait_for 3 focused || fail "the ringing window has not the focus"
# The window manager animates the restore; the window ends where it was.
in_place() { [ "$(place "$w")" = "$start_place" ]; }
wait_for 3 in_place || fail "the window moved: $(place "$w") not $start_place"
wait_for 3 has_colour "$w" 180 34 397 55 "#FF0000" || fail "no red AlarmLabel text on the alarm panel"
wait_for 3 has_colour "$w" 208 108 265 55 "#0000FF" || fail "no blue planned time in TimePanel"

# ---- the snooze: minimised again with the time that rang, until 07:33
click "$w" 412 195  # MoreButton
wait_for 5 minimised || fail "the snooze did not minimise the window with the caption 約束07:30"
ringing && fail "the second ringing came at once"

wait_for 30 ringing || fail "the alarm did not ring again at 07:33"
rang_at 07:33
wait_for 3 on_top || fail "the second ringing is not kept above others"
wait_for 3 focused || fail "the second ringing has not the focus"
wait_for 3 has_colour "$w" 208 108 265 55 "#FFFF00" || fail "no yellow planned time at the second ringing"
wait_for 3 has_colour "$w" 180 34 397 55 "#FF0000" || fail "no red もう待たない！ text"

# ---- "わかったよ" ends the program
click "$w" 268 195  # OkButton
ended() { ! kill -0 "$app" 2>/dev/null; }
wait_for 10 ended || fail "わかったよ did not end the program"
set +e
wait "$app"
code=$?
set -e
[ "$code" -eq 0 ] || fail "exit code $code"
echo "PASS"
