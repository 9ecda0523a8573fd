#pragma once
// Lookups of the ERP's records by one key each (goods, contractors,
// warehouses, groups, categories, attribute definitions, documents, JPK_V7
// codes). Every key is a bound parameter, so any text (an apostrophe
// included) is searched for as it is.
//
// Routines taking a query fill it and leave the found rows open in it,
// positioned on the first row; they answer whether a row was found. An empty
// key answers false at once and leaves the query as it was (unless noted).
// Goods lookups add a column "src" telling how the goods were found:
// 1 code, 2 EAN, 3 supplier code, 4 contractor-dependent attribute, 5 PLU,
// 6 catalogue number.
//
// Routines taking a connection string open their own connection and query for
// the call and answer one value; "not found" is false or -1.
//
// Database errors are not caught: they reach the caller as QzError.
#include "platform/erp/oledecimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TAdoQuery;

// Warehouse by symbol (no empty test).
bool SzukajMagazynu(TAdoQuery& q, const QString& symbol);
// Payer by bank account number: payment-scheme rows (src '1') and contractor rows (src '3').
bool SzukajPodmiotuPoRachunku(TAdoQuery& q, const QString& nrKonta);
bool SzukajKntPoEan(TAdoQuery& q, const QString& ean);
// By EAN or by the text of the contractor attribute of the given code.
bool SzukajKntPoEanLubAtrybucie(TAdoQuery& q, const QString& ean, const QString& atrKod);
bool SzukajKntPoZezwoleniu(TAdoQuery& q, const QString& zezwolenie);
bool SzukajKntPoKodzie(TAdoQuery& q, const QString& kod);
// Active contractors whose tax id (Knt_Nip or Knt_NipE) has the normal form
// of `nip` (NormalizujNip: letters and digits, upper case, "PL" before ten
// digits dropped); VAT payers first, then contractors not barred from trade
// documents.
// A LIKE pattern every stored tax id of this normal form matches (its
// letters and digits in order, anything between).
QString NipLike(const QString& normalny);
bool SzukajKntPoNip(TAdoQuery& q, const QString& nip);
// The ids of those contractors alone (in no order), without opening their
// rows: for callers that only ask whether there is one. `q` is left closed
// once it was used (an id without letters or digits leaves it as it was).
QStringList IdyKntPoNip(TAdoQuery& q, const QString& nip);
bool SzukajGrupyKnt(TAdoQuery& q, const QString& nazwa);
bool SzukajDokNag(TAdoQuery& q, const QString& numerPelny);
// Trade or warehouse documents of the type (TrN_TypDokumentu) that an import
// created from a source before: the foreign number it wrote and the payer
// (0: a document without one); cancelled ones do not count. Rows hold
// TrN_TrNID and TrN_NumerPelny, oldest first. False for an empty number.
bool SzukajDokZeZrodla(TAdoQuery& q, int typDokumentu, const QString& numerObcy, qint64 podmiotId);
bool SzukajTowaruPoKodzie(TAdoQuery& q, const QString& kod);
// Main EAN or any additional EAN of the goods.
bool SzukajTowaruPoEan(TAdoQuery& q, const QString& ean);
bool SzukajTowaruPoKodzieDostawcy(TAdoQuery& q, const QString& kod);
// Whether SzukajTowaruPoKodzie finds goods of that code; and the code
// (Twr_Kod) of the goods SzukajTowaruPoKodzieDostawcy finds first, empty for
// none. An import asks for the same few codes line after line: the answers
// are remembered for as long as the goods table is unchanged. The query is
// left with the rows found only when the database was asked.
bool JestTowarOKodzie(TAdoQuery& q, const QString& kod);
QString KodTowaruPoKodzieDostawcy(TAdoQuery& q, const QString& kod);
// Twr_TwrId of the active goods SzukajTowaruPoKodzie finds, -1 for none (and
// for an empty code); the id alone is read, not the goods' whole row. The
// answers are remembered as above; the query's rows are not the goods'.
int IdTowaruPoKodzie(TAdoQuery& q, const QString& kod);
// By supplier code, else by the contractor-dependent attribute (code atrKod)
// whose value for the contractor is the code (rows with src 4 and "txt").
bool SzukajTowaruPoKodzieDostawcyLubAtrybucie(TAdoQuery& q, const QString& kod, int kntId, const QString& atrKod);
bool SzukajTowaruPoPlu(TAdoQuery& q, const QString& plu);
bool SzukajTowaruPoNumerzeKat(TAdoQuery& q, const QString& numerKat);
bool SzukajGrupyTowaru(TAdoQuery& q, const QString& kod);
bool SzukajGrupyTowaruPoId(TAdoQuery& q, int gidNumer);  // no empty test
bool SzukajDefAtrybutu(TAdoQuery& q, const QString& kod, int typ);
bool SzukajKategorii(TAdoQuery& q, const QString& kodSzczegol, int typ);
// True when the same VAT register entry exists (register, number, net, and
// the contractor's tax id compared in the normal form of both sides); false
// unless register, tax id (in normal form) and number are all non-empty.
bool SzukajDokVat(TAdoQuery& q, const QString& rejestr, const QString& nip, const QString& dokument, TCurrency netto);
// Why a posting of `dokument` dated `data` cannot go into the accounting year
// `oobId` (OOb_OObID): it has no date, the year is closed (OOb_Zamkniety),
// or its date lies outside the year's dates. The sentence names the date
// and the year; empty when it can (or no such year). Every import that
// books postings asks this one before it writes one.
QString PozaOkresemObrachunkowym(TAdoQuery& q, qint64 oobId, const QString& dokument, const QDate& data);

// DeA_DeAId of the definition, or -1 (also for an empty code, without a query).
int PobierzIdDefAtrybutu(const QString& connStr, const QString& kod, int typ);
// DeA_DeAId, or -1; when found, format receives DeA_Format (4 is a date attribute).
int PobierzDefAtrybutu(const QString& connStr, const QString& kod, int typ, int& format);
// True and wartosc set to the value when the document has the attribute; false for an empty code.
bool PobierzAtrybutDok(const QString& connStr, const QString& kod, int dokId, QString& wartosc);
bool SzukajDokHaMag(const QString& connStr, int dokId);
// The trade documents of one type (TrN_TypDokumentu) with that full number
// and buffer flag, oldest first: a number names a document only within its
// type, and the ERP does not keep numbers unique. Each with what tells them
// apart to a person in the ERP.
struct DokumentPoNumerze {
    int id = -1;      // TrN_TrNID
    QString data;     // TrN_DataDok, yyyy-MM-dd
    QString podmiot;  // TrN_PodNazwa1
};
QList<DokumentPoNumerze> SzukajDokPoNumerze(const QString& connStr, const QString& numerPelny, int bufor, int typ);
// Appends to lista the full numbers of at most 6 older buffered documents of
// type 306 (", " between numbers).
void PoprzednieDokBufor(const QString& connStr, int dokId, int bufor, QString& lista);
// KV7_KV7ID of the JPK_V7 code, or -1; rodzaj above 0 also matches the kind.
int SzukajKoduJpkV7(const QString& connStr, const QString& kod, int rodzaj);

// Whether the trimmed text of the field in the current row equals the value;
// when the field cannot be read, whether the value equals valueWhenMissing.
bool PoleRowneWartosci(const TAdoQuery& ds, const QString& field, const QString& valueWhenMissing, const QString& value);
bool PoleRowne(const TAdoQuery& ds, const QString& field, const QString& valueWhenMissing, const QString& value);
