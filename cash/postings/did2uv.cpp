#include "cash/postings/did2uv.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "common/xmlcfg.h"
#include "platform/erp/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kPusty = QStringLiteral("Ten plik jest pusty. ... z pustego i Salomon nie naleje...");

// The date a production file's name starts with (yyMMdd).
void DataNazwy(const QString& nazwa)
{
    try {
        DateFromYYMMDD(nazwa.left(6));
    } catch (const QzError& e) {
        throw QzConvertError("Nazwa pliku " + nazwa + " nie zaczyna się datą RRMMDD: " + e.Message());
    }
}

QDate DataDokumentu(const QString& t)
{
    const QString s = t.mid(0, 4) + t.mid(5, 2) + t.mid(8, 2);
    if (s.size() != 8)
        throw QzConvertError("'" + t + "' nie jest poprawną datą");
    return DateFromYYYYMMDD(s);
}
}  // namespace

TDid2Uv::TDid2Uv()
{
    NowaSesja = [] {
        if (!OptimaObj)
            throw QzError(QStringLiteral("Brak kontekstu Optimy"), "EOleException");
        return CreateSessionFromLogin(OptimaObj->Login());
    };
}

QString TDid2Uv::SciezkaUstawien() const
{
    return DataDir + "/qz_did2uv.xml";
}

void TDid2Uv::WczytajUst()
{
    TXmlKeyValueFile f;
    f.Reload(SciezkaUstawien());
    konto_nadrzedne = f.ReadString("konto_nadrzedne", "201-1");
    konto_prod = f.ReadString("konto_prod", "243-04");
    konto_mag_sur = f.ReadString("konto_mag_sur", "243-02");
    konto_mag_got = f.ReadString("konto_mag_got", "735");
    ostatni_folder = f.ReadString("ostatni_folder", ".\\");
}

void TDid2Uv::ZapiszUst() const
{
    TXmlKeyValueFile f;
    f.Reload(SciezkaUstawien());
    f.SetRootName("Configuration");
    f.WriteString("konto_nadrzedne", konto_nadrzedne);
    f.WriteString("konto_prod", konto_prod);
    f.WriteString("konto_mag_sur", konto_mag_sur);
    f.WriteString("konto_mag_got", konto_mag_got);
    f.WriteString("ostatni_folder", ostatni_folder);
    f.Flush();
}

bool TDid2Uv::PrzetwarzajPlik(const QString& Katalog, const QString& Nazwa)
{
    if (OnPlik)
        OnPlik(Nazwa);
    const QString sciezka = Katalog + "/" + Nazwa;
    const QStringList m1 = WczytajLinie8bit(sciezka);
    if (m1.size() < 2) {
        Dekret.Info(kPusty);
        return false;
    }
    QFile::remove(DataDir + "/dek_Did2Uv.hd");
    M2.clear();
    DataNazwy(Nazwa);
    M2 << sciezka << m1;
    ZapiszLinie8bit(DataDir + "/dek_Did2Uv.hd", M2);
    return ImportujM2();
}

int TDid2Uv::PrzetwarzajKatalog(const QString& folder)
{
    const QStringList pliki = QDir(folder).entryList({"*.txt"}, QDir::Files, QDir::Name);
    if (pliki.isEmpty()) {
        if (OnError)
            OnError(QStringLiteral("Nie znaleziono odpowiednich plików Did2Uv"));
        return -1;
    }
    int ok = 0;
    NieudanePliki = 0;
    for (const QString& p : pliki) {
        M2.clear();
        Dekret.Pump();
        if (PrzetwarzajPlik(QDir(folder).absolutePath(), p))
            ++ok;
        else
            ++NieudanePliki;
    }
    return ok;
}

bool TDid2Uv::PrzetwarzajWybrany(const QString& plik)
{
    M2.clear();
    Dekret.Pump();
    const QFileInfo fi(plik);
    const QString n = fi.fileName();
    if (n.size() >= 12 && n[6] == u'_' && n[11] == u'_')
        return PrzetwarzajPlik(fi.absolutePath(), n);
    if (OnError)
        OnError(QStringLiteral("Nie wskazano wymaganego pliku Did2Uv"));
    return false;
}

bool TDid2Uv::ImportujM2()
{
    const erp::ObjectPtr sesja = NowaSesja();
    QStringList m1 = M2;
    if (m1.size() < 2) {
        Dekret.Info(kPusty);
        return false;
    }
    const QString nazwa = QFileInfo(m1[0]).fileName();
    DataNazwy(nazwa);
    M2.clear();
    m1[0] = NazwaBezRozszerzenia(m1[0]);
    m1.insert(1, QString::number(Dekret.DziId));
    m1.insert(2, QString::number(Dekret.OObId));
    // What was once a trace file goes into the program log.
    QStringList slad;
    for (const QString& l : m1)
        slad << "process: " + l;
    LogLinesToFile(slad);
    return UtworzDekrety(sesja, m1);
}

