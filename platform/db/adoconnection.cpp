// The pre-update hook (TAdoConnection::TableCache) is declared only for
// builds of SQLite that have it, as Debian's has.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "platform/db/adoconnection.h"

#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "platform/db/dberror.h"
#include "platform/db/filetable.h"
#include "platform/db/namecache.h"
#include "platform/db/sqlitecompat.h"
#include "platform/db/sqlitelocks.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QDir>
#include <QSqlRecord>
#include <QDateTime>
#include <QUrl>
#include <QUuid>
#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <memory>
#include <mutex>
#include <vector>

namespace {
void DajZapisNowymPlikomRoboczym(const QStringList& nowe);
}  // namespace

// The one SQLite connection of a thread to one database file.
struct TSharedSqlite {
    QString name;             // QtSql connection name
    QSqlDatabase db;          // kept at hand: looking a connection up by name takes a lock
    bool batch = false;       // a batch transaction is open
    bool batchLost = false;   // the engine rolled the open batch back by itself
    // A batch that only reads (TAdoConnection::BeginReadBatch): it holds a
    // snapshot, not the write lock. A unit begun in it ends the read
    // (suspended) and runs as a transaction of its own; the read begins
    // again after it.
    bool readBatch = false;
    bool readSuspended = false;
    int lastRc = SQLITE_OK;   // SQLite's result code of the last failed Run
    int lostRc = SQLITE_OK;   // the error on which the engine rolled the batch back
    // The company file (device, inode) for the turns among writers
    // (sqlitelocks.h), whether this connection marks it as waited for, when
    // the present wait began, and whether its last transaction wrote.
    bool fileKnown = false;
    dev_t dev = 0;
    ino_t ino = 0;
    bool waiting = false;
    timespec waitSince{};
    bool wroteLast = false;
    QList<bool> units;        // open units, innermost last: true for a savepoint
    // The company's side files (-wal, -shm) not there before this connection
    // opened it: those SQLite makes later get their owner's right to write
    // when it closes (see DajZapisNowymPlikomRoboczym).
    QStringList newSideFiles;
    QHash<QString, QSqlQuery> stmts;
    QHash<QString, QVariant> unitCache;
    qint64 cacheVersion = -1;  // data_version of the file when unitCache was last confirmed
    QHash<QString, QStringList> columns;  // of the cached statements
    // TAdoConnection::TableCache: the tables' names as SQLite reports them
    // to the hooks, and what was remembered about each.
    struct TableValues {
        QByteArray name;
        QHash<QString, QVariant> values;
    };
    static constexpr qsizetype kMostTableValues = 16384;
    std::vector<std::unique_ptr<TableValues>> tableCaches;
    QHash<QString, TableValues*> tableByText;  // each table's name as callers write it (null: not kept)
    // In front of tableByText: the texts asked for lately (a class's table
    // name, a statement's table: the same text object each time).
    TTextMemo<TableValues*, 8> recentTables;
    qint64 tableCacheVersion = -1;  // data_version when the table caches were last confirmed
    // The last data_version read of the company file, and the pager's own
    // change counter (SQLITE_FCNTL_DATA_VERSION) right after that read; see
    // DataVersion.
    qint64 versionRead = -1;
    unsigned int pagerAtRead = 0;
    // A table's few answers are emptied in place: a row written to it
    // (every record of a statement) emptied them, and the values put back at
    // once (its numbering's highest values) made the hash's storage anew
    // each time. Many answers are let go of with their storage.
    static void Empty(QHash<QString, QVariant>& values)
    {
        if (values.size() > 16) {
            values.clear();
            return;
        }
        for (auto it = values.begin(); it != values.end();)
            it = values.erase(it);
    }
    void ForgetTables()
    {
        for (auto& t : tableCaches)
            if (!t->values.isEmpty())
                Empty(t->values);
    }
    static void PreUpdate(void* self, sqlite3*, int, const char*, const char* table, sqlite3_int64, sqlite3_int64)
    {
        for (auto& t : static_cast<TSharedSqlite*>(self)->tableCaches)
            if (!t->values.isEmpty() && sqlite3_stricmp(t->name.constData(), table) == 0)
                Empty(t->values);
    }
    static void Rolledback(void* self) { static_cast<TSharedSqlite*>(self)->ForgetTables(); }
    static int Committing(void* self)
    {
        auto* s = static_cast<TSharedSqlite*>(self);
        s->wroteLast = true;
        s->Unmark();
        return 0;
    }
    static qint64 MsSince(const timespec& t)
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec - t.tv_sec) * 1000 + (now.tv_nsec - t.tv_nsec) / 1000000;
    }
    // SQLite's busy handler: waits for the file another connection writes
    // to, in short steps (a free lock is taken soon after it is let go), up
    // to CzasCzekaniaNaBaze; the file is marked as waited for meanwhile.
    static int Busy(void* self, int n)
    {
        auto* s = static_cast<TSharedSqlite*>(self);
        if (n == 0) {
            clock_gettime(CLOCK_MONOTONIC, &s->waitSince);
            if (s->fileKnown && !s->waiting) {
                SqliteMarkWaiting(s->dev, s->ino, true);
                s->waiting = true;
            }
        }
        if (MsSince(s->waitSince) >= CzasCzekaniaNaBaze()) {
            s->Unmark();
            return 0;
        }
        const timespec step{0, n < 20 ? 500000 : 2000000};
        nanosleep(&step, nullptr);
        return 1;
    }
    void Unmark()
    {
        if (waiting) {
            SqliteMarkWaiting(dev, ino, false);
            waiting = false;
        }
    }
    // Before this connection begins to write again right after it wrote:
    // another program of ours waiting for the file goes first (it takes the
    // lock within a millisecond and lets go of its mark then).
    void GiveTurn()
    {
        if (!wroteLast || !fileKnown)
            return;
        wroteLast = false;
        timespec since{};
        clock_gettime(CLOCK_MONOTONIC, &since);
        while (SqliteOtherWaiting(dev, ino) && MsSince(since) < 250) {
            const timespec step{0, 500000};
            nanosleep(&step, nullptr);
        }
    }
    void WatchTables()
    {
        if (sqlite3* h = Handle()) {
            sqlite3_preupdate_hook(h, &TSharedSqlite::PreUpdate, this);
            sqlite3_rollback_hook(h, &TSharedSqlite::Rolledback, this);
            sqlite3_commit_hook(h, &TSharedSqlite::Committing, this);
            sqlite3_busy_handler(h, &TSharedSqlite::Busy, this);
        }
    }
    // Statements run through the SQLite API itself (TAdoConnection::NativePrepared).
    QHash<QString, std::shared_ptr<sqlite3_stmt>> native;
    // The last statements asked for by the very text (the same shared
    // characters, as a row loop or a class's insert passes them): found
    // without hashing a text of a thousand characters on every row; cleared
    // with `native`. Looked through in full: a place picked by the text's
    // address let two statements of one row take turns at the same place,
    // each then hashed again.
    TTextMemo<std::shared_ptr<sqlite3_stmt>, 16> recent;
    void ForgetRecent() { recent.Clear(); }
    // The statement kept for the text, or null.
    std::shared_ptr<sqlite3_stmt> Kept(const QString& sql)
    {
        if (const auto* st = recent.Find(sql))
            return *st;
        const auto it = native.constFind(sql);
        if (it == native.cend())
            return nullptr;
        recent.Remember(sql, *it);
        return *it;
    }

    const QSqlDatabase& Db() const { return db; }
    // Asked for on every look-up: the driver's handle is found once (it stays
    // until the connection closes, with this object).
    mutable sqlite3* handle = nullptr;
    sqlite3* Handle() const
    {
        if (handle)
            return handle;
        const QVariant v = Db().driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            handle = *static_cast<sqlite3* const*>(v.data());
        return handle;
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
        for (auto& st : native)
            sqlite3_reset(st.get());
    }
    bool Run(const QString& sql, QString* error)
    {
        // Transaction control runs often (a savepoint per unit): through the
        // SQLite API, its few texts prepared once.
        if (sqlite3* h = Handle()) {
            // Their texts come as the same strings each time (see Kept).
            std::shared_ptr<sqlite3_stmt> st = Kept(sql);
            if (!st) {
                sqlite3_stmt* raw = nullptr;
                const QByteArray text = sql.toUtf8();
                if ((lastRc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &raw, nullptr)) != SQLITE_OK) {
                    lastRc = sqlite3_extended_errcode(h);
                    *error = QString::fromUtf8(sqlite3_errmsg(h)) + " Unable to execute statement";
                    sqlite3_finalize(raw);
                    return false;
                }
                st.reset(raw, sqlite3_finalize);
                if (raw) {
                    native.insert(sql, st);
                    recent.Remember(sql, st);
                }
            }
            if (!st)
                return true;  // an empty text
            sqlite3_reset(st.get());
            const int rc = sqlite3_step(st.get());
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
                sqlite3_reset(st.get());
                return true;
            }
            sqlite3_reset(st.get());
            lastRc = sqlite3_extended_errcode(h);
            *error = QString::fromUtf8(sqlite3_errmsg(h)) + " Unable to fetch row";
            return false;
        }
        QSqlQuery q(Db());
        if (q.exec(sql))
            return true;
        lastRc = SQLITE_ERROR;
        *error = q.lastError().text();
        return false;
    }
    QzError Error(const QString& error, const char* przed) const { return BladBazy(Handle(), lastRc, error, przed); }
    // Whether the company file was removed or moved under the connection:
    // its writes would go into the lost file without an error, so a commit
    // is refused instead (BladZniknieciaBazy, which stops the run).
    bool FileMoved() const
    {
        int moved = 0;
        sqlite3* h = Handle();
        return h && sqlite3_file_control(h, "CDN", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved;
    }
    // SQLite's count of rows written when the outermost transaction began:
    // a commit that writes nothing loses nothing, wherever the file went.
    sqlite3_int64 changesAtBegin = -1;
    void NoteBegin()
    {
        sqlite3* h = Handle();
        changesAtBegin = h ? sqlite3_total_changes64(h) : -1;
    }
    bool WroteSinceBegin() const
    {
        sqlite3* h = Handle();
        return !h || changesAtBegin < 0 || sqlite3_total_changes64(h) != changesAtBegin;
    }
    QzError MovedError() const { return BladZniknieciaBazy(QString::fromUtf8(sqlite3_db_filename(Handle(), "CDN"))); }
    void CommitBatch()
    {
        if (!batch)
            return;
        if (readBatch) {
            // Only a snapshot to let go of (none while a unit of its own runs).
            batch = false;
            readBatch = false;
            readSuspended = false;
            ResetStatements();
            QString error;
            if (InTransaction())
                Run("COMMIT", &error);
            return;
        }
        if (!InTransaction() || batchLost) {
            batch = false;
            batchLost = false;
            // Rolled back by the engine on a full or failing disk: that
            // error, which stops the run, not a mere failed commit.
            const QzError cause = BladBazy(Handle(), lostRc, QString());
            lostRc = SQLITE_OK;
            if (BladZatrzymujePrace(cause))
                throw cause;
            throw QzError("Nie można zatwierdzić transakcji: baza danych wycofała zapisy od ostatniego zatwierdzenia",
                          "EOleException");
        }
        ResetStatements();
        QString error;
        const bool moved = WroteSinceBegin() && FileMoved();
        if (moved || !Run("COMMIT", &error)) {
            // Not committed (a full disk, a failing disk, the file gone):
            // nothing of the batch stays pending for a later commit to write
            // after its lines were logged as withdrawn.
            const QzError e = moved ? MovedError() : Error(error, "Nie można zatwierdzić transakcji");
            QString ignored;
            if (InTransaction())
                Run("ROLLBACK", &ignored);
            batch = false;
            units.clear();
            unitCache.clear();
            ForgetTables();
            throw e;
        }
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
        Unmark();
        if (sqlite3* h = Handle()) {
            sqlite3_preupdate_hook(h, nullptr, nullptr);
            sqlite3_rollback_hook(h, nullptr, nullptr);
            sqlite3_commit_hook(h, nullptr, nullptr);
            sqlite3_busy_handler(h, nullptr, nullptr);
        }
        stmts.clear();
        ForgetRecent();
        native.clear();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        DajZapisNowymPlikomRoboczym(newSideFiles);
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

// What a connection string resolved to the last time a connection of this
// thread opened with it: short-lived connections (a query, a lookup) open
// with the same string again and again, and parsing it, checking the file and
// resolving its path through every link each time cost more than the query.
// One stat() confirms that the file is still the same one (device and inode);
// a file deleted and made anew, or moved, resolves afresh.
struct TOpenedTarget {
    TDbTarget target;
    QString key;
    dev_t dev = 0;
    ino_t ino = 0;
    std::weak_ptr<TSharedSqlite> shared;
};
thread_local QHash<QString, TOpenedTarget> tOpened;

bool SameFile(const TOpenedTarget& o)
{
    struct stat st {};
    return ::stat(QFile::encodeName(o.target.databaseName).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == o.dev && st.st_ino == o.ino;
}

void RememberOpened(const QString& openedKey, const TDbTarget& t, const QString& key,
                    const std::shared_ptr<TSharedSqlite>& sp)
{
    struct stat st {};
    if (key.isEmpty() || ::stat(QFile::encodeName(t.databaseName).constData(), &st) != 0)
        return;
    for (auto it = tOpened.begin(); it != tOpened.end();)
        it = it->shared.expired() ? tOpened.erase(it) : std::next(it);
    tOpened.insert(openedKey, TOpenedTarget{t, key, st.st_dev, st.st_ino, sp});
}

constexpr int kMaxCachedStatements = 128;

// The database files a connection of this process has opened: one of them
// missing later was removed or moved while the program worked on it.
std::mutex gOtwarteMutex;
QSet<QString>& OtwartePliki()
{
    static QSet<QString> pliki;
    return pliki;
}

void ZapamietajOtwarta(const QString& plik)
{
    const QString p = QFileInfo(plik).absoluteFilePath();
    std::lock_guard<std::mutex> lock(gOtwarteMutex);
    OtwartePliki().insert(p);
}

bool BylaOtwarta(const QString& plik)
{
    const QString p = QFileInfo(plik).absoluteFilePath();
    std::lock_guard<std::mutex> lock(gOtwarteMutex);
    return OtwartePliki().contains(p);
}

}  // namespace

TAdoConnection::TAdoConnection(QString name)
    : name_(name.isEmpty() ? "ado-" + QUuid::createUuid().toString(QUuid::WithoutBraces) : std::move(name))
{
}

TAdoConnection::~TAdoConnection()
{
    Close();
}

namespace {

// The ERP's SQL names the configuration database and the printout archive
// by their own names ("[CDN_KNF].[CDN].[Wydruki]",
// "cdn_wydruki.dbo.WdrKopieElektroniczne"): a company file's neighbours
// "<name>.db" are attached under those names. The configuration database's
// name is the company's setting 1002; only a plain name is taken, so a
// value in the database never becomes a path elsewhere.
void AttachNeighbourDatabases(QSqlDatabase& db, const QString& companyFile)
{
    static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]{0,62}$");
    const QDir dir = QFileInfo(companyFile).absoluteDir();
    QStringList names;
    {
        QSqlQuery q(db);
        if (q.exec("select SYS_Wartosc from CDN.SystemCDN where SYS_ID = 1002") && q.next())
            names << q.value(0).toString().trimmed();
    }
    names << "cdn_wydruki";
    for (const QString& name : names) {
        if (!plain.match(name).hasMatch() || name.compare("CDN", Qt::CaseInsensitive) == 0 ||
            name.compare("main", Qt::CaseInsensitive) == 0 || name.compare("temp", Qt::CaseInsensitive) == 0)
            continue;
        const QString file = dir.filePath(name + ".db");
        if (!QFileInfo(file).isFile() || QFileInfo(file) == QFileInfo(companyFile))
            continue;
        QSqlQuery a(db);
        a.prepare("ATTACH DATABASE ? AS " + name);
        a.addBindValue(file);
        a.exec();  // a neighbour that cannot be attached leaves its names unknown, nothing more
    }
}

// The side files SQLite keeps beside a company file in WAL mode.
QStringList PlikiRobocze(const QString& plik)
{
    return {plik + "-wal", plik + "-shm"};
}

QStringList BrakujacePlikiRobocze(const QString& plik)
{
    QStringList brak;
    for (const QString& p : PlikiRobocze(plik))
        if (!QFileInfo::exists(p))
            brak << p;
    return brak;
}

// SQLite makes a side file with the mode of its database file, so a company
// file that cannot be written (0444) gets side files that cannot either -
// and they outlive the connection: once the company file is made writable,
// the next run would still be refused by them. Those this connection made
// get their owner's right to write, as the file they belong to would have:
// right after it opened the file, and again when it closes (SQLite may make
// them only at the first read).
void DajZapisNowymPlikomRoboczym(const QStringList& nowe)
{
    for (const QString& p : nowe) {
        const QByteArray n = QFile::encodeName(p);
        struct stat st {};
        if (::lstat(n.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            !(st.st_mode & S_IWUSR))
            ::chmod(n.constData(), (st.st_mode & 07777) | S_IWUSR);
    }
}

}  // namespace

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
    if (fileOpen_)
        return true;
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
    // Outside files (a dBASE folder, a workbook) are read through the file
    // tables; connecting only checks that the file or folder is there.
    if (const TFileTableTarget ft = MapFileTableConnStr(connStr_); ft.kind != TFileTableKind::None) {
        // A workbook's name that leads to a FIFO, a device or a folder is
        // named as what it is (and never waited at), as every reader of an
        // outside file names it; a dBASE connection names a folder.
        if (ft.kind != TFileTableKind::Dbf)
            CheckOutsideFileKind(ft.path);
        const QFileInfo fi(ft.path);
        if (ft.kind == TFileTableKind::Dbf ? !fi.isDir() : !fi.isFile())
            throw QzError("Nie odnaleziono " + QString(ft.kind == TFileTableKind::Dbf ? "folderu" : "pliku") + " \"" +
                              ft.path + "\"",
                          "EOleException");
        fileOpen_ = true;
        return;
    }
    const QString openedKey = connStr_ + QChar(0) + defaultDb_;
    if (auto it = tOpened.constFind(openedKey); it != tOpened.cend()) {
        if (auto sp = it->shared.lock(); sp && sp->Db().isOpen() && SameFile(*it)) {
            shared_ = sp;
            return;
        }
    }
    const TDbTarget t = MapConnectionString(connStr_, defaultDb_);
    if (t.kind == TDbKind::SQLite && !QFileInfo(t.databaseName).isFile()) {
        // Gone since it was open here (a session renewed part way through a
        // run): no later document escapes that, unlike a name never found.
        if (BylaOtwarta(t.databaseName))
            throw BladZniknieciaBazy(t.databaseName);
        throw BladOtwarciaBazy(t.databaseName);
    }

    QString key;
    QString connName = name_;
    if (t.kind == TDbKind::SQLite) {
        key = FileKey(t.databaseName);
        if (!key.isEmpty() && t.schema.compare("CDN", Qt::CaseInsensitive) != 0)
            key += "|" + t.schema.toLower();
        if (!key.isEmpty() && t.readOnly)
            key += "|ro";
        if (auto sp = tShared.value(key).lock(); sp && sp->Db().isOpen()) {
            shared_ = sp;
            RememberOpened(openedKey, t, key, sp);
            return;
        }
        connName = "sqlite-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    QString error;
    int sqliteRc = 0;  // what SQLite said when the company file failed to open
    QStringList bezPlikowRoboczych;  // the company's side files not there before this open
    if (t.kind == TDbKind::SQLite) {
        InstallSqliteOfdLocks();
        bezPlikowRoboczych = BrakujacePlikiRobocze(t.databaseName);
        // A side file that cannot be written now is used read-only by this
        // connection for as long as it lives, even once another program
        // replaced it: a refused write names it.
        ZapamietajPlikiRobocze(t.databaseName);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(t.driver, connName);
        if (!db.isValid()) {
            error = "Brak sterownika bazy danych " + t.driver;
        } else {
            if (t.kind == TDbKind::SQLite) {
                // The company file is attached as CDN so that the ERP's schema-qualified names resolve.
                db.setDatabaseName(":memory:");
                // A file opened read-only is attached by its URI ("mode=ro").
                if (t.readOnly)
                    db.setConnectOptions("QSQLITE_OPEN_URI");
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
                    const bool company = t.schema.compare("CDN", Qt::CaseInsensitive) == 0;
                    q.prepare("ATTACH DATABASE ? AS " + t.schema);
                    q.addBindValue(t.readOnly ? "file:" +
                                                    QString::fromLatin1(QUrl::toPercentEncoding(
                                                        QFileInfo(t.databaseName).absoluteFilePath(), "/")) +
                                                    "?mode=ro"
                                              : t.databaseName);
                    if (!q.exec()) {
                        error = q.lastError().text();
                        sqliteRc = q.lastError().nativeErrorCode().toInt();
                    }
                    // Read-only: its first page read now, so that a file that
                    // is no database is refused here, as a writable one is
                    // by the journal mode below.
                    if (error.isEmpty() && t.readOnly && !q.exec("select count(*) from " + t.schema + ".sqlite_master")) {
                        error = q.lastError().text();
                        sqliteRc = q.lastError().nativeErrorCode().toInt();
                    }
                    // WAL: readers do not wait for the writer and a commit
                    // writes the log only; NORMAL syncs at checkpoints. An
                    // import commits every few documents, so with SQLite's
                    // default of a checkpoint per 1,000 pages of log it
                    // waited for the disk's syncs about a tenth of its time;
                    // at 10,000 pages (40 MB) it syncs far less often and
                    // copies a page rewritten by many commits once.
                    QSqlQuery p(db);
                    if (error.isEmpty() && company && !t.readOnly &&
                        !(p.exec("PRAGMA CDN.journal_mode=WAL") && p.exec("PRAGMA CDN.synchronous=NORMAL") &&
                          p.exec("PRAGMA CDN.wal_autocheckpoint=10000"))) {
                        error = p.lastError().text();
                        sqliteRc = p.lastError().nativeErrorCode().toInt();
                    }
                    if (error.isEmpty() && company && !t.readOnly)
                        AttachNeighbourDatabases(db, t.databaseName);
                } catch (const QzError& e) {
                    error = e.Message();
                }
                DajZapisNowymPlikomRoboczym(bezPlikowRoboczych);
            }
            if (!error.isEmpty())
                db.close();
        }
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(connName);
        // SQLite's own words ("unable to open database file") say neither
        // what is wrong with the company file nor what to do.
        if (t.kind == TDbKind::SQLite && sqliteRc != 0)
            throw BladOtwarciaBazy(t.databaseName, sqliteRc, error);
        throw QzError("Nie można połączyć się z bazą danych: " + error, "EOleException");
    }
    if (t.kind == TDbKind::SQLite) {
        ZapamietajOtwarta(t.databaseName);
        shared_ = std::make_shared<TSharedSqlite>();
        shared_->name = connName;
        shared_->newSideFiles = bezPlikowRoboczych;
        shared_->db = QSqlDatabase::database(connName, false);
        struct stat st {};
        if (::stat(QFile::encodeName(t.databaseName).constData(), &st) == 0) {
            shared_->fileKnown = true;
            shared_->dev = st.st_dev;
            shared_->ino = st.st_ino;
        }
        shared_->WatchTables();
        for (auto it = tShared.begin(); it != tShared.end();)
            it = it.value().expired() ? tShared.erase(it) : std::next(it);
        if (!key.isEmpty()) {
            tShared.insert(key, shared_);
            RememberOpened(openedKey, t, key, shared_);
        }
    }
}

void TAdoConnection::Close()
{
    fileOpen_ = false;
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
            throw BladBazy(q.lastError(), db, "Błąd SQL: " + q.lastError().text() + "\n" + st.trimmed());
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
    if (!q.prepare(sql)) {
        const QSqlError e = q.lastError();
        throw BladBazy(e, db, withSqlInMessage ? e.text() + " [" + sql + "]" : e.text());
    }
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

namespace {

// A value QtSql's SQLite driver binds as NULL.
bool BindsAsNull(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(v.constData())->isNull();
    default:
        return false;
    }
}

int BindText(sqlite3_stmt* st, int i, const QString& s)
{
    // The files keep their text as UTF-8: bound as such, SQLite need not
    // convert it. SQLite copies the bytes it is given, so a short text (nearly
    // every value of a row) is converted into room on the stack rather than
    // into a copy on the heap made and freed for every value.
    constexpr qsizetype kShort = 256;
    if (s.size() <= kShort) {
        char room[3 * kShort];
        const char* end = Utf8Into(room, s);
        return sqlite3_bind_text(st, i, room, int(end - room), SQLITE_TRANSIENT);
    }
    const QByteArray u = s.toUtf8();
    return sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

}  // namespace

// Binds as QtSql's SQLite driver does, so that the rows written are the same.
int SqliteBind(sqlite3_stmt* st, int i, const QVariant& v)
{
    // The kinds a row is made of, read where the variant holds them (no
    // conversion through the meta-type system for a value of its own type).
    switch (v.typeId()) {
    case QMetaType::Double:
        return v.isNull() ? sqlite3_bind_null(st, i) : sqlite3_bind_double(st, i, *static_cast<const double*>(v.constData()));
    case QMetaType::LongLong:
        return v.isNull() ? sqlite3_bind_null(st, i)
                          : sqlite3_bind_int64(st, i, *static_cast<const qlonglong*>(v.constData()));
    case QMetaType::Int:
        return v.isNull() ? sqlite3_bind_null(st, i) : sqlite3_bind_int(st, i, *static_cast<const int*>(v.constData()));
    case QMetaType::QString: {
        const QString* s = static_cast<const QString*>(v.constData());
        return v.isNull() || s->isNull() ? sqlite3_bind_null(st, i) : BindText(st, i, *s);
    }
    default:
        break;
    }
    if (BindsAsNull(v))
        return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray* b = static_cast<const QByteArray*>(v.constData());
        return sqlite3_bind_blob(st, i, b->constData(), int(b->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(st, i, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::QDateTime:
        return BindText(st, i, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return BindText(st, i, v.toTime().toString(u"hh:mm:ss.zzz"));
    case QMetaType::QString:
        return BindText(st, i, *static_cast<const QString*>(v.constData()));
    default:
        return BindText(st, i, v.toString());
    }
}

int SqliteBindTextInRoom(sqlite3_stmt* st, int i, const QString& s, char*& room, const char* roomEnd)
{
    if (s.isNull())
        return sqlite3_bind_null(st, i);
    if (3 * s.size() <= roomEnd - room) {
        char* begin = room;
        room = Utf8Into(room, s);
        return sqlite3_bind_text(st, i, begin, int(room - begin), SQLITE_STATIC);
    }
    return BindText(st, i, s);
}

int SqliteBindInRoom(sqlite3_stmt* st, int i, const QVariant& v, char*& room, const char* roomEnd)
{
    if (v.typeId() == QMetaType::QString && !v.isNull())
        return SqliteBindTextInRoom(st, i, *static_cast<const QString*>(v.constData()), room, roomEnd);
    return SqliteBind(st, i, v);
}

QVariant SqliteValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        // The file keeps its text as UTF-8: read as such (SQLite would otherwise translate it into a buffer of its own).
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(st, i)));
    }
    }
}

