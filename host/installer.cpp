/*
 * Installs the add-on's print set into the ERP's configuration database, reporting each step to
 * the log. The server and the configuration database are read from the current user's registry
 * value. A dialog asks for the administrator and CDNOperator passwords. TOptimaInstaller::Run then
 * tries connection strings until one opens. Inside one unit of work it either finds the set
 * already there or inserts the set, two prints and their links, and commits. Only after that does
 * it write the scrambled CDNOperator password to "pwd.txt". RunInstallInOptima wires the dialog to
 * the engine and shows the outcome, and InstallInOptima then always ends the program.
 */
#include "host/installer.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/scramble.h"
#include "core/sysutils.h"
#include "host/comserver.h"
#include "host/dummy.h"
#include "host/hosthelpers.h"
#include "host/selection_window.h"
#include "platform/shell/window_registry.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/connstr.h"
#include "platform/db/dberror.h"
#include "platform/db/jednostkapracy.h"
#include "platform/shell/ui_service.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The registry key and value under the current user whose text names the configuration database's
// server and database; ParseKonfig splits it.
const char* const KonfigConnectStrKey = "SOFTWARE\\CDN\\CDN Opt!ma\\CDN Opt!ma\\Login";
const char* const KonfigConnectStrValue = "KonfigConnectStr";
// The set's name is both the key used to find an earlier installation and the name written for a
// new set.
const char* const InstalledSetName = "Vantrel-ORV";
const char* const InstalledSetDescription = "Dodatkowe funkcje nakładki Quzant OPTIMA";

namespace {

// Both fields stay empty when the value cannot be parsed, so callers get empty names rather than
// an error.
struct KonfigParts {
    QString server, database;
};

// One scan of the value: the last colon, the first comma, the comma after it.
KonfigParts ParseKonfig(const QString& v)
{
    // Example: "x:DB,SRV,rest" gives colon 1, comma1 4, comma2 8, so the server is mid(5,3) "SRV"
    // and the database is mid(2,2) "DB".
    const int colon = v.lastIndexOf(':');
    const int comma1 = v.indexOf(',');
    const int comma2 = comma1 < 0 ? -1 : v.indexOf(',', comma1 + 1);
    // The last colon must come before the first comma; "a,b:c,d" fails that test and gives empty
    // parts.
    if (colon < 0 || comma1 < 0 || comma2 < 0 || colon > comma1)
        return {};
    // The server is the text between the two commas, and the database is the text between the last
    // colon and the first comma.
    return {v.mid(comma1 + 1, comma2 - comma1 - 1), v.mid(colon + 1, comma1 - colon - 1)};
}

QString ReadKonfigConnectStr()
{
    return RegReadString(TRegRoot::CurrentUser, KonfigConnectStrKey, KonfigConnectStrValue);
}

// A counter shared by every Run, so each installation opens a connection under its own name
// ("qz-installer-1", then "-2", and so on) and never reuses a name.
std::atomic<int> gInstallerConnections{0};

// Opens the query, reads one column of its first row and closes it again. An empty result or a
// NULL, such as max() over no rows, counts as 0, so the first id or Lp handed out becomes 1.
qint64 MaxOf(TAdoQuery& q, const QString& field)
{
    q.Open();
    const qint64 v = q.IsEmpty() || q.IsNull(field) ? 0 : q.Value(field).toLongLong();
    q.Close();
    return v;
}

}  // namespace

QString SerwerZKonfigConnectStr(const QString& value)
{
    return ParseKonfig(value).server;
}

QString BazaKonfigZKonfigConnectStr(const QString& value)
{
    return ParseKonfig(value).database;
}

// The raw registry text goes to the log with the "res:" prefix before it is parsed, so a wrong
// value can be seen there.
QString SerwerZRejestru()
{
    const QString v = ReadKonfigConnectStr();
    LogToFile("res:" + v);
    return SerwerZKonfigConnectStr(v);
}

QString BazaKonfigZRejestru()
{
    return BazaKonfigZKonfigConnectStr(ReadKonfigConnectStr());
}

// ---------------------------------------------------------------------------
// The engine

