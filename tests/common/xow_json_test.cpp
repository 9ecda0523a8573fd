// Exchange objects to JSON and back.
#include "common/conversions.h"
#include "core/qzerror.h"
#include "common/xow.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QMetaProperty>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

// A trade document and a service order as far as the list conversions need
// them: their lists of items, parts, activities and notes.
class TxowDokumentHaMag : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString NumerPelny MEMBER NumerPelny)
    Q_PROPERTY(TxowList<TxowPozycjaDokHaMag>* Elementy READ Elementy WRITE SetElementy)
    Q_PROPERTY(TxowList<TxowAtrybut>* Atrybuty READ Atrybuty WRITE SetAtrybuty)
public:
    QString NumerPelny;
    TxowList<TxowPozycjaDokHaMag>* Elementy() const { return elementy_.get(); }
    // Reset deletes any list held before and owns the new one; passing null returns the field to
    // the absent state that the converter writes as an empty array.
    void SetElementy(TxowList<TxowPozycjaDokHaMag>* l) { elementy_.reset(l); }
    TxowList<TxowAtrybut>* Atrybuty() const { return atrybuty_.get(); }
    void SetAtrybuty(TxowList<TxowAtrybut>* l) { atrybuty_.reset(l); }

private:
    std::unique_ptr<TxowList<TxowPozycjaDokHaMag>> elementy_;  // absent until filled
    std::unique_ptr<TxowList<TxowAtrybut>> atrybuty_;
};

// A second holder of owned lists whose three list properties each start absent, so a test can
// leave one null, give one an empty list or fill one.
class TxowSrsZlecenie : public QObject {
    Q_OBJECT
    Q_PROPERTY(TxowList<TxowSrsCzesc>* Czesci READ Czesci WRITE SetCzesci)
    Q_PROPERTY(TxowList<TxowSrsCzynnosc>* Czynnosci READ Czynnosci WRITE SetCzynnosci)
    Q_PROPERTY(TxowList<TxowSrsNotatka>* Notatki READ Notatki WRITE SetNotatki)
public:
    TxowList<TxowSrsCzesc>* Czesci() const { return czesci_.get(); }
    void SetCzesci(TxowList<TxowSrsCzesc>* l) { czesci_.reset(l); }
    TxowList<TxowSrsCzynnosc>* Czynnosci() const { return czynnosci_.get(); }
    void SetCzynnosci(TxowList<TxowSrsCzynnosc>* l) { czynnosci_.reset(l); }
    TxowList<TxowSrsNotatka>* Notatki() const { return notatki_.get(); }
    void SetNotatki(TxowList<TxowSrsNotatka>* l) { notatki_.reset(l); }

private:
    std::unique_ptr<TxowList<TxowSrsCzesc>> czesci_;
    std::unique_ptr<TxowList<TxowSrsCzynnosc>> czynnosci_;
    std::unique_ptr<TxowList<TxowSrsNotatka>> notatki_;
};

// An object whose class owns no attribute list.
class TxowObcy : public QObject {
    Q_OBJECT
    Q_PROPERTY(TxowList<TxowAtrybut>* Atrybuty READ Atrybuty WRITE SetAtrybuty)
public:
    // The property exists, yet the conversion refuses an attribute list for this class, which lets
    // the bad-input test check that refusal.
    TxowList<TxowAtrybut>* Atrybuty() const { return atrybuty_.get(); }
    void SetAtrybuty(TxowList<TxowAtrybut>* l) { atrybuty_.reset(l); }

private:
    std::unique_ptr<TxowList<TxowAtrybut>> atrybuty_;
};

