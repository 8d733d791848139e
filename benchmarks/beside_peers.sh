#!/usr/bin/env bash
# Times netmask-check beside iprange and grepcidr (Debian's packages of
# those names) on the same random lists, written as plain CIDR, which the
# tools read alike. Each task runs RUNS times, the two tools in turn, with
# its output to a file; the tables show the fastest run of each, the ratio
# of the two, and the peak memory. Then netmask-check's own tasks, which
# have no peer. Exits 1 if a review of 1M rules takes more than 32 bytes a
# rule at its peak, or if netmask-check's allowed lines are not grepcidr's.
# With --update it also writes its tables into benchmarks/README.md.
# Needs GNU time.
#   benchmarks/beside_peers.sh [--update] BUILD_DIR [WORK_DIR]
#   NETMASK_BENCH_RUNS=N (5)   NETMASK_BENCH_LARGE=0 skips the 10M lists
set -euo pipefail
update=no
if [ "${1:-}" = --update ]; then
  update=yes
  shift
fi
build=$1
work=${2:-$(mktemp -d)}
runs=${NETMASK_BENCH_RUNS:-5}
large=${NETMASK_BENCH_LARGE:-1}
tool=$build/tools/netmask-check
make_rules=$build/benchmarks/make_rules
mkdir -p "$work"

lists() {
  [ -s "$work/changed-1m" ] && return 0
  "$make_rules" networks 1000000 1 >"$work/networks-1m"
  "$make_rules" networks 1000000 2 >"$work/other-1m"
  "$make_rules" changed 3 <"$work/networks-1m" >"$work/changed-1m"
  "$make_rules" hosts 1000000 4 >"$work/hosts-1m"
  "$make_rules" hosts 1000000 5 >"$work/addresses-1m"
  "$make_rules" networks 10000 7 >"$work/networks-10k"
  "$make_rules" networks 100000 8 >"$work/networks-100k"
}

# Runs COMMAND once, its output to OUT, and prints its wall time and its
# peak memory in KB. netmask-check exits 1 for what it finds, and grepcidr
# for no line found; only 2 is a failure here.
once() {
  local out=$1 status=0
  shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$out" || status=$?
  if [ "$status" -gt 1 ]; then
    echo "beside_peers.sh: exit status $status from: $*" >&2
    exit 2
  fi
  tail -n 1 "$work/time"
}