void TOptimaInstaller::Log(const QString& line)
{
    // Every line goes both to the program log and to the result, so the caller gets the
    // installation's own transcript.
    LogToFile(line);
    result_.log << line;
}

// Candidates come in the order they are tried: the file-based provider comes first, and only when
// the server folder holds "<database>.db". The two OLE DB providers always follow, both using the
// same admin user, password, database and server.
QList<QPair<QString, QString>> TOptimaInstaller::ConnectionStrings(const TInstallSettings& s)
{
    QList<QPair<QString, QString>> list;
    // The ERP stand-in keeps its configuration database as "<database>.db" in
    // the folder its registry value names as the server.
    if (!s.server.isEmpty() && !s.database.isEmpty() && QFileInfo(s.server).isDir()
        && QFileInfo(QDir(s.server).filePath(s.database + ".db")).isFile())
        list << qMakePair(QStringLiteral("QZSQLite"), "Provider=QZSQLite;Data Source=" + QuoteConnStrValue(s.server)
                                                         + ";Initial Catalog=" + QuoteConnStrValue(s.database) + ";");
    // Each value is quoted with QuoteConnStrValue, so a ';' or '=' in a password or name cannot
    // break the string into extra keys.
    for (const QString& provider : {QStringLiteral("SQLOLEDB"), QStringLiteral("SQLNCLI")})
        list << qMakePair(provider,
                          "Provider=" + provider + ".1;Password=" + QuoteConnStrValue(s.adminPassword)
                              + ";Persist Security Info=True;User ID=" + QuoteConnStrValue(s.adminUser)
                              + ";Initial Catalog=" + QuoteConnStrValue(s.database)
                              + ";Data Source=" + QuoteConnStrValue(s.server)
                              + ";Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;"
                                "Use Encryption for Data=False;Tag with column collation when possible=False");
    return list;
}

// Used only when no candidate opened. The last provider's error is quoted, followed by the
// packages the SQL route needs on Linux.
QString TOptimaInstaller::ConnectFailureMessage(const QString& error)
{
    // On Linux the SQL Server route needs the FreeTDS ODBC driver and Qt's
    // ODBC plugin in place of the ERP maker's native client.
    return "QZ:Błąd instalacji:\n\"" + error + "\"\nPobierz i zainstaluj pakiet:\n"
           "tdsodbc (sterownik ODBC FreeTDS: apt-get install tdsodbc)\ni/lub dodatkowo:\n"
           "libqt6sql6-odbc (sterownik ODBC biblioteki Qt: apt-get install libqt6sql6-odbc)\n"
           "a następnie ponów instalację modułu QZ.";
}

namespace {

// The database layer's sentences for the errors that stop work speak of the
// company's database and of an import; the installation writes the
// configuration database, and the person then runs the installation again.
QString PrzyczynaWBazieKonfiguracyjnej(const ErrorInfo& e, const QString& baza)
{
    // Database-layer error classes that stop work get a sentence about the configuration database.
    // Any other class passes its own message through unchanged.
    const QString nazwa = "\"" + baza + "\"";
    // The wait is shown in whole seconds rounded up: 2500 ms becomes (2500+999)/1000 = 3 s.
    if (e.className == QLatin1String(kBladBazyZajetej))
        return QString::fromUtf8("baza konfiguracyjna %1 jest zajęta przez inny program (Optima albo instalacja na "
                                 "innym stanowisku) i nie zwolniła się w ciągu %2 s. Zaczekaj, aż tamten program "
                                 "skończy zapis.")
            .arg(nazwa)
            .arg((CzasCzekaniaNaBaze() + 999) / 1000);
    if (e.className == QLatin1String(kBladBrakMiejsca))
        return QString::fromUtf8("brak miejsca na dysku z bazą konfiguracyjną %1. Zwolnij miejsce na tym dysku.")
            .arg(nazwa);
    if (e.className == QLatin1String(kBladDyskuBazy))
        return QString::fromUtf8("nie można zapisać ani odczytać pliku bazy konfiguracyjnej %1: plik lub jego folder "
                                 "jest tylko do odczytu, plik jest uszkodzony albo dysk zgłasza błąd. Sprawdź dysk i "
                                 "prawo zapisu do pliku bazy konfiguracyjnej i jej folderu.")
            .arg(nazwa);
    return e.message;
}

}  // namespace