QString SqliteColumnName(sqlite3_stmt* st, int i)
{
    const auto* name = static_cast<const QChar*>(sqlite3_column_name16(st, i));
    return name ? QString(name).remove(u'"') : QString();
}

namespace {

// "SAVEPOINT qz_unit_0", "RELEASE qz_unit_0": a unit's statements, made once
// for the usual depths (a save begins and ends one every time).
QString UnitText(const char* verb, qsizetype level)
{
    static thread_local QHash<QPair<const char*, qsizetype>, QString> texts;
    auto it = texts.constFind({verb, level});
    if (it == texts.cend())
        it = texts.insert({verb, level}, QString::fromLatin1(verb) + QLatin1String(" qz_unit_") + QString::number(level));
    return *it;
}

}  // namespace

std::shared_ptr<sqlite3_stmt> TAdoConnection::NativePrepared(const QString& sql, bool withSqlInMessage, bool clearBindings)
{
    if (!Connected())
        Open();
    sqlite3* h = shared_ ? shared_->Handle() : nullptr;
    if (!h)
        return nullptr;
    if (std::shared_ptr<sqlite3_stmt> kept = shared_->Kept(sql)) {
        sqlite3_reset(kept.get());
        if (clearBindings)
            sqlite3_clear_bindings(kept.get());
        return kept;
    }
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
        // The same text as QtSql's driver gives for a statement that does not prepare.
        const int rc = sqlite3_extended_errcode(h);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(h)) + " Unable to execute statement";
        sqlite3_finalize(raw);
        throw BladBazy(h, rc, withSqlInMessage ? msg + " [" + sql + "]" : msg);
    }
    if (!raw)
        return nullptr;  // no statement in the text: left to QtSql
    std::shared_ptr<sqlite3_stmt> st(raw, sqlite3_finalize);
    if (shared_->native.size() >= kMaxCachedStatements) {
        // Statements still held by a caller stay (the recent ones are let go
        // first, so that they do not count as held).
        shared_->ForgetRecent();
        for (auto n = shared_->native.begin(); n != shared_->native.end();)
            n = n->use_count() == 1 ? shared_->native.erase(n) : std::next(n);
    }
    shared_->native.insert(sql, st);
    shared_->recent.Remember(sql, st);
    return st;
}

