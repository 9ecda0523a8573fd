declare @nrkonta as varchar(60)
set @nrkonta='12 34'
select * from t where a=@nrkonta union select * from u where b=@NRKONTA