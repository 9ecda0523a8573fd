/*
 * Copies contractor data (names, addresses, representatives, attributes, receivers, payment terms)
 * between the ERP session's business objects and the Txow holder objects. PobierzDane and
 * PobierzDaneKnt read an object's properties into members; KopiujDane and CpyKnt write them back.
 * Each writing operation follows one pattern: clear the status, take a session SaveState level,
 * find or add the object, copy the fields, Save, and answer the new id with a "000 ...ID=n"
 * status. On any exception it answers 0 with a coded status ("009" or "013" plus the error) and
 * PorzucZmiany returns the session to that level. Addresses and lists are owned through unique_ptr
 * members, and the setters hand them over through Zastap.
 */
#include "common/xow.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "platform/erp/session.h"

#include <QRegularExpression>

namespace {

using erp::BusinessObject;
using erp::Session;
using BoPtr = std::shared_ptr<BusinessObject>;
using SessionPtr = std::shared_ptr<Session>;

// An invalid or null variant reads as an empty string, so a property that is absent or null comes
// out as "" and never as the variant's own text for null.
QString Txt(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

QString Txt(const BoPtr& o, const char* name)
{
    return Txt(o->Get(QString::fromLatin1(name)));
}

// QVariant::toInt gives 0 for a missing or non-numeric value, so absent flags read as 0.
int Int(const BoPtr& o, const char* name)
{
    return o->Get(QString::fromLatin1(name)).toInt();
}

// Reads one property of a sub-object held in a variant, such as the contractor's "Adres" or
// "NumerNIP"; Txt makes a null answer empty.
QString SubTxt(const QVariant& sub, const char* name)
{
    return Txt(erp::GetProperty(sub, QString::fromLatin1(name)));
}

void SetSub(const QVariant& sub, const char* name, const QVariant& v)
{
    erp::SetProperty(sub, QString::fromLatin1(name), v);
}

BoPtr KontrahentPoId(const SessionPtr& sesja, qint64 id)
{
    return sesja->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_KntId", id}});
}

// Checks that the property is a child collection before asking for its lines. A wrong or misspelt
// name then throws a QzError carrying an OLE-style class and code, the same kind of failure the
// callers already report.
std::shared_ptr<BusinessObject::Lines> Linie(const BoPtr& o, const char* name)
{
    const erp::PropDef* p = o->Def()->Prop(QString::fromLatin1(name));
    if (!p || p->kind != erp::PropKind::Children)
        throw QzError("Obiekt " + o->ClassName() + " nie ma kolekcji " + QString::fromLatin1(name), "EOleError",
                      "DISP_E_UNKNOWNNAME");
    return o->Children(*p);
}

// A null session becomes a QzError, so each operation's catch reports it like any other failure,
// and level stays -1.
SessionPtr WymaganaSesja(const SessionPtr& sesja)
{
    if (!sesja)
        throw QzError("Brak sesji", "EOleException");
    return sesja;
}

// What an operation that failed leaves: the session as it was before the
// operation (its new objects dropped, the objects it changed put back), then
// the objects loaded read again from the database. A failed Save keeps the
// new objects pending, so without this the next Save of the session would
// write them (and fail with them).
void PorzucZmiany(const SessionPtr& sesja, int level)
{
    // A level below 0 means SaveState was never reached (for example the id text was refused
    // first), so there is nothing to restore. Errors here are only logged because this runs inside
    // the callers' catch handlers, and a throw would leave them without returning their status.
    if (!sesja || level < 0)
        return;
    try {
        sesja->RestoreState(level);
        sesja->Resync();
    } catch (...) {
        LogToFile("Nie udało się wycofać zmian sesji: " + DescribeException(std::current_exception()).message);
    }
}

QString BladOpis(std::exception_ptr e)
{
    const ErrorInfo info = DescribeException(e);
    return info.className + ": " + info.message;
}

// A contractor id given as text: only a whole number is taken.
qint64 IdZTekstu(const QString& text)
{
    // An optional sign and 1 to 18 digits: the largest 18-digit number is below the qint64
    // maximum, which has 19 digits, so toLongLong cannot overflow. "+42" gives 42; "", " 42",
    // "4.0" and "42a" throw.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    if (!re.match(text).hasMatch())
        throw QzConvertError("Identyfikator kontrahenta nie jest liczbą całkowitą: \"" + text + "\"");
    return text.toLongLong();
}

// Takes ownership of `given` and destroys the object held before. Handing back the pointer already
// held is a no-op, because reset with that same pointer would delete the object and keep the
// dangling pointer. Passing null just drops the held object.
template <class T>
void Zastap(std::unique_ptr<T>& held, T* given)
{
    if (held.get() != given)
        held.reset(given);
}

}  // namespace

// ---------------------------------------------------------------- TxowAdres

std::shared_ptr<erp::ErpObject> TxowAdres::DodajNowy(const std::shared_ptr<erp::Session>& sesja) const
{
    // Builds a new CDN.Adres in the session from the fields, Dodatkowe included; nothing is saved
    // here, and the caller decides what to do with it.
    erp::ObjectPtr a = WymaganaSesja(sesja)->CreateAny("CDN.Adres");
    a->Set("KodPocztowy", KodPocztowy);
    a->Set("Kraj", Kraj);
    a->Set("Ulica", Ulica);
    a->Set("Miasto", Miasto);
    a->Set("Powiat", Powiat);
    a->Set("Gmina", Gmina);
    a->Set("Wojewodztwo", Wojewodztwo);
    a->Set("NrDomu", NrDomu);
    a->Set("NrLokalu", NrLokalu);
    a->Set("Dodatkowe", Dodatkowe);
    a->Set("Poczta", Poczta);
    return a;
}

// ---------------------------------------------------------------- TxowPrzedstawiciel

TxowPrzedstawiciel::TxowPrzedstawiciel(QObject* parent) : QObject(parent) {}
TxowPrzedstawiciel::~TxowPrzedstawiciel() = default;

void TxowPrzedstawiciel::SetAdres(TxowAdres* a) { Zastap(adres_, a); }
void TxowPrzedstawiciel::SetAdresKor(TxowAdres* a) { Zastap(adresKor_, a); }

// Replaces and destroys any address held before, including one handed over by SetAdres; the
// pointer returned stays valid until the next replacement.
TxowAdres* TxowPrzedstawiciel::UtworzAdres()
{
    adres_ = std::make_unique<TxowAdres>();
    return adres_.get();
}

// Fills the members from a representative line. An address is created only when at least one of
// the seven listed fields is non-empty, so Powiat, Gmina or Wojewodztwo on their own never create
// one. Dodatkowe is not read.
void TxowPrzedstawiciel::PobierzDane(const std::shared_ptr<erp::BusinessObject>& p)
{
    oID = int(p->ID());
    Tytul = Txt(p, "Tytul");
    Plec = Int(p, "Plec");
    Nazwisko = Txt(p, "Nazwisko");
    bool maAdres = false;
    for (const char* f : {"Kraj", "Miasto", "Poczta", "KodPocztowy", "Ulica", "NrDomu", "NrLokalu"})
        maAdres = maAdres || !Txt(p, f).isEmpty();
    if (maAdres) {
        TxowAdres* a = UtworzAdres();
        a->KodPocztowy = Txt(p, "KodPocztowy");
        a->Kraj = Txt(p, "Kraj");
        a->Ulica = Txt(p, "Ulica");
        a->Miasto = Txt(p, "Miasto");
        a->Powiat = Txt(p, "Powiat");
        a->Gmina = Txt(p, "Gmina");
        a->Wojewodztwo = Txt(p, "Wojewodztwo");
        a->NrDomu = Txt(p, "NrDomu");
        a->NrLokalu = Txt(p, "NrLokalu");
        a->Poczta = Txt(p, "Poczta");
    }
    Adres2 = Txt(p, "Adres2");
    Telefon = Txt(p, "Telefon");
    GSM = Txt(p, "GSM");
    Email = Txt(p, "Email");
    Informacje = Int(p, "Informacje");
    // The contractor id is kept as the decimal text of the number; KopiujDane parses it back
    // through IdZTekstu.
    KntID = QString::number(p->Get("KntID").toLongLong());
    Domyslny = Int(p, "Domyslny");
    Mailing = Int(p, "Mailing");
    TelefonSms = Txt(p, "TelefonSms");
}

// Address fields are written only when an address is held; without one, the line's own address
// fields are left as they were. Dodatkowe is never written. A KntID that is not a whole number
// throws QzConvertError partway through, after the earlier fields were already set.
void TxowPrzedstawiciel::KopiujDane(const std::shared_ptr<erp::BusinessObject>& p) const
{
    p->Set("Tytul", Tytul);
    p->Set("Plec", Plec);
    p->Set("Nazwisko", Nazwisko);
    if (const TxowAdres* a = adres_.get()) {
        p->Set("KodPocztowy", a->KodPocztowy);
        p->Set("Kraj", a->Kraj);
        p->Set("Ulica", a->Ulica);
        p->Set("Miasto", a->Miasto);
        p->Set("Powiat", a->Powiat);
        p->Set("Gmina", a->Gmina);
        p->Set("Wojewodztwo", a->Wojewodztwo);
        p->Set("NrDomu", a->NrDomu);
        p->Set("NrLokalu", a->NrLokalu);
        p->Set("Poczta", a->Poczta);
    }
    p->Set("Adres2", Adres2);
    p->Set("Telefon", Telefon);
    p->Set("GSM", GSM);
    p->Set("Email", Email);
    p->Set("Informacje", Informacje);
    p->Set("KntID", IdZTekstu(KntID));
    p->Set("Domyslny", Domyslny);
    p->Set("Mailing", Mailing);
    p->Set("TelefonSms", TelefonSms);
}

// The id text is parsed before SaveState, so a refused id ends with level -1 and nothing to roll
// back. `knt` is set to the contractor as soon as it is found, and it stays set even when a later
// step fails.
int TxowPrzedstawiciel::DodajNowego(const std::shared_ptr<erp::Session>& sesja,
                                    std::shared_ptr<erp::BusinessObject>& knt, QString& status) const
{
    status.clear();
    int level = -1;
    try {
        const qint64 kntId = IdZTekstu(KntID);  // nothing is looked up for an id that is not a number
        level = WymaganaSesja(sesja)->SaveState();
        knt = KontrahentPoId(sesja, kntId);
        BoPtr p = Linie(knt, "Przedstawiciele")->AddNew();
        KopiujDane(p);
        sesja->Save();
        const qint64 id = p->ID();
        status = "000 KnoID=" + QString::number(id);
        return int(id);
    } catch (...) {
        status = "013 Can't modify Knt[ID=" + KntID + "]:" + BladOpis(std::current_exception());
        PorzucZmiany(sesja, level);
        return 0;
    }
}

int TxowPrzedstawiciel::Modyfikuj(const std::shared_ptr<erp::Session>& sesja,
                                  std::shared_ptr<erp::BusinessObject>& knt, QString& status) const
{
    status.clear();
    int level = -1;
    try {
        const qint64 kntId = IdZTekstu(KntID);
        level = WymaganaSesja(sesja)->SaveState();
        knt = KontrahentPoId(sesja, kntId);
        // Picks the existing representative line by the KnO_KnOId filter built from oID.
        BoPtr p = Linie(knt, "Przedstawiciele")->Item("KnO_KnOId=" + QString::number(oID));
        KopiujDane(p);
        sesja->Save();
        const qint64 id = p->ID();
        status = "000 KnoID=" + QString::number(id);
        return int(id);
    } catch (...) {
        status = "013 Can't modify Kno[ID=" + QString::number(oID) + "]:" + BladOpis(std::current_exception());
        PorzucZmiany(sesja, level);
        return 0;
    }
}

// ---------------------------------------------------------------- TxowKontrahent

TxowKontrahent::TxowKontrahent(QObject* parent)
    : Txow(parent),
      przedstawiciele_(std::make_unique<TxowList<TxowPrzedstawiciel>>()),
      atrybuty_(std::make_unique<TxowList<TxowAtrybut>>()),
      odbiorcy_(std::make_unique<TxowList<TxowKontrahent>>())
{
}

TxowKontrahent::~TxowKontrahent() = default;

void TxowKontrahent::SetAdres(TxowAdres* a) { Zastap(adres_, a); }
void TxowKontrahent::SetAdresKor(TxowAdres* a) { Zastap(adresKor_, a); }
void TxowKontrahent::SetPrzedstawiciele(TxowList<TxowPrzedstawiciel>* l) { Zastap(przedstawiciele_, l); }
void TxowKontrahent::SetAtrybuty(TxowList<TxowAtrybut>* l) { Zastap(atrybuty_, l); }
void TxowKontrahent::SetOdbiorcy(TxowList<TxowKontrahent>* l) { Zastap(odbiorcy_, l); }

TxowAdres* TxowKontrahent::UtworzAdres()
{
    adres_ = std::make_unique<TxowAdres>();
    return adres_.get();
}

TxowAdres* TxowKontrahent::UtworzAdresKor()
{
    adresKor_ = std::make_unique<TxowAdres>();
    return adresKor_.get();
}

// Returns false only for a null object; other failures throw to the caller. Representatives,
// attributes and receivers are added to the held lists, and nothing here empties those lists
// first.
bool TxowKontrahent::PobierzDaneKnt(const std::shared_ptr<erp::Session>& sesja,
                                    const std::shared_ptr<erp::BusinessObject>& k, int parentId)
{
    if (!k)
        return false;
    oID = int(k->ID());
    Akronim = Txt(k, "Akronim");
    Nazwa1 = Txt(k, "Nazwa1");
    Nazwa2 = Txt(k, "Nazwa2");
    Nazwa3 = Txt(k, "Nazwa3");
    Nip = Txt(k, "Nip");
    LogToFile("nip,nipe:" + Nip + "," + Txt(k, "NipE"));

    const QVariant adres = k->Get("Adres");
    // The main address is created only when the "Adres" property holds an object; otherwise any
    // address held before is kept.
    if (erp::FromVariant(adres)) {
        TxowAdres* a = UtworzAdres();
        a->KodPocztowy = SubTxt(adres, "KodPocztowy");
        a->Kraj = SubTxt(adres, "Kraj");
        a->Ulica = SubTxt(adres, "Ulica");
        a->Miasto = SubTxt(adres, "Miasto");
        a->Powiat = SubTxt(adres, "Powiat");
        a->Gmina = SubTxt(adres, "Gmina");
        a->Wojewodztwo = SubTxt(adres, "Wojewodztwo");
        a->NrDomu = SubTxt(adres, "NrDomu");
        a->NrLokalu = SubTxt(adres, "NrLokalu");
        a->Dodatkowe = SubTxt(adres, "Dodatkowe");
        a->Poczta = SubTxt(adres, "Poczta");
    }
    Adres2 = Txt(k, "Adres2");

    // The correspondence address is built only from the seven Kor fields, and only when one of
    // them is non-empty.
    bool maKor = false;
    for (const char* f : {"KorKraj", "KorMiasto", "KorPoczta", "KorKodPocztowy", "KorUlica", "KorNrDomu", "KorNrLokalu"})
        maKor = maKor || !Txt(k, f).isEmpty();
    if (maKor) {
        TxowAdres* a = UtworzAdresKor();
        a->Kraj = Txt(k, "KorKraj");
        a->Miasto = Txt(k, "KorMiasto");
        a->Poczta = Txt(k, "KorPoczta");
        a->KodPocztowy = Txt(k, "KorKodPocztowy");
        a->Ulica = Txt(k, "KorUlica");
        a->NrDomu = Txt(k, "KorNrDomu");
        a->NrLokalu = Txt(k, "KorNrLokalu");
    }

    MaxZwloka = Int(k, "MaxZwloka");
    Fax = Txt(k, "Fax");
    Telefon = Txt(k, "Telefon");
    Telefon2 = Txt(k, "Telefon2");
    URL = Txt(k, "URL");
    Email = Txt(k, "Email");
    Opis = Txt(k, "Opis");
    Nieaktywny = Int(k, "Nieaktywny");
    PodatekVAT = Int(k, "PodatekVAT");
    Grupa = Txt(k, "Grupa");
    ZakazDokumentowHaMag = Int(k, "ZakazDokumentowHaMag");
    KrajISO = Txt(k, "KrajISO");
    Informacje = Int(k, "Informacje");

    const auto osoby = Linie(k, "Przedstawiciele");
    for (int i = 0; i < osoby->Count(); ++i)
        przedstawiciele_->Add()->PobierzDane(osoby->Item(i));

    const auto atrybuty = Linie(k, "Atrybuty");
    for (int i = 0; i < atrybuty->Count(); ++i) {
        const BoPtr item = atrybuty->Item(i);
        TxowAtrybut* a = atrybuty_->Add();
        a->DeAId = Int(item, "DeAID");
        a->Kod = Txt(item, "DeAKod");
        a->Wartosc = Txt(item, "WartoscTxt");
    }

    // Receivers are read only at the top level. Each receiver is read with this contractor's oID
    // as its parentId, which is nonzero for a real contractor, so the recursion stops one level
    // down.
    if (parentId == 0) {
        const auto odbiorcy = Linie(k, "Odbiorcy");
        for (int i = 0; i < odbiorcy->Count(); ++i) {
            auto r = std::make_unique<TxowKontrahent>();
            // The receiver line's OdbID becomes the id that PobierzDanePoID looks up.
            r->oID = Int(odbiorcy->Item(i), "OdbID");
            // The receiver is read without its own receivers; what it answers is not examined.
            r->PobierzDanePoID(sesja, oID);
            odbiorcy_->Add(std::move(r));
        }
    }

    OdbiorcaID = Int(k, "OdbiorcaID");
    ZgodaNaEFaktury = Int(k, "ZgodaNaEFaktury");
    Ceny = Int(k, "Ceny");
    // The payment form's name is taken only when the property holds a BusinessObject; otherwise
    // FormaPlatnosci keeps its earlier value.
    if (const auto fpl = std::dynamic_pointer_cast<BusinessObject>(erp::FromVariant(k->Get("FormaPlatnosci"))))
        FormaPlatnosci = Txt(fpl, "Nazwa");

    TerminPlat = Int(k, "TerminPlat");
    LimitKredytu = k->Get("LimitKredytu").toDouble();
    LimitFlag = Int(k, "LimitFlag");
    LimitPrzeterKredytWartosc = k->Get("LimitPrzeterKredytWartosc").toDouble();
    LimitPrzeterKredytFlag = Int(k, "LimitPrzeterKredytFlag");
    return true;
}

// Any exception, from the lookup or from reading, comes back as a plain false, and its reason is
// lost.
bool TxowKontrahent::PobierzDanePoID(const std::shared_ptr<erp::Session>& sesja, int parentId)
{
    try {
        return PobierzDaneKnt(sesja, KontrahentPoId(WymaganaSesja(sesja), oID), parentId);
    } catch (...) {
        return false;
    }
}

// Looks the contractor up by Knt_Kod equal to Akronim, then reads it the same way as the lookup by
// id.
bool TxowKontrahent::PobierzDanePoAkronimie(const std::shared_ptr<erp::Session>& sesja, int parentId)
{
    try {
        const BoPtr k = WymaganaSesja(sesja)->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_Kod", Akronim}});
        return PobierzDaneKnt(sesja, k, parentId);
    } catch (...) {
        return false;
    }
}

// The numbered log lines mark how far the copy got before any exception. A failed payment-form
// lookup is only logged; the object keeps its form and the remaining fields are still written.
void TxowKontrahent::CpyKnt(const std::shared_ptr<erp::BusinessObject>& k) const
{
    LogToFile("CpyKnt:");
    k->Set("Akronim", Akronim);
    k->Set("Nazwa1", Nazwa1);
    k->Set("Nazwa2", Nazwa2);
    k->Set("Nazwa3", Nazwa3);
    if (const TxowAdres* a = adres_.get()) {
        const QVariant adres = k->Get("Adres");
        SetSub(adres, "KodPocztowy", a->KodPocztowy);
        SetSub(adres, "Kraj", a->Kraj);
        SetSub(adres, "Ulica", a->Ulica);
        SetSub(adres, "Miasto", a->Miasto);
        SetSub(adres, "Powiat", a->Powiat);
        SetSub(adres, "Gmina", a->Gmina);
        SetSub(adres, "Wojewodztwo", a->Wojewodztwo);
        SetSub(adres, "NrDomu", a->NrDomu);
        SetSub(adres, "NrLokalu", a->NrLokalu);
        SetSub(adres, "Dodatkowe", a->Dodatkowe);
        SetSub(adres, "Poczta", a->Poczta);
    }
    LogToFile("CpyKnt1");
    k->Set("Adres2", Adres2);
    if (const TxowAdres* a = adresKor_.get()) {
        k->Set("KorKraj", a->Kraj);
        k->Set("KorMiasto", a->Miasto);
        k->Set("KorPoczta", a->Poczta);
        k->Set("KorKodPocztowy", a->KodPocztowy);
        k->Set("KorUlica", a->Ulica);
        k->Set("KorNrDomu", a->NrDomu);
        k->Set("KorNrLokalu", a->NrLokalu);
    }
    LogToFile("CpyKnt2");
    k->Set("MaxZwloka", MaxZwloka);
    k->Set("Fax", Fax);
    k->Set("Telefon", Telefon);
    k->Set("Telefon2", Telefon2);
    k->Set("URL", URL);
    k->Set("Email", Email);
    k->Set("Opis", Opis);
    k->Set("Nieaktywny", Nieaktywny);
    LogToFile("CpyKnt3");
    k->Set("PodatekVAT", PodatekVAT);
    k->Set("Grupa", Grupa);
    k->Set("ZakazDokumentowHaMag", ZakazDokumentowHaMag);
    LogToFile("CpyKnt4");
    k->Set("KrajISO", KrajISO);
    LogToFile("CpyKnt5");
    // For any KrajISO other than "PL", the empty code included, NIPKraj on the NumerNIP sub-object
    // is set before NipE is written.
    if (KrajISO != QLatin1String("PL"))
        SetSub(k->Get("NumerNIP"), "NIPKraj", KrajISO);
    LogToFile("CpyKnt5.1");
    k->Set("NipE", Nip);
    LogToFile("CpyKnt6");
    k->Set("Informacje", Informacje);
    k->Set("OdbiorcaID", OdbiorcaID);
    k->Set("ZgodaNaEFaktury", ZgodaNaEFaktury);
    k->Set("Ceny", Ceny);
    if (!FormaPlatnosci.isEmpty()) {
        try {
            const auto sesja = WymaganaSesja(k->GetSession());
            const BoPtr fpl = sesja->CreateObject("CDN.FormyPlatnosci")->ItemWhere({{"FPl_Nazwa", FormaPlatnosci}});
            k->Set("FormaPlatnosci", erp::ToVariant(fpl));
        } catch (...) {
            LogToFile("CpyKnt7_err: nie przypisano domyślnej formy płatności:\"" + FormaPlatnosci + "\" z powodu:" +
                      DescribeException(std::current_exception()).message);
        }
    }
    k->Set("TerminPlat", TerminPlat);
    k->Set("LimitKredytu", LimitKredytu);
    k->Set("LimitFlag", LimitFlag);
    k->Set("LimitPrzeterKredytWartosc", LimitPrzeterKredytWartosc);
    k->Set("LimitPrzeterKredytFlag", LimitPrzeterKredytFlag);
}

// Runs after CpyKnt, because it reads the Kraj that CpyKnt wrote. An empty country becomes
// "POLSKA", which in any letter case sets KrajISO to PL. A foreign country name is looked up only
// when the current code is not PL, so a foreign name with code PL keeps PL.
void UzupelnijKrajKnt(const std::shared_ptr<erp::BusinessObject>& k, bool logSteps)
{
    const QVariant adres = k->Get("Adres");
    if (SubTxt(adres, "Kraj").toUpper().isEmpty())
        SetSub(adres, "Kraj", QStringLiteral("POLSKA"));
    const QString kraj = SubTxt(adres, "Kraj");
    if (kraj.toUpper() == QLatin1String("POLSKA")) {
        k->Set("KrajISO", QStringLiteral("PL"));
    } else if (Txt(k, "KrajISO").toUpper() != QLatin1String("PL")) {
        // A country not in the list is no error: the contractor keeps the code it has.
        try {
            const auto sesja = WymaganaSesja(k->GetSession());
            const BoPtr kr = sesja->CreateObject("CDN.KrajeZG")->ItemWhere({{"Kra_Nazwa", kraj}});
            const QString kod = Txt(kr, "Kod");
            LogToFile("kr.kod=" + kod);
            k->Set("KrajISO", kod);
        } catch (...) {
            LogToFile("kr.kod: nie znaleziono kraju \"" + kraj + "\" (" +
                      DescribeException(std::current_exception()).message + "), KrajISO bez zmian");
        }
    }

    // The list holds 27 codes. The Export value goes from 0 for PL, to 3 for a code in the list,
    // to 1 for any other code, the empty one included. For example, if the lookup gives "DE", then
    // Export is 3 and NIPKraj is "DE".
    static const QStringList unia = {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "GR", "ES", "IE", "LT",
                                     "LU", "LV", "MT", "NL", "DE", "PT", "RO", "SK", "SI", "SE", "HU", "GB", "IT"};
    const QString kod = Txt(k, "KrajISO").toUpper();
    const QVariant numerNip = k->Get("NumerNIP");
    int eksport;
    const char* przed;
    const char* po;
    if (kod == QLatin1String("PL")) {
        eksport = 0;
        przed = po = "s1";
    } else if (unia.contains(kod)) {
        eksport = 3;
        przed = "s3";
        po = "s4";
    } else {
        eksport = 1;
        przed = "s5";
        po = "s6";
    }
    // The s-markers are logged only when asked, which DodajNowego does and ModyfikujKnt does not.
    if (logSteps)
        LogToFile(QString::fromLatin1(przed));
    k->Set("Export", eksport);
    SetSub(numerNip, "Export", eksport);
    if (logSteps)
        LogToFile(QString::fromLatin1(po));
    SetSub(numerNip, "NIPKraj", kod);
    if (logSteps)
        LogToFile("s7");
}

// CpyKnt runs before UzupelnijKrajKnt, so the country rules override the KrajISO and NIPKraj that
// CpyKnt wrote, and both run before the single Save.
int TxowKontrahent::DodajNowego(const std::shared_ptr<erp::Session>& sesja, std::shared_ptr<erp::BusinessObject>& knt,
                                QString& status) const
{
    status.clear();
    LogToFile(" Add new knt...");
    int level = -1;
    try {
        level = WymaganaSesja(sesja)->SaveState();
        knt = sesja->CreateObject("CDN.Kontrahenci")->AddNew();
        CpyKnt(knt);
        UzupelnijKrajKnt(knt, true);
        sesja->Save();
        const qint64 id = knt->ID();
        status = "000 KntID=" + QString::number(id);
        return int(id);
    } catch (...) {
        status = "009 Can't create Knt:" + BladOpis(std::current_exception());
        PorzucZmiany(sesja, level);
        return 0;
    }
}

int TxowKontrahent::ModyfikujKnt(const std::shared_ptr<erp::Session>& sesja, std::shared_ptr<erp::BusinessObject>& knt,
                                 QString& status) const
{
    status.clear();
    int level = -1;
    try {
        level = WymaganaSesja(sesja)->SaveState();
        // Finds the contractor by the held oID, not by Akronim.
        knt = KontrahentPoId(sesja, oID);
        CpyKnt(knt);
        UzupelnijKrajKnt(knt, false);
        sesja->Save();
        const qint64 id = knt->ID();
        status = "000 KntID=" + QString::number(id);
        return int(id);
    } catch (...) {
        status = "013 Can't modify Knt[ID=" + QString::number(oID) + "]:" + BladOpis(std::current_exception());
        PorzucZmiany(sesja, level);
        return 0;
    }
}

// Adds a receiver line pointing at odbId and marks it as the default only when asked. The status
// and the return value carry the contractor's id, not the id of the new line.
int TxowKontrahent::DodajOdbiorce(const std::shared_ptr<erp::Session>& sesja,
                                  std::shared_ptr<erp::BusinessObject>& knt, int odbId, bool czyUstawicJakoDomyslny,
                                  QString& status) const
{
    status.clear();
    int level = -1;
    try {
        level = WymaganaSesja(sesja)->SaveState();
        knt = KontrahentPoId(sesja, oID);
        const BoPtr odb = Linie(knt, "Odbiorcy")->AddNew();
        odb->Set("OdbID", odbId);
        if (czyUstawicJakoDomyslny)
            odb->Set("Domyslny", 1);
        sesja->Save();
        const qint64 id = knt->ID();
        status = "000 KntID=" + QString::number(id);
        return int(id);
    } catch (...) {
        status = "013 Can't modify Knt[ID=" + QString::number(oID) + "]:" + BladOpis(std::current_exception());
        PorzucZmiany(sesja, level);
        return 0;
    }
}

// ---------------------------------------------------------------- TxowPozycjaDokHaMag

TxowPozycjaDokHaMag::TxowPozycjaDokHaMag(QObject* parent)
    : Txow(parent), atrybuty_(std::make_unique<TxowList<TxowAtrybut>>())
{
}

TxowPozycjaDokHaMag::~TxowPozycjaDokHaMag() = default;

void TxowPozycjaDokHaMag::SetAtrybuty(TxowList<TxowAtrybut>* l) { Zastap(atrybuty_, l); }

// The value is taken as a count of ten-thousandths. The magnitude is negated in unsigned
// arithmetic, so even the most negative value does not overflow. For example, -12345 gives
// "-1.2345" and 5 gives "0.0005".
QString TxowPozycjaDokHaMag::CurrencyToText(TCurrency v)
{
    const bool neg = v < 0;
    const quint64 a = neg ? quint64(0) - quint64(v) : quint64(v);
    return (neg ? QStringLiteral("-") : QString()) + QString::number(a / 10000) + "." +
           QString::number(a % 10000).rightJustified(4, '0');
}

TCurrency TxowPozycjaDokHaMag::CurrencyFromText(const QString& text)
{
    // At most 14 whole digits: the ten-thousandths then fit in 64 bits.
    static const QRegularExpression re(QStringLiteral("^([+-]?)([0-9]{1,14})(?:\\.([0-9]{1,4}))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        throw QzConvertError("'" + text + "' nie jest poprawną kwotą");
    const qint64 whole = m.captured(2).toLongLong();
    // Fraction digits are padded on the right: "-3.5" gives whole 3 and frac "5000", so 35000 and
    // then -35000. A comma, spaces, an exponent or more than four fraction digits are refused, and
    // "-0" gives 0.
    const qint64 frac = m.captured(3).leftJustified(4, '0').toLongLong();
    const qint64 v = whole * 10000 + frac;
    return m.captured(1) == QLatin1String("-") ? -v : v;
}
