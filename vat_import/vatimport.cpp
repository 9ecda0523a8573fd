#include "vat_import/vatimport.h"
#include "vat_import/vatr_format.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/sqlcall.h"
#include "common/writers.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/oledecimal.h"
#include "platform/erp/session.h"

#include <algorithm>
#include <cmath>

TVatImportEngine::TVatImportEngine(TRegulaOdnowy renewal, TPoBledzie afterFailure)
    : odnowa_(renewal), poBledzie_(afterFailure)
{
}

TVatImportEngine::~TVatImportEngine()
{
    try {
        ZatwierdzPaczke();
    } catch (const QzError& e) {
        WriteLog(e.Message());
    }
}

namespace {

double Liczba(const QVariant& v)
{
    return v.userType() == qMetaTypeId<erp::OleDecimal>() ? erp::OleDecimalToDouble(v.value<erp::OleDecimal>())
                                                         : v.toDouble();
}

}  // namespace

void TVatImportEngine::SprawdzElementy(const std::shared_ptr<erp::BusinessObject>& oVat)
{
    if (!oVat)
        return;
    const QVariant elementy = oVat->Get("Elementy");
    const int n = erp::GetProperty(elementy, "Count").toInt();
    for (int i = 0; i < n; ++i) {
        const QVariant el = erp::CallMethod(elementy, "Item", {i});
        const QString blad = SprzecznaStawka(erp::GetProperty(el, "Flaga").toInt(),
                                             Liczba(erp::GetProperty(el, "Stawka")),
                                             Liczba(erp::GetProperty(el, "VAT")));
        if (!blad.isEmpty())
            throw QzError("Błąd: pozycja " + QString::number(i + 1) + " zapisu: " + blad + " - zapis nie został zapisany.",
                          "EVatRateError");
        // Every amount the register is given, whichever importer read it.
        static const struct {
            const char* pole;
            const char* nazwa;
        } kwoty[] = {{"Netto", "kwota netto"}, {"VAT", "kwota VAT"}, {"NettoSys", "kwota netto PLN"},
                     {"VATSys", "kwota VAT PLN"}};
        for (const auto& k : kwoty) {
            const double v = Liczba(erp::GetProperty(el, QString::fromLatin1(k.pole)));
            if (!std::isfinite(v))
                continue;
            const QString grosz = KwotaPonizejGrosza(QString::fromUtf8(k.nazwa), TCurrency(std::llround(v * 10000.0)));
            if (!grosz.isEmpty())
                throw QzError("Błąd: pozycja " + QString::number(i + 1) + " zapisu: " + grosz +
                                  " - zapis nie został zapisany.",
                              "EVatAmountError");
        }
    }
}

void TVatImportEngine::ZachowajNipWpisu(const std::shared_ptr<erp::BusinessObject>& oVat)
{
    std::optional<TTozsamoscDokVat> d;
    d.swap(pytana_);
    if (!oVat || !d || NormalizujNip(d->Nip).isEmpty())
        return;
    // Only the entry of the document that was asked for.
    if (oVat->Get("Dokument").toString() != d->Numer || oVat->Get("Rejestr").toString() != d->Rejestr)
        return;
    QString nipPodmiotu;
    try {
        nipPodmiotu = erp::GetProperty(oVat->Get("Podmiot"), "NipE").toString();
    } catch (const QzError&) {
    }
    if (NormalizujNip(nipPodmiotu).isEmpty())
        oVat->Set("KntNipE", d->Nip);
}

void TVatImportEngine::ZapiszDokument(const std::shared_ptr<erp::BusinessObject>& oVat)
{
    ZachowajNipWpisu(oVat);
    SprawdzElementy(oVat);
    Sesja->Save();
    Zaksiegowany(oVat);
}

void TVatImportEngine::Zaksiegowany(const std::shared_ptr<erp::BusinessObject>& oVat)
{
    if (oVat) {
        bool ok = false;
        const qint64 id = oVat->Get("ID").toLongLong(&ok);
        if (ok && id > 0)
            zrodloIdy_ << id;
    }
    if (SaveInBatches && Sesja->InBatch() && Sesja->Db().BatchOpen())
        ++ksiegowaneWPaczce_;
    else
        Rozliczenie.Zaksiegowano();
}

