#!/usr/bin/env bash
# The real binary's command line, row by row: what it prints on each stream, its exit code, and
# whether the clock's window opens. An option it does not know ends it at once with one line; a
# portrait named is checked at start-up, a full path used as it is.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
src=$(cd "$(dirname "$0")/.." && pwd)
xs_start

xs_install_app "$binary" '[ZEPHORIN]\r\nALARM=0\r\n'
mkdir -p "$XS_TMP/pics"
cp "$src/resources/portrait.bmp" "$app/friend.bmp"
cp "$src/resources/portrait.bmp" "$app/-x.bmp"
cp "$src/resources/portrait.bmp" "$XS_TMP/pics/friend.bmp"
unknown() { echo "zephorin: unknown option '$1'; see zephorin --help"; }

# One row: run the arguments, wait until the program either ends or shows its window.
#   row EXIT WINDOW STDOUT STDERR -- ARGS...
# EXIT: the code it ends with (for a window, after 終了する); WINDOW: yes or no; STDOUT: its
# first line ("" for no output); STDERR: its whole standard error, or "~TEXT" for a line
# containing TEXT. With a window, where the log may say other things, "" stands for no line on
# the portrait.
row() {
    local exit=$1 window=$2 out=$3 err=$4 pid main="" code
    shift 5
    echo "zephorin $*"
    "$app/zephorin" "$@" >"$XS_TMP/out" 2>"$XS_TMP/err" &
    pid=$!
    xs_own "$pid"
    # Whichever comes first: the end, or the window.
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        main=$(xs_main_window || true)
        [ -n "$main" ] && break
        sleep 0.1
    done
    if [ "$window" = yes ]; then
        [ -n "$main" ] || xs_fail "$*: no window; it ended: $(cat "$XS_TMP/err")"
        xs_press "$main" quit
    else
        [ -z "$main" ] || xs_fail "$*: a window opened"
    fi
    xs_wait_exit "$pid"
    code=$XS_EXIT_CODE
    [ "$code" -eq "$exit" ] || xs_fail "$*: exit code $code, not $exit"
    if [ -z "$out" ]; then
        [ ! -s "$XS_TMP/out" ] || xs_fail "$*: standard output: $(cat "$XS_TMP/out")"
    else
        [ "$(head -n 1 "$XS_TMP/out")" = "${out}" ] ||
            xs_fail "$*: standard output starts: $(head -n 1 "$XS_TMP/out")"
    fi
    case "$err" in
        "~"*) grep -qF -- "${err#"~"}" "$XS_TMP/err" ||
            xs_fail "$*: standard error does not say '${err#"~"}':"$'\n'"$(cat "$XS_TMP/err")" ;;
        *)
            if [ "$window" = yes ]; then
                ! grep -q portrait "$XS_TMP/err" ||
                    xs_fail "$*: the portrait is mentioned: $(cat "$XS_TMP/err")"
            else
                [ "$(cat "$XS_TMP/err")" = "$err" ] ||
                    xs_fail "$*: standard error is"$'\n'"$(cat "$XS_TMP/err")"$'\n'"not"$'\n'"$err"
            fi
            ;;
    esac
}

usage="Usage: zephorin [OPTION] [--] [PORTRAIT]"
version="zephorin $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$(dirname "$binary")/CMakeCache.txt")"
#   exit window stdout      stderr                                        args
row 0 no "$usage" "" -- -h
row 0 no "$usage" "" -- --help
row 0 no "$version" "" -- -V
row 0 no "$version" "" -- --version
row 0 no "$usage" "" -- friend.bmp -h
row 2 no "" "$(unknown -x)" -- -x
row 2 no "" "$(unknown --bogus)" -- --bogus
row 2 no "" "$(unknown -)" -- -
row 2 no "" "$(unknown --bogus)" -- friend.bmp --bogus
row 0 yes "" "" -- -- -x.bmp
row 0 yes "" "~no portrait: no file at $app/-h" -- -- -h
row 0 yes "" "~no portrait: no file at $app/missing.bmp" -- missing.bmp
row 0 yes "" "~no portrait: no file at $XS_TMP/pics/missing.bmp" -- "$XS_TMP/pics/missing.bmp"
row 0 yes "" "" -- "$XS_TMP/pics/friend.bmp"
row 0 yes "" "" -- friend.bmp
row 0 yes "" "" --
echo "1 passed, 0 failed"
