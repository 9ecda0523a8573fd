/*
 * Turns SQLite result codes and Qt SQL errors into QzError values with user-facing Polish messages
 * and class names; BladZatrzymujePrace recognises the classes that stop work. Open failures are
 * explained by checking the file system in a fixed order: folder, file, file content, then write
 * access to the file, its folder and its WAL side files. A per-process table, filled by
 * ZapamietajPlikiRobocze and guarded by a mutex, remembers side files that could not be written at
 * open time, for later write errors. The overloads chain: a QSqlError with its database yields the
 * native handle, the handle-aware BladBazy inspects the attached files, and the code-only BladBazy
 * picks the message.
 */
#include "platform/db/dberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QtDebug>
#include <atomic>
#include <exception>
#include <mutex>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Milliseconds, 30000 to start with; the busy message reports this value. Atomic, so any thread
// may set or read it.
std::atomic<int> gCzekanie{30000};

QString Sekundy(int ms)
{
    // Rounds milliseconds up to whole seconds, so 1500 gives 2 and 0 gives 0.
    const int s = (ms + 999) / 1000;
    // Picks the Polish plural form: 1 takes one form, endings 2 to 4 (but not 12 to 14) take a
    // second, and all others a third. So 22 and 30 take different forms, and 12 takes the same
    // form as 30.
    return QString::number(s) + (s == 1 ? " sekundę" : s % 10 >= 2 && s % 10 <= 4 && (s % 100 < 12 || s % 100 > 14) ? " sekundy" : " sekund");
}

}  // namespace

int CzasCzekaniaNaBaze()
{
    return gCzekanie.load(std::memory_order_relaxed);
}

void UstawCzasCzekaniaNaBaze(int ms)
{
    // Negative values are stored as 0.
    gCzekanie.store(ms > 0 ? ms : 0, std::memory_order_relaxed);
}

QzError BladBazy(int rc, const QString& tekst, const QString& przed)
{
    QString zdanie;
    const char* klasa = nullptr;
    // Masks off the extended bits to get the primary result code, so every extended BUSY, IOERR or
    // READONLY variant takes the same branch.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        zdanie = "Baza danych firmy jest zajęta przez inny program (drugie okno importu, inne stanowisko lub "
                 "Optima) i nie zwolniła się przez " +
                 Sekundy(CzasCzekaniaNaBaze()) +
                 ". Zaczekaj, aż tamten program skończy zapis, i uruchom import ponownie.";
        klasa = kBladBazyZajetej;
        break;
    case SQLITE_FULL:
        zdanie = "Brak miejsca na dysku z bazą danych firmy: zapis nie powiódł się. Zwolnij miejsce na dysku i "
                 "uruchom import ponownie.";
        klasa = kBladBrakMiejsca;
        break;
    case SQLITE_IOERR:
        zdanie = "Błąd zapisu lub odczytu pliku bazy danych firmy na dysku. Sprawdź dysk i dostęp do pliku, a "
                 "potem uruchom import ponownie.";
        klasa = kBladDyskuBazy;
        break;
    case SQLITE_READONLY:
        zdanie = "Plik bazy danych firmy jest tylko do odczytu: nie można w nim nic zapisać. Sprawdź uprawnienia "
                 "do pliku i folderu firmy.";
        klasa = kBladDyskuBazy;
        break;
    case SQLITE_CANTOPEN:
        zdanie = "Nie można otworzyć pliku bazy danych firmy ani utworzyć obok niego jej plików roboczych: plik lub "
                 "folder firmy jest tylko do odczytu albo niedostępny. Poproś administratora o prawo zapisu do pliku "
                 "i folderu firmy, a potem uruchom import ponownie.";
        klasa = kBladDyskuBazy;
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        zdanie = "Plik bazy danych firmy jest uszkodzony. Przerwij pracę i odtwórz bazę z kopii zapasowej.";
        klasa = kBladDyskuBazy;
        break;
    default:
        break;
    }
    // Codes with no dedicated message keep the caller's prefix and the engine text under the
    // generic class, and are not logged here.
    if (!klasa)
        return QzError(przed.isEmpty() ? tekst : przed + ": " + tekst, "EOleException");
    // The engine's own words, for whoever reads the debug output.
    qDebug("SQLite %d: %s", rc, qUtf8Printable(tekst));
    return QzError(zdanie, klasa);
}

