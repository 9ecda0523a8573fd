/*
 * Builds the fixture every PDF import test runs on. SetUp creates a demo company in the test's
 * data folder, seeds it with suppliers, points the data module and a context (a login plus a
 * purchase-register filter) at it, and installs a scripted UI service. TearDown checks the company
 * rules and then undoes those steps in reverse. The helpers write invoice bytes to files and read
 * the company database back by SQL over a throwaway connection.
 */
#include "tests/pdf/import/pdfimport_support.h"

#include "core/qzerror.h"
#include "common/dm.h"
#include "platform/db/sqlitecompat.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

void SeedSuppliers(const erp::DemoCompany& company)
{
    auto sesja = erp::Login::Create(company.companyConnStr, company.operatorCode)->CreateSession();
    auto kontrahenci = sesja->CreateObject("CDN.Kontrahenci");
    auto telekom = kontrahenci->AddNew();
    telekom->Set("Akronim", "TELEKOM");
    telekom->Set("Nazwa1", QStringLiteral("Dostawca Usług Sp. z o.o."));
    telekom->Set("NipE", "8990000000");  // the Kmd layout's seller
    telekom->Set("RachunekNr", kKontoTelekom);
    auto energia = kontrahenci->AddNew();
    energia->Set("Akronim", "ENERGIA");
    energia->Set("Nazwa1", QStringLiteral("GET EnTra Sp. z o.o."));
    energia->Set("NipE", "897-17-73-008");  // the GetEntra layout's seller
    // The other layouts' sellers print TELEKOM's account too: each has it in
    // its payment schedule, and the tax id on the invoice tells them apart.
    struct Dostawca {
        const char *kod, *nazwa, *nip;
    };
    const QList<Dostawca> dostawcy = {{"N3NET", "N3 Net Sp. z o.o.", "8992766777"},
                                      {"PLAY", "P4 Sp. z o.o.", "951-21-20-077"},
                                      {"WSPOLNOTA", "Wspólnota Mieszkaniowa ul. Różana 5", "8960000000"},
                                      {"TAURON", "TAURON Sprzedaż sp. z o.o.", "6762308209"}};
    QList<std::shared_ptr<erp::BusinessObject>> wspolne;
    for (const Dostawca& d : dostawcy) {
        auto k = kontrahenci->AddNew();
        k->Set("Akronim", d.kod);
        k->Set("Nazwa1", QString::fromUtf8(d.nazwa));
        k->Set("NipE", d.nip);
        wspolne << k;
    }
    // The session is saved before the raw schedule inserts below, which refer to each new supplier
    // through its ID().
    sesja->Save();
    // ENERGIA gets its own schedule row at position 3. The second account column holds the same
    // digits without spaces, the same form telekom0 has below.
    sesja->Db().Exec("insert into CDN.SchematPlatnosci (SPL_PodmiotTyp, SPL_PodmiotID, SPL_LiczbaPorz,"
                     " SPL_RachunekNr, SPL_RachunekNr0) values (1, ?, 3, ?, ?)",
                     {energia->ID(), "12 1020 5226 0000 6102 0417 7895", kKontoEnergia0});
    // For example, "12 3456 7890 ..." becomes "123456 7890..." with every space removed, which is
    // the form written to SPL_RachunekNr0.
    QString telekom0 = kKontoTelekom;
    telekom0.remove(' ');
    // The four suppliers in dostawcy each get the same TELEKOM account at position 1, so the
    // account alone cannot tell them apart.
    for (const auto& k : wspolne)
        sesja->Db().Exec("insert into CDN.SchematPlatnosci (SPL_PodmiotTyp, SPL_PodmiotID, SPL_LiczbaPorz,"
                         " SPL_RachunekNr, SPL_RachunekNr0) values (1, ?, 1, ?, ?)",
                         {k->ID(), kKontoTelekom, telekom0});
}

void PdfImportTest::SetUp()
{
    company = erp::InitDemoCompany(data.path() + "/optima", true);
    SeedSuppliers(company);
    // A data module is created only when none exists, and TearDown deletes only one this fixture
    // created.
    ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(company.companyConnStr);
    ctx.SetLogin(erp::Login::Create(company.companyConnStr, company.operatorCode));
    ctx.SetFiltr("VaN_Typ = 1 AND VaN_Rejestr = 'ZAKUP'");
    // The previous global context and UI service are kept so TearDown can put them back.
    savedCtx = OptimaObj;
    OptimaObj = &ctx;
    ui = std::make_shared<ScriptedUi>();
    savedUi = SetUiService(ui);
}

void PdfImportTest::TearDown()
{
    // After the test's runs the company keeps the ERP's own rules.
    if (sprawdzRegulyFirmy)
        ExpectCompanyRulesHold(company.companyPath, "po teście");
    SetUiService(savedUi);
    OptimaObj = savedCtx;
    // The connection is closed before the data module may be deleted.
    DM->AC.Close();
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
}

QString PdfImportTest::Plik(const QString& name, const QByteArray& bytes)
{
    // An existing file of that name is overwritten. A failed open fails the test, but the path is
    // still returned.
    const QString path = data.path() + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QString PdfImportTest::Fixture(const QString& name)
{
    return FixturePath("pdf/invoices/" + name);
}

QVariant PdfImportTest::Sql(const QString& sql)
{
    // Each call opens a connection under a new unique name, so calls never reuse or clash with one
    // another.
    const QString raw = "p-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVariant v;
    {
        // The inner block ends db and q before removeDatabase, because Qt expects no live handles
        // to a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", raw);
        db.setDatabaseName(company.companyPath);
        EXPECT_TRUE(db.open());
        RegisterSqlServerCompat(db);
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        // Only column 0 of the first row is read. With no rows, v stays an invalid QVariant, which
        // Count turns into 0.
        if (q.next())
            v = q.value(0);
    }
    QSqlDatabase::removeDatabase(raw);
    return v;
}

qint64 PdfImportTest::KntId(const QString& kod)
{
    // When no supplier has that code, the invalid QVariant converts to 0.
    return Sql("select Knt_KntId from Kontrahenci where Knt_Kod='" + kod + "'").toLongLong();
}
