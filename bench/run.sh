#!/usr/bin/env bash
# Runs every benchmark program of a build folder (BUILD/bench/*) in turn, each
# printing its table and writing BUILD/bench/<program>.json, then gathers them
# with the machine they ran on into BUILD/bench/results.json.
#   bench/run.sh [BUILD]      (default: build)
set -euo pipefail

build="${1:-build}"
out="$build/bench"
if [ ! -d "$out" ]; then
  echo "bench/run.sh: no benchmark programs in $out (cmake --build $build --target benchmarks)" >&2
  exit 1
fi

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//; s/["\\]//g')
cpus=$(nproc)
kernel=$(uname -sr)
echo "Machine: $cpus processors, ${cpu:-unknown CPU}, $kernel"

programs=()
for prog in "$out"/*; do
  if [ -f "$prog" ] && [ -x "$prog" ]; then programs+=("$prog"); fi
done

failed=()
start=$(date +%s)
for prog in "${programs[@]}"; do
  name=$(basename "$prog")
  rm -f "$out/$name.json"
  if ! "$prog" "$out"; then
    echo "bench/run.sh: $name failed" >&2
    failed+=("$name")
  fi
done

{
  printf '{\n  "machine": {"nproc": %s, "cpu": "%s", "kernel": "%s", "date": "%s"},\n' \
    "$cpus" "$cpu" "$kernel" "$(date -u +%Y-%m-%dT%H:%M:%SZ)"
  printf '  "benchmarks": {\n'
  first=1
  for prog in "${programs[@]}"; do
    name=$(basename "$prog")
    [ -f "$out/$name.json" ] || continue
    [ $first -eq 1 ] || printf ',\n'
    first=0
    printf '    "%s": ' "$name"
    sed 's/^/    /' "$out/$name.json" | sed '1s/^    //'
  done
  printf '\n  }\n}\n'
} > "$out/results.json"

echo
echo "Benchmarks took $(( $(date +%s) - start )) s; results in $out/results.json"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
