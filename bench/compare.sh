#!/usr/bin/env bash
# Runs cgm-bench, its libplot peer, the limit and the floor side by side and
# prints, per workload and encoding, how the library's time compares with them.
#
#   bench/compare.sh            N = 10^6, points 10^7, cells 10; 5 runs each
#   bench/compare.sh -q         a quick look: N = 10^4, points 10^5, cells 1, 3 runs
#
# Options:
#   -n N        steps of lines and mixed (default 1000000)
#   -p N        points of the one long polyline (default 10 x the -n value)
#   -c N        4096 x 4096 cell arrays (default 10)
#   -r RUNS     runs of each program per case (default 5)
#   -w LIST     workloads, e.g. "lines mixed" (default "lines mixed points cells")
#   -e LIST     encodings (default "binary text")
#   -d LIST     destinations: shm (tmpfs, /dev/shm) and/or disk (default "shm disk")
#   -b DIR      build directory, configured Release and built here (default build/release)
#   -s          skip the build step
#   -o PROGRAM  another cgm-bench (e.g. a build of the previous commit), run in
#               the same rounds; the column "x before" is the library's time
#               over that program's (below 1.00: faster than before)
#   -q          quick: -n 10000 -c 1 -r 3
#
# In each round the programs run one after the other (cgm-bench, libplot,
# limit, floor), so that load from elsewhere on the machine falls on all
# alike. Each program prints the seconds of its drawing calls (open to
# close, the caller's data made before); the tables are built from those.
# Every run's line, with its whole-process wall time and peak memory, goes to
# the results file (build/bench-results/compare-<time>.txt), and the tables
# at its end.
#
# Columns: median [min-max] seconds of each program; "x libplot" is libplot's
# median over the library's (how many times faster the library is); "x limit"
# is the library's median over the limit's for the library's own byte count
# (1.00 = as fast as copying the bytes at all); "x floor" is the library's
# median over the floor's: the limit run again, reading as it copies the
# caller's data the library is handed (cgm-bench's read_kib, from an array
# of its data_kib), the least a writer that reads its caller's data can do.
# The spread of a ratio is the lowest and highest ratio within one round.
set -euo pipefail
cd "$(dirname "$0")/.."

n=1000000 points="" cells=10 runs=5
workloads="lines mixed points cells" encodings="binary text" destinations="shm disk"
build=build/release skip_build=0 before=""
while getopts "n:p:c:r:w:e:d:b:o:sqh" opt; do
  case $opt in
    n) n=$OPTARG ;;
    p) points=$OPTARG ;;
    c) cells=$OPTARG ;;
    r) runs=$OPTARG ;;
    w) workloads=$OPTARG ;;
    e) encodings=$OPTARG ;;
    d) destinations=$OPTARG ;;
    b) build=$OPTARG ;;
    s) skip_build=1 ;;
    o) before=$OPTARG ;;
    q) n=10000 cells=1 runs=3 ;;
    *) sed -n '2,21p' "$0"; exit 2 ;;
  esac
done
[ -n "$points" ] || points=$((10 * n))

if [ "$skip_build" = 0 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCGMW_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j6 --target cgm-bench limit >/dev/null
  cmake --build "$build" -j6 --target cgm-bench-libplot >/dev/null 2>&1 || true
fi
ours=$build/bench/cgm-bench
limit=$build/bench/limit
peer=$build/bench/peer/cgm-bench-libplot
[ -x "$ours" ] && [ -x "$limit" ] || { echo "compare.sh: $ours or $limit not built" >&2; exit 1; }
[ -x "$peer" ] || { echo "compare.sh: no libplot peer (install libplot-dev and rebuild); its columns stay empty" >&2; peer=""; }

mkdir -p build/bench-results
results=build/bench-results/compare-$(date -u +%Y%m%d-%H%M%S).txt
shm_dir=/dev/shm/cgmwriter-bench-$$
disk_dir=$build/bench-out-$$
mkdir -p "$shm_dir" "$disk_dir"
trap 'rm -rf "$shm_dir" "$disk_dir"' EXIT

{
  echo "# compare.sh $(date -u '+%Y-%m-%d %H:%M:%S UTC') on $(hostname), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "# commit $(git rev-parse --short HEAD 2>/dev/null || echo '?')$(git diff --quiet 2>/dev/null || echo ' (modified)')"
  echo "# N=$n points N=$points cells N=$cells runs=$runs"
  echo "# destination workload encoding program round seconds bytes maxrss_kib wall_seconds"
} >"$results"

# run DEST WORKLOAD ENCODING PROGRAM ROUND COMMAND...: one run, one line.
run() {
  local dest=$1 workload=$2 encoding=$3 program=$4 round=$5
  shift 5
  local start end out
  start=$(date +%s%N)
  out=$("$@") || { echo "compare.sh: failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$out" | sed -n "s/.* bytes=\([0-9]*\) seconds=\([0-9.]*\) maxrss_kib=\([0-9]*\).*/$dest $workload $encoding $program $round \2 \1 \3 $(awk "BEGIN{printf \"%.6f\", ($end-$start)/1e9}")/p" >>"$results"
  # The bytes written, and the caller's data read and held, in bytes.
  echo "$out" | sed -n 's/.* bytes=\([0-9]*\) .* data_kib=\([0-9]*\) read_kib=\([0-9]*\).*/\1 \3 \2/p' |
    awk '{ printf "%s %.0f %.0f\n", $1, $2 * 1024, $3 * 1024 }'
}

for dest in $destinations; do
  case $dest in
    shm) dir=$shm_dir ;;
    disk) dir=$disk_dir ;;
    *) echo "compare.sh: destination shm or disk, not $dest" >&2; exit 2 ;;
  esac
  for workload in $workloads; do
    case $workload in
      points) count=$points ;;
      cells) count=$cells ;;
      *) count=$n ;;
    esac
    for encoding in $encodings; do
      echo "== $dest $workload $encoding N=$count" >&2
      for round in $(seq "$runs"); do
        sizes=$(run "$dest" "$workload" "$encoding" cgm-bench "$round" "$ours" "$workload" "$encoding" "$count" "$dir/out.cgm")
        read -r bytes read_bytes data_bytes <<<"$sizes"
        [ -n "$data_bytes" ] || { echo "compare.sh: $ours printed no bytes, data_kib and read_kib" >&2; exit 1; }
        rm -f "$dir/out.cgm"
        if [ -n "$before" ]; then
          run "$dest" "$workload" "$encoding" before "$round" "$before" "$workload" "$encoding" "$count" "$dir/before.cgm" >/dev/null
          rm -f "$dir/before.cgm"
        fi
        if [ -n "$peer" ] && [ "$workload" != cells ]; then
          run "$dest" "$workload" "$encoding" libplot "$round" "$peer" "$workload" "$encoding" "$count" "$dir/peer.cgm" >/dev/null
          rm -f "$dir/peer.cgm"
        fi
        run "$dest" "$workload" "$encoding" limit "$round" "$limit" "$bytes" "$dir/limit.out" >/dev/null
        rm -f "$dir/limit.out"
        run "$dest" "$workload" "$encoding" floor "$round" "$limit" "$bytes" "$dir/floor.out" 0 "$read_bytes" "$data_bytes" >/dev/null
        rm -f "$dir/floor.out"
      done
    done
  done
