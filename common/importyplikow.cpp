#include "common/importyplikow.h"

#include "core/datyczas.h"
#include "core/qzerror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "core/outsidefile.h"
#include "platform/db/jednostkapracy.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <utility>
#include <memory>
#include <openssl/evp.h>

namespace {

// SHA-256 through OpenSSL, which uses the processor's SHA instructions where
// it has them: every file an importer books is read through here once more,
// and a file of postings asks it for every line's record. The digest is
// fetched once (a fetch per use costs more than a short text's digest).
const EVP_MD* Sha256()
{
    static const EVP_MD* md = [] {
        const EVP_MD* m = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return m ? m : EVP_sha256();
    }();
    return md;
}

using TKontekstSkrotu = std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)>;

TKontekstSkrotu NowyKontekst()
{
    TKontekstSkrotu h(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (h && EVP_DigestInit_ex(h.get(), Sha256(), nullptr) != 1)
        h.reset();
    return h;
}

// The digest in lowercase hex, or an empty text when OpenSSL failed.
QString SkrotHex(EVP_MD_CTX* h)
{
    unsigned char skrot[EVP_MAX_MD_SIZE];
    unsigned int dlugosc = 0;
    if (EVP_DigestFinal_ex(h, skrot, &dlugosc) != 1)
        return {};
    return QString::fromLatin1(QByteArray::fromRawData(reinterpret_cast<const char*>(skrot), int(dlugosc)).toHex());
}

}  // namespace

TTozsamoscPliku TozsamoscPliku(const QString& sciezka)
{
    TTozsamoscPliku t;
    OutsideFile f(sciezka);
    if (!f.open(QIODevice::ReadOnly))
        return t;
    const TKontekstSkrotu h = NowyKontekst();
    if (!h)
        return t;
    QByteArray blok(qsizetype(ReadPieceSize(f.size(), 256 * 1024)), Qt::Uninitialized);
    qint64 razem = 0;
    for (;;) {
        const qint64 n = f.read(blok.data(), blok.size());
        if (n < 0)
            return t;
        if (n == 0)
            break;
        if (EVP_DigestUpdate(h.get(), blok.constData(), size_t(n)) != 1)
            return t;
        razem += n;
    }
    const QString skrot = SkrotHex(h.get());
    if (skrot.isEmpty())
        return t;
    t.Nazwa = QFileInfo(sciezka).fileName();
    t.Rozmiar = razem;
    t.Skrot = skrot;
    return t;
}

TTozsamoscPliku TozsamoscZrodla(const QString& klucz)
{
    TTozsamoscPliku t;
    t.Nazwa = klucz;
    t.Rozmiar = 0;
    const QByteArray utf8 = klucz.toUtf8();
    const TKontekstSkrotu h = NowyKontekst();
    if (h && EVP_DigestUpdate(h.get(), utf8.constData(), size_t(utf8.size())) == 1)
        t.Skrot = SkrotHex(h.get());  // empty when OpenSSL failed: the identity is then not Ok()
    return t;
}

TRejestrImportowPlikow::TRejestrImportowPlikow(TAdoConnection& baza, QString modul)
    : baza_(&baza), modul_(std::move(modul))
{
}

TRejestrImportowPlikow::TRejestrImportowPlikow(const QString& connStr, QString modul)
    : wlasna_(std::make_unique<TAdoConnection>()), baza_(wlasna_.get()), modul_(std::move(modul))
{
    wlasna_->SetConnectionString(connStr);
}

TRejestrImportowPlikow::~TRejestrImportowPlikow() = default;

