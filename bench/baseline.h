#pragma once
// The baselines every import benchmark compares with, in one place: the same
// rows an import writes, inserted by statements prepared once and run in one
// transaction through SQLite's own C API (no object model, no QtSql, no SQL
// text per row), or for a reader the bare reader. Each benchmark describes its
// rows with the functions below; none writes a baseline of its own.
#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qzbench {

// The SQLite handle beneath a QtSql connection (the company file is attached
// to it as CDN, so the ERP's schema-qualified names resolve).
sqlite3* SqliteHandle(const QSqlDatabase& db);

// Statements run straight through SQLite's C API, as a benchmark's measure
// of SQLite's own share of an import: prepared once (a statement that does
// not prepare ends the program) and finalized with this object.
class RawStatements {
public:
    RawStatements() = default;
    ~RawStatements();
    RawStatements(const RawStatements&) = delete;
    RawStatements& operator=(const RawStatements&) = delete;
    sqlite3_stmt* Prepare(sqlite3* db, const QString& sql);
    // Before the connections they belong to are closed.
    void FinalizeAll();

private:
    std::vector<sqlite3_stmt*> st_;
};

// Statements prepared once, run in one transaction begun at construction and
// committed by Commit (or at destruction).
class PlainInserts {
public:
    explicit PlainInserts(const QSqlDatabase& db);
    ~PlainInserts();
    PlainInserts(const PlainInserts&) = delete;
    PlainInserts& operator=(const PlainInserts&) = delete;

    // Prepares an insert; its number is the handle for Insert.
    int Prepare(const char* sql);
    // Binds the values in order (integers, doubles, texts, dates, nullptr for
    // NULL), runs the statement and returns the new row's id.
    template <class... V>
    qint64 Insert(int st, const V&... values)
    {
        int i = 0;
        (Bind(st, ++i, values), ...);
        return Step(st);
    }
    void Commit();

private:
    void Bind(int st, int i, std::nullptr_t);
    void Bind(int st, int i, qint64 v);
    void Bind(int st, int i, int v) { Bind(st, i, qint64(v)); }
    void Bind(int st, int i, double v);
    void Bind(int st, int i, const char* v);
    void Bind(int st, int i, const QByteArray& v);
    void Bind(int st, int i, const QString& v) { Bind(st, i, v.toUtf8()); }
    // Dates as the ERP stores them: "yyyy-MM-dd 00:00:00.000".
    void Bind(int st, int i, const QDate& v);
    qint64 Step(int st);
    void Exec(const char* sql);

    sqlite3* h_ = nullptr;
    std::vector<sqlite3_stmt*> st_;
    bool open_ = false;
};

// VAT register entries as the VAT imports write them: the entry, its
// `ratesPerDoc` rate lines and its payment in the cash and bank schedule.
void PlainVatEntries(const QSqlDatabase& db, int docs, int ratesPerDoc = 2);

// Trade documents (TraNag) of `linesPerDoc` elements (TraElem) each; with
// `cashRecords`, two cash records (BnkZapisy) per document as the till
// reports write them.
void PlainTradeDocuments(const QSqlDatabase& db, int docs, int linesPerDoc, int rodzaj, int cashRecordsPerDoc = 0);

// `lines` elements added to the trade document `trnId`, and its total.
void PlainDocumentLines(const QSqlDatabase& db, qint64 trnId, int lines);

// Journal postings: `headers` posting headers of `linesPerHeader` elements.
// With `sourceRecords`, also what an import that books a file line by line
// writes beside each element: its record in the register of imported sources
// (CDN.QZ_ImportyPlikow, which must exist): the line's key and its SHA-256,
// the file's name and the line's amount, the element it booked; written in
// the order of their digests, as the register writes them.
void PlainPostings(const QSqlDatabase& db, int headers, int linesPerHeader, bool sourceRecords = false);

// Bank or cash records (BnkZapisy) of one report.
void PlainCashRecords(const QSqlDatabase& db, int records);

// Discount rows (Rabaty) of one goods each.
void PlainDiscounts(const QSqlDatabase& db, int rows);

// The statements the discount import runs for `rows` sheet rows of type 8
// (the goods T000001... by code, no contractor or group), each prepared once
// and run in one transaction: per row the goods' id by its code, the check
// for that discount already there, and its insert. The goods must exist and
// the discounts must not. Returns the number of discounts inserted.
qint64 DiscountStatements(const QSqlDatabase& db, int rows);

// Every cell of the first sheet of an .xls workbook fetched by FreeXL, nothing
// else; returns the number of cells.
qint64 BareFreeXlRead(const QString& path);

// The project's PDF reader alone over the files (no import); returns the
// number of pages read.
qint64 BarePdfRead(const QStringList& files);

}  // namespace qzbench
