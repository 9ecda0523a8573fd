-- Countries by their Polish name, with the ISO code the contractor's KrajISO takes.
CREATE TABLE CDN.KrajeZG (
    Kra_KraId INTEGER PRIMARY KEY AUTOINCREMENT,
    Kra_Nazwa TEXT COLLATE Polish_CI_AS NOT NULL,
    Kra_Kod TEXT COLLATE Polish_CI_AS NOT NULL DEFAULT ''
);
CREATE INDEX CDN.KraNazwa ON KrajeZG (Kra_Nazwa);
