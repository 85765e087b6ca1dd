#!/usr/bin/env bash
# Demo: loads the bundled sample databases and runs hh_risk on the bundled control file.
set -uo pipefail
build=$1; root=$2
sample=$root/hh_risk/sample
sql() { MYSQL_PWD=$MYSQL_PASSWORD mariadb -u "$MYSQL_USER" "$@"; }

for f in "$sample"/*.sql; do
  db=$(basename "$f" .sql)
  sql -e "drop database if exists \`$db\`; create database \`$db\`"
  sql "$db" < "$f"
  echo "loaded sample database $db"
done

echo "--- hh_risk $sample/control.txt"
(cd "$sample" && "$build/hh_risk/hh_risk" control.txt)
echo "--- hh_risk exit status: $?"

for db in demo_risk_inhalation demo_risk_ingestion; do
  echo "--- tables and row counts of $db"
  sql -N -e "select table_name, table_rows from information_schema.tables where table_schema = '$db' order by table_name" 2>/dev/null |
    while read -r table _; do
      printf '  %-20s %s rows\n' "$table" "$(sql -N "$db" -e "select count(*) from \`$table\`")"
    done
done