QStringList TAdoConnection::NativeColumnNames(const QString& sql, sqlite3_stmt* st)
{
    if (shared_) {
        auto it = shared_->columns.constFind(sql);
        if (it != shared_->columns.cend())
            return *it;
    }
    QStringList names;
    const int n = sqlite3_column_count(st);
    names.reserve(n);
    for (int i = 0; i < n; ++i)
        names << SqliteColumnName(st, i);
    if (shared_ && shared_->native.contains(sql))
        shared_->columns.insert(sql, names);
    return names;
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

void TAdoConnection::NiePrzeniesiona()
{
    // A company file moved or deleted under an open connection would take
    // the writes into the lost file without an error. No later document
    // could be written where it belongs, so the error stops the run.
    if (shared_ && shared_->FileMoved())
        throw shared_->MovedError();
}

void TAdoConnection::BeginUnit()
{
    QSqlDatabase db = Database();
    if (!shared_) {
        if (!db.transaction())
            throw BladBazy(db.lastError(), false, "Nie można rozpocząć transakcji: " + db.lastError().text());
        ++ownUnits_;
        return;
    }
    if (shared_->batch && shared_->readBatch && shared_->units.isEmpty() && shared_->InTransaction()) {
        // A unit that writes inside a read: the read's snapshot may be older
        // than the file (SQLite then refuses the write), and the unit's
        // commit must reach the file when the unit says so. The read ends,
        // the unit runs as a transaction of its own, the read begins again after it.
        shared_->ResetStatements();
        QString error;
        if (!shared_->Run("COMMIT", &error))
            throw shared_->Error(error, "Nie można rozpocząć transakcji");
        shared_->readSuspended = true;
    }
    const bool nested = shared_->InTransaction();
    if (!nested) {
        NiePrzeniesiona();
        shared_->GiveTurn();
    }
    // A transaction of its own takes the write lock at once: what the unit
    // reads before it writes ("is this document there already?") then
    // cannot be overtaken by another program's write.
    QString error;
    const bool ok =
        shared_->Run(nested ? UnitText("SAVEPOINT", shared_->units.size()) : QStringLiteral("BEGIN IMMEDIATE"), &error);
    shared_->Unmark();
    if (!ok) {
        if (shared_->readSuspended && !shared_->InTransaction()) {
            QString ignored;
            shared_->Run("BEGIN", &ignored);
            shared_->readSuspended = false;
        }
        throw shared_->Error(error, "Nie można rozpocząć transakcji");
    }
    if (!nested)
        shared_->NoteBegin();
    shared_->units << nested;
}

namespace {

// After a unit that ended the read of a read batch: the read begins again
// (a read that cannot begin leaves each look-up to take its own).
void ResumeRead(TSharedSqlite& s)
{
    if (!s.readSuspended || !s.units.isEmpty())
        return;
    s.readSuspended = false;
    QString ignored;
    if (!s.InTransaction() && !s.Run("BEGIN", &ignored)) {
        s.batch = false;
        s.readBatch = false;
    }
}

}  // namespace

void TAdoConnection::CommitUnit()
{
    if (!shared_) {
        QSqlDatabase db = Database();
        if (!db.commit())
            throw BladBazy(db.lastError(), false, "Nie można zatwierdzić transakcji: " + db.lastError().text());
        ownUnits_ = qMax(0, ownUnits_ - 1);
        return;
    }
    if (shared_->units.isEmpty())
        throw QzError("Nie można zatwierdzić transakcji: brak otwartej transakcji", "EOleException");
    const bool savepoint = shared_->units.last();
    if (!savepoint) {
        if (shared_->WroteSinceBegin() && shared_->FileMoved())
            throw shared_->MovedError();
        shared_->ResetStatements();
    }
    QString error;
    if (!shared_->Run(savepoint ? UnitText("RELEASE", shared_->units.size() - 1) : QStringLiteral("COMMIT"),
                      &error))
        throw shared_->Error(error, "Nie można zatwierdzić transakcji");
    shared_->units.removeLast();
    ResumeRead(*shared_);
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
    shared_->ForgetTables();
    if (!shared_->InTransaction()) {
        // The engine has already rolled back the whole transaction (a full
        // disk, a lost file): an enclosing batch is gone with it.
        if (shared_->batch && !shared_->readBatch) {
            shared_->batchLost = true;
            if (sqlite3* h = shared_->Handle())
                shared_->lostRc = sqlite3_extended_errcode(h);
        }
        shared_->units.clear();
        ResumeRead(*shared_);
        return;
    }
    QString error;
    const int n = int(shared_->units.size());
    if (savepoint)
        shared_->Run(QString("ROLLBACK TO qz_unit_%1").arg(n), &error) &&
            shared_->Run(QString("RELEASE qz_unit_%1").arg(n), &error);
    else
        shared_->Run("ROLLBACK", &error);
    ResumeRead(*shared_);
}

void TAdoConnection::BeginBatch()
{
    Begin(false);
}

void TAdoConnection::BeginReadBatch()
{
    Begin(true);
}

void TAdoConnection::Begin(bool read)
{
    Database();
    if (!shared_ || shared_->batch)
        return;
    // Inside a transaction of a caller the units nest in that one instead.
    if (shared_->InTransaction())
        return;
    if (!read) {
        NiePrzeniesiona();
        shared_->GiveTurn();
    }
    // A batch that writes takes the write lock at once (see BeginUnit); a
    // read only holds a snapshot and lets other programs write meanwhile.
    QString error;
    const bool ok = shared_->Run(read ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), &error);
    shared_->Unmark();
    if (!ok)
        throw shared_->Error(error, "Nie można rozpocząć transakcji");
    shared_->NoteBegin();
    shared_->batch = true;
    shared_->batchLost = false;
    shared_->readBatch = read;
    shared_->readSuspended = false;
}

