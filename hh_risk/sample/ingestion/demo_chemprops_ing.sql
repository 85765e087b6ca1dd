-- Chemical properties of the sample ingestion study: oral cancer slope factors per mg/kg-day,
-- reference doses in mg/kg-day and, for chemicals that pass into breast milk, the infant's
-- benchmark dose. Chemical 4 of the study has no row.
create table HHBenchmark (CAS varchar(20) not null, ChemName varchar(80), ChemCSF float, ChemRFD float, ChemBM float, ChemBreastMilkExp tinyint, primary key (CAS));
insert into HHBenchmark values
  ('7440-38-2', 'Arsenic', 1.5, 0.0003, 0, 0),
  ('1746-01-6', '2,3,7,8-TCDD', 150000, 7e-10, 1e-9, 1),
  ('7439-97-6', 'Mercury', 0, 0.0001, 0, 0);
