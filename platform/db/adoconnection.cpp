#include "platform/db/adoconnection.h"

#include "common/core/qzerror.h"
#include "platform/db/sqlitecompat.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <sqlite3.h>
#include <sys/stat.h>

// The one SQLite connection of a thread to one database file.
struct TSharedSqlite {
    QString name;             // QtSql connection name
    QSqlDatabase db;          // kept at hand: looking a connection up by name takes a lock
    bool batch = false;       // a batch transaction is open
    bool batchLost = false;   // the engine rolled the open batch back by itself
    QList<bool> units;        // open units, innermost last: true for a savepoint
    QHash<QString, QSqlQuery> stmts;
    QHash<QString, QVariant> unitCache;
    qint64 cacheVersion = -1;  // data_version of the file when unitCache was last confirmed
    QHash<QString, QStringList> columns;  // of the cached statements

    const QSqlDatabase& Db() const { return db; }
    sqlite3* Handle() const
    {
        const QVariant v = Db().driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            return *static_cast<sqlite3* const*>(v.data());
        return nullptr;
    }
    bool InTransaction() const
    {
        sqlite3* h = Handle();
        return h && !sqlite3_get_autocommit(h);
    }
    // Lets go of the rows of cached statements, so that no read stays open
    // across the end of a transaction.
    void ResetStatements()
    {
        for (auto& q : stmts)
            q.finish();
    }
    bool Run(const QString& sql, QString* error)
    {
        QSqlQuery q(Db());
        if (q.exec(sql))
            return true;
        *error = q.lastError().text();
        return false;
    }
    void CommitBatch()
    {
        if (!batch)
            return;
        if (!InTransaction() || batchLost) {
            batch = false;
            batchLost = false;
            throw QzError("Nie można zatwierdzić transakcji: baza danych wycofała zapisy od ostatniego zatwierdzenia",
                          "EOleException");
        }
        ResetStatements();
        QString error;
        if (!Run("COMMIT", &error))
            throw QzError("Nie można zatwierdzić transakcji: " + error, "EOleException");
        batch = false;
    }
    ~TSharedSqlite()
    {
        // A batch still open when the last user lets go is kept, not lost.
        if (batch && units.isEmpty()) {
            try {
                CommitBatch();
            } catch (const QzError& e) {
                qWarning("%s", qUtf8Printable(e.Message()));
            }
        }
        stmts.clear();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

namespace {

// Open shared connections of this thread by file identity.
thread_local QHash<QString, std::weak_ptr<TSharedSqlite>> tShared;

// Device, inode and path: a file deleted and made anew is another database.
QString FileKey(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QString("%1:%2:%3").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino)).arg(QFileInfo(path).canonicalFilePath());
}

constexpr int kMaxCachedStatements = 128;

}  // namespace

TAdoConnection::TAdoConnection(QString name)
    : name_(name.isEmpty() ? "ado-" + QUuid::createUuid().toString(QUuid::WithoutBraces) : std::move(name))
{
}

TAdoConnection::~TAdoConnection()
{
    Close();
}

void TAdoConnection::SetConnectionString(const QString& s)
{
    if (s != connStr_)
        Close();
    connStr_ = s;
    kind_ = -1;
}

void TAdoConnection::SetDefaultDatabase(const QString& db)
{
    if (db != defaultDb_)
        Close();
    defaultDb_ = db;
    kind_ = -1;
}