bool TVatImportEngine::NowyPrzebieg(const QString& zrodlo, const QString& modul)
{
    Rozliczenie.Wyczysc();
    WierszDokumentu = 0;
    pytana_.reset();
    ksiegowaneWPaczce_ = 0;
    zrodloIdy_.clear();
    zrodlo_ = TTozsamoscPliku();
    modul_ = modul;
    if (zrodlo.isEmpty() || modul.isEmpty())
        return true;
    zrodlo_ = TozsamoscPliku(zrodlo);
    if (!zrodlo_.Ok()) {
        Rozliczenie.NieOdczytano("plik \"" + zrodlo + "\"", "nie można odczytać pliku");
        return false;
    }
    if (!DM)
        return true;
    TRejestrImportowPlikow rejestr(DM->AC, modul_);
    QString komunikat;
    if (rejestr.Sprawdz(zrodlo, zrodlo_, QString(), komunikat))
        WriteLog(komunikat.replace(" - nie zostanie zaimportowany ponownie.",
                                   " - zaimportuję tylko dokumenty, których nie ma w rejestrze VAT."));
    return true;
}

bool TVatImportEngine::JuzZaimportowany(const TTozsamoscDokVat& d)
{
    if (!DM)
        return false;
    // The write lock first: the check and the insert that follows are one
    // transaction, so a second program importing the same document waits
    // here instead of booking it a second time.
    ZacznijJednostke();
    pytana_.reset();
    const TZapisVatWRejestrze z = SzukajZapisuVat(DM->AQ, d);
    if (z.Id == 0) {
        pytana_ = d;
        return false;
    }
    const QString gdzie = "w rejestrze \"" + d.Rejestr + "\"" +
                          (z.Kiedy.isValid() ? " od " + z.Kiedy.toString("yyyy-MM-dd HH:mm:ss") : QString());
    if (z.InneBrutto) {
        const QString powod = PowodInnegoBrutto(d, z, gdzie);
        WriteLog("Dokument \"" + d.Numer + "\" (NIP \"" + d.Nip + "\") " + powod);
        OdrzucDokument(d.Numer, powod);
        return true;
    }
    zrodloIdy_ << z.Id;
    WriteLog("Dokument \"" + d.Numer + "\" (NIP \"" + d.Nip + "\") już zaimportowany " + gdzie + " - pomijam");
    Rozliczenie.JuzByl("dokument " + d.Numer, gdzie, WierszDokumentu);
    return true;
}

namespace {

// A tax id without the country prefix of a foreign one: an entry keeps the
// number its contractor keeps, which may be either.
QString BezPrefiksu(const QString& nip)
{
    return nip.size() > 2 && nip[0].isLetter() && nip[1].isLetter() ? nip.mid(2) : nip;
}

qint64 Grosze(double kwota)
{
    return std::llround(kwota * 100.0);
}

}  // namespace

