-- Chemical properties for the risk metrics of the sample study: the unit risk factors (per ug/m3)
-- and reference concentrations (mg/m3) of hh_risk's sample, with weights of evidence, target
-- organs and critical effects.
create table HHBenchmark (CAS varchar(20) not null, ChemName varchar(80), ChemURF double, WOE_Inh smallint, ChemRFC double, primary key (CAS));
insert into HHBenchmark values
  ('71-43-2', 'Benzene', 7.8e-6, 1, 0.03),
  ('50-00-0', 'Formaldehyde', 1.3e-5, 2, 0.0098),
  ('106-99-0', '1,3-Butadiene', 3e-5, 1, 0.002),
  ('107-02-8', 'Acrolein', 0, 0, 2e-5),
  ('18540-29-9', 'Chromium (VI)', 0.012, 1, 0.0001);

create table hheffects (CAS varchar(20) not null, TargetOrgan_ID smallint not null, BenchmarkType varchar(4) not null,
  Critical_Effect varchar(100), Benchmark_Src varchar(20), primary key (CAS, BenchmarkType, TargetOrgan_ID));
insert into hheffects values
  ('71-43-2', 2, 'rfc', 'Decreased lymphocyte count', 'IRIS'),
  ('50-00-0', 1, 'rfc', 'Nasal irritation', 'ATSDR'),
  ('106-99-0', 3, 'rfc', 'Ovarian atrophy', 'IRIS'),
  ('107-02-8', 1, 'rfc', 'Nasal lesions', 'IRIS'),
  ('18540-29-9', 1, 'rfc', 'Lung and nasal effects', 'IRIS');

create table woe_codes (WOE_ID smallint not null, WOE_Desc varchar(30), primary key (WOE_ID));
insert into woe_codes values (1, 'Known human carcinogen'), (2, 'Probable human carcinogen');

create table organ_codes (TargetOrgan_ID smallint not null, TargetOrgan_Desc varchar(20), primary key (TargetOrgan_ID));
insert into organ_codes values (1, 'Respiratory'), (2, 'Immunological'), (3, 'Reproductive');
