#include "platform/erp/dblink.h"

#include <QVarLengthArray>
#include <charconv>

#include "core/qzerror.h"
#include "core/datyczas.h"
#include "core/ostatnie.h"
#include "platform/db/dberror.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>
#include <vector>
#include <mutex>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sqlite3.h>

namespace erp {

namespace {

// Every save frees what SQLite took for its transaction or savepoint; with
// glibc's defaults that free gives the top of the heap back to the system
// and the next save asks for it again (a trim and a regrowth per document).
// The heap keeps a margin instead, once for the process.
void KeepHeapMargin()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_TOP_PAD, 8 * 1024 * 1024);
    });
#endif
}

}  // namespace

DbLink::DbLink(QString connStr) : connStr_(std::move(connStr))
{
    KeepHeapMargin();
}

DbLink::~DbLink() = default;

QSqlDatabase DbLink::Db()
{
    if (!ado_) {
        ado_ = std::make_unique<TAdoConnection>("erp-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
        ado_->SetConnectionString(connStr_);
    }
    return ado_->Database();
}

namespace {

// A failed step of a statement: the Polish error of its kind (platform/db/dberror.h).
QzError StepError(sqlite3_stmt* st, int rc, const char* what = " Unable to fetch row")
{
    return BladBazy(sqlite3_db_handle(st), rc, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))) + what);
}

// The latest run of each native statement: only that one lets go of the
// statement's rows when it is dropped (an older one would cut a newer read short).
thread_local QHash<sqlite3_stmt*, quint64> tCurrentRun;
thread_local quint64 tRuns = 0;

}  // namespace

DbRows::DbRows(std::shared_ptr<sqlite3_stmt> st, bool row, qint64 lastId)
    : st_(std::move(st)), pending_(row), lastId_(lastId), serial_(++tRuns)
{
    if (row)
        tCurrentRun.insert(st_.get(), serial_);
    else
        tCurrentRun.remove(st_.get());
}

void DbRows::Release()
{
    if (!st_)
        return;
    auto it = tCurrentRun.find(st_.get());
    if (it != tCurrentRun.end() && *it == serial_) {
        tCurrentRun.erase(it);
        sqlite3_reset(st_.get());
    }
    st_.reset();
}

DbRows::~DbRows()
{
    Release();
}

DbRows::DbRows(DbRows&& o) noexcept
    : q_(std::move(o.q_)), qt_(o.qt_), st_(std::move(o.st_)), pending_(o.pending_), onRow_(o.onRow_),
      lastId_(o.lastId_), serial_(o.serial_)
{
    o.st_.reset();
    o.qt_ = false;
}

DbRows& DbRows::operator=(DbRows&& o) noexcept
{
    if (this != &o) {
        Release();
        q_ = std::move(o.q_);
        qt_ = o.qt_;
        o.qt_ = false;
        st_ = std::move(o.st_);
        o.st_.reset();
        pending_ = o.pending_;
        onRow_ = o.onRow_;
        lastId_ = o.lastId_;
        serial_ = o.serial_;
    }
    return *this;
}

bool DbRows::next()
{
    if (qt_)
        return q_->next();
    if (!st_)
        return false;
    if (pending_) {
        pending_ = false;
        onRow_ = true;
        return true;
    }
    if (!onRow_)
        return false;
    const int rc = sqlite3_step(st_.get());
    if (rc == SQLITE_ROW)
        return true;
    onRow_ = false;
    if (rc != SQLITE_DONE) {
        const QzError e = StepError(st_.get(), rc);
        sqlite3_reset(st_.get());
        throw e;
    }
    return false;
}

QVariant DbRows::value(int i) const
{
    if (qt_)
        return q_->value(i);
    if (!st_ || !onRow_ || i < 0 || i >= sqlite3_column_count(st_.get()))
        return QVariant();
    return SqliteValue(st_.get(), i);
}

int DbRows::columnCount() const
{
    if (qt_)
        return q_->record().count();
    return st_ ? sqlite3_column_count(st_.get()) : 0;
}

QString DbRows::columnName(int i) const
{
    if (qt_)
        return q_->record().fieldName(i);
    if (!st_)
        return QString();
    return SqliteColumnName(st_.get(), i);
}

QVariant DbRows::lastInsertId() const
{
    if (qt_)
        return q_->lastInsertId();
    return lastId_ ? QVariant(lastId_) : QVariant();
}

namespace {

// A run of a statement and the id of the row it inserted (0 for a read).
struct Stepped {
    int rc;
    qint64 id;
};

// Binds n values (bind(i) the i-th, at position i + 1) and runs the
// statement once. On a failure the statement is reset and its bindings
// cleared; after a run that left nothing to read (or whose texts lie in the
// caller's room, `inRoom`), too.
template <class Bind>
Stepped BindAndStep(sqlite3_stmt* s, qsizetype n, bool inRoom, Bind bind)
{
    auto unbind = [s, inRoom] {
        sqlite3_reset(s);
        if (inRoom)
            sqlite3_clear_bindings(s);
    };
    for (int i = 0; i < n; ++i) {
        const int rc = bind(i);
        if (rc != SQLITE_OK) {
            const QzError e = StepError(s, rc, " Unable to bind parameters");
            unbind();
            throw e;
        }
    }
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        unbind();
        throw StepError(s, rc);
    }
    const qint64 id = sqlite3_stmt_readonly(s) ? 0 : sqlite3_last_insert_rowid(sqlite3_db_handle(s));
    if (rc == SQLITE_DONE || inRoom)
        unbind();  // nothing to read: the statement holds nothing open
    return {rc, id};
}

}  // namespace

