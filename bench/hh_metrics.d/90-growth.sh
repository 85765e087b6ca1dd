# The growth of a run of every metric when the study has twice the facilities and home sectors: the
# run of every metric on the default study (10 facilities, 1000 home sectors) and on the same study
# built with 20 facilities and 2000 home sectors, their times side by side and the growth of the
# whole run. Sourced by bench/hh_metrics, which documents what a step gets.

# Each metric of the last run, in the order of its progress lines: its name, seconds and peak
# resident memory (kB).
metric_figures() {
  local metric
  for metric in $(grep -P '\tCalculating ' "$HH_ERR" | cut -f2 | cut -d' ' -f2); do
    echo "$metric $(metric_seconds "$metric") $(hh_peak_kb "$metric")"
  done
}

every_metric_run
base_seconds=$HH_SECONDS; base_peak=$HH_PEAK_KB; base_figures=$(metric_figures)
build_study bench2 20 2000
HH_CONTROL_BASE=$work/control_bench2.txt run_hh_metrics every2 "${every_metric_keys[@]}"
if [ "$HH_STATUS" != 0 ]; then
  echo "hh_metrics failed with every metric on the larger study:" >&2; cut -f2 "$HH_ERR" >&2; exit 1
fi

# Each metric's seconds and peak memory in both runs, by their progress lines.
echo "seconds and peak memory (kB) per metric (10 facilities, 1000 sectors / 20 facilities, 2000 sectors):"
paste -d' ' <(echo "$base_figures") <(metric_figures) |
  awk '{ printf "  %-10s %8.2f %8.2f   %8s %8s\n", $1, $2, $5, $3, $6 }'
printf 'every metric, %s persons: %.2f s with 10 facilities and 1000 sectors, %.2f s with 20 and 2000:' \
  "$persons" "$base_seconds" "$HH_SECONDS"
printf ' growth %.2f (peak memory %s kB / %s kB)\n' "$(echo "$HH_SECONDS / $base_seconds" | bc -l)" \
  "$base_peak" "$HH_PEAK_KB"
