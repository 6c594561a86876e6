#!/usr/bin/env bash
# Under GNOME's compositor on Wayland, with XWayland: the program set to QT_QPA_PLATFORM=wayland
# (as many set it for every program) opens on XWayland and says so in its log; at the minute
# the ringing window lies above the window that had the focus, and the Wayland session gets
# the desktop notification, withdrawn by わかったよ.
# Usage: e2e_gnome.sh ZEPHORIN NOTICE_SERVER
if [ -z "${E2E_GNOME_BUS:-}" ]; then
    E2E_GNOME_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
server=$(readlink -f "$2")
for tool in mutter Xwayland xlogo xprop xdotool; do
    command -v "$tool" >/dev/null || xs_fail "missing $tool (scripts/install-deps.sh --all)"
done
xs_need_faketime
log="$XS_TMP/app.log"
notices="$XS_TMP/notices"
fail() {
    [ -f "$XS_TMP/mutter.log" ] && tail -n 20 "$XS_TMP/mutter.log" | sed 's/^/  mutter: /' >&2
    xs_fail "$*"
}

# The compositor, on a runtime folder of the test's own; it names its displays in its log.
export XDG_RUNTIME_DIR="$XS_TMP/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mutter --headless --wayland --virtual-monitor 1280x1024 >"$XS_TMP/mutter.log" 2>&1 &
xs_own $!
named() { grep -q "Using Wayland display name" "$XS_TMP/mutter.log" &&
    grep -q "Using public X11 display" "$XS_TMP/mutter.log"; }
xs_wait_for 60 named || fail "mutter did not start with a Wayland and an X display"
export WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_SESSION_TYPE=wayland
WAYLAND_DISPLAY=$(sed -n "s/.*Using Wayland display name '\([^']*\)'.*/\1/p" "$XS_TMP/mutter.log" | head -n1)
DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$XS_TMP/mutter.log" | head -n1)
XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)
xs_wait_for 60 xdpyinfo >/dev/null 2>&1 || fail "XWayland does not answer on $DISPLAY"

"$server" "$notices" >"$XS_TMP/server.out" 2>&1 &
xs_own $!
xs_wait_for 20 grep -q ready "$XS_TMP/server.out" || fail "the notification service did not start"

xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
xs_clock_stands "2026-12-20 07:29:00"
# The compositor's session as it is, QT_QPA_PLATFORM=wayland on top.
xs_start_faked "$log" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
    XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR"

caption() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
# The program's main window on the X display, whatever its caption.
window() { xdotool search --class zephorin 2>/dev/null | while read -r w; do
    [ "$(xwininfo -id "$w" | awk '/Width:|Height:/ {printf "%s ", $2}')" = "588 321 " ] && echo "$w"
done | tail -n1; }
shown() { w=$(window) && [ -n "$w" ] && xwininfo -id "$w" | grep -q 'IsViewable'; }
xs_wait_for 30 shown || fail "the main window did not appear on XWayland"
grep -q "zephorin.desktop: the X11 platform is used, not the QT_QPA_PLATFORM=wayland chosen" "$log" ||
    fail "no log line saying the X11 platform was chosen"
xs_wait_for 20 xs_painted "$w" || fail "the main window was not painted"
xs_arm "$w" 7 30 2
armed() { [ "$(caption "$(window)")" = "約束07:30" ]; }
xs_wait_for 20 armed || fail "the plan was not armed by the clicks"

# Another program in front, with the focus, when the minute comes.
xlogo -geometry 700x420+150+150 >/dev/null 2>&1 &
xs_own $!
logo() { xdotool search --onlyvisible --class xlogo 2>/dev/null | head -n1; }
xs_wait_for 20 logo >/dev/null || fail "xlogo did not appear"
l=$(logo)
xdotool windowactivate "$l" 2>/dev/null || true
active() { xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*' | xargs printf '%d'; }
logo_focused() { [ "$(active)" = "$l" ]; }
xs_wait_for 20 logo_focused || fail "xlogo did not get the focus"

xs_clock_runs "2026-12-20 07:29:58"
ringing() { [ "$(caption "$w")" = Zephorin ] && xwininfo -id "$w" | grep -q IsViewable; }
xs_wait_for 30 ringing || fail "the alarm did not ring at 07:30"
xs_clock_stands "2026-12-20 07:30:05"
# Later in the stacking list is higher on the screen.
above() {
    local list at_logo at_main
    list=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | xargs printf '%d\n')
    at_logo=$(grep -nx "$l" <<<"$list" | cut -d: -f1)
    at_main=$(grep -nx "$w" <<<"$list" | cut -d: -f1)
    [ -n "$at_logo" ] && [ -n "$at_main" ] && [ "$at_main" -gt "$at_logo" ]
}
xs_wait_for 10 above || fail "the ringing window is not above xlogo: $(xprop -root _NET_CLIENT_LIST_STACKING)"
posted() { grep -q '^NOTIFY 1|Zephorin|zephorin|約束 予定 AM 07:30|時間ですよ～|urgency=2|' "$notices"; }
xs_wait_for 10 posted || fail "no notification on the Wayland session: $(cat "$notices" 2>/dev/null)"

xs_past_guard "$w"
xs_press "$w" ok
xs_wait_exit "$pid" 20
[ "$XS_EXIT_CODE" -eq 0 ] || fail "わかったよ: exit code $XS_EXIT_CODE"
grep -q '^CLOSE 1$' "$notices" || fail "わかったよ did not withdraw the notification"
echo "PASS"
