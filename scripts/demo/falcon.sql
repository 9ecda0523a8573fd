-- The Falcon sales database of the demo: the tables the import reads and one
-- day of sales (1 March 2025) of the warehouse "01". Loaded by scripts/demo.sh
-- into a private PostgreSQL cluster and by the test of the sample jobs.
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

insert into mg values ('01', 'Magazyn główny');
insert into dic values (1, 10, '12');
-- Goods, a transport service.
insert into towar values (1, 'MAKA-TYP-500', 'T', false, null), (2, 'TRANSPORT', 'U', false, null),
  (3, 'CUKIER-1KG', 'T', false, 1);
-- The wholesaler is known in the company by its EAN (contractor HURT-1001).
insert into custom (numer, skr, kod, nazwa, miasto, ulica, tel, email, nip_kraj, nip, ue) values
  (1001, 'NOWAK', '80-001', 'Hurtownia Spożywcza Nowak', 'Gdańsk', 'Długa 1', '58 100 10 01', 'biuro@nowak.pl',
   'PL', '774-000-14-54', false);
-- Two sales and the return of part of the first.
insert into fak (numer, nr_rach, dop, data, data_o, czas, typ, ilpoz, f_plat, tplat, netto, vat, wal_netto,
  wal_vat, kl, exp, mg, is_split_payment, anul, zatw) values
  (101, 'FS/1', 'MG', '2025-03-01', '2025-03-01', '09:15:00', 'WZ', 2, 'gotówka', 0, 300.00, 39.00, 0, 0, 1001,
   '', '01', false, false, '+'),
  (102, 'FS/2', 'MG', '2025-03-01', '2025-03-01', '11:40:00', 'WZ', 1, 'gotówka', 0, 80.00, 18.40, 0, 0, 1001,
   '', '01', false, false, '+'),
  (103, 'KS/1', 'MG', '2025-03-01', '2025-03-01', '15:05:00', 'ZW', 2, 'gotówka', 0, -40.00, -9.20, 0, 0, 1001,
   '', '01', false, false, '+');
insert into poz values (101, 1, 1, 100.00, 23, 23.00, 0), (101, 2, 2, 200.00, 8, 16.00, 0),
  (102, 1, 3, 80.00, 23, 18.40, 0),
  (103, 1, 1, 100.00, 23, 23.00, 0), (103, 2, 1, 60.00, 23, 13.80, 0);
insert into fakflow values (101, 103);
analyze;
