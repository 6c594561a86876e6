# Sourced by the end-to-end scripts and the bench: a desktop with many fonts, made from the
# installed ones, for programs started with the variables it exports.

# Fills DIR with about COUNT fonts as a user's own font folder holds them (links to the
# installed files, each under a name of its own), plus a made-up "VL Gothic" that covers
# Japanese with solid blocks: on a desktop that has the real one, fontconfig's rules put it
# before IPA Gothic for Japanese text in a Latin face. Writes fontconfig's cache for them and
# sets `fonts_env` to the variables (XDG_DATA_HOME, XDG_CACHE_HOME) that show them to a program
# under the system's configuration.
make_many_fonts() {  # DIR COUNT
    local dir=$1 count=$2 n=0 round=0 file
    mkdir -p "$dir/data/fonts/made" "$dir/cache"
    mapfile -t installed < <(fc-list --format '%{file}\n' | sort -u)
    while [ "$n" -lt "$count" ]; do
        round=$((round + 1))
        mkdir -p "$dir/data/fonts/copy$round"
        for file in "${installed[@]}"; do
            [ "$n" -lt "$count" ] || break
            n=$((n + 1))
            ln -s "$file" "$dir/data/fonts/copy$round/$n-$(basename "$file")"
        done
    done
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/make_font.py" \
        "$dir/data/fonts/made/vl-gothic.ttf" "VL Gothic" 0020-007E 3000-30FF 4E00-9FFF FF00-FFEF
    fonts_env=(XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache")
    env "${fonts_env[@]}" fc-cache
}
