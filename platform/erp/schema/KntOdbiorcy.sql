-- A contractor's receivers: other contractors that documents may name as the receiver.
CREATE TABLE CDN.KntOdbiorcy (
    KOd_KOdId INTEGER PRIMARY KEY AUTOINCREMENT,
    KOd_KntId INTEGER NOT NULL,
    KOd_OdbId INTEGER NOT NULL,
    KOd_Domyslny INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX CDN.KOdKnt ON KntOdbiorcy (KOd_KntId);
