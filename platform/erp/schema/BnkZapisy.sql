CREATE TABLE CDN.BnkZapisy (
    BZp_BZpID INTEGER PRIMARY KEY AUTOINCREMENT,
    BZp_BRpID INTEGER NOT NULL,
    BZp_BRaID INTEGER NOT NULL,
    BZp_Typ INTEGER NOT NULL DEFAULT 0,
    BZp_BRpLp INTEGER NOT NULL DEFAULT 0,
    BZp_DDfID INTEGER,
    BZp_Kierunek INTEGER NOT NULL DEFAULT 1,
    BZp_NumerNr INTEGER NOT NULL DEFAULT 0,
    BZp_NumerString TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_NumerObcy TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_KartaNr TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_DataDok DATETIME,
    BZp_DataKur DATETIME,
    BZp_Waluta TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_WalutaDok TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_KursNumer INTEGER NOT NULL DEFAULT 0,
    BZp_KursL DECIMAL(15,4) NOT NULL DEFAULT 1,
    BZp_KursM INTEGER NOT NULL DEFAULT 1,
    BZp_KwotaKierunkowa DECIMAL(15,2) NOT NULL DEFAULT 0,
    BZp_KwotaKierunkowaSys DECIMAL(15,2) NOT NULL DEFAULT 0,
    BZp_Kwota DECIMAL(15,2) NOT NULL DEFAULT 0,
    BZp_KwotaSys DECIMAL(15,2) NOT NULL DEFAULT 0,
    BZp_KwotaRoz DECIMAL(15,2) NOT NULL DEFAULT 0,
    BZp_KwotaRozSys DECIMAL(15,2) NOT NULL DEFAULT 0,
    BZp_KwotaRozMW DECIMAL(15,2) NOT NULL DEFAULT 0,
    BZp_KwotaRozSysMW DECIMAL(15,2) NOT NULL DEFAULT 0,
    BZp_Rozliczono INTEGER NOT NULL DEFAULT 0,
    BZp_RozliczonoMW INTEGER NOT NULL DEFAULT 0,
    BZp_Rozliczono2 INTEGER NOT NULL DEFAULT 0,
    BZp_Rozliczono2MW INTEGER NOT NULL DEFAULT 0,
    BZp_Opis TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_PodmiotTyp INTEGER NOT NULL DEFAULT 1,
    BZp_PodmiotID INTEGER NOT NULL DEFAULT 0,
    BZp_IBAN INTEGER NOT NULL DEFAULT 0,
    BZp_PodmiotRachunekLp INTEGER NOT NULL DEFAULT 0,
    BZp_RachunekNr TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_KontoPrzeciwstawne TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_Nazwa1 TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_Nazwa2 TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_Nazwa3 TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_Kraj TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_Wojewodztwo TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_Powiat TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_Gmina TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_Ulica TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_NrDomu TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_NrLokalu TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_Miasto TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_KodPocztowy TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_Poczta TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_Adres2 TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZp_ZapisAutomatyczny INTEGER NOT NULL DEFAULT 0,
    BZp_AutoOffline INTEGER NOT NULL DEFAULT 0,
    BZp_MagazynWalut INTEGER NOT NULL DEFAULT 0,
    BZp_WgKursuMW INTEGER NOT NULL DEFAULT 0,
    BZp_Wynagrodzenie INTEGER NOT NULL DEFAULT 0,
    BZp_OpeZalID INTEGER,
    BZp_OpeModID INTEGER,
    BZp_StaZalId INTEGER,
    BZp_StaModId INTEGER,
    BZp_TS_Zal DATETIME,
    BZp_TS_Mod DATETIME,
    BZp_Tozsamosc TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT ''
);
-- BZp_Tozsamosc: what tells the operation of a bank statement from another
-- (the add-on's statement import: its reference or balance, day, amount and
-- texts); empty on records made otherwise or before it was kept.
CREATE INDEX CDN.BZpRaport ON BnkZapisy (BZp_BRpID, BZp_BRpLp);
CREATE INDEX CDN.BZpNumer ON BnkZapisy (BZp_BRaID, BZp_Kierunek, BZp_NumerNr);
-- The signed amounts are the direction times the amounts, however a row is
-- written: saved through the record objects or inserted and updated by SQL
-- (the add-on's CSV statement readers append their rows by SQL).
CREATE TRIGGER IF NOT EXISTS CDN.BZpKwotaKierunkowaWstaw AFTER INSERT ON BnkZapisy
BEGIN
    UPDATE BnkZapisy
       SET BZp_KwotaKierunkowa = BZp_Kierunek * BZp_Kwota,
           BZp_KwotaKierunkowaSys = BZp_Kierunek * BZp_KwotaSys
     WHERE BZp_BZpID = NEW.BZp_BZpID
       AND (BZp_KwotaKierunkowa IS NOT BZp_Kierunek * BZp_Kwota
            OR BZp_KwotaKierunkowaSys IS NOT BZp_Kierunek * BZp_KwotaSys);
END;
CREATE TRIGGER IF NOT EXISTS CDN.BZpKwotaKierunkowaZmien AFTER UPDATE OF BZp_Kierunek, BZp_Kwota, BZp_KwotaSys ON BnkZapisy
BEGIN
    UPDATE BnkZapisy
       SET BZp_KwotaKierunkowa = BZp_Kierunek * BZp_Kwota,
           BZp_KwotaKierunkowaSys = BZp_Kierunek * BZp_KwotaSys
     WHERE BZp_BZpID = NEW.BZp_BZpID
       AND (BZp_KwotaKierunkowa IS NOT BZp_Kierunek * BZp_Kwota
            OR BZp_KwotaKierunkowaSys IS NOT BZp_Kierunek * BZp_KwotaSys);
END;
-- Rows a company made before the triggers wrote by SQL get their signed amounts.
UPDATE CDN.BnkZapisy
   SET BZp_KwotaKierunkowa = BZp_Kierunek * BZp_Kwota,
       BZp_KwotaKierunkowaSys = BZp_Kierunek * BZp_KwotaSys
 WHERE BZp_KwotaKierunkowa IS NOT BZp_Kierunek * BZp_Kwota
    OR BZp_KwotaKierunkowaSys IS NOT BZp_Kierunek * BZp_KwotaSys;
