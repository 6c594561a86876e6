#!/usr/bin/env bash
# Builds the settings fuzzer with clang and runs it over the committed corpus.
#   fuzz/run.sh [seconds]        fuzz for that long (default 60); new inputs go to a scratch folder
#   fuzz/run.sh --merge          fold the scratch findings and the fixtures into fuzz/corpus, minimised
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${FUZZ_BUILD_DIR:-$here/../build-fuzz}"
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-4}" >/dev/null
fuzzer="$build/settings_fuzzer"
scratch="$build/found"
mkdir -p "$scratch"
cd "$build"  # crash-* files land here, not in the source tree

if [ "${1:-}" = "--merge" ]; then
    seeds="$build/seeds"
    rm -rf "$seeds" && mkdir -p "$seeds"
    # Fixtures as they would come in: two paths, then the file; the values' bytes come last.
    for f in "$here"/../tests/data/ini/*.ini; do
        { printf '/snd/wake.wav\\;/snd/tune.mid\\;'; cat "$f"; printf '\x02\x00\x0a\x00\x03\x00'; } \
            >"$seeds/$(basename "$f")"
    done
    next="$build/corpus.next"
    rm -rf "$next" && mkdir -p "$next"
    "$fuzzer" -merge=1 "$next" "$here/corpus" "$scratch" "$seeds" 2>&1 | tail -n 3
    rm -rf "$here/corpus" && mv "$next" "$here/corpus"
    echo "corpus: $(ls "$here/corpus" | wc -l) files, $(du -sk "$here/corpus" | cut -f1) KiB"
    exit 0
fi

seconds="${1:-60}"
# Memory-backed scratch files where there are some: every run saves the file five times.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
    "$scratch" "$here/corpus"
