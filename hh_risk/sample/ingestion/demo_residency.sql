-- The residency database of the sample studies, which holds both of its tables as a study keeps
-- them: hh_risk's ingestion study reads ED_data (its "ED database"), and hh_metrics on the
-- inhalation study reads res_period (the "ed database" of hh_metrics/sample). The demo loads it
-- once, with this study, so that every sample runs again after it.
--
-- ED_data: exposure durations in years by ED tag, cohort type, ED type and the last age of the age
-- bracket, for each of the tags 1 to 9999 that a random draw can give (one tag serves every cohort
-- of a realization). The "95" rows hold the 95th percentile periods, the same for every tag; the
-- "prob" rows a period drawn for each tag.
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

-- res_period: years at one home address by residency percentile and the age at which the
-- residency starts.
create table res_period (percentile varchar(5) not null, beg_age smallint not null, end_age smallint not null,
  res_per smallint not null, primary key (percentile, beg_age));
insert into res_period values
  ('mean', 0, 17, 9),  ('mean', 18, 29, 6),  ('mean', 30, 49, 11), ('mean', 50, 69, 15),
  ('50', 0, 17, 7),    ('50', 18, 29, 4),    ('50', 30, 49, 9),    ('50', 50, 69, 13),
  ('75', 0, 17, 12),   ('75', 18, 29, 9),    ('75', 30, 49, 17),   ('75', 50, 69, 22),
  ('90', 0, 17, 16),   ('90', 18, 29, 14),   ('90', 30, 49, 26),   ('90', 50, 69, 31),
  ('95', 0, 17, 18),   ('95', 18, 29, 18),   ('95', 30, 49, 32),   ('95', 50, 69, 36),
  ('99', 0, 17, 20),   ('99', 18, 29, 27),   ('99', 30, 49, 41),   ('99', 50, 69, 46);