// Returns an empty text when the server is not an absolute path, since it is then taken as a SQL
// server name. It is also empty when the folder and "<database>.db" both exist. Otherwise it
// returns the whole user message naming the registry file, the database and the folder.
QString TOptimaInstaller::BrakBazyKonfiguracyjnej(const TInstallSettings& s)
{
    // A SQL Server's name is never an absolute path.
    if (!QDir::isAbsolutePath(s.server))
        return QString();
    // The file checked here is the same one ConnectionStrings requires before offering the
    // file-based provider.
    const QString plik = QDir(s.server).filePath(s.database + ".db");
    QString co;
    if (!QFileInfo(s.server).isDir())
        co = QString::fromUtf8("którego nie ma");
    else if (!QFileInfo(plik).isFile())
        co = QString::fromUtf8("w którym nie ma pliku \"%1\"").arg(QFileInfo(plik).fileName());
    else
        return QString();
    return QString::fromUtf8("QZ:Błąd instalacji:\nUstawienie Optimy KonfigConnectStr (w pliku \"%1\") wskazuje bazę "
                             "konfiguracyjną \"%2\" w folderze \"%3\", %4 (usunięty albo przeniesiony). Uruchom "
                             "Optimę na właściwej firmie (symulator: optima-sim init), aby zapisała to ustawienie na "
                             "nowo, a następnie ponów instalację modułu QZ.")
        .arg(QDir::toNativeSeparators(RegistryFilePath(TRegRoot::CurrentUser)), s.database,
             QDir::toNativeSeparators(s.server), co);
}