namespace {

// Field by field, lists and nested objects included.
void ExpectSame(const QObject& a, const QObject& b, const QString& path = QString())
{
    // A fatal assertion returns only from this call, so a class mismatch at one level stops that
    // branch while the calling comparison goes on.
    ASSERT_EQ(a.metaObject(), b.metaObject()) << path.toStdString();
    const QMetaObject* mo = a.metaObject();
    // Starting at QObject's own property count skips objectName, so only the exchange fields are
    // compared.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString at = path + "." + p.name();
        // A property holding a QObject pointer is a nested object; the pointer is taken out of the
        // variant's storage, both sides must be null or both set, and set ones are compared
        // recursively.
        if (p.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
            const QVariant va = p.read(&a), vb = p.read(&b);
            const QObject* oa = *static_cast<QObject* const*>(va.constData());
            const QObject* ob = *static_cast<QObject* const*>(vb.constData());
            ASSERT_EQ(oa == nullptr, ob == nullptr) << at.toStdString();
            if (oa)
                ExpectSame(*oa, *ob, at);
        } else if (TxowListBase* la = XowListField(a, p)) {
            TxowListBase* lb = XowListField(b, p);
            ASSERT_NE(lb, nullptr) << at.toStdString();
            ASSERT_EQ(la->Count(), lb->Count()) << at.toStdString();
            for (int k = 0; k < la->Count(); ++k)
                ExpectSame(*la->At(k), *lb->At(k), at + "[" + QString::number(k) + "]");
        } else {
            // Every other field is compared as a QVariant, so a number that comes back as a
            // slightly different double fails here.
            EXPECT_EQ(p.read(&a), p.read(&b)) << at.toStdString();
        }
    }
}

// Fills the fields with quotes, non-ASCII letters, a newline, a tab, negative numbers and
// fractions, and nests an address, two representatives, two attributes and a receiver, so one
// object reaches every conversion path. Changing it changes the bytes the seed fixture must match.
std::unique_ptr<TxowKontrahent> FullContractor()
{
    auto k = std::make_unique<TxowKontrahent>();
    k->action = "update";
    k->oID = 17;
    k->Akronim = "ŻÓŁW \"Ala\"";
    k->Nazwa1 = "Zakład Usług Różnych";
    k->Nip = "525-000-00-00";
    TxowAdres* a = k->UtworzAdres();
    a->Zagraniczny = 1;
    a->Kraj = "NIEMCY";
    a->Miasto = "Görlitz";
    a->Dodatkowe = "tył\nbudynku";
    k->Adres2 = "drugi";
    k->MaxZwloka = -3;
    k->Opis = "tab\tlinia";
    k->KrajISO = "DE";
    k->TerminPlat = 14;
    k->LimitKredytu = 1234.56;
    k->LimitPrzeterKredytWartosc = -0.5;
    k->FormaPlatnosci = "przelew";
    k->ImportAppID = "app";
    k->ImportWierszID = "7";

    TxowPrzedstawiciel* p = k->Przedstawiciele()->Add();
    p->language = "pl";
    p->Nazwisko = "Kowalski";
    p->Plec = 1;
    p->KntID = "17";
    p->UtworzAdres()->Ulica = "Długa";
    // The first representative gets both addresses, while the second gets neither, so absent
    // nested objects inside list elements are covered too.
    p->SetAdresKor(new TxowAdres);
    p->AdresKor()->Miasto = "Opole";
    TxowPrzedstawiciel* p2 = k->Przedstawiciele()->Add();
    p2->Nazwisko = "Nowak";

    TxowAtrybut* at = k->Atrybuty()->Add();
    at->DeAId = 3;
    at->Kod = "KOLOR";
    at->Wartosc = "zielony";
    TxowAtrybut* at2 = k->Atrybuty()->Add();
    at2->DeAId = 4;
    at2->Kod = "DATA";
    at2->Wartosc = "81467";

    // The receiver is a contractor nested in a contractor; it gets a representative but no
    // attributes.
    TxowKontrahent* r = k->Odbiorcy()->Add();
    r->oID = 18;
    r->Akronim = "ODB";
    r->LimitKredytu = 0.25;
    r->Przedstawiciele()->Add()->Nazwisko = "Odbiorczy";
    return k;
}

