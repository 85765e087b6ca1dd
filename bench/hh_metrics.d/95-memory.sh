# The memory of a run of every metric, cancer and noncancer, with every residency percentile and
# genders each, on the bench's study built with 1,000 home sectors and again with 8,000 (10
# facilities each): the peak resident memory of each metric's phase (from its progress line to the
# next) and of the whole run on both studies, what each phase adds to the memory held as it began,
# and the growth from 1,000 to 8,000 home sectors. With 20,000 persons (the default) the step
# fails, after printing the figures, when the whole run's peak is above 64 MB on either study or
# grows more than 1.2 times: what hh_metrics holds must not grow with a year's rows, the number of
# home sectors, or the chemical groups, genders, races and residency periods of a source group.
# Sourced by bench/hh_metrics, which documents what a step gets.

memory_keys=("individual res_percentile_lifetime=true" "individual res_percentile_mean=true"
  "individual res_percentile_median=true" "individual res_percentile_75=true"
  "individual res_percentile_90=true" "individual res_percentile_95=true"
  "individual res_percentile_99=true" rbf=true prd=true sci=true hbf=true phd=true gender=each)
limit_kb=$((64 * 1024))
limit_growth=1.2
sizes=(1000 8000)

# Each metric of the last run, in the order of its progress lines: its name, the peak resident
# memory of its phase and what the phase added to the memory held as it began (kB).
phase_figures() {
  local metric
  for metric in $(grep -P '\tCalculating ' "$HH_ERR" | cut -f2 | cut -d' ' -f2); do
    echo "$metric $(hh_peak_kb "$metric") $(hh_rise_kb "$metric")"
  done
}

growth() { if [[ $1 =~ ^[0-9]+$ && $2 =~ ^[0-9]+$ ]]; then echo "scale=2; $2 / $1" | bc; else echo none; fi; }
mb() { echo "scale=1; $1 / 1024" | bc; }

declare -A run_kb figures
for sectors in "${sizes[@]}"; do
  build_study "bench_s$sectors" 10 "$sectors"
  HH_CONTROL_BASE=$work/control_bench_s$sectors.txt run_hh_metrics "memory_s$sectors" "${memory_keys[@]}"
  if [ "$HH_STATUS" != 0 ]; then
    echo "hh_metrics failed on the study of $sectors home sectors:" >&2; cut -f2 "$HH_ERR" >&2; exit 1
  fi
  run_kb[$sectors]=$HH_PEAK_KB
  figures[$sectors]=$(phase_figures)
  read -r prd_rows prd_lt_rows phd_lt_rows < <(sql -N -e "select
    (select count(*) from bench_memory_s$sectors.prd), (select count(*) from bench_memory_s$sectors.prd_lt),
    (select count(*) from bench_memory_s$sectors.phd_lt)")
  printf '%s home sectors: %.2f s, %s prd rows, %s prd_lt rows, %s phd_lt rows; peak resident memory of' \
    "$sectors" "$HH_SECONDS" "$prd_rows" "$prd_lt_rows" "$phd_lt_rows"
  printf ' the whole run %s kB\n' "$HH_PEAK_KB"
done

# Each phase side by side: its peak at both sizes, the growth, and what it added at both sizes.
echo "peak resident memory per metric's phase, kB (${sizes[0]} / ${sizes[1]} home sectors, growth;" \
  "added as it ran at ${sizes[0]} / ${sizes[1]}):"
paste -d' ' <(echo "${figures[${sizes[0]}]}") <(echo "${figures[${sizes[1]}]}") |
  while read -r metric peak0 rise0 _ peak1 rise1; do
    printf '  %-10s %8s %8s  %5s   %8s %8s\n' "$metric" "$peak0" "$peak1" "$(growth "$peak0" "$peak1")" \
      "$rise0" "$rise1"
  done
printf 'every metric, %s persons: peak %s MB at %s home sectors, %s MB at %s: growth %s\n' "$persons" \
  "$(mb "${run_kb[${sizes[0]}]}")" "${sizes[0]}" "$(mb "${run_kb[${sizes[1]}]}")" "${sizes[1]}" \
  "$(growth "${run_kb[${sizes[0]}]}" "${run_kb[${sizes[1]}]}")"

if [ "$persons" != 20000 ]; then
  echo "the bounds (64 MB, growth $limit_growth) are set for 20000 persons: not checked"
  exit 0
fi
missed=0
for sectors in "${sizes[@]}"; do
  if [ "${run_kb[$sectors]}" -gt "$limit_kb" ]; then
    echo "the peak at $sectors home sectors, ${run_kb[$sectors]} kB, is above $limit_kb kB" >&2; missed=1
  fi
done
if [ "$(echo "${run_kb[${sizes[1]}]} > $limit_growth * ${run_kb[${sizes[0]}]}" | bc)" = 1 ]; then
  echo "the peak grows more than $limit_growth times from ${sizes[0]} to ${sizes[1]} home sectors" >&2
  missed=1
fi
exit $missed
