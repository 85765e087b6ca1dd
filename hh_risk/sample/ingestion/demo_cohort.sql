-- Input ingestion database of the sample study.
create table placeholder (id int);
