#include "cash/postings/dekret.h"
#include "platform/erp/grosze.h"
#include "platform/db/dberror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/jednostkapracy.h"

#include "core/codepages.h"
#include "core/datyczas.h"
#include "core/log.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/podmiotimportu.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "platform/erp/businessobject.h"
#include "platform/erp/collection.h"
#include "platform/erp/dblink.h"
#include "platform/erp/session.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

const QString kPusty = QStringLiteral("Ten plik jest pusty. ... z pustego i Salomon nie naleje...");

namespace {

bool SameCyfry(const QString& s, int n)
{
    if (s.size() != n)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

std::shared_ptr<erp::Session> SesjaErp(const erp::ObjectPtr& sesja)
{
    auto s = std::dynamic_pointer_cast<erp::Session>(sesja);
    if (!s)
        throw QzError(QStringLiteral("Brak sesji Optimy"), "EOleException");
    return s;
}

}  // namespace

QString DzienBezKresek(const QDate& d)
{
    // QDate::toString parses its format and asks the locale's calendar on
    // every call: once per line of a posting.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return d.toString(QStringLiteral("yyyyMMdd"));
    return TekstDatyCzasu(d).left(10).remove(u'-');
}

QString NazwaBezRozszerzenia(const QString& path)
{
    QString n = path;
    const int slash = qMax(n.lastIndexOf(u'/'), n.lastIndexOf(u'\\'));
    if (slash >= 0)
        n = n.mid(slash + 1);
    const int dot = n.indexOf(u'.');
    return dot >= 0 ? n.left(dot) : n;
}

namespace {
// The usual amount of a file, [+-]digits[.digits] with at most four decimals
// and fifteen integer digits, read straight into units: exact, and without
// the cost of a floating-point conversion per field. Null for any other form
// (and beyond the amount range).
std::optional<TCurrency> KwotaProsta(const QString& t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool minus = false;
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        minus = t[i++] == u'-';
    quint64 calosc = 0;
    int cyfry = 0, ulamek = 0;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') {
        if (++cyfry > 15)
            return std::nullopt;
        calosc = calosc * 10 + quint64(t[i++].unicode() - u'0');
    }
    quint64 czesc = 0;
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            if (++ulamek > 4)
                return std::nullopt;
            czesc = czesc * 10 + quint64(t[i++].unicode() - u'0');
        }
    }
    if (i != n || cyfry + ulamek == 0)
        return std::nullopt;
    for (int k = ulamek; k < 4; ++k)
        czesc *= 10;
    const quint64 jednostki = calosc * 10000 + czesc;
    if (jednostki > 9000000000000000000ULL)
        return std::nullopt;  // out of range: the general reading reports it
    return minus ? -TCurrency(jednostki) : TCurrency(jednostki);
}
}  // namespace

TCurrency KwotaZTekstu(const QString& text)
{
    const QString t = text.trimmed().replace(u',', u'.');
    if (const std::optional<TCurrency> k = KwotaProsta(t))
        return *k;
    const double v = StrToFloat(t, FmtDot);
    if (!std::isfinite(v) || std::fabs(v) > 9.0e14)
        throw QzConvertError("'" + text + "' nie jest poprawną liczbą");
    return TCurrency(std::llround(v * 10000.0));
}

TCurrency KwotaPolaDekretu(const QString& pole, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        throw QzConvertError("pole " + pole + " jest puste");
    TCurrency k = 0;
    try {
        k = KwotaZTekstu(t);
    } catch (const QzError&) {
        throw QzConvertError("pole " + pole + ": '" + t + "' nie jest poprawną liczbą");
    }
    if (CzescGrosza(t, k))
        throw QzConvertError("pole " + pole + ": '" + t +
                             "' ma część grosza - księgi prowadzi się w pełnych groszach, kwoty nie zaokrąglam");
    return k;
}

QString KwotaNaTekst(TCurrency value)
{
    // Written from the right into a buffer of its own: every line of a
    // converted file has its amount written, and the number texts, the
    // padding and the joins made a handful of strings per amount.
    const bool neg = value < 0;
    quint64 a = neg ? quint64(-(value + 1)) + 1 : quint64(value);
    char16_t buf[32];
    char16_t* const end = buf + 32;
    char16_t* p = end;
    quint64 frac = a % 10000;
    a /= 10000;
    int cyfryUlamka = 4;
    while (cyfryUlamka > 2 && frac % 10 == 0) {
        frac /= 10;
        --cyfryUlamka;
    }
    for (int i = 0; i < cyfryUlamka; ++i, frac /= 10)
        *--p = char16_t(u'0' + frac % 10);
    *--p = u'.';
    do {
        *--p = char16_t(u'0' + a % 10);
        a /= 10;
    } while (a != 0);
    if (neg)
        *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), end - p);
}

TZrodloDekretu ZrodloDekretu(const QString& linia)
{
    const QString u = linia.toUpper();
    TZrodloDekretu z;
    int y = 0, m = 5, d = 8;
    if (u.startsWith("CLHF")) {
        y = 4, m = 8, d = 10;
    } else if (u.startsWith("GL")) {
        y = 2, m = 6, d = 8;
        z.rodzaj = 2;
    } else if (u.startsWith("DEKRET")) {
        y = 7, m = 12, d = 15;
    }
    const QString t = linia.mid(y, 4) + linia.mid(m, 2) + linia.mid(d, 2);
    if (t.size() != 8)
        throw QzConvertError("'" + t + "' nie jest poprawną datą");
    z.data = DateFromYYYYMMDD(t);
    // A year before 1900 is no posting's year: a date cut short ("0026").
    if (!z.data.isValid() || z.data.year() < kNajwczesniejszyRok)
        throw QzConvertError("'" + t + "' nie jest poprawną datą");
    return z;
}

QStringList PolaLinii(const QString& linia)
{
    // One buffer for every line of the thread: a fresh one would make and
    // free its 255 texts per line (twice per line of a posting). Only the
    // fields this line filled (1 to n) are taken; a field of an earlier line
    // beyond them is never read, and one taken into a list keeps its own
    // text when the buffer is written again.
    thread_local TSplitFields bufor;
    static const QString przecinek = QStringLiteral(",");
    const int n = SplitDelimited(linia, przecinek, bufor, true);
    QStringList pola;
    pola.reserve(n);
    for (int i = 1; i <= n; ++i)
        pola << bufor[i];
    return pola;
}

