# The memory of the lifetime cancer risk (lcr) and the cancer incidence (sci), genders each, on the
# bench's study built with 10,000 home sectors and again with 20,000 (10 facilities each): the peak
# resident memory of the LCR phase, of the SCI phase and of the whole run on both, and the growth
# of each at twice the sectors. The run also writes what lcr switches on with it (pahq, hq_l,
# max7hq_l). With 20,000 persons (the default) the step fails, after printing the figures, when the
# whole run's peak at 10,000 sectors is above 64 MB or grows more than 1.2 times at 20,000: what
# hh_metrics holds must not grow with a year's rows or the number of home sectors. Sourced by
# bench/hh_metrics, which documents what a step gets.

memory_keys=("individual res_percentile_lifetime=true" sci=true gender=each)
limit_kb=$((64 * 1024))
limit_growth=1.2

declare -A lcr_kb sci_kb run_kb lcr_rise sci_rise
for sectors in 10000 20000; do
  build_study "bench_s$sectors" 10 "$sectors"
  HH_CONTROL_BASE=$work/control_bench_s$sectors.txt run_hh_metrics "memory_s$sectors" "${memory_keys[@]}"
  if [ "$HH_STATUS" != 0 ]; then
    echo "hh_metrics failed on the study of $sectors home sectors:" >&2; cut -f2 "$HH_ERR" >&2; exit 1
  fi
  lcr_kb[$sectors]=$(hh_peak_kb LCR); sci_kb[$sectors]=$(hh_peak_kb SCI); run_kb[$sectors]=$HH_PEAK_KB
  lcr_rise[$sectors]=$(hh_rise_kb LCR); sci_rise[$sectors]=$(hh_rise_kb SCI)
  read -r lcr_rows sci_rows < <(sql -N -e "select (select count(*) from bench_memory_s$sectors.lcr),
    (select count(*) from bench_memory_s$sectors.sci)")
  printf '%s home sectors: %.2f s, %s lcr rows, %s sci rows; peak resident memory: LCR %s kB (%s kB above' \
    "$sectors" "$HH_SECONDS" "$lcr_rows" "$sci_rows" "${lcr_kb[$sectors]}" "${lcr_rise[$sectors]}"
  printf ' its start), SCI %s kB (%s kB above its start),' "${sci_kb[$sectors]}" "${sci_rise[$sectors]}"
  printf ' whole run %s kB\n' "${run_kb[$sectors]}"
done

growth() { if [[ $1 =~ ^[0-9]+$ && $2 =~ ^[0-9]+$ ]]; then echo "scale=2; $2 / $1" | bc; else echo none; fi; }
mb() { echo "scale=1; $1 / 1024" | bc; }
printf 'cancer metrics memory, %s persons: peak %s MB at 10000 home sectors, %s MB at 20000: growth %s' \
  "$persons" "$(mb "${run_kb[10000]}")" "$(mb "${run_kb[20000]}")" "$(growth "${run_kb[10000]}" "${run_kb[20000]}")"
printf ' (LCR %s, SCI %s)\n' "$(growth "${lcr_kb[10000]}" "${lcr_kb[20000]}")" \
  "$(growth "${sci_kb[10000]}" "${sci_kb[20000]}")"

if [ "$persons" != 20000 ]; then
  echo "the bounds (64 MB, growth 1.2) are set for 20000 persons: not checked"
  exit 0
fi
missed=0
if [ "${run_kb[10000]}" -gt "$limit_kb" ]; then
  echo "the peak at 10000 home sectors, ${run_kb[10000]} kB, is above $limit_kb kB" >&2; missed=1
fi
if [ "$(echo "${run_kb[20000]} > $limit_growth * ${run_kb[10000]}" | bc)" = 1 ]; then
  echo "the peak grows more than $limit_growth times at twice the home sectors" >&2; missed=1
fi
exit $missed
