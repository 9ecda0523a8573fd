// optima-sim: the ERP stand-in on the command line.
//   optima-sim init [DIR]
//       creates the demo company (company.db, config.db) and remembers it
//       and writes the ERP's registry value KonfigConnectStr naming config.db
//   optima-sim print --window N [--kont K] [--filter F | --mark ID,ID] [--object COLLECTION:ID]
//       runs the add-on's script print in window N, as the ERP does; --mark
//       marks those records of the window's list (the selection table and
//       the list's filter naming it, as the ERP does when the user marks them)
//   optima-sim prints [--window N]
//       lists the script prints attached to window N (all attachments without N)
//   optima-sim windows [--seconds S]
//       serves the ERP's windows on the session bus (for S seconds, or until ended)
//   optima-sim check [DIR]
//       prints every record of the company (in DIR, else the one "init"
//       made last) that breaks a rule the ERP keeps on save, one a line;
//       ends with 1 when any does (3 when the company cannot be read)
//   optima-sim settle NUMBER AMOUNT
//       settles AMOUNT (in "." notation) of the payment of the VAT register
//       entry with that full number, as a cash or bank record would
//   optima-sim subst NAME...
//       copies a sample job's text from the input to the output with its
//       variables replaced ($NAME by the environment's NAME, empty when
//       unset; $YEAR by the seeded year), as the test of the sample jobs
//       replaces them; the values come from the environment, so that a
//       password never stands on a command line
#include "core/sysutils.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/demo.h"
#include "platform/erp/demo_shop.h"
#include "platform/erp/demo_payroll.h"
#include "platform/erp/demo_advance.h"
#include "platform/erp/demo_sheetdocs.h"
#include "platform/erp/dblink.h"
#include "platform/erp/regulyfirmy.h"
#include "platform/erp/sim/scriptprint.h"
#include "platform/erp/sim/samples.h"
#include "platform/erp/sim/addonsettings.h"
#include "platform/erp/sim/simstate.h"
#include "platform/erp/sim/simwindows.h"
#include "platform/erp/sim/simconfig.h"
#include "core/qzerror.h"
#include "platform/db/sqlitelocks.h"
#include "core/scramble.h"
#include "platform/erp/pcmarket.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QDateTime>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QDBusConnection>
#include <QDBusError>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>
#include <cstdio>

