#pragma once
// Routines that create or change the ERP's records: a contractor through the
// ERP's business objects, document relations, attributes of documents, CRM
// contacts and goods, JPK_V7 codes of VAT register entries, the modification
// stamp of a trade document, and money to and from the OLE decimal that the
// ERP's objects take.
//
// Every value goes into the SQL as a bound parameter, so a value holding an
// apostrophe is stored as it is. A routine that writes more than one row
// writes all of them or none. Status texts begin with a three-digit code and
// a blank; "000" means success.
#include "platform/erp/oledecimal.h"

#include <QString>
#include <QVariant>

class TAdoQuery;

// A contractor as the importers make it: its code, names, tax id, address
// and contacts. A country code other than empty or "PL" sets KrajISO, Export
// (3 with the EU flag, else 1) and NumerNIP.NIPKraj; an empty EAN is not set.
struct TNowyKontrahent {
    QString kod, nazwa, nip, kraj, ulica, nrDomu, nrLokalu, kodPocztowy, miasto, poczta, telefon, telefon2, email, ean;
    bool ue = false;
};
// A new contractor of the collection ("CDN.Kontrahenci" of a session, as an
// object variant) with those values, not yet saved; throws QzError.
QVariant NowyKontrahent(const QVariant& kontrahenci, const TNowyKontrahent& k);

// Creates and saves a contractor in the collection ("CDN.Kontrahenci" of a
// session, as an object variant). A country code other than empty or "PL"
// sets KrajISO, Export (3 with the EU flag, else 1) and NumerNIP.NIPKraj.
// Any error is logged, the new object is removed from the session and the
// answer is false.
bool DodajKnt(const QVariant& kontrahenci, const QString& kod, const QString& nazwa, const QString& nip,
              const QString& kraj, const QString& ulica, const QString& nrDomu, const QString& nrLokalu,
              const QString& kodPocztowy, const QString& miasto, const QString& telefon, const QString& telefon2,
              const QString& email, bool ue, const QString& ean);

// Writers on the caller's query (its SQL and parameters are replaced); database
// errors reach the caller.
bool DodajRelacjeDok(TAdoQuery& q, int parentId, int dokumentTyp, int dokumentId);
// False for an empty code (no statement).
bool DodajAtrybutDok(TAdoQuery& q, const QString& kod, int deaId, const QString& wartosc, int trnId);
bool DodajAtrybutKontaktu(TAdoQuery& q, const QString& kod, int deaId, const QString& wartosc, int crkId);
// The contractor's value of a contractor-dependent goods attribute row.
bool UstawAtrybutTwrKnt(TAdoQuery& q, int twaId, int kntId, const QString& wartosc);
// A goods attribute; contractor-dependent when kntId is above 0.
bool UstawAtrybutTowaru(TAdoQuery& q, int deaId, const QString& wartosc, int twrId, int kntId);
// A JPK_V7 code of a document (a run that writes many keeps its query, so the
// statements stay prepared on its connection).
bool DodajKodJpkV7Dok(TAdoQuery& q, int vanId, int parentTyp, int kv7Id, int status);
bool UsunKodJpkV7Dok(TAdoQuery& q, int vanId, int parentTyp, int kv7Id, int status);

// Writers on a connection string (a connection of their own per call).
bool OznaczZmianeDok(const QString& connStr, int trnId);
// Ids of 0 are written as NULL.
bool DodajAtrybutDokSql(const QString& connStr, int trnId, int srzId, const QString& kod, int deaId,
                        const QString& wartosc);
bool DodajAtrybutDokSql(TAdoQuery& q, int trnId, int srzId, const QString& kod, int deaId, const QString& wartosc);
// The document's attribute of that definition holds `wartosc`: written when
// the document has none, its value replaced when it has one (a second run
// that marks the document leaves one row with the newer value).
bool UstawAtrybutDokSql(const QString& connStr, int trnId, const QString& kod, int deaId, const QString& wartosc);
bool DodajKodJpkV7Dok(const QString& connStr, int vanId, int parentTyp, int kv7Id, int status);
bool UsunKodJpkV7Dok(const QString& connStr, int vanId, int parentTyp, int kv7Id, int status);

// An attribute of a trade document, with a status text for the caller's log:
// one per document and definition, its value replaced when the document has
// it already. deaId 0 accepts the definition found by code. A date attribute (format 4)
// takes its value as "yyyy-mm-dd hh:nn:ss".
bool DodajAtrybutDokumentu(const QVariant& sesja, int trnId, int deaId, const QString& kod, const QString& wartosc,
                           QString& status);

// Fixed-point currency (ten-thousandths) to the OLE decimal: scale 4, sign
// 128 for a negative amount, the absolute value in the low 64 bits.
erp::OleDecimal CurrToDecimal(TCurrency value);
// An amount as the ERP's money properties take it (that decimal in a variant).
QVariant KwotaErp(TCurrency value);
// OLE decimal to currency, rounded to four decimals (half to even, as the
// system conversion rounds);
// throws QzError (EOverflow) when the value does not fit.
TCurrency DecimalToCurr(const erp::OleDecimal& value);
