#!/usr/bin/env bash
# The real binary draws with its layouts' faces alone: its first-run message and its window are
# the same pixels on a desktop with about 2,500 fonts as with the test machine's few; a user's
# FONTCONFIG_FILE is taken as it is; and with a face's file missing the window still comes,
# with a log line that names the file.
source "$(dirname "$0")/support/xsession.sh"
source "$(dirname "$0")/support/fonts.sh"
binary=$(readlink -f "$1")
xs_need_faketime
xs_start

make_many_fonts "$XS_TMP/fonts" 2500
total=$(env "${fonts_env[@]}" fc-list | wc -l)
[ "$total" -ge 2500 ] || xs_fail "the many-font desktop has only $total fonts"
xs_install_app "$binary"
# The clock panels show a frozen time, so that pictures of two runs can be compared.
xs_clock_stands "2026-05-13 13:54:20"

# Starts a first run with the variables given (and CMD..., to start it through): pictures the
# first-run message into NAME-box.png, then the main window into NAME-main.png, each at its first
# complete frame; its standard error goes to NAME.log.
pictures() {  # NAME [VAR=VALUE...] [-- CMD...]
    local name=$1 vars=() box main pid
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1") && shift; done
    [ $# -gt 0 ] && shift
    rm -f "$app/Zephorin.Ini"
    xs_frame_watch zephorin
    xs_start_faked "$XS_TMP/$name.log" "${vars[@]}" -- "$@"
    xs_frame_wait
    box=$XS_FRAME
    xs_picture "$box" "$XS_TMP/$name-box.png"
    xs_frame_watch Zephorin
    xdotool windowactivate --sync "$box" key Return
    xs_frame_wait
    main=$XS_FRAME
    xs_picture "$main" "$XS_TMP/$name-main.png"
    xdotool windowactivate --sync "$main" key alt+F4
    xs_wait_exit "$pid"
}
# How many pixels of two pictures differ.
differ() {  # A B
    compare -metric AE "$XS_TMP/$1.png" "$XS_TMP/$2.png" null: 2>&1 || true
}

echo "the test machine's fonts and $total: the same pixels"
pictures few
pictures many "${fonts_env[@]}"
for part in box main; do
    n=$(differ "few-$part" "many-$part")
    [ "$n" = 0 ] || xs_fail "$part: $n pixels differ with $total fonts installed"
done
xs_pass

echo "a user's FONTCONFIG_FILE is the configuration: the same many fonts then show"
pictures user "${fonts_env[@]}" FONTCONFIG_FILE=/etc/fonts/fonts.conf
n=$(differ few-box user-box)
[ "$n" != 0 ] || xs_fail "the message looks the same under the user's configuration"
xs_pass

if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
    echo "a face's file missing: the window all the same, and a log line"
    folder=/usr/share/fonts/truetype/liberation2
    # The folder hidden under an empty one, for this process alone.
    pictures missing -- unshare --mount --propagation private \
        sh -c "mount -t tmpfs none $folder && exec \"\$0\"" 
    grep -q "zephorin.fonts: $folder/LiberationSans-Regular.ttf: No such file or directory" \
        "$XS_TMP/missing.log" || xs_fail "no log line for the missing file: $(cat "$XS_TMP/missing.log")"
    xs_pass
else
    xs_skip "a missing face's file needs root (a mount namespace)"
fi

xs_summary
