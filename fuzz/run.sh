#!/usr/bin/env bash
# Runs fuzz targets side by side for a while and prints each one's closing figures.
#   fuzz/run.sh [-b BUILD] [-t SECONDS] [-w WORKERS] [TARGET...]
# BUILD defaults to build-fuzz (configured with -DTS_FUZZ=ON), SECONDS to 600, WORKERS (processes
# per target) to 2, TARGET to all of race people standard filing installer diskarchive csv. Corpora, findings
# and logs go under $TS_FUZZ_OUT (default /tmp/turfscan-fuzz); the seeds come from the build.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
seconds=600
workers=2
while getopts "b:t:w:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    t) seconds=$OPTARG ;;
    w) workers=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(race people standard filing installer diskarchive csv)
out=${TS_FUZZ_OUT:-/tmp/turfscan-fuzz}
build=$(cd "$build" && pwd)
src=$(pwd)

pids=()
trap 'kill "${pids[@]}" 2>/dev/null' INT TERM
for t in "${targets[@]}"; do
  mkdir -p "$out/$t/corpus" "$out/$t/findings"
  (
    cd "$out/$t"
    exec "$build/bin/fuzz_$t" -fork="$workers" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
      -dict="$src/fuzz/$t.dict" -artifact_prefix=findings/ -print_final_stats=1 \
      corpus "$build/fuzz/seeds/$t" >log 2>&1
  ) &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=clean; else result="FINDING (see $out/$t/findings, $out/$t/log)"; status=1; fi
  last=$(grep -E '^#[0-9]+' "$out/$t/log" | tail -1 || true)
  echo "$t: $result"
  echo "  $last"
done
exit $status