bool TAdoConnection::Connected() const
{
    if (shared_)
        return shared_->Db().isOpen();
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

TDbKind TAdoConnection::Kind() const
{
    if (kind_ < 0) {
        try {
            kind_ = int(MapConnectionString(connStr_, defaultDb_).kind);
        } catch (const QzError&) {
            return TDbKind::SQLite;
        }
    }
    return TDbKind(kind_);
}

TSqlDialect TAdoConnection::Dialect() const
{
    switch (Kind()) {
    case TDbKind::SQLite: return TSqlDialect::SQLite;
    case TDbKind::PostgreSql: return TSqlDialect::PostgreSql;
    default: return TSqlDialect::SqlServer;
    }
}

void TAdoConnection::Open()
{
    if (Connected())
        return;
    Close();
    if (connStr_.trimmed().isEmpty())
        throw QzError("Brak parametrów połączenia z bazą danych", "EOleException");
    const TDbTarget t = MapConnectionString(connStr_, defaultDb_);
    if (t.kind == TDbKind::SQLite && !QFileInfo(t.databaseName).isFile())
        throw QzError("Plik bazy danych nie istnieje: " + t.databaseName, "EOleException");

    QString key;
    QString connName = name_;
    if (t.kind == TDbKind::SQLite) {
        key = FileKey(t.databaseName);
        if (auto sp = tShared.value(key).lock(); sp && sp->Db().isOpen()) {
            shared_ = sp;
            return;
        }
        connName = "sqlite-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(t.driver, connName);
        if (!db.isValid()) {
            error = "Brak sterownika bazy danych " + t.driver;
        } else {
            if (t.kind == TDbKind::SQLite) {
                // The company file is attached as CDN so that the ERP's schema-qualified names resolve.
                db.setDatabaseName(":memory:");
            } else {
                db.setDatabaseName(t.databaseName);
                db.setHostName(t.hostName);
                if (t.port > 0)
                    db.setPort(t.port);
                db.setUserName(t.userName);
                db.setPassword(t.password);
                db.setConnectOptions(t.connectOptions);
            }
            if (!db.open()) {
                error = db.lastError().text();
            } else if (t.kind == TDbKind::SQLite) {
                try {
                    RegisterSqlServerCompat(db);
                    QSqlQuery q(db);
                    q.prepare("ATTACH DATABASE ? AS CDN");
                    q.addBindValue(t.databaseName);
                    if (!q.exec())
                        error = q.lastError().text();
                    // WAL: readers do not wait for the writer and a commit
                    // writes the log only; NORMAL syncs at checkpoints.
                    QSqlQuery p(db);
                    if (error.isEmpty() && !(p.exec("PRAGMA CDN.journal_mode=WAL") &&
                                             p.exec("PRAGMA CDN.synchronous=NORMAL")))
                        error = p.lastError().text();
                } catch (const QzError& e) {
                    error = e.Message();
                }
            }
            if (!error.isEmpty())
                db.close();
        }
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(connName);
        throw QzError("Nie można połączyć się z bazą danych: " + error, "EOleException");
    }
    if (t.kind == TDbKind::SQLite) {
        shared_ = std::make_shared<TSharedSqlite>();
        shared_->name = connName;
        shared_->db = QSqlDatabase::database(connName, false);
        for (auto it = tShared.begin(); it != tShared.end();)
            it = it.value().expired() ? tShared.erase(it) : std::next(it);
        if (!key.isEmpty())
            tShared.insert(key, shared_);
    }
}

void TAdoConnection::Close()
{
    shared_.reset();
    ownUnits_ = 0;
    if (QSqlDatabase::contains(name_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
}

QSqlDatabase TAdoConnection::Database()
{
    if (!Connected())
        Open();
    return shared_ ? shared_->Db() : QSqlDatabase::database(name_, false);
}

void TAdoConnection::ExecScript(const QString& script)
{
    QSqlDatabase db = Database();
    for (const QString& st : TranslateSqlBatch(script, Dialect())) {
        QSqlQuery q(db);
        if (!q.exec(st))
            throw QzError("Błąd SQL: " + q.lastError().text() + "\n" + st.trimmed(), "EOleException");
    }
}

QSqlQuery TAdoConnection::Prepared(const QString& sql, bool withSqlInMessage)
{
    QSqlDatabase db = Database();
    if (shared_) {
        auto it = shared_->stmts.find(sql);
        if (it != shared_->stmts.end()) {
            it->finish();
            // The copy shares the statement with the cache, which is the point here.
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            return QSqlQuery(*it);
            QT_WARNING_POP
        }
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw QzError(withSqlInMessage ? q.lastError().text() + " [" + sql + "]" : q.lastError().text(),
                      "EOleException");
    if (shared_) {
        if (shared_->stmts.size() >= kMaxCachedStatements) {
            shared_->stmts.clear();
            shared_->columns.clear();
        }
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        shared_->stmts.insert(sql, q);
        QT_WARNING_POP
    }
    return q;
}

QStringList TAdoConnection::ColumnNames(const QString& sql, const QSqlQuery& executed)
{
    if (shared_) {
        auto it = shared_->columns.constFind(sql);
        if (it != shared_->columns.cend())
            return *it;
    }
    const QSqlRecord rec = executed.record();
    QStringList names;
    names.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    if (shared_ && shared_->stmts.contains(sql))
        shared_->columns.insert(sql, names);
    return names;
}

void TAdoConnection::BeginUnit()
{
    QSqlDatabase db = Database();
    if (!shared_) {
        if (!db.transaction())
            throw QzError("Nie można rozpocząć transakcji: " + db.lastError().text(), "EOleException");
        ++ownUnits_;
        return;
    }
    const bool nested = shared_->InTransaction();
    QString error;
    if (!shared_->Run(nested ? QString("SAVEPOINT qz_unit_%1").arg(shared_->units.size()) : QString("BEGIN"), &error))
        throw QzError("Nie można rozpocząć transakcji: " + error, "EOleException");
    shared_->units << nested;
}

void TAdoConnection::CommitUnit()
{
    if (!shared_) {
        QSqlDatabase db = Database();
        if (!db.commit())
            throw QzError("Nie można zatwierdzić transakcji: " + db.lastError().text(), "EOleException");
        ownUnits_ = qMax(0, ownUnits_ - 1);
        return;
    }
    if (shared_->units.isEmpty())
        throw QzError("Nie można zatwierdzić transakcji: brak otwartej transakcji", "EOleException");
    const bool savepoint = shared_->units.last();
    if (!savepoint)
        shared_->ResetStatements();
    QString error;
    if (!shared_->Run(savepoint ? QString("RELEASE qz_unit_%1").arg(shared_->units.size() - 1) : QString("COMMIT"),
                      &error))
        throw QzError("Nie można zatwierdzić transakcji: " + error, "EOleException");
    shared_->units.removeLast();
}

void TAdoConnection::RollbackUnit()
{
    if (!shared_) {
        if (Connected())
            QSqlDatabase::database(name_, false).rollback();
        ownUnits_ = qMax(0, ownUnits_ - 1);
        return;
    }
    if (shared_->units.isEmpty())
        return;
    const bool savepoint = shared_->units.takeLast();
    shared_->ResetStatements();
    shared_->unitCache.clear();  // what it remembered may have been undone
    if (!shared_->InTransaction()) {
        // The engine has already rolled back the whole transaction (a full
        // disk, a lost file): an enclosing batch is gone with it.
        if (shared_->batch)
            shared_->batchLost = true;
        shared_->units.clear();
        return;
    }
    QString error;
    const int n = int(shared_->units.size());
    if (savepoint)
        shared_->Run(QString("ROLLBACK TO qz_unit_%1").arg(n), &error) &&
            shared_->Run(QString("RELEASE qz_unit_%1").arg(n), &error);
    else
        shared_->Run("ROLLBACK", &error);
}

void TAdoConnection::BeginBatch()
{
    Database();
    if (!shared_ || shared_->batch)
        return;
    // Inside a transaction of a caller the units nest in that one instead.
    if (shared_->InTransaction())
        return;
    QString error;
    if (!shared_->Run("BEGIN", &error))
        throw QzError("Nie można rozpocząć transakcji: " + error, "EOleException");
    shared_->batch = true;
    shared_->batchLost = false;
}

void TAdoConnection::CommitBatch()
{
    if (!shared_ || !shared_->units.isEmpty())
        return;
    shared_->CommitBatch();
}

QHash<QString, QVariant>* TAdoConnection::UnitCache()
{
    if (!shared_ || shared_->units.isEmpty())
        return nullptr;
    // A commit of another connection to the file makes what was remembered stale.
    QSqlQuery q = Prepared("PRAGMA CDN.data_version");
    if (!q.exec() || !q.next()) {
        shared_->unitCache.clear();
        shared_->cacheVersion = -1;
        return nullptr;
    }
    const qint64 v = q.value(0).toLongLong();
    q.finish();
    if (v != shared_->cacheVersion) {
        shared_->unitCache.clear();
        shared_->cacheVersion = v;
    }
    return &shared_->unitCache;
}

bool TAdoConnection::BatchOpen() const
{
    return shared_ && shared_->batch;
}