TZapisVatWRejestrze SzukajZapisuVat(TAdoQuery& q, const TTozsamoscDokVat& d, int typ)
{
    const QString nip = BezPrefiksu(NormalizujNip(d.Nip));
    // Candidates by register and number (both bound); the tax id in its
    // normal form, the date and the gross then decide, whatever form the
    // entry keeps them in.
    QStringList sql = {" SELECT VaN_VaNID, VaN_KntNipE, VaN_DataWys, VaN_RazemBrutto, VaN_TS_Zal, Knt_Nip, Knt_NipE, Knt_Kod, ",
                       "        (select count(*) from CDN.Kontrahenci k2 where k2.Knt_Kod = :kod) as KodZnany ",
                       "   FROM CDN.VatNag left join CDN.Kontrahenci on Knt_KntId = VaN_PodID and VaN_PodmiotTyp = 1 ",
                       "  where VaN_Rejestr=:rej and VaN_Dokument=:dok "};
    if (typ != 0)
        sql << "    and VaN_Typ=:typ ";
    PrepareSql(q, sql, {{"rej", d.Rejestr}, {"dok", d.Numer}, {"kod", d.KodPodmiotu}});
    if (typ != 0)
        q.SetParam("typ", typ);
    q.Open();
    TZapisVatWRejestrze inny;
    for (q.First(); !q.Eof(); q.Next()) {
        QString wpis = NormalizujNip(q.AsString("VaN_KntNipE"));
        if (wpis.isEmpty())
            wpis = NormalizujNip(q.AsString("Knt_NipE"));
        if (wpis.isEmpty())
            wpis = NormalizujNip(q.AsString("Knt_Nip"));
        if (!wpis.isEmpty() && BezPrefiksu(wpis) != nip)
            continue;
        if (q.AsDateTime("VaN_DataWys").date() != d.DataWys)
            continue;
        // Only a code the company knows tells parties apart: a document whose
        // code names no contractor is booked on the one without data.
        if (!d.KodPodmiotu.isEmpty() && q.AsInteger("KodZnany") > 0) {
            const QString kod = q.AsString("Knt_Kod");
            if (!kod.isEmpty() && kod != QLatin1String("!NIEOKREŚLONY!") &&
                kod.compare(d.KodPodmiotu, Qt::CaseInsensitive) != 0)
                continue;
        }
        TZapisVatWRejestrze z;
        z.Id = q.Value("VaN_VaNID").toLongLong();
        z.Brutto = q.AsFloat("VaN_RazemBrutto");
        z.Kiedy = q.AsDateTime("VaN_TS_Zal");
        if (Grosze(z.Brutto) == Grosze(d.Brutto)) {
            q.Close();
            return z;
        }
        if (inny.Id == 0) {
            z.InneBrutto = true;
            inny = z;
        }
    }
    q.Close();
    return inny;
}

QString PowodInnegoBrutto(const TTozsamoscDokVat& d, const TZapisVatWRejestrze& z, const QString& gdzie)
{
    return "jest już " + gdzie + " z kwotą brutto " + QString::number(z.Brutto, 'f', 2) +
           ", a importowany ma brutto " + QString::number(d.Brutto, 'f', 2) +
           " - nie zostanie zaimportowany ponownie; popraw zapis w Optimie";
}

void TVatImportEngine::ZacznijJednostke()
{
    if (SaveInBatches && Sesja && Sesja->InBatch())
        Sesja->Db().BeginBatch();
}

bool TVatImportEngine::ZatwierdzDokument()
{
    try {
        ZatwierdzPaczke();
        return true;
    } catch (const QzError& e) {
        // Refused by the failed commit (Cofnieto); a full disk or a company
        // held by another program ends the run.
        if (BladZatrzymujePrace(e))
            throw;
        OdnowSesje();
        return false;
    }
}

void TVatImportEngine::OdrzucDokument(const QString& numer, const QString& powod)
{
    Rozliczenie.Odrzucono("dokument " + (numer.isEmpty() ? QString("bez numeru") : "\"" + numer + "\""), powod,
                          WierszDokumentu);
}

void TVatImportEngine::ZapiszZrodlo()
{
    if (!zrodlo_.Ok() || !DM || zrodloIdy_.isEmpty())
        return;
    TRejestrImportowPlikow rejestr(DM->AC, modul_);
    ZacznijJednostke();
    if (rejestr.Zaimportowany(zrodlo_))
        return;
    QList<TObiektImportu> obiekty;
    for (qint64 id : std::as_const(zrodloIdy_))
        obiekty.append({"CDN.VatNag", "VaN_VaNID", id});
    rejestr.ZapiszRazem(
        zrodlo_, QString(), [] { return true; },
        [this] { return QString::number(zrodloIdy_.size()) + " dok. VAT"; }, [&obiekty] { return obiekty; });
}

void TVatImportEngine::Wypisz(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    if (LogToProgramLog)
        LogLinesToFile(lines);
    if (OnMemo)
        for (const QString& l : lines)
            OnMemo(l);
}

