#!/usr/bin/env bash
# Instructions per pair of the workload under callgrind, for the library and
# the floor; then for each form of the workload's table, with a form that is
# no canonical quad against its canonical counterpart, and per byte that a
# failing call quotes. Each
# figure is the difference between a run of ROUNDS and a run of none.
#   benchmarks/instructions.sh BUILD_DIR [ROUNDS]
set -euo pipefail
program=$1/benchmarks/netmask_instructions
rounds=${2:-2000}
pairs=$("$program" floor "$rounds" | cut -d ' ' -f 1)
quoted_size=65536

collected() {
  local log
  log=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" \
    "$program" "$@" >/dev/null
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log"
  rm -f "$log"
}

# The instructions of ROUNDS runs of the command's work, over COUNT.
per() {
  local count=$1 rounds_=$2
  shift 2
  echo $(( ($(collected "$@" "$rounds_") - $(collected "$@" 0)) / count ))
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

floor=
for mode in floor library; do
  per_pair=$(per "$pairs" "$rounds" "$mode")
  [ -z "$floor" ] && floor=$per_pair
  printf '%-16s %6d instructions per pair, %s of the floor\n' "$mode" \
    "$per_pair" "$(ratio "$per_pair" "$floor")"
done

form_rounds=$(( rounds * 16 ))
declare -A per_call
while read -r form canonical; do
  per_call[$form]=$(per "$form_rounds" "$form_rounds" form "$form")
  if [ "$canonical" = - ]; then
    printf '%-16s %6d instructions per call\n' "$form" "${per_call[$form]}"
  else
    printf '%-16s %6d instructions per call, %s of %s\n' "$form" \
      "${per_call[$form]}" "$(ratio "${per_call[$form]}" "${per_call[$canonical]}")" \
      "$canonical"
  fi
done < <("$program" forms)

quote_rounds=$(( rounds < 20 ? rounds : 20 ))
for kind in plain escaped; do
  per_byte=$(per "$(( quote_rounds * quoted_size / 100 ))" "$quote_rounds" quote "$kind")
  printf 'quote, %-9s %6s instructions per byte\n' "$kind" \
    "$(awk -v n="$per_byte" 'BEGIN { printf "%.2f", n / 100 }')"
done
