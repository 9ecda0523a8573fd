// The VAT_R import saving the documents between two session renewals in one
// transaction: what a document saved is seen by the next one's lookups, a
// failed document is undone alone, and the run leaves everything committed
// however it ends.
#include "tests/support/companyrules.h"
#include "common/dm.h"
#include "core/qzerror.h"
#include "platform/db/sqlitecompat.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"
#include "vat_import/vatr2vat.h"
#include "tests/vat_import/vatr_lines.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

QByteArray Line(int n, const QByteArray& dok, const QByteArray& nip, const QByteArray& platnosc = "1")
{
    return vatrtest::LiniaDokumentu(n, dok, nip, platnosc);
}

class VatRBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        company = erp::InitDemoCompany(data.path() + "/optima", true);
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        // A connection of its own: it sees committed rows only.
        raw = "raw-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", raw);
        db.setDatabaseName(company.companyPath);
        ASSERT_TRUE(db.open());
        RegisterSqlServerCompat(db);
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        QSqlDatabase::database(raw, false).close();
        QSqlDatabase::removeDatabase(raw);
        DM->AC.Close();
        if (ownDm) {
            delete DM;
            DM = nullptr;
        }
    }
    int Committed(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(raw, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString WriteFile(const QList<QByteArray>& lines)
    {
        const QString path = data.path() + "/vat_r.txt";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join("\r\n") + "\r\n");
        return path;
    }

    TempDataDir data;
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    std::shared_ptr<erp::Login> login;
    QString raw;
    bool ownDm = false;
};

}  // namespace

TEST_F(VatRBatch, LookupsSeeTheBatchAndTheRunEndsCommitted)
{
    // 45 lines: renewals before lines 0, 20 and 40; a new contractor for
    // line 0 and the others, another for lines 1 to 3; line 3 repeats line 1;
    // line 21 has a payment form the ERP does not know.
    QList<QByteArray> lines;
    for (int i = 0; i < 45; ++i) {
        const QByteArray nip = (i == 1 || i == 2 || i == 3) ? "5213003700" : "1234563218";
        const QByteArray dok = i == 3 ? "D/1" : "D/" + QByteArray::number(i);
        lines << Line(i + 1, dok, nip, i == 21 ? "2" : "1");
    }
    TVatRImport e;
    e.LogToProgramLog = false;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    e.WczytajPlik(WriteFile(lines));
    ASSERT_EQ(e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
              TVatRImport::Wynik::Zakonczono);

    // Each new contractor is made once: the next documents find it.
    EXPECT_EQ(memo.filter("Dodano kontrahenta ").size(), 2) << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("(nip:  5213003700)").size(), 1);
    EXPECT_EQ(memo.filter("(nip:  1234563218)").size(), 1);
    EXPECT_EQ(memo.filter("Pominięto zdublowany zapis:SPRZEDAŻ, 5213003700, \"D/1\"").size(), 1);
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat \"D/21\"").size(), 1);
    EXPECT_EQ(memo.filter("...odnawiam sesję...").size(), 3);
    // Everything the run saved is committed, with consecutive numbers.
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'D/%'"), 43);
    EXPECT_EQ(Committed("select count(*) from Kontrahenci where Knt_Kod in ('VAT5213003700', 'VAT1234563218')"), 2);
    EXPECT_EQ(Committed("select count(distinct VaN_IdentKsieg) from VatNag where VaN_Dokument like 'D/%'"), 43);
    EXPECT_EQ(Committed("select count(*) from VatTab t join VatNag v on v.VaN_VaNID = t.VaT_VaNID "
                        "where v.VaN_Dokument like 'D/%'"),
              43);
}

TEST_F(VatRBatch, AStoppedRunLeavesItsDocumentsCommitted)
{
    QList<QByteArray> lines;
    for (int i = 0; i < 10; ++i)
        lines << Line(i + 1, "S/" + QByteArray::number(i), "1234563218");
    TVatRImport e;
    e.LogToProgramLog = false;
    QStringList memo;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.OnProgress = [&](int pos, int) {
        if (pos == 5)
            e.STOPFLAGA = 1;
    };
    e.SetLogin(login);
    e.WczytajPlik(WriteFile(lines));
    ASSERT_EQ(e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
              TVatRImport::Wynik::Przerwano);
    // Committed while the engine and its session still live, and only then logged.
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'S/%'"), 5);
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 5);
    EXPECT_EQ(memo.last(), "Przerwano przetwarzanie na żądanie użytkownika.");
}

TEST_F(VatRBatch, AFullDiskStopsTheRunAtOnceAndARerunBooksTheRestOnce)
{
    QList<QByteArray> lines;
    for (int i = 0; i < 1000; ++i)
        lines << Line(i + 1, "P/" + QByteArray::number(i), "1234563218");
    const QString file = WriteFile(lines);
    // The company file may grow by a few dozen pages only (room for the
    // first batches of documents, not for the whole file): SQLite's limit
    // of the file's size stands for a disk without room.
    QSqlQuery limit(DM->AC.Database());
    ASSERT_TRUE(limit.exec("pragma CDN.page_count") && limit.next());
    const int pages = limit.value(0).toInt();
    ASSERT_TRUE(limit.exec(QString("pragma CDN.max_page_count = %1").arg(pages + 40)));
    QStringList memo;
    {
        TVatRImport e;
        e.LogToProgramLog = false;
        e.OnMemo = [&](const QString& l) { memo << l; };
        e.SetLogin(login);
        e.WczytajPlik(file);
        try {
            e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
            ADD_FAILURE() << "the run ended as if the disk had room";
        } catch (const QzError& x) {
            EXPECT_EQ(x.ClassName(), "EBrakMiejsca");
            EXPECT_TRUE(x.Message().startsWith("Brak miejsca na dysku")) << x.Message().toStdString();
        }
    }
    // Stopped at the first failure: no document after it was tried.
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu").size(), 0) << memo.join('\n').toStdString();
    const QStringList booked = [&] {
        QStringList out;
        for (const QString& l : memo)
            if (l.startsWith("Importowano dokument: "))
                out << l;
        return out;
    }();
    EXPECT_GT(booked.size(), 0);
    EXPECT_LT(booked.size(), 1000);
    // What the log calls booked is there, nothing more.
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'P/%'"), booked.size());

    // Room again: a rerun books the rest, each document once.
    ASSERT_TRUE(limit.exec("pragma CDN.max_page_count = 1073741823"));
    memo.clear();
    TVatRImport e;
    e.LogToProgramLog = false;
    e.OnMemo = [&](const QString& l) { memo << l; };
    e.SetLogin(login);
    e.WczytajPlik(file);
    ASSERT_EQ(e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
              TVatRImport::Wynik::Zakonczono);
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 1000 - booked.size());
    EXPECT_EQ(memo.filter("Pominięto zdublowany zapis:").size(), booked.size());
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Dokument like 'P/%'"), 1000);
    EXPECT_EQ(Committed("select count(distinct VaN_Dokument) from VatNag where VaN_Dokument like 'P/%'"), 1000);
}
