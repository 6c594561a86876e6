# Sourced by the notification scripts after xsession.sh: the program's log is $log, the
# notification service's is $notices.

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