void TVatImportEngine::ZatwierdzPaczke()
{
    dokumentowPaczki_ = 0;
    QStringList held;
    held.swap(wstrzymane_);
    try {
        // Through the sessions renewed inside the batch first: the current
        // one may not have touched the database yet (a run stopped right
        // after a renewal), and a failed commit must reach the log.
        for (const auto& s : std::as_const(sesjePaczki_))
            s->CommitBatch();
        if (Sesja)
            Sesja->CommitBatch();
    } catch (const QzError& e) {
        // The batch's documents were not counted as booked yet; the
        // batches committed before this one stay booked.
        Rozliczenie.Cofnieto(ksiegowaneWPaczce_, "nie udało się zatwierdzić paczki dokumentów: " + e.Message());
        ksiegowaneWPaczce_ = 0;
        for (QString& l : held)
            l.prepend("(wycofano) ");
        held.prepend("Nie udało się zatwierdzić zapisanych dokumentów - poniższe zmiany wycofano. Opis: \"" +
                     e.Message() + "\"");
        sesjePaczki_.clear();
        Wypisz(held);
        throw;
    }
    sesjePaczki_.clear();
    if (ksiegowaneWPaczce_ > 0)
        Rozliczenie.Zaksiegowano(ksiegowaneWPaczce_);
    ksiegowaneWPaczce_ = 0;
    Wypisz(held);
}

void TVatImportEngine::PrzebiegWPaczce(const std::function<void()>& przebieg)
{
    try {
        przebieg();
    } catch (...) {
        try {
            ZatwierdzPaczke();
        } catch (const QzError& e) {
            WriteLog(e.Message());
        }
        throw;
    }
    if (!Rozliczenie.Przerwany()) {
        try {
            ZapiszZrodlo();
        } catch (const QzError& e) {
            WriteLog("Nie udało się zapisać pliku w rejestrze importów (dokumenty pozostają): " + e.Message());
        }
    }
    ZatwierdzPaczke();
}

void TVatImportEngine::WriteLog(const QString& text)
{
    // Held while the batch's transaction is open (or lines of it wait): a
    // line logged after the commit (a later step of the window) goes out at once.
    if (Sesja && Sesja->InBatch() && (Sesja->Db().BatchOpen() || !wstrzymane_.isEmpty())) {
        wstrzymane_ << text;
        return;
    }
    Wypisz({text});
}

void TVatImportEngine::MemoOnly(const QString& text)
{
    if (OnMemo)
        OnMemo(text);
}

bool TVatImportEngine::BladPolaczenia(const QString& opis)
{
    return opis.contains("ConnectionWrite (send())") || opis.contains("Błąd połączenia");
}

void TVatImportEngine::Pump()
{
    if (OnPump)
        OnPump();
}

void TVatImportEngine::Progress(int position, int maximum)
{
    if (OnProgress)
        OnProgress(position, maximum);
}

void TVatImportEngine::TakeLoginFromContext()
{
    login_.reset();
    if (OptimaObj)
        login_ = std::dynamic_pointer_cast<erp::Login>(OptimaObj->Login());
    if (!login_)
        throw QzError("Brak sesji Optimy: nie można otworzyć sesji importu", "EOleException");
}

void TVatImportEngine::OdnowSesje()
{
    PuscObiektySesji();
    ZatwierdzPaczke();
    NowaSesja();
}

void TVatImportEngine::NowaSesja()
{
    trzymane_.clear();
    RejestryVat.reset();
    Kontrahenci.reset();
    FormyPlatnosciKol.reset();
    Sesja.reset();
    if (!login_)
        throw QzError("Brak sesji Optimy: nie można otworzyć sesji importu", "EOleException");
    Sesja = login_->CreateSession();
    if (SaveInBatches)
        Sesja->BeginBatch();
    RejestryVat = Sesja->CreateObject("CDN.RejestryVat");
    Kontrahenci = Sesja->CreateObject("CDN.Kontrahenci");
    FormyPlatnosciKol = Sesja->CreateObject("CDN.FormyPlatnosci");
}

void TVatImportEngine::NoweKolekcje()
{
    RejestryVat = Sesja->CreateObject("CDN.RejestryVat");
    Kontrahenci = Sesja->CreateObject("CDN.Kontrahenci");
}

