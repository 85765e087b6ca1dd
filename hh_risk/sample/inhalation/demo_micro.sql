-- Input inhalation database of the sample study (Ombrel layout).
create table OutputUnits (Output varchar(15) not null, Units varchar(30) not null, primary key (Output));
insert into OutputUnits values ('AvgExp', 'ug/m3');
