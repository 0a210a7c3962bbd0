#!/usr/bin/env bash
# make fuzz: builds every fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for FUZZ_SECONDS
# (60 by default). Each run starts from the seed corpus in fuzz/corpus/<target>/
# and keeps what it adds in build-fuzz/findings/<target>/corpus/; inputs that
# make a target fail land in build-fuzz/findings/<target>/ as crash-*, leak-*
# or timeout-*. A failing input belongs in fuzz/corpus/<target>/ once fixed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD:-$here/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${JOBS:-$(nproc)}"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
fi
cmake --build "$build" --target fuzzers -j "$jobs"

# Scratch files of the targets (each run makes its own folder in there), on a
# memory file system where there is one: the save target's fsync calls are
# cheap there. Removed at the end, also what a failing run left behind.
scratch_root=/dev/shm
[ -d "$scratch_root" ] && [ -w "$scratch_root" ] || { scratch_root="$build/tmp"; mkdir -p "$scratch_root"; }
TMPDIR="$(mktemp -d "$scratch_root/qv-fuzz-run.XXXXXX")"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

failed=()
for bin in "$build"/fuzz/fuzz_*; do
  target="$(basename "$bin")"
  target="${target#fuzz_}"
  findings="$build/findings/$target"
  mkdir -p "$findings/corpus"
  echo "== $target: ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -max_len=8192 -print_final_stats=1 \
         -artifact_prefix="$findings/" "$findings/corpus" "$here/fuzz/corpus/$target" \
         >"$findings/log.txt" 2>&1; then
    failed+=("$target")
  fi
  grep -E '^(stat::number_of_executed_units|stat::new_units_added)|^(==|SUMMARY|[a-z_]+: )' \
    "$findings/log.txt" | head -n 12 || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failures in: ${failed[*]} (inputs and logs in $build/findings/)"
  exit 1
fi
echo "No failures. New corpus entries and logs are in $build/findings/."