bool TVatImportEngine::OdnowWgReguly(int indeks, const QString& logLine)
{
    ++dokumentowPaczki_;
    if (!odnowa_.CzyOdnowic(indeks))
        return false;
    if (!logLine.isEmpty())
        WriteLog(logLine);
    Pump();
    if (Sesja)
        Sesja->Save();
    if (SaveInBatches && Sesja && dokumentowPaczki_ < DokumentowNaPaczke) {
        // The batch goes on in the new session; the old one (its objects
        // saved) waits for the commit.
        PuscObiektySesji();
        sesjePaczki_ << Sesja;
        NowaSesja();
        return true;
    }
    OdnowSesje();
    return true;
}

std::shared_ptr<erp::BusinessObject> TVatImportEngine::Trzymaj(std::shared_ptr<erp::BusinessObject> o)
{
    if (o && !trzymane_.contains(o))
        trzymane_ << o;
    return o;
}

TPodmiotImportu TVatImportEngine::PodmiotWFirmie(const TDanePodmiotu& d)
{
    if (!DM)
        return {};
    TPodmiotImportu p = SzukajPodmiotuImportu(DM->AQ, d);
    if (p.Odmowiony())
        throw QzError(p.Odmowa, "EVatImportError");
    return p;
}

bool TVatImportEngine::PodmiotZnany(const QString& nip)
{
    nieDodany_ = {};
    if (NormalizujNip(nip).isEmpty() || !DM)
        return false;
    // A party refused (held only by an inactive contractor) is not added
    // either: the entry's own step (Podmiot) refuses the document, after its
    // identity was asked, so a document booked before stays "already there".
    const TPodmiotImportu p = SzukajPodmiotuImportu(DM->AQ, TDanePodmiotu::PoNip(nip));
    return p.Znaleziony() || p.Odmowiony();
}

void TVatImportEngine::NieDodano(const QStringList& nipy, const QString& powod)
{
    nieDodany_ = {};
    for (const QString& n : nipy)
        if (!NormalizujNip(n).isEmpty())
            nieDodany_.nipy << NormalizujNip(n);
    nieDodany_.powod = powod;
}

std::shared_ptr<erp::BusinessObject> TVatImportEngine::Podmiot(const QString& nip)
{
    // The rule that decided whether to add the contractor books the entry:
    // one look-up, over the contractors the company holds now.
    if (!NormalizujNip(nip).isEmpty()) {
        if (const TPodmiotImportu p = PodmiotWFirmie(TDanePodmiotu::PoNip(nip)); p.Znaleziony())
            return Trzymaj(Kontrahenci->ItemWhere({{"Knt_KntId", p.Id}}));
        // The contractor this document was to get could not be added: the
        // document is refused with why, never booked on the one without data.
        if (nieDodany_.nipy.contains(NormalizujNip(nip))) {
            const QString powod = nieDodany_.powod;
            nieDodany_ = {};
            throw QzError(powod, "EVatImportError");
        }
    }
    return Trzymaj(Kontrahenci->Item("Knt_Kod='!NIEOKREŚLONY!'"));
}

std::shared_ptr<erp::BusinessObject> TVatImportEngine::PodmiotPoKodzie(const QString& kod)
{
    if (!kod.trimmed().isEmpty())
        if (const TPodmiotImportu p = PodmiotWFirmie(TDanePodmiotu::PoKodzie(kod)); p.Znaleziony())
            return Trzymaj(Kontrahenci->ItemWhere({{"Knt_KntId", p.Id}}));
    WriteLog("Brak w Optimie kontrahenta o kodzie \"" + kod + "\" - dokument otrzyma kontrahenta \"!NIEOKREŚLONY!\"");
    return Trzymaj(Kontrahenci->Item("Knt_Kod='!NIEOKREŚLONY!'"));
}

std::shared_ptr<erp::BusinessObject> TVatImportEngine::FormaPlatnosci(const QString& zrodlowa,
                                                                      const TMapaPlatnosci& mapa)
{
    const QString forma = mapa.FormaDla(zrodlowa, [this](const QString& l) { WriteLog(l); });
    return Trzymaj(FormyPlatnosciKol->ItemWhere({{"FPl_Nazwa", forma}}));
}

