#!/usr/bin/env bash
# Whether the ringing window is seen, on X11, with the tests' notification service on a private
# session bus and python-dbusmock's logind on a private system bus:
# - a window manager whose stacking list lies (support/lying_wm.cpp: another program's window
#   named last in _NET_CLIENT_LIST_STACKING, under ours as the X server stacks them): the window
#   is seen, no notification;
# - fluxbox, the ringing window in front with the focus: no notification;
# - the window in front on a locked session (logind's LockedHint, or the screen saver's
#   GetActive): the notification is posted all the same.
# Usage: e2e_seen.sh ZEPHORIN NOTICE_SERVER STAY_ABOVE LYING_WM
if [ -z "${E2E_SEEN_BUS:-}" ]; then
    E2E_SEEN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
server=$(readlink -f "$2")
cover=$(readlink -f "$3")
liar=$(readlink -f "$4")
for tool in xprop xwininfo xdotool gdbus; do
    command -v "$tool" >/dev/null || xs_fail "missing $tool (scripts/install-deps.sh)"
done
xs_need_faketime
xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
stand() { xs_clock_stands "2026-12-20 $1"; }
log="$XS_TMP/app.log"
notices="$XS_TMP/notices"
source "$(dirname "$0")/support/notices.sh"

# A private system bus for logind's stand-in.
xs_private_system_bus
mock=(/usr/bin/python3 -m dbusmock)


# The look a second after the ringing, as the program logs it when it finds the window seen.
looked() { grep -q "the ringing window is seen in front: no notification" "$log"; }

# Starts the program at 07:29:00, arms 07:30 for 約束 and waits for the ringing window to come
# forward with the focus; `pid` and `w` are set. $before_minute runs once the plan is armed.
start_and_ring() {
    stand 07:29:00
    xs_start_faked "$log" QT_LOGGING_RULES="zephorin.desktop.debug=true"
    xs_wait_for 30 has_window || fail "the main window did not appear"
    xs_wait_for 20 xs_painted "$(xs_main_window)" || fail "the main window was not painted"
    xs_arm "$(xs_main_window)" 7 30 2
    xs_wait_for 20 minimised || fail "スタート did not minimise the window"
    ${before_minute:-true}
    stand 07:30:00
    xs_wait_for 30 ringing || fail "the alarm did not ring at 07:30"
    stand 07:30:05
    w=$(xs_main_window)
    xs_came_forward "$w" || fail "the ringing window did not become active"
}
ends_on_ok() {
    xs_past_guard "$w"
    xs_press "$w" ok
    xs_wait_exit "$pid" 20
    [ "$XS_EXIT_CODE" -eq 0 ] || fail "わかったよ: exit code $XS_EXIT_CODE"
}
# The root's children as the X server stacks them, bottom to top (xwininfo lists them top
# first); and the client windows in the window manager's stacking list, bottom to top.
x_stacking() { xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tac | xargs printf '%d\n'; }
wm_stacking() {
    xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | xargs printf '%d\n'
}
# Is A above B in a list of ids, bottom to top, on standard input? above A B
above() {
    awk -v a="$(($1))" -v b="$(($2))" '$1 == a {ia = NR} $1 == b {ib = NR} END {exit !(ia && ib && ia > ib)}'
}

echo "a window manager whose stacking list lies: the X server's order counts, no notification"
xs_start "$liar" stay_above
start_server
show_cover() {
    "$cover" >"$XS_TMP/cover.out" 2>&1 &
    xs_own "$!"
    xs_wait_for 20 grep -q shown "$XS_TMP/cover.out" || fail "the other window did not show"
    cover_window=$(xdotool search --name '^stay_above$' | head -n 1)
    [ -n "$cover_window" ] || fail "the other window has no id"
}
before_minute=show_cover start_and_ring
# The lie as it stands while the program looks: the other window, over the whole screen, is
# named above ours in the list and lies under ours in the server's stacking.
wm_stacking | above "$cover_window" "$w" || fail "the list names the other window under ours: $(wm_stacking)"
x_stacking | above "$w" "$cover_window" || fail "the server stacks the other window over ours"
xs_wait_for 10 looked || fail "the program did not find the window seen; notifications: $(lines NOTIFY)"
[ "$(lines NOTIFY)" -eq 0 ] || fail "a notification although the window lies in front"
ends_on_ok
[ "$(lines NOTIFY)" -eq 0 ] || fail "a notification at the end"
stop_server
xs_pass

echo "fluxbox, the window in front with the focus: no notification"
if command -v fluxbox >/dev/null; then
    # As a first start sets it up, toolbar and all, but the wallpaper left alone: Xvfb takes no
    # picture, and its setter's box of complaint would be one more window.
    mkdir -p "$XS_TMP/fluxbox-bin"
    printf '#!/bin/sh\nexit 0\n' >"$XS_TMP/fluxbox-bin/fbsetbg"
    chmod +x "$XS_TMP/fluxbox-bin/fbsetbg"
    PATH="$XS_TMP/fluxbox-bin:$PATH" xs_start fluxbox
    start_server
    start_and_ring
    xs_wait_for 10 looked || fail "the program did not find the window seen under fluxbox; notifications: $(lines NOTIFY)"
    [ "$(lines NOTIFY)" -eq 0 ] || fail "a notification although the window is in front"
    ends_on_ok
    stop_server
    xs_pass
else
    xs_skip "no fluxbox (scripts/install-deps.sh --all)"
fi

echo "the window in front on a locked session: the notification all the same"
xs_start
"${mock[@]}" --system -l "$XS_TMP/logind.log" --template logind >"$XS_TMP/logind.out" 2>&1 &
logind_pid=$!
xs_own "$logind_pid"
gdbus wait --system --timeout 20 org.freedesktop.login1 || fail "the logind mock did not start"
login1() {  # OBJECT METHOD ARGS...
    local object=$1 method=$2
    shift 2
    gdbus call --system -d org.freedesktop.login1 -o "$object" -m "$method" "$@" >/dev/null
}
login1 /org/freedesktop/login1 org.freedesktop.DBus.Mock.AddSession auto seat0 1000 user true
login1 /org/freedesktop/login1/session/auto org.freedesktop.login1.Session.SetLockedHint true
posted() {  # what
    xs_wait_for 10 has_lines NOTIFY 1 || fail "no notification although $1"
    grep -q '^NOTIFY 1|Zephorin|zephorin|約束 予定 AM 07:30|時間ですよ～|urgency=2|image=yes|timeout=0$' \
        "$notices" || fail "the notification reads: $(cat "$notices")"
}
start_server
start_and_ring
posted "logind says the session is locked"
ends_on_ok
grep -q '^CLOSE 1$' "$notices" || fail "わかったよ did not withdraw the notification"
stop_server
xs_pass

login1 /org/freedesktop/login1/session/auto org.freedesktop.login1.Session.SetLockedHint false
"${mock[@]}" org.freedesktop.ScreenSaver /org/freedesktop/ScreenSaver org.freedesktop.ScreenSaver \
    >"$XS_TMP/saver.out" 2>&1 &
xs_own "$!"
gdbus wait --session --timeout 20 org.freedesktop.ScreenSaver || fail "the screen saver stand-in did not start"
gdbus call --session -d org.freedesktop.ScreenSaver -o /org/freedesktop/ScreenSaver \
    -m org.freedesktop.DBus.Mock.AddMethod org.freedesktop.ScreenSaver GetActive '' b 'ret = True' \
    >/dev/null
start_server
start_and_ring
posted "the screen saver is active"
ends_on_ok
stop_server
xs_pass
xs_summary
