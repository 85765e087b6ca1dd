#!/usr/bin/env bash
# Demo: the risk metrics of hh_risk's sample inhalation study. Loads hh_metrics/sample/databases
# (what hh_metrics reads besides hh_risk's results and the residency database that hh_risk's sample
# ingestion study loaded), adds the selection tables to the results database, runs hh_metrics on
# its own control file and prints the metrics list it exported.
# $1: build directory, $2: repository root.
set -uo pipefail
build=$1; root=$2
sample=$root/hh_metrics/sample
results=demo_risk_inhalation
metrics=demo_risk_metrics
residency=demo_residency
sql() { MYSQL_PWD=$MYSQL_PASSWORD mariadb -u "$MYSQL_USER" "$@"; }
. "$root/scripts/demo.d/on_purpose.bash"

has_database() {
  [ "$(sql -N -e "select count(*) from information_schema.schemata where schema_name = '$1'")" = 1 ]
}
if ! has_database "$results"; then
  echo "--- $results is missing: hh_risk's sample inhalation study did not run"; exit 0
fi
# res_period lives beside ED_data, in the one residency database of the sample studies
# (hh_risk/sample/ingestion/demo_residency.sql): loading it anew here would take ED_data away from
# hh_risk's ingestion study.
if ! has_database "$residency"; then
  echo "--- $residency is missing: hh_risk's sample ingestion study did not load it"; exit 0
fi
for f in "$sample"/databases/*.sql; do
  db=$(basename "$f" .sql)
  sql -e "drop database if exists \`$db\`; create database \`$db\`" && sql "$db" < "$f" &&
    echo "loaded $db: $(sql -N -e "select count(*) from information_schema.tables where table_schema='$db'") tables"
done
sql "$results" < "$sample/selections.sql" && echo "added the selection tables to $results"

# The server writes the export into the one directory it may write files to; the control file
# that names it lives beside the server too, so that the demo runs on several servers at once.
export_file=$MYSQL_HOME/files/demo_metrics.txt
rm -f "$export_file"
work=$MYSQL_HOME/demo-metrics
mkdir -p "$work"
{ cat "$sample/control.txt"; echo "sim desc file=$export_file"; } > "$work/control.txt"

print_on_purpose "$sample/control.txt"
echo "--- hh_metrics control.txt"
(cd "$work" && "$build/hh_metrics/hh_metrics" control.txt)
echo "--- hh_metrics exit status: $?"

echo "--- tables and row counts of $metrics"
for table in $(sql -N -e "select table_name from information_schema.tables where table_schema = '$metrics' order by table_name"); do
  printf '  %-20s %s rows\n' "$table" "$(sql -N "$metrics" -e "select count(*) from \`$table\`")"
done
echo "--- the metrics list"
if [ -f "$export_file" ]; then
  tr -d '\r' < "$export_file" | awk -F'\t' '{ printf "  %3s %-9s %-4s %-8s %-20s %s\n", $1, $2, $3, $4, $6, $7 }'
else
  echo "  (no export: the run did not reach its end; the rows written to the metrics table:)"
  sql "$metrics" -N -e "select metric_num, metric_desc, genders, races, units, description from metrics order by metric_num" |
    awk -F'\t' '{ printf "  %3s %-9s %-4s %-8s %-20s %s\n", $1, $2, $3, $4, $5, $6 } END { if (NR == 0) print "  (none)" }'
fi