namespace {

// Whether the path can be written: its mode, an immutable attribute and a
// file system mounted read-only all count (root too meets the last two).
bool MoznaZapisac(const QString& sciezka)
{
    const QByteArray p = QFile::encodeName(sciezka);
    // Fails when the caller lacks write permission; a path that does not exist fails here as well.
    if (::access(p.constData(), W_OK) != 0)
        return false;
    struct statvfs v {};
    // A statvfs call that fails is not counted against the path; only a read-only mount flag is.
    return !(::statvfs(p.constData(), &v) == 0 && (v.f_flag & ST_RDONLY));
}

// The first of the database's side files (WAL mode keeps two beside it) that
// is there but cannot be written; empty when none. Such a file refuses every
// write to a database that can itself be written.
QString NiezapisywalnyPlikRoboczyTeraz(const QString& plik)
{
    // Side files that do not exist are skipped, so a database outside WAL mode gives an empty
    // result.
    for (const char* koncowka : {"-wal", "-shm"}) {
        const QString p = plik + QLatin1String(koncowka);
        if (QFileInfo::exists(p) && !MoznaZapisac(p))
            return p;
    }
    return QString();
}

// The side files that could not be written when a connection opened their
// database, by the database's absolute path.
std::mutex gRoboczeMutex;
// A function-local static, so it is built on first use. Every access must hold gRoboczeMutex.
QHash<QString, QString>& RoboczeZOtwarcia()
{
    static QHash<QString, QString> pliki;
    return pliki;
}

// The side file that cannot be written now, else the one that could not be
// when a connection of this process opened the database (that connection
// still uses it read-only); empty when none.
QString NiezapisywalnyPlikRoboczy(const QString& plik)
{
    // The current state on disk takes precedence; the remembered entry answers only when nothing
    // is unwritable now.
    if (QString teraz = NiezapisywalnyPlikRoboczyTeraz(plik); !teraz.isEmpty())
        return teraz;
    // Keyed by absolute path, so a relative or differently written path finds the same entry that
    // ZapamietajPlikiRobocze stored.
    std::lock_guard<std::mutex> lock(gRoboczeMutex);
    return RoboczeZOtwarcia().value(QFileInfo(plik).absoluteFilePath());
}

}  // namespace

void ZapamietajPlikiRobocze(const QString& plik)
{
    const QString roboczy = NiezapisywalnyPlikRoboczyTeraz(plik);
    const QString klucz = QFileInfo(plik).absoluteFilePath();
    std::lock_guard<std::mutex> lock(gRoboczeMutex);
    // Each call replaces what the last call stored for this database: the entry is removed when
    // the side files are writable now.
    if (roboczy.isEmpty())
        RoboczeZOtwarcia().remove(klucz);
    else
        RoboczeZOtwarcia().insert(klucz, QFileInfo(roboczy).absoluteFilePath());
}

