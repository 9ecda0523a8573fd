/*
 * Hand-written SQLite work that the benchmarks time beside the program's own imports: inserts, one
 * replayed statement trace and bare file reads. Each Plain* function builds one PlainInserts,
 * which opens a transaction on the raw handle that SqliteHandle takes from the Qt connection. It
 * prepares its statements once, binds and steps them per row, and commits when it goes out of
 * scope. DiscountStatements drives a RawStatements list directly and handles its own transaction
 * and statement steps. BareFreeXlRead and BarePdfRead only read files and count what they find,
 * booking nothing.
 */
#include "bench/baseline.h"

#include "pdf/pdfimp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDriver>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <freexl.h>
#include <sqlite3.h>

namespace qzbench {

// Works only on the Qt SQLite driver: the driver handle's type name must be exactly "sqlite3*",
// and any other connection stops the process.
sqlite3* SqliteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        qFatal("baseline: not an SQLite connection");
    // The variant stores the sqlite3 pointer itself, so constData points at that pointer and one
    // dereference yields the handle.
    return *static_cast<sqlite3* const*>(v.constData());
}

RawStatements::~RawStatements()
{
    FinalizeAll();
}

// Clearing the list after finalizing means a later call, such as the destructor's after
// DiscountStatements' own, finalizes nothing twice.
void RawStatements::FinalizeAll()
{
    for (sqlite3_stmt* st : st_)
        sqlite3_finalize(st);
    st_.clear();
}

// The length passed is the byte size of the UTF-8 text, not the QString's character count. The
// statement is kept so FinalizeAll releases it with the rest.
sqlite3_stmt* RawStatements::Prepare(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        qFatal("%s: %s", text.constData(), sqlite3_errmsg(db));
    st_.push_back(st);
    return st;
}

// The transaction opens at once, so every insert made through one PlainInserts belongs to a single
// transaction until Commit or destruction.
PlainInserts::PlainInserts(const QSqlDatabase& db) : h_(SqliteHandle(db))
{
    Exec("BEGIN");
    open_ = true;
}

// Commit runs first, while the statements still exist, because Commit resets each of them;
// finalizing comes only after the transaction has ended.
PlainInserts::~PlainInserts()
{
    if (open_)
        Commit();
    for (sqlite3_stmt* s : st_)
        sqlite3_finalize(s);
}

void PlainInserts::Exec(const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(h_, sql, nullptr, nullptr, &err) != SQLITE_OK)
        qFatal("baseline: %s: %s", sql, err ? err : "");
}

// Every statement is reset before COMMIT so none is left part-way through a step when the
// transaction closes.
void PlainInserts::Commit()
{
    for (sqlite3_stmt* s : st_)
        sqlite3_reset(s);
    Exec("COMMIT");
    open_ = false;
}

