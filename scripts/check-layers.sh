#!/usr/bin/env bash
# Fails when a layer includes a layer above it: the system layer (src/platform/system) only
# itself, the widget kit (src/platform/widgets) only itself and the system layer; neither of them
# the program's own modules (src/*). The system layer also takes no Qt module with windows in it.
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
status=0

# check FOLDER ALLOWED-PREFIX-REGEX WHAT
check() {
    local folder=$1 allowed=$2 what=$3 file line
    for file in "$src/$folder"/*.h "$src/$folder"/*.cpp; do
        [ -e "$file" ] || continue
        while IFS= read -r line; do
            echo "${file#"$src"/}: $what may not include ${line#*#include }" >&2
            status=1
        done < <(grep -E '^\s*#\s*include\s+"' "$file" | grep -vE "\"($allowed)" |
                 grep -vE '"[^"]*\.moc"|"moc_' || true)
    done
}

check platform/system 'platform/system/' 'the system layer'
check platform/widgets 'platform/system/|platform/widgets/' 'the widget kit'

# Windows, pictures and fonts belong to the widget kit.
if grep -nE '^\s*#\s*include\s+<(QtGui/|QtWidgets/|Q(Gui)?Application>|QWidget>|QWindow>|QImage>|QPixmap>|QFont)' \
        "$src"/platform/system/*.h "$src"/platform/system/*.cpp >&2; then
    echo "the system layer may not use QtGui or QtWidgets (above)" >&2
    status=1
fi
exit $status
