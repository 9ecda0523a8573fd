// Sessions in batch mode: each Save is a unit (a savepoint) inside one
// transaction on the connection this thread shares for the company file.
#include "core/qzerror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/sqlitecompat.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using namespace erp;

namespace {

class ErpBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        demo_ = InitDemoCompany(tmp_.path());
        login_ = Login::Create(demo_.companyConnStr, "ADMIN");
        // A second SQLite connection of its own: it sees committed rows only.
        name_ = "raw-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", name_);
        raw.setDatabaseName(demo_.companyPath);
        ASSERT_TRUE(raw.open());
        RegisterSqlServerCompat(raw);
    }
    void TearDown() override
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    int Committed(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }
    static std::shared_ptr<BusinessObject> NewKnt(const std::shared_ptr<Session>& s, const QString& kod)
    {
        auto k = s->CreateObject("CDN.Kontrahenci")->AddNew();
        k->Set("Akronim", kod);
        k->Set("Nazwa1", "Firma " + kod);
        return k;
    }
    static std::shared_ptr<BusinessObject> NewVat(const std::shared_ptr<Session>& s, const QString& dok)
    {
        auto v = s->CreateObject("CDN.RejestryVat")->AddNew();
        v->Set("Rejestr", "BATCH");
        v->Set("Typ", 2);
        v->Set("Dokument", dok);
        v->Set("DataZap", QDate(2025, 3, 14));
        return v;
    }

    QTemporaryDir tmp_;
    DemoCompany demo_;
    std::shared_ptr<Login> login_;
    QString name_;
};

}  // namespace

TEST_F(ErpBatch, SavedRowsAreSeenOnTheSharedConnectionAndCommittedWithTheBatch)
{
    auto s = login_->CreateSession();
    s->BeginBatch();
    NewKnt(s, "B1");
    s->Save();
    NewKnt(s, "B2");
    s->Save();

    // The data module's connection to the same file sees them at once ...
    TAdoConnection ac;
    ac.SetConnectionString(demo_.companyConnStr);
    TAdoQuery q(&ac);
    q.SetSQL("select * from CDN.Kontrahenci where Knt_Kod in ('B1', 'B2')");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    // ... another connection only after the commit.
    EXPECT_EQ(Committed("select count(*) from Kontrahenci where Knt_Kod in ('B1', 'B2')"), 0);
    s->CommitBatch();
    EXPECT_EQ(Committed("select count(*) from Kontrahenci where Knt_Kod in ('B1', 'B2')"), 2);
    EXPECT_FALSE(ac.BatchOpen());
}

TEST_F(ErpBatch, AFailedSaveUndoesOnlyItsOwnUnit)
{
    auto s = login_->CreateSession();
    s->BeginBatch();
    NewKnt(s, "OK1");
    s->Save();
    auto good = NewKnt(s, "OK2");
    auto dup = NewKnt(s, "ok1");  // codes compare without case
    EXPECT_THROW(s->Save(), QzError);
    EXPECT_EQ(good->ID(), 0);
    EXPECT_TRUE(s->Holds(dup.get()));  // the failed object stays in the session
    s->RemoveObject(dup);
    s->Save();
    s->CommitBatch();
    EXPECT_EQ(Committed("select count(*) from Kontrahenci where Knt_Kod in ('OK1', 'OK2')"), 2);
}

TEST_F(ErpBatch, ReleasingTheSessionOrASaveOutsideTheBatchCommitsIt)
{
    {
        auto s = login_->CreateSession();
        s->BeginBatch();
        NewKnt(s, "REL");
        s->Save();
        EXPECT_EQ(Committed("select count(*) from Kontrahenci where Knt_Kod = 'REL'"), 0);
    }
    EXPECT_EQ(Committed("select count(*) from Kontrahenci where Knt_Kod = 'REL'"), 1);

    auto batch = login_->CreateSession();
    batch->BeginBatch();
    NewKnt(batch, "IN");
    batch->Save();
    auto plain = login_->CreateSession();
    NewKnt(plain, "OUT");
    plain->Save();  // commits at once, the open batch first
    EXPECT_EQ(Committed("select count(*) from Kontrahenci where Knt_Kod in ('IN', 'OUT')"), 2);
}

