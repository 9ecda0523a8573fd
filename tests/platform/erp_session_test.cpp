#include "core/qzerror.h"
#include "platform/erp/condition.h"
#include "platform/erp/demo.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/oledecimal.h"
#include "tests/support/otherprogram.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QSqlQuery>
#include <sqlite3.h>
#include <gtest/gtest.h>

using namespace erp;

namespace {

class ErpSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        demo_ = InitDemoCompany(tmp_.path());
        login_ = Login::Create(demo_.companyConnStr, "ADMIN");
        session_ = login_->CreateSession();
        check_ = std::make_unique<DbLink>(demo_.companyConnStr);
    }
    // One value read through a link of its own (on this thread it shares the
    // session's SQLite connection; a Save outside batch mode commits at once).
    QVariant Scalar(const QString& sql, const QVariantList& params = {})
    {
        erp::DbRows q = check_->Exec(sql, params);
        return q.next() ? q.value(0) : QVariant();
    }
    int Rows(const QString& table, const QString& where = "1=1", const QVariantList& params = {})
    {
        return Scalar("select count(*) from " + table + " where " + where, params).toInt();
    }
    std::shared_ptr<BusinessObject> NewKnt(const std::shared_ptr<Session>& s, const QString& kod)
    {
        auto k = s->CreateObject("CDN.Kontrahenci")->AddNew();
        k->Set("Akronim", kod);
        k->Set("Nazwa1", "Firma " + kod);
        return k;
    }

    // A purchase entry (register ZAKUP) paid on 14 March 2025, without rate lines.
    std::shared_ptr<BusinessObject> NewPurchase(const QString& dokument)
    {
        auto vat = session_->CreateObject("CDN.RejestryVat")->AddNew();
        vat->Set("Rejestr", "ZAKUP");
        vat->Set("Typ", 1);
        vat->Set("Dokument", dokument);
        vat->Set("DataZap", QDate(2025, 3, 14));
        return vat;
    }
    // A 23 % rate line of the entry.
    static void AddRate23(const std::shared_ptr<BusinessObject>& vat, double netto, double tax)
    {
        auto rate = CallMethod(vat->Get("Elementy"), "AddNew");
        SetProperty(rate, "Stawka", 23);
        SetProperty(rate, "Netto", netto);
        SetProperty(rate, "VAT", tax);
    }

    // A goods issue (WZ) of that year recounted before its save, as an
    // import recounts each document (which gives it its number).
    static std::shared_ptr<BusinessObject> RecountedWz(const std::shared_ptr<Session>& s, int year)
    {
        auto d = s->CreateObject("CDN.DokumentyHaMag")->AddNew();
        d->Set("Bufor", 0);
        d->Set("Rodzaj", 306000);
        d->Set("TypDokumentu", 306);
        d->Set("DataDok", QDate(year, 5, 6));
        d->Call("PrzeliczAgregaty", {0});
        return d;
    }

    QTemporaryDir tmp_;
    DemoCompany demo_;
    std::shared_ptr<Login> login_;
    std::shared_ptr<Session> session_;
    std::unique_ptr<DbLink> check_;
};

}  // namespace

TEST_F(ErpSession, DemoCompanyHoldsWhatTheErpAlwaysHas)
{
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Kod = ?", {QStringLiteral("!NIEOKREŚLONY!")}), 1);
    EXPECT_EQ(Rows("CDN.FormyPlatnosci", "FPl_Nazwa in (?, ?)", {QStringLiteral("gotówka"), QStringLiteral("przelew")}), 2);
    EXPECT_EQ(Rows("CDN.Magazyny"), 2);  // MAGAZYN and PRZELEWOWE
    EXPECT_GE(Rows("CDN.Dzienniki", "Dzi_OObId = (select max(OOb_OObID) from CDN.OkresyObrach)"), 1);
    EXPECT_EQ(Rows("CDN.KodyJPKV7", "KV7_Kod in ('FP', 'MPP', 'GTU_01', 'GTU_13')"), 4);
    EXPECT_EQ(Scalar("select count(distinct VaN_Rejestr) from CDN.VatNag").toInt(), 2);
    DbLink cfg(demo_.configConnStr);
    erp::DbRows q = cfg.Exec("select count(*) from CDN.Operatorzy where Ope_Kod = 'CDNOperator'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    for (const char* t : {"WdrZestawy", "Wydruki", "WdrPodlaczeniaZestawow", "WdrPodlaczeniaWydrukow"})
        EXPECT_NO_THROW(cfg.Exec(QString("select count(*) from CDN.") + t)) << t;
    // A second run keeps the files and adds no second set of seeds.
    InitDemoCompany(tmp_.path());
    EXPECT_EQ(Rows("CDN.FormyPlatnosci"), 3);  // gotówka, przelew, przelew (PK-B1)
    // Text columns compare as the ERP's databases do: any case, trailing blanks ignored.
    EXPECT_EQ(Rows("CDN.FormyPlatnosci", "FPl_Nazwa = ?", {QStringLiteral("GOTÓWKA  ")}), 1);
}

TEST_F(ErpSession, NothingReachesTheDatabaseBeforeSave)
{
    auto k = NewKnt(session_, "ABC");
    k->Set("NipE", "123-456-32-18");
    GetProperty(k->Get("Adres"), "Ulica");
    SetProperty(k->Get("Adres"), "Ulica", "Długa");
    SetProperty(k->Get("Adres"), "Miasto", "Łódź");
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Kod = 'ABC'"), 0);
    EXPECT_EQ(k->ID(), 0);
    CallMethod(ToVariant(session_), "Save");
    EXPECT_GT(k->ID(), 0);
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_KntId = ? and Knt_Nip = '1234563218' and Knt_Ulica = ? and Knt_Miasto = ?",
                   {k->ID(), QStringLiteral("Długa"), QStringLiteral("Łódź")}),
              1);
    // A change to a saved object waits for the next Save as well.
    k->Set("Telefon", "600100200");
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Telefon = '600100200'"), 0);
    session_->Save();
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Telefon = '600100200'"), 1);
}

TEST_F(ErpSession, LinesByNameAreTheObjectsLinesAndAnyOtherNameIsRefused)
{
    auto vat = NewPurchase("FV/L/1");
    AddRate23(vat, 100.0, 23.0);
    const auto lines = vat->Children("elementy");  // names are read in any case
    EXPECT_EQ(lines, vat->Children(*vat->Def()->Prop("Elementy")));
    ASSERT_EQ(lines->Count(), 1);
    EXPECT_DOUBLE_EQ(lines->Item(0)->Get("Netto").toDouble(), 100.0);
    // A plain property and a name the class lacks: an error that names it.
    for (const QString& name : {QStringLiteral("Dokument"), QStringLiteral("Pozycje")}) {
        try {
            vat->Children(name);
            ADD_FAILURE() << name.toStdString();
        } catch (const QzError& e) {
            EXPECT_TRUE(e.Message().contains(name)) << e.Message().toStdString();
        }
    }
}

TEST_F(ErpSession, FailedSaveWritesNothingAndLeavesTheSessionUsable)
{
    NewKnt(session_, "DUP");
    session_->Save();
    auto good = NewKnt(session_, "NOWY");
    auto dup = NewKnt(session_, "dup");  // the code compares without case, as in the ERP
    try {
        session_->Save();
        FAIL() << "duplicate code saved";
    } catch (const QzError& e) {
        EXPECT_EQ(e.ClassName(), "EOleException");
    }
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Kod = 'NOWY'"), 0);
    EXPECT_EQ(good->ID(), 0);
    EXPECT_EQ(dup->ID(), 0);
    // The failed object stays in the session: the next Save fails again ...
    EXPECT_THROW(session_->Save(), QzError);
    // ... until it is removed.
    session_->RemoveObject(dup);
    session_->Save();
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Kod = 'NOWY'"), 1);
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Kod = 'DUP'"), 1);
}