void TVatImportEngine::PoBledzieDokumentu(const QString& numer, const QString& opis,
                                          const QList<std::shared_ptr<erp::BusinessObject>>& nieudane,
                                          const QString& wciecie, const QStringList& dalszeLinie)
{
    // A company held by another program, a full or failing disk: no later
    // document would fare better, so the run ends here with that error.
    // The document is not refused: the stop settles it with every document
    // read and not booked (a batch whose commit failed counted its own back
    // already, and the document would be counted twice).
    // The PetroRetail/Lotos import stops on a lost connection by its own
    // rule, which also knows where to take the file up again: a company gone
    // from under the run is one.
    const bool wlasnyStop = poBledzie_ == TPoBledzie::StopPrzyBledziePolaczenia && BladPolaczenia(opis);
    const bool zatrzymuje = !wlasnyStop && BiezacyBladZatrzymujePrace();
    if (!zatrzymuje)
        OdrzucDokument(numer, opis);
    pytana_.reset();
    // The failed entry (and a contractor made for it) would otherwise ride
    // along with the next Save of this session.
    if (Sesja)
        for (const auto& o : nieudane)
            if (o) {
                try {
                    Sesja->RemoveObject(o);
                } catch (...) {
                }
            }
    if (zatrzymuje)
        throw;
    WriteLog(VatLog::NieUdaloSie(numer, opis, wciecie));
    for (const QString& l : dalszeLinie)
        WriteLog(l);
    switch (poBledzie_) {
    case TPoBledzie::NoweKolekcje:
        NoweKolekcje();
        break;
    case TPoBledzie::OdnowSesje:
    case TPoBledzie::StopPrzyBledziePolaczenia:
        if (poBledzie_ == TPoBledzie::StopPrzyBledziePolaczenia && BladPolaczenia(opis)) {
            STOPFLAGA = 1;
            PrzerwanoPrzezBladPolaczenia = true;
            return;
        }
        OdnowSesje();
        break;
    }
}

bool TVatImportEngine::DodajKnt(const std::shared_ptr<erp::Collection>& ListaPodmiotow, const QString& akronim,
                                const QString& Nazwa, const QString& nip, const QString& ulica, const QString& Dom,
                                const QString& Lokal, const QString& Kodp, const QString& Miasto,
                                const QString& telefon, const QString& tel2, const QString& email)
{
    return DodajKnt(ListaPodmiotow, akronim, Nazwa, nip, ulica, Dom, Lokal, Kodp, Miasto, Miasto, telefon, tel2,
                    email);
}

bool TVatImportEngine::DodajKnt(const std::shared_ptr<erp::Collection>& ListaPodmiotow, const QString& akronim,
                                const QString& Nazwa, const QString& nip, const QString& ulica, const QString& Dom,
                                const QString& Lokal, const QString& Kodp, const QString& Miasto,
                                const QString& poczta, const QString& telefon, const QString& tel2,
                                const QString& email)
{
    try {
        const auto knt = std::dynamic_pointer_cast<erp::BusinessObject>(erp::FromVariant(NowyKontrahent(
            erp::ToVariant(ListaPodmiotow),
            {akronim, Nazwa, nip, QString(), ulica, Dom, Lokal, Kodp, Miasto, poczta, telefon, tel2, email, QString(), false})));
        // The session that holds the new contractor saves it; the context's
        // session would not, and the entry of the same document would get the
        // fall-back contractor.
        const std::shared_ptr<erp::Session> sesja = knt->GetSession();
        if (!sesja)
            return false;
        sesja->Save();
        sesja->Resync();
        return true;
    } catch (...) {
        return false;
    }
}

