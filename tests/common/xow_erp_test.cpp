// Exchange contractors read from and written into a demo company through the
// ERP stand-in, checked by SQL on the company database.
#include "common/conversions.h"
#include "common/xow.h"
#include "platform/erp/dblink.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using BoPtr = std::shared_ptr<erp::BusinessObject>;

// Fixture for one test: a fresh demo company in its own temporary directory, a logged-in session
// for the code under test, and a separate DbLink used only for SQL checks. Checks read the
// database directly rather than through the session being tested.
class XowErp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo company is created under dir_, so an invalid temporary directory stops the test
        // before anything is written.
        ASSERT_TRUE(dir_.isValid());
        // gtest builds a new fixture for every test, so each test gets its own company and row
        // counts never carry over between tests.
        demo_ = erp::InitDemoCompany(dir_.path(), true);
        // The login is kept so that tests can open a second session later and read data back
        // without the first session's loaded objects.
        login_ = erp::Login::Create(demo_.companyConnStr, demo_.operatorCode);
        session_ = login_->CreateSession();
        check_ = std::make_unique<erp::DbLink>(demo_.companyConnStr);
    }

    // Returns the columns of the first result row only, in select order. It returns an empty list
    // when no row matches, which lets callers tell a missing record from one with null columns.
    QVariantList Row(const QString& sql, const QVariantList& params = {})
    {
        erp::DbRows q = check_->Exec(sql, params);
        QVariantList r;
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                r << q.value(i);
        return r;
    }
    // First column of the first row, or an invalid QVariant when there is no row; toInt() on that
    // gives 0.
    QVariant Scalar(const QString& sql, const QVariantList& params = {})
    {
        const QVariantList r = Row(sql, params);
        return r.isEmpty() ? QVariant() : r[0];
    }
    // The table name is pasted into the statement, not bound, so callers pass only fixed table
    // names.
    int Count(const QString& table) { return Scalar("select count(*) from " + table).toInt(); }

    // A contractor record with a code, a name and, when given, an address country.
    static std::unique_ptr<TxowKontrahent> Knt(const QString& akronim, const QString& kraj = QString(),
                                               const QString& krajIso = QString())
    {
        auto k = std::make_unique<TxowKontrahent>();
        k->Akronim = akronim;
        // For example, akronim "NOWY" gives Nazwa1 "Firma NOWY".
        k->Nazwa1 = "Firma " + akronim;
        k->KrajISO = krajIso;
        // A null kraj creates no address at all, while an empty but non-null string creates an
        // address with an empty country. The country cases BEZKRAJU and PUSTYKRAJ depend on this
        // difference.
        if (!kraj.isNull())
            k->UtworzAdres()->Kraj = kraj;
        return k;
    }

    // Adds k through DodajNowego in the fixture session and returns the new id, 0 on failure. On
    // success the status must equal "000 KntID=<id>", for example "000 KntID=12". On failure the
    // status is compared with itself, so callers check the failure text themselves.
    int Add(const TxowKontrahent& k, QString* statusOut = nullptr)
    {
        // Receives the business object from DodajNowego; it is not used here.
        BoPtr slot;
        QString status;
        const int id = k.DodajNowego(session_, slot, status);
        if (statusOut)
            *statusOut = status;
        EXPECT_EQ(status, id ? "000 KntID=" + QString::number(id) : status) << status.toStdString();
        return id;
    }

    // Tests read the log through data_, taking its size before a step and looking only at the
    // lines after it.
    TempDataDir data_;
    QTemporaryDir dir_;
    erp::DemoCompany demo_;
    std::shared_ptr<erp::Login> login_;
    std::shared_ptr<erp::Session> session_;
    // Members are destroyed in reverse order, so the check link, session and login go before dir_
    // removes the company files.
    std::unique_ptr<erp::DbLink> check_;
};