// The checks run in a set order, and the first that applies decides the message. A corrupt file is
// therefore reported as corrupt even when it is also read-only, and a missing folder is reported
// before a missing file.
QzError BladOtwarciaBazy(const QString& plik, int rc, const QString& tekst)
{
    const QFileInfo fi(plik);
    const QString folder = QDir::toNativeSeparators(fi.absolutePath());
    const QString nazwa = QDir::toNativeSeparators(fi.absoluteFilePath());
    if (!tekst.isEmpty())
        qDebug("SQLite %d: %s", rc, qUtf8Printable(tekst));
    if (!fi.absoluteDir().exists())
        return QzError("Nie odnaleziono folderu bazy danych \"" + folder +
                           "\". Sprawdź, czy dysk z danymi jest dostępny (podłączony) i czy baza nie została "
                           "przeniesiona, a potem uruchom dodatek ponownie z Optimy.",
                       "EOleException");
    if (!fi.isFile())
        return QzError("Nie odnaleziono pliku bazy danych \"" + nazwa +
                           "\". Sprawdź, czy baza nie została przeniesiona lub usunięta, a potem uruchom dodatek "
                           "ponownie z Optimy.",
                       "EOleException");
    if ((rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT)
        return QzError("Plik \"" + nazwa +
                           "\" nie jest bazą danych albo jest uszkodzony. Sprawdź w Optimie, która baza należy do "
                           "firmy, albo odtwórz bazę z kopii zapasowej.",
                       kBladDyskuBazy);
    if (!MoznaZapisac(plik))
        return QzError("Plik bazy danych \"" + nazwa +
                           "\" jest tylko do odczytu: dodatek nie może w nim nic zapisać. Zdejmij z pliku atrybut "
                           "tylko do odczytu albo poproś administratora o prawo zapisu do niego, a potem uruchom "
                           "import ponownie.",
                       kBladDyskuBazy);
    if (!MoznaZapisac(fi.absolutePath()))
        return QzError("Folder bazy danych \"" + folder +
                           "\" jest tylko do odczytu, a baza zapisuje obok pliku swoje pliki robocze (z końcówkami "
                           "-wal i -shm). Poproś administratora o prawo zapisu do tego folderu, a potem uruchom import "
                           "ponownie.",
                       kBladDyskuBazy);
    if (const QString roboczy = NiezapisywalnyPlikRoboczy(fi.absoluteFilePath()); !roboczy.isEmpty())
        return QzError("Plik roboczy bazy danych \"" + QDir::toNativeSeparators(roboczy) +
                           "\" jest tylko do odczytu, a baza zapisuje w nim każdą zmianę, zanim trafi ona do pliku \"" +
                           nazwa +
                           "\". Zdejmij z tego pliku atrybut tylko do odczytu albo poproś administratora o prawo "
                           "zapisu do niego (takie samo jak do pliku bazy), a potem uruchom import ponownie.",
                       kBladDyskuBazy);
    if ((rc & 0xff) == SQLITE_CANTOPEN)
        return QzError("Nie można otworzyć pliku bazy danych \"" + nazwa +
                           "\". Sprawdź, czy plik i jego folder są dostępne i czy nie używa ich w tej chwili program "
                           "do kopii zapasowych, a potem uruchom import ponownie.",
                       kBladDyskuBazy);
    // When no file-system cause is found, falls back to the code-based message; a result code of 0
    // is treated as CANTOPEN so the disk-class message still applies.
    return BladBazy(rc == 0 ? SQLITE_CANTOPEN : rc, tekst, "Nie można połączyć się z bazą danych");
}

QzError BladZniknieciaBazy(const QString& plik)
{
    // It begins as the lost connection it is to the importers that stop on
    // one by its text (PetroRetail/Lotos) and resume there later.
    const QFileInfo fi(plik);
    const QString nazwa = QDir::toNativeSeparators(fi.absoluteFilePath());
    // A vanished folder is reported together with the file it held; otherwise only the file is
    // named.
    if (!fi.absoluteDir().exists())
        return QzError("Błąd połączenia z bazą danych firmy: folder \"" + QDir::toNativeSeparators(fi.absolutePath()) +
                           "\" zniknął w trakcie pracy (usunięty, przeniesiony albo dysk został odłączony) razem z "
                           "plikiem bazy \"" + nazwa +
                           "\". Dalszych dokumentów nie da się zapisać. Przywróć folder firmy (albo podłącz dysk z "
                           "danymi), sprawdź w Optimie, co zostało zapisane, a potem uruchom import ponownie.",
                       kBladDyskuBazy);
    return QzError("Błąd połączenia z bazą danych firmy: plik bazy \"" + nazwa +
                       "\" zniknął w trakcie pracy (usunięty albo przeniesiony). Dalszych dokumentów nie da się w nim "
                       "zapisać. Przywróć plik firmy na jego miejsce, sprawdź w Optimie, co zostało zapisane, a potem "
                       "uruchom import ponownie.",
                   kBladDyskuBazy);
}

QzError BladBazy(sqlite3* h, int rc, const QString& tekst, const QString& przed)
{
    // Only read-only refusals with a live handle are examined file by file; every other case goes
    // straight to the code-based message.
    if (h && (rc & 0xff) == SQLITE_READONLY) {
        // Which of the connection's files refused the write: the company's
        // (attached as CDN) or another one attached beside it.
        for (int i = 0;; ++i) {
            // Index 0 is main and 1 is temp, followed by attached databases; a null name ends the
            // list.
            const char* schema = sqlite3_db_name(h, i);
            if (!schema)
                break;
            const char* plik = sqlite3_db_filename(h, schema);
            if (!plik || !*plik)
                continue;  // in memory, or a temporary database
            const QString nazwa = QString::fromUtf8(plik);
            // A moved database, or a file no longer on disk, gives the vanished-file message for
            // the first named file reached.
            if (rc == SQLITE_READONLY_DBMOVED || !QFileInfo::exists(nazwa))
                return BladZniknieciaBazy(nazwa);
            // A file written to only through a side file that refuses it.
            if (sqlite3_db_readonly(h, schema) == 1 || !NiezapisywalnyPlikRoboczy(nazwa).isEmpty()) {
                // The first file that is opened read-only, or whose side file refuses writes, gets
                // the open-time diagnosis, with the engine text logged here.
                if (!tekst.isEmpty())
                    qDebug("SQLite %d: %s", rc, qUtf8Printable(tekst));
                return BladOtwarciaBazy(nazwa, rc);
            }
        }
    }
    // Also reached when no attached file explains the refusal.
    return BladBazy(rc, tekst, przed);
}

QzError BladBazy(sqlite3* h, const QString& przed)
{
    // Without a handle there is no code to read, so the caller's text becomes the whole message.
    if (!h)
        return QzError(przed, "EOleException");
    // The extended code keeps detail such as READONLY_DBMOVED for the handle-aware overload.
    return BladBazy(h, sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)), przed);
}

