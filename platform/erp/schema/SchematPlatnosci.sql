CREATE TABLE CDN.SchematPlatnosci (
    SPL_SplId INTEGER PRIMARY KEY AUTOINCREMENT,
    SPL_PodmiotTyp INTEGER NOT NULL DEFAULT 1,
    SPL_PodmiotID INTEGER,
    SPL_LiczbaPorz INTEGER NOT NULL DEFAULT 0,
    SPL_RachunekNr TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    SPL_RachunekNr0 TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT '',
    SPL_IBAN INTEGER NOT NULL DEFAULT 0
);
-- The bank statements find the payer of each operation by its counter-account.
CREATE INDEX CDN.SPLRachunekNr0 ON SchematPlatnosci (SPL_RachunekNr0);
