#!/usr/bin/env bash
# make install for one user, into a prefix with a space and Japanese letters in its name: the
# files land where desktops look for them, the desktop entry and the metainfo pass their
# validators, the entry's command (as gio reads it) starts the installed program, whose settings
# file is then made beside it, and make uninstall leaves nothing but that file. The installed
# program also answers --help and --version on the terminal.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
build=$(dirname "$binary")
src=$(cd "$(dirname "$0")/.." && pwd)
for tool in make desktop-file-validate appstreamcli gio identify; do
    command -v "$tool" >/dev/null || xs_fail "missing $tool (scripts/install-deps.sh --all)"
done
xs_start

# Nothing of the real user's is touched: the install's own HOME.
export HOME="$XS_TMP/home"
export XDG_RUNTIME_DIR="$XS_TMP/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
prefix="$XS_TMP/My Apps/日本語"
program="$prefix/lib/zephorin/zephorin"
entry="$prefix/share/applications/org.zephorin.Zephorin.desktop"
metainfo="$prefix/share/metainfo/org.zephorin.Zephorin.metainfo.xml"
settings="$prefix/lib/zephorin/Zephorin.Ini"

install_into() {
    make -C "$src" --no-print-directory install BUILD_DIR="$build" PREFIX="$prefix" \
        >"$XS_TMP/install.log" 2>&1 || { cat "$XS_TMP/install.log" >&2; xs_fail "make install failed"; }
}

echo "make install, twice: the second over the first"
install_into
install_into
[ -x "$program" ] && [ -f "$program" ] && [ ! -L "$program" ] || xs_fail "no program at $program"
[ -L "$prefix/bin/zephorin" ] || xs_fail "bin/zephorin is not a link"
[ "$(readlink -f "$prefix/bin/zephorin")" = "$(readlink -f "$program")" ] ||
    xs_fail "bin/zephorin leads to $(readlink -f "$prefix/bin/zephorin")"
[ -f "$entry" ] || xs_fail "no desktop entry"
[ -f "$metainfo" ] || xs_fail "no metainfo"
for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/zephorin.png"
    [ -f "$icon" ] || xs_fail "no ${size}px icon"
    got=$(identify -format '%wx%h %m' "$icon")
    [ "$got" = "${size}x${size} PNG" ] || xs_fail "the ${size}px icon is $got"
done

echo "the validators"
desktop-file-validate "$entry" || xs_fail "desktop-file-validate: $entry"
appstreamcli validate --no-net "$metainfo" >"$XS_TMP/appstream.log" 2>&1 ||
    { cat "$XS_TMP/appstream.log" >&2; xs_fail "appstreamcli validate"; }
grep -qx 'Icon=zephorin' "$entry" || xs_fail "the entry names another icon"

echo "--help and --version, without a display"
version=$(env -u DISPLAY "$prefix/bin/zephorin" --version) || xs_fail "--version: exit code $?"
expected=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$version" = "zephorin $expected" ] || xs_fail "--version said '$version', not zephorin $expected"
grep -q "<release version=\"$expected\"" "$metainfo" || xs_fail "the metainfo has another version"
help=$(env -u DISPLAY "$prefix/bin/zephorin" --help) || xs_fail "--help: exit code $?"
for want in "Usage: zephorin [PORTRAIT]" "Settings: $settings" "QT_LOGGING_RULES" "--version"; do
    grep -qF -- "$want" <<<"$help" || xs_fail "--help does not say '$want':"$'\n'"$help"
done
[ ! -e "$settings" ] || xs_fail "--help wrote the settings file"

echo "the entry's command starts the installed program; 設定を保存 writes the file beside it"
gio launch "$entry" >"$XS_TMP/gio.log" 2>&1 || { cat "$XS_TMP/gio.log" >&2; xs_fail "gio launch"; }
box=$(xs_wait_window zephorin) || xs_fail "no first-run message after gio launch"
pid=$(xdotool getwindowpid "$box")
xs_own "$pid"
[ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$program")" ] ||
    xs_fail "gio started $(readlink "/proc/$pid/exe")"
xdotool windowactivate --sync "$box" key Return
main=$(xs_wait_main) || xs_fail "no main window after the message"
xs_press "$main" save
for i in $(seq 50); do [ -f "$settings" ] && break; sleep 0.1; done
[ -f "$settings" ] || xs_fail "no settings file beside the installed program"
xs_press "$main" quit
for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && xs_fail "the program did not end"
[ -z "$(ls "$HOME")" ] || xs_fail "the program wrote into HOME: $(ls -A "$HOME")"
cp "$settings" "$XS_TMP/settings.before"

echo "make uninstall: only the settings file stays"
make -C "$src" --no-print-directory uninstall PREFIX="$prefix" >"$XS_TMP/uninstall.log" 2>&1 ||
    { cat "$XS_TMP/uninstall.log" >&2; xs_fail "make uninstall failed"; }
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./lib ./lib/zephorin ./lib/zephorin/Zephorin.Ini " ] || xs_fail "left behind: $left"
cmp -s "$settings" "$XS_TMP/settings.before" || xs_fail "the settings file changed"
[ ! -e "$HOME/.local" ] || xs_fail "the install or the uninstall used ~/.local"

echo "1 passed, 0 failed"
