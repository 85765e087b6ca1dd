#!/usr/bin/env bash
# Demo: for each bundled sample study of hh_risk, loads its databases, says which messages the study
# provokes on purpose, runs hh_risk on its control file and shows the results databases it made.
set -uo pipefail
build=$1; root=$2
sql() { MYSQL_PWD=$MYSQL_PASSWORD mariadb -u "$MYSQL_USER" "$@"; }
. "$root/scripts/demo.d/on_purpose.bash"

for study in "$root"/hh_risk/sample/*/; do
  study=${study%/}
  echo "--- sample study $(basename "$study")"
  for f in "$study"/*.sql; do
    db=$(basename "$f" .sql)
    sql -e "drop database if exists \`$db\`; create database \`$db\`" && sql "$db" < "$f" &&
      echo "loaded $db: $(sql -N -e "select count(*) from information_schema.tables where table_schema='$db'") tables"
  done

  print_on_purpose "$study/control.txt"
  echo "--- hh_risk control.txt"
  (cd "$study" && "$build/hh_risk/hh_risk" control.txt)
  echo "--- hh_risk exit status: $?"

  for db in $(sed -n 's/\r$//; s/^risk database \(micro\|cohort\)=//Ip' "$study/control.txt"); do
    echo "--- tables and row counts of $db"
    for table in $(sql -N -e "select table_name from information_schema.tables where table_schema = '$db' order by table_name"); do
      printf '  %-20s %s rows\n' "$table" "$(sql -N "$db" -e "select count(*) from \`$table\`")"
    done
  done
  # A study may show a few of its own results.
  if [ -x "$study/show.sh" ]; then "$study/show.sh"; fi
done
