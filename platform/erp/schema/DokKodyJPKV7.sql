CREATE TABLE CDN.DokKodyJPKV7 (
    DKV7_DKV7ID INTEGER PRIMARY KEY AUTOINCREMENT,
    DKV7_ParentTyp INTEGER NOT NULL,
    DKV7_ParentID INTEGER NOT NULL,
    DKV7_KV7ID INTEGER NOT NULL,
    DKV7_Status INTEGER NOT NULL DEFAULT 0
);
-- A document's codes are read and checked by the document (every entry
-- saved asks whether its code is there already).
CREATE INDEX CDN.DKV7Dokument ON DokKodyJPKV7 (DKV7_ParentID, DKV7_ParentTyp);