// Everything an object shows of itself: its id, state, every column its
// class names (set, derived or read) with its type and whether it is changed.
QStringList Dump(const std::shared_ptr<BusinessObject>& o)
{
    QStringList d{"id=" + QString::number(o->ID()), QString("new=%1 pending=%2").arg(o->IsNew()).arg(o->IsPending())};
    QStringList cols{o->Def()->idColumn};
    for (const PropDef& p : o->Def()->props)
        if (!p.column.isEmpty() && p.kind != PropKind::OwnerValue && p.kind != PropKind::Via)
            cols << p.column;
    for (const DeriveDef& x : o->Def()->derived)
        cols << x.column;
    for (const QString& c : std::as_const(cols)) {
        const QVariant v = o->Column(c);
        d << QString("%1=%2:%3:%4").arg(c, v.typeName() ? v.typeName() : "-", v.toString()).arg(o->ColumnChanged(c));
    }
    return d;
}

// A save that fails after it has changed the objects (ids given, numbers,
// sums and stamps worked out, lines numbered, a new contractor inserted for
// the entry that points at it) puts every object back as it was, and the
// next save writes them as if the failed one had never run.
TEST_F(ErpSession, FailedSaveLeavesEveryObjectAsItWas)
{
    NewKnt(session_, "DUP");
    auto knt = NewKnt(session_, "STAŁY");
    auto entry = [&](const QString& dokument, const QVariant& podmiot, int lines) {
        auto vat = NewPurchase(dokument);
        vat->Set("Podmiot", podmiot);
        for (int i = 0; i < lines; ++i)
            AddRate23(vat, 100.0 * (i + 1), 23.0 * (i + 1));
        return vat;
    };
    auto first = entry("FV/1", ToVariant(knt), 3);
    session_->Save();
    ASSERT_EQ(first->Get("NumerPelny").toString(), "ZAKUP/1/2025");

    // Changes of a saved contractor, of a saved entry and of its lines (one
    // changed, one deleted, one added); a new entry pointing at a new
    // contractor; last an object whose insert fails.
    knt->Set("Telefon", "600100200");
    first->Set("Dokument", "FV/1/K");
    auto lines = first->Children(*first->Def()->Prop("Elementy"));
    lines->Item(0)->Set("Netto", 150.0);
    lines->Delete(1);
    auto added = lines->AddNew();
    added->Set("Stawka", 8);
    added->Set("Netto", 50.0);
    added->Set("VAT", 4.0);
    auto nowy = NewKnt(session_, "NOWY");
    auto second = entry("FV/2", ToVariant(nowy), 2);
    auto secondLines = second->Children(*second->Def()->Prop("Elementy"));

    auto all = [&]() {
        QList<std::shared_ptr<BusinessObject>> l{knt, first, nowy, second};
        l << lines->All() << secondLines->All();
        return l;
    };
    const auto objects = all();
    QList<QStringList> before;
    for (const auto& o : objects)
        before << Dump(o);
    auto dup = NewKnt(session_, "dup");
    const int rows = Rows("CDN.Kontrahenci") + Rows("CDN.VatNag") + Rows("CDN.VatTab");
    EXPECT_THROW(session_->Save(), QzError);

    EXPECT_EQ(Rows("CDN.Kontrahenci") + Rows("CDN.VatNag") + Rows("CDN.VatTab"), rows);
    ASSERT_EQ(all(), objects);  // the same lines in the same order
    for (int i = 0; i < objects.size(); ++i)
        EXPECT_EQ(Dump(objects[i]), before[i]) << i;
    EXPECT_EQ(std::dynamic_pointer_cast<BusinessObject>(FromVariant(second->Get("Podmiot"))), nowy);
    EXPECT_EQ(first->Get("RazemNetto").toDouble(), 500.0);  // 150 + 300 + 50, the deleted line left out

    // Saved without the failing object: as one save of those changes.
    session_->RemoveObject(dup);
    session_->Save();
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_KntId = ? and Knt_Telefon = '600100200'", {knt->ID()}), 1);
    EXPECT_EQ(Rows("CDN.VatNag", "VaN_VaNID = ? and VaN_Dokument = 'FV/1/K' and VaN_RazemNetto = 500", {first->ID()}), 1);
    EXPECT_EQ(Scalar("select group_concat(VaT_Lp || ':' || VaT_Netto) from (select VaT_Lp, VaT_Netto from CDN.VatTab"
                     " where VaT_VaNID = ? order by VaT_Lp)",
                     {first->ID()})
                  .toString(),
              "1:150,2:300,3:50");
    EXPECT_GT(nowy->ID(), 0);
    EXPECT_EQ(Rows("CDN.VatNag", "VaN_VaNID = ? and VaN_PodID = ? and VaN_IdentKsieg = 'ZAKUP/2/2025'"
                   " and VaN_RazemNetto = 300",
                   {second->ID(), nowy->ID()}),
              1);
    EXPECT_EQ(Rows("CDN.VatTab", "VaT_VaNID = ?", {second->ID()}), 2);
}

TEST_F(ErpSession, SaveStateAndRestoreState)
{
    auto a = NewKnt(session_, "A1");
    session_->SaveState();
    a->Set("Nazwa1", "zmieniona");
    auto b = NewKnt(session_, "B1");
    CallMethod(ToVariant(session_), "RestoreState", {0});
    EXPECT_EQ(a->Get("Nazwa1").toString(), "Firma A1");
    session_->Save();
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Kod = 'A1' and Knt_Nazwa1 = 'Firma A1'"), 1);
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Kod = 'B1'"), 0);

    // The importers' pattern: SaveState, Save fails, RemoveObject, RestoreState(0).
    auto c = NewKnt(session_, "A1");
    session_->SaveState();
    EXPECT_THROW(session_->Save(), QzError);
    session_->RemoveObject(c);
    session_->RestoreState(0);
    auto d = NewKnt(session_, "C1");
    EXPECT_NO_THROW(session_->Save());
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Kod = 'C1'"), 1);
}

TEST_F(ErpSession, ItemFindsByBoundConditionValues)
{
    auto k = NewKnt(session_, "O'Brien");
    session_->Save();
    auto kontrahenci = session_->CreateObject("cdn.KONTRAHENCI");  // names compare without case
    EXPECT_EQ(kontrahenci->Item("Knt_Kod='O'Brien'")->ID(), k->ID());
    EXPECT_EQ(kontrahenci->Item("Knt_Kod='o'brien' and Knt_KntId=" + QString::number(k->ID()))->ID(), k->ID());
    EXPECT_EQ(kontrahenci->Item("Knt_KntID=" + QString::number(k->ID())).get(), k.get());  // one object per row
    EXPECT_THROW(kontrahenci->Item("Knt_Kod='nie ma'"), QzError);
    // A key that tries to widen the condition is only a value.
    EXPECT_THROW(kontrahenci->Item("Knt_Kod='x' or 1=1 --'"), QzError);
    EXPECT_THROW(kontrahenci->Item("Knt_Kod='x'; drop table CDN.Kontrahenci"), QzError);
    EXPECT_THROW(kontrahenci->Item("NieMaTakiej=1"), QzError);
    EXPECT_EQ(Rows("CDN.Kontrahenci"), 2);
    auto fpl = CallMethod(ToVariant(session_), "CreateObject", {"CDN.FormyPlatnosci", QVariant()});
    auto przelew = CallMethod(fpl, "Item", {"FPl_Nazwa='przelew'"});
    EXPECT_EQ(GetProperty(przelew, "Nazwa").toString(), "przelew");
    EXPECT_EQ(GetProperty(fpl, "Count").toInt(), 3);
}

