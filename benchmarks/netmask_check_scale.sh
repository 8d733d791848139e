#!/usr/bin/env bash
# Times netmask-check on 10k, 100k and 1M random distinct rules, and prints
# the time and peak memory per rule for each; the figures in CONTRIBUTING.md
# come from it. Needs GNU time (Debian's package time).
#   benchmarks/netmask_check_scale.sh NETMASK_CHECK [WORK_DIR]
set -euo pipefail
tool=$1
work=${2:-$(mktemp -d)}
mkdir -p "$work"

# Random networks and lengths from 8 to 32, host bits clear, each once.
rules() {
  awk -v count="$1" 'BEGIN {
    srand(20261224)
    while (made < count) {
      length_ = 8 + int(rand() * 25)
      value = int(rand() * 4294967296)
      block = 2 ^ (32 - length_)
      value = int(value / block) * block
      rule = sprintf("%d.%d.%d.%d/%d", int(value / 16777216) % 256,
                     int(value / 65536) % 256, int(value / 256) % 256,
                     value % 256, length_)
      if (!(rule in seen)) { seen[rule] = 1; print rule; ++made }
    }
  }'
}

printf '%-8s %8s %10s %14s %14s\n' rules seconds "peak KB" "us per rule" \
  "bytes per rule"
for count in 10000 100000 1000000; do
  file=$work/rules-$count
  rules "$count" >"$file"
  # netmask-check exits 1 for its warnings; only the figures count here.
  /usr/bin/time -f '%e %M' -o "$work/time-$count" "$tool" -f "$file" \
    >/dev/null || [ $? -eq 1 ]
  read -r seconds kilobytes < <(tail -n 1 "$work/time-$count")
  awk -v n="$count" -v s="$seconds" -v k="$kilobytes" 'BEGIN {
    printf "%-8d %8.2f %10d %14.2f %14.0f\n", n, s, k, s * 1e6 / n, k * 1024 / n
  }'
done