QzError BladBazy(const QSqlError& e, bool sqlite, const QString& tekst)
{
    bool ok = false;
    // The native code is read only for SQLite; a code that does not parse becomes SQLITE_ERROR,
    // which gets the generic message.
    const int rc = sqlite ? e.nativeErrorCode().toInt(&ok) : 0;
    if (ok && rc != SQLITE_OK)
        qDebug("SQLite: %s", qUtf8Printable(e.text()));
    // A null tekst selects the driver's text, while an empty but non-null one is used as given.
    // Note that SQLITE_OK also takes the generic branch.
    return BladBazy(ok ? rc : SQLITE_ERROR, tekst.isNull() ? e.text() : tekst);
}

QzError BladBazy(const QSqlError& e, const QSqlDatabase& db, const QString& tekst)
{
    sqlite3* h = nullptr;
    // The handle is taken only when the driver reports the sqlite3* type, so other drivers leave
    // it null.
    if (db.isValid() && db.driver()) {
        const QVariant v = db.driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            h = *static_cast<sqlite3* const*>(v.data());
    }
    bool ok = false;
    const int rc = h ? e.nativeErrorCode().toInt(&ok) : 0;
    // Without a handle or a usable non-zero code, the QSqlError-only path is used; the sqlite flag
    // is then true only when a handle was found.
    if (!ok || rc == SQLITE_OK)
        return BladBazy(e, h != nullptr, tekst);
    qDebug("SQLite: %s", qUtf8Printable(e.text()));
    return BladBazy(h, rc, tekst.isNull() ? e.text() : tekst);
}

bool BladZatrzymujePrace(const QzError& e)
{
    // True only for the busy, disk-full and disk-class errors; every other class, EOleException
    // included, is false.
    const QString& k = e.ClassName();
    return k == QLatin1String(kBladBazyZajetej) || k == QLatin1String(kBladBrakMiejsca) ||
           k == QLatin1String(kBladDyskuBazy);
}

bool BiezacyBladZatrzymujePrace()
{
    // Meant to be called inside a catch handler; with no exception in flight it returns false.
    const std::exception_ptr p = std::current_exception();
    if (!p)
        return false;
    try {
        // Rethrows only to inspect the type: a QzError is classified, and anything else counts as
        // not stopping work.
        std::rethrow_exception(p);
    } catch (const QzError& e) {
        return BladZatrzymujePrace(e);
    } catch (...) {
        return false;
    }
}