void TAdoConnection::CommitBatch()
{
    if (!shared_ || !shared_->units.isEmpty())
        return;
    shared_->CommitBatch();
}

namespace {

// SQLite's data_version of the company file (it moves when another
// connection commits to it); false when it cannot be read.
bool DataVersion(TAdoConnection& c, TSharedSqlite* shared, qint64& version)
{
    sqlite3* h = shared ? shared->Handle() : nullptr;
    if (!h)
        return false;
    // While the connection holds a read transaction on the file its snapshot
    // stays, so no other connection's commit can become visible. A snapshot
    // taken that sees such a commit moves the pager's change counter (as
    // does a commit of this connection): with the counter where it was
    // right after the last read, data_version is what that read gave.
    unsigned int pager = 0;
    const int txn = shared->versionRead >= 0 ? sqlite3_txn_state(h, "CDN") : SQLITE_TXN_NONE;
    if ((txn == SQLITE_TXN_READ || txn == SQLITE_TXN_WRITE) &&
        sqlite3_file_control(h, "CDN", SQLITE_FCNTL_DATA_VERSION, &pager) == SQLITE_OK &&
        pager == shared->pagerAtRead) {
        version = shared->versionRead;
        return true;
    }
    shared->versionRead = -1;
    std::shared_ptr<sqlite3_stmt> st = c.NativePrepared("PRAGMA CDN.data_version");
    const bool row = st && sqlite3_step(st.get()) == SQLITE_ROW;
    version = row ? sqlite3_column_int64(st.get(), 0) : -1;
    if (st)
        sqlite3_reset(st.get());
    if (!row)
        return false;
    if (sqlite3_file_control(h, "CDN", SQLITE_FCNTL_DATA_VERSION, &pager) == SQLITE_OK) {
        shared->versionRead = version;
        shared->pagerAtRead = pager;
    }
    return true;
}

}  // namespace

