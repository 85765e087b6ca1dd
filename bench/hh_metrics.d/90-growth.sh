# The growth of a run of every metric when the study has twice the facilities and home sectors: the
# run of every metric on the default study (10 facilities, 1000 home sectors) and on the same study
# built with 20 facilities and 2000 home sectors, their times side by side and the growth of the
# whole run. Sourced by bench/hh_metrics, which documents what a step gets.

every_metric_run
base_seconds=$HH_SECONDS; base_peak=$HH_PEAK_KB; base_err=$HH_ERR
build_study bench2 20 2000
HH_CONTROL_BASE=$work/control_bench2.txt run_hh_metrics every2 "${every_metric_keys[@]}"
if [ "$HH_STATUS" != 0 ]; then
  echo "hh_metrics failed with every metric on the larger study:" >&2; cut -f2 "$HH_ERR" >&2; exit 1
fi

# Each metric's seconds in both runs, by their progress lines.
echo "seconds per metric (10 facilities, 1000 sectors / 20 facilities, 2000 sectors):"
paste <(HH_ERR=$base_err; grep -P '\tCalculating ' "$HH_ERR" | cut -f2 | cut -d' ' -f2 |
          while read -r m; do echo "$m $(metric_seconds "$m")"; done) \
      <(grep -P '\tCalculating ' "$HH_ERR" | cut -f2 | cut -d' ' -f2 |
          while read -r m; do metric_seconds "$m"; done) |
  awk '{ printf "  %-10s %8.2f %8.2f\n", $1, $2, $3 }'
printf 'every metric, %s persons: %.2f s with 10 facilities and 1000 sectors, %.2f s with 20 and 2000:' \
  "$persons" "$base_seconds" "$HH_SECONDS"
printf ' growth %.2f (peak memory %s kB / %s kB)\n' "$(echo "$HH_SECONDS / $base_seconds" | bc -l)" \
  "$base_peak" "$HH_PEAK_KB"
