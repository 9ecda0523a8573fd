-- The tables of a Falcon sales database that the import reads, with the
-- indexes of the program's own database (each look-up by its key). Read by
-- the demo's database (falcon.sql) and by the tests that make one.
create table mg (symbol varchar(4), nazwa varchar(40));
create table fak (numrec serial primary key, numer integer, nr_rach varchar(20), dop varchar(10), data date,
  data_o date, data_p date, data_utw date, czas varchar(8), typ varchar(2), ilpoz integer, f_plat varchar(20),
  tplat integer, netto numeric(12,2), vat numeric(12,2), wal_netto numeric(12,2), wal_vat numeric(12,2),
  zapl numeric(12,2), lastmod timestamp, kl integer, kl1 integer, kom varchar(60), exp varchar(14),
  mg varchar(4), is_split_payment boolean default false, anul boolean default false, zatw varchar(1));
create table fakflow (id1 integer, id2 integer);
create table towar (numer integer, symbol varchar(20), typ varchar(1), is_rozl_strefa_eko boolean default false,
  jpk_gtu_dic_id integer);
create table poz (num_fak integer, lp integer, towar integer, wart_net numeric(12,2), vat numeric(6,2),
  wart_vat numeric(12,2), produkcja integer default 0);
create table dic (id integer, dicid integer, value varchar(20));
create table custom (numrec serial, numer integer, num_plat integer, skr varchar(20), kod varchar(10),
  nazwa varchar(60), nazwa2 varchar(60), miasto varchar(40), ulica varchar(40), tel varchar(20),
  email varchar(40), nip_kraj varchar(2), nip varchar(20), fk integer, opis text, memo text,
  konto_num varchar(30), fplat varchar(20), tplat integer, waluta varchar(3), ue boolean default false,
  adr_kor_id integer, adr_wys_id integer, jpkpp_list integer);
create index poz_num_fak on poz (num_fak);
create index towar_numer on towar (numer);
create index fakflow_id2 on fakflow (id2);
create index dic_id on dic (id);
create index custom_numer on custom (numer);
