#include "cash/postings/clhffix.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/importyplikow.h"
#include "common/optimaobj.h"
#include "common/podmiotimportu.h"
#include "common/transakcjaodczytu.h"
#include "common/orvform.h"
#include "common/xmlcfg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringBuilder>

namespace {
const QString kTytulSlownika = QStringLiteral("Słownik konwertera CLHF: Fidelio-->OPT!MA");
// The dictionary is a file of this program: UTF-8, CR LF.
void ZapiszUtf8(const QString& plik, const QStringList& linie)
{
    QSaveFile f(plik);
    const QByteArray b = (linie.join("\r\n") + "\r\n").toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit())
        throw QzError("Nie można zapisać pliku " + plik, "EFCreateError");
}
}  // namespace

TClhfFix::TClhfFix()
{
    NowaSesja = [] {
        if (!OptimaObj)
            throw QzError(QStringLiteral("Brak kontekstu Optimy"), "EOleException");
        return CreateSessionFromLogin(OptimaObj->Login());
    };
}

QString TClhfFix::SciezkaUstawien() const
{
    return DataDir + "/ustawienia.xml";
}

QString TClhfFix::SciezkaSlownika()
{
    return DataDir + "/slownik.txt";
}

void TClhfFix::WczytajUst()
{
    TXmlKeyValueFile f;
    f.Reload(SciezkaUstawien());
    konto_nadrzedne = f.ReadString("konto_nadrzedne", "201");
    konto_glowne = f.ReadBoolean("konto_glowne", false);
    konto_zamknieciaCL = f.ReadString("konto_zamkniecia_cl", "243-04");
    konto_zamknieciaGL = f.ReadString("konto_zamkniecia_gl", "243-02");
    konto_zamknieciaHD = f.ReadString("konto_zamkniecia_hd", "735");
    ostatni_folder = f.ReadString("ostatni_folder", ".\\");
}

void TClhfFix::ZapiszUst() const
{
    TXmlKeyValueFile f;
    f.Reload(SciezkaUstawien());
    f.SetRootName("Configuration");
    f.WriteString("konto_nadrzedne", konto_nadrzedne);
    f.WriteBoolean("konto_glowne", konto_glowne);
    f.WriteString("konto_zamkniecia_cl", konto_zamknieciaCL);
    f.WriteString("konto_zamkniecia_gl", konto_zamknieciaGL);
    f.WriteString("konto_zamkniecia_hd", konto_zamknieciaHD);
    f.WriteString("ostatni_folder", ostatni_folder);
    f.Flush();
}

void TClhfFix::Przygotuj()
{
    Dekret.KontoNadrzedne = konto_nadrzedne;
}

qint64 TClhfFix::KontoNadrzedneId(QString& filtr)
{
    TAdoQuery& t = DM->atKonta;
    filtr = "Acc_Numer = " + TAdoQuery::QuotedFilterValue(konto_nadrzedne) + " " +
            (konto_glowne ? QStringLiteral("and Acc_ParId=NULL ") : QString()) +
            " and Acc_OOBId=" + QString::number(Dekret.OObId);
    t.SetFiltered(false);
    t.SetFilter(filtr);
    t.SetFiltered(true);
    return t.IsEmpty() ? 0 : t.Value("Acc_AccId").toLongLong();
}

bool TClhfFix::Zrodlo(const QString& sciezka, const QString& modul, const std::function<bool()>& import)
{
    const QString co = "plik \"" + QFileInfo(sciezka).fileName() + "\"";
    Dekret.NowyRekord();
    Dekret.RozliczonoZapisy = false;
    const TTozsamoscPliku t = TozsamoscPliku(sciezka);
    if (!t.Ok()) {
        Dekret.Rozliczenie.Przeczytano();
        Dekret.WriteLog("Nie można odczytać pliku \"" + sciezka + "\".");
        Dekret.Rozliczenie.Odrzucono(co, QStringLiteral("nie można odczytać pliku"));
        return false;
    }
    // A posting file is one record; the lines of a CLHF or GL file are
    // records of their own, asked one by one in the unit that books them.
    // What the register keeps of the source booked now.
    TTozsamoscPliku zapis = t;
    if (modul == ModulHD()) {
        TRejestrImportowPlikow rejestr(DM->AC, modul);
        Dekret.Rozliczenie.Przeczytano();
        // Known by its bytes (as earlier versions recorded it), or by what
        // it posts: the same posting saved again with other bytes or under
        // another name is not posted twice.
        if (Dekret.JuzZaimportowany(rejestr, sciezka, t, co))
            return false;
        if (const TTozsamoscPliku tresc = TozsamoscDekretu(sciezka); tresc.Ok()) {
            if (Dekret.JuzZaimportowany(rejestr, sciezka, tresc, co))
                return false;
            zapis = tresc;
        }
    }
    // What the import did not settle line by line is settled for the file.
    const auto wPlik = [&] {
        const bool caly = !Dekret.RozliczonoZapisy;
        if (caly && modul != ModulHD())
            Dekret.Rozliczenie.Przeczytano();
        return caly;
    };
    Dekret.UstawZrodlo(modul, zapis);
    bool ok = false;
    try {
        ok = import();
    } catch (const TPrzerwanie&) {
        Dekret.UstawZrodlo(QString(), {});
        wPlik();
        Dekret.Rozliczenie.Przerwano();
        throw;
    } catch (const QzError& e) {
        Dekret.UstawZrodlo(QString(), {});
        if (wPlik())
            Dekret.Rozliczenie.Odrzucono(co, e.Message(), TDekretEngine::WierszZPowodu(e.Message()));
        throw;
    }
    Dekret.UstawZrodlo(QString(), {});
    if (wPlik())
        Dekret.Rozlicz(co, ok);
    return ok;
}

