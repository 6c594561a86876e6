# Sourced by the notification scripts after xsession.sh: the program's log is $log, the
# notification service's is $notices.

# The tests' notification service ($server) on the session bus, writing to $notices; ended
# again. A script that gives it options has its own.
start_server() {
    rm -f "$notices"
    "$server" "$notices" >"$XS_TMP/server.out" 2>&1 &
    server_pid=$!
    xs_own "$server_pid"
    xs_wait_for 20 grep -q ready "$XS_TMP/server.out" || fail "the notification service did not start"
}
stop_server() {
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
}

# Fails with both logs shown.
fail() {
    [ -f "$log" ] && sed 's/^/  app: /' "$log" >&2
    [ -f "$notices" ] && sed 's/^/  service: /' "$notices" >&2
    xs_fail "$*"
}
# The main window shows; it rings (captioned Zephorin, not iconic); it is down.
has_window() { [ -n "$(xs_main_window)" ]; }
ringing() {
    w=$(xs_main_window)
    [ -n "$w" ] && [ "$(xs_caption "$w")" = Zephorin ] &&
        [ "$(xprop -id "$w" WM_STATE | awk '/window state:/ {print $3}')" = Normal ]
}
minimised() { [ -z "$(xs_main_window)" ]; }
# How many of the service's lines start so; at least N of them: has_lines START N.
lines() { grep -c "^$1" "$notices" 2>/dev/null || true; }
has_lines() { [ "$(lines "$1")" -ge "$2" ]; }
