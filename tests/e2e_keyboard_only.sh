#!/usr/bin/env bash
# The real binary used with the keyboard alone (XTEST keys, to whichever window has the focus):
# the settings area opened from 音の選択, the beep count changed on the scroll bar and saved with
# 設定を保存, the file on disk showing it; then, from 音の選択 where the save left the keys, 07:30
# 約束 planned on the three rows and started. At 07:30 on the faked clock the alarm rings and,
# once its guard against stray keys has passed, Enter on わかったよ ends the program with 0.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
xs_need_faketime
xs_start

xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=1\r\nBEEPS=25\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n'
ini="$app/Zephorin.Ini"
xs_clock_stands "2026-12-20 07:20:00"
xs_start_faked "$XS_TMP/app.log" SDL_AUDIODRIVER=dummy
main=$(xs_wait_window Zephorin) || xs_fail "no main window"
xdotool windowactivate --sync "$main"

# The keys go in order into the window's queue; what they did is waited for where it shows.
keys() { xdotool key --delay 60 "$@"; }
value() { tr -d '\r' <"$ini" | sed -n "s/^$1=//p"; }
value_is() { [ "$(value "$1")" = "$2" ]; }
caption_is() {  # CAPTION STATE
    local id
    for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] &&
            xprop -id "$id" WM_STATE 2>/dev/null | grep -q "window state: $2" && return 0
    done
    return 1
}
active_is_program() {
    local id
    id=$(xdotool getactivewindow 2>/dev/null) || return 1
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = Zephorin ]
}

echo "the settings area with keys: opened, the beep count changed, saved"
# The first stop is the hour row; the minute and purpose rows, then スタート and 解除する,
# disabled, are passed by.
keys Tab Tab Tab space      # 音の選択: the area opens with the keys on BEEP, the sound chosen
keys Tab Right Right Prior  # the scroll bar: 25, 26, 27, a page down to 17
keys Tab Tab Tab Tab Tab Tab space  # past the two path rows and ｷｬﾝｾﾙ to 設定を保存
xs_wait_for 10 value_is BEEPS 17 ||
    xs_fail "the file says BEEPS=$(value BEEPS), not 17, after 設定を保存 by keys"
value_is ALARM 1 || xs_fail "the file says ALARM=$(value ALARM), not 1"

echo "07:30 約束 planned and started with keys"
# The save left the keys on 音の選択: back past スタート and 解除する to the hour row.
keys shift+Tab shift+Tab shift+Tab
keys Right Right Right Right Right Right Right space  # 0時 to 7時, pressed
keys Tab Right Right Right Right Right Right space    # the minutes: 00分 to 30分
keys Tab Right space                                  # the purposes: 番組 to 約束
keys Tab space                                        # スタート
xs_wait_for 10 caption_is 約束07:30 Iconic ||
    xs_fail "the keys did not plan and start 07:30 約束"

echo "ringing at 07:30, ended with Enter"
xs_clock_stands "2026-12-20 07:30:00"
xs_wait_for 10 caption_is Zephorin Normal || xs_fail "the alarm did not ring at 07:30"
xs_wait_for 10 active_is_program || xs_fail "the ringing window did not take the focus"
# No key counts until the keyboard has been quiet for the guard's span since the window came
# forward, as the program saw it: a little after the window manager made it active.
xs_past_guard "$(xdotool getactivewindow)"
keys Return
xs_wait_exit "$pid"
[ "$XS_EXIT_CODE" -eq 0 ] || xs_fail "exit code $XS_EXIT_CODE"
echo "1 passed, 0 failed"