bool TClhfFix::PrzetwarzajPlikCL(const QString& Katalog, const QString& Nazwa)
{
    return Zrodlo(Katalog + "/" + Nazwa, ModulCL(), [&] { return KonwertujCL(Katalog, Nazwa); });
}

bool TClhfFix::PrzetwarzajPlikGL(const QString& Katalog, const QString& Nazwa)
{
    return Zrodlo(Katalog + "/" + Nazwa, ModulGL(), [&] { return KonwertujGL(Katalog, Nazwa); });
}

bool TClhfFix::KonwertujCL(const QString& Katalog, const QString& Nazwa)
{
    Przygotuj();
    TclhfDekret dek;
    dek.NazwaPlikuWe = Katalog + "/" + Nazwa;
    dek.OnBlad = OnError;
    if (OnPlik)
        OnPlik(Nazwa);
    const QStringList m1 = WczytajLinie8bit(dek.NazwaPlikuWe);
    if (m1.isEmpty()) {
        Dekret.Info(kPusty);
        return false;
    }
    QFile::remove(DataDir + "/dek_clhf.hd");
    M2.clear();
    dek.DataPlikuWe = DateFromYYYYMMDD(Nazwa.mid(4, 8).leftJustified(8, u' '));
    dek.NumerDziennikaKsiegowan = Dekret.DziId;

    Dekret.Konta().Wczytaj();
    QString filtr;
    const qint64 parId = KontoNadrzedneId(filtr);
    if (parId == 0) {
        dek.Status = 98;
        Dekret.WriteLog("W tabeli CDN.Konta brak rekordów (KN) dla: " + filtr);
        Dekret.Info(QStringLiteral("BRAK w Optimie konta nadrzędnego o numerze: ") + konto_nadrzedne);
        return false;
    }
    dek.KontoNadrzedne = QString::number(parId);

    Dekret.Progress(0, int(m1.size()));
    QHash<QString, qint64> kntPoKodzie;  // a guest's invoices repeat its code: one query per code
    QHash<QString, QString> odmowy;      // the guests whose new invoices are refused, and why
    // The contractors' look-ups in one read transaction: outside one every
    // query takes and lets go of the company file's read lock. Ended before
    // a message is shown and before anything is written.
    TTransakcjaOdczytu odczyt(&DM->AC);
    QList<int> wierszFaktury;  // the file's line of each invoice
    QList<TRozliczenieImportu::Pozycja> powtorzone;  // lines of an invoice number met again
    for (int i = 0; i < m1.size(); ++i) {
        if (m1[i].trimmed().isEmpty())
            continue;
        wierszFaktury << i + 1;
        try {
            dek.DodajFakture(m1[i]);
        } catch (const QzError& e) {
            throw QzConvertError(QStringLiteral("Błąd w linii %1 pliku %2: ").arg(i + 1).arg(Nazwa) + e.Message());
        }
        TclhfFaktura& f = dek.Faktury(dek.FakturyCount() - 1);
        if (f.FaStatus < 90) {
            qint64 kntId = kntPoKodzie.value(f.EAN_kontrahenta);
            if (kntId == 0) {
                // The guest's code is its EAN, found by the rule of every
                // import. A guest kept only inactive is not posted on: its
                // new invoices are refused naming it, those booked before
                // (on its account) stay already there.
                TDanePodmiotu d;
                d.Ean = f.EAN_kontrahenta;
                DM->AQ.Close();
                const TPodmiotImportu p = SzukajPodmiotuImportu(DM->AQ, d);
                if (!p.Znaleziony() && p.Nieaktywny == 0) {
                    odczyt.Zakoncz();
                    Dekret.Info(QStringLiteral("BRAK w Optimie kontrahenta o kodzie: \"") + f.EAN_kontrahenta + "\"");
                    return false;
                }
                kntId = p.Znaleziony() ? p.Id : p.Nieaktywny;
                kntPoKodzie.insert(f.EAN_kontrahenta, kntId);
                if (p.Odmowiony())
                    odmowy.insert(f.EAN_kontrahenta, p.Odmowa);
            }
            const TKonto* konto = nullptr;
            for (const TKonto* a : Dekret.Konta().Slownikowe(parId, kntId))
                if (a->numer.startsWith(konto_nadrzedne, Qt::CaseInsensitive)) {
                    konto = a;
                    break;
                }
            if (!konto) {
                odczyt.Zakoncz();
                Dekret.WriteLog("W tabeli CDN.Konta brak rekordów (KS) dla: Acc_ParId=" + QString::number(parId) +
                                " and Acc_SlownikId=" + QString::number(kntId) + " and Acc_Numer like " +
                                TAdoQuery::QuotedFilterValue(konto_nadrzedne + "%"));
                Dekret.Info(QStringLiteral("BRAK w Optimie konta słownikowego dla kontrahenta o kodzie: \"") +
                            f.EAN_kontrahenta + "\"");
                return false;
            }
            f.konto_slownikowe = konto->numer;
            Dekret.Progress(i + 1, int(m1.size()));
            Dekret.Pump();
        }
        if (f.FaStatus > 98)
            dek.Status = f.FaStatus;
        // An invoice number met again is not posted a second time: the file
        // is booked without that line. Its amount is then booked nowhere, so
        // the line is refused by name (and the run ends in a warning), not
        // passed as a change of the file.
        if (f.FaStatus == 90) {
            int pierwszy = 0;
            for (int j = 0; j < dek.FakturyCount() - 1 && pierwszy == 0; ++j)
                if (dek.Faktury(j).numer_faktury == f.numer_faktury)
                    pierwszy = wierszFaktury.value(j);
            powtorzone.append({"faktura " + f.numer_faktury + " (" + f.KwotaBruttoTekst() + ") z pliku " + Nazwa,
                               i + 1,
                               "powtórzony numer faktury (pierwszy raz w wierszu " + QString::number(pierwszy) +
                                   ") - wiersz nie został zaksięgowany; popraw plik lub zaksięguj fakturę ręcznie"});
        }
    }
    odczyt.Zakoncz();
    // An invoice without a contractor code would leave the posting short of
    // that invoice: the file is not posted until it is mended.
    if (dek.Status == 99) {
        Dekret.Info("Plik " + Nazwa +
                    " zawiera fakturę bez kodu kontrahenta - dekret nie został utworzony. Popraw plik i zaimportuj "
                    "go ponownie.");
        return false;
    }

    M2 << Nazwa;
    // An invoice is known by its number, issue date and contractor; its
    // amount must be the same when it is met again.
    zapisyM2_ = {};
    zapisyM2_.plik = Nazwa;
    zapisyM2_.kontoZamkniecia = konto_zamknieciaCL;
    zapisyM2_.opisZamkniecia = NazwaBezRozszerzenia(Nazwa);
    for (int i = 0; i < dek.FakturyCount(); ++i) {
        const TclhfFaktura& f = dek.Faktury(i);
        if (f.FaStatus != 0)
            continue;
        zapisyM2_.zapisy.append({"faktura " + f.numer_faktury + " z dnia " + f.data_wystawienia.toString("yyyy-MM-dd") +
                                     ", kontrahent " + f.EAN_kontrahenta,
                                 "kwota " + f.KwotaBruttoTekst(), "faktura " + f.numer_faktury + " z pliku " + Nazwa,
                                 wierszFaktury.value(i), odmowy.value(f.EAN_kontrahenta)});
        // One text per line, its size reckoned before it is written (a
        // chain of "+" makes a text per step, every line of the file).
        M2 << QString(f.konto_slownikowe % u",," % f.KwotaBruttoTekst() % u"," % f.numer_faktury % u" - " %
                      f.EAN_kontrahenta % u",,0.0000,0.00," % DzienBezKresek(f.data_sprzedazy) % u",");
    }
    M2 << "," + konto_zamknieciaCL + "," + dek.GetSumaAsString() + "," + NazwaBezRozszerzenia(Nazwa) +
              ",,0.0000,0.00,";
    ZapiszLinie8bit(DataDir + "/dek_clhf.hd", M2);
    if (dek.Status <= 90)
        Dekret.WriteLog(QStringLiteral("Przetwarzanie pośrednie zakończone poprawnie."));
    for (const auto& p : powtorzone) {
        Dekret.WriteLog("Pominięto wiersz " + QString::number(p.Wiersz) + " pliku " + Nazwa + ": " + p.Co + " - " +
                        p.Powod + ".");
        Dekret.Rozliczenie.Przeczytano();
        Dekret.Rozliczenie.Odrzucono(p.Co, p.Powod, p.Wiersz);
    }
    Dekret.IndeksWczytany = true;
    return ImportujM2();
}