namespace {

int Fail(const QString& text, int code = 1)
{
    std::fprintf(stderr, "optima-sim: %s\n", qPrintable(text));
    return code;
}

int Usage()
{
    return Fail("użycie: optima-sim init [FOLDER]\n"
                "       optima-sim print --window N [--kont K] [--filter F | --mark ID,ID] [--object KOLEKCJA:ID]\n"
                "       optima-sim prints [--window N]\n"
                "       optima-sim windows [--seconds S]\n"
                "       optima-sim check [FOLDER]\n"
                "       optima-sim settle NUMER KWOTA\n"
                "       optima-sim subst NAZWA... < zadanie");
}

// The add-on's settings of the three point-of-sale windows, pointed at the
// demo's point-of-sale file, so that they can be tried at once; settings a
// person saved already are left alone. The demo's goods sold by piece are of
// assortment 320; every other assortment of its till reports is clothing.
void WriteDemoPcMarketSettings(const QString& pcmarketFile)
{
    const QString data = AddonDataDir();
    if (!QFileInfo(data).isDir())
        return;
    const QString server = QFileInfo(pcmarketFile).absolutePath();
    const QString t = erp::PcMarketSqliteTemplate();
    const QString pwd = ScrambleStr(QString());
    const QList<QPair<QString, QString>> files = {
        {"pa2_cfg.txt", "T999\r\n3\r\n" + server + "\r\npcmarket_19\r\nsa\r\n" + pwd + "\r\n" + t + "\r\nKARTY\r\n"},
        {"pa3_cfg.txt", "T999\r\n3\r\n" + server + "\r\npcmarket_19\r\nsa\r\n" + pwd + "\r\n" + t +
                            "\r\nKARTY\r\n320\r\nTOWARY HANDLOWE_CH\r\nTOWAR_HANDLWY_OUTLET\r\n" +
                            QStringLiteral("Grupa Główna") + "\r\n"},
        {"pcm2rapkas_cfg.txt", server + "\r\npcmarket_19\r\nsa\r\n" + pwd + "\r\nKARTY\r\n" + t + "\r\n"},
    };
    for (const auto& f : files) {
        // They hold the point-of-sale login and password.
        const QString out = data + "/" + f.first;
        if (!QFileInfo::exists(out))
            WriteOwnerOnlyFile(out, f.second.toUtf8());
    }
}

int RunInit(const QStringList& args)
{
    if (args.size() > 1)
        return Usage();
    try {
        const erp::DemoCompany c = erp::InitDemoCompany(args.value(0));
        WriteKonfigConnectStr(c.dir);
        erp::SeedDemoDocuments(c);
        erp::SeedDemoPostings(c);
        erp::SeedDemoCrmPayroll(c);
        erp::SeedDemoListTools(c);
        erp::SeedDemoCashAdvance(c);
        erp::SeedDemoPozycje(c);
        erp::SeedDemoShop(c);
        WriteDemoPcMarketSettings(erp::WriteDemoPcMarket(c));
        erp::SeedDemoSheetDocuments(c);
        SimState s;
        s.companyConnStr = c.companyConnStr;
        s.configConnStr = c.configConnStr;
        s.operatorCode = c.operatorCode;
        s.dir = c.dir;
        SaveSimState(s);
        const QString samples = WriteDemoSamples(c);
        WriteDemoAddonSettings(c, samples);
        WriteDemoFilters(c.dir);
        std::printf("%s\n%s\n%s\n", qPrintable(c.companyPath), qPrintable(c.configPath), qPrintable(samples));
        return 0;
    } catch (const QzError& e) {
        return Fail(e.Message());
    }
}

int RunCheck(const QStringList& args)
{
    if (args.size() > 1)
        return Usage();
    QString connStr;
    QString path;
    if (!args.isEmpty()) {
        path = QDir(args[0]).absoluteFilePath("company.db");
        // Never made here: a check creates no empty company.
        if (!QFileInfo(path).isFile())
            return Fail("brak bazy firmy: " + path, 3);
        connStr = erp::SqliteConnectionString(path);
    } else {
        SimState st;
        if (!LoadSimState(st))
            return Fail("brak firmy demonstracyjnej - najpierw: optima-sim init", 3);
        connStr = st.companyConnStr;
    }
    try {
        const QList<erp::TNaruszenie> list = erp::SprawdzRegulyFirmy(connStr);
        for (const erp::TNaruszenie& n : list)
            std::printf("%s\n", qPrintable(n.Linia()));
        if (list.isEmpty()) {
            std::printf("Firma spójna: żaden zapis nie narusza reguł ERP.\n");
            return 0;
        }
        std::printf("Naruszeń reguł ERP: %lld\n", static_cast<long long>(list.size()));
        return 1;
    } catch (const QzError& e) {
        return Fail("nie udało się sprawdzić firmy: " + e.Message(), 3);
    }
}

int RunSettle(const QStringList& args)
{
    if (args.size() != 2)
        return Usage();
    bool ok = false;
    const double amount = args[1].toDouble(&ok);
    if (!ok)
        return Fail("KWOTA wymaga liczby z kropką dziesiętną, np. 123.45");
    SimState st;
    if (!LoadSimState(st))
        return Fail("brak firmy demonstracyjnej - najpierw: optima-sim init");
    try {
        erp::DbLink db(st.companyConnStr);
        erp::DbRows q = db.Exec("select count(*) from CDN.BnkZdarzenia where BZd_DokumentTyp = 2 and BZd_NumerPelny = ?",
                                {args[0]});
        if (!q.next() || q.value(0).toInt() == 0)
            return Fail("brak płatności zapisu rejestru VAT o numerze " + args[0]);
        db.Exec("update CDN.BnkZdarzenia set BZd_KwotaRozSys = ?, BZd_DataReal = ? where BZd_DokumentTyp = 2 and"
                " BZd_NumerPelny = ?",
                {amount, erp::DbDateText(QDateTime::currentDateTime()), args[0]});
        std::printf("Rozliczono %s: %s\n", qPrintable(args[0]), qPrintable(args[1]));
        return 0;
    } catch (const QzError& e) {
        return Fail(e.Message());
    }
}

int RunSubst(const QStringList& args)
{
    static const QRegularExpression name("^[A-Z][A-Z0-9_]*$");
    QMap<QString, QString> values;
    for (const QString& a : args) {
        if (!name.match(a).hasMatch())
            return Usage();
        values.insert(a, qEnvironmentVariable(a.toLatin1().constData()));
    }
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return Fail("nie można czytać wejścia ani pisać wyjścia");
    const QByteArray text = erp::SubstDemoJobText(QString::fromUtf8(in.readAll()), values).toUtf8();
    return out.write(text) == text.size() && out.flush() ? 0 : Fail("nie można zapisać wyjścia");
}

int RunPrint(QStringList args)
{
    QCommandLineParser p;
    p.addOption({"window", "Identyfikator okna (ProcID).", "N"});
    p.addOption({"kont", "Drugi parametr okna (KontID).", "K", "0"});
    p.addOption({"filter", "Filtr listy.", "F", ""});
    p.addOption({"object", "Bieżący obiekt: kolekcja i ID.", "KOLEKCJA:ID"});
    p.addOption({"mark", "Zaznaczone pozycje listy: ich ID po przecinku.", "ID,ID"});
    args.prepend("optima-sim print");
    if (!p.parse(args))
        return Fail(p.errorText());
    if (!p.positionalArguments().isEmpty())
        return Usage();
    bool ok = false;
    const int window = p.value("window").toInt(&ok);
    if (!p.isSet("window") || !ok)
        return Fail("--window wymaga liczby całkowitej");
    const int kont = p.value("kont").toInt(&ok);
    if (!ok)
        return Fail("--kont wymaga liczby całkowitej");
    QList<qint64> marked;
    if (p.isSet("mark")) {
        if (p.isSet("filter"))
            return Fail("--mark i --filter wykluczają się: zaznaczenie jest filtrem listy");
        for (const QString& part : p.value("mark").split(',')) {
            const qint64 id = part.trimmed().toLongLong(&ok);
            if (!ok || id <= 0)
                return Fail("--mark wymaga identyfikatorów (liczb dodatnich) po przecinku, np. --mark 3,5");
            if (!marked.contains(id))
                marked << id;
        }
    }

    SimState st;
    if (!LoadSimState(st))
        return Fail("brak firmy demonstracyjnej - najpierw: optima-sim init");

    ScriptPrintArgs a;
    a.connectionString = st.companyConnStr;
    a.procId = window;
    a.kontId = kont;
    // Without --filter, the filter the demo company defines for the window.
    a.filtr = p.isSet("filter") ? p.value("filter") : DemoFilter(st.dir, window);
    // Records marked in the list: the ERP writes them into its selection
    // table under a new key and hands the list's filter naming that key.
    QString markGuid;
    if (!marked.isEmpty()) {
        markGuid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        try {
            erp::DbLink db(st.companyConnStr);
            TJednostkaPracy jednostka(db.Polaczenie());
            for (const qint64 id : marked)
                db.Exec("insert into CDN.RptZaznaczenia2 (RpZ2_GUID, RpZ2_GIDTyp, RpZ2_GIDNumer) values (?, 0, ?)",
                        {markGuid, id});
            jednostka.Zatwierdz();
        } catch (const QzError& e) {
            return Fail("nie udało się zaznaczyć pozycji listy: " + e.Message());
        }
        a.filtr = "RpZ2_GUID = '" + markGuid + "'";
        std::printf("Zaznaczono pozycji listy: %lld\n", static_cast<long long>(marked.size()));
    }
    a.session = {{"kind", "session"}, {"connection", st.companyConnStr}, {"operator", st.operatorCode}};
    if (p.isSet("object")) {
        const QString spec = p.value("object");
        const int colon = spec.lastIndexOf(':');
        const qlonglong id = colon > 0 ? spec.mid(colon + 1).toLongLong(&ok) : 0;
        if (colon <= 0 || !ok)
            return Fail("--object wymaga postaci KOLEKCJA:ID, np. CDN.RejestryVat:1");
        a.currentObject = {{"kind", "object"},
                           {"collection", spec.left(colon)},
                           {"ID", static_cast<qint32>(id)},
                           {"connection", st.companyConnStr},
                           {"operator", st.operatorCode}};
    }

    // The ERP runs the script of the print attached to the window; the
    // add-on's print is found when it is installed, otherwise the stand-in
    // runs its own copy of the script, and says so: a demo that works
    // without the installation must not hide that the add-on is not
    // installed.
    try {
        const SimScriptPrint* found = nullptr;
        const SimScriptPrint* other = nullptr;
        const QList<SimScriptPrint> prints = ScriptPrintsOfWindow(st.configConnStr, window);
        for (const SimScriptPrint& sp : prints) {
            if (sp.runnable && !found)
                found = &sp;
            if (!sp.runnable && !other)
                other = &sp;
        }
        if (found)
            std::printf("Wydruk: %s (ID %lld, zestaw %s)\n", qPrintable(found->printName), found->printId,
                        qPrintable(found->setName));
        else if (other)
            std::printf("Wydruk: dodatek QZ nie jest zainstalowany w oknie %d (wydruk \"%s\" ma inny skrypt) - "
                        "optima-sim uruchamia własną kopię skryptu dodatku\n",
                        window, qPrintable(other->printName));
        else
            std::printf("Wydruk: dodatek QZ nie jest zainstalowany w oknie %d (brak jego wydruku; instalacja: "
                        "uruchom qz) - optima-sim uruchamia własną kopię skryptu dodatku\n",
                        window);
    } catch (const QzError& e) {
        std::printf("Wydruk: baza konfiguracyjna niedostępna (%s) - nie wiadomo, czy dodatek QZ jest zainstalowany; "
                    "optima-sim uruchamia własną kopię skryptu dodatku\n",
                    qPrintable(e.Message()));
    }
    std::fflush(stdout);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Fail("Nie udało się uruchomić dodatku przez magistralę sesji: brak połączenia z magistralą sesji (" +
                    bus.lastError().message() + ")");
    SimWindows windows;
    if (!windows.Publish(bus))
        std::fprintf(stderr, "optima-sim: nazwa QZ.OptimaSim jest zajęta - okna ERP nie są udostępnione\n");

    const ScriptPrintResult r = RunScriptPrint(bus, a);
    // The ERP forgets a selection once its print has ended.
    if (!markGuid.isEmpty()) {
        try {
            erp::DbLink db(st.companyConnStr);
            db.Exec("delete from CDN.RptZaznaczenia2 where RpZ2_GUID = ?", {markGuid});
        } catch (const QzError&) {
        }
    }
    if (!r.ok) {
        // The bus's own words for the log; the screen gets the Polish line.
        std::printf("Błąd skryptu w %s: %s: %s\n", qPrintable(r.failedStep), qPrintable(r.errorName),
                    qPrintable(r.errorMessage));
        std::fflush(stdout);
        return Fail(OpisBleduSkryptu(r), 2);
    }
    return 0;
}

int RunPrints(QStringList args)
{
    QCommandLineParser p;
    p.addOption({"window", "Identyfikator okna (ProcID); bez niego wszystkie podłączenia.", "N", "0"});
    args.prepend("optima-sim prints");
    if (!p.parse(args))
        return Fail(p.errorText());
    if (!p.positionalArguments().isEmpty())
        return Usage();
    bool ok = false;
    const int window = p.value("window").toInt(&ok);
    if (!ok)
        return Fail("--window wymaga liczby całkowitej");
    SimState st;
    if (!LoadSimState(st))
        return Fail("brak firmy demonstracyjnej - najpierw: optima-sim init");
    try {
        const QList<SimScriptPrint> list = ScriptPrintsOfWindow(st.configConnStr, window);
        for (const SimScriptPrint& sp : list)
            std::printf("%s\n", qPrintable(QString("Wydruk ID=%1 \"%2\" zestaw ID=%3 \"%4\" okno=%5 zaznaczenia=%6 "
                                                    "rozmiar=%7 definicja=%8")
                                              .arg(sp.printId)
                                              .arg(sp.printName)
                                              .arg(sp.setId)
                                              .arg(sp.setName)
                                              .arg(sp.procId)
                                              .arg(sp.selections)
                                              .arg(sp.size)
                                              .arg(sp.runnable ? "zgodna" : "niezgodna")));
        if (list.isEmpty())
            std::printf("Brak wydruków skryptowych.\n");
        return 0;
    } catch (const QzError& e) {
        return Fail(e.Message());
    }
}

int RunWindows(QStringList args)
{
    QCommandLineParser p;
    p.addOption({"seconds", "Jak długo (sekundy); bez tego do zakończenia programu.", "S", "0"});
    args.prepend("optima-sim windows");
    if (!p.parse(args))
        return Fail(p.errorText());
    bool ok = false;
    const int seconds = p.value("seconds").toInt(&ok);
    if (!ok || seconds < 0)
        return Fail("--seconds wymaga liczby całkowitej nieujemnej");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Fail("Nie udało się uruchomić dodatku przez magistralę sesji: brak połączenia z magistralą sesji (" +
                    bus.lastError().message() + ")");
    SimWindows windows;
    if (!windows.Publish(bus))
        return Fail("nazwa QZ.OptimaSim jest zajęta");
    std::printf("Okna ERP udostępnione.\n");
    std::fflush(stdout);
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv)
{
    // The company databases, samples and settings it writes are owner-only.
    RestrictNewFilesToOwner();
    // Before any database is opened (see sqlitelocks.h).
    InstallSqliteOfdLocks();
    QCoreApplication app(argc, argv);
    // A person at a terminal reads the program's Polish sentences; the
    // database engine's own English words go to the debug output, which is
    // off here unless QT_LOGGING_RULES turns it on.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    if (args.first() == "init")
        return RunInit(args.mid(1));
    if (args.first() == "print")
        return RunPrint(args.mid(1));
    if (args.first() == "prints")
        return RunPrints(args.mid(1));
    if (args.first() == "windows")
        return RunWindows(args.mid(1));
    if (args.first() == "check")
        return RunCheck(args.mid(1));
    if (args.first() == "settle")
        return RunSettle(args.mid(1));
    if (args.first() == "subst")
        return RunSubst(args.mid(1));
    return Usage();
}
