-- Residency percentile database of the sample study: years at one home address by residency
-- percentile and the age at which the residency starts.
create table res_period (percentile varchar(5) not null, beg_age smallint not null, end_age smallint not null,
  res_per smallint not null, primary key (percentile, beg_age));
insert into res_period values
  ('mean', 0, 17, 9),  ('mean', 18, 29, 6),  ('mean', 30, 49, 11), ('mean', 50, 69, 15),
  ('50', 0, 17, 7),    ('50', 18, 29, 4),    ('50', 30, 49, 9),    ('50', 50, 69, 13),
  ('75', 0, 17, 12),   ('75', 18, 29, 9),    ('75', 30, 49, 17),   ('75', 50, 69, 22),
  ('90', 0, 17, 16),   ('90', 18, 29, 14),   ('90', 30, 49, 26),   ('90', 50, 69, 31),
  ('95', 0, 17, 18),   ('95', 18, 29, 18),   ('95', 30, 49, 32),   ('95', 50, 69, 36),
  ('99', 0, 17, 20),   ('99', 18, 29, 27),   ('99', 30, 49, 41),   ('99', 50, 69, 46);