DbRows DbLink::Exec(const QString& sql, const QVariantList& params)
{
    if (!ado_)
        Db();
    // Every parameter is bound below (or the count does not match and
    // nothing runs): the bindings of the last run need no clearing.
    if (std::shared_ptr<sqlite3_stmt> st = ado_->NativePrepared(sql, true, false)) {
        sqlite3_stmt* s = st.get();
        if (sqlite3_bind_parameter_count(s) != params.size())
            throw QzError("Parameter count mismatch", "EOleException");
        // A statement that returns no rows (an insert, an update) is done
        // before this returns: its texts are bound from room on the stack
        // without SQLite copying each of them, and unbound again below
        // before the room is gone.
        const bool inRoom = sqlite3_column_count(s) == 0;
        char roomStart[4096];
        char* room = roomStart;
        const char* const roomEnd = roomStart + sizeof roomStart;
        const Stepped r = BindAndStep(s, params.size(), inRoom, [&](int i) {
            return inRoom ? SqliteBindInRoom(s, i + 1, params[i], room, roomEnd) : SqliteBind(s, i + 1, params[i]);
        });
        return DbRows(std::move(st), r.rc == SQLITE_ROW && !inRoom, r.id);
    }
    QSqlQuery q = ado_->Prepared(sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    if (!q.exec())
        throw BladBazy(q.lastError(), ado_->Database());
    return DbRows(std::move(q));
}

namespace {

// A slot's value bound as SqliteBindInRoom binds the variant it reads as.
int BindSlot(sqlite3_stmt* s, int i, const SlotValue& v, char*& room, const char* roomEnd)
{
    if (const QString* t = v.Text())
        return SqliteBindTextInRoom(s, i, *t, room, roomEnd);
    if (const QVariant* b = v.Boxed())
        return SqliteBindInRoom(s, i, *b, room, roomEnd);
    switch (v.typeId()) {
    case QMetaType::Double:
        return sqlite3_bind_double(s, i, v.toDouble());
    case QMetaType::LongLong:
        return sqlite3_bind_int64(s, i, v.toLongLong());
    case QMetaType::Int:
        return sqlite3_bind_int(s, i, v.toInt());
    default:
        return sqlite3_bind_null(s, i);  // never set, no value, a NULL read as a text
    }
}

}  // namespace

DbRows DbLink::ExecSlots(const QString& sql, const QList<const SlotValue*>& params)
{
    if (!ado_)
        Db();
    const std::shared_ptr<sqlite3_stmt> st = ado_->NativePrepared(sql, true, false);
    if (!st || sqlite3_column_count(st.get()) != 0) {
        QVariantList values;
        values.reserve(params.size());
        for (const SlotValue* v : params)
            values << v->ToVariant();
        return Exec(sql, values);
    }
    sqlite3_stmt* s = st.get();
    if (sqlite3_bind_parameter_count(s) != params.size())
        throw QzError("Parameter count mismatch", "EOleException");
    // Texts bound from room on the stack (see the other Exec), unbound
    // before the room is gone.
    char roomStart[4096];
    char* room = roomStart;
    const char* const roomEnd = roomStart + sizeof roomStart;
    const Stepped r =
        BindAndStep(s, params.size(), true, [&](int i) { return BindSlot(s, i + 1, *params[i], room, roomEnd); });
    return DbRows(st, false, r.id);
}

void DbLink::InsertSelect(const QString& whole, const QString& select, const QString& insert,
                          const QVariantList& params)
{
    if (!ado_)
        Db();
    const std::shared_ptr<sqlite3_stmt> sel = ado_->NativePrepared(select, true, false);
    const std::shared_ptr<sqlite3_stmt> ins = sel ? ado_->NativePrepared(insert, true, false) : nullptr;
    if (!sel || !ins || sqlite3_column_count(sel.get()) != sqlite3_bind_parameter_count(ins.get()) ||
        sqlite3_bind_parameter_count(sel.get()) != params.size() || !sqlite3_stmt_readonly(sel.get())) {
        Exec(whole, params);
        return;
    }
    auto fail = [](sqlite3_stmt* s, const char* what) {
        const QzError e = StepError(s, sqlite3_extended_errcode(sqlite3_db_handle(s)), what);
        sqlite3_reset(s);
        throw e;
    };
    // The rows' values, copied out of the statement (freed however this ends).
    struct Values {
        std::vector<sqlite3_value*> v;
        ~Values()
        {
            for (sqlite3_value* x : v)
                sqlite3_value_free(x);
        }
    } rows;
    sqlite3_stmt* s = sel.get();
    sqlite3_stmt* t = ins.get();
    for (int i = 0; i < params.size(); ++i)
        if (SqliteBind(s, i + 1, params[i]) != SQLITE_OK)
            fail(s, " Unable to bind parameters");
    const int cols = sqlite3_column_count(s);
    int rc = sqlite3_step(s);
    // The first row (mostly the only one) is bound into the insert at once
    // (binding copies the values); the others are copied out until all are read.
    const bool first = rc == SQLITE_ROW && cols > 0;
    if (first) {
        for (int c = 0; c < cols; ++c)
            if (sqlite3_bind_value(t, c + 1, sqlite3_column_value(s, c)) != SQLITE_OK)
                fail(s, " Unable to bind parameters");
        rc = sqlite3_step(s);
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(s)) {
        for (int c = 0; c < cols; ++c) {
            sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(s, c));
            if (!v)
                fail(s, " Unable to fetch row");
            rows.v.push_back(v);
        }
    }
    if (rc != SQLITE_DONE)
        fail(s, " Unable to fetch row");
    sqlite3_reset(s);
    if (first) {
        if (sqlite3_step(t) != SQLITE_DONE)
            fail(t, " Unable to fetch row");
        sqlite3_reset(t);
    }
    for (size_t r = 0; r + cols <= rows.v.size() && cols > 0; r += cols) {
        for (int c = 0; c < cols; ++c)
            if (sqlite3_bind_value(t, c + 1, rows.v[r + c]) != SQLITE_OK)
                fail(t, " Unable to bind parameters");
        if (sqlite3_step(t) != SQLITE_DONE)
            fail(t, " Unable to fetch row");
        sqlite3_reset(t);
    }
}

