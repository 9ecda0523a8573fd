CREATE TABLE CDN.Towary (
    Twr_TwrId INTEGER PRIMARY KEY AUTOINCREMENT,
    Twr_Typ INTEGER NOT NULL DEFAULT 1,
    Twr_Kod TEXT COLLATE Polish_CI_AS NOT NULL UNIQUE,
    Twr_Nazwa TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_Opis TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_EAN TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_NumerKat TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_KodDostawcy TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_PLU TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_Jm TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_TwGGIDNumer INTEGER NOT NULL DEFAULT 0,
    Twr_Stawka DECIMAL(5,2) NOT NULL DEFAULT 23,
    Twr_Flaga INTEGER NOT NULL DEFAULT 2,
    Twr_KosztUslugiTyp INTEGER NOT NULL DEFAULT 0,
    Twr_KosztUslugi DECIMAL(15,2) NOT NULL DEFAULT 0,
    Twr_NieAktywny INTEGER NOT NULL DEFAULT 0,
    Twr_JmZ TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_JmMin TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_JmMax TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_StawkaTxt TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_StawkaZakTxt TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Twr_UdostepniajWCenniku INTEGER NOT NULL DEFAULT 0,
    Twr_ESklep INTEGER NOT NULL DEFAULT 0,
    Twr_Waluta TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    -- The number of the goods default price in CDN.TwrCeny (DfC_Lp of
    -- CDN.DefCeny): 2, the first sales price, unless set.
    Twr_TwCNumer INTEGER NOT NULL DEFAULT 2,
    Twr_DstId INTEGER,
    Twr_TS_Zal DATETIME,
    Twr_TS_Mod DATETIME
);
-- The goods look-ups of the imports: by EAN, catalogue number, supplier's code and PLU.
CREATE INDEX CDN.TwrKodEan ON Towary (Twr_EAN);
CREATE INDEX CDN.TwrNumerKat ON Towary (Twr_NumerKat);
CREATE INDEX CDN.TwrKodDostawcy ON Towary (Twr_KodDostawcy);
CREATE INDEX CDN.TwrPlu ON Towary (Twr_PLU);
