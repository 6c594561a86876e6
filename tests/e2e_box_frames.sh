#!/usr/bin/env bash
# The real binary's four boxes under a window manager named by the second argument (openbox,
# metacity, fluxbox or xfwm4): the first-run message, the about box, the question of ｷｬﾝｾﾙ and
# the message of a failed save are dialogs of the program of a size of their own, and the window
# manager offers to resize or to maximise none of them. What a manager offers for a window it
# writes on it, in _NET_WM_ALLOWED_ACTIONS; its frame's buttons cannot be read from X.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
wm=${2:-openbox}
command -v "$wm" >/dev/null || xs_fail "missing $wm (scripts/install-deps.sh --all)"

# The name the running window manager gives itself on its check window.
wm_name() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*$') || return 0
    xprop -id "$check" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([A-Z0-9_]*) = "\(.*\)"$/\1/p'
}
named() { [ "$(wm_name)" = "$1" ]; }

if [ "$wm" = openbox ]; then
    xs_start
else
    home="$XS_TMP/home0"  # the first server's window manager's home (xs_start)
    mkdir -p "$home"
    case $wm in
    metacity) name=Metacity command=(metacity --replace) ;;
    # No toolbar, and the desktop's picture left alone: fluxbox's own setter would show a
    # message about it in front of the boxes.
    fluxbox)
        name=Fluxbox command=(fluxbox -rc "$home/init")
        printf 'background: none\n' >"$home/overlay"
        printf 'session.screen0.toolbar.visible: false\nsession.styleOverlay: %s\n' \
            "$home/overlay" >"$home/init"
        ;;
    xfwm4) name=Xfwm4 command=(xfwm4 --replace --compositor=off --sm-client-disable) ;;
    *) xs_fail "no way to start the window manager '$wm'" ;;
    esac
    xs_start "${command[@]}"
    xs_wait_for 30 named "$name" || { cat "$XS_WM_LOG" >&2; xs_fail "$wm did not take $DISPLAY"; }
fi

# The box's own hints, then what the window manager offers for it: CHECK WINDOW WHAT [PARENT].
# A box is a dialog, transient for PARENT when one is given, of one size (its least size is its
# greatest); the manager lets it be moved and closed, and neither resized nor maximised.
actions() {
    xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null |
        sed -n 's/^_NET_WM_ALLOWED_ACTIONS(ATOM) = //p' | sed 's/_NET_WM_ACTION_//g; s/ //g'
}
has_actions() { [ -n "$(actions "$1")" ]; }
check() {
    local box=$1 what=$2 parent=${3:-} hints min max offered
    xprop -id "$box" _NET_WM_WINDOW_TYPE | grep -q '= _NET_WM_WINDOW_TYPE_DIALOG' ||
        xs_fail "$what is no dialog: $(xprop -id "$box" _NET_WM_WINDOW_TYPE)"
    if [ -n "$parent" ]; then
        [ "$(xprop -id "$box" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*$')" = "$(printf '0x%x' "$parent")" ] ||
            xs_fail "$what is not transient for the main window: $(xprop -id "$box" WM_TRANSIENT_FOR)"
    fi
    hints=$(xprop -id "$box" WM_NORMAL_HINTS)
    min=$(sed -n 's/.*minimum size: //p' <<<"$hints") max=$(sed -n 's/.*maximum size: //p' <<<"$hints")
    [ -n "$min" ] && [ "$min" = "$max" ] || xs_fail "$what may change its size: $hints"
    xs_wait_for 10 has_actions "$box" || xs_fail "$wm wrote no allowed actions on $what"
    offered=",$(actions "$box"),"
    echo "  $what: $offered"
    case $offered in
    *,MAXIMIZE_HORZ,* | *,MAXIMIZE_VERT,*) xs_fail "$wm offers to maximise $what: $offered" ;;
    *,RESIZE,*) xs_fail "$wm offers to resize $what: $offered" ;;
    esac
    [[ $offered == *,MOVE,* && $offered == *,CLOSE,* ]] ||
        xs_fail "$wm does not offer to move and close $what: $offered"
}

gone() { [ -z "$(xs_find_window "$1")" ]; }

echo "$wm: the first-run message"
xs_install_app "$binary"
"$app/zephorin" >"$XS_TMP/app.log" 2>&1 &
pid=$!
xs_own "$pid"
XS_APP_LOG="$XS_TMP/app.log"
box=$(xs_wait_window zephorin) || xs_fail "no first-run message"
# No main window to stand on yet: transient for the program as a whole (its group leader).
xprop -id "$box" WM_TRANSIENT_FOR | grep -q 'window id' || xs_fail "the first-run message stands alone"
check "$box" "the first-run message"
xdotool windowactivate --sync "$box" key Return
main=$(xs_wait_main) || xs_fail "no main window after the first-run message"

echo "$wm: the about box"
xs_press "$main" mark
box=$(xs_wait_window "Zephorinについて") || xs_fail "no about box"
check "$box" "the about box" "$main"
xdotool windowactivate --sync "$box" key Return
xs_wait_for 10 gone "Zephorinについて" || xs_fail "Return left the about box open"

echo "$wm: the question of ｷｬﾝｾﾙ after an edit"
xs_press "$main" sound
xs_press "$main" beeps  # a page along the beep count's scroll bar
xs_press "$main" cancel
box=$(xs_wait_window 警告) || xs_fail "no question after ｷｬﾝｾﾙ"
check "$box" "the question of ｷｬﾝｾﾙ" "$main"
xdotool windowactivate --sync "$box" key Escape  # ｷｬﾝｾﾙ again: the area stays open
xs_wait_for 10 gone 警告 || xs_fail "Escape left the question open"

echo "$wm: the message of a failed save"
# A folder in the settings file's place: nothing can be written there.
rm -f "$app/Zephorin.Ini"
mkdir "$app/Zephorin.Ini"
xs_press "$main" save
box=$(xs_wait_window zephorin) || xs_fail "no message after a failed save"
check "$box" "the message of a failed save" "$main"
xdotool windowactivate --sync "$box" key Return
xs_wait_for 10 gone zephorin || xs_fail "Return left the message open"

xs_press "$main" quit
xs_wait_exit "$pid"
[ "$XS_EXIT_CODE" -eq 0 ] || xs_fail "exit code $XS_EXIT_CODE"
echo "1 passed, 0 failed"