void DbLink::Begin()
{
    Db();
    ado_->BeginUnit();
}

void DbLink::Commit()
{
    Db();
    ado_->CommitUnit();
}

void DbLink::Rollback()
{
    if (ado_)
        ado_->RollbackUnit();
}

TAdoConnection& DbLink::Polaczenie()
{
    Db();
    return *ado_;
}

void DbLink::BeginBatch()
{
    Db();
    ado_->BeginBatch();
}

void DbLink::CommitBatch()
{
    if (ado_)
        ado_->CommitBatch();
}

bool DbLink::ChangeStamp(QPair<qint64, qint64>& stamp)
{
    if (!ado_)
        Db();
    const std::shared_ptr<sqlite3_stmt> st = ado_->NativePrepared(QStringLiteral("PRAGMA data_version"));
    if (!st)
        return false;
    const bool row = sqlite3_step(st.get()) == SQLITE_ROW;
    const qint64 version = row ? sqlite3_column_int64(st.get(), 0) : 0;
    sqlite3_reset(st.get());
    if (!row)
        return false;
    stamp = {qint64(sqlite3_total_changes64(sqlite3_db_handle(st.get()))), version};
    return true;
}

QHash<QString, QVariant>* DbLink::UnitCache()
{
    return ado_ ? ado_->UnitCache() : nullptr;
}

bool DbLink::InUnit() const
{
    return ado_ && ado_->InUnit();
}

QString DbLink::TableCacheKey(QStringView sql, const QVariantList& params)
{
    // Made in one piece: a look-up asked for its key once per run.
    QVarLengthArray<QString, 4> texts;
    qsizetype size = sql.size();
    for (const QVariant& p : params) {
        texts.append(p.typeId() == QMetaType::QString ? *static_cast<const QString*>(p.constData()) : p.toString());
        size += 8 + texts.last().size();
    }
    QString key;
    key.reserve(size);
    key += sql;
    for (qsizetype i = 0; i < params.size(); ++i) {
        char type[12];
        const auto r = std::to_chars(type, type + sizeof type, params[i].typeId());
        key += QChar(0);
        key += QLatin1StringView(type, r.ptr - type);
        key += u':';
        key += texts[i];
    }
    return key;
}

QHash<QString, QVariant>* DbLink::TableCache(const QString& table)
{
    if (!ado_)
        Db();
    return ado_ ? ado_->TableCache(table) : nullptr;
}

TAdoConnection::TRowAnswer DbLink::RowById(const QString& table, const QString& idColumn, qint64 id, TTableRow& row)
{
    if (!ado_)
        Db();
    return ado_ ? ado_->RowById(table, idColumn, id, row) : TAdoConnection::TRowAnswer::NotKept;
}

bool DbLink::BatchOpen() const
{
    return ado_ && ado_->BatchOpen();
}

QString DbDateText(const QDateTime& dt)
{
    return TekstDatyCzasu(dt);
}

QString DbDateText(const QDate& d)
{
    // A document sets the same few dates again and again (issue, sale,
    // payment, term): the texts of the last four are kept and shared.
    thread_local TOstatnie<QDate, QString> kept;
    if (const QString* known = kept.Znajdz(d))
        return *known;
    return kept.Zachowaj(d, TekstDatyCzasu(d));
}

QString DbNowText()
{
    QDate d;
    QTime t;
    TerazLokalnie(d, t);
    return TekstDatyCzasu(d, t);
}

}  // namespace erp
