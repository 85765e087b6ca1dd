-- Ombrel population database of the sample study: census-like age bins and the people of the 20
-- home sectors (hsect 4001 to 4020) by age bin, gender and race.
create table Ages (AgeBin int not null, MinAge int not null, MaxAge int not null, primary key (AgeBin));
insert into Ages values (1, 0, 4), (2, 5, 17), (3, 18, 24), (4, 25, 44), (5, 45, 64), (6, 65, 84);

create table AgePop (HSectID int not null, AgeBin int not null, Gender char(1) not null, RaceID int not null,
  PopCnt int not null, primary key (HSectID, AgeBin, Gender, RaceID));
insert into AgePop
  select 4000 + s.seq, a.AgeBin, g.Gender, r.seq, 20 + (s.seq * 37 + a.AgeBin * 11 + r.seq * 5 + g.n * 3) % 90
  from seq_1_to_20 s, Ages a, (select 'M' as Gender, 0 as n union all select 'F', 1) g, seq_1_to_4 r;

create table TotPop (HSectID int not null, Gender char(1) not null, RaceID int not null, PopCnt int not null,
  primary key (HSectID, Gender, RaceID));
insert into TotPop select HSectID, Gender, RaceID, sum(PopCnt) from AgePop group by HSectID, Gender, RaceID;
