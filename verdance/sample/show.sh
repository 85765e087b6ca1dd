#!/usr/bin/env bash
# A few results of the sample ecological risk run: rows and highest hazard quotient per
# benchmark, and the benchmarks exceeded (HQ above 1) with their names.
set -uo pipefail
sql() { MYSQL_PWD=$MYSQL_PASSWORD mariadb -u "$MYSQL_USER" demo_er_output --table "$@"; }
echo "--- time steps and highest hazard quotient per volume element, compartment and benchmark"
sql -e "select r.VEID, r.CompID, r.AbbrevBM, r.BenchmarkID, r.CAS, count(*) as time_steps,
          max(r.HQ) as max_HQ
        from Results r group by r.VEID, r.CompID, r.AbbrevBM, r.BenchmarkID, r.CAS
        order by r.VEID, r.CompID, r.AbbrevBM, r.BenchmarkID"
echo "--- benchmarks exceeded: hours with HQ above 1"
sql -e "select v.VEName, c.CompName, rc.Receptor_Name, ch.name as chemical, b.BenchmarkName,
          count(*) as hours_above_1, max(r.HQ) as max_HQ
        from Results r join tblER_VENames v using (VEID) join tblER_CompNames c using (CompID)
          join tblER_ReceptorNames rc using (Receptor_ID) join tblER_ChemicalNames ch using (CAS)
          join tblER_BMNames b using (BenchmarkID, AbbrevBM)
        where r.HQ > 1 group by v.VEName, c.CompName, rc.Receptor_Name, ch.name, b.BenchmarkName
        order by max_HQ desc"