void TRejestrImportowPlikow::Przygotuj()
{
    // The add-on's own table: made where it is missing. The unique key makes a
    // second record of one file refuse the whole unit, documents included.
    // On a company file it is asked once per open file (the connection's own
    // memory: a company file restored or made anew under the same path while
    // the program runs lacks the table again), elsewhere once per database
    // and process.
    static QSet<QString> gotowe;
    static const QString kGotowy = QStringLiteral("QZ_ImportyPlikow gotowa");
    if (!baza_->Connected())
        baza_->Open();
    QHash<QString, QVariant>* pamiec = baza_->UnitCache();
    const QString klucz = baza_->ConnectionString() + u'\n' + baza_->DefaultDatabase();
    if (pamiec ? pamiec->contains(kGotowy) : gotowe.contains(klucz))
        return;
    TAdoQuery q(baza_);
    q.SetSQL("CREATE TABLE IF NOT EXISTS CDN.QZ_ImportyPlikow ("
             " QIP_ID INTEGER PRIMARY KEY AUTOINCREMENT,"
             " QIP_Modul TEXT NOT NULL,"
             " QIP_Nazwa TEXT NOT NULL,"
             " QIP_Rozmiar INTEGER NOT NULL,"
             " QIP_Skrot TEXT NOT NULL,"
             " QIP_Czesc TEXT NOT NULL DEFAULT '',"
             " QIP_Dokumenty TEXT NOT NULL DEFAULT '',"
             " QIP_Data TEXT NOT NULL DEFAULT '',"
             " QIP_Obiekty TEXT NOT NULL DEFAULT '')");
    q.ExecSQL();
    q.SetSQL("CREATE UNIQUE INDEX IF NOT EXISTS CDN.QIP_Plik ON QZ_ImportyPlikow"
             " (QIP_Modul, QIP_Nazwa, QIP_Rozmiar, QIP_Skrot, QIP_Czesc)");
    q.ExecSQL();
    // A source is found by its content whatever its name.
    q.SetSQL("CREATE INDEX IF NOT EXISTS CDN.QIP_Tresc ON QZ_ImportyPlikow (QIP_Modul, QIP_Skrot, QIP_Czesc)");
    q.ExecSQL();
    // The rows a record booked: a column added to tables made before it.
    bool maObiekty = true;
    try {
        TAdoQuery t(baza_);
        t.SetSQL("select QIP_Obiekty from CDN.QZ_ImportyPlikow where 1=0");
        t.Open();
    } catch (const QzError&) {
        maObiekty = false;
    }
    if (!maObiekty) {
        q.SetSQL("ALTER TABLE CDN.QZ_ImportyPlikow ADD COLUMN QIP_Obiekty TEXT NOT NULL DEFAULT ''");
        q.ExecSQL();
    }
    // Made inside a unit, the table goes if the unit rolls back: asked again then.
    if (baza_->InUnit())
        return;
    if (QHash<QString, QVariant>* teraz = baza_->UnitCache())
        teraz->insert(kGotowy, true);
    else
        gotowe.insert(klucz);
}

namespace {

// "CDN.VatNag.VaN_VaNID=1,2,3;CDN.BnkZapisy.BZp_BZpID=7": the rows of a record.
QString TekstObiektow(const QList<TObiektImportu>& obiekty)
{
    // Each table's ids written straight into its part: a statement of a
    // hundred thousand records made as many texts of one id each.
    QList<std::pair<QString, QString>> czesci;  // "table.column", "=id,id,..."
    for (const auto& o : obiekty) {
        const QString k = o.Tabela + u'.' + o.KolumnaId;
        auto it = std::find_if(czesci.begin(), czesci.end(), [&k](const auto& c) { return c.first == k; });
        if (it == czesci.end()) {
            czesci.append({k, QString()});
            it = czesci.end() - 1;
            it->second += u'=';
        } else {
            it->second += u',';
        }
        char cyfry[24];
        const auto r = std::to_chars(cyfry, cyfry + sizeof cyfry, o.Id);
        it->second += QLatin1StringView(cyfry, r.ptr - cyfry);
    }
    QString t;
    for (const auto& [k, ids] : std::as_const(czesci)) {
        if (!t.isEmpty())
            t += u';';
        t += k;
        t += ids;
    }
    return t;
}

bool Identyfikator(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(s).hasMatch();
}

}  // namespace