bool TVatImportEngine::UtworzKontrahenta(const QString& nazwa, const QString& kod, QString& nip,
                                         const TWypelnijKnt& wypelnij, const QString& przedZapisem,
                                         const std::function<void()>& poBledzie)
{
    // Without a tax id there is nothing to tell one contractor from another:
    // the document gets the contractor without data instead of a new "VAT".
    if (nip.isEmpty())
        return false;
    if (!NipKontrahentaPoprawny(nip))
        throw QzError("Błędny NIP kontrahenta \"" + nip + "\" - kontrahent nie zostanie dodany, dokument odrzucono.",
                      "EVatImportError");
    // A tax id held by an inactive contractor, a code another contractor
    // holds: nothing is added, and the document is refused naming it
    // (Podmiot), never booked elsewhere.
    const QString nipPliku = nip;
    if (DM)
        if (const QString przeszkoda = PrzeszkodaNowegoKontrahenta(DM->AQ, kod, nip); !przeszkoda.isEmpty()) {
            WriteLog("Kontrahent nie zostanie dodany: " + przeszkoda);
            NieDodano({nipPliku}, przeszkoda);
            return false;
        }
    std::shared_ptr<erp::BusinessObject> knt;
    QString prefiks;
    try {
        knt = Kontrahenci->AddNew();
        prefiks = wypelnij(knt, nip);
        if (!przedZapisem.isEmpty())
            WriteLog(przedZapisem);
        Sesja->SaveState();
        Sesja->Save();
        WriteLog(VatLog::DodanoKontrahenta(nazwa, prefiks, nip, kod));
        return true;
    } catch (const QzError& e) {
        if (BladZatrzymujePrace(e) &&
            !(poBledzie_ == TPoBledzie::StopPrzyBledziePolaczenia && BladPolaczenia(e.Message()))) {
            if (knt)
                Sesja->RemoveObject(knt);
            throw;
        }
        WriteLog(VatLog::BladKontrahenta(nazwa, prefiks, nip, kod, e.Message()));
        if (poBledzie)
            poBledzie();
        const QString nipDodawany = nip;
        if (poBledzie_ == TPoBledzie::StopPrzyBledziePolaczenia && BladPolaczenia(e.Message())) {
            STOPFLAGA = 1;
            PrzerwanoPrzezBladPolaczenia = true;
            return false;
        }
        if (knt)
            Sesja->RemoveObject(knt);
        Sesja->RestoreState(0);
        OdnowSesje();
        // The database's text stays in the log line above; the document is
        // refused (Podmiot), not booked on the contractor without data.
        NieDodano({nipPliku, nipDodawany, prefiks + nipDodawany},
                  "nie udało się dodać kontrahenta " + OpisKontrahenta(kod, prefiks + nipDodawany) +
                      " - dokument odrzucono");
        return false;
    }
}

bool TVatImportEngine::PominDokument(const QString& numer)
{
    if (SkipToDoc.isEmpty())
        return false;
    if (numer != SkipToDoc) {
        WriteLog("Pomijam dokument \"" + numer + "\"");
        return true;
    }
    SkipToDoc.clear();
    return false;
}

bool TVatImportEngine::KoniecPodczasPomijania()
{
    if (SkipToDoc.isEmpty())
        return false;
    WriteLog("Nie ma więcej dokumentów.");
    return true;
}

std::shared_ptr<erp::BusinessObject> TVatImportEngine::Kategoria(const QString& kodSzczegol)
{
    if (!Sesja)
        throw QzError("Brak sesji importu", "EOleException");
    return Sesja->CreateObject("CDN.Kategorie")->ItemWhere({{"Kat_KodSzczegol", kodSzczegol}});
}

bool TVatImportEngine::JestKategoria(const QString& kodSzczegol, int typ)
{
    return DM && SzukajKategorii(DM->AQ, kodSzczegol, typ);
}

bool NipKontrahentaPoprawny(const QString& nip)
{
    QString s;
    for (QChar c : nip) {
        if (c == u' ' || c == u'-')
            continue;
        if (c.unicode() >= 128 || !c.isLetterOrNumber())
            return false;
        s += c.toUpper();
    }
    if (std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.isDigit(); }))
        return s.size() >= 8 && s.size() <= 12;
    if (s.size() < 4 || s.size() > 14 || !s[0].isLetter() || !s[1].isLetter())
        return false;
    for (QChar c : QStringView(s).mid(2))
        if (c.isDigit())
            return true;
    return false;
}

QString UstawNipKontrahenta(const std::shared_ptr<erp::BusinessObject>& knt, QString& nip)
{
    if (nip.size() <= 2)
        return QString();
    if (nip[0] < QChar(':')) {
        knt->Set("NipE", nip);
        return QString();
    }
    const QString prefix = nip.left(2);
    const QString rest = nip.mid(2, 99);
    erp::CallMethod(knt->Get("NumerNIP"), "UstawNIP", {prefix, rest, 0});
    nip = rest;
    return prefix;
}