bool TDid2Uv::UtworzDekrety(const erp::ObjectPtr& sesja, const QStringList& m1)
{
    Dekret.DziId = m1.value(1).trimmed().toLongLong();
    Dekret.OObId = m1.value(2).trimmed().toLongLong();
    if (Dekret.DziId == 0 || Dekret.OObId == 0) {
        Dekret.WriteLog(QStringLiteral("Błąd numeru dziennika lub okresu obrachunkowego."));
        return false;
    }
    QList<TDokProdukcji> doki;
    if (!CzytajWiersze(m1.mid(3), doki))
        return false;
    auto s = std::dynamic_pointer_cast<erp::Session>(sesja);
    const int poziom = s ? s->SaveState() : 0;
    Dekret.Progress(0, int(doki.size()));
    bool ok = true;
    for (int i = 0; i < doki.size(); ++i) {
        const TDokProdukcji& d = doki[i];
        erp::ObjectPtr dek = Dekret.NowyDekret(sesja, d.numer, d.data);
        const QString dokument = dek->Get("Dokument").toString();
        const QString data = DateToStr(dek->Get("DataDok").toDate(), FmtDot);
        const QVariant elementy = dek->Get("Elementy");
        erp::ObjectPtr linia;
        ok = Dekret.DodajZapis(sesja, elementy, d.zapis, &linia) && ok;
        Dekret.WriteLog("      dek.kwota:" + FloatToStr(linia->Get("Kwota").toDouble(), FmtDot));
        dek->Set("Opis", d.zlecenie);
        Dekret.WriteLog("----- dek.dokument:" + dokument + " dek.datadok:" + data +
                        " dek.opis:" + dek->Get("Opis").toString());
        Dekret.Progress(i + 1, int(doki.size()));
        Dekret.Pump();
    }
    if (!ok) {
        if (s)
            s->RestoreState(poziom);
        Dekret.WriteLog(QStringLiteral("Dekrety pliku nie zostały zapisane: nie wszystkie zapisy dało się utworzyć."));
        return false;
    }
    return Dekret.Zapisz(sesja, m1.value(0));
}

bool TDid2Uv::CzytajWiersze(QStringList wiersze, QList<TDokProdukcji>& doki) const
{
    // Every data row is a document; only empty lines at the end are no rows.
    while (wiersze.size() > 1 && wiersze.back().trimmed().isEmpty())
        wiersze.removeLast();
    // Every row is read before anything is built: a conversion error leaves nothing behind.
    for (int i = 1; i < wiersze.size(); ++i) {
        TDokProdukcji d;
        d.numer = MemoCellByHeader(wiersze, ",", "NR_DOK_CAIRO", i);
        // A value that is no date or amount names its line of the file (line 1: the header).
        const QString linia = QStringLiteral("Błąd w linii %1 pliku: ").arg(i + 1);
        try {
            d.data = DataDokumentu(MemoCellByHeader(wiersze, ",", "DATA_DOKUMENTU", i));
        } catch (const QzError& e) {
            throw QzConvertError(linia + "DATA_DOKUMENTU " + e.Message() + "\n\"" + wiersze[i] + "\"");
        }
        d.zlecenie = MemoCellByHeader(wiersze, ",", "NR_ZLEC_CAIRO", i);
        const QStringList pola = PolaLinii(wiersze[i]);
        if (pola.size() <= 4) {
            Dekret.WriteLog(QStringLiteral("Wiersz %1 pliku ma za mało pól, aby utworzyć zapis dekretu: ").arg(i + 1) +
                            wiersze[i]);
            Dekret.WriteLog(QStringLiteral("Dekrety pliku nie zostały zapisane."));
            return false;
        }
        const bool rws = pola[0] == QLatin1String("RWS");
        d.zapis.kontoWn = rws ? konto_prod : konto_mag_got;
        d.zapis.kontoMa = rws ? konto_mag_sur : konto_prod;
        try {
            d.zapis.kwota = KwotaZTekstu(pola[2]);
        } catch (const QzError& e) {
            throw QzConvertError(linia + "kwota " + e.Message() + "\n\"" + wiersze[i] + "\"");
        }
        d.zapis.opis = pola[4];
        doki << d;
    }
    return true;
}