namespace {

// Sources and booked rows are looked up at most this many at a time, far
// below every engine's limit of bound parameters.
constexpr int kPaczka = 500;

// The batch for `ile` values: the next power of two, at most kPaczka, so that
// a look-up of one source binds one value, not hundreds, and the statement
// texts stay few (the last batch repeats its last value).
int RozmiarPaczki(qsizetype ile)
{
    int n = 1;
    while (n < ile && n < kPaczka)
        n *= 2;
    return std::min(n, kPaczka);
}

// "(:p0, :p1, ...)" of `ile` parameters named by `przedrostek`.
QString ListaParametrow(const QString& przedrostek, int ile)
{
    QStringList n;
    n.reserve(ile);
    for (int i = 0; i < ile; ++i)
        n << u':' + przedrostek + QString::number(i);
    return u'(' + n.join(u',') + u')';
}

// Runs `q` (its text holding ListaParametrow(przedrostek, paczka)) once per
// batch of `wartosci`, calling `wiersz` for every row it gives (when it
// gives rows).
void PoPaczkach(TAdoQuery& q, const QString& przedrostek, int paczka, const QList<QVariant>& wartosci,
                bool zwracaWiersze, const std::function<void(TAdoQuery&)>& wiersz)
{
    if (wartosci.isEmpty())
        return;
    QList<int> uchwyty;
    for (int i = 0; i < paczka; ++i)
        uchwyty << q.ParamHandle(przedrostek + QString::number(i));
    for (qsizetype od = 0; od < wartosci.size(); od += paczka) {
        for (int i = 0; i < paczka; ++i)
            q.SetParamAt(uchwyty[i], wartosci[std::min<qsizetype>(od + i, wartosci.size() - 1)]);
        if (!zwracaWiersze) {
            q.ExecSQL();
            continue;
        }
        q.Open();
        for (; !q.Eof(); q.Next())
            wiersz(q);
        q.Close();
    }
}

}  // namespace

QString TRejestrImportowPlikow::Klucz(const TTozsamoscPliku& p, const QString& czesc)
{
    return p.Skrot + u'\n' + QString::number(p.Rozmiar) + u'\n' + czesc;
}

void TRejestrImportowPlikow::SprawdzObiekty(QList<Rekord*>& rekordy)
{
    // The ids every record names, by table and column; each such set is
    // looked up in batches, then every record learns whether any of its
    // rows is still there.
    struct Czesc {
        QString grupa;
        QList<qint64> idy;
    };
    QHash<Rekord*, QList<Czesc>> wgRekordu;
    QHash<QString, QSet<qint64>> szukane;
    for (Rekord* r : rekordy) {
        r->obecny = true;
        if (r->obiekty.isEmpty())
            continue;
        QList<Czesc> czesci;
        bool czytelny = true;
        for (const QString& czesc : r->obiekty.split(u';', Qt::SkipEmptyParts)) {
            const int rowna = czesc.indexOf(u'=');
            const int kropka = czesc.lastIndexOf(u'.', rowna);
            if (rowna < 0 || kropka < 0) {
                czytelny = false;  // not ours to read: kept as present
                break;
            }
            const QString tabela = czesc.left(kropka);
            const QString kolumna = czesc.mid(kropka + 1, rowna - kropka - 1);
            // Names come from our own record, yet they are put into SQL text:
            // only plain identifiers are.
            if (!Identyfikator(tabela) || !Identyfikator(kolumna)) {
                czytelny = false;
                break;
            }
            Czesc c{tabela + u' ' + kolumna, {}};
            for (const QString& id : czesc.mid(rowna + 1).split(u',', Qt::SkipEmptyParts))
                c.idy << id.toLongLong();
            czesci << c;
        }
        if (!czytelny)
            continue;
        for (const Czesc& c : czesci)
            for (qint64 id : c.idy)
                szukane[c.grupa].insert(id);
        wgRekordu.insert(r, czesci);
    }
    QHash<QString, QSet<qint64>> istniejace;
    for (auto it = szukane.cbegin(); it != szukane.cend(); ++it) {
        const int spacja = int(it.key().indexOf(u' '));
        const QString tabela = it.key().left(spacja), kolumna = it.key().mid(spacja + 1);
        QList<QVariant> idy;
        idy.reserve(it.value().size());
        for (qint64 id : it.value())
            idy << id;
        QSet<qint64>& sa = istniejace[it.key()];
        const int paczka = RozmiarPaczki(idy.size());
        TAdoQuery q(baza_);
        q.SetSQL("select " + kolumna + " from " + tabela + " where " + kolumna + " in " + ListaParametrow("i", paczka));
        PoPaczkach(q, "i", paczka, idy, true, [&](TAdoQuery& w) { sa.insert(w.Value(kolumna).toLongLong()); });
    }
    for (auto it = wgRekordu.cbegin(); it != wgRekordu.cend(); ++it) {
        bool jest = false;
        for (const Czesc& c : it.value()) {
            const QSet<qint64>& sa = istniejace[c.grupa];
            for (qint64 id : c.idy)
                if (sa.contains(id)) {
                    jest = true;
                    break;
                }
            if (jest)
                break;
        }
        it.key()->obecny = jest;
    }
}

