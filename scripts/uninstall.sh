#!/usr/bin/env bash
# Removes what `make install` put under a prefix (default ~/.local), by the list the install left
# beside the program: its files, then the folders it made, as far as they are empty. The settings
# file was never on the list, so it stays, and with it the program's folder.
#   scripts/uninstall.sh [prefix]
set -euo pipefail
prefix=$(realpath -m -- "${1:-$HOME/.local}")
list="$prefix/lib/zephorin/installed-files.txt"
if [ ! -f "$list" ]; then
    echo "Nothing to uninstall: there is no $list" >&2
    exit 1
fi
mapfile -t entries <"$list"

# Only what lies under the prefix: a list edited by hand must not take anything else away.
inside() { case "$1" in "$prefix"/*) return 0 ;; *) return 1 ;; esac; }
# The folders the install made for the prefix itself: the prefix, and those above it.
above() { [ "$1" = "$prefix" ] || case "$prefix" in "$1"/*) return 0 ;; *) return 1 ;; esac; }

for entry in "${entries[@]}"; do
    case "$entry" in
        */) ;;
        *)
            if inside "$entry" && { [ -L "$entry" ] || [ -f "$entry" ]; }; then
                echo "Removing: $entry"
                rm -f -- "$entry"
            fi
            ;;
    esac
done
for entry in "${entries[@]}"; do
    case "$entry" in
        */)
            folder=${entry%/}
            if { inside "$folder" || above "$folder"; } && [ -d "$folder" ] &&
                [ -z "$(ls -A -- "$folder")" ]; then
                rmdir -- "$folder"
            fi
            ;;
    esac
done
settings="$prefix/lib/zephorin/Zephorin.Ini"
if [ -e "$settings" ]; then
    echo "Kept: $settings"
fi
