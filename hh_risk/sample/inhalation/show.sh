#!/usr/bin/env bash
# A few results of the sample inhalation study: risk rows per chemical and the highest risks.
set -uo pipefail
sql() { MYSQL_PWD=$MYSQL_PASSWORD mariadb -u "$MYSQL_USER" demo_risk_inhalation --table "$@"; }
echo "--- cancer risk and hazard rows per chemical"
sql -e "select c.chemical_num, c.ChemName,
          (select count(*) from cancer_risk r where r.chemical_num = c.chemical_num) as cancer_rows,
          (select count(*) from noncancer_risk r where r.chemical_num = c.chemical_num) as hazard_rows
        from chemicals c order by c.chemical_num"
echo "--- the five highest annual cancer risks of one exposure record"
sql -e "select r.person_num, r.year_num, r.hsect, s.SourceTypeName, c.ChemName, r.risk_value
        from cancer_risk r join chemicals c using (chemical_num)
          join SourceTypes s using (SourceTypeID)
        order by r.risk_value desc, r.recnum limit 5"
echo "--- total hazard quotient of the three most exposed persons in year 1"
sql -e "select person_num, hsect, round(sum(risk_value), 4) as hazard_index
        from noncancer_risk where year_num = 1
        group by person_num, hsect order by hazard_index desc, person_num limit 3"