TOdwolanieKnt OdwolanieKontrahenta(const QString& konto)
{
    TOdwolanieKnt r;
    const QString ogon = konto.mid(4).trimmed();
    if (SameCyfry(ogon, 13)) {
        r.ean = ogon;
        return r;
    }
    const QString nip = QString(ogon).remove(u'-');
    if (SameCyfry(nip, 10) && NipCheckDigit(nip) == nip[9])
        r.nip = nip;
    return r;
}

QString ZlozLinie(const QStringList& pola)
{
    const int n = pola.size() > 7 ? 8 : 7;
    QString s;
    for (int i = 0; i < n; ++i)
        s += pola.value(i) + u',';
    return s;
}

TTozsamoscPliku TozsamoscDekretu(const QString& plik)
{
    QStringList linie;
    TZrodloDekretu zrodlo;
    try {
        linie = WczytajLinie8bit(plik);
        if (linie.size() < 2)
            return {};
        zrodlo = ZrodloDekretu(linie[0]);
    } catch (const QzError&) {
        return {};
    }
    QStringList pozycje;
    for (int i = 1; i < linie.size(); ++i)
        if (!linie[i].trimmed().isEmpty())
            pozycje << PolaLinii(linie[i]).join(QChar(0x1f));
    if (pozycje.isEmpty())
        return {};
    pozycje.sort();
    TTozsamoscPliku t = TozsamoscZrodla("dekret " + QString::number(zrodlo.rodzaj) + " " +
                                        zrodlo.data.toString(Qt::ISODate) + "\n" + pozycje.join(u'\n'));
    t.Nazwa = QFileInfo(plik).fileName();
    return t;
}

TZapisDekretu ZapisZLinii(const QStringList& pola)
{
    TZapisDekretu z;
    z.kontoWn = pola.value(0);
    z.kontoMa = pola.value(1);
    z.kwota = KwotaPolaDekretu(QStringLiteral("kwota"), pola.value(2));
    z.opis = pola.value(3);
    z.waluta = pola.value(4);
    const QString kurs = pola.value(5).trimmed().replace(u',', u'.');
    const std::optional<TCurrency> kursProsty = KwotaProsta(kurs);
    z.kurs = kursProsty ? KwotaNaDouble(*kursProsty) : StrToFloat(kurs, FmtDot);
    z.kwotaWal = KwotaPolaDekretu(QStringLiteral("kwota w walucie"), pola.value(6));
    if (pola.size() > 7) {
        try {
            z.termin = DateFromYYYYMMDD(pola.value(7));
        } catch (const QzError& e) {
            throw QzConvertError("pole termin: " + e.Message());
        }
    }
    return z;
}

// ---------------------------------------------------------------------------

QString TIndeksKont::Klucz(const QString& numer)
{
    QString k = numer;
    while (!k.isEmpty() && k.back() == u' ')
        k.chop(1);
    return k.toLower();
}

void TIndeksKont::Dodaj(const TKonto& k)
{
    const int i = int(konta_.size());
    konta_ << k;
    poNumerze_[Klucz(k.numer)] << i;
    if (k.slownikId > 0)
        poSlowniku_[qMakePair(k.parId, k.slownikId)] << i;
}

void TIndeksKont::Wczytaj()
{
    TAdoQuery& t = DM->atKonta;
    // The last read of any index is marked in the table's remembered values:
    // the mark is gone once a row of the chart is written (or another
    // program commits), and names another read once another index (or this
    // one, of another database) read the chart. Taken before the read.
    static quint64 odczyty = 0;
    const QString znak = QStringLiteral("TIndeksKont::Wczytaj");
    QHash<QString, QVariant>* pamiec = DM->AC.TableCache(QStringLiteral("CDN.Konta"));
    if (odczyt_ != 0 && pamiec && t.Active() && pamiec->value(znak).toULongLong() == odczyt_)
        return;
    odczyt_ = 0;
    konta_.clear();
    poNumerze_.clear();
    poSlowniku_.clear();
    if (t.Active())
        t.Requery();
    else
        t.Open();
    const bool filtered = t.Filtered();
    t.SetFiltered(false);
    // The column names made once, not as new texts for every account.
    static const QString cId = QStringLiteral("Acc_AccId"), cOob = QStringLiteral("Acc_OObId"),
                         cPar = QStringLiteral("Acc_ParId"), cSlId = QStringLiteral("Acc_SlownikId"),
                         cSlTyp = QStringLiteral("Acc_SlownikTyp"), cNumer = QStringLiteral("Acc_Numer");
    for (t.First(); !t.Eof(); t.Next()) {
        TKonto k;
        k.id = t.Value(cId).toLongLong();
        k.oobId = t.Value(cOob).toLongLong();
        k.parId = t.IsNull(cPar) ? 0 : t.Value(cPar).toLongLong();
        k.slownikId = t.IsNull(cSlId) ? 0 : t.Value(cSlId).toLongLong();
        k.slownikTyp = t.AsInteger(cSlTyp);
        k.numer = t.AsString(cNumer);
        Dodaj(k);
    }
    t.SetFiltered(filtered);
    if (pamiec) {
        odczyt_ = ++odczyty;
        pamiec->insert(znak, odczyt_);
    }
}

const TKonto* TIndeksKont::WRoku(qint64 oobId, const QString& numer) const
{
    const auto it = poNumerze_.constFind(Klucz(numer));
    if (it == poNumerze_.cend())
        return nullptr;
    for (int i : *it)
        if (konta_[i].oobId == oobId)
            return &konta_[i];
    return nullptr;
}

const TKonto* TIndeksKont::WDowolnymRoku(const QString& numer) const
{
    const auto it = poNumerze_.constFind(Klucz(numer));
    return it == poNumerze_.cend() || it->isEmpty() ? nullptr : &konta_[it->first()];
}

QList<const TKonto*> TIndeksKont::Slownikowe(qint64 parId, qint64 slownikId) const
{
    QList<const TKonto*> r;
    for (int i : poSlowniku_.value(qMakePair(parId, slownikId)))
        r << &konta_[i];
    return r;
}

// ---------------------------------------------------------------------------

void TDekretEngine::Rozlicz(const QString& co, bool ok)
{
    if (ok) {
        Rozliczenie.Zaksiegowano();
        return;
    }
    const QString powod =
        ostatniPowod_.isEmpty() ? QStringLiteral("dekret nie został zapisany - szczegóły w logu") : ostatniPowod_;
    Rozliczenie.Odrzucono(co, powod, WierszZPowodu(powod));
}