TEST_F(XowErp, NewContractorsCountryExportAndTaxCountry)
{
    // One row per contractor: what is written (akronim, kraj, krajIso), then the columns expected
    // back and whether a country lookup is logged.
    struct Case {
        const char* akronim;
        const char* kraj;     // nullptr: no address in the record
        const char* krajIso;  // KrajISO of the record
        const char* kraj2;    // Knt_Kraj read back
        const char* iso;      // Knt_KrajISO read back
        int eksport;
        const char* nipKraj;
        bool lookup;  // "kr.kod=" logged
    } cases[] = {
        {"BEZKRAJU", nullptr, "DE", "POLSKA", "PL", 0, "PL", false},
        {"PUSTYKRAJ", "", "", "POLSKA", "PL", 0, "PL", false},
        {"NIEMIEC", "NIEMCY", "", "NIEMCY", "DE", 3, "DE", true},
        {"MALEDE", "DEUTSCHLAND", "de", "DEUTSCHLAND", "de", 3, "DE", false},
        {"GREK", "GRECJA", "", "GRECJA", "GR", 3, "GR", true},
        {"HELLADA", "HELLADA", "EL", "HELLADA", "EL", 1, "EL", false},
        {"NORWEG", "NORWEGIA", "", "NORWEGIA", "NO", 1, "NO", true},
        {"SZWAJCAR", "SZWAJCARIA", "", "SZWAJCARIA", "CH", 1, "CH", true},
        {"NIEZNANY", "ATLANTYDA", "", "ATLANTYDA", "", 1, "", false},
        {"POLSKIISO", "NIEMCY", "PL", "NIEMCY", "PL", 0, "PL", false},
        {"BRYTYJSKI", "WIELKA BRYTANIA", "", "WIELKA BRYTANIA", "GB", 3, "GB", true},
    };
    // The table covers several rules. With no address or an empty country, the record reads back
    // as POLSKA/PL whatever KrajISO was given. A non-empty KrajISO is kept, even lower-case "de",
    // and no lookup is logged, though NipKraj is upper case. An empty KrajISO with a known name is
    // looked up. An unknown name leaves the ISO code empty. KrajISO PL gives export 0 even with
    // NIEMCY.
    for (const Case& c : cases) {
        // Counting lines first means the lookup check below sees only this case's log lines.
        const int before = data_.LogLines().size();
        QString status;
        const int id = Add(*Knt(c.akronim, c.kraj ? QString(c.kraj) : QString(), c.krajIso), &status);
        // ASSERT ends the whole test at the first failing case, because a bad id would make the
        // column read meaningless.
        ASSERT_GT(id, 0) << c.akronim << " " << status.toStdString();
        const QVariantList r = Row("select Knt_Kraj, Knt_KrajISO, Knt_Export, Knt_NipKraj from CDN.Kontrahenci"
                                   " where Knt_KntId = ?",
                                   {id});
        ASSERT_EQ(r.size(), 4);
        EXPECT_EQ(r[0].toString(), c.kraj2) << c.akronim;
        EXPECT_EQ(r[1].toString(), c.iso) << c.akronim;
        EXPECT_EQ(r[2].toInt(), c.eksport) << c.akronim;
        EXPECT_EQ(r[3].toString(), c.nipKraj) << c.akronim;
        const QStringList log = data_.LogLines().mid(before);
        // Any line containing "kr.kod=" counts as a country lookup, including failure lines for
        // unknown names.
        const bool looked = std::any_of(log.begin(), log.end(), [](const QString& l) { return l.contains("kr.kod="); });
        EXPECT_EQ(looked, c.lookup) << c.akronim;
    }
}

TEST_F(XowErp, NewContractorLogsItsSteps)
{
    ASSERT_GT(Add(*Knt("KROKI", "FRANCJA")), 0);
    QStringList texts;
    for (const QString& l : data_.LogLines())
        texts << l.mid(24);  // after the time stamp
    // The whole log is compared, so any extra line from setup or the add fails the test. FRANCJA
    // with no KrajISO gets a lookup that logs kr.kod=FR.
    const QStringList expected = {" Add new knt...", "CpyKnt:", "CpyKnt1", "CpyKnt2", "CpyKnt3", "CpyKnt4", "CpyKnt5",
                                  "CpyKnt5.1", "CpyKnt6", "kr.kod=FR", "s3", "s4", "s7"};
    EXPECT_EQ(texts, expected);
}