TEST(ErpCondition, ParsesTheFormsTheModulesWrite)
{
    struct Case {
        QString text;
        QStringList columns;
        QVariantList values;
    } cases[] = {
        {"Knt_Kod='ABC'", {"Knt_Kod"}, {"ABC"}},
        {"Knt_Kod='O'Brien'", {"Knt_Kod"}, {"O'Brien"}},
        {"Knt_Kod='it''s'", {"Knt_Kod"}, {"it''s"}},
        {"Trn_TrnId=42", {"Trn_TrnId"}, {42}},
        {"ACC_OOBid =3and  ACC_Numer='201-1'", {"ACC_OOBid", "ACC_Numer"}, {3, "201-1"}},
        {"fpl_nazwa ='gotówka'", {"fpl_nazwa"}, {QStringLiteral("gotówka")}},
        {"Knt_Kod='a and b' and Knt_Nip='1'", {"Knt_Kod", "Knt_Nip"}, {"a and b", "1"}},
    };
    for (const Case& c : cases) {
        const auto terms = ParseCondition(c.text);
        ASSERT_EQ(terms.size(), c.columns.size()) << c.text.toStdString();
        for (int i = 0; i < terms.size(); ++i) {
            EXPECT_EQ(terms[i].column, c.columns[i]);
            EXPECT_EQ(terms[i].value.toString(), c.values[i].toString()) << c.text.toStdString();
        }
    }
    EXPECT_THROW(ParseCondition("Knt_Kod='x' or 1=1"), QzError);
    EXPECT_THROW(ParseCondition("Knt_Kod='unterminated"), QzError);
    EXPECT_TRUE(ParseCondition("  ").isEmpty());
}

TEST_F(ErpSession, ResyncDropsChangesOfLoadedObjectsAndKeepsNewOnes)
{
    auto k = NewKnt(session_, "R1");
    session_->Save();
    k->Set("Nazwa1", "niezapisana");
    auto n = NewKnt(session_, "R2");
    CallMethod(ToVariant(session_), "Resync");
    EXPECT_EQ(k->Get("Nazwa1").toString(), "Firma R1");
    session_->Save();
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Kod = 'R2'"), 1);
    EXPECT_EQ(Rows("CDN.Kontrahenci", "Knt_Nazwa1 = 'niezapisana'"), 0);
}

TEST_F(ErpSession, UnknownNamesFailAsLateBoundCallsDo)
{
    auto k = NewKnt(session_, "U1");
    try {
        k->Set("NieMaTakiej", 1);
        FAIL();
    } catch (const QzError& e) {
        EXPECT_EQ(e.Code(), "DISP_E_UNKNOWNNAME");
    }
    EXPECT_THROW(session_->CreateObject("CDN.NieMaTakich"), QzError);
    EXPECT_THROW(k->Set("Nip", "1"), QzError);  // read-only: set through NipE
}

