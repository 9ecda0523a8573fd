#include "common/importyplikow.h"

#include "core/datyczas.h"
#include "core/qzerror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <openssl/evp.h>

TTozsamoscPliku TozsamoscPliku(const QString& sciezka)
{
    TTozsamoscPliku t;
    QFile f(sciezka);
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
             " QIP_Data TEXT NOT NULL DEFAULT '')");
    q.ExecSQL();
    q.SetSQL("CREATE UNIQUE INDEX IF NOT EXISTS CDN.QIP_Plik ON QZ_ImportyPlikow"
             " (QIP_Modul, QIP_Nazwa, QIP_Rozmiar, QIP_Skrot, QIP_Czesc)");
    q.ExecSQL();
    gotowe.insert(klucz);
}

bool TRejestrImportowPlikow::Wpis(const TTozsamoscPliku& p, const QString& czesc, QDateTime& kiedy,
                                  QString& dokumenty)
{
    if (!p.Ok())
        return false;
    Przygotuj();
    TAdoQuery q(baza_);
    q.SetSQL("select QIP_Data, QIP_Dokumenty from CDN.QZ_ImportyPlikow where QIP_Modul=:m and QIP_Nazwa=:n"
             " and QIP_Rozmiar=:r and QIP_Skrot=:s and QIP_Czesc=:c");
    q.SetParam("m", modul_);
    q.SetParam("n", p.Nazwa);
    q.SetParam("r", p.Rozmiar);
    q.SetParam("s", p.Skrot);
    q.SetParam("c", czesc);
    q.Open();
    if (q.IsEmpty())
        return false;
    kiedy = QDateTime::fromString(q.AsString("QIP_Data"), Qt::ISODate);
    dokumenty = q.AsString("QIP_Dokumenty");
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
    QString dokumenty;
    if (!Wpis(p, czesc, kiedy, dokumenty))
        return false;
    const QString co = czesc.isEmpty() ? "Plik \"" + sciezka + "\"" : "Dokument " + czesc + " z pliku \"" + sciezka + "\"";
    komunikat = co + " zaimportowano już " + kiedy.toString("yyyy-MM-dd HH:mm:ss") +
                (dokumenty.isEmpty() ? QString() : " (" + dokumenty + ")") + " - nie zostanie zaimportowany ponownie.";
    return true;
}

void TRejestrImportowPlikow::Zapisz(const TTozsamoscPliku& p, const QString& czesc, const QString& dokumenty)
{
    if (!p.Ok())
        throw QzError("Nie można ustalić tożsamości pliku " + p.Nazwa + " - import nie zostanie zapisany.");
    TAdoQuery q(baza_);
    q.SetSQL("insert into CDN.QZ_ImportyPlikow (QIP_Modul, QIP_Nazwa, QIP_Rozmiar, QIP_Skrot, QIP_Czesc,"
             " QIP_Dokumenty, QIP_Data) values (:m, :n, :r, :s, :c, :d, :t)");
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
                                         const std::function<QString()>& dokumenty)
{
    Przygotuj();
    baza_->BeginUnit();
    try {
        if (!zapis()) {
            baza_->RollbackUnit();
            return false;
        }
        Zapisz(p, czesc, dokumenty ? dokumenty() : QString());
        baza_->CommitUnit();
        return true;
    } catch (...) {
        try {
            baza_->RollbackUnit();
        } catch (const QzError&) {
        }
        throw;
    }
}
