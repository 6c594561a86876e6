#!/usr/bin/env bash
# The real window scaled by 1.5 (882x482 pixels): on an 800x600 screen, too narrow for it, its
# frame's top-left corner stays on the screen and it is centred from top to bottom; on 1024x768,
# where it fits, its frame lies centred both ways.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")

# check WIDTH HEIGHT: starts the program on a screen of that size and checks its frame's place.
check() {
    local width=$1 height=$2 pid main x y w h extents left right top bottom
    XS_SCREEN="${width}x${height}x24" xs_start
    xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\n'
    QT_SCALE_FACTOR=1.5 "$app/zephorin" &
    pid=$!
    xs_own "$pid"
    main=$(xs_wait_window Zephorin) || xs_fail "no main window on ${width}x${height}"
    sleep 1
    eval "$(xwininfo -id "$main" | awk -F: '{ gsub(/ /, "", $2) }
        /Absolute upper-left X/ { print "x=" $2 } /Absolute upper-left Y/ { print "y=" $2 }
        /Width/ { print "w=" $2 } /Height/ { print "h=" $2 }')"
    extents=$(xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p')
    [ -n "$extents" ] || xs_fail "the window manager told no frame"
    IFS=', ' read -r left right top bottom <<<"$extents"
    [ "$w" -eq 882 ] && [ "$h" -eq 482 ] || xs_fail "the window is ${w}x${h}, not scaled by 1.5"
    local fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
    echo "  ${width}x${height}: frame ${fw}x${fh} at $fx,$fy"
    [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] || xs_fail "the frame's top-left $fx,$fy is off the screen"
    centred() {  # before, after: the room on either side, equal to a pixel or two
        local d=$(($1 - $2))
        [ "${d#-}" -le 2 ]
    }
    if [ "$fw" -le "$width" ]; then
        centred "$fx" $((width - fx - fw)) || xs_fail "not centred across: $fx, $((width - fx - fw))"
    fi
    centred "$fy" $((height - fy - fh)) || xs_fail "not centred down: $fy, $((height - fy - fh))"
    kill "$pid"
}

echo "scale 1.5 on 800x600: the top-left corner on the screen"
check 800 600
echo "scale 1.5 on 1024x768: centred"
check 1024 768
echo "1 passed, 0 failed"
