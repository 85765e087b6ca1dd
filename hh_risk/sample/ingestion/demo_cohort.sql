-- Input ingestion database of the sample study: three Monte Carlo realizations of the average
-- daily doses (mg/kg-day) of four chemicals through three pathways in two volume elements, over
-- time steps 1 to 10, for each age group; and the infant's dose through breast milk for the adult
-- cohorts.
create table chemical (chemical_num smallint not null, CAS varchar(20) not null, primary key (chemical_num));
insert into chemical values (1, '7440-38-2'), (2, '1746-01-6'), (3, '7439-97-6'), (4, '100-00-5');

create table pathway (pathway_num tinyint not null, pathway_desc varchar(60), primary key (pathway_num));
insert into pathway values (1, 'Soil ingestion'), (2, 'Drinking water'), (3, 'Home-grown produce');

-- Age codes: 0 infant, 1 ages 20 and over, 2 ages 12-19, 3 ages 6-11, 4 ages 1-5.
create table cohort (cohort_num tinyint not null, cohort_age tinyint, cohort_desc varchar(190), cohort_type char(2), ED_type varchar(7), primary key (cohort_num));
insert into cohort values
  (0, 0, 'Resident infant', 'R', '95'),
  (1, 4, 'Resident child, random residency', 'R', 'prob'),
  (2, 1, 'Adult farmer', 'F', '95'),
  (3, 0, 'Lifelong resident', 'R', 'lf');

create table cohortpath (cohort_num tinyint not null, pathway_num tinyint not null, primary key (cohort_num, pathway_num));
insert into cohortpath values (0, 1), (0, 2), (1, 1), (1, 3), (2, 1), (2, 2), (2, 3), (3, 2);

create table realization (real_num int not null, HE_ing_real_tag int, cudral_run_num bigint unsigned, primary key (real_num));
insert into realization values (1, 101, 9001), (2, 102, 9002), (3, 103, 9003);

create table ADDresults (real_num int not null, pathway_num tinyint not null, chemical_num smallint not null, VE_num mediumint not null, age_group tinyint not null, time_step smallint not null, ADDresults float not null, primary key (real_num, pathway_num, chemical_num, VE_num, age_group, time_step));
-- Doses grow with the time step, are larger for small children (per kg of body weight) and
-- differ by realization, pathway and volume element.
insert into ADDresults
  select r.n, p.n, c.base_chem, v.n, a.code, t.n,
         c.base * p.factor * a.factor * v.factor * (1 + 0.05 * t.n) * (0.8 + 0.2 * r.n)
  from (select 1 n union all select 2 union all select 3) r
  cross join (select 1 n, 1.0 factor union all select 2, 0.4 union all select 3, 0.7) p
  cross join (select 1 base_chem, 2e-4 base union all select 2, 3e-11 union all
              select 3, 4e-5 union all select 4, 1e-3) c
  cross join (select 1 n, 1.0 factor union all select 2, 0.3) v
  cross join (select 0 code, 2.5 factor union all select 4, 2.0 union all select 3, 1.5
              union all select 2, 1.2 union all select 1, 1.0) a
  cross join (select 1 n union all select 2 union all select 3 union all select 4 union all
              select 5 union all select 6 union all select 7 union all select 8 union all
              select 9 union all select 10) t;

create table breastmilk (real_num int not null, cohort_num tinyint not null, chemical_num smallint not null, VE_num mediumint not null, time_step smallint not null, infantADD float not null, primary key (real_num, cohort_num, chemical_num, VE_num, time_step));
insert into breastmilk
  select r.n, 2, 2, v.n, t.n, 2e-10 * v.factor * (1 + 0.1 * t.n) * (0.8 + 0.2 * r.n)
  from (select 1 n union all select 2 union all select 3) r
  cross join (select 1 n, 1.0 factor union all select 2, 0.3) v
  cross join (select 1 n union all select 2 union all select 3 union all select 4 union all
              select 5 union all select 6 union all select 7 union all select 8 union all
              select 9 union all select 10) t;