// The indented form is the byte format both the fixture and the round-trip comparisons rely on.
QByteArray Text(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Un-marshals under a Polish locale (decimal comma) and restores the default.
template <class T>
std::unique_ptr<T> FromBytesPolish(const QByteArray& bytes)
{
    // The current default is captured before switching so that later tests never run under the
    // Polish locale, whether the conversion returns or throws.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    auto o = std::make_unique<T>();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(err.error, QJsonParseError::NoError);
    try {
        XowFromJson(*o, doc.object());
    } catch (...) {
        QLocale::setDefault(old);
        throw;
    }
    QLocale::setDefault(old);
    return o;
}

TEST(XowJson, ContractorRoundTrip)
{
    TempDataDir data;
    const auto k = FullContractor();
    const QJsonObject json = XowToJson(*k);
    // Every value travels as text; an absent address as null.
    EXPECT_EQ(json.value("oID"), QJsonValue("17"));
    // The double 1234.56 comes out as "1234.56" and -0.5 as "-0.5": shortest form, with a point.
    EXPECT_EQ(json.value("LimitKredytu"), QJsonValue("1234.56"));
    EXPECT_EQ(json.value("LimitPrzeterKredytWartosc"), QJsonValue("-0.5"));
    EXPECT_TRUE(json.value("AdresKor").isNull());
    EXPECT_EQ(json.value("Adres").toObject().value("Miasto"), QJsonValue("Görlitz"));
    EXPECT_EQ(json.value("Odbiorcy").toArray().at(0).toObject().value("Przedstawiciele").toArray().size(), 1);
    // One key per exchange property: the count is all properties minus QObject's objectName, so
    // adding a property without marshalling it fails here.
    EXPECT_EQ(json.keys().size(), k->metaObject()->propertyCount() - 1);

    const QByteArray bytes = Text(json);
    // The fuzz target's seed is this JSON.
    QFile seed(FixturePath("xow/kontrahent.json"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    // The fixture must match byte for byte, so any change to the output format or to
    // FullContractor means writing the fixture again.
    EXPECT_EQ(seed.readAll(), bytes);
    // Reading under a decimal-comma locale shows that parsing "1234.56" does not follow the
    // default locale.
    const auto back = FromBytesPolish<TxowKontrahent>(bytes);
    ExpectSame(*k, *back);
    // A second marshal must give the same bytes, so no field changes form through one round trip.
    EXPECT_EQ(Text(XowToJson(*back)), bytes);
    // Pair 3 logged the attributes as it read them.
    const QString log = data.LogLines().join('\n');
    // Reading logs the attribute count of each list, one line per attribute code, and a count of
    // zero for the receiver's empty list.
    EXPECT_TRUE(log.contains("TxowKontrahent.Atrybuty liczba artybutów:2"));
    EXPECT_TRUE(log.contains("TxowKontrahent.Atrybuty.KOLOR..."));
    EXPECT_TRUE(log.contains("TxowKontrahent.Atrybuty.DATA..."));
    EXPECT_TRUE(log.contains("TxowKontrahent.Atrybuty liczba artybutów:0"));  // the receiver's
}

TEST(XowJson, OutputIsValidJsonForJq)
{
    // The test fails rather than skips when jq is not on the path.
    const QString jq = QStandardPaths::findExecutable("jq");
    ASSERT_FALSE(jq.isEmpty()) << "jq is installed by scripts/install-deps.sh";
    QTemporaryDir dir;
    const QString path = dir.filePath("knt.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text(XowToJson(*FullContractor())));
    f.close();
    QProcess p;
    // With -r, jq prints strings raw and null as the word null, so the embedded newline in
    // Dodatkowe splits it over two output lines, as the expected text shows.
    p.start(jq, {"-r", ".Akronim, .Przedstawiciele[0].Adres.Ulica, .AdresKor, .Adres.Dodatkowe", path});
    // The wait is capped at thirty seconds; a hung jq fails the test instead of blocking it.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), "ŻÓŁW \"Ala\"\nDługa\nnull\ntył\nbudynku\n");
}

TEST(XowJson, DocumentItemsAndServiceOrderLists)
{
    TempDataDir data;
    TxowDokumentHaMag d;
    d.NumerPelny = "FA/1/2025";
    d.SetElementy(new TxowList<TxowPozycjaDokHaMag>);
    TxowPozycjaDokHaMag* e = d.Elementy()->Add();
    e->Lp = 1;
    e->TowarKod = "T1";
    e->IloscJM = 2.5;
    // Amounts are integers in ten-thousandths, so 123456 is written as "12.3456", -50000 as
    // "-5.0000" and 230000 as "23.0000", always with four decimals.
    e->Cena0 = 123456;  // 12.3456
    e->WartoscNetto = -50000;
    e->Stawka = 230000;
    e->Rabat = 10;
    e->Atrybuty()->Add()->Kod = "PARTIA";
    d.Elementy()->Add()->TowarKod = "T2";
    const QJsonObject json = XowToJson(d);
    const QJsonObject e1 = json.value("Elementy").toArray().at(0).toObject();
    EXPECT_EQ(e1.value("Cena0"), QJsonValue("12.3456"));
    EXPECT_EQ(e1.value("WartoscNetto"), QJsonValue("-5.0000"));
    EXPECT_EQ(e1.value("Stawka"), QJsonValue("23.0000"));
    // IloscJM is a double and keeps its shortest form, "2.5", unlike the fixed four decimals of
    // the amounts.
    EXPECT_EQ(e1.value("IloscJM"), QJsonValue("2.5"));
    // Atrybuty was never set on d, so the absent list is written as an empty array.
    EXPECT_TRUE(json.value("Atrybuty").toArray().isEmpty());  // an absent list
    auto back = FromBytesPolish<TxowDokumentHaMag>(Text(json));
    ASSERT_NE(back->Atrybuty(), nullptr);  // created from the empty array
    // Reading creates a list from that empty array, so it is removed again to match d, which had
    // none, before comparing.
    back->SetAtrybuty(nullptr);
    ExpectSame(d, *back);
    // The integer amount comes back exact through text under the Polish locale.
    EXPECT_EQ(back->Elementy()->At(0)->Cena0, 123456);
    EXPECT_TRUE(data.LogLines().join('\n').contains("TxowPozycjaDokHaMag.Atrybuty.PARTIA..."));

    TxowSrsZlecenie z;
    z.SetNotatki(new TxowList<TxowSrsNotatka>);
    TxowSrsNotatka* n = z.Notatki()->Add();
    n->Lp = 1;
    n->Tresc = "wymiana filtra";
    // Date-times travel as "yyyy-MM-dd HH:mm:ss" with a space, as the check on the next marshal
    // shows.
    n->DataDok = QDateTime(QDate(2025, 5, 7), QTime(6, 30, 5));
    z.SetCzesci(new TxowList<TxowSrsCzesc>);
    z.Czesci()->Add();
    z.Czesci()->Add();
    // An empty list rather than an absent one, to show both forms read back equal.
    z.SetCzynnosci(new TxowList<TxowSrsCzynnosc>);
    const QJsonObject zj = XowToJson(z);
    EXPECT_EQ(zj.value("Notatki").toArray().at(0).toObject().value("DataDok"), QJsonValue("2025-05-07 06:30:05"));
    EXPECT_EQ(zj.value("Czesci").toArray().size(), 2);
    auto zb = FromBytesPolish<TxowSrsZlecenie>(Text(zj));
    ExpectSame(z, *zb);
}

TEST(XowJson, BadInputsGiveTheConversionError)
{
    TempDataDir data;
    struct Case {
        std::function<void()> run;
        const char* message;
    };
    TxowKontrahent k;
    TxowDokumentHaMag d;
    TxowSrsZlecenie z;
    TxowPrzedstawiciel p;
    TxowObcy obcy;
    auto from = [](QObject& o, const char* json) {
        XowFromJson(o, QJsonDocument::fromJson(QByteArray(json)).object());
    };
    // Inside item and service-order lists any failure is reported with "<list>" in place of the
    // value, hiding the inner cause, while attribute lists report the attribute's code with the
    // inner message, and plain fields quote the offending JSON as text.
    const Case cases[] = {
        // 1 and 2: an element that is not an object, a field of the wrong type inside one.
        {[&] { from(k, R"({"Przedstawiciele":[1]})"); },
         R"(Cannot un-marshal field "Przedstawiciele" using value:"<list>")"},
        {[&] { from(k, R"({"Odbiorcy":[{"oID":"x"}]})"); }, R"(Cannot un-marshal field "Odbiorcy" using value:"<list>")"},
        // 3: the attribute's code and the message of what failed.
        {[&] { from(k, R"({"Atrybuty":[{"Kod":"KOLOR","DeAId":"abc"}]})"); },
         R"(Cannot un-marshal field "TxowKontrahent.Atrybuty" using value:"kod:KOLOR  err:Cannot un-marshal field "DeAId" using value:"abc"")"},
        {[&] { from(k, R"({"Atrybuty":["x"]})"); },
         R"(Cannot un-marshal field "TxowKontrahent.Atrybuty" using value:"kod:  err:Element listy nie jest obiektem")"},
        {[&] { from(obcy, R"({"Atrybuty":[]})"); },
         R"(Cannot un-marshal field "TxowObcy.Atrybuty" using value:"kod:  err:Klasa TxowObcy nie ma listy atrybutów")"},
        // 4 to 7.
        {[&] { from(d, R"({"Elementy":[{"Cena0":"12.34567"}]})"); },
         R"(Cannot un-marshal field "Elementy" using value:"<list>")"},
        {[&] { from(z, R"({"Czesci":[[]]})"); }, R"(Cannot un-marshal field "Czesci" using value:"<list>")"},
        {[&] { from(z, R"({"Czynnosci":"abc"})"); }, R"(Cannot un-marshal field "Czynnosci" using value:"<list>")"},
        {[&] { from(z, R"({"Notatki":[{"DataDok":"2024-01"}]})"); },
         R"(Cannot un-marshal field "Notatki" using value:"<list>")"},
        // 8: a date too short for the position reading.
        {[&] {
             TxowSrsNotatka n;
             from(n, R"({"DataDok":"2024-01-1"})");
         },
         R"(Cannot un-marshal field "DataDok" using value:"2024-01-1")"},
        // 9: a number where a text is due, a text that is no number, an amount with five decimals.
        {[&] { from(p, R"({"Plec":3})"); }, R"(Cannot un-marshal field "Plec" using value:"3")"},
        {[&] { from(p, R"({"Nieaktywny":"tak"})"); }, R"(Cannot un-marshal field "Nieaktywny" using value:"tak")"},
        {[&] {
             TxowPozycjaDokHaMag e;
             from(e, R"({"Cena0":"1.00001"})");
         },
         R"(Cannot un-marshal field "Cena0" using value:"1.00001")"},
        // 10: a comma is no decimal separator here.
        {[&] { from(k, R"({"LimitKredytu":"1,5"})"); }, R"(Cannot un-marshal field "LimitKredytu" using value:"1,5")"},
        // An address that is not an object.
        {[&] { from(k, R"({"Adres":"ul. Długa"})"); }, R"(Cannot un-marshal field "Adres" using value:"ul. Długa")"},
        {[&] { from(k, R"({"Adres":{"Kraj":["PL"]}})"); }, R"(Cannot un-marshal field "Kraj" using value:"["PL"]")"},
    };
    // Every case must throw a QzConversionError with exactly the listed message; no throw is
    // reported as a failure, and any other exception type leaves the test.
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const QzConversionError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(XowJson, ListsAreReplacedWholeOrNotAtAll)
{
    TempDataDir data;
    auto k = FullContractor();
    // A failing list keeps what the object held.
    EXPECT_THROW(XowFromJson(*k, QJsonDocument::fromJson(R"({"Przedstawiciele":[{"Nazwisko":"A"},2]})").object()),
                 QzConversionError);
    // FullContractor added two representatives; a list whose second element fails leaves both
    // untouched.
    EXPECT_EQ(k->Przedstawiciele()->Count(), 2);
    EXPECT_THROW(XowFromJson(*k, QJsonDocument::fromJson(R"({"Atrybuty":[{"Kod":"A"},{"DeAId":1}]})").object()),
                 QzConversionError);
    // The same holds for attributes: the second element without a code fails, and the two
    // originals remain.
    EXPECT_EQ(k->Atrybuty()->Count(), 2);
    // An empty array empties every list, the attributes included.
    XowFromJson(*k, QJsonDocument::fromJson(R"({"Przedstawiciele":[],"Atrybuty":[],"Odbiorcy":[],"Adres":null})").object());
    EXPECT_EQ(k->Przedstawiciele()->Count(), 0);
    EXPECT_EQ(k->Atrybuty()->Count(), 0);
    EXPECT_EQ(k->Odbiorcy()->Count(), 0);
    EXPECT_EQ(k->Adres(), nullptr);
    EXPECT_EQ(k->Akronim, "ŻÓŁW \"Ala\"");  // fields the JSON lacks stay
    // An absent list is created.
    k->SetOdbiorcy(nullptr);
    EXPECT_TRUE(ListFieldToJson<TxowKontrahent>(*k, "Odbiorcy").isEmpty());
    ListFieldFromJson<TxowKontrahent>(*k, "Odbiorcy", QJsonArray{QJsonObject{{"Akronim", "X"}}});
    ASSERT_NE(k->Odbiorcy(), nullptr);
    EXPECT_EQ(k->Odbiorcy()->At(0)->Akronim, "X");
    // A list field of another element class is refused.
    EXPECT_THROW(ListFieldFromJson<TxowSrsCzesc>(*k, "Odbiorcy", QJsonArray{}), QzConversionError);
    EXPECT_THROW(ListFieldToJson<TxowSrsCzesc>(*k, "Odbiorcy"), QzError);
}

TEST(XowJson, AmountsAsText)
{
    // Each case is text in, the value in ten-thousandths, and the canonical text out: "12.3"
    // becomes 123000 and "12.3000", and "+1.5" loses its sign on output.
    struct Case {
        const char* text;
        TCurrency value;
        const char* back;
    } cases[] = {
        {"12.3456", 123456, "12.3456"}, {"12.3", 123000, "12.3000"}, {"-0.0001", -1, "-0.0001"},
        {"7", 70000, "7.0000"},        {"+1.5", 15000, "1.5000"},   {"99999999999999.9999", 999999999999999999LL, "99999999999999.9999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TxowPozycjaDokHaMag::CurrencyFromText(c.text), c.value) << c.text;
        EXPECT_EQ(TxowPozycjaDokHaMag::CurrencyToText(c.value), c.back) << c.text;
    }
    // Rejected are empty text, a comma, a missing digit on either side of the point, an exponent,
    // a fifth decimal, a fifteenth integer digit, surrounding space and a doubled sign.
    for (const char* bad : {"", "1,5", "1.", ".5", "1e3", "1.23456", "123456789012345", " 1", "--1"})
        EXPECT_THROW(TxowPozycjaDokHaMag::CurrencyFromText(bad), QzError) << bad;
}

}  // namespace

#include "xow_json_test.moc"
