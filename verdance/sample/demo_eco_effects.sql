-- Sample ecological effects database: the receptors the benchmarks protect.
create table tbl_receptor (Receptor_ID int not null, Receptor_Name varchar(30),
  Receptor_Group varchar(20), primary key (Receptor_ID));
insert into tbl_receptor values (1, 'Soil invertebrates', 'Invertebrates'),
  (2, 'Terrestrial plants', 'Plants'), (3, 'Fathead minnow', 'Fish'),
  (4, 'Benthic community', 'Invertebrates'), (5, 'Meadow vole', 'Mammals'),
  (6, 'American robin', 'Birds'), (7, 'Lichens', 'Plants');
