#!/usr/bin/env bash
# make install for one user, into a prefix with a space and Japanese letters in its name: the
# files land where desktops look for them, the desktop entry and the metainfo pass their
# validators, the entry's command (as gio reads it) starts the installed program, whose settings
# file is then made beside it, and make uninstall leaves nothing but that file (and, without it,
# not even the prefix the install made). The installed
# program also answers --help and --version on the terminal. Last, an install into a prefix with
# '%', '"', '$' and a backquote: the desktop entry's Exec line, exactly.
source "$(dirname "$0")/support/xsession.sh"
binary=$(readlink -f "$1")
build=$(dirname "$binary")
src=$(cd "$(dirname "$0")/.." && pwd)
for tool in make desktop-file-validate appstreamcli gio identify groff man; do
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
svg="$prefix/share/icons/hicolor/scalable/apps/zephorin.svg"
[ -f "$svg" ] || xs_fail "no scalable icon"
python3 -c 'import sys, xml.dom.minidom as m
root = m.parse(sys.argv[1]).documentElement
sys.exit(root.tagName != "svg" or root.getAttribute("viewBox") != "0 0 32 32")' "$svg" ||
    xs_fail "the scalable icon is no SVG picture of the clock"

echo "the manual page: installed where man finds it, and clean"
page="$prefix/share/man/man1/zephorin.1"
[ -f "$page" ] || xs_fail "no manual page at $page"
cmp -s "$page" "$src/docs/zephorin.1" || xs_fail "the installed manual page is another"
[ "$(MANPATH="$prefix/share/man" man -w zephorin)" = "$page" ] || xs_fail "man does not find $page"
lint=$(groff -ww -z -man -K utf8 -Tutf8 <"$page" 2>&1)
[ -z "$lint" ] || xs_fail "groff warns on the manual page:"$'\n'"$lint"
text=$(MANWIDTH=100 MAN_KEEP_FORMATTING= man -l "$page" 2>&1 | col -b)
for want in "SYNOPSIS" "--version" "Zephorin.Ini" "zephorin.pictures" "EXIT STATUS" "QT_LOGGING_RULES"; do
    grep -qF -- "$want" <<<"$text" || xs_fail "the manual page does not say '$want'"
done

echo "the validators"
desktop-file-validate "$entry" || xs_fail "desktop-file-validate: $entry"
appstreamcli validate --pedantic --no-net "$metainfo" >"$XS_TMP/appstream.log" 2>&1 ||
    { cat "$XS_TMP/appstream.log" >&2; xs_fail "appstreamcli validate"; }
# Pedantic: nothing said but the letter case of the id, which desktops already know it by.
said=$(grep -E '^[EWIP]: ' "$XS_TMP/appstream.log" | grep -v 'cid-contains-uppercase-letter' || true)
[ -z "$said" ] || xs_fail "appstreamcli validate --pedantic says:"$'\n'"$said"
grep -q '<project_license>MIT</project_license>' "$metainfo" || xs_fail "the metainfo names no MIT licence"
grep -qx 'Icon=zephorin' "$entry" || xs_fail "the entry names another icon"

echo "--help and --version, without a display"
version=$(env -u DISPLAY "$prefix/bin/zephorin" --version) || xs_fail "--version: exit code $?"
expected=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(head -n 1 <<<"$version")" = "zephorin $expected" ] || xs_fail "--version said '$version', not zephorin $expected"
grep -q "<release version=\"$expected\"" "$metainfo" || xs_fail "the metainfo has another version"
grep -q "MIT" <<<"$version" || xs_fail "--version names no licence: $version"
help=$(env -u DISPLAY "$prefix/bin/zephorin" --help) || xs_fail "--help: exit code $?"
for want in "Usage: zephorin [OPTION] [--] [PORTRAIT]" "Settings: $settings" "QT_LOGGING_RULES" "--version"; do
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
# The window offers the desktop its icon at several sizes, not the 32 pixels alone.
sizes=$(xprop -id "$main" -notype 32c _NET_WM_ICON | python3 -c 'import re, sys
v = [int(n) for n in re.findall(r"\d+", sys.stdin.read().partition("=")[2])]
out = []
while len(v) >= 2:
    out.append("%dx%d" % (v[0], v[1]))
    v = v[2 + v[0] * v[1]:]
print(" ".join(sorted(out, key=lambda s: int(s.split("x")[0]))))')
[ "$sizes" = "16x16 32x32 48x48 64x64 128x128" ] || xs_fail "_NET_WM_ICON holds $sizes"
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

echo "a prefix with '%', '\"', '\$' and a backquote: the Exec line quoted by the desktop-entry rules"
# make install's PREFIX= goes through make and a shell line: such a prefix goes to cmake itself.
odd="$XS_TMP/odd 100%u \"q\" \$HOME \`x\`"
cmake --install "$build" --prefix "$odd" >"$XS_TMP/odd.log" 2>&1 ||
    { cat "$XS_TMP/odd.log" >&2; xs_fail "cmake --install into $odd failed"; }
odd_entry="$odd/share/applications/org.zephorin.Zephorin.desktop"
# In quotes, '"', '`' and '$' take a backslash, '%' is doubled, and every backslash is doubled
# again as in any string of the file.
want='Exec="'"$XS_TMP"'/odd 100%%u \\"q\\" \\$HOME \\`x\\`/lib/zephorin/zephorin"'
got=$(grep '^Exec=' "$odd_entry")
[ "$got" = "$want" ] || xs_fail "the Exec line is"$'\n'"$got"$'\n'"not"$'\n'"$want"
desktop-file-validate "$odd_entry" || xs_fail "desktop-file-validate: $odd_entry"
"$src/scripts/uninstall.sh" "$odd" >"$XS_TMP/odd-uninstall.log" 2>&1 ||
    { cat "$XS_TMP/odd-uninstall.log" >&2; xs_fail "uninstall from $odd failed"; }
# The prefix the install made is taken away too.
[ ! -e "$odd" ] || xs_fail "left behind: $(find "$odd")"

echo "1 passed, 0 failed"