done

# The tables, from the run lines.
table=$(awk -v n="$n" -v points="$points" -v cells="$cells" -v runs="$runs" -v before="$before" '
function median(list,   a, k, m) {
  m = split(list, a, " ")
  for (k = 2; k <= m; k++) { v = a[k]; j = k - 1; while (j > 0 && a[j] > v) { a[j + 1] = a[j]; j-- } a[j + 1] = v }
  return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
}
function lo(list,   a, k, m, r) { m = split(list, a, " "); r = a[1]; for (k = 2; k <= m; k++) if (a[k] < r) r = a[k]; return r }
function hi(list,   a, k, m, r) { m = split(list, a, " "); r = a[1]; for (k = 2; k <= m; k++) if (a[k] > r) r = a[k]; return r }
function cell(key) { return key in times ? sprintf("%.4f [%.4f-%.4f]", median(times[key]), lo(times[key]), hi(times[key])) : "none" }
/^#/ { next }
{
  key = $1 " " $2 " " $3 " " $4
  times[key] = (key in times ? times[key] " " : "") $6
  t[key " " $5] = $6
  if ($4 == "cgm-bench") bytes[$1 " " $2 " " $3] = $7
  if (!($1 " " $2 " " $3 in seen)) { seen[$1 " " $2 " " $3] = 1; order[++cases] = $1 " " $2 " " $3 }
}
END {
  for (c = 1; c <= cases; c++) {
    split(order[c], f, " ")
    if (f[1] != dest) {
      dest = f[1]
      printf "\n%s: N=%s, points N=%s, cells N=%s (4096 x 4096); %s runs; median [min-max] seconds of the drawing calls\n",
        dest == "shm" ? "into tmpfs (/dev/shm)" : "onto disk", n, points, cells, runs
      printf "%-7s %-7s %12s  %-24s %-24s %-24s %-24s %-24s %-18s %-18s%s\n", "work", "enc", "bytes", "cgm-bench", "libplot", "limit", "floor", "x libplot", "x limit", "x floor", before ? "  x before" : ""
    }
    ours = order[c] " cgm-bench"; peer = order[c] " libplot"; lim = order[c] " limit"; flo = order[c] " floor"; old = order[c] " before"
    vs_peer = "none"; vs_limit = "none"; vs_floor = "none"; vs_old = ""
    if (old in times) {
      rl = ""; for (r = 1; r <= runs; r++) if ((ours " " r) in t && (old " " r) in t) rl = rl " " t[ours " " r] / t[old " " r]
      vs_old = sprintf("  %.2f [%.2f-%.2f]", median(times[ours]) / median(times[old]), lo(rl), hi(rl))
    }
    if (peer in times) {
      rl = ""; for (r = 1; r <= runs; r++) if ((ours " " r) in t && (peer " " r) in t) rl = rl " " t[peer " " r] / t[ours " " r]
      vs_peer = sprintf("%.1fx faster [%.1f-%.1f]", median(times[peer]) / median(times[ours]), lo(rl), hi(rl))
    }
    if (lim in times) {
      rl = ""; for (r = 1; r <= runs; r++) if ((ours " " r) in t && (lim " " r) in t) rl = rl " " t[ours " " r] / t[lim " " r]
      vs_limit = sprintf("%.2f [%.2f-%.2f]", median(times[ours]) / median(times[lim]), lo(rl), hi(rl))
    }
    if (flo in times) {
      rl = ""; for (r = 1; r <= runs; r++) if ((ours " " r) in t && (flo " " r) in t) rl = rl " " t[ours " " r] / t[flo " " r]
      vs_floor = sprintf("%.2f [%.2f-%.2f]", median(times[ours]) / median(times[flo]), lo(rl), hi(rl))
    }
    printf "%-7s %-7s %12s  %-24s %-24s %-24s %-24s %-24s %-18s %-18s%s\n", f[2], f[3], bytes[order[c]], cell(ours), cell(peer), cell(lim), cell(flo), vs_peer, vs_limit, vs_floor, vs_old
  }
}' "$results")
echo "$table" | sed 's/^/# /' >>"$results"
echo "$table"
echo
echo "every run: $results"
