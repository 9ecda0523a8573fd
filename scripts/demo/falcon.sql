-- The Falcon sales database of the demo: the tables the import reads and one
-- day of sales (1 March 2025) of the warehouse "01". Loaded by scripts/demo.sh
-- into a private PostgreSQL cluster and by the test of the sample jobs.
\ir falcon_tables.sql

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
