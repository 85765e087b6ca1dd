-- Chemical properties of the sample study.
create table placeholder (id int);
