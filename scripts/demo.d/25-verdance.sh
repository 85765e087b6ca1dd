#!/usr/bin/env bash
# Demo: loads the bundled three-database sample of Verdance (Cudral results, ecological effects,
# ER output with its input tables), says which message it provokes on purpose, runs the screening
# analysis on it and shows what it wrote.
set -uo pipefail
build=$1; root=$2
sample=$root/verdance/sample
sql() { MYSQL_PWD=$MYSQL_PASSWORD mariadb -u "$MYSQL_USER" "$@"; }
. "$root/scripts/demo.d/on_purpose.bash"

for f in "$sample"/*.sql; do
  db=$(basename "$f" .sql)
  sql -e "drop database if exists \`$db\`; create database \`$db\`" && sql "$db" < "$f" &&
    echo "loaded $db: $(sql -N -e "select count(*) from information_schema.tables where table_schema='$db'") tables"
done

print_on_purpose "$sample/control.txt"
echo "--- Verdance (control.txt of the sample)"
(cd "$sample" && "$build/verdance/Verdance")
echo "--- Verdance exit status: $?"

echo "--- tables and row counts of demo_er_output"
for table in $(sql -N -e "select table_name from information_schema.tables where table_schema = 'demo_er_output' order by table_name"); do
  printf '  %-22s %s rows\n' "$table" "$(sql -N demo_er_output -e "select count(*) from \`$table\`")"
done
"$sample/show.sh"