# The fastest of RUNS runs of netmask-check with the arguments OURS, and of
# PEER with THEIRS, and the largest peak of each: "SECONDS KB" twice. Each
# writes its output to its own file, ours-out and theirs-out.
best=()
measure_pair() {
  local ours_seconds=999 ours_kb=0 theirs_seconds=999 theirs_kb=0 s k
  for ((run = 0; run < runs; ++run)); do
    read -r s k < <(once "$work/ours-out" "$tool" "${ours[@]}")
    [ -n "${k:-}" ] || exit 2  # once said why
    ours_seconds=$(awk -v a="$ours_seconds" -v b="$s" 'BEGIN { print (b < a ? b : a) }')
    ((k > ours_kb)) && ours_kb=$k
    [ ${#theirs[@]} -eq 0 ] && continue
    read -r s k < <(once "$work/theirs-out" "$peer" "${theirs[@]}")
    [ -n "${k:-}" ] || exit 2
    theirs_seconds=$(awk -v a="$theirs_seconds" -v b="$s" 'BEGIN { print (b < a ? b : a) }')
    ((k > theirs_kb)) && theirs_kb=$k
  done
  best=("$ours_seconds" "$ours_kb" "$theirs_seconds" "$theirs_kb")
}

# A row of the table: TASK, the RULES it reads, or 0 where its memory is
# not the rules', and the memory goal: none (-); the peer's peak (1); each
# tool's peak above its own floor, OUR_FLOOR and THEIR_FLOOR in KB, the
# peak of the same run on empty input (floor); or 1.5 times the larger peak
# of the peer's run and of REVERSE, the same run with its two lists the
# other way round (1.5), whose time the peer's then includes, as both runs
# write what netmask-check's one does.
reverse=()
our_floor=0
their_floor=0
row() {
  local task=$1 rules=$2 goal=${3:--} reverse_s=0 reverse_kb=0
  measure_pair
  if [ ${#reverse[@]} -gt 0 ]; then
    read -r reverse_s reverse_kb < <(once "$work/theirs-out" "$peer" "${reverse[@]}")
  fi
  awk -v task="$task" -v n="$rules" -v os="${best[0]}" -v ok="${best[1]}" \
    -v ts="${best[2]}" -v tk="${best[3]}" -v goal="$goal" -v rs="$reverse_s" \
    -v rk="$reverse_kb" -v of="$our_floor" -v tf="$their_floor" 'BEGIN {
      per_rule = n > 0 ? sprintf(" (%.0f B a rule)", ok * 1024 / n) : ""
      ts += rs
      if (goal == "-") {
        aim = "-"
      } else if (goal == "floor") {
        aim = sprintf("%.1f MB above its floor of %.1f, against %.1f above %.1f, %s",
                      (ok - of) / 1024, of / 1024, (tk - tf) / 1024, tf / 1024,
                      ok - of <= tk - tf ? "met" : "not met")
      } else {
        limit = goal * (rk > tk ? rk : tk)
        aim = sprintf("%.1f MB, %s", limit / 1024, ok <= limit ? "met" : "not met")
      }
      printf "| %s | %.2f s, %.1f MB%s | %.2f s, %.1f MB | %.2f | %s |\n",
        task, os, ok / 1024, per_rule, ts, tk / 1024, (ts > 0 ? os / ts : 0), aim
    }'
}

lists
n=$work/networks-1m
tables=$work/tables.md
{
machine=$(awk -F ': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
# iprange --version exits 1, after printing its version.
iprange_version=$(iprange --version 2>&1 || true)
grepcidr_version=$(dpkg-query -W -f '${Version}' grepcidr 2>/dev/null || echo unknown)
echo "On $machine, with ${iprange_version%%$'\n'*} and grepcidr $grepcidr_version, the best of $runs runs:"
echo
echo "| task | netmask-check | iprange | time ratio | memory goal |"
echo "|---|---|---|---|---|"
peer=iprange
ours=(--summary-only -f "$n") theirs=("$n")
row "summary of 1M networks" 1000000
ours=(--summary-only -f "$work/hosts-1m") theirs=("$work/hosts-1m")
row "summary of 1M hosts" 1000000
if [ "$large" = 1 ]; then
  [ -s "$work/networks-10m" ] ||
    "$make_rules" networks 10000000 6 >"$work/networks-10m"
  ours=(--summary-only -f "$work/networks-10m") theirs=("$work/networks-10m")
  row "summary of 10M networks" 10000000
fi
ours=(--diff "$n" "$work/changed-1m") theirs=("$n" --except "$work/changed-1m")
reverse=("$work/changed-1m" --except "$n")
row "diff of 1M networks and a day's change (--except, both ways)" 2000000 1.5
ours=(--diff "$n" "$work/other-1m") theirs=("$n" --except "$work/other-1m")
reverse=("$work/other-1m" --except "$n")
row "diff of two unrelated lists of 1M (--except, both ways)" 2000000 1.5
reverse=()

# The addresses that a list allows, each line as it was read, as grepcidr
# writes the lines it matches.
echo
echo "| task | netmask-check --allowed-only --format=lines | grepcidr -f | time ratio | memory goal |"
echo "|---|---|---|---|---|"
peer=grepcidr
# Each tool's floor: its peak on an empty list and no address.
: >"$work/empty"
read -r _ our_floor < <(once "$work/ours-out" "$tool" --allowed-only \
  --format=lines -f "$work/empty" -A "$work/empty")
read -r _ their_floor < <(once "$work/theirs-out" "$peer" -f "$work/empty" "$work/empty")
for size in 10k 100k 1m; do
  ours=(--allowed-only --format=lines -f "$work/networks-$size" -A "$work/addresses-1m")
  theirs=(-f "$work/networks-$size" "$work/addresses-1m")
  row "1M addresses against ${size^^} networks" 0 floor
  if ! cmp -s "$work/ours-out" "$work/theirs-out"; then
    echo "beside_peers.sh: against $size networks, netmask-check's allowed lines are not grepcidr's" >&2
    exit 1
  fi
done

echo
echo "| netmask-check alone | time | peak memory |"
echo "|---|---|---|"
theirs=()
ours=(-f "$n")
measure_pair
review_bytes=$(awk -v k="${best[1]}" 'BEGIN { printf "%.0f", k * 1024 / 1000000 }')
echo "| review of 1M networks | ${best[0]} s | $((best[1] / 1024)) MB, $review_bytes B a rule |"
ours=(-f "$n" --addresses "$work/addresses-1m")
measure_pair
echo "| 1M addresses against 1M networks | ${best[0]} s | $((best[1] / 1024)) MB |"
# The maps, beside --summary-only of the same list, and the size of each;
# each map's goal is at most 1.5 times --summary-only's peak.
maps_of() {
  local list=$1 name=$2 format summary_kb=0
  for format in summary-only svg html; do
    if [ "$format" = summary-only ]; then
      ours=(--summary-only -f "$list")
    else
      ours=(--format="$format" -f "$list")
    fi
    measure_pair
    [ "$format" = summary-only ] && summary_kb=${best[1]}
    size=$(wc -c <"$work/ours-out")
    awk -v task="${ours[0]}" -v name="$name" -v s="${best[0]}" -v k="${best[1]}" \
      -v b="$size" -v base="$summary_kb" -v format="$format" 'BEGIN {
      goal = format == "summary-only" ? "-" : \
        sprintf("%.1f MB, %s", 1.5 * base / 1024, k <= 1.5 * base ? "met" : "not met")
      printf "| %s of %s | %s s | %d MB, %.1f KB written | %s |\n", task, name, s, k / 1024, b / 1024, goal
    }'
  done
}
echo
echo "| map | time | peak memory | memory goal |"
echo "|---|---|---|---|"
maps_of "$n" "1M networks"
if [ "$large" = 1 ]; then
  maps_of "$work/networks-10m" "10M networks"
fi
} >"$tables"
cat "$tables"

if [ "$update" = yes ]; then
  readme=$(dirname "$0")/README.md
  awk -v file="$tables" '
    $0 == "<!-- beside_peers.sh writes from here -->" {
      print; while ((getline line < file) > 0) print line; skip = 1; next
    }
    $0 == "<!-- to here -->" { skip = 0 }
    !skip { print }' "$readme" >"$readme.new"
  mv "$readme.new" "$readme"
fi

if [ "$review_bytes" -gt 32 ]; then
  echo "beside_peers.sh: the review of 1M rules took $review_bytes bytes a rule, more than 32" >&2
  exit 1
fi
