-- What the risk results database of the sample study needs before hh_metrics runs on it: the
-- selection tables, and the names of the Ombrel population and residency percentile databases,
-- which a study would otherwise carry in the control file of hh_risk.
create table sel_chemicals (chemical_num smallint not null, primary key (chemical_num));
insert into sel_chemicals values (1), (2), (3), (4), (5);
create table sel_SourceTypes (SourceTypeID smallint not null, primary key (SourceTypeID));
insert into sel_SourceTypes values (1), (2), (3);
create table sel_Facilities (FacilityID smallint not null, primary key (FacilityID));
insert into sel_Facilities values (10), (11), (20), (21), (22);
create table sel_StudyAreas (StudyAreaID smallint not null, primary key (StudyAreaID));
insert into sel_StudyAreas values (1), (2);
insert into control values ('ombrel pop database', 'demo_ombrel_pop'), ('ed database', 'demo_residency')
  on duplicate key update control_value = values(control_value);