// The steps run in a fixed order, and each failure returns a Failed result with a message. The
// password is scrambled first, then the configuration database is checked, then a connection is
// made, and the database writes happen in one unit of work. The password file is written only
// after a commit, so no failure path leaves "pwd.txt" changed.
TInstallResult TOptimaInstaller::Run(const TInstallSettings& s)
{
    // The result is reset so that a second Run on the same engine does not carry over the log or
    // id of the first.
    result_ = TInstallResult();
    const QString pwdPath = DataDir + "/pwd.txt";
    // "pwd.txt" is rewritten only once the print set is in place: a failed
    // installation leaves the stored password as it was, so the add-on never
    // logs in with a password of an installation that did not happen.
    QByteArray pwdContent;
    // The password is scrambled before any database work, so a scramble error stops the
    // installation with nothing written.
    try {
        pwdContent = ScrambleStr(s.cdnOperatorPassword).toUtf8();
    } catch (...) {
        const QString msg = QString::fromUtf8("Nie można zapisać hasła CDNOperator'a: ")
                            + DescribeException(std::current_exception()).message;
        Log("QZ:Błąd instalacji:" + msg);
        result_.outcome = TInstallOutcome::Failed;
        result_.message = msg;
        return result_;
    }

    // The ERP stand-in names a folder as the server: one that is not there
    // (removed or moved, a demo's company made for one run) is said as it
    // is, never as a SQL Server the drivers could not reach.
    if (const QString brak = BrakBazyKonfiguracyjnej(s); !brak.isEmpty()) {
        // A missing folder or file stops here with notConnected set, so the caller shows the
        // message as it stands, without the "Błąd instalacji" prefix.
        Log(brak);
        result_.outcome = TInstallOutcome::Failed;
        result_.notConnected = true;
        result_.message = brak;
        return result_;
    }

    // A connection of its own: the data module's connection belongs to the
    // company of a call from the ERP.
    TAdoConnection conn(QString("qz-installer-%1").arg(++gInstallerConnections));
    QString lastError;
    bool connected = false;
    // Candidates are tried in turn; the first that opens wins. Each failure only records its
    // message, so lastError ends up holding the error of the last candidate tried.
    for (const auto& [provider, cs] : ConnectionStrings(s)) {
        try {
            Log("QZ:Instalacja - " + provider + "...");
            // The connection string goes to the log masked, because it carries the admin password.
            Log("QZ:Instalacja cs=" + MaskConnectionString(cs));
            // Closing first drops whatever state the previous failed candidate may have left
            // before the new string is set.
            conn.Close();
            conn.SetConnectionString(cs);
            conn.SetDefaultDatabase(s.database);
            conn.Open();
            Log(QString::fromUtf8("QZ:Instalacja Połączono!"));
            connected = true;
            break;
        } catch (...) {
            lastError = DescribeException(std::current_exception()).message;
            Log("QZ:Instalacja - " + provider + ": " + lastError);
        }
    }
    // With no candidate open, the connection is closed and nothing further runs; notConnected
    // tells the caller to show the driver hint unprefixed.
    if (!connected) {
        conn.Close();
        const QString msg = ConnectFailureMessage(lastError);
        Log(msg);
        // Nothing runs on a connection that is not open.
        Log(QString::fromUtf8("QZ:Błąd instalacji:brak połączenia z bazą konfiguracyjną"));
        result_.outcome = TInstallOutcome::Failed;
        result_.notConnected = true;
        result_.message = msg;
        return result_;
    }

    const QString name = QString::fromUtf8(InstalledSetName);
    const QString description = QString::fromUtf8(InstalledSetDescription);
    // What is being done, for the message when it fails.
    QString krok = QString::fromUtf8("odczytać zestawów wydruków");
    TInstallOutcome outcome = TInstallOutcome::Installed;
    // Outside the try: a rollback that fails is logged in its handler.
    std::optional<TJednostkaPracy> jednostka;
    try {
        TAdoQuery q(&conn);
        // Closes the query, sets its SQL and parameters and logs the SQL text. Statements that
        // change data run at once; reading queries are left for MaxOf or an explicit Open.
        auto run = [&](const QStringList& lines, const QList<QPair<QString, QVariant>>& params, bool open) {
            q.Close();
            q.SetSQL(lines);
            for (const auto& [k, v] : params)
                q.SetParam(k, v);
            Log(lines.join('\n'));
            if (!open)
                q.ExecSQL();
        };
        // Whether an id is held by any row of the table, standard ones included.
        auto zajete = [&](const QString& table, const QString& column, const QList<qint64>& ids) {
            QStringList in;
            for (qint64 id : ids)
                in << QString::number(id);
            run({" SELECT count(*) as ile FROM [CDN].[" + table + "] where " + column + " in (" + in.join(',') + ")"},
                {}, true);
            return MaxOf(q, "ile") > 0;
        };

        // The unit of work begins before the first read, so the existence check and all inserts
        // fall into one commit or one rollback.
        jednostka.emplace(conn);
        run({" SELECT * FROM [CDN].[WdrZestawy] where WdZ_Standardowy=0 ",
             " and WdZ_Nazwa=:nazwa and WdZ_Rodzaj=2"},
            {{"nazwa", name}}, true);
        q.Open();
        // A user set of this name and kind already exists. Its id is returned and the read-only
        // unit is committed. The outcome AlreadyInstalled still goes on to rewrite "pwd.txt".
        if (!q.IsEmpty()) {
            result_.setId = q.Value("WdZ_ID").toLongLong();
            q.Close();
            krok = QString::fromUtf8("zakończyć odczytu bazy konfiguracyjnej");
            jednostka->Zatwierdz();
            Log("Zestaw zainstalowany. ID: " + QString::number(result_.setId));
            outcome = TInstallOutcome::AlreadyInstalled;
        } else {
            q.Close();
            Log("Brak zestawu.");

            krok = QString::fromUtf8("ustalić identyfikatora zestawu wydruków");
            run({" SELECT max(WdZ_ID) as maxwdz FROM [CDN].[WdrZestawy] where Wdz_Standardowy=0"}, {}, true);
            // Example: if the highest user set id is 7, the set takes 8. If a standard set already
            // holds 8 and the largest id of all is 1000, it takes 1001.
            qint64 setId = MaxOf(q, "maxwdz") + 1;
            // The ERP's own (standard) sets may hold the id that follows the
            // user's sets; the set then takes the first id above all of them.
            if (zajete("WdrZestawy", "WdZ_ID", {setId})) {
                run({" SELECT max(WdZ_ID) as maxwdz FROM [CDN].[WdrZestawy]"}, {}, true);
                const qint64 wolny = MaxOf(q, "maxwdz") + 1;
                Log(QString::fromUtf8("Identyfikator zestawu %1 jest zajęty przez zestaw standardowy - zestaw otrzyma "
                                      "identyfikator %2")
                        .arg(setId)
                        .arg(wolny));
                setId = wolny;
            }
            // Both the creation and the modification timestamps get this same local time in text
            // form.
            const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");

            krok = QString::fromUtf8("zapisać zestawu wydruków \"%1\" (identyfikator %2)").arg(name).arg(setId);
            run({"Insert into [CDN].[WdrZestawy]",
                 "  (WdZ_ID,WdZ_Standardowy,WdZ_Rodzaj,WdZ_Nazwa,WdZ_Opis,WdZ_TS_Zal,WdZ_TS_Mod)",
                 "  values (" + QString::number(setId) + ",0,2,:nazwa,:opis,:ts_zal,:ts_mod )"},
                {{"nazwa", name}, {"opis", description}, {"ts_zal", now}, {"ts_mod", now}}, false);

            krok = QString::fromUtf8("ustalić identyfikatorów wydruków");
            run({" SELECT max(Wdr_ID) as maxwdr FROM [CDN].[Wydruki] where Wdr_Standardowy=0"}, {}, true);
            // The two prints take base+1 and base+2. Example: a user maximum of 40 gives 41 and
            // 42. If either id is held, the overall maximum (say 500) becomes the base, giving 501
            // and 502.
            qint64 base = MaxOf(q, "maxwdr");
            if (zajete("Wydruki", "Wdr_ID", {base + 1, base + 2})) {
                run({" SELECT max(Wdr_ID) as maxwdr FROM [CDN].[Wydruki]"}, {}, true);
                const qint64 wolny = MaxOf(q, "maxwdr");
                Log(QString::fromUtf8("Identyfikatory wydruków %1 i %2 są zajęte przez wydruki standardowe - wydruki "
                                      "otrzymają identyfikatory %3 i %4")
                        .arg(base + 1)
                        .arg(base + 2)
                        .arg(wolny + 1)
                        .arg(wolny + 2));
                base = wolny;
            }

            const QString script = InstalledScriptText();
            // The size column gets the script's length in characters, and the script itself goes
            // in as the parameter def_str.
            const QString size = QString::number(script.size());
            // Two prints differ only in id, name and the selections flag (0 or 1); the rest of
            // each row is the same.
            const struct {
                qint64 id;
                const char* name;
                int selections;
                const char* logName;
            } prints[] = {{base + 1, "Quzant OPTIMA", 0, "id_wydruku1="},
                          {base + 2, "Quzant OPTIMA (obsługa zaznaczeń)", 1, "id_wydruku2="}};
            for (const auto& p : prints) {
                krok = QString::fromUtf8("zapisać wydruku \"%1\" (identyfikator %2)")
                           .arg(QString::fromUtf8(p.name))
                           .arg(p.id);
                run({"Insert into [CDN].[Wydruki]",
                     "  (Wdr_ID,Wdr_Standardowy,Wdr_Rodzaj,Wdr_Nazwa,Wdr_Opis,WdR_TS_Zal,WdR_TS_Mod,",
                     "   Wdr_RpWID,Wdr_RpFID,Wdr_Typ,Wdr_PodTyp,Wdr_TypObslugiZaznaczen,Wdr_ObslugaKolejki,Wdr_Seryjny,"
                     "Wdr_Kompresja,",
                     "   Wdr_RozmiarDefinicji,Wdr_Definicja  )",
                     "  values (" + QString::number(p.id) + ",0,2,:nazwa,:opis,:ts_zal,:ts_mod,",
                     "  NULL,NULL, 12,0," + QString::number(p.selections) + ",0,0,0,    ",
                     "  " + size + ", :def_str)"},
                    {{"nazwa", QString::fromUtf8(p.name)}, {"opis", description}, {"ts_zal", now}, {"ts_mod", now},
                     {"def_str", script}},
                    false);
                Log(QString::fromLatin1(p.logName) + QString::number(p.id));
            }

            krok = QString::fromUtf8("podłączyć zestawu wydruków \"%1\" do okien programu").arg(name);
            // The set is linked at the next Lp after the existing links with ProcID and KontID 0
            // for this set id; the first link gets Lp 1.
            run({" SELECT max(WdPZ_Lp) as maxlp FROM [CDN].[WdrPodlaczeniaZestawow] ",
                 " where WdPZ_Standardowy=0 and WdPZ_ProcID=0 and WdPZ_KontID=0",
                 "  and WdPZ_WdZID=" + QString::number(setId) + " "},
                {}, true);
            const qint64 setLp = MaxOf(q, "maxlp") + 1;
            run({"Insert into [CDN].[WdrPodlaczeniaZestawow]",
                 "  (WdPZ_Standardowy,WdPZ_ProcID,WdPZ_KontID,WdPZ_Warunek,WdPZ_Lp,WdPZ_Edycja,WdPZ_WdZID)",
                 "  values (0,0,0,''," + QString::number(setLp) + ",''," + QString::number(setId) + ")"},
                {}, false);

            krok = QString::fromUtf8("podłączyć wydruków do zestawu \"%1\"").arg(name);
            run({" SELECT max(WdPW_Lp) as maxlp FROM [CDN].[WdrPodlaczeniaWydrukow] ", " where WdPW_Standardowy=0",
                 "  and WdPW_WdZID=" + QString::number(setId) + " "},
                {}, true);
            // The two prints are linked at printLp+1 and printLp+2 in the order of the prints
            // table; for a new set that gives Lp 1 and 2.
            const qint64 printLp = MaxOf(q, "maxlp");
            for (int i = 0; i < 2; ++i)
                run({"Insert into [CDN].[WdrPodlaczeniaWydrukow]",
                     "  (WdPW_Standardowy,WdPW_WdrID,WdPW_Warunek, WdPW_Lp ,WdPW_Edycja,WdPW_WdZID)",
                     "  values (0," + QString::number(prints[i].id) + ",''," + QString::number(printLp + 1 + i) + ",'',"
                         + QString::number(setId) + ")"},
                    {}, false);
            krok = QString::fromUtf8("zatwierdzić zapisów w bazie konfiguracyjnej");
            // All inserts become visible at this single commit; result_.setId is set only after it
            // succeeds.
            jednostka->Zatwierdz();
            result_.setId = setId;
        }
    } catch (...) {
        const ErrorInfo blad = DescribeException(std::current_exception());
        const QString msg = blad.message;
        bool wycofano = true;
        // Rollback is tried only on a unit that was made and is still open. If the rollback itself
        // fails, the message says so and the "nothing was written" sentence is not used.
        if (jednostka && jednostka->Otwarta()) {
            try {
                jednostka->Wycofaj();
            } catch (...) {
                wycofano = false;
                Log("QZ:Błąd instalacji: wycofanie zmian nie powiodło się: "
                    + DescribeException(std::current_exception()).message);
            }
        }
        Log("QZ:Błąd instalacji:" + msg);
        result_.outcome = TInstallOutcome::Failed;
        // The message combines the failed step (krok), the database's name and the reason adapted
        // by PrzyczynaWBazieKonfiguracyjnej.
        result_.message = QString::fromUtf8("Nie udało się %1 w bazie konfiguracyjnej \"%2\".\nPrzyczyna: %3\n")
                              .arg(krok, s.database, PrzyczynaWBazieKonfiguracyjnej(blad, s.database))
                          + (wycofano ? QString::fromUtf8("Instalacja nie zapisała niczego: ani wydruków w bazie, ani "
                                                          "hasła CDNOperator'a (pwd.txt).\n")
                                      : QString::fromUtf8("Wycofanie zmian w bazie nie powiodło się; hasła "
                                                          "CDNOperator'a (pwd.txt) nie zapisano.\n"))
                          + QString::fromUtf8("Usuń przyczynę i ponów instalację modułu QZ.");
        return result_;
    }

    // A reversible scramble of a password: readable by its owner only.
    QString blad;
    // The password file is written owner-only and only after the set is committed. If this write
    // fails, the set stays installed, and the message says that the password alone is missing.
    if (!WriteOwnerOnlyFile(pwdPath, pwdContent, &blad)) {
        const QString msg = QString::fromUtf8("Zestaw wydruków \"%1\" jest zainstalowany w bazie konfiguracyjnej "
                                              "\"%2\", ale nie udało się zapisać hasła CDNOperator'a w pliku %3: %4\n"
                                              "Usuń przyczynę i ponów instalację modułu QZ.")
                                .arg(name, s.database, pwdPath, blad);
        Log("QZ:Błąd instalacji:" + msg);
        result_.outcome = TInstallOutcome::Failed;
        result_.message = msg;
        return result_;
    }
    Log("QZ:zainstalowano poprawnie.");
    result_.outcome = outcome;
    return result_;
}

