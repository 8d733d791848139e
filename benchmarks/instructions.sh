#!/usr/bin/env bash
# Counts the instructions of allow_netmask under callgrind and holds them to
# the ceilings of benchmarks/ceilings, for one compiler's build:
#   benchmarks/instructions.sh BUILD_DIR COMPILER RESULTS [ROUNDS]
# COMPILER names the ceilings' column (gcc or clang), or is - for a build
# that no ceiling applies to, whose figures are only written. RESULTS gets one line
# a figure, "NAME VALUE CANONICAL", which benchmarks/tables.sh turns into the
# tables of benchmarks/README.md. Each figure is the difference between a
# run of ROUNDS and a run of none, so that start-up is left out. Exits 1 when
# a figure is over its ceiling, or a form costs more than form_ratio times
# the canonical form of its lengths. A form compared with the floor of its
# own texts, FORM/floor, is its ratio to it, with the floor's count.
set -euo pipefail
here=$(dirname "$0")
program=$1/benchmarks/netmask_instructions
compiler=$2
results=$3
rounds=${4:-20}
quoted_size=65536

collected() {
  local log
  log=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" \
    "$program" "$@" >/dev/null
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log"
  rm -f "$log"
}

# Instructions of ROUNDS_ runs of the command's work, over COUNT, to two
# places.
per() {
  local count=$1 rounds_=$2
  shift 2
  local with without
  with=$(collected "$@" "$rounds_")
  without=$(collected "$@" 0)
  awk -v a="$with" -v b="$without" -v n="$count" \
    'BEGIN { printf "%.2f", (a - b) / n }'
}

ceiling() {
  local column
  column=$([ "$compiler" = clang ] && echo 3 || echo 2)
  awk -v name="$1" -v c="$column" '$1 == name { print $c }' "$here/ceilings"
}

: >"$results"
over=0
check() {
  local name=$1 value=$2 canonical=${3:--} limit
  printf '%s %s %s\n' "$name" "$value" "$canonical" >>"$results"
  if [ "$compiler" = - ]; then
    printf '%-24s %8s\n' "$name" "$value"
    return
  fi
  limit=$(ceiling "$name")
  if [ -z "$limit" ]; then
    echo "$name: $value, with no ceiling in benchmarks/ceilings" >&2
    over=1
  elif awk -v v="$value" -v l="$limit" 'BEGIN { exit !(v > l) }'; then
    printf '%-24s %8s  over its ceiling of %s\n' "$name" "$value" "$limit"
    over=1
  else
    printf '%-24s %8s  (ceiling %s)\n' "$name" "$value" "$limit"
  fi
}

while read -r workload pairs; do
  floor=$(per "$((pairs * rounds))" "$rounds" floor "$workload")
  library=$(per "$((pairs * rounds))" "$rounds" library "$workload")
  printf '%s %s -\n' "floor/$workload" "$floor" >>"$results"
  check "workload/$workload" \
    "$(awk -v a="$library" -v b="$floor" 'BEGIN { printf "%.3f", a / b }')"
  printf '%s %s -\n' "instructions/$workload" "$library" >>"$results"
  # The same pairs, by a rule that netmask.hpp read once, of a peer given
  # as accept gives it.
  check "companion/$workload" \
    "$(per "$((pairs * rounds))" "$rounds" companion "$workload")"
done < <("$program" workloads)

# A peer that no rule of a list allows, by first_allowing, by its C face
# netmask_list_first_allowing, by the scan of the list's rules that its
# index replaced, and, but for the longest list, by a host's loop over
# allow_netmask: instructions per peer.
for count in 10 1000 100000; do
  hows="first_allowing c_face linear"
  [ "$count" -le 1000 ] && hows="$hows host_loop"
  for how in $hows; do
    check "$how/$count" "$(per "$rounds" "$rounds" list "$how" "$count")"
  done
done

form_rounds=$((rounds * 16))
form_ratio=$(ceiling form_ratio)
declare -A per_call
while read -r form canonical; do
  per_call[$form]=$(per "$form_rounds" "$form_rounds" form "$form" | cut -d . -f 1)
  check "$form" "${per_call[$form]}" "$canonical"
  if [ "$canonical" = floor ]; then
    # Against the floor of its own texts, each held to a ceiling of its own.
    per_call[$form/floor]=$(per "$form_rounds" "$form_rounds" form_floor "$form" | cut -d . -f 1)
    check "$form/floor" "$(awk -v a="${per_call[$form]}" -v b="${per_call[$form/floor]}" \
      'BEGIN { printf "%.2f", a / b }')" "${per_call[$form/floor]}"
  elif [ "$canonical" != - ] && [ "$compiler" != - ]; then
    ratio=$(awk -v a="${per_call[$form]}" -v b="${per_call[$canonical]}" \
      'BEGIN { printf "%.2f", a / b }')
    if awk -v r="$ratio" -v l="$form_ratio" 'BEGIN { exit !(r > l) }'; then
      printf '%-24s %8s  of %s, over %s\n' "" "$ratio" "$canonical" "$form_ratio"
      over=1
    fi
  fi
done < <("$program" forms)

quote_rounds=$((rounds < 20 ? rounds : 20))
for kind in plain escaped; do
  check "quote/$kind" "$(per "$((quote_rounds * quoted_size))" \
    "$quote_rounds" quote "$kind")"
done
exit "$over"