// A look-up by values is remembered only while its table is unchanged:
// a contractor saved by another session, or changed from another program,
// is found (or missed) at once.
TEST_F(ErpSession, LookupByValuesSeesEveryChangeOfItsTable)
{
    auto knt = session_->CreateObject("CDN.Kontrahenci");
    EXPECT_THROW(knt->ItemWhere({{"Knt_Kod", "PÓŹNY"}}), QzError);
    auto other = login_->CreateSession();
    auto nowy = other->CreateObject("CDN.Kontrahenci")->AddNew();
    nowy->Set("Akronim", "PÓŹNY");
    other->Save();
    auto found = knt->ItemWhere({{"Knt_Kod", "PÓŹNY"}});
    EXPECT_EQ(found->ID(), nowy->ID());
    EXPECT_EQ(knt->ItemWhere({{"Knt_Kod", "PÓŹNY"}}), found);  // the session's own object again
    ASSERT_EQ(otherprogram::Exec(demo_.companyPath, "update Kontrahenci set Knt_Kod = 'INNY' where Knt_Kod = 'PÓŹNY'"), QString());
    EXPECT_THROW(login_->CreateSession()->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_Kod", "PÓŹNY"}}), QzError);
}

// A row read by id is remembered for the next sessions (an import renews
// its session after every batch) only while the table is unchanged; every
// object read from it is its own.
TEST_F(ErpSession, RowReadByIdSeesEveryChangeOfItsTable)
{
    auto k = NewKnt(session_, "PAMIĘĆ");
    SetProperty(k->Get("Adres"), "Ulica", "Długa 1");
    session_->Save();
    const qint64 id = k->ID();
    auto fresh = [&]() { return login_->CreateSession()->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_KntId", id}}); };
    auto read = [&]() {
        auto o = fresh();
        return o->Get("Nazwa1").toString() + "|" + GetProperty(o->Get("Adres"), "Ulica").toString();
    };
    EXPECT_EQ(read(), "Firma PAMIĘĆ|Długa 1");
    EXPECT_EQ(read(), "Firma PAMIĘĆ|Długa 1");

    // A caller changing its object changes no other one's values.
    auto mine = fresh();
    mine->Set("Nazwa1", "niezapisana");
    SetProperty(mine->Get("Adres"), "Ulica", "też niezapisana");
    EXPECT_EQ(read(), "Firma PAMIĘĆ|Długa 1");
    EXPECT_EQ(mine->Get("Nazwa1").toString(), "niezapisana");

    // Another session saves a new name.
    auto other = login_->CreateSession();
    auto theirs = other->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_KntId", id}});
    theirs->Set("Nazwa1", "Nowa Nazwa");
    other->Save();
    EXPECT_EQ(read(), "Nowa Nazwa|Długa 1");

    // Another program changes the address.
    ASSERT_EQ(otherprogram::Exec(demo_.companyPath, "update Kontrahenci set Knt_Ulica = 'Krótka 2' where Knt_Kod = 'PAMIĘĆ'"), QString());
    EXPECT_EQ(read(), "Nowa Nazwa|Krótka 2");

    // A change inside a unit that rolls back is seen inside it, then gone.
    check_->Begin();
    check_->Exec("update CDN.Kontrahenci set Knt_Nazwa1 = 'Chwilowa' where Knt_KntId = ?", {id});
    EXPECT_EQ(read(), "Chwilowa|Krótka 2");
    check_->Rollback();
    EXPECT_EQ(read(), "Nowa Nazwa|Krótka 2");
    // So is a session's own save that fails.
    auto failing = login_->CreateSession();
    auto f = failing->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_KntId", id}});
    f->Set("Nazwa1", "Nieudana");
    auto dup = NewKnt(failing, "PAMIĘĆ");  // the same code twice: the save fails as a whole
    EXPECT_THROW(failing->Save(), QzError);
    EXPECT_EQ(read(), "Nowa Nazwa|Krótka 2");

    // Deleted by another program: no object of it any more.
    ASSERT_EQ(otherprogram::Exec(demo_.companyPath, "delete from Kontrahenci where Knt_Kod = 'PAMIĘĆ'"), QString());
    EXPECT_THROW(fresh(), QzError);
    session_->Resync();  // its row is gone: the session lets go of the object
    EXPECT_TRUE(k->Detached());
}

// A document takes its contractor's name at each save as the contractor
// is then: saved by another program, changed and not yet saved in the
// session, or gone (the name stays as it was).
TEST_F(ErpSession, DocumentTakesItsContractorsNameAsItIsAtEachSave)
{
    auto k = NewKnt(session_, "NAZWA");
    session_->Save();
    const qint64 kntId = k->ID();
    auto d = session_->CreateObject("CDN.DokumentyHaMag")->AddNew();
    d->Set("TypDokumentu", 302);
    d->Set("Bufor", 1);
    d->Set("Podmiot", ToVariant(k));
    session_->Save();
    const qint64 dokId = d->ID();
    auto name = [&] { return Scalar("select TrN_PodNazwa1 from CDN.TraNag where TrN_TrNID = ?", {dokId}).toString(); };
    EXPECT_EQ(name(), "Firma NAZWA");
    k.reset();  // the session holds no object of the contractor now

    ASSERT_EQ(otherprogram::Exec(demo_.companyPath, "update Kontrahenci set Knt_Nazwa1 = 'Nowa' where Knt_Kod = 'NAZWA'"),
              QString());
    d->Set("Uwagi", "1");
    session_->Save();
    EXPECT_EQ(name(), "Nowa");
    d->Set("Uwagi", "2");
    session_->Save();
    EXPECT_EQ(name(), "Nowa");

    // An object of the contractor in the session, changed: its name.
    auto held = session_->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_KntId", kntId}});
    held->Set("Nazwa1", "W sesji");
    d->Set("Uwagi", "3");
    session_->Save();
    EXPECT_EQ(name(), "W sesji");
    held.reset();

    ASSERT_EQ(otherprogram::Exec(demo_.companyPath, "delete from Kontrahenci where Knt_Kod = 'NAZWA'"), QString());
    d->Set("Uwagi", "4");
    session_->Save();
    EXPECT_EQ(name(), "W sesji");
    EXPECT_EQ(Scalar("select TrN_Uwagi from CDN.TraNag where TrN_TrNID = ?", {dokId}).toString(), "4");
}

TEST_F(ErpSession, ADocumentOutOfTheBufferRefusesChangesAndSeriesNumberPerSymbol)
{
    auto docs = session_->CreateObject("CDN.DokumentyHaMag");
    auto buf = docs->AddNew();
    buf->Set("Bufor", 1);
    buf->Set("Rodzaj", 302000);
    buf->Set("TypDokumentu", 302);
    buf->Set("DataDok", QDate(2025, 3, 14));
    auto fap = session_->CreateObject("CDN.DefinicjeDokumentow")->ItemWhere({{"DDf_Symbol", "FAP"}});
    SetProperty(buf->Get("Numerator"), "DefinicjaDokumentu", ToVariant(fap));
    auto zat = docs->AddNew();
    zat->Set("Bufor", 0);
    zat->Set("Rodzaj", 306000);
    zat->Set("TypDokumentu", 306);
    zat->Set("DataDok", QDate(2025, 3, 14));
    session_->Save();
    // The chosen series, else the first one of the document's type.
    EXPECT_EQ(buf->Get("NumerPelny").toString(), "FAP/1/2025");
    EXPECT_EQ(zat->Get("NumerPelny").toString(), "WZ/1/2025");
    buf->Set("Uwagi", "w buforze wolno");
    EXPECT_THROW(zat->Set("Uwagi", "zatwierdzony"), QzError);
    EXPECT_THROW(CallMethod(zat->Get("Elementy"), "AddNew"), QzError);
    // Confirmed from the buffer: locked from then on, also when read again.
    buf->Set("Bufor", 0);
    session_->Save();
    auto again = login_->CreateSession()->CreateObject("CDN.DokumentyHaMag")->Item("Trn_TrnId=" + QString::number(buf->ID()));
    EXPECT_THROW(again->Set("Uwagi", "x"), QzError);
    EXPECT_EQ(Scalar("select TrN_Uwagi from CDN.TraNag where TrN_TrNID = ?", {buf->ID()}).toString(), "w buforze wolno");
}

TEST_F(ErpSession, DocumentsRecountedBeforeTheirSaveAreNumberedOnWithoutGapsOrRepeats)
{
    // An import recounts each document (which gives it its number) before
    // its save, outside any unit of work; the number given last is kept
    // between documents instead of reading the whole series each time.
    auto recounted = [](const std::shared_ptr<Session>& s) { return RecountedWz(s, 2031); };
    auto a = recounted(session_);
    EXPECT_EQ(a->Get("NumerPelny").toString(), "WZ/1/2031");
    session_->Save();
    {
        // Numbered, then dropped unsaved: its number is not used up.
        auto other = login_->CreateSession();
        EXPECT_EQ(recounted(other)->Get("NumerPelny").toString(), "WZ/2/2031");
    }
    auto c = recounted(session_);
    EXPECT_EQ(c->Get("NumerPelny").toString(), "WZ/2/2031");
    session_->Save();
    // Another program numbers a document higher: the next one follows it.
    ASSERT_EQ(otherprogram::Exec(demo_.companyPath, QString("update TraNag set TrN_NumerPelny = 'WZ/7/2031' where TrN_TrNID = %1")
                                                        .arg(a->ID()).toUtf8().constData()),
              QString());
    QStringList numbers;
    for (int i = 0; i < 3; ++i) {
        numbers << recounted(session_)->Get("NumerPelny").toString();
        session_->Save();
    }
    EXPECT_EQ(numbers, QStringList({"WZ/8/2031", "WZ/9/2031", "WZ/10/2031"}));
    EXPECT_EQ(Rows("CDN.TraNag", "TrN_NumerPelny like 'WZ/%/2031'"), 5);
}

TEST_F(ErpSession, ANumberGivenBeforeTheSaveIsGivenAnewWhenAnotherDocumentTookItMeanwhile)
{
    auto recounted = [](const std::shared_ptr<Session>& s) { return RecountedWz(s, 2032); };
    // Two documents recounted before one save: both were shown the same next number.
    auto a = recounted(session_);
    auto b = recounted(session_);
    EXPECT_EQ(a->Get("NumerPelny").toString(), "WZ/1/2032");
    EXPECT_EQ(b->Get("NumerPelny").toString(), "WZ/1/2032");
    session_->Save();
    EXPECT_EQ(a->Get("NumerPelny").toString(), "WZ/1/2032");
    EXPECT_EQ(b->Get("NumerPelny").toString(), "WZ/2/2032");
    // Another program saves a document under the number given before this save.
    auto c = recounted(session_);
    EXPECT_EQ(c->Get("NumerPelny").toString(), "WZ/3/2032");
    ASSERT_EQ(otherprogram::Exec(demo_.companyPath, "insert into TraNag (TrN_NumerPelny, TrN_TypDokumentu, TrN_Rodzaj)"
                                                    " values ('WZ/3/2032', 306, 306000)"),
              QString());
    session_->Save();
    EXPECT_EQ(c->Get("NumerPelny").toString(), "WZ/4/2032");
    // A number the caller set is written as set, even one in use.
    auto d = recounted(session_);
    d->Set("NumerPelny", "WZ/1/2032");
    session_->Save();
    EXPECT_EQ(Scalar("select group_concat(n, ',') from (select TrN_NumerPelny n from CDN.TraNag where"
                     " TrN_NumerPelny like 'WZ/%/2032' order by TrN_TrNID)", {}).toString(),
              "WZ/1/2032,WZ/2/2032,WZ/3/2032,WZ/4/2032,WZ/1/2032");
}

TEST_F(ErpSession, CashRecordsFollowOnInTheirReportAndDirectionWhateverIsWrittenBetween)
{
    // A statement's records are numbered in their report (Lp) and in their
    // account and direction (NumerNr), one after another.
    auto report = session_->CreateObject("CDN.RaportyKB")->ItemWhere({{"BRp_BRpID", 1}});
    auto account = session_->CreateObject("CDN.Rachunki")->ItemWhere({{"BRa_BRaID", 1}});
    auto defs = session_->CreateObject("CDN.DefinicjeDokumentow");
    auto records = session_->CreateObject("CDN.ZapisyKB");
    const QDate day = QDate::fromString(report->Column("BRp_DataDok").toString().left(10), Qt::ISODate);
    auto save = [&](double amount) {
        auto z = records->AddNew();
        z->Set("Rachunek", ToVariant(account));
        z->Set("RaportKB", ToVariant(report));
        z->Set("DefinicjaDokumentu",
               ToVariant(defs->ItemWhere({{"DDf_Symbol", amount >= 0 ? QString("KP") : QString("KW")}})));
        z->Set("KwotaKierunkowa", amount);
        z->Set("KwotaKierunkowaSys", amount);
        z->Set("DataDok", day);
        session_->Save();
        return std::pair<int, int>(z->Get("Lp").toInt(), z->Get("NumerNr").toInt());
    };
    const int lp0 = Scalar("select coalesce(max(BZp_BRpLp), 0) from CDN.BnkZapisy where BZp_BRpID = 1", {}).toInt();
    EXPECT_EQ(save(10), std::make_pair(lp0 + 1, 1));
    EXPECT_EQ(save(-5), std::make_pair(lp0 + 2, 1));
    EXPECT_EQ(save(7), std::make_pair(lp0 + 3, 2));
    // A record written by another program in the report, at a place, in a
    // direction and with a number of its own.
    auto otherRecord = [this](int lp, int direction, int number) {
        return otherprogram::Exec(demo_.companyPath,
                                  QString("insert into BnkZapisy (BZp_BRpID, BZp_BRaID, BZp_BRpLp, BZp_Kierunek,"
                                          " BZp_NumerNr, BZp_Kwota) values (1, 1, %1, %2, %3, 1)")
                                      .arg(lp)
                                      .arg(direction)
                                      .arg(number)
                                      .toUtf8()
                                      .constData());
    };
    // Another program records in the same report and direction.
    ASSERT_EQ(otherRecord(lp0 + 8, 1, 9), QString());
    EXPECT_EQ(save(3), std::make_pair(lp0 + 9, 10));
    // A save that fails after a record of it was written is rolled back
    // whole: the next one takes the numbers that record had.
    session_->SaveState();
    auto good = records->AddNew();
    good->Set("Rachunek", ToVariant(account));
    good->Set("RaportKB", ToVariant(report));
    good->Set("DefinicjaDokumentu", ToVariant(defs->ItemWhere({{"DDf_Symbol", QString("KW")}})));
    good->Set("KwotaKierunkowa", -1.0);
    good->Set("DataDok", day);
    auto bad = records->AddNew();  // no report covers its date
    bad->Set("Rachunek", ToVariant(account));
    bad->Set("KwotaKierunkowa", 1.0);
    bad->Set("DataDok", QDate(1990, 1, 1));
    EXPECT_THROW(session_->Save(), QzError);
    session_->RestoreState(0);
    EXPECT_EQ(save(-2), std::make_pair(lp0 + 10, 2));
    // Payments in and out in turn: each direction goes on from its own last
    // number, and one written by another program in the direction not being
    // saved is seen by that direction's next record.
    EXPECT_EQ(save(4), std::make_pair(lp0 + 11, 11));
    EXPECT_EQ(save(-4), std::make_pair(lp0 + 12, 3));
    EXPECT_EQ(save(4), std::make_pair(lp0 + 13, 12));
    ASSERT_EQ(otherRecord(lp0 + 14, -1, 20), QString());
    EXPECT_EQ(save(5), std::make_pair(lp0 + 15, 13));
    EXPECT_EQ(save(-3), std::make_pair(lp0 + 16, 21));
    EXPECT_EQ(save(6), std::make_pair(lp0 + 17, 14));
    EXPECT_EQ(Scalar("select count(*) - count(distinct BZp_BRpLp) from CDN.BnkZapisy where BZp_BRpID = 1", {}).toInt(),
              0);
}

TEST_F(ErpSession, DocumentWithLinesAndVatEntryWithNewContractor)
{
    auto docs = session_->CreateObject("CDN.DokumentyHaMag");
    auto doc = docs->AddNew();
    doc->Set("TypDokumentu", 301);
    doc->Set("Rodzaj", 301000);
    doc->Set("DataDok", QDate(2025, 3, 14));
    doc->Set("Podmiot", ToVariant(session_->CreateObject("CDN.Kontrahenci")->Item("Knt_Kod='!NIEOKREŚLONY!'")));
    auto lines = doc->Get("Elementy");
    for (int i = 1; i <= 2; ++i) {
        auto l = CallMethod(lines, "AddNew");
        SetProperty(l, "TowarKod", QString("T%1").arg(i));
        SetProperty(l, "WartoscNetto", QVariant::fromValue(OleDecimal{0, 4, 0, 0, 1000000}));  // 100.0000
        SetProperty(l, "WartoscBrutto", 123.0);
    }
    auto third = CallMethod(lines, "AddNew");
    SetProperty(third, "TowarKod", "T3");
    SetProperty(third, "Lp", 10);  // a position number given by the caller is kept
    session_->Save();
    EXPECT_EQ(Scalar("select group_concat(TrE_Lp) from (select TrE_Lp from CDN.TraElem where TrE_TrNId = ? order by TrE_Lp)",
                     {doc->ID()}).toString(), "1,2,10");
    CallMethod(lines, "Delete", {2});
    session_->Save();
    EXPECT_EQ(Rows("CDN.TraElem", "TrE_TrNId = ?", {doc->ID()}), 2);
    EXPECT_DOUBLE_EQ(Scalar("select TrN_RazemNetto from CDN.TraNag where TrN_TrNID = ?", {doc->ID()}).toDouble(), 200.0);
    EXPECT_EQ(Scalar("select TrN_DataDok from CDN.TraNag where TrN_TrNID = ?", {doc->ID()}).toString(),
              "2025-03-14 00:00:00.000");
    EXPECT_FALSE(doc->Get("NumerPelny").toString().isEmpty());

    auto other = login_->CreateSession();
    auto again = other->CreateObject("CDN.DokumentyHaMag")->Item("Trn_TrnId=" + QString::number(doc->ID()));
    EXPECT_EQ(GetProperty(again->Get("Elementy"), "Count").toInt(), 2);
    EXPECT_EQ(GetProperty(again->Get("Podmiot"), "Akronim").toString(), QStringLiteral("!NIEOKREŚLONY!"));

    // A VAT register entry pointing at a contractor created in the same session.
    auto knt = NewKnt(session_, "VATKNT");
    CallMethod(knt->Get("NumerNIP"), "UstawNIP", {"DE", "811907980", 0});
    auto vat = NewPurchase("FV/1");
    vat->Set("Podmiot", ToVariant(knt));
    AddRate23(vat, 100.0, 23.0);
    session_->Save();
    EXPECT_EQ(Rows("CDN.VatNag", "VaN_VaNID = ? and VaN_PodID = ? and VaN_KntNipE = '811907980' and VaN_RazemBrutto = 123",
                   {vat->ID(), knt->ID()}),
              1);
    EXPECT_EQ(vat->Get("NumerPelny").toString(), "ZAKUP/1/2025");
}

TEST_F(ErpSession, DescriptorsBecomeSessionsAndObjects)
{
    const QVariant s = FromDescriptor({{"kind", "session"}, {"connection", demo_.companyConnStr}, {"operator", "ADMIN"}});
    const QVariant login = GetProperty(s, "Login");
    const QVariant firm = GetProperty(login, "Firm");
    EXPECT_EQ(GetProperty(firm, "Database").toString(), demo_.database);
    EXPECT_EQ(GetProperty(GetProperty(firm, "Connection"), "ConnectionString").toString(), demo_.companyConnStr);
    EXPECT_EQ(CallMethod(login, "Moduly", {3}).toInt(), 1);
    const QVariant own = CallMethod(login, "CreateSession");
    EXPECT_NO_THROW(CallMethod(login, "PushBackConnection", {GetProperty(own, "Connection"), 0}));

    const qint64 id = session_->CreateObject("CDN.Kontrahenci")->Item("Knt_Kod='!NIEOKREŚLONY!'")->ID();
    const QVariant o = FromDescriptor(
        {{"kind", "object"}, {"collection", "CDN.Kontrahenci"}, {"ID", id}, {"connection", demo_.companyConnStr}});
    EXPECT_EQ(GetProperty(o, "ID").toLongLong(), id);
    EXPECT_EQ(GetProperty(o, "Akronim").toString(), QStringLiteral("!NIEOKREŚLONY!"));
    EXPECT_TRUE(SessionOf(o));

    const QVariant noId = FromDescriptor({{"kind", "object"}, {"collection", "CDN.Kontrahenci"}});
    try {
        GetProperty(noId, "ID");
        FAIL() << "an object without an ID answered ID";
    } catch (const QzError& e) {
        EXPECT_EQ(e.Code(), "DISP_E_UNKNOWNNAME");
    }
    EXPECT_THROW(FromDescriptor({{"kind", "object"}, {"collection", "CDN.Kontrahenci"}, {"ID", 999999},
                                 {"connection", demo_.companyConnStr}}),
                 QzError);
}

TEST_F(ErpSession, DeleteWaitsForSaveForObjectsAndLines)
{
    auto docs = session_->CreateObject("CDN.DokumentyHaMag");
    auto doc = docs->AddNew();
    auto lines = doc->Get("Elementy");
    for (const char* kod : {"A", "B", "C"})
        SetProperty(CallMethod(lines, "AddNew"), "TowarKod", kod);
    session_->Save();
    CallMethod(lines, "Delete", {1});
    EXPECT_EQ(Rows("CDN.TraElem", "TrE_TrNId = ?", {doc->ID()}), 3);
    session_->Save();
    EXPECT_EQ(Scalar("select group_concat(TrE_TwrKod || TrE_Lp, ',') from CDN.TraElem where TrE_TrNId = ?", {doc->ID()})
                  .toString(),
              "A1,C2");

    auto vat = session_->CreateObject("CDN.RejestryVat")->AddNew();
    vat->Set("Typ", 2);
    EXPECT_EQ(GetProperty(CallMethod(vat->Get("Elementy"), "AddNew"), "Typ").toInt(), 2);  // the line reads its entry's kind
    session_->RemoveObject(vat);

    CallMethod(ToVariant(docs), "Delete", {ToVariant(doc)});
    EXPECT_EQ(Rows("CDN.TraNag", "TrN_TrNID = ?", {doc->ID()}), 1);
    session_->Save();
    EXPECT_EQ(Rows("CDN.TraNag", "TrN_TrNID = ?", {doc->ID()}), 0);
    EXPECT_EQ(Rows("CDN.TraElem", "TrE_TrNId = ?", {doc->ID()}), 0);
}

TEST_F(ErpSession, ObjectsAndSessionsDoNotKeepEachOtherForever)
{
    std::weak_ptr<Session> gone;
    {
        auto s = login_->CreateSession();
        gone = s;
        NewKnt(s, "PENDING");  // held by the session only
    }
    EXPECT_TRUE(gone.expired());

    std::shared_ptr<BusinessObject> kept;
    {
        auto s = login_->CreateSession();
        gone = s;
        kept = s->CreateObject("CDN.FormyPlatnosci")->Item("FPl_Nazwa='przelew'");
    }
    EXPECT_FALSE(gone.expired());  // an object read from the database keeps its session
    EXPECT_EQ(GetProperty(kept->Get("Session"), "Login").value<ObjectPtr>().get(), login_.get());
    kept.reset();
    EXPECT_TRUE(gone.expired());
}

// A position is worked out again whenever it or its document's pricing
// changed since it was last worked out (Verify, the recount, the save).
TEST_F(ErpSession, PositionWorkedOutAgainAfterItsDocumentChanges)
{
    auto doc = session_->CreateObject("CDN.DokumentyHaMag")->AddNew();
    doc->Set("TypDokumentu", 302);
    doc->Set("TypNB", 1);
    auto poz = FromVariant(CallMethod(doc->Get("Elementy"), "AddNew"));
    poz->Set("TowarKod", "CUKIER1");  // rate 8
    poz->Set("IloscJM", 2);
    poz->Set("CenaT", 10);
    poz->Call("Verify");
    EXPECT_DOUBLE_EQ(poz->Get("WartoscBruttoWal").toDouble(), 21.6);
    doc->Call("PrzeliczAgregaty", {0});
    // Priced gross now: the same price is the gross price.
    doc->Set("TypNB", 2);
    doc->Call("PrzeliczAgregaty", {0});
    EXPECT_DOUBLE_EQ(poz->Get("WartoscBruttoWal").toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(poz->Get("WartoscNettoWal").toDouble(), 18.52);
    EXPECT_DOUBLE_EQ(doc->Get("RazemBruttoWal").toDouble(), 20.0);
    poz->Set("IloscJM", 3);
    session_->Save();
    EXPECT_DOUBLE_EQ(Scalar("select TrE_WartoscBrutto from CDN.TraElem where TrE_TrNId = ?", {doc->ID()}).toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(Scalar("select TrE_WartoscNetto from CDN.TraElem where TrE_TrNId = ?", {doc->ID()}).toDouble(), 27.78);
    EXPECT_DOUBLE_EQ(Scalar("select TrN_RazemBrutto from CDN.TraNag where TrN_TrNID = ?", {doc->ID()}).toDouble(), 30.0);
}

// Positions price themselves: a value derives the price (to 1/10000) and the
// discount, a discount derives the price (to one grosz) and the values, the
// goods key fills the rate at once, and the totals sum the positions before
// any save.
TEST_F(ErpSession, PositionsPriceThemselvesToTheGrosz)
{
    auto doc = session_->CreateObject("CDN.DokumentyHaMag")->AddNew();
    doc->Set("TypDokumentu", 302);
    doc->Set("TypNB", 1);
    auto lines = doc->Get("Elementy");
    auto poz = FromVariant(CallMethod(lines, "AddNew"));
    poz->Set("TowarKod", "CUKIER1");  // rate 8
    EXPECT_EQ(poz->Get("Stawka").toDouble(), 8.0);
    poz->Set("IloscJM", 2);
    poz->Set("CenaT", 10);
    EXPECT_EQ(poz->Get("WartoscNettoWal").toDouble(), 20.0);
    EXPECT_EQ(poz->Get("WartoscBruttoWal").toDouble(), 21.6);
    struct Step {
        const char* prop;
        double value;
        double cena, rabat, netto, brutto;
    };
    const QList<Step> steps = {
        {"WartoscNettoWal", 16.99, 8.495, 15.05, 16.99, 18.35},
        {"WartoscNettoWal", 16.98, 8.49, 15.1, 16.98, 18.34},
        {"Rabat", 25, 7.5, 25, 15, 16.2},
        {"Rabat", 33.333, 6.67, 33.33, 13.34, 14.41},
        {"WartoscBruttoWal", 21.6, 10, 0, 20, 21.6},
        {"IloscJM", 3, 10, 0, 30, 32.4},
    };
    for (const Step& s : steps) {
        poz->Set(s.prop, s.value);
        EXPECT_DOUBLE_EQ(poz->Get("CenaWWD").toDouble(), s.cena) << s.prop << " " << s.value;
        EXPECT_DOUBLE_EQ(poz->Get("Rabat").toDouble(), s.rabat) << s.prop << " " << s.value;
        EXPECT_DOUBLE_EQ(poz->Get("WartoscNettoWal").toDouble(), s.netto) << s.prop << " " << s.value;
        EXPECT_DOUBLE_EQ(poz->Get("WartoscBruttoWal").toDouble(), s.brutto) << s.prop << " " << s.value;
        EXPECT_DOUBLE_EQ(poz->Get("Cena0WD").toDouble(), 10.0);
    }
    auto druga = FromVariant(CallMethod(lines, "AddNew"));
    druga->Set("TowarID", Scalar("select Twr_TwrId from CDN.Towary where Twr_Kod = 'KAWA250'"));
    EXPECT_EQ(druga->Get("TowarKod").toString(), "KAWA250");
    EXPECT_EQ(druga->Get("TowarEAN").toString(), "5900000000017");
    druga->Set("IloscJM", 1);
    druga->Set("CenaT", 5);
    druga->Call("UstawNazweTowaru", {QStringLiteral("Kawa na prezent")});
    doc->Call("PrzeliczAgregaty", {1});
    EXPECT_DOUBLE_EQ(doc->Get("RazemNettoWal").toDouble(), 35.0);
    session_->Save();
    EXPECT_EQ(Scalar("select TrE_TwrNazwa from CDN.TraElem where TrE_TwrKod = 'KAWA250'").toString(), "Kawa na prezent");
    EXPECT_DOUBLE_EQ(Scalar("select TrN_RazemBrutto from CDN.TraNag where TrN_TrNID = ?", {doc->ID()}).toDouble(),
                     38.55);
}

// A position added without a price takes the goods' default price from the
// price list (the demo's prices: KAWA250 18.50 net, CUKIER1 4.20 net, HERB100
// 12.99 gross as its retail price), through the rate when the document is
// priced the other way; a price or value given, another currency or goods
// without a price keep what the line has.
TEST_F(ErpSession, PositionWithoutAPriceTakesTheGoodsDefaultPriceFromThePriceList)
{
    ASSERT_EQ(otherprogram::Exec(demo_.companyPath, "update Towary set Twr_TwCNumer = 3 where Twr_Kod = 'HERB100'"),
              QString());
    ASSERT_EQ(otherprogram::Exec(demo_.companyPath, "insert into Towary (Twr_Kod, Twr_Stawka) values ('BEZCENY', 23)"),
              QString());
    struct Case {
        const char* what;
        int typ;  // the document type: 302 a sales invoice, 304 an internal release, 301 a purchase invoice
        int typNB;
        const char* waluta;
        const char* kod;
        double ilosc;
        const char* dane;   // "CenaT" or "WartoscNettoWal" given, or nothing
        double dana;
        const char* wynik;  // TrE_CenaT|TrE_Cena0|TrE_WartoscNetto|TrE_WartoscBrutto
    };
    const Case cases[] = {
        {"net price on a net document", 302, 1, "PLN", "KAWA250", 2, nullptr, 0, "18.5|18.5|37|45.51"},
        {"net price on a gross document", 302, 2, "PLN", "CUKIER1", 2, nullptr, 0, "4.54|4.54|8.41|9.08"},
        {"gross default price on a net document", 302, 1, "PLN", "HERB100", 1, nullptr, 0, "10.56|10.56|10.56|12.99"},
        {"a price given stays", 302, 1, "PLN", "KAWA250", 1, "CenaT", 10, "10|10|10|12.3"},
        {"a value given stays", 302, 1, "PLN", "KAWA250", 2, "WartoscNettoWal", 30, "15|15|30|36.9"},
        {"a price in another currency is not taken", 302, 1, "EUR", "KAWA250", 1, nullptr, 0, "0|0|0|0"},
        {"goods without a price list", 302, 1, "PLN", "BEZCENY", 1, nullptr, 0, "0|0|0|0"},
        {"an internal release takes the purchase price", 304, 1, "PLN", "KAWA250", 2, nullptr, 0, "14|14|28|34.44"},
        {"a purchase invoice takes the purchase price", 301, 1, "PLN", "HERB100", 1, nullptr, 0, "7.2|7.2|7.2|8.86"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = session_->CreateObject("CDN.DokumentyHaMag")->AddNew();
        doc->Set("TypDokumentu", c.typ);
        doc->Set("Rodzaj", c.typ * 1000);
        doc->Set("TypNB", c.typNB);
        doc->Set("WalutaSymbol", QString(c.waluta));
        auto poz = FromVariant(CallMethod(doc->Get("Elementy"), "AddNew"));
        poz->Set("TowarKod", QString(c.kod));
        poz->Set("IloscJM", c.ilosc);
        if (c.dane)
            poz->Set(c.dane, c.dana);
        session_->Save();
        erp::DbRows q = check_->Exec("select TrE_CenaT, TrE_Cena0, TrE_WartoscNetto, TrE_WartoscBrutto from"
                                     " CDN.TraElem where TrE_TrNId = ?",
                                     {doc->ID()});
        ASSERT_TRUE(q.next());
        QStringList v;
        for (int i = 0; i < 4; ++i)
            v << QString::number(q.value(i).toDouble());
        EXPECT_EQ(v.join('|'), c.wynik);
    }
}

// The goods data a position takes from its goods key is that of the goods
// as they are: a rate changed by another session or another program, goods
// made or taken away, reach the next position at once.
TEST_F(ErpSession, PositionTakesTheGoodsAsTheyAreNow)
{
    auto doc = session_->CreateObject("CDN.DokumentyHaMag")->AddNew();
    doc->Set("TypDokumentu", 302);
    auto lines = doc->Get("Elementy");
    auto stawka = [&](const QVariant& kod) {
        auto poz = FromVariant(CallMethod(lines, "AddNew"));
        poz->Set("TowarKod", kod);
        return poz->Get("Stawka").toDouble();
    };
    EXPECT_EQ(stawka("CUKIER1"), 8.0);
    EXPECT_EQ(stawka("CUKIER1"), 8.0);
    auto other = login_->CreateSession();
    auto twr = other->CreateObject("CDN.Towary")->ItemWhere({{"Twr_Kod", "CUKIER1"}});
    twr->Set("Stawka", 5);
    other->Save();
    EXPECT_EQ(stawka("CUKIER1"), 5.0);
    ASSERT_EQ(otherprogram::Exec(demo_.companyPath, "update Towary set Twr_Stawka = 23 where Twr_Kod = 'CUKIER1'"), QString());
    EXPECT_EQ(stawka("CUKIER1"), 23.0);

    EXPECT_EQ(stawka("NOWY-TOWAR"), 0.0);
    auto nowy = other->CreateObject("CDN.Towary")->AddNew();
    nowy->Set("Kod", "NOWY-TOWAR");
    nowy->Set("Stawka", 8);
    other->Save();
    EXPECT_EQ(stawka("NOWY-TOWAR"), 8.0);
}

// An import that saves a document every few lines and opens it again (the
// positions import) gets every line once, numbered in order, with totals over
// all lines: whether the lines written by the last save are taken over or
// read back, and whatever happens to the older lines in between (a change, a
// deletion, a change made by another connection).
TEST_F(ErpSession, DocumentSavedAndReopenedEveryFewLinesKeepsEveryLineOnce)
{
    qint64 id = 0;
    {
        auto doc = session_->CreateObject("CDN.DokumentyHaMag")->AddNew();
        doc->Set("TypDokumentu", 302);
        doc->Set("TypNB", 1);
        doc->Set("Bufor", 1);
        session_->Save();
        id = doc->ID();
    }
    auto open = [&]() { return session_->CreateObject("CDN.DokumentyHaMag")->Item("Trn_TrnId=" + QString::number(id)); };
    auto lines = [](const std::shared_ptr<BusinessObject>& doc) { return doc->Children(*doc->Def()->Prop("Elementy")); };
    auto doc = open();
    auto el = lines(doc);
    int added = 0;
    auto add = [&](int n) {
        for (int i = 0; i < n; ++i) {
            auto l = el->AddNew();
            l->Set("TowarKod", added % 2 ? "CUKIER1" : "KAWA250");
            l->Set("IloscJM", 1 + added % 5);
            l->Set("CenaT", 10);
            ++added;
            if (added % 3 == 0) {
                session_->Save();
                el.reset();
                doc.reset();
                doc = open();
                el = lines(doc);
            }
        }
    };
    auto sums = [&]() {
        return Scalar("select (select sum(TrE_WartoscNetto) from CDN.TraElem where TrE_TrNId = ?1) - TrN_RazemNetto"
                      " + (select sum(TrE_WartoscBrutto) from CDN.TraElem where TrE_TrNId = ?1) - TrN_RazemBrutto"
                      " from CDN.TraNag where TrN_TrNID = ?1",
                      {id});
    };
    auto numbers = [&]() {
        return Scalar("select group_concat(TrE_Lp) from (select TrE_Lp from CDN.TraElem where TrE_TrNId = ? order by TrE_Lp)",
                      {id})
            .toString();
    };
    auto expected = [](int n) {
        QStringList l;
        for (int i = 1; i <= n; ++i)
            l << QString::number(i);
        return l.join(',');
    };
    add(20);
    session_->Save();
    EXPECT_EQ(numbers(), expected(20));
    EXPECT_DOUBLE_EQ(sums().toDouble(), 0.0);
    EXPECT_EQ(el->Count(), 20);

    // An older line changed: written, and the totals follow.
    el->Item(1)->Set("IloscJM", 100);
    add(6);
    session_->Save();
    EXPECT_DOUBLE_EQ(Scalar("select TrE_Ilosc from CDN.TraElem where TrE_TrNId = ? and TrE_Lp = 2", {id}).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(sums().toDouble(), 0.0);

    // An older line deleted: the lines after it move up.
    el->Delete(2);
    add(5);
    session_->Save();
    EXPECT_EQ(Rows("CDN.TraElem", "TrE_TrNId = ?", {id}), 30);
    EXPECT_EQ(numbers(), expected(30));
    EXPECT_DOUBLE_EQ(sums().toDouble(), 0.0);

    // Changed by another connection between the save and the opening: the
    // document opened again reads it.
    add(1);
    session_->Save();
    check_->Exec("update CDN.TraElem set TrE_Opis = 'zmiana z zewnątrz' where TrE_TrNId = ? and TrE_Lp = 1", {id});
    el.reset();
    doc.reset();
    doc = open();
    el = lines(doc);
    EXPECT_EQ(el->Item(0)->Get("TowarOpis").toString(), QStringLiteral("zmiana z zewnątrz"));
    add(4);
    session_->Save();
    EXPECT_EQ(Rows("CDN.TraElem", "TrE_TrNId = ?", {id}), 35);
    EXPECT_EQ(numbers(), expected(35));
    EXPECT_DOUBLE_EQ(sums().toDouble(), 0.0);
    EXPECT_EQ(Scalar("select TrE_Opis from CDN.TraElem where TrE_TrNId = ? and TrE_Lp = 1", {id}).toString(),
              QStringLiteral("zmiana z zewnątrz"));

    // What a session opened afresh reads is what this one holds.
    auto other = login_->CreateSession();
    auto fresh = other->CreateObject("CDN.DokumentyHaMag")->Item("Trn_TrnId=" + QString::number(id));
    auto freshLines = fresh->Children(*fresh->Def()->Prop("Elementy"));
    ASSERT_EQ(freshLines->Count(), el->Count());
    for (int i = 0; i < el->Count(); ++i) {
        EXPECT_EQ(freshLines->Item(i)->ID(), el->Item(i)->ID()) << i;
        EXPECT_DOUBLE_EQ(freshLines->Item(i)->Get("WartoscNetto").toDouble(), el->Item(i)->Get("WartoscNetto").toDouble()) << i;
    }
    EXPECT_DOUBLE_EQ(fresh->Get("RazemNetto").toDouble(), doc->Get("RazemNetto").toDouble());
}

// What an entry's save adds of the ERP's own accord (its JPK_V7 procedure and
// its payment in the schedule) is added once, with the entry's values as they
// are (an empty text stays empty), and goes with a save that fails.
TEST_F(ErpSession, VatEntryAddsItsProcedureAndPaymentOnceAndNotWithAFailedSave)
{
    NewKnt(session_, "DUP");
    session_->Save();
    const auto przelew = session_->CreateObject("CDN.FormyPlatnosci")->Item("FPl_Nazwa='przelew'");
    auto newEntry = [&](const QString& dokument) {
        auto vat = NewPurchase(dokument);
        vat->Set("DataWys", QDate(2025, 3, 14));
        vat->Set("SplitPay", 1);
        vat->Set("FormaPlatnosci", ToVariant(przelew));
        AddRate23(vat, 100.0, 23.0);
        return vat;
    };
    auto vat = newEntry("");
    session_->Save();
    const QString codes = "select count(*) from CDN.DokKodyJPKV7 d join CDN.KodyJPKV7 k on k.KV7_KV7ID = d.DKV7_KV7ID"
                          " where d.DKV7_ParentTyp = 2 and d.DKV7_ParentID = ? and k.KV7_Kod = 'MPP'";
    EXPECT_EQ(Scalar(codes, {vat->ID()}).toInt(), 1);
    EXPECT_EQ(Rows("CDN.BnkZdarzenia", "BZd_DokumentTyp = 2 and BZd_DokumentID = ?", {vat->ID()}), 1);
    EXPECT_EQ(Rows("CDN.BnkZdarzenia",
                   "BZd_DokumentID = ? and BZd_Kierunek = -1 and BZd_Kwota = 123 and BZd_NumerObcy = ''"
                   " and BZd_Waluta = 'PLN' and BZd_NumerPelny = ? and BZd_Termin = BZd_DataDok",
                   {vat->ID(), vat->Get("NumerPelny")}),
              1);
    // Saved again: nothing more.
    vat->Set("NumerObcy", "X/1");
    session_->Save();
    EXPECT_EQ(Scalar(codes, {vat->ID()}).toInt(), 1);
    EXPECT_EQ(Rows("CDN.BnkZdarzenia", "BZd_DokumentTyp = 2 and BZd_DokumentID = ?", {vat->ID()}), 1);

    // An entry saved with an object that fails leaves neither behind.
    const int codesBefore = Rows("CDN.DokKodyJPKV7");
    const int paymentsBefore = Rows("CDN.BnkZdarzenia");
    auto second = newEntry("FV/2");
    NewKnt(session_, "dup");
    EXPECT_THROW(session_->Save(), QzError);
    EXPECT_EQ(second->ID(), 0);
    EXPECT_EQ(Rows("CDN.VatNag", "VaN_Dokument = 'FV/2'"), 0);
    EXPECT_EQ(Rows("CDN.DokKodyJPKV7"), codesBefore);
    EXPECT_EQ(Rows("CDN.BnkZdarzenia"), paymentsBefore);
}

// An entry without split payment (never set, or set to 0) gets its payment and
// no procedure, with 0 in its column; given split payment later, its next save
// adds the procedure.
TEST_F(ErpSession, VatEntryWithoutSplitPaymentGetsItsProcedureOnlyOnceItHasOne)
{
    const auto przelew = session_->CreateObject("CDN.FormyPlatnosci")->Item("FPl_Nazwa='przelew'");
    const QString codes = "select count(*) from CDN.DokKodyJPKV7 where DKV7_ParentTyp = 2 and DKV7_ParentID = ?";
    for (const QVariant& split : {QVariant(), QVariant(0)}) {
        SCOPED_TRACE(split.isValid() ? "0" : "not set");
        auto vat = NewPurchase("BEZ/MPP");
        vat->Set("DataWys", QDate(2025, 3, 14));
        if (split.isValid())
            vat->Set("SplitPay", split);
        vat->Set("FormaPlatnosci", ToVariant(przelew));
        AddRate23(vat, 100.0, 23.0);
        session_->Save();
        EXPECT_EQ(Scalar(codes, {vat->ID()}).toInt(), 0);
        EXPECT_EQ(Rows("CDN.VatNag", "VaN_VaNID = ? and VaN_SplitPay = 0", {vat->ID()}), 1);
        EXPECT_EQ(Rows("CDN.BnkZdarzenia", "BZd_DokumentTyp = 2 and BZd_DokumentID = ?", {vat->ID()}), 1);
        vat->Set("SplitPay", 1);
        session_->Save();
        EXPECT_EQ(Scalar(codes, {vat->ID()}).toInt(), 1);
        EXPECT_EQ(Rows("CDN.BnkZdarzenia", "BZd_DokumentTyp = 2 and BZd_DokumentID = ?", {vat->ID()}), 1);
    }
}
