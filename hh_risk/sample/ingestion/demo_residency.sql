-- Residency periods of the sample ingestion study: exposure durations in years by ED tag, cohort
-- type, ED type and the last age of the age bracket, for each of the tags 1 to 9999 that a random
-- draw can give (one tag serves every cohort of a realization). The "95" rows hold the 95th
-- percentile periods, the same for every tag; the "prob" rows a period drawn for each tag.
create table ED_data (ED_tag smallint not null, cohort_type char(2) not null, ED_type varchar(7) not null, end_age tinyint not null, ED_cancer_value float not null, primary key (ED_tag, cohort_type, ED_type, end_age));
set max_recursive_iterations = 10000;
create temporary table tags as
  with recursive s(n) as (select 1 union all select n + 1 from s where n < 9999) select n from s;
insert into ED_data
  select n, b.cohort_type, b.ED_type, b.end_age, b.years from tags
  cross join (select 'R' cohort_type, '95' ED_type, 0 end_age, 8 years
              union all select 'R', '95', 19, 12
              union all select 'R', '95', 100, 9
              union all select 'F', '95', 100, 6) b;
insert into ED_data select n, 'R', 'prob', 5, 2 + n % 7 from tags;