bool TRejestrImportowPlikow::Wpis(const TTozsamoscPliku& p, const QString& czesc, QDateTime& kiedy,
                                  QString& dokumenty)
{
    QString nazwa;
    return Wpis(p, czesc, kiedy, dokumenty, nazwa);
}

QHash<QString, QList<TRejestrImportowPlikow::Rekord>> TRejestrImportowPlikow::Rekordy(
    const QList<TTozsamoscPliku>& zrodla, const QStringList& czesci)
{
    // The digests asked, by part: the part is part of the look-up, so that a
    // source of many parts does not read all of them for each.
    QHash<QString, QSet<QString>> wgCzesci;
    QSet<QString> szukane;
    for (qsizetype i = 0; i < zrodla.size(); ++i)
        if (zrodla[i].Ok()) {
            wgCzesci[czesci[i]].insert(zrodla[i].Skrot);
            szukane.insert(Klucz(zrodla[i], czesci[i]));
        }
    QHash<QString, QList<Rekord>> wynik;
    QList<Rekord*> wszystkie;
    for (auto it = wgCzesci.cbegin(); it != wgCzesci.cend(); ++it) {
        QList<QVariant> skroty;
        for (const QString& s : it.value())
            skroty << s;
        const int paczka = RozmiarPaczki(skroty.size());
        TAdoQuery q(baza_);
        q.SetSQL("select QIP_ID, QIP_Skrot, QIP_Rozmiar, QIP_Data, QIP_Dokumenty, QIP_Nazwa, QIP_Obiekty"
                 " from CDN.QZ_ImportyPlikow where QIP_Modul=:m and QIP_Czesc=:c and QIP_Skrot in " +
                 ListaParametrow("s", paczka) + " order by QIP_ID");
        q.SetParam("m", modul_);
        q.SetParam("c", it.key());
        PoPaczkach(q, "s", paczka, skroty, true, [&](TAdoQuery& w) {
            TTozsamoscPliku t;
            t.Skrot = w.AsString("QIP_Skrot");
            t.Rozmiar = w.Value("QIP_Rozmiar").toLongLong();
            const QString k = Klucz(t, it.key());
            if (szukane.contains(k))
                wynik[k].append({w.Value("QIP_ID").toLongLong(), w.AsString("QIP_Data"), w.AsString("QIP_Dokumenty"),
                                 w.AsString("QIP_Nazwa"), w.AsString("QIP_Obiekty")});
        });
    }
    // Each content's records are read in one batch, in the order of their ids.
    for (auto it = wynik.begin(); it != wynik.end(); ++it)
        for (Rekord& r : it.value())
            wszystkie << &r;
    SprawdzObiekty(wszystkie);
    return wynik;
}

