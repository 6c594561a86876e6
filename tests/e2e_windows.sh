#!/usr/bin/env bash
# The real binary under a window manager, on a screen with a panel along its top: the main
# window and the about box open with their frames centred on the screen's work area (the screen
# less the panel), where they stay from their first showing on; the about box comes in the same
# place every time it opens, and the first-run message carries the program's icon.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
xs_start

# A panel: a window that reserves the top 60 pixels of the screen, as a desktop's bar does.
xlogo -geometry 1024x48+0+0 -name zephorin-test-panel >/dev/null 2>&1 &
xs_own $!
panel=$(xs_wait_window zephorin-test-panel) || xs_fail "no panel window"
xprop -id "$panel" -f _NET_WM_STRUT_PARTIAL 32c \
    -set _NET_WM_STRUT_PARTIAL "0, 0, 60, 0, 0, 0, 0, 0, 0, 1023, 0, 0"
work_area() { xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | cut -d, -f1-4 | tr -d ','; }
for i in $(seq 30); do
    [ "$(work_area)" = "0 60 1024 708" ] && break
    sleep 0.1
done
read -r area_x area_y area_w area_h < <(work_area)
[ "$area_y" = 60 ] || xs_fail "the window manager did not take the panel: work area $(work_area)"

# Every configuration of the window manager's frames, from before the program starts.
xev -root -event substructure >"$XS_TMP/xev.log" 2>&1 &
xs_own $!
sleep 0.3

xs_install_app "$binary"

# The frame of a client window as "x y width height", from its place and the frame's widths the
# window manager wrote.
frame() {
    local x y w h l r t b
    eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "x=" $4}
        /Absolute upper-left Y/ {print "y=" $4} /Width:/ {print "w=" $2} /Height:/ {print "h=" $2}')"
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
    [ -n "$b" ] || return 1
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# Succeeds when the frame's centre lies within a pixel of the work area's, both ways.
centred() {
    local f x y w h dx dy
    f=$(frame "$1") || return 1
    read -r x y w h <<<"$f"
    dx=$((2 * (x - area_x) + w - area_w)) dy=$((2 * (y - area_y) + h - area_h))  # twice the offsets
    ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2))
}
wait_centred() {
    local i
    for i in $(seq 30); do
        centred "$1" && return 0
        sleep 0.1
    done
    xs_fail "$2: frame $(frame "$1" || echo unknown) is not centred on the work area $area_x $area_y $area_w $area_h"
}
icon() { xprop -id "$1" _NET_WM_ICON | md5sum; }

echo "first run: the message carries the program's icon"
"$app/zephorin" &
pid=$!
xs_own "$pid"
box=$(xs_wait_window zephorin) || xs_fail "no first-run message"
has_icon() { xprop -id "$1" _NET_WM_ICON | grep -q 'Icon (32 x 32)'; }
# The icon may be set a moment after the box shows: waited for, not slept for.
xs_wait_for 10 has_icon "$box" || xs_fail "the first-run message has no icon"
box_icon=$(icon "$box")
xdotool windowactivate --sync "$box" key Return
main=$(xs_wait_window Zephorin) || xs_fail "no main window after the message"
[ "$(icon "$main")" = "$box_icon" ] || xs_fail "the first-run message's icon is not the program's"

echo "the main window's frame is centred"
wait_centred "$main" "main window"

echo "the about box opens centred, in the same place three times running"
places=()
for n in 1 2 3; do
    xs_press "$main" mark
    about=$(xs_wait_window "Zephorinについて") || xs_fail "no about box at opening $n"
    wait_centred "$about" "about box, opening $n"
    places+=("$(frame "$about")")
    xdotool windowactivate --sync "$about" key Return
    for i in $(seq 30); do
        [ -z "$(xs_find_window "Zephorinについて")" ] && break
        sleep 0.1
    done
    [ -z "$(xs_find_window "Zephorinについて")" ] || xs_fail "Return did not close the about box"
done
[ "${places[0]}" = "${places[1]}" ] && [ "${places[1]}" = "${places[2]}" ] ||
    xs_fail "the about box moved between openings: ${places[*]}"

echo "no frame moved after it was first mapped"
# A frame placed by a guess at the frame's widths is moved once the window manager has told
# them: after its MapNotify, the frame's ConfigureNotify events must keep its place.
moves=$(grep -E '^(ConfigureNotify|MapNotify|UnmapNotify) event' -A1 "$XS_TMP/xev.log" | awk '
    /^ConfigureNotify/ { kind = "c"; next }
    /^MapNotify/ { kind = "m"; next }
    /^UnmapNotify/ { kind = "u"; next }
    kind != "" {
        match($0, /window 0x[0-9a-f]+/); w = substr($0, RSTART + 7, RLENGTH - 7)
        if (kind == "c") {
            match($0, /\(-?[0-9]+,-?[0-9]+\)/); p = substr($0, RSTART, RLENGTH)
            if (w in mapped && p != at[w]) print w " moved from " at[w] " to " p
            at[w] = p
        } else if (kind == "m") mapped[w] = 1
        else delete mapped[w]
        kind = ""
    }')
[ -z "$moves" ] || xs_fail "a window moved after its first showing: $moves"

xs_press "$main" quit
xs_wait_exit "$pid"
[ "$XS_EXIT_CODE" -eq 0 ] || xs_fail "exit code $XS_EXIT_CODE"
echo "1 passed, 0 failed"