bool TAdoConnection::InUnit() const
{
    return shared_ ? !shared_->units.isEmpty() : ownUnits_ > 0;
}

QHash<QString, QVariant>* TAdoConnection::UnitCache()
{
    if (!shared_)
        return nullptr;
    // A commit of another connection to the file makes what was remembered stale.
    qint64 v = -1;
    if (!DataVersion(*this, shared_.get(), v)) {
        shared_->unitCache.clear();
        shared_->cacheVersion = -1;
        return nullptr;
    }
    if (v != shared_->cacheVersion) {
        shared_->unitCache.clear();
        shared_->cacheVersion = v;
    }
    return &shared_->unitCache;
}

QHash<QString, QVariant>* TAdoConnection::TableCache(const QString& table)
{
    if (!shared_ || !shared_->Handle())
        return nullptr;
    qint64 v = -1;
    if (!DataVersion(*this, shared_.get(), v)) {
        shared_->ForgetTables();
        shared_->tableCacheVersion = -1;
        return nullptr;
    }
    if (v != shared_->tableCacheVersion) {
        shared_->ForgetTables();
        shared_->tableCacheVersion = v;
    }
    // A table's answers are let go of once they are many: a statement of a
    // hundred thousand operations asks for as many accounts that no
    // contractor holds, each answer kept until the import ends.
    const auto answers = [](TSharedSqlite::TableValues* t) -> QHash<QString, QVariant>* {
        if (!t)
            return nullptr;
        if (t->values.size() >= TSharedSqlite::kMostTableValues)
            t->values.clear();
        return &t->values;
    };
    // Asked for on every look-up, in the few spellings of the callers.
    if (TSharedSqlite::TableValues* const* r = shared_->recentTables.Find(table))
        return answers(*r);
    if (const auto known = shared_->tableByText.constFind(table); known != shared_->tableByText.cend()) {
        shared_->recentTables.Remember(table, *known);
        return answers(*known);
    }
    if (shared_->tableByText.size() >= 256)
        shared_->tableByText.clear();
    // "CDN.Kontrahenci", "[CDN].[Kontrahenci]": the hooks name the table
    // alone. Only the company file's tables: data_version is read of it.
    QString name = table;
    name.remove(u'[').remove(u']').remove(u'"');
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0) {
        if (name.left(dot).compare(QLatin1String("CDN"), Qt::CaseInsensitive) != 0) {
            shared_->tableByText.insert(table, nullptr);
            return nullptr;
        }
        name = name.mid(dot + 1);
    }
    const QByteArray key = name.toUtf8();
    TSharedSqlite::TableValues* found = nullptr;
    for (auto& t : shared_->tableCaches)
        if (sqlite3_stricmp(t->name.constData(), key.constData()) == 0) {
            found = t.get();
            break;
        }
    if (!found) {
        shared_->tableCaches.push_back(std::make_unique<TSharedSqlite::TableValues>());
        found = shared_->tableCaches.back().get();
        found->name = key;
    }
    shared_->tableByText.insert(table, found);
    return answers(found);
}