// Entries of two series in turn (two registers, two years), with a
// contractor saved and an earlier entry changed between them: each number
// follows the highest of its own series.
TEST_F(ErpBatch, EntriesOfSeveralSeriesInTurnAreNumberedEachOnItsOwn)
{
    auto s = login_->CreateSession();
    s->BeginBatch();
    auto entry = [&](const QString& rejestr, int year) {
        auto v = NewVat(s, "N");
        v->Set("Rejestr", rejestr);
        v->Set("DataZap", QDate(year, 3, 14));
        s->Save();
        return v->Get("NumerPelny").toString();
    };
    EXPECT_EQ(entry("BATCH", 2025), "BATCH/1/2025");
    EXPECT_EQ(entry("INNY", 2025), "INNY/1/2025");
    EXPECT_EQ(entry("BATCH", 2025), "BATCH/2/2025");
    EXPECT_EQ(entry("BATCH", 2024), "BATCH/1/2024");
    NewKnt(s, "MIĘDZY");
    s->Save();
    EXPECT_EQ(entry("BATCH", 2025), "BATCH/3/2025");
    EXPECT_EQ(entry("INNY", 2025), "INNY/2/2025");
    auto changed = NewVat(s, "ZM");
    s->Save();
    EXPECT_EQ(changed->Get("NumerPelny").toString(), "BATCH/4/2025");
    changed->Set("Dokument", "ZM/2");
    s->Save();
    EXPECT_EQ(entry("BATCH", 2025), "BATCH/5/2025");
    EXPECT_EQ(entry("BATCH", 2024), "BATCH/2/2024");
    s->CommitBatch();
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_IdentKsieg like 'BATCH/%/2025'"), 5);
    EXPECT_EQ(Committed("select count(distinct VaN_IdentKsieg) from VatNag where VaN_Rejestr in ('BATCH', 'INNY')"), 9);
}

TEST_F(ErpBatch, EntriesOfOneBatchAreNumberedOnAlsoAfterAFailedUnit)
{
    auto s = login_->CreateSession();
    s->BeginBatch();
    auto a = NewVat(s, "A");
    s->Save();
    // A unit that fails after its entry got a number: the number is not used up.
    auto b = NewVat(s, "B");
    auto dup = NewKnt(s, "!nieokreślony!");
    b->Set("Podmiot", ToVariant(dup));
    EXPECT_THROW(s->Save(), QzError);
    s->RemoveObject(b);
    s->RemoveObject(dup);
    auto c = NewVat(s, "C");
    s->Save();
    auto d = NewVat(s, "D");
    s->Save();
    s->CommitBatch();
    EXPECT_EQ(a->Get("NumerPelny").toString(), "BATCH/1/2025");
    EXPECT_EQ(c->Get("NumerPelny").toString(), "BATCH/2/2025");
    EXPECT_EQ(d->Get("NumerPelny").toString(), "BATCH/3/2025");
    // A number taken by another writer inside the batch is not handed out again.
    auto e = NewVat(s, "E");
    s->Save();
    TAdoConnection ac;
    ac.SetConnectionString(demo_.companyConnStr);
    TAdoQuery q(&ac);
    q.SetSQL("insert into CDN.VatNag (VaN_Rejestr, VaN_Dokument, VaN_IdentKsieg) values ('BATCH', 'X', 'BATCH/5/2025')");
    q.ExecSQL();
    auto f = NewVat(s, "F");
    s->Save();
    auto g = NewVat(s, "G");
    s->Save();
    s->CommitBatch();
    EXPECT_EQ(e->Get("NumerPelny").toString(), "BATCH/4/2025");
    EXPECT_EQ(f->Get("NumerPelny").toString(), "BATCH/6/2025");
    EXPECT_EQ(g->Get("NumerPelny").toString(), "BATCH/7/2025");
    EXPECT_EQ(Committed("select count(*) from VatNag where VaN_Rejestr = 'BATCH'"), 7);

    // A number another connection committed meanwhile is seen by the next batch.
    QSqlQuery raw(QSqlDatabase::database(name_, false));
    ASSERT_TRUE(raw.exec("insert into VatNag (VaN_Rejestr, VaN_Dokument, VaN_IdentKsieg) values ('BATCH', 'Y', 'BATCH/9/2025')"));
    auto h = NewVat(s, "H");
    s->Save();
    s->CommitBatch();
    EXPECT_EQ(h->Get("NumerPelny").toString(), "BATCH/10/2025");
}