// UzupelnijKrajKnt is run on unsaved objects from AddNew, so nothing here reaches the database.
TEST_F(XowErp, CountryCompletionOnItsOwn)
{
    auto kol = session_->CreateObject("CDN.Kontrahenci");
    // A country that is not in the list: logged, no error, KrajISO kept.
    BoPtr k = kol->AddNew();
    k->Set("KrajISO", "xx");
    erp::SetProperty(k->Get("Adres"), "Kraj", "ATLANTYDA");
    UzupelnijKrajKnt(k, false);
    EXPECT_EQ(k->Get("KrajISO").toString(), "xx");
    EXPECT_EQ(k->Get("Export").toInt(), 1);
    // NIPKraj comes out upper case ("XX"), while KrajISO keeps the "xx" it was given.
    EXPECT_EQ(erp::GetProperty(k->Get("NumerNIP"), "NIPKraj").toString(), "XX");
    EXPECT_TRUE(data_.LogLines().join('\n').contains("kr.kod: nie znaleziono kraju \"ATLANTYDA\""));
    // The name is compared as the database compares it (any case); the code is taken as stored.
    BoPtr n = kol->AddNew();
    erp::SetProperty(n->Get("Adres"), "Kraj", "Niemcy");
    UzupelnijKrajKnt(n, false);
    EXPECT_EQ(n->Get("KrajISO").toString(), "DE");
    EXPECT_EQ(n->Get("Export").toInt(), 3);
    // "polska" in any case is Poland.
    BoPtr p = kol->AddNew();
    p->Set("KrajISO", "DE");
    erp::SetProperty(p->Get("Adres"), "Kraj", "Polska");
    UzupelnijKrajKnt(p, false);
    // Unlike an empty KrajISO, a given DE is replaced here because the address country is Polska.
    EXPECT_EQ(p->Get("KrajISO").toString(), "PL");
    EXPECT_EQ(erp::GetProperty(p->Get("NumerNIP"), "Export").toInt(), 0);
}

// CpyKnt copies into an unsaved object; the payment form failure is logged and does not stop the
// copy.
TEST_F(XowErp, CpyKntFillsTheContractorAndAnUnknownPaymentFormIsOnlyLogged)
{
    auto k = Knt("KOPIA", "NIEMCY", "DE");
    k->Nip = "123-456-32-18";
    k->UtworzAdresKor()->Miasto = "Kraków";
    k->FormaPlatnosci = "czekiem";
    k->LimitKredytu = 1500.25;
    BoPtr o = session_->CreateObject("CDN.Kontrahenci")->AddNew();
    k->CpyKnt(o);
    EXPECT_EQ(o->Get("Akronim").toString(), "KOPIA");
    // NipE gets the NIP exactly as given, dashes included.
    EXPECT_EQ(o->Get("NipE").toString(), "123-456-32-18");
    EXPECT_EQ(erp::GetProperty(o->Get("NumerNIP"), "NIPKraj").toString(), "DE");
    EXPECT_EQ(o->Get("KorMiasto").toString(), "Kraków");
    // KorKraj stays empty because the correspondence address was given only a city.
    EXPECT_EQ(o->Get("KorKraj").toString(), "");
    EXPECT_DOUBLE_EQ(o->Get("LimitKredytu").toDouble(), 1500.25);
    // The unknown form "czekiem" leaves FormaPlatnosci unset instead of failing.
    EXPECT_FALSE(erp::FromVariant(o->Get("FormaPlatnosci")));
    // The error has to be the last line logged, so nothing is logged after the failed form
    // assignment.
    EXPECT_TRUE(data_.LogLines().last().contains(
        "CpyKnt7_err: nie przypisano domyślnej formy płatności:\"czekiem\" z powodu:"));
    TxowKontrahent none;
    // A default-constructed record with a null object and 0 reads nothing and returns false.
    EXPECT_FALSE(none.PobierzDaneKnt(session_, nullptr, 0));
}