QList<std::optional<TWpisImportu>> TRejestrImportowPlikow::Wpisy(const QList<TTozsamoscPliku>& zrodla,
                                                                 const QString& czesc, QList<qint64>* zastepowane)
{
    QList<std::optional<TWpisImportu>> wynik(zrodla.size());
    bool ktorys = false;
    for (const TTozsamoscPliku& p : zrodla)
        ktorys = ktorys || p.Ok();
    if (!ktorys)
        return wynik;
    Przygotuj();
    const QHash<QString, QList<Rekord>> rekordy = Rekordy(zrodla, QStringList(zrodla.size(), czesc));
    for (qsizetype i = 0; i < zrodla.size(); ++i) {
        if (!zrodla[i].Ok())
            continue;
        const auto it = rekordy.constFind(Klucz(zrodla[i], czesc));
        if (it == rekordy.cend())
            continue;
        for (const Rekord& r : it.value())
            if (r.obecny) {  // else what it booked was deleted in the ERP
                wynik[i] = TWpisImportu{QDateTime::fromString(r.data, Qt::ISODate), r.dokumenty, r.nazwa};
                break;
            }
        if (zastepowane)
            for (const Rekord& r : it.value())
                if (!r.obiekty.isEmpty() && !r.obecny)
                    *zastepowane << r.id;
    }
    return wynik;
}

bool TRejestrImportowPlikow::Wpis(const TTozsamoscPliku& p, const QString& czesc, QDateTime& kiedy,
                                  QString& dokumenty, QString& nazwa)
{
    const std::optional<TWpisImportu> w = Wpisy({p}, czesc).value(0);
    if (!w)
        return false;
    kiedy = w->kiedy;
    dokumenty = w->dokumenty;
    nazwa = w->nazwa;
    return true;
}

bool TRejestrImportowPlikow::Zaimportowany(const TTozsamoscPliku& p, const QString& czesc)
{
    QDateTime kiedy;
    QString dokumenty;
    return Wpis(p, czesc, kiedy, dokumenty);
}

bool TRejestrImportowPlikow::Sprawdz(const QString& sciezka, const TTozsamoscPliku& p, const QString& czesc,
                                     QString& komunikat)
{
    QDateTime kiedy;
    QString dokumenty, nazwa;
    if (!Wpis(p, czesc, kiedy, dokumenty, nazwa))
        return false;
    const QString co = czesc.isEmpty() ? "Plik \"" + sciezka + "\"" : "Dokument " + czesc + " z pliku \"" + sciezka + "\"";
    const QString jako = nazwa.isEmpty() || nazwa == p.Nazwa ? QString() : " jako \"" + nazwa + "\"";
    komunikat = co + " zaimportowano już " + kiedy.toString("yyyy-MM-dd HH:mm:ss") + jako +
                (dokumenty.isEmpty() ? QString() : " (" + dokumenty + ")") + " - nie zostanie zaimportowany ponownie.";
    return true;
}

void TRejestrImportowPlikow::Zapisz(const TTozsamoscPliku& p, const QString& czesc, const QString& dokumenty,
                                    const QList<TObiektImportu>& obiekty)
{
    ZapiszWiele({{p, czesc, dokumenty, obiekty}});
}

