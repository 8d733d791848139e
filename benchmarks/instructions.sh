#!/usr/bin/env bash
# Instructions per pair of the workload under callgrind, for the library, the
# library with inet_aton doing every conversion, and the floor; each figure is
# the difference between a run of ROUNDS and a run of none.
#   benchmarks/instructions.sh BUILD_DIR [ROUNDS]
set -euo pipefail
program=$1/benchmarks/netmask_instructions
rounds=${2:-2000}
pairs=$("$program" floor "$rounds" | cut -d ' ' -f 1)

collected() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" "$1" "$2" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

floor=
for mode in floor platform-only library; do
  per_pair=$(( ($(collected "$mode" "$rounds") - $(collected "$mode" 0)) / pairs ))
  [ -z "$floor" ] && floor=$per_pair
  printf '%-14s %6d instructions per pair, %s of the floor\n' "$mode" "$per_pair" \
    "$(awk -v a="$per_pair" -v b="$floor" 'BEGIN { printf "%.3f", a / b }')"
done