int TDekretEngine::WierszZPowodu(const QString& powod)
{
    static const QRegularExpression re(QStringLiteral("(?:w linii|[Ww]iersz|linii dekretu nr) (\\d+)"));
    const auto m = re.match(powod);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

std::unique_ptr<TRejestrImportowPlikow> TDekretEngine::Rejestr(const erp::ObjectPtr& sesja, const QString& modul)
{
    return std::make_unique<TRejestrImportowPlikow>(SesjaErp(sesja)->GetConnection()->ConnectionString(), modul);
}

bool TDekretEngine::JuzZaimportowany(TRejestrImportowPlikow& rejestr, const QString& sciezka, const TTozsamoscPliku& t,
                                     const QString& co)
{
    QDateTime kiedy;
    QString dokumenty, nazwa;
    if (!t.Ok() || !rejestr.Wpis(t, QString(), kiedy, dokumenty, nazwa))
        return false;
    const QString jako = nazwa.isEmpty() || nazwa == t.Nazwa ? QString() : " jako \"" + nazwa + "\"";
    const QString gdzieKiedy = "zaimportowany " + kiedy.toString("yyyy-MM-dd HH:mm:ss") + jako +
                               (dokumenty.isEmpty() ? QString() : " (" + dokumenty + ")");
    WriteLog("Plik \"" + QFileInfo(sciezka).fileName() + "\" już " + gdzieKiedy + " - pomijam.");
    Rozliczenie.JuzByl(co, gdzieKiedy);
    return true;
}

void TDekretEngine::UstawZrodlo(const QString& modul, const TTozsamoscPliku& t)
{
    zrodloModul_ = modul;
    zrodlo_ = t;
    nowe_.clear();
}

QList<TObiektImportu> TDekretEngine::NoweDekrety() const
{
    QList<TObiektImportu> r;
    for (const erp::ObjectPtr& d : nowe_)
        if (const auto b = std::dynamic_pointer_cast<erp::BusinessObject>(d); b && b->ID() > 0)
            r.append({QStringLiteral("CDN.DekretyNag"), QStringLiteral("DeN_DeNId"), b->ID()});
    return r;
}

void TDekretEngine::WriteLog(const QString& text) const
{
    // The lines that say why a source is not booked: the last is the reason.
    if (text.startsWith(QStringLiteral("Błąd")) || text.startsWith(QStringLiteral("Nie udało")) ||
        text.startsWith(QStringLiteral("Wystąpił")) || text.startsWith(QStringLiteral("Nieprawidłow")) ||
        text.startsWith(QStringLiteral("Wiersz")))
        ostatniPowod_ = text;

    if (logPaczka_ > 0)
        logBufor_ << text;
    else
        LogToFile(text);
    if (OnLog)
        OnLog(text);
}

TDekretEngine::TPaczkaLogu::TPaczkaLogu(const TDekretEngine& e) : e_(e)
{
    ++e_.logPaczka_;
}

TDekretEngine::TPaczkaLogu::~TPaczkaLogu()
{
    if (--e_.logPaczka_ == 0 && !e_.logBufor_.isEmpty()) {
        LogLinesToFile(e_.logBufor_);
        e_.logBufor_.clear();
    }
}

void TDekretEngine::Info(const QString& text) const
{
    WriteLog(text);
    ostatniPowod_ = QString(text).replace(u'\n', u' ');
    if (OnInfo)
        OnInfo(text);
}

void TDekretEngine::PowodOdrzucenia(const QString& text) const
{
    WriteLog(text);
    ostatniPowod_ = text;
}

void TDekretEngine::Pump() const
{
    if (OnPump)
        OnPump();
    if (STOPFLAGA) {
        // The person's "Przerwij", or the program closing the window (a
        // later call from the ERP ended this one), named as such.
        WriteLog(STOPFLAGA.UstawionaWOknie() ? QStringLiteral("Import przerwany przez użytkownika.")
                                             : TekstPrzerwania());
        throw TPrzerwanie{};
    }
}

void TDekretEngine::Progress(int pos, int max) const
{
    if (OnProgress)
        OnProgress(pos, max);
}

bool TDekretEngine::ImportujPlik(const QString& plik, const erp::ObjectPtr& sesja)
{
    return ImportujLinie(WczytajLinie8bit(plik), NazwaBezRozszerzenia(plik), sesja);
}

bool TDekretEngine::ImportujLinie(const QStringList& wejscie, const QString& nazwa, const erp::ObjectPtr& sesja,
                                  const TZapisyPliku* zapisyPliku)
{
    RozliczonoZapisy = false;
    const bool indeks = IndeksWczytany;
    IndeksWczytany = false;
    QStringList linie = wejscie;
    if (linie.size() < 2) {
        Info(kPusty);
        return false;
    }
    TZrodloDekretu zrodlo;
    try {
        zrodlo = ZrodloDekretu(linie[0]);
    } catch (const QzError& e) {
        throw QzConvertError("Błąd w linii 1 pliku " + nazwa + " (data dekretu): " + e.Message());
    }
    if (DziId == 0 || OObId == 0) {
        WriteLog(QStringLiteral("Błąd numeru dziennika lub okresu obrachunkowego."));
        return false;
    }
    if (!indeks)
        konta_.Wczytaj();
    // The parent account of the dictionary accounts in the chosen year.
    TAdoQuery& t = DM->atKonta;
    t.SetFiltered(false);
    t.SetFilter("Acc_Numer = " + TAdoQuery::QuotedFilterValue(KontoNadrzedne) +
                " and Acc_OOBId=" + QString::number(OObId));
    t.SetFiltered(true);
    if (t.IsEmpty()) {
        Info(QStringLiteral("BRAK w Optimie konta nadrzędnego o numerze: ") + KontoNadrzedne);
        return false;
    }
    parentId_ = t.Value("Acc_AccId").toLongLong();
    QList<QStringList> pola;
    if (!SprawdzKonta(linie, zrodlo.rodzaj, &pola))
        return false;
    QStringList m1 = linie;
    m1.insert(0, nazwa);
    m1.insert(2, QString::number(DziId));
    m1.insert(3, QString::number(OObId));
    return UtworzDekret(sesja, m1, &pola, zapisyPliku);
}

bool TDekretEngine::SprawdzKonta(QStringList& linie, int rodzaj, QList<QStringList>* wszystkiePola)
{
    if (wszystkiePola) {
        wszystkiePola->clear();
        wszystkiePola->resize(linie.size());
    }
    int ostatnia = -1;
    for (int i = linie.size() - 1; i >= 1 && ostatnia < 0; --i)
        if (!linie[i].trimmed().isEmpty())
            ostatnia = i;
    for (int i = 1; i < linie.size(); ++i) {
        if (linie[i].trimmed().isEmpty())
            continue;
        QStringList pola = PolaLinii(linie[i]);
        if (pola.size() < 7) {
            Info(QStringLiteral("Nieprawidłowa linia dekretu nr %1 (mniej niż 7 pól):").arg(i + 1) + "\n\"" +
                 linie[i] + "\"");
            return false;
        }
        const int k = pola[0].isEmpty() ? 1 : 0;
        const QString konto = pola[k];
        if (konto.isEmpty()) {
            Info(QStringLiteral("Brak konta Wn i Ma w linii dekretu nr %1:").arg(i + 1) + "\n\"" + linie[i] + "\"");
            return false;
        }
        // The closing line of the converters is checked in the whole year.
        const int r = i == ostatnia ? 2 : rodzaj;
        const QString brakSlownikowego = QStringLiteral("BRAK w Optimie konta słownikowego dla kontrahenta:");
        if (const TKonto* a = konta_.WRoku(OObId, konto)) {
            // An account of the chart is always an account, whatever its tail.
            if (r == 1 && a->parId != parentId_) {
                Info(brakSlownikowego + "\n\"" + konto + "\"");
                return false;
            }
            if (wszystkiePola)
                (*wszystkiePola)[i] = pola;
            Pump();
            continue;
        }
        // Otherwise a contractor reference: four characters, then an EAN or a tax id.
        const TOdwolanieKnt odw = OdwolanieKontrahenta(konto);
        // The rule of every import (common/podmiotimportu.h), by the key
        // the reference gives: a contractor held only inactive is refused
        // naming it.
        TDanePodmiotu strona;
        strona.Nip = odw.nip;
        strona.Ean = odw.ean;
        const TPodmiotImportu podmiot = SzukajPodmiotuImportu(DM->AQ, strona);
        if (podmiot.Odmowiony()) {
            Info("Błąd: " + podmiot.Odmowa + "\n\"" + konto + "\"");
            return false;
        }
        const qint64 kntId = podmiot.Id;
        if (kntId < 1) {
            Info((r == 1 ? brakSlownikowego
                         : QStringLiteral("BRAK w Optimie konta w bieżącym okresie obrachunkowym:")) +
                 "\n\"" + konto + "\"");
            return false;
        }
        const TKonto* slownikowe = nullptr;
        for (const TKonto* a : konta_.Slownikowe(parentId_, kntId))
            if (a->oobId == OObId && a->numer.startsWith(KontoNadrzedne, Qt::CaseInsensitive)) {
                slownikowe = a;
                break;
            }
        if (!slownikowe) {
            Info(brakSlownikowego + "\n\"" + konto + "\"");
            return false;
        }
        pola[k] = slownikowe->numer;
        linie[i] = ZlozLinie(pola);
        // The line as rebuilt is what the posting reads.
        if (wszystkiePola)
            (*wszystkiePola)[i] = PolaLinii(linie[i]);
        Pump();
    }
    return true;
}

erp::ObjectPtr TDekretEngine::NowyDekret(const erp::ObjectPtr& sesja, const QString& dokument, const QDate& data)
{
    auto s = SesjaErp(sesja);
    if (s != kontaSesji_.lock()) {
        kontaCache_.clear();
        kontaPoTekscie_.clear();
        kontaKolekcja_.reset();
        kontaSesji_ = s;
    }
    erp::ObjectPtr dek = s->CreateObject("CDN.Dekrety")->AddNew();
    dek->Set("OkresID", OObId);
    dek->Set("DziennikID", DziId);
    dek->Set("Flaga", 1);
    dek->Set("Dokument", dokument);
    // The issue and operation dates are the posting's date, as the ERP
    // gives them: set here, they are what the log shows before the save.
    dek->Set("DataDok", data);
    dataDekretu_ = data;
    dek->Set("DataWys", data);
    dek->Set("DataOpe", data);
    nowe_ << dek;
    return dek;
}

QString TDekretEngine::PozaOkresem(const QString& dokument, const QDate& data) const
{
    TAdoQuery q(&DM->AC);
    const QString poza = PozaOkresemObrachunkowym(q, OObId, dokument, data);
    return poza.isEmpty() ? poza : poza + " Dekret nie został zapisany.";
}

void TDekretEngine::KontaSesji(const erp::ObjectPtr& sesja)
{
    if (kontaOob_ != OObId) {
        kontaCache_.clear();
        kontaPoTekscie_.clear();
        kontaOob_ = OObId;
    }
    if (!kontaKolekcja_ || kontaSesji_.lock() != SesjaErp(sesja)) {
        kontaCache_.clear();
        kontaPoTekscie_.clear();
        kontaSesji_ = SesjaErp(sesja);
        kontaKolekcja_ = SesjaErp(sesja)->CreateObject("CDN.Konta");
    }
}

void TDekretEngine::ZapamietajKonto(const QString& klucz, const erp::ObjectPtr& k)
{
    auto t = std::make_shared<TKontoSesji>();
    t->obj = k;
    t->ref = erp::ToVariant(k);
    t->slownikTyp = k->Get("SlownikTyp");
    t->slownikId = k->Get("SlownikId").toInt();
    kontaCache_.insert(klucz, t);
}

std::shared_ptr<const TDekretEngine::TKontoSesji> TDekretEngine::Konto(const erp::ObjectPtr& sesja,
                                                                        const QString& numer)
{
    KontaSesji(sesja);
    if (const auto p = kontaPoTekscie_.constFind(numer); p != kontaPoTekscie_.cend())
        return *p;
    const QString klucz = numer.toLower();
    auto it = kontaCache_.constFind(klucz);
    if (it == kontaCache_.cend()) {
        ZapamietajKonto(klucz, kontaKolekcja_->ItemWhere({{"Acc_OObId", OObId}, {"Acc_Numer", numer}}));
        it = kontaCache_.constFind(klucz);
    }
    kontaPoTekscie_.insert(numer, *it);
    return *it;
}

namespace {
// Numbers compare as the chart's index compares them: without case and trailing blanks.
QString TIndeksKontKlucz(QString numer)
{
    while (!numer.isEmpty() && numer.back() == u' ')
        numer.chop(1);
    return numer.toLower();
}
}  // namespace

void TDekretEngine::WczytajKontaZapisow(const erp::ObjectPtr& sesja, const QList<TZapisDekretu>& zapisy)
{
    KontaSesji(sesja);
    // The accounts of the lines that the chart read for this run knows, by
    // their ids; those it does not know are looked up one by one (Konto).
    QHash<qint64, QStringList> klucze;  // id -> the keys asked for with it
    // The lines name the same accounts again and again: a text seen before
    // is passed over before its key is made and the chart asked.
    QSet<QString> widziane;
    widziane.reserve(zapisy.size());
    for (const TZapisDekretu& z : zapisy)
        for (const QString* numer : {&z.kontoWn, &z.kontoMa}) {
            if (numer->isEmpty() || widziane.contains(*numer))
                continue;
            widziane.insert(*numer);
            const QString klucz = numer->toLower();
            if (kontaCache_.contains(klucz))
                continue;
            if (const TKonto* a = konta_.WRoku(OObId, *numer); a && !klucze.value(a->id).contains(klucz))
                klucze[a->id] << klucz;
        }
    if (klucze.isEmpty())
        return;
    // A posting's lines name thousands of accounts: their rows are read a
    // chunk at a time by one statement prepared once, not one query each.
    auto s = SesjaErp(sesja);
    const erp::ClassDef* def = kontaKolekcja_->Def();
    constexpr int kNaRaz = 100;
    QString sql = "select * from " + def->table + " where " + def->idColumn + " in (?";
    for (int i = 1; i < kNaRaz; ++i)
        sql += QStringLiteral(",?");
    sql += u')';
    const QList<qint64> ids = klucze.keys();
    for (qsizetype od = 0; od < ids.size(); od += kNaRaz) {
        QVariantList params;
        params.reserve(kNaRaz);
        for (qsizetype i = od; i < od + kNaRaz; ++i)
            params << QVariant(i < ids.size() ? ids[i] : qint64(0));
        erp::DbRows q = s->Db().Exec(sql, params);
        while (q.next()) {
            const qint64 id = erp::BusinessObject::RowId(def, s->Db().ConnectionString(), q);
            const auto o = s->ObjectFromRow(def, id, q);
            // A chart read earlier in a window's life may be older than the
            // row: only an account still of that year and number is taken.
            if (!o || o->Get("OObId").toLongLong() != OObId)
                continue;
            const QString numer = o->Get("Numer").toString();
            for (const QString& klucz : klucze.value(id))
                if (TIndeksKontKlucz(numer) == TIndeksKontKlucz(klucz))
                    ZapamietajKonto(klucz, o);
        }
    }
}

bool TDekretEngine::DodajZapis(const erp::ObjectPtr& sesja, const QVariant& elementy, const TZapisDekretu& z,
                               erp::ObjectPtr* linia)
{
    bool ok = true;
    const erp::ObjectPtr el = erp::FromVariant(erp::CallMethod(elementy, QStringLiteral("AddNew")));
    if (linia)
        *linia = el;
    // The names as constant texts: a name spelled as a C string is a new
    // text on every call, and every line sets several.
    auto strona = [&](const QString& numer, const QString& wlasciwosc, const QString& nazwa) {
        if (numer.isEmpty())
            return;
        try {
            const auto k = Konto(sesja, numer);
            el->Set(wlasciwosc, k->ref);
            el->Set("SlownikTyp", k->slownikTyp);
            el->Set("SlownikId", k->slownikId);
            if (k->slownikId > 0)
                el->Set("Flaga", 1);
        } catch (const QzError& e) {
            WriteLog("Nie udało się znaleźć konta " + nazwa + " [" + numer + "]. " + e.Message());
            ok = false;
        }
    };
    strona(z.kontoWn, QStringLiteral("KontoWn"), QStringLiteral("WN"));
    strona(z.kontoMa, QStringLiteral("KontoMa"), QStringLiteral("MA"));
    if (z.termin) {
        el->Set("Termin", *z.termin);
        el->Set("TerminPlat", *z.termin);
        WriteLog(QStringLiteral("Ustawiono termin rozrachunku: ") + DzienBezKresek(*z.termin));
    }
    if (z.kwota != 0)
        el->Set("Kwota", KwotaNaDouble(z.kwota));
    if (!z.opis.isEmpty())
        el->Set("Opis", z.opis);
    if (!z.waluta.isEmpty() && z.kurs != 0 && z.kwotaWal != 0) {
        try {
            const erp::ObjectPtr w = SesjaErp(sesja)->CreateObject("CDN.Waluty")->ItemWhere({{"WNa_Symbol", z.waluta}});
            el->Set("Waluta", erp::ToVariant(w));
            el->Set("Kurs", z.kurs);
            el->Set("KursFlaga", 1);
            // The file's rate is one typed in, of the posting's day.
            if (typKursuWpisanego_ < 0) {
                TAdoQuery q(&DM->AC);
                q.SetSQL("select WKu_WKuID from CDN.TypyKursowWalut where WKu_Symbol = '<-->'");
                q.Open();
                typKursuWpisanego_ = q.IsEmpty() ? 0 : q.Value("WKu_WKuID").toLongLong();
            }
            el->Set("KursNumer", typKursuWpisanego_);
            el->Set("DataKur", dataDekretu_);
            el->Set("KwotaWal", KwotaNaDouble(z.kwotaWal));
            auto numer = [&](const char* p) {
                const QVariant k = el->Get(QString::fromLatin1(p));
                return erp::FromVariant(k) ? erp::GetProperty(k, "Numer").toString() : QString();
            };
            WriteLog("  poz: Wn:" + numer("KontoWn") + ", Ma:" + numer("KontoMa") +
                     ", Kwota:" + FloatToStr(el->Get("KwotaWal").toDouble(), FmtDot));
        } catch (const QzError& e) {
            WriteLog("Nie udało się dodać waluty " + e.Message());
            ok = false;
        }
    }
    Pump();
    return ok;
}

bool TDekretEngine::Zapisz(const erp::ObjectPtr& sesja, const QString& co,
                           const std::function<void(const std::function<void()>&)>& jednostka)
{
    const QString modul = zrodloModul_;
    const TTozsamoscPliku zrodlo = zrodlo_;
    zrodloModul_.clear();
    try {
        const auto zapis = [&] { SesjaErp(sesja)->Save(); };
        if (jednostka) {
            jednostka(zapis);
        } else if (!modul.isEmpty()) {
            // The postings and the record of their source in one unit.
            const auto rejestr = Rejestr(sesja, modul);
            const bool zapisano = rejestr->ZapiszRazem(
                zrodlo, QString(),
                [&] {
                    zapis();
                    return true;
                },
                [&] { return co; }, [&] { return NoweDekrety(); });
            if (!zapisano)
                throw QzError("plik \"" + zrodlo.Nazwa + "\" zaimportowano już w innym oknie lub programie");
        } else {
            zapis();
        }
    } catch (const QzError& e) {
        BladZapisu(e);
        return false;
    }
    nowe_.clear();
    if (!co.isEmpty())
        WriteLog("Zapisano dekret: " + co);
    return true;
}

bool TDekretEngine::UtworzDekret(const erp::ObjectPtr& sesja, const QStringList& m1, const QList<QStringList>* gotowe,
                                const TZapisyPliku* zrodloZapisow)
{
    DziId = m1.value(2).trimmed().toLongLong();
    OObId = m1.value(3).trimmed().toLongLong();
    if (DziId == 0 || OObId == 0) {
        WriteLog(QStringLiteral("Błąd numeru dziennika lub okresu obrachunkowego."));
        return false;
    }
    // Line i of the list is line i - 2 of the file (line 1: the source line).
    TZrodloDekretu zrodlo;
    try {
        zrodlo = ZrodloDekretu(m1.value(1));
    } catch (const QzError& e) {
        throw QzConvertError("Błąd w linii 1 pliku " + m1.value(0) + " (data dekretu): " + e.Message());
    }
    // Every line is read before anything is built: a conversion error leaves nothing behind.
    QList<TZapisDekretu> zapisy;
    QList<int> linieZapisow;  // the index in m1 of each line read
    zapisy.reserve(m1.size());
    TCurrency wn = 0, ma = 0;
    for (int i = 4; i < m1.size(); ++i) {
        if (m1[i].trimmed().isEmpty())
            continue;
        const QStringList pola = gotowe && i - 3 < gotowe->size() ? gotowe->at(i - 3) : PolaLinii(m1[i]);
        // The prefix of an error message, made only for a line that fails.
        const auto linia = [&] { return QStringLiteral("Błąd w linii %1 pliku %2: ").arg(i - 2).arg(m1.value(0)); };
        if (pola.size() < 7)
            throw QzConvertError(linia() + QStringLiteral("nieprawidłowa linia dekretu (mniej niż 7 pól): ") +
                                 m1[i]);
        try {
            zapisy << ZapisZLinii(pola);
        } catch (const QzError& e) {
            throw QzConvertError(linia() + e.Message() + "\n\"" + m1[i] + "\"");
        }
        linieZapisow << i;
        if (!zapisy.last().kontoWn.isEmpty())
            wn += zapisy.last().kwota;
        if (!zapisy.last().kontoMa.isEmpty())
            ma += zapisy.last().kwota;
    }
    // A posting with no line books nothing: it is not saved, and the file is
    // refused with the reason.
    if (zapisy.isEmpty()) {
        Info("Plik " + m1.value(0) + " nie zawiera żadnej linii dekretu. Dekret nie został zapisany.");
        return false;
    }
    // A posting whose sides differ would be booked wrong: nothing of it is saved.
    if (wn != ma) {
        Info("Dekret " + m1.value(0) + " nie bilansuje się: Wn " + KwotaNaTekst(wn) + ", Ma " + KwotaNaTekst(ma) +
             ", różnica " + KwotaNaTekst(wn - ma) + ". Dekret nie został zapisany.");
        return false;
    }
    // A line in a currency books its PLN amount: the amount in the currency
    // at the line's rate. One that says otherwise would be booked as given.
    for (int k = 0; k < zapisy.size(); ++k) {
        const TZapisDekretu& z = zapisy[k];
        if (z.waluta.isEmpty() || z.kurs == 0 || z.kwotaWal == 0)
            continue;
        const double wal = KwotaNaDouble(z.kwotaWal), pln = KwotaNaDouble(z.kwota);
        const double oczekiwana = std::round(wal * z.kurs * 100.0) / 100.0;
        if (std::fabs(std::fabs(pln) - std::fabs(oczekiwana)) <= 0.01 + 0.005 * std::fabs(z.kurs) + 1e-9)
            continue;
        Info(QStringLiteral("Błąd w linii %1 pliku %2: kwota %3 PLN nie jest kwotą %4 %5 po kursie %6 (%7 PLN): \"%8\". "
                            "Dekret nie został zapisany.")
                 .arg(linieZapisow[k] - 2)
                 .arg(m1.value(0), KwotaNaTekst(z.kwota), KwotaNaTekst(z.kwotaWal), z.waluta,
                      QString::number(z.kurs, 'g', 10), QString::number(oczekiwana, 'f', 2), m1[linieZapisow[k]]));
        return false;
    }
    // A posting goes into the accounting year its date lies in. A file whose
    // records are known one by one asks it only for those not booked before
    // (ZapiszNoweZapisy): what was booked stays already there, whatever
    // became of its year since.
    const bool poZapisach = zrodloZapisow && !zrodloModul_.isEmpty();
    if (const QString poza = poZapisach ? QString() : PozaOkresem(m1.value(0), zrodlo.data); !poza.isEmpty()) {
        Info(poza);
        return false;
    }
    if (poZapisach) {
        // Each line is a record of the file (entry i - 4 for line i of the
        // list); a line past them is the converter's closing line, made again
        // from the lines that are booked.
        QList<TZapisDekretu> rekordy;
        QList<int> ktore;
        for (int k = 0; k < zapisy.size(); ++k)
            if (linieZapisow[k] - 4 < zrodloZapisow->zapisy.size()) {
                rekordy << zapisy[k];
                ktore << linieZapisow[k] - 4;
            }
        return ZapiszNoweZapisy(sesja, m1.value(0), zrodlo.data, rekordy, ktore, *zrodloZapisow);
    }
    auto s = SesjaErp(sesja);
    const int poziom = s->SaveState();
    if (!ZbudujDekret(sesja, m1.value(0), zrodlo.data, zapisy)) {
        s->RestoreState(poziom);
        WriteLog("Dekret " + m1.value(0) + " nie został zapisany: nie wszystkie linie dekretu dało się utworzyć.");
        return false;
    }
    return Zapisz(sesja, m1.value(0));
}

bool TDekretEngine::ZbudujDekret(const erp::ObjectPtr& sesja, const QString& dokument, const QDate& data,
                                 const QList<TZapisDekretu>& zapisy, QList<erp::ObjectPtr>* linie)
{
    WriteLog(QStringLiteral("----- DEKRET -----"));
    erp::ObjectPtr dek = NowyDekret(sesja, dokument, data);
    WriteLog("dek.dokument:" + dek->Get("Dokument").toString());
    auto dzien = [&](const char* p) { return DateToStr(dek->Get(QString::fromLatin1(p)).toDate(), FmtDot); };
    WriteLog("dek.datadok:" + dzien("DataDok"));
    WriteLog("dek.datawys:" + dzien("DataWys"));
    WriteLog("dek.dataope:" + dzien("DataOpe"));
    const QVariant elementy = dek->Get("Elementy");
    WczytajKontaZapisow(sesja, zapisy);
    bool ok = true;
    Progress(0, int(zapisy.size()));
    const TPaczkaLogu paczka(*this);
    for (int i = 0; i < zapisy.size(); ++i) {
        erp::ObjectPtr el;
        ok = DodajZapis(sesja, elementy, zapisy[i], &el) && ok;
        if (linie)
            *linie << el;
        Progress(i + 1, int(zapisy.size()));
        Pump();
    }
    return ok;
}

void TDekretEngine::BladZapisu(const QzError& e)
{
    nowe_.clear();
    WriteLog("Wystąpił błąd podczas dodawania dekretu " + e.Message());
    OstatniBladZapisu = true;
    // A full disk or a company held by another program: no later
    // posting would fare better, the run ends here.
    if (BladZatrzymujePrace(e))
        throw;
}

bool TDekretEngine::ZapiszNoweZapisy(const erp::ObjectPtr& sesja, const QString& dokument, const QDate& data,
                                     const QList<TZapisDekretu>& zapisy, const QList<int>& ktore,
                                     const TZapisyPliku& zrodlo)
{
    const QString modul = zrodloModul_;
    const TTozsamoscPliku plik = zrodlo_;
    zrodloModul_.clear();
    nowe_.clear();
    auto s = SesjaErp(sesja);
    const std::unique_ptr<TRejestrImportowPlikow> rejestr = Rejestr(sesja, modul);
    TAdoConnection& baza = rejestr->Baza();
    const int poziom = s->SaveState();
    QList<TStanZapisu> stany(zapisy.size());
    QList<int> nowe;
    // Asked before the unit; it refuses only the records not booked before.
    const QString poza = PozaOkresem(dokument, data);
    bool pozaOkresem = false;  // records not booked before refused for the year
    QString odmowa;  // the last reason a new record was refused by its source
    QString juzPlik;  // the whole file booked before: the log line that says so
    QList<qint64> zastepowane;  // records of lines whose booked rows were deleted
    // Held past the try: a stop restores the session before the unit goes.
    std::optional<TJednostkaPracy> jednostka;
    try {
        // The check, the posting and the records in one unit: a second
        // writer of the same company waits here, then finds what this one
        // booked.
        jednostka.emplace(baza);
        QDateTime kiedy;
        QString dokumenty, nazwa;
        if (plik.Ok() && rejestr->Wpis(plik, QString(), kiedy, dokumenty, nazwa)) {
            const QString gdzieKiedy = "zaimportowany " + kiedy.toString("yyyy-MM-dd HH:mm:ss") + " z pliku " +
                                       (nazwa.isEmpty() ? plik.Nazwa : nazwa) +
                                       (dokumenty.isEmpty() ? QString() : " (dekret " + dokumenty + ")");
            for (TStanZapisu& st : stany) {
                st.rodzaj = TStanZapisu::JuzByl;
                st.gdzieKiedy = gdzieKiedy;
            }
            juzPlik = "Plik \"" + plik.Nazwa + "\" już " + gdzieKiedy + " - pomijam.";
        } else {
            QList<TZapisZrodla> rekordy;
            rekordy.reserve(zapisy.size());
            for (int k : ktore)
                rekordy << zrodlo.zapisy[k];
            stany = StanyZapisow(*rejestr, rekordy, &zastepowane);
            for (int k = 0; k < zapisy.size(); ++k)
                if (stany[k].rodzaj == TStanZapisu::Nowy)
                    nowe << k;
        }
        // A record its source refuses is refused when it is new; booked
        // before, it stays already there.
        for (int i = int(nowe.size()) - 1; i >= 0; --i) {
            const QString& powod = zrodlo.zapisy[ktore[nowe[i]]].odmowa;
            if (powod.isEmpty())
                continue;
            stany[nowe[i]].rodzaj = TStanZapisu::Inny;
            stany[nowe[i]].inaczej = powod;
            odmowa = powod;
            WriteLog(zrodlo.zapisy[ktore[nowe[i]]].co + ": " + powod + ".");
            nowe.removeAt(i);
        }
        if (!nowe.isEmpty() && !poza.isEmpty()) {
            pozaOkresem = true;
            for (int k : std::as_const(nowe)) {
                stany[k].rodzaj = TStanZapisu::Inny;
                stany[k].inaczej = poza;
            }
            nowe.clear();
        }
        if (nowe.isEmpty()) {
            jednostka->Wycofaj();
        } else {
            QList<TZapisDekretu> doZapisu;
            TCurrency saldo = 0;  // debit minus credit of the lines booked
            for (int k : nowe) {
                doZapisu << zapisy[k];
                if (!zapisy[k].kontoWn.isEmpty())
                    saldo += zapisy[k].kwota;
                if (!zapisy[k].kontoMa.isEmpty())
                    saldo -= zapisy[k].kwota;
            }
            if (saldo != 0) {
                TZapisDekretu z;
                (saldo > 0 ? z.kontoMa : z.kontoWn) = zrodlo.kontoZamkniecia;
                z.kwota = saldo > 0 ? saldo : -saldo;
                z.opis = zrodlo.opisZamkniecia;
                doZapisu << z;
            }
            if (nowe.size() < zapisy.size())
                WriteLog("Plik " + zrodlo.plik + ": " +
                         LiczbaPoPolsku(zapisy.size() - nowe.size(), "zapis był już zaimportowany - pomijam go",
                                        "zapisy były już zaimportowane - pomijam je",
                                        "zapisów było już zaimportowanych - pomijam je") +
                         ", importuję " + QString::number(nowe.size()) + ".");
            QList<erp::ObjectPtr> linie;
            if (!ZbudujDekret(sesja, dokument, data, doZapisu, &linie)) {
                s->RestoreState(poziom);
                nowe_.clear();
                jednostka->Wycofaj();
                WriteLog("Dekret " + dokument + " nie został zapisany: nie wszystkie linie dekretu dało się utworzyć.");
                return false;
            }
            s->Save();
            QList<TZapisZrodla> zaksiegowane;
            QList<QList<TObiektImportu>> wiersze;
            for (int n = 0; n < nowe.size(); ++n) {
                const auto b = std::dynamic_pointer_cast<erp::BusinessObject>(linie[n]);
                zaksiegowane << zrodlo.zapisy[ktore[nowe[n]]];
                wiersze.append({{QStringLiteral("CDN.DekretyElem"), QStringLiteral("DeE_DeEId"), b ? b->ID() : 0}});
            }
            ZapiszZapisyZrodla(*rejestr, zaksiegowane, zrodlo.plik, wiersze, &zastepowane);
            if (plik.Ok())
                rejestr->Zapisz(plik, QString(), dokument, NoweDekrety());
            jednostka->Zatwierdz();
        }
    } catch (const TPrzerwanie&) {
        s->RestoreState(poziom);
        nowe_.clear();
        if (jednostka)
            jednostka->WycofajPoBledzie();
        throw;
    } catch (const QzError& e) {
        if (jednostka)
            jednostka->WycofajPoBledzie();
        BladZapisu(e);
        return false;
    }
    nowe_.clear();
    // The account, line by line, once the unit's outcome is known.
    RozliczonoZapisy = true;
    Rozliczenie.Przeczytano(int(zapisy.size()));
    for (int k = 0; k < zapisy.size(); ++k) {
        const TZapisZrodla& z = zrodlo.zapisy[ktore[k]];
        if (stany[k].rodzaj == TStanZapisu::JuzByl)
            Rozliczenie.JuzByl(z.co, stany[k].gdzieKiedy, z.wiersz);
        else if (stany[k].rodzaj == TStanZapisu::Inny)
            Rozliczenie.Odrzucono(z.co, stany[k].inaczej, z.wiersz);
    }
    if (nowe.isEmpty()) {
        if (pozaOkresem)
            Info(poza);
        else if (odmowa.isEmpty())  // a refused record was logged as it was refused
            WriteLog(!juzPlik.isEmpty() ? juzPlik
                                        : "Wszystkie zapisy pliku " + zrodlo.plik + " były już zaimportowane - pomijam.");
        return false;
    }
    Rozliczenie.Zaksiegowano(int(nowe.size()));
    WriteLog("Zapisano dekret: " + dokument);
    return true;
}

void NumerujWystapienia(QList<TZapisZrodla>& zapisy)
{
    QHash<QString, int> ile;
    for (TZapisZrodla& z : zapisy) {
        const int n = ++ile[z.klucz];
        if (n > 1)
            z.klucz += " #" + QString::number(n);
    }
}

QList<TStanZapisu> StanyZapisow(TRejestrImportowPlikow& rejestr, const QList<TZapisZrodla>& zapisy,
                                QList<qint64>* zastepowane)
{
    QList<TTozsamoscPliku> zrodla;
    zrodla.reserve(zapisy.size());
    for (const TZapisZrodla& z : zapisy)
        zrodla << TozsamoscZrodla(z.klucz);
    const QList<std::optional<TWpisImportu>> wpisy = rejestr.Wpisy(zrodla, QString(), zastepowane);
    QList<TStanZapisu> stany(zapisy.size());
    for (qsizetype i = 0; i < zapisy.size(); ++i) {
        if (!wpisy[i])
            continue;
        TStanZapisu& st = stany[i];
        const QString& dokumenty = wpisy[i]->dokumenty;
        // "file name", or "file name\ncontent" when the record has a content to compare.
        const int nl = int(dokumenty.indexOf(u'\n'));
        const QString plik = nl >= 0 ? dokumenty.left(nl) : dokumenty;
        st.gdzieKiedy = "zaimportowany " + wpisy[i]->kiedy.toString("yyyy-MM-dd HH:mm:ss") +
                        (plik.isEmpty() ? QString() : " z pliku " + plik);
        const QString tresc = nl >= 0 ? dokumenty.mid(nl + 1) : QString();
        if (nl >= 0 && tresc != zapisy[i].tresc) {
            st.rodzaj = TStanZapisu::Inny;
            st.inaczej = st.gdzieKiedy + " (" + tresc + "), w tym pliku " + zapisy[i].tresc +
                         " - nie zostanie zaimportowany ponownie; popraw dekret w Optimie";
        } else {
            st.rodzaj = TStanZapisu::JuzByl;
        }
    }
    return stany;
}

void ZapiszZapisyZrodla(TRejestrImportowPlikow& rejestr, const QList<TZapisZrodla>& zapisy, const QString& plik,
                        const QList<QList<TObiektImportu>>& obiekty, const QList<qint64>* zastepowane)
{
    QList<TZapisImportu> doZapisu;
    doZapisu.reserve(zapisy.size());
    for (qsizetype i = 0; i < zapisy.size(); ++i)
        doZapisu.append({TozsamoscZrodla(zapisy[i].klucz), QString(),
                         zapisy[i].tresc.isEmpty() ? plik : plik + u'\n' + zapisy[i].tresc, obiekty.value(i)});
    rejestr.ZapiszWiele(doZapisu, zastepowane);
}

// ---------------------------------------------------------------------------

QStringList WczytajLinie8bit(const QString& plik)
{
    OutsideFile f(plik);
    if (!f.open(QIODevice::ReadOnly))
        throw QzError("Nie można otworzyć pliku " + plik + ": " + f.errorString(), "EFOpenError");
    const QString t = DecodeTextAuto(ReadOutsideFile(f, OutsideFiles::TextExport));
    QStringList l = t.split(u'\n');
    if (!l.isEmpty() && l.back().isEmpty())
        l.removeLast();
    for (QString& s : l)
        if (s.endsWith(u'\r'))
            s.chop(1);
    return l;
}

void ZapiszLinie8bit(const QString& plik, const QStringList& linie)
{
    QByteArray b;
    for (const QString& l : linie)
        b += EncodeCodePage(l, RowWindows1250) + "\r\n";
    QSaveFile f(plik);
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit())
        throw QzError("Nie można zapisać pliku " + plik, "EFCreateError");
}

void TDekretEngine::PozostaleNieOdczytane(const QStringList& pliki, int i)
{
    if (i + 1 < pliki.size())
        Rozliczenie.NieOdczytano(LiczbaPoPolsku(pliki.size() - i - 1, "dalszy plik katalogu", "dalsze pliki katalogu",
                                                "dalszych plików katalogu"),
                                 "nie przetworzono po błędzie w pliku " + pliki[i]);
}
