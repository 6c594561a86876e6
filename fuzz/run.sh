#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each over its committed corpus: the settings fuzzer
# (fuzz/corpus) for three quarters of the time, the wave header fuzzer (fuzz/corpus-wave) and
# the sound file fuzzer (fuzz/corpus-sound) for half the rest each.
#   fuzz/run.sh [seconds]        fuzz for that long in all (default 60); new inputs go to scratch
#                                folders
#   fuzz/run.sh --merge          fold the scratch findings (and, for the settings, the fixtures)
#                                into the corpora, minimised
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${FUZZ_BUILD_DIR:-$here/../build-fuzz}"
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-4}" >/dev/null
scratch="$build/found"
wave_scratch="$build/found-wave"
sound_scratch="$build/found-sound"
mkdir -p "$scratch" "$wave_scratch" "$sound_scratch"
cd "$build"  # crash-* files land here, not in the source tree

# merge FUZZER CORPUS INPUT...: CORPUS becomes the minimised union of itself and the inputs.
merge() {
    local fuzzer="$1" corpus="$2"
    shift 2
    local next="$build/corpus.next"
    rm -rf "$next" && mkdir -p "$next"
    "$build/$fuzzer" -merge=1 "$next" "$corpus" "$@" 2>&1 | tail -n 3
    rm -rf "$corpus" && mv "$next" "$corpus"
    echo "$(basename "$corpus"): $(ls "$corpus" | wc -l) files, $(du -sk "$corpus" | cut -f1) KiB"
}

if [ "${1:-}" = "--merge" ]; then
    seeds="$build/seeds"
    rm -rf "$seeds" && mkdir -p "$seeds"
    # Fixtures as they would come in: two paths, then the file; the values' bytes come last.
    for f in "$here"/../tests/data/ini/*.ini; do
        { printf '/snd/wake.wav\\;/snd/tune.mid\\;'; cat "$f"; printf '\x02\x00\x0a\x00\x03\x00'; } \
            >"$seeds/$(basename "$f")"
    done
    merge settings_fuzzer "$here/corpus" "$scratch" "$seeds"
    merge wave_header_fuzzer "$here/corpus-wave" "$wave_scratch"
    merge sound_files_fuzzer "$here/corpus-sound" "$sound_scratch"
    exit 0
fi

seconds="${1:-60}"
settings_seconds=$((seconds * 3 / 4))
wave_seconds=$(((seconds - settings_seconds) / 2))
sound_seconds=$((seconds - settings_seconds - wave_seconds))
# Memory-backed scratch files where there are some: every run saves the file five times.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
"$build/settings_fuzzer" -max_total_time="$settings_seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$scratch" "$here/corpus"
"$build/wave_header_fuzzer" -max_total_time="$wave_seconds" -max_len=1024 -timeout=10 \
    -print_final_stats=1 "$wave_scratch" "$here/corpus-wave"
"$build/sound_files_fuzzer" -max_total_time="$sound_seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$sound_scratch" "$here/corpus-sound"
