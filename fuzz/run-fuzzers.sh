#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UBSan, libFuzzer) into
# linux/fuzz and runs each of them for N seconds (default 30), side by side, on
# a copy of the seed corpus in a temporary directory; whatever the fuzzers add
# to the corpus goes away with it. Fails if any target finds a crash, a leak,
# undefined behaviour, a timeout or a broken property.
#   fuzz/run-fuzzers.sh [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
build="$root/linux/fuzz"
targets=(fuzz_depack fuzz_parseargs fuzz_roundtrip fuzz_z80)
# The targets that pack take shorter inputs: every execution packs (and
# fuzz_z80 runs a depacker on the emulated Z80 too), and a night of fuzzing
# should still reach some 10^8 of them.
declare -A max_len=([fuzz_depack]=4096 [fuzz_parseargs]=4096 [fuzz_roundtrip]=2048 [fuzz_z80]=512)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# clang and its libFuzzer runtime come from Debian's packages.
have_libfuzzer() {
    command -v clang++ > /dev/null &&
        echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' |
        clang++ -fsanitize=fuzzer,address -x c++ - -o "$work/probe" 2> /dev/null
}
if ! have_libfuzzer; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-dev > /dev/null
    have_libfuzzer || { echo "clang with libFuzzer is not available" >&2; exit 1; }
fi

# fuzz_z80 assembles the depackers with pasmo and runs them on libz80ex.
"$root/tools/need-packages" pasmo z80asm libz80ex-dev libgtest-dev

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DZIRP_FUZZ=ON -DZIRP_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

declare -A pids
for t in "${targets[@]}"; do
    mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
    cp "$root/fuzz/corpus/$t/"* "$work/$t/corpus/"
    (cd "$work/$t" && exec "$build/fuzz/$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=20 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" corpus \
        > "$work/$t/log" 2>&1) &
    pids[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
    if wait "${pids[$t]}"; then
        echo "$t: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$work/$t/log" | tail -1)s, no findings"
        grep -h '^fuzz_z80: Z80 instructions reached' "$work/$t/log" || true
    else
        failed=1
        echo "$t: FAILED"
        tail -n 60 "$work/$t/log"
        for a in "$work/$t/artifacts/"*; do
            [ -f "$a" ] || continue
            echo "reproducer $(basename "$a") ($(stat -c %s "$a") bytes):"
            od -An -tx1 -v "$a" | head -n 64
        done
    fi
done
exit "$failed"
