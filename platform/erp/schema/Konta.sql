CREATE TABLE CDN.Konta (
    Acc_AccId INTEGER PRIMARY KEY AUTOINCREMENT,
    Acc_OObId INTEGER NOT NULL,
    Acc_Numer TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Acc_Nazwa TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    Acc_ParId INTEGER,
    Acc_SlownikId INTEGER,
    Acc_SlownikTyp INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX CDN.AccNumer ON Konta (Acc_OObId, Acc_Numer);
CREATE INDEX CDN.AccSlownik ON Konta (Acc_ParId, Acc_SlownikId);