// Callers get an index into st_, not the statement, and pass it to Bind and Step. PERSISTENT tells
// SQLite the statement will be reused for many rows, and length -1 reads the SQL up to its NUL.
int PlainInserts::Prepare(const char* sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(h_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        qFatal("baseline: %s: %s", sql, sqlite3_errmsg(h_));
    st_.push_back(s);
    return int(st_.size()) - 1;
}

// The overload picks the SQLite type from the C++ type of the value. The parameter index i is
// 1-based, as SQLite numbers parameters, and nullptr binds SQL NULL.
void PlainInserts::Bind(int st, int i, std::nullptr_t)
{
    sqlite3_bind_null(st_[st], i);
}
void PlainInserts::Bind(int st, int i, qint64 v)
{
    sqlite3_bind_int64(st_[st], i, v);
}
void PlainInserts::Bind(int st, int i, double v)
{
    sqlite3_bind_double(st_[st], i, v);
}
// SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as the concatenated QByteArrays
// callers pass may die right after the call.
void PlainInserts::Bind(int st, int i, const char* v)
{
    sqlite3_bind_text(st_[st], i, v, -1, SQLITE_TRANSIENT);
}
void PlainInserts::Bind(int st, int i, const QByteArray& v)
{
    sqlite3_bind_text(st_[st], i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}
// Dates are bound as text with a zero time. For example, 2025-03-01 becomes "2025-03-01
// 00:00:00.000", and n (23) is passed so the terminating NUL is not bound.
void PlainInserts::Bind(int st, int i, const QDate& v)
{
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:00.000", v.year(), v.month(), v.day());
    sqlite3_bind_text(st_[st], i, buf, n, SQLITE_TRANSIENT);
}

// Any result other than SQLITE_DONE stops the process, so a row-returning statement cannot be
// stepped here. The reset readies the statement for the next row. The returned rowid is the
// connection's last insert; after an update it still names that earlier insert.
qint64 PlainInserts::Step(int st)
{
    sqlite3_stmt* s = st_[st];
    if (sqlite3_step(s) != SQLITE_DONE)
        qFatal("baseline: %s: %s", sqlite3_sql(s), sqlite3_errmsg(h_));
    sqlite3_reset(s);
    return sqlite3_last_insert_rowid(h_);
}

// Each document gets one VatNag header, one BnkZdarzenia row pointing at it and ratesPerDoc VatTab
// rates. Header totals scale with ratesPerDoc+1; with 2 rates that is net 150, VAT 27, gross 177.
// The contractor id i%50+2 cycles through 2..51.
void PlainVatEntries(const QSqlDatabase& db, int docs, int ratesPerDoc)
{
    PlainInserts p(db);
    const int nag = p.Prepare(
        "insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_DataWys, VaN_DataOpe, VaN_DataZap, "
        "VaN_Termin, VaN_PodID, VaN_KntNipE, VaN_KntNazwa1, VaN_FPlId, VaN_RazemNetto, VaN_RazemVAT, "
        "VaN_RazemBrutto, VaN_IdentKsieg, VaN_TS_Zal, VaN_TS_Mod) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const int tab = p.Prepare("insert into CDN.VatTab (VaT_VaNID, VaT_Lp, VaT_Stawka, VaT_Flaga, VaT_Netto, VaT_VAT, "
                              "VaT_Brutto, VaT_NettoSys, VaT_VATSys, VaT_BruttoSys) values (?,?,?,?,?,?,?,?,?,?)");
    const int bzd = p.Prepare(
        "insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_DokumentID, BZd_Kierunek, BZd_Kwota, BZd_KwotaSys, "
        "BZd_Termin, BZd_DataDok, BZd_NumerPelny, BZd_NumerObcy, BZd_PodmiotTyp, BZd_PodmiotID, BZd_FPlId, "
        "BZd_Waluta) values (2,?,1,?,?,?,?,?,?,1,?,1,'PLN')");
    const QDate d(2025, 3, 1), termin(2025, 3, 15);
    const QByteArray reg = QString("SPRZEDAŻ").toUtf8();
    for (int i = 0; i < docs; ++i) {
        const QByteArray nr = "FV/" + QByteArray::number(i + 1) + "/2025";
        const QByteArray ident = reg + "/" + QByteArray::number(i + 1) + "/2025";
        const QByteArray nip = QByteArray::number(1000000000LL + (i % 50) * 7919LL);
        // The header's rowid becomes the parent id for the event row and every rate row below.
        const qint64 id = p.Insert(nag, 2, reg, nr, d, d, d, termin, i % 50 + 2, nip, "Kontrahent", 1,
                                   50.0 * (ratesPerDoc + 1), 9.0 * (ratesPerDoc + 1), 59.0 * (ratesPerDoc + 1), ident,
                                   d, d);
        p.Insert(bzd, id, 59.0 * (ratesPerDoc + 1), 59.0 * (ratesPerDoc + 1), termin, d, ident, nr, i % 50 + 2);
        for (int l = 0; l < ratesPerDoc; ++l)
            p.Insert(tab, id, l + 1, 23.0, 2, 100.0, 23.0, 123.0, 100.0, 23.0, 123.0);
    }
}

// The document type is rodzaj divided by 1000; for example, 301000 gives 301. When
// cashRecordsPerDoc is 0, kb stays -1, but the inner loop never runs, so it is never used.
void PlainTradeDocuments(const QSqlDatabase& db, int docs, int linesPerDoc, int rodzaj, int cashRecordsPerDoc)
{
    PlainInserts p(db);
    const int nag = p.Prepare(
        "insert into CDN.TraNag (TrN_TypDokumentu, TrN_Rodzaj, TrN_TypNB, TrN_Bufor, TrN_NumerPelny, TrN_NumerObcy, "
        "TrN_DataDok, TrN_DataWys, TrN_DataOpe, TrN_Termin, TrN_PodID, TrN_OdbID, TrN_MagZrdId, TrN_FPlId, "
        "TrN_Waluta, TrN_DDfId, TrN_RazemNetto, TrN_RazemBrutto, TrN_RazemVat, TrN_RazemNettoWal, "
        "TrN_RazemBruttoWal) values (?, ?, 2, 1, ?, ?, ?, ?, ?, ?, 1, 1, 1, 1, 'PLN', 1, ?, ?, ?, ?, ?)");
    const int el = p.Prepare(
        "insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrId, TrE_TwrKod, TrE_TwrNazwa, TrE_Jm, TrE_Ilosc, "
        "TrE_CenaT, TrE_Stawka, TrE_Flaga, TrE_WartoscNetto, TrE_WartoscBrutto, TrE_Opis) "
        "values (?, ?, ?, ?, 'Towar', 'szt.', ?, ?, 23, 2, ?, ?, 'Pozycja')");
    const int kb =
        cashRecordsPerDoc ? p.Prepare("insert into CDN.BnkZapisy (BZp_BRpID, BZp_BRaID, BZp_BRpLp, BZp_DDfID, "
                                      "BZp_Kierunek, BZp_NumerNr, BZp_NumerString, BZp_DataDok, BZp_Waluta, "
                                      "BZp_WalutaDok, BZp_KwotaKierunkowa, BZp_KwotaKierunkowaSys, BZp_Kwota, "
                                      "BZp_KwotaSys, BZp_Opis, BZp_PodmiotID) values (1, 1, ?, 1, -1, ?, 'KW', ?, "
                                      "'PLN', 'PLN', ?, ?, ?, ?, ?, 1)")
                          : -1;
    const QDate d(2025, 4, 1);
    const int typ = rodzaj / 1000;
    int lp = 0;
    for (int i = 0; i < docs; ++i) {
        const QByteArray nr = "FZ/" + QByteArray::number(i + 1) + "/2025";
        const qint64 id = p.Insert(nag, typ, rodzaj, nr, "FA/" + QByteArray::number(i + 1) + "/2025", d, d, d, d,
                                   100.0, 123.0, 23.0, 100.0, 123.0);
        for (int l = 0; l < linesPerDoc; ++l)
            p.Insert(el, id, l + 1, 1 + l % 3, "TOW" + QByteArray::number(l % 25), double(1 + l % 7),
                     double(1 + l % 40), double((1 + l % 7) * (1 + l % 40)), 1.23 * (1 + l % 7) * (1 + l % 40));
        for (int k = 0; k < cashRecordsPerDoc; ++k) {
            // lp is counted across all documents, not per document. With 3 documents of 2 records
            // each, the position numbers run 1 to 6 without repeating.
            ++lp;
            p.Insert(kb, lp, lp, d, 10.0, 10.0, 10.0, 10.0, nr);
        }
    }
}

// Adds the lines to an existing document trnId, then sets that document's net total to their sum
// with one update. That update's returned rowid is ignored.
void PlainDocumentLines(const QSqlDatabase& db, qint64 trnId, int lines)
{
    PlainInserts p(db);
    const int el = p.Prepare("insert into CDN.TraElem (TrE_TrNId, TrE_Lp, TrE_TwrId, TrE_TwrKod, TrE_Ilosc, TrE_CenaT, "
                             "TrE_WartoscNetto) values (?, ?, ?, 'KAWA250', ?, ?, ?)");
    const int total = p.Prepare("update CDN.TraNag set TrN_RazemNetto = ? where TrN_TrNID = ?");
    double sum = 0;
    for (int i = 0; i < lines; ++i) {
        const double v = double((1 + i % 7) * (1 + i % 50));
        sum += v;
        p.Insert(el, trnId, i + 1, 1 + i % 3, double(1 + i % 7), double(1 + i % 50), v);
    }
    p.Insert(total, sum, trnId);
}

// Inserts headers×linesPerHeader postings. With sourceRecords, one import record per posting is
// gathered and inserted only after all postings, so each can name its posting's rowid.
void PlainPostings(const QSqlDatabase& db, int headers, int linesPerHeader, bool sourceRecords)
{
    PlainInserts p(db);
    const int nag = p.Prepare("insert into CDN.DekretyNag (DeN_OObId, DeN_DziId, DeN_Dokument, DeN_DataDok, "
                              "DeN_DataWys, DeN_DataOpe, DeN_Flaga) values (1, 1, ?, ?, ?, ?, 1)");
    const int el = p.Prepare("insert into CDN.DekretyElem (DeE_DeNId, DeE_Lp, DeE_KontoWnId, DeE_KontoMaId, "
                             "DeE_Kwota, DeE_SlownikTyp, DeE_SlownikId, DeE_Opis, DeE_Termin, DeE_TerminPlat, "
                             "DeE_Flaga) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const int rec = sourceRecords ? p.Prepare("insert into CDN.QZ_ImportyPlikow (QIP_Modul, QIP_Nazwa, QIP_Rozmiar, "
                                              "QIP_Skrot, QIP_Czesc, QIP_Dokumenty, QIP_Data, QIP_Obiekty) "
                                              "values ('CLHF', ?, 0, ?, '', ?, '2025-01-31T12:00:00', ?)")
                                  : -1;
    struct Record {
        QByteArray digest, key, amount;
        qint64 element;
    };
    std::vector<Record> records;
    const QDate d(2025, 1, 31);
    for (int h = 0; h < headers; ++h) {
        const qint64 id = p.Insert(nag, "dekret" + QByteArray::number(h), d, d, d);
        for (int l = 0; l < linesPerHeader; ++l) {
            const QByteArray number = "FV/" + QByteArray::number(l + 1) + "/2025";
            const double amount = 100.0 + l % 900;
            // nullptr leaves DeE_KontoMaId NULL on every posting.
            const qint64 element = p.Insert(el, id, l + 1, 1 + l % 500, nullptr, amount, 1, 1 + l % 5000, number, d, d, 1);
            if (rec < 0)
                continue;
            Record r;
            // The trailing " #h" makes keys from different headers differ, even though line
            // numbers and contractors repeat in each header.
            r.key = "faktura " + number + " z dnia 2025-01-31, kontrahent " + QByteArray::number(30000000 + l % 5000) +
                    " #" + QByteArray::number(h);
            r.digest = QCryptographicHash::hash(r.key, QCryptographicHash::Sha256).toHex();
            r.amount = "clhf20250131.txt\nkwota " + QByteArray::number(amount, 'f', 2);
            r.element = element;
            records.push_back(std::move(r));
        }
    }
    // Records are written in order of their SHA-256 hex digest, not in the order the postings were
    // made.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.digest < b.digest; });
    for (const Record& r : records)
        p.Insert(rec, r.key, r.digest, r.amount, "CDN.DekretyElem.DeE_DeEID=" + QByteArray::number(r.element));
}

// Cash records alternate direction, 1 for even i and -1 for odd. Amounts are 100+i%900, so they
// range over 100..999.
void PlainCashRecords(const QSqlDatabase& db, int records)
{
    PlainInserts p(db);
    const int kb = p.Prepare("insert into CDN.BnkZapisy (BZp_BRpID, BZp_BRaID, BZp_BRpLp, BZp_Kierunek, BZp_NumerNr, "
                             "BZp_NumerString, BZp_NumerObcy, BZp_DataDok, BZp_Waluta, BZp_WalutaDok, "
                             "BZp_KwotaKierunkowa, BZp_KwotaKierunkowaSys, BZp_Kwota, BZp_KwotaSys, BZp_Opis, "
                             "BZp_PodmiotID) values (1, 1, ?, ?, ?, ?, ?, ?, 'PLN', 'PLN', ?, ?, ?, ?, ?, 1)");
    const QDate d(2025, 4, 1);
    for (int i = 0; i < records; ++i) {
        const double k = 100.0 + i % 900;
        p.Insert(kb, i + 1, i % 2 ? -1 : 1, i + 1, "BANK/" + QByteArray::number(i + 1), "REF" + QByteArray::number(i),
                 d, k, k, k, k, "Przelew za fakturę FV/" + QByteArray::number(i + 1) + "/2025");
    }
}

// Goods ids run 1..rows. The discount (i%40)+0.5 ranges over 0.5..39.5, and the company's part
// stays 0/0 as the SQL fixes it.
void PlainDiscounts(const QSqlDatabase& db, int rows)
{
    PlainInserts p(db);
    const int rab = p.Prepare("insert into CDN.Rabaty (Rab_Typ, Rab_TwrId, Rab_PodmiotTyp, Rab_PodmiotId, Rab_Rabat, "
                              "Rab_Cena, Rab_Waluta, Rab_Opis) values (8, ?, 0, 0, ?, 0, 'PLN', ?)");
    for (int i = 1; i <= rows; ++i)
        p.Insert(rab, i, (i % 40) + 0.5, "rabat " + QByteArray::number(i));
}

// What the discount import must run for a row of type 8 with a goods code
// and no contractor or group, as its SQL trace shows (sqlite3_trace_v2 over
// a run of the import): the goods' id by its code (the row names the goods by
// code, and only the company knows its id), the discount of that type and
// goods already there (a second run of the sheet must update or skip it, not
// add it twice: the check must see the company as it is, rows of the same
// run included), and the insert of the row. The texts are the import's own.
// The import commits in batches of 500 rows (BEGIN IMMEDIATE ... COMMIT) so a
// stop or a kill keeps what its log calls booked; on the company's WAL with
// synchronous=NORMAL a commit does not wait for the disk, so one transaction
// here leaves out only those few commits.
qint64 DiscountStatements(const QSqlDatabase& db, int rows)
{
    sqlite3* h = SqliteHandle(db);
    RawStatements raw;
    sqlite3_stmt* twr = raw.Prepare(h, " select Twr_TwrId from CDN.Towary\n    where Twr_NieAktywny=0 and Twr_kod=?");
    sqlite3_stmt* jest = raw.Prepare(h, " select Rab_RabId, Rab_Rabat, Rab_Cena, Rab_Waluta, Rab_Opis from CDN.Rabaty "
                                        "where Rab_Typ=?  and Rab_TwrId=? and Rab_PodmiotTyp is null and "
                                        "Rab_PodmiotId is null ");
    sqlite3_stmt* ins = raw.Prepare(h, " insert into CDN.Rabaty(Rab_Typ ,Rab_TypCenyNB,Rab_TwrId,Rab_PodmiotTyp, "
                                       "Rab_PodmiotId,Rab_Rabat,Rab_Cena,Rab_Waluta,Rab_RabatISklep,Rab_Opis) "
                                       "values(?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt* begin = raw.Prepare(h, "BEGIN IMMEDIATE");
    sqlite3_stmt* commit = raw.Prepare(h, "COMMIT");
    // Runs a statement that returns no rows and resets it so it can be stepped again; any other
    // result stops the process.
    auto done = [h](sqlite3_stmt* st) {
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("baseline: %s: %s", sqlite3_sql(st), sqlite3_errmsg(h));
        sqlite3_reset(st);
    };
    done(begin);
    qint64 n = 0;
    char kod[16], opis[32];
    for (int i = 1; i <= rows; ++i) {
        // Goods are looked up by the code "T" plus six digits, e.g. i=42 gives "T000042". The
        // company must already hold goods 1..rows under these codes, or the run stops.
        const int kl = std::snprintf(kod, sizeof kod, "T%06d", i);
        sqlite3_bind_text(twr, 1, kod, kl, SQLITE_TRANSIENT);
        if (sqlite3_step(twr) != SQLITE_ROW)
            qFatal("baseline: no goods %s", kod);
        const qint64 twrId = sqlite3_column_int64(twr, 0);
        sqlite3_reset(twr);
        sqlite3_bind_int(jest, 1, 8);
        sqlite3_bind_int64(jest, 2, twrId);
        // Finding a row stops the process, so the table must hold no type-8 discount for these
        // goods before the run; only the insert path is timed.
        if (sqlite3_step(jest) == SQLITE_ROW)
            qFatal("baseline: a discount of %s already there", kod);
        sqlite3_reset(jest);
        const int ol = std::snprintf(opis, sizeof opis, "rabat %d", i);
        sqlite3_bind_int(ins, 1, 8);
        sqlite3_bind_int(ins, 2, 1);
        sqlite3_bind_int64(ins, 3, twrId);
        sqlite3_bind_null(ins, 4);
        sqlite3_bind_null(ins, 5);
        sqlite3_bind_double(ins, 6, (i % 40) + 0.5);
        sqlite3_bind_double(ins, 7, 0.0);
        sqlite3_bind_text(ins, 8, "PLN", 3, SQLITE_STATIC);
        sqlite3_bind_int(ins, 9, 0);
        sqlite3_bind_text(ins, 10, opis, ol, SQLITE_TRANSIENT);
        done(ins);
        ++n;
    }
    // The one COMMIT ends the whole run. FinalizeAll then releases the statements, and raw's
    // destructor has nothing left to finalize.
    done(commit);
    raw.FinalizeAll();
    return n;
}

// Opens the workbook, selects its first worksheet and visits every row and column of its
// dimensions. It counts the cells whose value freexl returns OK. Failing to open stops the
// process.
qint64 BareFreeXlRead(const QString& path)
{
    const QByteArray f = QFile::encodeName(path);
    const void* h = nullptr;
    if (freexl_open(f.constData(), &h) != FREEXL_OK)
        qFatal("freexl_open %s", f.constData());
    freexl_select_active_worksheet(h, 0);
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(h, &rows, &cols);
    qint64 n = 0;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK)
                ++n;
        }
    freexl_close(h);
    return n;
}

// A fresh TPDFimp imports each file, and the pages it reports are summed over the list; an empty
// list gives 0.
qint64 BarePdfRead(const QStringList& files)
{
    qint64 pages = 0;
    for (const QString& p : files) {
        TPDFimp imp;
        imp.Import(p);
        pages += imp.PagesCount;
    }
    return pages;
}

}  // namespace qzbench
