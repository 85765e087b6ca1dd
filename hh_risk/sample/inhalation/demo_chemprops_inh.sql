-- Chemical properties of the sample study: unit risk factors per ug/m3 and reference
-- concentrations in mg/m3. Acrolein has no unit risk factor; chemical 6 of the study has no row.
create table HHBenchmark (CAS varchar(20) not null, ChemName varchar(80), ChemURF double, ChemRFC double, primary key (CAS));
insert into HHBenchmark values
  ('71-43-2', 'Benzene', 7.8e-6, 0.03),
  ('50-00-0', 'Formaldehyde', 1.3e-5, 0.0098),
  ('106-99-0', '1,3-Butadiene', 3e-5, 0.002),
  ('107-02-8', 'Acrolein', 0, 2e-5),
  ('18540-29-9', 'Chromium (VI)', 0.012, 0.0001);