TEST_F(XowErp, WholeContractorWrittenAndReadBack)
{
    TxowKontrahent k;
    // The apostrophe and ampersand check that the code survives both the write and the read-back
    // by code.
    k.Akronim = "O'Brien & Syn";
    k.Nazwa1 = "Nazwa 1";
    k.Nazwa2 = "Nazwa 2";
    k.Nazwa3 = "Nazwa 3";
    k.Nip = "DE-123 456";
    TxowAdres* a = k.UtworzAdres();
    a->KodPocztowy = "10115";
    a->Kraj = "NIEMCY";
    a->Ulica = "Unter den Linden";
    a->Miasto = "Berlin";
    a->Powiat = "p";
    a->Gmina = "g";
    a->Wojewodztwo = "w";
    a->NrDomu = "5";
    a->NrLokalu = "7a";
    a->Dodatkowe = "II piętro";
    a->Poczta = "Berlin";
    k.Adres2 = "drugi wiersz adresu";
    TxowAdres* kor = k.UtworzAdresKor();
    kor->Kraj = "POLSKA";
    kor->Miasto = "Łódź";
    kor->Poczta = "Łódź";
    kor->KodPocztowy = "90-001";
    kor->Ulica = "Piotrkowska";
    kor->NrDomu = "1";
    kor->NrLokalu = "2";
    k.MaxZwloka = 5;
    k.Fax = "fax";
    k.Telefon = "tel";
    k.Telefon2 = "tel2";
    k.URL = "https://example.com";
    k.Email = "biuro@example.com";
    k.Opis = "opis";
    k.Nieaktywny = 1;
    k.PodatekVAT = 1;
    k.Grupa = "HURT";
    k.ZakazDokumentowHaMag = 1;
    k.Informacje = 1;
    k.OdbiorcaID = 1;
    k.ZgodaNaEFaktury = 1;
    k.Ceny = 2;
    k.FormaPlatnosci = "przelew";
    k.TerminPlat = 21;
    k.LimitKredytu = 2500.5;
    k.LimitFlag = 1;
    k.LimitPrzeterKredytWartosc = 100.25;
    k.LimitPrzeterKredytFlag = 1;

    const int id = Add(k);
    ASSERT_GT(id, 0);
    const QVariantList r = Row(
        "select Knt_KrajISO, Knt_Export, Knt_NipKraj, Knt_NipE, Knt_Nip, Knt_KorKraj, Knt_KorMiasto, Knt_KorPoczta,"
        " Knt_KorKodPocztowy, Knt_KorUlica, Knt_KorNrDomu, Knt_KorNrLokalu, FPl_Nazwa, Knt_Adres2, Knt_Dodatkowe,"
        " Knt_LimitPrzeterKredytWartosc, Knt_ZgodaNaEFaktury from CDN.Kontrahenci left join CDN.FormyPlatnosci"
        " on FPl_FPlId = Knt_FPlId where Knt_Kod = ?",
        {k.Akronim});
    // Knt_Nip holds the NIP without the dash and space, while Knt_NipE keeps the text as written.
    // KrajISO DE comes from looking up NIEMCY.
    const QVariantList expected = {"DE", 3, "DE", "DE-123 456", "DE123456", "POLSKA", "Łódź", "Łódź", "90-001",
                                   "Piotrkowska", "1", "2", "przelew", "drugi wiersz adresu", "II piętro", 100.25, 1};
    ASSERT_EQ(r.size(), expected.size());
    // Values are compared as text, so ints and the double 100.25 match whatever type the driver
    // returns.
    for (int i = 0; i < r.size(); ++i)
        EXPECT_EQ(r[i].toString(), expected[i].toString()) << i;

    // Read back by code (a code with an apostrophe is a bound value) in a fresh session.
    session_ = login_->CreateSession();
    TxowKontrahent b;
    b.Akronim = k.Akronim;
    ASSERT_TRUE(b.PobierzDanePoAkronimie(session_, 0));
    EXPECT_EQ(b.oID, id);
    EXPECT_EQ(b.Nip, "DE123456");
    // The written record is aligned with the values the ERP derives, so that only true mismatches
    // remain in the JSON comparison.
    k.oID = id;
    k.Nip = "DE123456";  // read from Nip, the digits of the NipE written
    k.KrajISO = "DE";
    // Everything else reads back as written.
    const QJsonObject written = XowToJson(k);
    const QJsonObject read = XowToJson(b);
    for (auto it = written.begin(); it != written.end(); ++it)
        EXPECT_EQ(read.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(data_.LogLines().join('\n').contains("nip,nipe:DE123456,DE-123 456"));
}

TEST_F(XowErp, FailedSaveLeavesNothingForTheNextSave)
{
    const int before = Count("CDN.Kontrahenci");
    QString status;
    // Saving a contractor with this code fails, so Add returns 0 and the status begins with 009.
    EXPECT_EQ(Add(*Knt(QStringLiteral("!NIEOKREŚLONY!")), &status), 0);
    EXPECT_TRUE(status.startsWith("009 Can't create Knt:EOleException: ")) << status.toStdString();
    // If the failed contractor were still pending in the session, this save would fail or insert
    // two rows; the count checks that exactly one row was added.
    const int id = Add(*Knt("NOWY"), &status);
    EXPECT_EQ(status, "000 KntID=" + QString::number(id));
    EXPECT_EQ(Count("CDN.Kontrahenci"), before + 1);

    // A change that cannot be saved: the contractor keeps its row and the
    // session its loaded state; the next change goes through.
    auto zmiana = Knt(QStringLiteral("!NIEOKREŚLONY!"));
    zmiana->oID = id;
    BoPtr slot;
    // The failed change returns 0, and slot still holds the loaded contractor with its old code
    // NOWY.
    EXPECT_EQ(zmiana->ModyfikujKnt(session_, slot, status), 0);
    EXPECT_TRUE(status.startsWith("013 Can't modify Knt[ID=" + QString::number(id) + "]:EOleException: "))
        << status.toStdString();
    EXPECT_EQ(slot->Get("Akronim").toString(), "NOWY");
    auto dobra = Knt("NOWY2");
    dobra->oID = id;
    dobra->Telefon = "555";
    // A good change after the failure updates the same row, changing its code and phone.
    EXPECT_EQ(dobra->ModyfikujKnt(session_, slot, status), id);
    EXPECT_EQ(status, "000 KntID=" + QString::number(id));
    EXPECT_EQ(Row("select Knt_Kod, Knt_Telefon from CDN.Kontrahenci where Knt_KntId = ?", {id}),
              QVariantList({"NOWY2", "555"}));
    // Modifying never inserts, so the count still shows only the one row added above.
    EXPECT_EQ(Count("CDN.Kontrahenci"), before + 1);

    // A contractor that does not exist.
    auto brak = Knt("BRAK");
    brak->oID = 999999;
    EXPECT_EQ(brak->ModyfikujKnt(session_, slot, status), 0);
    EXPECT_TRUE(status.startsWith("013 Can't modify Knt[ID=999999]:")) << status.toStdString();
}

TEST_F(XowErp, RepresentativesAttributesAndReceiversReadBack)
{
    // Three plain contractors, used as the owner, a receiver, and a receiver of that receiver.
    const int glowny = Add(*Knt("GLOWNY"));
    const int odb = Add(*Knt("ODBIORCA"));
    const int odb2 = Add(*Knt("ODBIORCA2"));
    ASSERT_TRUE(glowny && odb && odb2);

    // Two representatives, one with an address.
    BoPtr slot;
    QString status;
    TxowPrzedstawiciel p1;
    p1.KntID = QString::number(glowny);
    p1.Nazwisko = "Kowalski";
    p1.Tytul = "Pan";
    p1.Plec = 1;
    p1.Email = "jan@example.com";
    p1.UtworzAdres()->Miasto = "Gdańsk";
    // Dodatkowe is set on the representative's address, but it reads back empty further down.
    p1.Adres()->Dodatkowe = "nie ma miejsca u przedstawiciela";
    p1.Domyslny = 1;
    const int kno1 = p1.DodajNowego(session_, slot, status);
    ASSERT_GT(kno1, 0);
    EXPECT_EQ(status, "000 KnoID=" + QString::number(kno1));
    // After adding a representative, slot holds the owning contractor, not the representative.
    EXPECT_EQ(slot->ID(), glowny);
    TxowPrzedstawiciel p2;
    p2.KntID = QString::number(glowny);
    p2.Nazwisko = "Nowak";
    p2.TelefonSms = "600100200";
    ASSERT_GT(p2.DodajNowego(session_, slot, status), 0);

    // Two attributes; the date one as the attribute writer stores a date.
    check_->Exec("insert into CDN.DefAtrybuty (DeA_Kod, DeA_Format) values ('KOLOR', 1), ('DATA_UMOWY', 4)");
    check_->Exec("insert into CDN.KntAtrybuty (KnA_DeAId, KnA_PodmiotTyp, KnA_PodmiotId, KnA_WartoscTxt) values"
                 " ((select DeA_DeAId from CDN.DefAtrybuty where DeA_Kod = 'KOLOR'), 1, ?, 'zielony'),"
                 " ((select DeA_DeAId from CDN.DefAtrybuty where DeA_Kod = 'DATA_UMOWY'), 1, ?, ?)",
                 {glowny, glowny, DAOD("2024-01-15 00:00:00")});

    // A receiver that has receivers of its own.
    TxowKontrahent g;
    g.oID = glowny;
    // With true, the KntOdbiorcy row for glowny gets KOd_Domyslny 1; the call returns the owner's
    // id.
    EXPECT_EQ(g.DodajOdbiorce(session_, slot, odb, true, status), glowny);
    EXPECT_EQ(status, "000 KntID=" + QString::number(glowny));
    TxowKontrahent o;
    o.oID = odb;
    EXPECT_EQ(o.DodajOdbiorce(session_, slot, odb2, false, status), odb);
    // Row reads only the first row, which is enough because glowny has a single receiver.
    EXPECT_EQ(Row("select KOd_OdbId, KOd_Domyslny from CDN.KntOdbiorcy where KOd_KntId = ?", {glowny}),
              QVariantList({odb, 1}));

    session_ = login_->CreateSession();
    TxowKontrahent r;
    r.oID = glowny;
    ASSERT_TRUE(r.PobierzDanePoID(session_, 0));
    // Representatives come back in the order they were added, so At(0) is Kowalski.
    ASSERT_EQ(r.Przedstawiciele()->Count(), 2);
    const TxowPrzedstawiciel* a = r.Przedstawiciele()->At(0);
    EXPECT_EQ(a->oID, kno1);
    EXPECT_EQ(a->Nazwisko, "Kowalski");
    EXPECT_EQ(a->Tytul, "Pan");
    EXPECT_EQ(a->Plec, 1);
    EXPECT_EQ(a->KntID, QString::number(glowny));
    EXPECT_EQ(a->Domyslny, 1);
    ASSERT_NE(a->Adres(), nullptr);
    EXPECT_EQ(a->Adres()->Miasto, "Gdańsk");
    EXPECT_EQ(a->Adres()->Dodatkowe, "");
    // A representative added without an address reads back with a null Adres().
    EXPECT_EQ(r.Przedstawiciele()->At(1)->Adres(), nullptr);
    EXPECT_EQ(r.Przedstawiciele()->At(1)->TelefonSms, "600100200");

    ASSERT_EQ(r.Atrybuty()->Count(), 2);
    EXPECT_EQ(r.Atrybuty()->At(0)->Kod, "KOLOR");
    EXPECT_EQ(r.Atrybuty()->At(0)->Wartosc, "zielony");
    EXPECT_EQ(r.Atrybuty()->At(1)->Kod, "DATA_UMOWY");
    // The date attribute is read back as the stored text, with no conversion to a date.
    EXPECT_EQ(r.Atrybuty()->At(1)->Wartosc, "81467");
    EXPECT_EQ(r.Atrybuty()->At(1)->DeAId,
              Scalar("select DeA_DeAId from CDN.DefAtrybuty where DeA_Kod = 'DATA_UMOWY'").toInt());

    // One level of receivers: the receiver's own receivers are not read.
    ASSERT_EQ(r.Odbiorcy()->Count(), 1);
    EXPECT_EQ(r.Odbiorcy()->At(0)->oID, odb);
    EXPECT_EQ(r.Odbiorcy()->At(0)->Akronim, "ODBIORCA");
    // Receivers are read one level deep: ODBIORCA's own receiver is not loaded through glowny.
    EXPECT_EQ(r.Odbiorcy()->At(0)->Odbiorcy()->Count(), 0);
    TxowKontrahent ro;
    ro.oID = odb;
    ASSERT_TRUE(ro.PobierzDanePoID(session_, 0));
    ASSERT_EQ(ro.Odbiorcy()->Count(), 1);
    EXPECT_EQ(ro.Odbiorcy()->At(0)->Akronim, "ODBIORCA2");
    TxowKontrahent rp;
    rp.oID = odb;
    // Passing glowny as the second argument reads no receivers for odb, whereas 0 read ODBIORCA2.
    ASSERT_TRUE(rp.PobierzDanePoID(session_, glowny));
    EXPECT_EQ(rp.Odbiorcy()->Count(), 0);

    TxowKontrahent brak;
    brak.oID = 999999;
    // A missing id and a missing code both return false.
    EXPECT_FALSE(brak.PobierzDanePoID(session_, 0));
    brak.Akronim = "NIE MA TAKIEGO";
    EXPECT_FALSE(brak.PobierzDanePoAkronimie(session_, 0));
}

TEST_F(XowErp, RepresentativeChangedByItsIdAndANonNumericContractorIdRefused)
{
    const int knt = Add(*Knt("FIRMA"));
    BoPtr slot;
    QString status;
    TxowPrzedstawiciel p;
    p.KntID = QString::number(knt);
    p.Nazwisko = "Wiśniewska";
    const int kno = p.DodajNowego(session_, slot, status);
    ASSERT_GT(kno, 0);

    p.oID = kno;
    p.Nazwisko = "Wiśniewska-Nowak";
    p.GSM = "501";
    // Modyfikuj finds the representative by oID and updates its name and GSM in place.
    EXPECT_EQ(p.Modyfikuj(session_, slot, status), kno);
    EXPECT_EQ(status, "000 KnoID=" + QString::number(kno));
    EXPECT_EQ(Row("select KnO_Nazwisko, KnO_GSM, KnO_KntId from CDN.KntOsoby where KnO_KnOId = ?", {kno}),
              QVariantList({"Wiśniewska-Nowak", "501", knt}));

    const int rows = Count("CDN.KntOsoby");
    // Text with spaces, letters, a decimal point, extra SQL, or nothing at all is refused as a
    // contractor id with EConvertError.
    for (const char* bad : {"1 or 1=1", "", "12a", "1.0", " 1"}) {
        TxowPrzedstawiciel z;
        z.KntID = bad;
        z.Nazwisko = "Zły";
        EXPECT_EQ(z.DodajNowego(session_, slot, status), 0) << bad;
        EXPECT_TRUE(status.startsWith("013 Can't modify Knt[ID=" + QString(bad) + "]:EConvertError: ")) << status.toStdString();
        z.oID = kno;
        // A valid oID does not help: the bad KntID is refused, and the status names the
        // representative id.
        EXPECT_EQ(z.Modyfikuj(session_, slot, status), 0) << bad;
        EXPECT_TRUE(status.startsWith("013 Can't modify Kno[ID=" + QString::number(kno) + "]:EConvertError: "))
            << status.toStdString();
    }
    // A representative the contractor does not have.
    TxowPrzedstawiciel obcy;
    obcy.KntID = QString::number(knt);
    obcy.oID = 999;
    // Id 999 is not among this contractor's representatives, so the change fails.
    EXPECT_EQ(obcy.Modyfikuj(session_, slot, status), 0);
    EXPECT_TRUE(status.startsWith("013 Can't modify Kno[ID=999]:")) << status.toStdString();
    // A contractor that does not exist: nothing is left pending.
    TxowPrzedstawiciel sierota;
    sierota.KntID = "999999";
    EXPECT_EQ(sierota.DodajNowego(session_, slot, status), 0);
    EXPECT_TRUE(status.startsWith("013 Can't modify Knt[ID=999999]:")) << status.toStdString();
    // Saving after these failures writes nothing: the row count is unchanged and the earlier name
    // is kept.
    session_->Save();
    EXPECT_EQ(Count("CDN.KntOsoby"), rows);
    EXPECT_EQ(Scalar("select KnO_Nazwisko from CDN.KntOsoby where KnO_KnOId = ?", {kno}).toString(),
              "Wiśniewska-Nowak");
}

TEST_F(XowErp, AddressObjectIsFilledAndNeverStored)
{
    TxowAdres a;
    a.Zagraniczny = 1;
    a.Kraj = "POLSKA";
    a.Miasto = "Poznań";
    a.Dodatkowe = "dod";
    const int rows = Count("CDN.Kontrahenci");
    // DodajNowy returns an unsaved object of class Adres filled from the fields that were set.
    erp::ObjectPtr o = a.DodajNowy(session_);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->ClassName(), "Adres");
    EXPECT_EQ(o->Get("Miasto").toString(), "Poznań");
    EXPECT_EQ(o->Get("Dodatkowe").toString(), "dod");
    // Zagraniczny was set on the record but is not copied into the object.
    EXPECT_FALSE(o->Get("Zagraniczny").isValid());  // not written
    // Through the late-bound form too.
    const QVariant v = erp::CallMethod(erp::ToVariant(session_), "CreateObject", {"CDN.Adres", QVariant()});
    erp::SetProperty(v, "Ulica", "Długa");
    EXPECT_EQ(erp::GetProperty(v, "Ulica").toString(), "Długa");
    session_->Save();
    // Saving the session stores neither address, so the contractor row count is unchanged.
    EXPECT_EQ(Count("CDN.Kontrahenci"), rows);
    // The typed CreateObject throws for CDN.Adres, while the late-bound call above succeeded.
    EXPECT_THROW(session_->CreateObject("CDN.Adres"), QzError);  // not a collection
}

}  // namespace
