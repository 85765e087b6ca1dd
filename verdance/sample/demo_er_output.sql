-- Sample ER output database as prepared before a run: where the inputs are, the compartments of
-- each volume element, the benchmarks assigned to them and the time steps each type is judged on.
create table input_databases (db_type varchar(20) not null, db_name varchar(64) not null,
  primary key (db_type, db_name));
insert into input_databases values ('cudral', 'demo_cudral'), ('effects', 'demo_eco_effects');

create table tblER_VE (VEID int not null, CompID int not null, VEName varchar(50),
  PAC varchar(50), primary key (VEID, CompID));
insert into tblER_VE values
  (1, 101, 'North meadow', 'Surface Soil'), (1, 103, 'North meadow', 'Surface Soil'),
  (1, 104, 'North meadow', 'Surface Soil'), (1, 105, 'North meadow', 'Surface Soil'),
  (1, 106, 'North meadow', 'Surface Soil'), (1, 107, 'North meadow', 'Surface Soil'),
  (2, 202, 'South orchard', 'Root Zone'), (2, 203, 'South orchard', 'Root Zone'),
  (2, 204, 'South orchard', 'Root Zone'), (2, 205, 'South orchard', 'Root Zone');

create table tblER_Comp (CompID int not null, AbbrevBM varchar(5) not null, BenchmarkID int not null,
  Receptor_ID int, primary key (CompID, AbbrevBM, BenchmarkID));
insert into tblER_Comp values
  (101, 'SOIL', 1, 1), (101, 'SOIL', 2, 2), (101, 'SOIL', 3, 1),
  (103, 'TW', 4, 3), (103, 'DW', 5, 3), (104, 'SED', 6, 4), (105, 'AIR', 7, 7),
  (106, 'D', 8, 5), (107, 'BB', 9, 6),
  (202, 'SOIL', 1, 1), (202, 'SOIL', 2, 2), (203, 'TW', 4, 3), (203, 'DW', 10, 3),
  (204, 'SED', 6, 4), (205, 'AIR', 7, 7);

create table tblER_Benchmarks (BenchmarkID int not null, BenchmarkName varchar(50), Benchmark double,
  Units varchar(50), AbbrevBM varchar(5) not null, Endpoint varchar(50), Effect varchar(50),
  IsUserDefined bool, Dist_Parameter_1 double, Dist_Parameter_2 double, Dist_Parameter_3 double,
  Dist_Parameter_4 double, Dist_Parameter_5 double, Receptor_ID int, CAS varchar(50),
  primary key (AbbrevBM, BenchmarkID));
insert into tblER_Benchmarks values
  (1, 'Cadmium, soil invertebrates', 1.4, '''mg/kg''', 'SOIL', 'Reproduction', 'Chronic', 0, 0, 0, 0, 0, 0, 1, '7440-43-9'),
  (2, 'Cadmium, terrestrial plants', 32, '''mg/kg'', ''mg/kg dw''', 'SOIL', 'Growth', 'Chronic', 0, 0, 0, 0, 0, 0, 2, '7440-43-9'),
  (3, 'Benzo[a]pyrene, soil invertebrates', 0.3, '''mg/kg''', 'SOIL', 'Survival', 'Chronic', 1, 0, 0, 0, 0, 0, 1, '50-32-8'),
  (4, 'Cadmium, total water, fish', 0.00025, '''mg/L''', 'TW', 'Survival', 'Chronic', 0, 0, 0, 0, 0, 0, 3, '7440-43-9'),
  (5, 'Mercury, dissolved water, fish', 0.00077, '''mg/L''', 'DW', 'Growth', 'Chronic', 0, 0, 0, 0, 0, 0, 3, '7439-97-6'),
  (6, 'Cadmium, sediment', 0.99, '''mg/kg''', 'SED', 'Community', 'Chronic', 0, 0, 0, 0, 0, 0, 4, '7440-43-9'),
  (7, 'Mercury, air, lichens', 0.005, '''ug/m3''', 'AIR', 'Growth', 'Acute', 0, 0, 0, 0, 0, 0, 7, '7439-97-6'),
  (8, 'Cadmium, vole dose', 0.77, '''mg/kg-d''', 'D', 'Reproduction', 'Chronic', 0, 0, 0, 0, 0, 0, 5, '7440-43-9'),
  (9, 'Mercury, robin diet body burden', 0.32, '''mg/kg''', 'BB', 'Reproduction', 'Chronic', 0, 0, 0, 0, 0, 0, 6, '7439-97-6'),
  -- A benchmark not yet set: the run says it ignores it.
  (10, 'Cadmium, dissolved water, fish', 0, '''mg/L''', 'DW', 'Survival', 'Chronic', 1, 0, 0, 0, 0, 0, 3, '7440-43-9');

create table tblER_Timesteps (AbbrevBM varchar(5) not null, TimeStepType varchar(10),
  BeginTimeStep varchar(30), EndTimeStep varchar(30), Duration int, TimeBasis varchar(7),
  primary key (AbbrevBM));
insert into tblER_Timesteps values
  ('SOIL', 'all', NULL, NULL, 1, 'avg'),
  ('TW', 'max', NULL, NULL, 1, 'avg'),
  ('DW', 'selected', '2001-07-01 06:00:00', '2001-07-01 18:00:00', 1, 'avg'),
  ('SED', 'last', NULL, NULL, 1, 'avg'),
  ('AIR', 'single', '2001-07-01 12:00:00', NULL, 1, 'avg'),
  ('D', 'all', NULL, NULL, 1, 'avg'),
  ('BB', 'all', NULL, NULL, 1, 'avg');
