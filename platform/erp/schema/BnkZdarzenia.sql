CREATE TABLE CDN.BnkZdarzenia (
    BZd_BZdID INTEGER PRIMARY KEY AUTOINCREMENT,
    BZd_DokumentTyp INTEGER NOT NULL DEFAULT 0,
    BZd_DokumentID INTEGER,
    BZd_Kierunek INTEGER NOT NULL DEFAULT 0,
    BZd_Kwota DECIMAL(15,2) NOT NULL DEFAULT 0,
    BZd_KwotaSys DECIMAL(15,2) NOT NULL DEFAULT 0,
    BZd_KwotaRozSys DECIMAL(15,2) NOT NULL DEFAULT 0,
    BZd_Termin DATETIME,
    BZd_DataDok DATETIME,
    BZd_DataReal DATETIME,
    BZd_NumerPelny TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZd_NumerObcy TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZd_PodmiotTyp INTEGER NOT NULL DEFAULT 0,
    BZd_PodmiotID INTEGER,
    BZd_FPlId INTEGER,
    BZd_Waluta TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZd_Stan INTEGER NOT NULL DEFAULT 0,
    BZd_Opis TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZd_DDfId INTEGER,
    BZd_BRaID INTEGER,
    BZd_ElixirO1 TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    BZd_KursNumer INTEGER NOT NULL DEFAULT 0,
    BZd_KursL DECIMAL(15,4) NOT NULL DEFAULT 1,
    BZd_KursM DECIMAL(15,4) NOT NULL DEFAULT 1,
    BZd_DataKur DATETIME
);
CREATE INDEX CDN.BZdDokument ON BnkZdarzenia (BZd_DokumentID, BZd_DokumentTyp);
-- A payment of a document in that document's currency takes the document's
-- rate, its type and date, unless it was given a rate of its own; however it
-- is written (the ERP's schedule, the payment objects, rows inserted by SQL).
CREATE TRIGGER IF NOT EXISTS CDN.BZdKursDokumentu AFTER INSERT ON BnkZdarzenia
WHEN NEW.BZd_KursNumer = 0 AND NEW.BZd_DataKur IS NULL
BEGIN
    UPDATE BnkZdarzenia
       SET BZd_KursNumer = coalesce((SELECT VaN_WKuID FROM VatNag WHERE VaN_VaNID = NEW.BZd_DokumentID), 0),
           BZd_KursL = (SELECT VaN_KursL FROM VatNag WHERE VaN_VaNID = NEW.BZd_DokumentID),
           BZd_KursM = (SELECT VaN_KursM FROM VatNag WHERE VaN_VaNID = NEW.BZd_DokumentID),
           BZd_DataKur = (SELECT VaN_DataKur FROM VatNag WHERE VaN_VaNID = NEW.BZd_DokumentID)
     WHERE BZd_BZdID = NEW.BZd_BZdID AND NEW.BZd_DokumentTyp = 2
       AND EXISTS (SELECT 1 FROM VatNag WHERE VaN_VaNID = NEW.BZd_DokumentID AND VaN_Waluta = NEW.BZd_Waluta);
    UPDATE BnkZdarzenia
       SET BZd_KursNumer = coalesce((SELECT TrN_WKuId FROM TraNag WHERE TrN_TrNID = NEW.BZd_DokumentID), 0),
           BZd_KursL = (SELECT TrN_KursL FROM TraNag WHERE TrN_TrNID = NEW.BZd_DokumentID),
           BZd_KursM = 1,
           BZd_DataKur = (SELECT TrN_DataKur FROM TraNag WHERE TrN_TrNID = NEW.BZd_DokumentID)
     WHERE BZd_BZdID = NEW.BZd_BZdID AND NEW.BZd_DokumentTyp = 1
       AND EXISTS (SELECT 1 FROM TraNag WHERE TrN_TrNID = NEW.BZd_DokumentID AND TrN_Waluta = NEW.BZd_Waluta);
END;
