declare @k varchar(10)
set @k=:kod
select 1 where x=@k