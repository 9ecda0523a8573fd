#include "common/importyplikow.h"

#include "core/datyczas.h"
#include "core/qzerror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "core/outsidefile.h"
#include "platform/db/jednostkapracy.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <memory>
#include <openssl/evp.h>

TTozsamoscPliku TozsamoscPliku(const QString& sciezka)
{
    TTozsamoscPliku t;
    OutsideFile f(sciezka);
    if (!f.open(QIODevice::ReadOnly))
        return t;
    // OpenSSL's digest uses the processor's SHA instructions where it has
    // them: every file an importer books is read through here once more.
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> h(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!h || EVP_DigestInit_ex(h.get(), EVP_sha256(), nullptr) != 1)
        return t;
    QByteArray blok(256 * 1024, Qt::Uninitialized);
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
    unsigned char skrot[EVP_MAX_MD_SIZE];
    unsigned int dlugosc = 0;
    if (EVP_DigestFinal_ex(h.get(), skrot, &dlugosc) != 1)
        return t;
    t.Nazwa = QFileInfo(sciezka).fileName();
    t.Rozmiar = razem;
    t.Skrot = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(skrot), int(dlugosc)).toHex());
    return t;
}

TTozsamoscPliku TozsamoscZrodla(const QString& klucz)
{
    TTozsamoscPliku t;
    t.Nazwa = klucz;
    t.Rozmiar = 0;
    t.Skrot = QString::fromLatin1(QCryptographicHash::hash(klucz.toUtf8(), QCryptographicHash::Sha256).toHex());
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
    // Asked once per database and process.
    static QSet<QString> gotowe;
    const QString klucz = baza_->ConnectionString() + u'\n' + baza_->DefaultDatabase();
    if (gotowe.contains(klucz))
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
    if (!baza_->InUnit())
        gotowe.insert(klucz);
}

namespace {

// "CDN.VatNag.VaN_VaNID=1,2,3;CDN.BnkZapisy.BZp_BZpID=7": the rows of a record.
QString TekstObiektow(const QList<TObiektImportu>& obiekty)
{
    QMap<QString, QStringList> wg;
    QStringList kolejnosc;
    for (const auto& o : obiekty) {
        const QString k = o.Tabela + u'.' + o.KolumnaId;
        if (!wg.contains(k))
            kolejnosc << k;
        wg[k] << QString::number(o.Id);
    }
    QStringList czesci;
    for (const auto& k : kolejnosc)
        czesci << k + u'=' + wg[k].join(u',');
    return czesci.join(u';');
}

bool Identyfikator(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(s).hasMatch();
}

}  // namespace

bool TRejestrImportowPlikow::ObiektyIstnieja(const QString& obiekty)
{
    if (obiekty.isEmpty())
        return true;
    for (const QString& czesc : obiekty.split(u';', Qt::SkipEmptyParts)) {
        const int rowna = czesc.indexOf(u'=');
        const int kropka = czesc.lastIndexOf(u'.', rowna);
        if (rowna < 0 || kropka < 0)
            return true;  // not ours to read: kept as present
        const QString tabela = czesc.left(kropka);
        const QString kolumna = czesc.mid(kropka + 1, rowna - kropka - 1);
        // Names come from our own record, yet they are put into SQL text:
        // only plain identifiers are.
        if (!Identyfikator(tabela) || !Identyfikator(kolumna))
            return true;
        const QStringList idy = czesc.mid(rowna + 1).split(u',', Qt::SkipEmptyParts);
        TAdoQuery q(baza_);
        q.SetSQL("select 1 from " + tabela + " where " + kolumna + " = :id");
        for (const QString& id : idy) {
            q.SetParam("id", id.toLongLong());
            q.Open();
            const bool jest = !q.IsEmpty();
            q.Close();
            if (jest)
                return true;
        }
    }
    return false;
}

bool TRejestrImportowPlikow::Wpis(const TTozsamoscPliku& p, const QString& czesc, QDateTime& kiedy,
                                  QString& dokumenty)
{
    QString nazwa;
    return Wpis(p, czesc, kiedy, dokumenty, nazwa);
}

QList<TRejestrImportowPlikow::Rekord> TRejestrImportowPlikow::Rekordy(const TTozsamoscPliku& p, const QString& czesc)
{
    QList<Rekord> rekordy;
    TAdoQuery q(baza_);
    q.SetSQL("select QIP_ID, QIP_Data, QIP_Dokumenty, QIP_Nazwa, QIP_Obiekty from CDN.QZ_ImportyPlikow"
             " where QIP_Modul=:m and QIP_Skrot=:s and QIP_Rozmiar=:r and QIP_Czesc=:c order by QIP_ID");
    q.SetParam("m", modul_);
    q.SetParam("r", p.Rozmiar);
    q.SetParam("s", p.Skrot);
    q.SetParam("c", czesc);
    q.Open();
    for (; !q.Eof(); q.Next())
        rekordy.append({q.AsInteger("QIP_ID"), q.AsString("QIP_Data"), q.AsString("QIP_Dokumenty"),
                        q.AsString("QIP_Nazwa"), q.AsString("QIP_Obiekty")});
    return rekordy;
}

bool TRejestrImportowPlikow::Wpis(const TTozsamoscPliku& p, const QString& czesc, QDateTime& kiedy,
                                  QString& dokumenty, QString& nazwa)
{
    if (!p.Ok())
        return false;
    Przygotuj();
    for (const Rekord& r : Rekordy(p, czesc)) {
        if (!ObiektyIstnieja(r.obiekty))
            continue;  // what it booked was deleted in the ERP
        kiedy = QDateTime::fromString(r.data, Qt::ISODate);
        dokumenty = r.dokumenty;
        nazwa = r.nazwa;
        return true;
    }
    return false;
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
    if (!p.Ok())
        throw QzError("Nie można ustalić tożsamości pliku " + p.Nazwa + " - import nie zostanie zapisany.");
    Przygotuj();
    {
        // Records of this content whose rows were all deleted give way to
        // the new one (the user deleted what was booked and books it again).
        QList<qint64> stare;
        for (const Rekord& r : Rekordy(p, czesc))
            if (!r.obiekty.isEmpty() && !ObiektyIstnieja(r.obiekty))
                stare << r.id;
        for (qint64 id : stare) {
            TAdoQuery d(baza_);
            d.SetSQL("delete from CDN.QZ_ImportyPlikow where QIP_ID = :id");
            d.SetParam("id", id);
            d.ExecSQL();
        }
    }
    TAdoQuery q(baza_);
    q.SetSQL("insert into CDN.QZ_ImportyPlikow (QIP_Modul, QIP_Nazwa, QIP_Rozmiar, QIP_Skrot, QIP_Czesc,"
             " QIP_Dokumenty, QIP_Data, QIP_Obiekty) values (:m, :n, :r, :s, :c, :d, :t, :o)");
    q.SetParam("o", TekstObiektow(obiekty));
    q.SetParam("m", modul_);
    q.SetParam("n", p.Nazwa);
    q.SetParam("r", p.Rozmiar);
    q.SetParam("s", p.Skrot);
    q.SetParam("c", czesc);
    q.SetParam("d", dokumenty.left(4000));
    // The local wall-clock time as Qt::ISODate writes it ("yyyy-MM-ddTHH:mm:ss"),
    // without asking the system time zone for every record.
    QDate dzien;
    QTime czas;
    TerazLokalnie(dzien, czas);
    QString teraz = TekstDatyCzasu(dzien, czas).left(19);
    teraz[10] = u'T';
    q.SetParam("t", teraz);
    q.ExecSQL();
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
