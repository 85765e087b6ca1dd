#!/usr/bin/env bash
# Shows a few results of the sample ingestion study.
set -uo pipefail
sql() { MYSQL_PWD=$MYSQL_PASSWORD mariadb -u "$MYSQL_USER" demo_risk_ingestion "$@"; }
echo "--- cohorts as the run set them up"
sql -t -e "select cohort_num, cohort_age, cohort_type, ED_type, cohort_desc from cohort order by cohort_num"
echo "--- exposure-duration tags of the realizations"
sql -t -e "select * from MonteCarlo order by MC_iteration"
echo "--- largest cancer risk and hazard quotient by cohort and chemical, realization 1"
sql -t -e "select c.cohort_num, c.chemical_num, max(c.risk_value) max_cancer_risk,
             (select max(n.risk_value) from noncancer_risk n where n.MC_iteration = 1 and
              n.cohort_num = c.cohort_num and n.chemical_num = c.chemical_num) max_hazard_quotient
           from cancer_risk c where c.MC_iteration = 1
           group by c.cohort_num, c.chemical_num order by c.cohort_num, c.chemical_num"
echo "--- breast-milk margins of exposure of the adult farmer, realization 1, volume element 1"
sql -t -e "select year_num, chemical_num, BM_MOE from MOE where MC_iteration = 1 and VE_num = 1 order by recnum"