TAdoConnection::TRowAnswer TAdoConnection::RowById(const QString& table, const QString& idColumn, qint64 id,
                                                   TTableRow& row)
{
    // Taken before the read: a commit of another program between the read
    // and a later look at data_version would be taken as already seen.
    QHash<QString, QVariant>* kept = TableCache(table);
    if (!kept)
        return TRowAnswer::NotKept;
    // The key of a row in the table's answers, made in one piece: a document
    // of an import reads its contractor and payment form by id, mostly kept,
    // and the statement's text made for each look-up cost more than the rest.
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    QString key;
    key.reserve(5 + idColumn.size() + (end - digits));
    key += QLatin1String("\x04row|");
    key += idColumn;
    key += u'|';
    key += QLatin1String(digits, end - digits);
    if (const auto it = kept->constFind(key); it != kept->cend()) {
        row = it->value<TTableRow>();
        return row.columns.isEmpty() ? TRowAnswer::Missing : TRowAnswer::Found;
    }
    const QString sql = "select * from " + table + " where " + idColumn + " = ?";
    const std::shared_ptr<sqlite3_stmt> st = NativePrepared(sql);
    if (!st)
        return TRowAnswer::NotKept;
    struct Reset {
        sqlite3_stmt* st;
        ~Reset() { sqlite3_reset(st); }
    } reset{st.get()};
    sqlite3_bind_int64(st.get(), 1, id);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw BladBazy(sqlite3_db_handle(st.get()), rc,
                       QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st.get()))) + " Unable to fetch row");
    TTableRow found;
    if (rc == SQLITE_ROW) {
        found.columns = NativeColumnNames(sql, st.get());
        const int n = int(found.columns.size());
        found.values.reserve(n);
        for (int i = 0; i < n; ++i)
            found.values << SqliteValue(st.get(), i);
    }
    // Bounded: an import over many contractors reads each again after a while.
    if (kept->size() >= 4096)
        kept->clear();
    kept->insert(key, QVariant::fromValue(found));
    row = std::move(found);
    return row.columns.isEmpty() ? TRowAnswer::Missing : TRowAnswer::Found;
}

bool TAdoConnection::BatchOpen() const
{
    return shared_ && shared_->batch;
}
