#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those.
#   scripts/install-deps.sh        what the program needs to be built and to run (make run)
#   scripts/install-deps.sh --all  that, and what the tests, the bench and the fuzzers need
set -euo pipefail

# The build, Qt 6 Widgets and the XCB headers for the window, SDL2_mixer for the sound, a General
# MIDI soundfont for MIDI alarms, the fonts the window is drawn in.
program=(
    build-essential cmake pkg-config
    qt6-base-dev libgl-dev libxcb1-dev
    libsdl2-mixer-dev timgm6mb-soundfont
    fonts-ipafont-gothic fonts-liberation2 fonts-dejavu-core libfontconfig-dev
)
# The end-to-end tests: an X server, a window manager (and three more, metacity, fluxbox and
# xfwm4, for what each offers for the boxes), real input, a faked clock, screenshots,
# xlogo for a window in front; strace to see a save's flushes; fonttools to make a test font;
# the install test: the desktop entry and metainfo checkers, gio to launch the entry, groff and
# man for the manual page; acl and attr to give a settings file access rules and attributes that
# a save must keep; GNOME's compositor with XWayland and a private session bus for the Wayland
# and notification tests; the accessibility bus and its Python client for what a screen reader
# finds; python-dbusmock for logind, the portal and the power manager in the sleep test; sox for
# the Ogg Vorbis audio of the hostile sound files; xset for the keyboard's auto-repeat.
tests=(
    xvfb openbox metacity fluxbox xfwm4 xdotool faketime x11-utils x11-apps imagemagick strace
    python3-fonttools desktop-file-utils appstream libglib2.0-bin groff-base man-db acl attr
    mutter xwayland dbus-daemon at-spi2-core python3-pyatspi python3-dbusmock sox
    x11-xserver-utils
)
# make bench: xclock to compare with, timings, audio measured with sox.
bench=(x11-apps hyperfine time sox valgrind)
# make fuzz and the format check (CI): clang's libFuzzer and clang-format.
fuzz=(clang-14 libclang-rt-14-dev clang-format-14)

packages=("${program[@]}")
case "${1:-}" in
    "") ;;
    --all) packages+=("${tests[@]}" "${bench[@]}" "${fuzz[@]}") ;;
    *)
        echo "usage: $0 [--all]" >&2
        exit 2
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the lock for a while (a desktop's updater, a second checkout).
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update -q
"${sudo[@]}" apt-get "${lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