// ---------------------------------------------------------------------------
// The dialog

TORV_ChFormReg::TORV_ChFormReg(TPusta* obejscie, QWidget* owner) : QDialog(owner), obejscie_(obejscie)
{
    // The object name and the fixed size keep the layout below tied to absolute positions within a
    // 500-pixel width.
    setObjectName("ORV_ChFormReg");
    setWindowTitle(QString::fromUtf8("Quzant OPTIMA - Instalacja modułu"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    const int w = 500;
    setFixedSize(w, 200);
    // Two columns: the left one starts at x=20 and the right one at 260, each field 210 wide
    // (500/2-40).
    const int right = w / 2 + 10;
    const int editW = w / 2 - 40;

    auto label = [&](const char* name, const char* text, int x, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(name);
        l->move(x, y);
        l->adjustSize();
        l->setFixedHeight(qMax(13, l->height()));
        return l;
    };
    // Every line edit has this dialog as its event filter, so losing focus reaches the TPusta
    // helper.
    auto edit = [&](const char* name, int x, int y, bool password) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(x, y, editW, 21);
        if (password)
            e->setEchoMode(QLineEdit::Password);
        e->installEventFilter(this);
        return e;
    };
    auto combo = [&](const char* name, int x, int y) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setGeometry(x, y, editW, 21);
        // Server and database combos are disabled: their only entries come from the registry in
        // RunInstallInOptima.
        c->setEnabled(false);
        return c;
    };

    label("Label8", "Administrator bazy danych", 20, 22);
    label("Label7", "Hasło administratora", right, 22);
    nazwa_uzytkownika = edit("nazwa_uzytkownika", 20, 38, false);
    nazwa_uzytkownika->setText("sa");
    haslo_uzytkownika = edit("haslo_uzytkownika", right, 38, true);
    label("Label5", "Nazwa serwera", 20, 68);
    label("Label6", "Nazwa bazy konf.", right, 68);
    nazwa_serwera = combo("nazwa_serwera", 20, 84);
    nazwa_bazy = combo("nazwa_bazy", right, 84);
    label("Label9", "Hasło CDNOperator'a", 20, 115);
    haslo_cdno = edit("haslo_cdno", 20, 132, true);

    BTN1 = new QPushButton("Wpisz dane user/password", this);
    BTN1->setObjectName("BTN1");
    // The height grows to 225 so that the button placed at y=175, 30 high, fits inside the dialog.
    setFixedSize(w, 225);
    BTN1->setGeometry(30, 175, w - 60, 30);
    BTN1->setDefault(true);
    // The button closes the dialog with ResultInstall; RunInstallInOptima treats any result below
    // 20 as a cancel.
    connect(BTN1, &QPushButton::clicked, this, [this] { done(ResultInstall); });

    setTabOrder(nazwa_uzytkownika, haslo_uzytkownika);
    setTabOrder(haslo_uzytkownika, nazwa_serwera);
    setTabOrder(nazwa_serwera, nazwa_bazy);
    setTabOrder(nazwa_bazy, haslo_cdno);
    setTabOrder(haslo_cdno, BTN1);
    BTN1->setFocus();

    // The dialog is centred on the primary screen's available area, if there is one.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

bool TORV_ChFormReg::eventFilter(QObject* watched, QEvent* event)
{
    // On focus-out of any filtered widget, DoCloseUp gets the widget while the helper pointer is
    // set. The event is still passed on unchanged.
    if (event->type() == QEvent::FocusOut && obejscie_)
        obejscie_->DoCloseUp(watched);
    return QDialog::eventFilter(watched, event);
}

void TORV_ChFormReg::paintEvent(QPaintEvent*)
{
    // The gradient covers the client area the dialog had at creation.
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // The gradient fills only the top 500x200 area, so the 25 pixels the dialog grew below it show
    // the plain window colour.
    p.fillRect(QRect(0, 0, 500, 200), GradientOkna(200));
}

// ---------------------------------------------------------------------------

TInstallResult RunInstallInOptima()
{
    // The helper is made first because the dialog's constructor stores it for the focus-out
    // filter; it is freed as soon as the modal loop returns.
    auto* obejscie = new TPusta;
    auto* dialog = new TORV_ChFormReg(obejscie);
    // The window of the start by hand keeps saying what runs
    // ("Moduł QZ - instalacja") while the dialog is open.
    QCoreApplication::processEvents();

    // DataDir must be set before Run, because Run builds the path of "pwd.txt" from it; it also
    // becomes the working folder.
    DataDir = LocalAppDataFolder() + "/QZ";
    QDir().mkpath(DataDir);
    QDir::setCurrent(DataDir);

    const QString server = SerwerZRejestru();
    LogToFile("SRW:" + server);
    dialog->nazwa_serwera->addItem(server);
    dialog->nazwa_serwera->setCurrentIndex(0);
    // Events are processed between the registry reads so that the start-by-hand window keeps
    // repainting.
    QCoreApplication::processEvents();
    const QString database = BazaKonfigZRejestru();
    LogToFile("CFB:" + database);
    QCoreApplication::processEvents();
    dialog->nazwa_bazy->addItem(database);
    dialog->nazwa_bazy->setCurrentIndex(0);

    dialog->BTN1->setFocus();
    const int modal = ShowModalWindow(dialog);
    delete obejscie;
    TInstallResult r;
    // A cancel deletes the dialog and returns without running the engine or showing any message.
    if (modal < 20) {
        r.outcome = TInstallOutcome::Cancelled;
        delete dialog;
        return r;
    }

    TInstallSettings s;
    s.adminUser = dialog->nazwa_uzytkownika->text();
    s.adminPassword = dialog->haslo_uzytkownika->text();
    s.cdnOperatorPassword = dialog->haslo_cdno->text();
    s.server = dialog->nazwa_serwera->currentText();
    s.database = dialog->nazwa_bazy->currentText();
    // The dialog's fields are read into the settings before the dialog is deleted; the engine runs
    // on a fresh instance.
    r = TOptimaInstaller().Run(s);
    switch (r.outcome) {
    case TInstallOutcome::Installed:
    case TInstallOutcome::AlreadyInstalled:
        Ui().Message(nullptr, "QZ", "Zainstalowano poprawnie", UiService::Icon::Information, UiService::Ok);
        break;
    case TInstallOutcome::Failed:
        // Messages from a failed connection or a missing database are complete as they are; other
        // failures get the "Błąd instalacji" heading first.
        if (r.notConnected)
            Ui().Message(nullptr, "QZ", r.message, UiService::Icon::Critical, UiService::Ok);
        else
            Ui().Message(nullptr, "QZ", QString::fromUtf8("Błąd instalacji:\n") + r.message,
                         UiService::Icon::Critical, UiService::Ok);
        break;
    case TInstallOutcome::Cancelled:
        break;
    }
    delete dialog;
    return r;
}

// An exception from the dialog or the engine is only logged. Termination is requested on every
// path, so a call to this function always ends the program.
void InstallInOptima()
{
    try {
        RunInstallInOptima();
    } catch (...) {
        LogToFile(QString::fromUtf8("QZ:Błąd instalacji:") + DescribeException(std::current_exception()).message);
    }
    RequestTermination();
}
