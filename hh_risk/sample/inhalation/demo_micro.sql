-- Input inhalation database of the sample study (Ombrel layout): 300 persons in 20 home sectors,
-- six chemicals from three kinds of source, two years of annual average exposures (ug/m3).
-- Persons 50, 100, ..., 300 live in sector 99, which is not in `sectors`: they get no risk rows.
create table OutputUnits (Output varchar(15) not null, Units varchar(30) not null, primary key (Output));
insert into OutputUnits values ('AvgExp', 'ug/m3');

create table chemicals (chemical_num smallint not null, CAS varchar(20) not null, primary key (chemical_num));
insert into chemicals values (1, '71-43-2'), (2, '50-00-0'), (3, '106-99-0'), (4, '107-02-8'),
  (5, '18540-29-9'), (6, '000-00-0');

create table races (RaceID tinyint not null, RaceDesc varchar(20), ShortDesc varchar(6) not null, primary key (RaceID));
insert into races values (1, 'White', 'W'), (2, 'Black', 'B'), (3, 'Asian', 'A'), (4, 'Hispanic', 'H');

create table sectors (sector_num int not null, hsectID int not null, sectorname varchar(50) not null, primary key (sector_num));
insert into sectors select seq, 4000 + seq, concat('Tract ', 4000 + seq) from seq_1_to_20;

create table SourceTypes (SourceTypeID smallint not null, SourceTypeName varchar(80), primary key (SourceTypeID));
insert into SourceTypes values (1, 'Major point sources'), (2, 'Area sources'), (3, 'On-road mobile');

create table StudyAreas (StudyAreaID smallint not null, StudyAreaName varchar(80), LocationDescription varchar(120), primary key (StudyAreaID));
insert into StudyAreas values (1, 'Bay shore', 'Industrial waterfront'), (2, 'Valley', 'Farms and the freeway');

create table Facilities (FacilityID smallint not null, FacilityName varchar(80), LocationDescription varchar(120),
  Latitude float, Longitude float, StudyAreaID smallint, primary key (FacilityID));
-- The area and on-road sources of each study area are modelled as one facility per source category
-- (11, 21, 22), so that every record carries a study area, a facility and a source type.
insert into Facilities values (10, 'Harbour refinery', 'Pier 7', 37.81, -122.31, 1),
  (11, 'Bay shore area sources', 'Whole study area', 37.8, -122.3, 1),
  (20, 'Valley chrome plating', 'Route 4 at Elm', 37.65, -121.9, 2),
  (21, 'Valley area sources', 'Whole study area', 37.6, -121.95, 2),
  (22, 'Valley on-road mobile sources', 'Whole study area', 37.6, -121.95, 2);

create table persons (RunID int, personID int not null, hsect int, age smallint, gender char(1), race tinyint, primary key (personID));
insert into persons
  select 1, seq, if(seq % 50 = 0, 99, 1 + seq % 20), 1 + (seq * 7) % 80, if(seq % 2 = 1, 'M', 'F'), 1 + seq % 4
  from seq_1_to_300;

-- One record per person, chemical, source and year. Point sources carry their facility, area and
-- on-road sources the facility of their category in their study area.
create table results (id int not null auto_increment, personID int, StudyAreaID smallint, FacilityID smallint,
  SourceTypeID smallint, chemical_num smallint, risk_timestep smallint, AvgExp float, primary key (id));
insert into results (personID, StudyAreaID, FacilityID, SourceTypeID, chemical_num, risk_timestep, AvgExp)
  select p.seq, if(s.seq = 3, 2, 1 + p.seq % 2), elt(s.seq, if(p.seq % 2 = 0, 10, 20), if(p.seq % 2 = 0, 11, 21), 22), s.seq,
         c.seq, y.seq,
         round((0.02 + ((p.seq * 37 + c.seq * 11 + s.seq * 5 + y.seq * 3) % 97) / 60.0 + (p.seq % 13) / 100.0)
               * elt(c.seq, 1.5, 2.0, 0.3, 0.01, 0.0004, 0.5), 6)
  from seq_1_to_300 p, seq_1_to_6 c, seq_1_to_3 s, seq_1_to_2 y
  order by p.seq, c.seq, s.seq, y.seq;
