-- Sample Cudral results database: two volume elements (a meadow and an orchard) with soil,
-- water, sediment, air and biota compartments, three chemicals, one day of hourly results.
create table Chemicals (chemid int not null, CAS varchar(50), name varchar(100), primary key (chemid));
insert into Chemicals values (1, '7440-43-9', 'Cadmium'), (2, '7439-97-6', 'Mercury'),
  (3, '50-32-8', 'Benzo[a]pyrene');

create table objects (objid int not null, objname varchar(50), primary key (objid));
insert into objects values
  (101, 'North meadow surface soil'), (102, 'North meadow root zone'), (103, 'North pond water'),
  (104, 'North pond sediment'), (105, 'North meadow air'), (106, 'North meadow voles'),
  (107, 'North meadow earthworms'),
  (201, 'South orchard surface soil'), (202, 'South orchard root zone'), (203, 'South creek water'),
  (204, 'South creek sediment'), (205, 'South orchard air');

create table Variables (VarID int not null, VEID int, CompID int, Lookupname varchar(50),
  Units varchar(20), duration int, avg_or_inst varchar(7), chemid int, base double,
  primary key (VarID));
-- One variable per compartment and chemical; `base` is the day's mean of the sample series.
insert into Variables
  select ve.seq * 1000 + comp.objid % 100 * 10 + chem.chemid, ve.seq, comp.objid,
    case comp.objid % 100 when 1 then 'surfsoil' when 2 then 'root_soil' when 3 then 'tot_surf_water'
      when 4 then 'sediment' when 5 then 'mapped_air' when 6 then 'dose_ingestion'
      else 'body_burden_whole' end,
    case comp.objid % 100 when 3 then 'mg/L' when 5 then 'ug/m3' when 6 then 'mg/kg-d'
      else 'mg/kg' end,
    1, 'avg', chem.chemid,
    (case comp.objid % 100 when 1 then 1.2 when 2 then 0.8 when 3 then 0.0004 when 4 then 0.9
      when 5 then 0.002 when 6 then 0.03 else 2.5 end)
      * (case chem.chemid when 1 then 1 when 2 then 0.2 else 0.5 end) * (1 + 0.6 * (ve.seq - 1))
  from seq_1_to_2 ve, objects comp, Chemicals chem
  where comp.objid div 100 = ve.seq;
-- The dissolved fraction of the water column, as its own variable.
insert into Variables
  select VarID + 5, VEID, CompID, 'diss_surf_water', Units, duration, avg_or_inst, chemid, base * 0.7
  from Variables where Lookupname = 'tot_surf_water';

create table Results (runid int not null, VarID int not null, time datetime not null, value double,
  primary key (runid, VarID, time));
-- A daily cycle around each variable's mean, highest in the early afternoon.
insert into Results
  select 1, v.VarID, timestamp('2001-07-01') + interval h.seq hour,
    round(v.base * (1 + 0.5 * sin((cast(h.seq as signed) - 8) * pi() / 12)), 8)
  from Variables v, seq_0_to_23 h;