bool TClhfFix::KonwertujGL(const QString& Katalog, const QString& Nazwa)
{
    Przygotuj();
    TglhfDekret dek;
    dek.NazwaPlikuWe = Katalog + "/" + Nazwa;
    dek.OnBlad = OnError;
    QFile::remove(DataDir + "/dek_gl.hd");
    M2.clear();
    if (OnPlik)
        OnPlik(Nazwa);

    QStringList m3;
    const QString sciezkaSlownika = SciezkaSlownika();
    QFile sf(sciezkaSlownika);
    if (sf.open(QIODevice::ReadOnly)) {
        m3 = LinieTekstu(QString::fromUtf8(sf.readAll()), SamotneCR::ZostajeWLinii);
        while (!m3.isEmpty() && m3.back().isEmpty())
            m3.removeLast();
        sf.close();
    } else {
        Dekret.Info("BRAK pliku \"" + sciezkaSlownika + "\" - tworzę pusty.");
        m3 = QStringList{kTytulSlownika};
        ZapiszUtf8(sciezkaSlownika, m3);
    }
    dek.DataPlikuWe = DateFromYYYYMMDD(Nazwa.mid(2, 8).leftJustified(8, u' '));
    dek.NumerDziennikaKsiegowan = Dekret.DziId;

    const QStringList m1 = WczytajLinie8bit(dek.NazwaPlikuWe);
    Dekret.Progress(0, int(m1.size()));
    Dekret.Pump();
    Dekret.Konta().Wczytaj();
    auto wartosc = [&](const QString& nazwa, bool pominTytul) -> std::optional<QString> {
        for (int i = pominTytul ? 1 : 0; i < m3.size(); ++i) {
            const int eq = m3[i].indexOf(u'=');
            if (eq >= 0 && m3[i].left(eq).compare(nazwa, Qt::CaseInsensitive) == 0)
                return m3[i].mid(eq + 1);
        }
        return std::nullopt;
    };
    QList<int> wierszZapisu;  // the file's line of each entry
    for (int i = 0; i < m1.size(); ++i) {
        if (m1[i].trimmed().isEmpty())
            continue;
        wierszZapisu << i + 1;
        try {
            dek.DodajZapis(m1[i]);
        } catch (const QzError& e) {
            throw QzConvertError(QStringLiteral("Błąd w linii %1 pliku %2: ").arg(i + 1).arg(Nazwa) + e.Message());
        }
        TZapisDekretuGL& z = dek.Zapisy(dek.ZapisyCount() - 1);
        if (const TKonto* a = Dekret.Konta().WDowolnymRoku(z.numer_konta)) {
            z.konto_slownikowe = a->numer;
        } else {
            const QString v = wartosc(z.numer_konta, false).value_or(QString());
            if (!v.isEmpty()) {
                z.konto_slownikowe = v;
            } else {
                Dekret.Info("BRAK w Optimie konta o kodzie: " + z.numer_konta + "\nUzupełnij plik \"" +
                            sciezkaSlownika + "\" według szablonu:\n<numer konta Fidelio>=<numer (kod) konta w Comarch "
                            "ERP Optima>\n\nnp.: 711-01=711-1-INNE");
                if (!wartosc(z.numer_konta, true)) {
                    m3 << z.numer_konta + "=";
                    ZapiszUtf8(sciezkaSlownika, m3);
                }
                return false;
            }
        }
        Dekret.Progress(i + 1, int(m1.size()));
        Dekret.Pump();
    }

    const QString baza = NazwaBezRozszerzenia(Nazwa);
    M2 << baza;
    // An entry is known by all it holds (hotel account, analytic account,
    // date, amount, description); equal entries of one file are numbered.
    zapisyM2_ = {};
    zapisyM2_.plik = Nazwa;
    zapisyM2_.kontoZamkniecia = konto_zamknieciaGL;
    zapisyM2_.opisZamkniecia = baza;
    for (int i = 0; i < dek.ZapisyCount(); ++i) {
        const TZapisDekretuGL& z = dek.Zapisy(i);
        if (z.kwota != 0)
            zapisyM2_.zapisy.append({"zapis " + z.numer_konta + " " + z.numer_analityki + " " +
                                         z.data.toString("yyyy-MM-dd") + " " + z.KwotaTekst() + " " + z.opis,
                                     QString(), "zapis " + z.numer_konta + " " + z.KwotaTekst() + " \"" + z.opis +
                                                    "\" z pliku " + Nazwa,
                                     wierszZapisu.value(i)});
        if (z.kwota < 0)
            M2 << QString(u"," % z.konto_slownikowe % u"," % z.GetAbsKwotaAsString() % u"," % z.opis %
                          u",,0.0000,0.00,");
        else if (z.kwota > 0)
            M2 << QString(z.konto_slownikowe % u",," % z.KwotaTekst() % u"," % z.opis % u",,0.0000,0.00,");
    }
    if (dek.Suma() < 0)
        M2 << konto_zamknieciaGL + ",," + dek.GetSumaAsAbsString() + "," + baza + ",,0.0000,0.00,";
    else if (dek.Suma() > 0)
        M2 << "," + konto_zamknieciaGL + "," + dek.GetSumaAsString() + "," + baza + ",,0.0000,0.00,";
    NumerujWystapienia(zapisyM2_.zapisy);
    ZapiszLinie8bit(DataDir + "/dek_gl.hd", M2);
    Dekret.WriteLog(QStringLiteral("Przetwarzanie pośrednie zakończone poprawnie."));
    Dekret.IndeksWczytany = true;
    return ImportujM2();
}