void TRejestrImportowPlikow::ZapiszWiele(const QList<TZapisImportu>& zapisy, const QList<qint64>* zastepowane)
{
    if (zapisy.isEmpty())
        return;
    QList<TTozsamoscPliku> zrodla;
    QStringList czesci;
    for (const TZapisImportu& z : zapisy) {
        if (!z.zrodlo.Ok())
            throw QzError("Nie można ustalić tożsamości pliku " + z.zrodlo.Nazwa + " - import nie zostanie zapisany.");
        zrodla << z.zrodlo;
        czesci << z.czesc;
    }
    Przygotuj();
    {
        // Records of these contents whose rows were all deleted give way to
        // the new ones (the user deleted what was booked and books it again).
        QList<QVariant> stare;
        if (zastepowane) {
            for (qint64 id : *zastepowane)
                stare << id;
        } else {
            const QHash<QString, QList<Rekord>> rekordy = Rekordy(zrodla, czesci);
            for (const QList<Rekord>& lista : rekordy)
                for (const Rekord& r : lista)
                    if (!r.obiekty.isEmpty() && !r.obecny)
                        stare << r.id;
        }
        if (!stare.isEmpty()) {
            const int paczka = RozmiarPaczki(stare.size());
            TAdoQuery d(baza_);
            d.SetSQL("delete from CDN.QZ_ImportyPlikow where QIP_ID in " + ListaParametrow("i", paczka));
            PoPaczkach(d, "i", paczka, stare, false, nullptr);
        }
    }
    // The local wall-clock time as Qt::ISODate writes it ("yyyy-MM-ddTHH:mm:ss"),
    // without asking the system time zone for every record.
    QDate dzien;
    QTime czas;
    TerazLokalnie(dzien, czas);
    QString teraz = TekstDatyCzasu(dzien, czas).left(19);
    teraz[10] = u'T';
    TAdoQuery q(baza_);
    q.SetSQL("insert into CDN.QZ_ImportyPlikow (QIP_Modul, QIP_Nazwa, QIP_Rozmiar, QIP_Skrot, QIP_Czesc,"
             " QIP_Dokumenty, QIP_Data, QIP_Obiekty) values (:m, :n, :r, :s, :c, :d, :t, :o)");
    q.SetParam("m", modul_);
    q.SetParam("t", teraz);
    const int n = q.ParamHandle("n"), r = q.ParamHandle("r"), s = q.ParamHandle("s"), c = q.ParamHandle("c"),
              d = q.ParamHandle("d"), o = q.ParamHandle("o");
    // In the order of their digests (records of one digest in their own
    // order): the index by content is then filled leaf after leaf, not at
    // a random leaf for each record, which for a file of many records
    // (every line of a hotel export) no longer fits SQLite's page cache.
    // The digest's first 16 hex digits are order enough; equal heads keep
    // the records' own order.
    QList<std::pair<quint64, qsizetype>> kolejnosc;
    kolejnosc.reserve(zapisy.size());
    for (qsizetype i = 0; i < zapisy.size(); ++i)
        kolejnosc.append({QStringView(zapisy[i].zrodlo.Skrot).left(16).toULongLong(nullptr, 16), i});
    std::sort(kolejnosc.begin(), kolejnosc.end());
    for (const auto& [glowa, i] : std::as_const(kolejnosc)) {
        const TZapisImportu& z = zapisy[i];
        q.SetParamAt(o, TekstObiektow(z.obiekty));
        q.SetParamAt(n, z.zrodlo.Nazwa);
        q.SetParamAt(r, z.zrodlo.Rozmiar);
        q.SetParamAt(s, z.zrodlo.Skrot);
        q.SetParamAt(c, z.czesc);
        q.SetParamAt(d, z.dokumenty.left(4000));
        q.ExecSQL();
    }
}

bool TRejestrImportowPlikow::ZapiszRazem(const TTozsamoscPliku& p, const QString& czesc,
                                         const std::function<bool()>& zapis,
                                         const std::function<QString()>& dokumenty,
                                         const std::function<QList<TObiektImportu>()>& obiekty)
{
    Przygotuj();
    TJednostkaPracy jednostka(*baza_);
    // Asked again inside the unit: another program may have booked the
    // same source since the caller asked.
    if (Zaimportowany(p, czesc) || !zapis()) {
        jednostka.Wycofaj();
        return false;
    }
    Zapisz(p, czesc, dokumenty ? dokumenty() : QString(), obiekty ? obiekty() : QList<TObiektImportu>());
    jednostka.Zatwierdz();
    return true;
}
