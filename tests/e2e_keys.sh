#!/usr/bin/env bash
# The real binary with real key events (XTEST, to whichever window has the focus): keys reach
# only what the user can see. Under the title panel the settings area takes none; opened with
# 音の選択 it takes them, the arrow keys moving the sound choice; saved, it is covered and takes
# none again; while the alarm rings, Tab goes round the alarm's two buttons only. What the keys
# did to the settings is read back from the file that 設定を保存 writes.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
xs_need_faketime
xs_start

xs_install_app "$binary"
ini="$app/Zephorin.Ini"
printf '[ZEPHORIN]\r\nALARM=0\r\nBEEPS=12\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n' >"$ini"
# The clock stands where its file says, read anew at every look.
xs_clock_stands "2026-12-20 07:20:00"
xs_start_faked "$XS_TMP/app.log"
main=$(xs_wait_main) || xs_fail "no main window"
xdotool windowactivate --sync "$main"

keys() {
    xdotool key --delay 80 "$@"
    sleep 0.4
}
value() { tr -d '\r' <"$ini" | sed -n "s/^$1=//p"; }
# 設定を保存 writes what the program holds; the area must be open for it. Each save puts new
# files in the old one's place, holding a lock on the folder from its first key to its last: a
# file of another inode or time tells that the save has begun, the lock that it is done.
file_id() { stat -c '%i %y' "$ini"; }
other_file() { [ "$(file_id)" != "$1" ]; }
press_save() {
    local before
    before=$(file_id)
    xs_press "$main" save
    xs_wait_for 10 other_file "$before" || xs_fail "設定を保存 wrote no new file"
    flock -w 10 "$app" true || xs_fail "設定を保存 did not end"
}
save() {
    xs_press "$main" sound
    press_save
}
expect() {
    local alarm beeps
    alarm=$(value ALARM) beeps=$(value BEEPS)
    [ "$alarm" = "$1" ] && [ "$beeps" = "$2" ] ||
        xs_fail "$3: the file says ALARM=$alarm BEEPS=$beeps, not ALARM=$1 BEEPS=$2"
}

echo "a normal start: the covered settings area takes no keys"
keys Right Right End Tab Tab space Down Home Tab Left
save
expect 0 12 "keys under the title panel"

echo "opened by 音の選択: the arrows move the sound choice, the scroll bar takes its keys"
# The keys above left the focus on 解除する (Space pressed 番組, which enabled it).
keys Tab space            # to 音の選択, pressed: the area opens, the focus on 無音
keys Right Right          # on to BEEP, to WAVE
keys Tab End Left         # the sound choice is one stop: to the scroll bar, to 60, back to 59
press_save
expect 2 59 "keys in the open settings area"

echo "saved: covered again, it takes no keys"
keys Right End Tab space Left Home Tab Down Up
save
expect 2 59 "keys after 設定を保存"

echo "ringing: Tab goes round the alarm's two buttons, past the covered areas"
xs_arm "$main" 07 30 2
caption_is() {
    local id
    for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id")" = "$1" ] &&
            xprop -id "$id" WM_STATE | grep -q "window state: $2" && return 0
    done
    return 1
}
wait_until() {
    local i
    for i in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
wait_until caption_is 約束07:30 Iconic || xs_fail "Start did not send the window to its icon"
xs_clock_stands "2026-12-20 07:30:00"
wait_until caption_is Zephorin Normal || xs_fail "the alarm did not ring at 07:30"
# No key counts until the keyboard has been quiet for a second since the window came forward.
xs_past_guard "$(xs_main_window)"
# わかったよ has the first focus; three Tabs: もう少し待って, わかったよ, もう少し待って.
keys End Home Tab Tab Tab space
wait_until caption_is 約束07:30 Iconic ||
    xs_fail "Tab, Tab, Tab and Space did not snooze: a covered control took a Tab"
expect 2 59 "keys while ringing"

xs_clock_stands "2026-12-20 07:33:00"
wait_until caption_is Zephorin Normal || xs_fail "the alarm did not ring again at 07:33"
xs_past_guard "$(xs_main_window)"
xs_press "$main" ok
xs_wait_exit "$pid"
[ "$XS_EXIT_CODE" -eq 0 ] || xs_fail "exit code $XS_EXIT_CODE"
echo "1 passed, 0 failed"