int TClhfFix::PrzetwarzajKatalog(const QString& folder)
{
    QDir d(folder);
    const QStringList pliki =
        d.entryList({"clhf*.txt"}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (pliki.isEmpty()) {
        if (OnError)
            OnError(QStringLiteral("Nie znaleziono odpowiednich plików CLHF"));
        Dekret.Rozliczenie.NieOdczytano("katalog \"" + folder + "\"", QStringLiteral("brak plików CLHF"));
        return -1;
    }
    int ok = 0;
    for (int i = 0; i < pliki.size(); ++i) {
        const QString& p = pliki[i];
        M2.clear();
        Dekret.Pump();
        bool zapisany = false;
        try {
            zapisany = PrzetwarzajPlikCL(QDir(folder).absolutePath(), p);
        } catch (const QzError&) {
            // The error ends the folder run: the files after it are named as not read.
            Dekret.PozostaleNieOdczytane(pliki, i);
            throw;
        }
        if (zapisany)
            ++ok;
    }
    return ok;
}

bool TClhfFix::PrzetwarzajPlik(const QString& plik)
{
    M2.clear();
    Dekret.Pump();
    const QFileInfo fi(plik);
    const QString n = fi.fileName();
    if (n.startsWith("CL", Qt::CaseInsensitive))
        return PrzetwarzajPlikCL(fi.absolutePath(), n);
    if (n.startsWith("GL", Qt::CaseInsensitive))
        return PrzetwarzajPlikGL(fi.absolutePath(), n);
    if (OnError)
        OnError(QStringLiteral("Nie wskazano wymaganego pliku (CLHF/GLHF)"));
    Dekret.Rozliczenie.NieOdczytano("plik \"" + n + "\"", QStringLiteral("nie jest plikiem CLHF ani GL"));
    return false;
}

bool TClhfFix::ImportujM2()
{
    Przygotuj();
    const QStringList linie = M2;
    const TZapisyPliku zapisy = zapisyM2_;
    M2.clear();
    zapisyM2_ = {};
    if (linie.isEmpty()) {
        Dekret.Info(kPusty);
        return false;
    }
    const bool indeks = Dekret.IndeksWczytany;
    Dekret.IndeksWczytany = false;
    const erp::ObjectPtr sesja = NowaSesja();
    Dekret.IndeksWczytany = indeks;
    return Dekret.ImportujLinie(linie, NazwaBezRozszerzenia(linie.value(0)), sesja,
                                zapisy.plik.isEmpty() ? nullptr : &zapisy);
}

bool TClhfFix::ImportujPlikHd(const QString& plik)
{
    Przygotuj();
    return Zrodlo(plik, ModulHD(), [&] {
        Dekret.IndeksWczytany = false;
        const erp::ObjectPtr sesja = NowaSesja();
        return Dekret.ImportujPlik(plik, sesja);
    });
}
