#!/usr/bin/env bash
# The tables of benchmarks/README.md, from the results that
# benchmarks/instructions.sh wrote for each compiler, and for each again
# with NETMASK_OUT_OF_LINE empty (the bench-inlined presets):
#   benchmarks/tables.sh GCC CLANG GCC_INLINED CLANG_INLINED   prints them
#   benchmarks/tables.sh --update GCC CLANG GCC_INLINED CLANG_INLINED
#                                     writes them into benchmarks/README.md
set -euo pipefail
update=no
if [ "${1:-}" = --update ]; then
  update=yes
  shift
fi
gcc_results=$1
clang_results=$2
gcc_inlined=$3
clang_inlined=$4

value() { awk -v name="$1" '$1 == name { print $2 }' "$2"; }
# The same, or - for a figure that is not measured.
value_or_dash() {
  local found
  found=$(value "$1" "$2")
  echo "${found:--}"
}

tables() {
  echo "| workload | gcc 12: instructions per pair | of the floor | clang 14: instructions per pair | of the floor |"
  echo "|---|---|---|---|---|"
  local workload
  for workload in $(awk '$1 ~ /^workload\// { sub("workload/", "", $1); print $1 }' "$gcc_results"); do
    printf '| %s | %s (floor %s) | %s | %s (floor %s) | %s |\n' "$workload" \
      "$(value "instructions/$workload" "$gcc_results")" \
      "$(value "floor/$workload" "$gcc_results" | cut -d . -f 1)" \
      "$(value "workload/$workload" "$gcc_results")" \
      "$(value "instructions/$workload" "$clang_results")" \
      "$(value "floor/$workload" "$clang_results" | cut -d . -f 1)" \
      "$(value "workload/$workload" "$clang_results")"
  done
  echo
  echo "| form | gcc 12 | clang 14 |"
  echo "|---|---|---|"
  awk 'NR == FNR { clang[$1] = $2; clang_floor[$1] = $3; next }
       { gcc[$1] = $2; gcc_floor[$1] = $3 }
       $1 ~ /\// { next }
       { canonical[$1] = $3; order[++n] = $1 }
       END {
         for (i = 1; i <= n; ++i) {
           name = order[i]
           f = name "/floor"
           if (canonical[name] == "-") {
             printf "| %s | %s | %s |\n", name, gcc[name], clang[name]
           } else if (canonical[name] == "floor") {
             printf "| %s (to two inet_aton of its texts) | %s (%s of %s) | %s (%s of %s) |\n",
                    name, gcc[name], gcc[f], gcc_floor[f], clang[name],
                    clang[f], clang_floor[f]
           } else {
             c = canonical[name]
             printf "| %s (to %s) | %s (%.2f) | %s (%.2f) |\n", name, c,
                    gcc[name], gcc[name] / gcc[c], clang[name],
                    clang[name] / clang[c]
           }
         }
       }' "$clang_results" "$gcc_results"
  echo
  echo "| netmask.hpp | gcc 12 | clang 14 | allow_netmask, gcc 12 | allow_netmask, clang 14 |"
  echo "|---|---|---|---|---|"
  local name
  for name in $(awk '$1 ~ /^companion\// { sub("companion/", "", $1); print $1 }' "$gcc_results"); do
    printf '| a pair of %s, a rule read once | %s | %s | %s | %s |\n' "$name" \
      "$(value "companion/$name" "$gcc_results")" "$(value "companion/$name" "$clang_results")" \
      "$(value "instructions/$name" "$gcc_results")" "$(value "instructions/$name" "$clang_results")"
  done
  for name in $(awk '$1 ~ /^first_allowing\// { sub("first_allowing/", "", $1); print $1 }' "$gcc_results"); do
    printf '| a peer against %s rules, first_allowing | %s | %s | %s | %s |\n' "$name" \
      "$(value "first_allowing/$name" "$gcc_results")" "$(value "first_allowing/$name" "$clang_results")" \
      "$(value_or_dash "host_loop/$name" "$gcc_results")" \
      "$(value_or_dash "host_loop/$name" "$clang_results")"
    printf '| a peer against %s rules, netmask_list_first_allowing | %s | %s | - | - |\n' "$name" \
      "$(value "c_face/$name" "$gcc_results")" "$(value "c_face/$name" "$clang_results")"
    printf '| a peer against %s rules, the scan that the index replaced | %s | %s | - | - |\n' "$name" \
      "$(value "linear/$name" "$gcc_results")" "$(value "linear/$name" "$clang_results")"
  done
  echo
  printf 'Quoting a byte that stands for itself: %s instructions with gcc, %s with clang; a byte written as `\\xNN`: %s and %s.\n' \
    "$(value quote/plain "$gcc_results")" "$(value quote/plain "$clang_results")" \
    "$(value quote/escaped "$gcc_results")" "$(value quote/escaped "$clang_results")"
  echo
  echo 'What `NETMASK_OUT_OF_LINE` buys: each count that differs in a build that defines it empty, which leaves every inlining to the compiler.'
  echo
  echo "| figure | gcc 12 | gcc 12, empty | clang 14 | clang 14, empty |"
  echo "|---|---|---|---|---|"
  awk 'FILENAME == ARGV[1] { gi[$1] = $2; next }
       FILENAME == ARGV[2] { ci[$1] = $2; next }
       FILENAME == ARGV[3] { c[$1] = $2; next }
       $1 !~ /^(floor|workload)\// {
         if ($2 != gi[$1] || c[$1] != ci[$1]) {
           printf "| %s | %s | %s | %s | %s |\n", $1, $2, gi[$1], c[$1], ci[$1]
         }
       }' "$gcc_inlined" "$clang_inlined" "$clang_results" "$gcc_results"
}

if [ "$update" = no ]; then
  tables
  exit 0
fi
readme=$(dirname "$0")/README.md
begin='<!-- tables.sh writes from here -->'
end='<!-- to here -->'
generated=$(mktemp)
tables >"$generated"
awk -v begin="$begin" -v end="$end" -v file="$generated" '
  $0 == begin { print; while ((getline line < file) > 0) print line; skip = 1; next }
  $0 == end { skip = 0 }
  !skip { print }' "$readme" >"$readme.new"
mv "$readme.new" "$readme"
rm -f "$generated"
