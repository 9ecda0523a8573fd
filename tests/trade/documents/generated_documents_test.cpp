// Generated files for the trade document imports (XML documents, Petrax
// goods issues, sheet and CSV documents): each seed writes a file as the
// exporting system writes it, varying parties the company knows, lacks or
// knows by another id, goods known and missing, currencies where the format
// has them, twins, Polish letters and from one record to many; the shared
// harness then checks every run (tests/support/generated.h). Each format has
// a seed run through its window, with its controls.
#include "core/codepages.h"
#include "core/textutils.h"
#include "tests/support/generated.h"
#include "tests/trade/tradetest.h"
#include "trade/documents/importxls.h"
#include "trade/documents/xmlimport.h"
#include "trade/documents/xmlimport2.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace tradetest;

namespace {

// The goods of the demo company: code, EAN, rate.
struct Towar {
    QString kod, ean;
    double stawka;
};
const QList<Towar>& Towary()
{
    static const QList<Towar> t = {{"KAWA250", "5900000000017", 23},
                                   {"HERB100", "5900000000024", 23},
                                   {"CUKIER1", "5900000000031", 8}};
    return t;
}
double StawkaTowaru(const QString& kod)
{
    for (const Towar& t : Towary())
        if (t.kod == kod)
            return t.stawka;
    return 23;
}

const QString kZastepczy = QStringLiteral("!NIEOKREŚLONY!");

// Runs of one import (one file a run in the XML window) summed into one account.
void Dolicz(TRozliczenieImportu& razem, const TRozliczenieImportu& r)
{
    if (r.Przeczytane())
        razem.Przeczytano(r.Przeczytane());
    if (r.Zaksiegowane())
        razem.Zaksiegowano(r.Zaksiegowane());
    for (int i = 0; i < r.JuzBylo(); ++i) {
        const auto p = r.ListaJuzBylo().value(i, {"rekord", 0, "już był"});
        razem.JuzByl(p.Co, p.Powod, p.Wiersz);
    }
    for (int i = 0; i < r.Odrzucone(); ++i) {
        const auto p = r.ListaOdrzuconych().value(i, {"rekord", 0, "odrzucony"});
        razem.Odrzucono(p.Co, p.Powod, p.Wiersz);
    }
    for (const auto& p : r.ListaNieodczytanych())
        razem.NieOdczytano(p.Co, p.Powod);
    if (r.Przerwany())
        razem.Przerwano();
}

// Copies the files of a generated export into the watched folder (left
// empty of files first), as a person copies them there.
void Skopiuj(const QString& z, const QString& do_)
{
    QDir().mkpath(do_);
    for (const QString& f : QDir(do_).entryList(QDir::Files))
        QFile::remove(do_ + "/" + f);
    for (const QString& f : QDir(z).entryList(QDir::Files))
        QFile::copy(z + "/" + f, do_ + "/" + f);
}

QString Xml(const QString& s)
{
    return s.toHtmlEscaped();
}

// A document's amounts as the ERP keeps them: positions' net values, gross
// by each position's rate, system amounts at the document's rate.
gen::Odczyt Kwoty(const gen::Rekord& r)
{
    gen::Odczyt o;
    o.Data = r.Data;
    o.Waluta = r.Obca() ? r.Waluta : QStringLiteral("PLN");
    double netto = 0, brutto = 0;
    for (const gen::Linia& l : r.Linie) {
        netto += l.Netto;
        brutto += gen::Grosze(l.Netto + l.Vat);
    }
    o.Netto = gen::Grosze(netto);
    o.Brutto = gen::Grosze(brutto);
    o.Vat = gen::Grosze(o.Brutto - o.Netto);
    o.NettoSys = r.Obca() ? gen::Grosze(o.Netto * r.Kurs) : o.Netto;
    const double bruttoSys = r.Obca() ? gen::Grosze(o.Brutto * r.Kurs) : o.Brutto;
    o.VatSys = gen::Grosze(bruttoSys - o.NettoSys);
    return o;
}

// A position of goods known (by code or, with `poEan`, by EAN only) or
// missing; its net value the quantity at a price in grosze.
gen::Linia Pozycja(gen::Los& los, const QString& kod, double ilosc)
{
    gen::Linia l;
    l.Towar = kod;
    l.Ilosc = ilosc;
    const double cena = los.Kwota(0.5, 120);
    l.Netto = gen::Grosze(cena * ilosc);
    l.Stawka = QString::number(StawkaTowaru(kod));
    l.Vat = gen::Grosze(l.Netto * StawkaTowaru(kod) / 100);
    return l;
}

class GeneratedTrade : public SheetDocsCompany {
protected:
    void SetUp() override
    {
        SheetDocsCompany::SetUp();
        // The whole run's log is of no use: the harness names what failed.
        sprawdzRegulyFirmy = false;  // the harness checks the rules after every run
    }
    QString Sql1(const QString& sql) { return Rows(sql).value(0); }
    // The contractor of a party, added when the company lacks it.
    void DodajKontrahenta(const QString& kod, const QString& nip, const QString& nazwa)
    {
        Run("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_NipE, Knt_PodmiotTyp, Knt_PodatekVat)"
            " select :kod, :nazwa, :nip, :nip, 1, 1 where not exists (select 1 from CDN.Kontrahenci where"
            " Knt_Kod = :kod)",
            {{"kod", kod}, {"nazwa", nazwa}, {"nip", nip}});
    }
    int Dokumentow() { return Sql1("select count(*) from CDN.TraNag").toInt(); }
};

// ---------------------------------------------------------------- XML documents

// Invoices as the ERP's own export writes them, in PLN or EUR at a rate of
// the NBP table: in the sales window (RDOK 302000) invoices of the payer by
// code and tax id; in the purchase window (301000) suppliers' invoices to
// the own company, the supplier by its tax id. One file a document; a
// repeated document is the same file under another name.
class GeneratedXml : public GeneratedTrade {
protected:
    bool scisle = true;  // "Kontrahent musi istnieć w optimie"
    bool oknem = false;
    QString rdok = "302000";
    QString wejscie;

    QList<gen::Rekord> Generuj(gen::Los& los)
    {
        QList<gen::Rekord> r;
        const int n = los.Od(1, los.Czy(20) ? 12 : 5);
        QSet<QString> klucze;  // kind, party, day: one document of each (FA have no number in the ERP)
        for (int i = 0; i < n; ++i) {
            if (!r.isEmpty() && los.Czy(15)) {
                // The same document again in another file.
                const int j = los.Od(0, int(r.size()) - 1);
                if (r[j].Kopia < 0 && r[j].Odrzucony.isEmpty()) {
                    gen::Rekord k = r[j];
                    k.Kopia = j;
                    r << k;
                    continue;
                }
            }
            gen::Rekord x;
            const bool fz = rdok == "301000";
            x.Rodzaj = "302000";
            x.Data = los.Data(QDate(2025, 3, 1), QDate(2025, 3, 28));
            x.Numer = fz ? QString("FV %1/03/2025").arg(los.Od(1, 400)) : QString("FA/%1/2025").arg(i + 1);
            x.Strona.Nip = gen::Nip(los);
            x.Strona.Kod = "KNT-" + QString::number(los.Od(100, 999)) + "-" + QString::number(i);
            x.Strona.Nazwa = gen::Tekst(los, 40);
            x.Strona.Miasto = gen::Tekst(los, 20);
            const int stan = los.Od(1, 100);
            x.Strona.stan = stan <= 50 ? gen::Strona::Stan::Znana
                            : stan <= 75 ? gen::Strona::Stan::Brak
                                         : gen::Strona::Stan::InnyId;
            // Twins: another party of an earlier number, or an earlier
            // party on another day.
            if (!r.isEmpty() && los.Czy(30)) {
                const gen::Rekord& w = r[los.Od(0, int(r.size()) - 1)];
                if (w.Rodzaj == x.Rodzaj) {
                    if (los.Czy(50))
                        x.Numer = w.Numer;
                    else
                        x.Strona = w.Strona;
                }
            }
            const QString klucz = x.Rodzaj + x.Strona.Nip + x.Data.toString(Qt::ISODate);
            if (klucze.contains(klucz))
                continue;
            klucze.insert(klucz);
            if (los.Czy(25)) {
                x.Waluta = "EUR";
                x.Kurs = los.Od(40000, 46000) / 10000.0;
            }
            const int poz = los.Od(1, 3);
            QList<Towar> towary = Towary();
            los.Tasuj(towary);
            bool brakTowaru = false;
            for (int p = 0; p < poz; ++p) {
                QString kod = towary[p].kod;
                if (los.Czy(8)) {
                    kod = "BRAK-" + QString::number(los.Od(100, 999));
                    brakTowaru = true;
                }
                gen::Linia l = Pozycja(los, kod, los.Od(1, 20));
                x.Inne["ean" + QString::number(p)] = !kod.startsWith("BRAK") && los.Czy(30);
                x.Linie << l;
            }
            x.Inne["opis"] = gen::Tekst(los, 60);
            x.Inne["przelew"] = los.Czy(50);
            if (x.Strona.stan == gen::Strona::Stan::Brak && fz)
                x.Odrzucony = "sprzedawcy";
            else if (x.Strona.stan == gen::Strona::Stan::Brak && scisle)
                x.Odrzucony = "Brak kontrahenta";
            else if (brakTowaru)
                x.Odrzucony = "towaru";
            // A date, price or quantity that is empty or does not read: the
            // document refused by the field's name, never dated today.
            if (x.Odrzucony.isEmpty() && los.Czy(6)) {
                static const QStringList zle = {"data-pusta", "data", "cena", "ilosc"};
                const QString z = los.Z(zle);
                x.Inne["zle"] = z;
                x.Odrzucony = z.startsWith("data") ? "DATA_WYSTAWIENIA" : z == "cena" ? "CENA_NETTO" : "ILOSC";
            }
            r << x;
        }
        return r;
    }

    QByteArray Plik(const gen::Rekord& x, const gen::Zapis& z)
    {
        const bool fz = rdok == "301000";
        const QString nl = z.Crlf ? "\r\n" : "\n";
        const QString wc = z.Odstepy ? nl + "  " : QString();
        // Another export writes the tax id with dashes ("123-456-78-90").
        const QString nip = z.InneLiczby ? x.Strona.Nip.left(3) + "-" + x.Strona.Nip.mid(3, 3) + "-" +
                                               x.Strona.Nip.mid(6, 2) + "-" + x.Strona.Nip.mid(8)
                                         : x.Strona.Nip;
        QString platnik, sprzedawca;
        if (fz) {
            platnik = "<KOD>FIRMA</KOD><NAZWA>Nasza Firma</NAZWA><NIP>" + QString(kNipFirmy) + "</NIP>";
            sprzedawca = "<SPRZEDAWCA><NIP>" + nip + "</NIP><NAZWA>" + Xml(x.Strona.Nazwa) +
                         "</NAZWA><ADRES><MIASTO>" + Xml(x.Strona.Miasto) + "</MIASTO></ADRES></SPRZEDAWCA>";
        } else {
            platnik = "<KOD>" + Xml(x.Strona.Kod) + "</KOD><NAZWA>" + Xml(x.Strona.Nazwa) + "</NAZWA><NIP>" +
                      nip + "</NIP><ADRES><MIASTO>" + Xml(x.Strona.Miasto) + "</MIASTO></ADRES>";
        }
        const QString zle = x.Inne.value("zle").toString();
        QString waluta = "<WALUTA><SYMBOL>" + (x.Obca() ? x.Waluta : QStringLiteral("PLN")) + "</SYMBOL>";
        if (x.Obca())
            waluta += "<KURS_L>" + QString::number(x.Kurs, 'f', 4) + "</KURS_L><KURS_NUMER>1</KURS_NUMER><KURS_DATA>" +
                      x.Data.addDays(-1).toString(Qt::ISODate) + "</KURS_DATA>";
        waluta += "</WALUTA>";
        // Another export: the positions in another order, goods by their
        // other reference, numbers in their shortest form.
        QList<int> kolejnosc;
        for (int p = 0; p < x.Linie.size(); ++p)
            kolejnosc << p;
        if (z.KolejnoscWierszy) {
            gen::Los los(z.KolejnoscWierszy + quint64(qHash(x.Numer)));
            los.Tasuj(kolejnosc);
        }
        QString pozycje;
        for (int p : kolejnosc) {
            const gen::Linia& l = x.Linie[p];
            QString ean;
            for (const Towar& t : Towary())
                if (t.kod == l.Towar)
                    ean = t.ean;
            const bool poEan = x.Inne.value("ean" + QString::number(p)).toBool() != (z.InneLiczby && !ean.isEmpty());
            const double cena = l.Netto / l.Ilosc;
            QString cenaTekst = QString::number(cena, 'f', 4), iloscTekst = QString::number(l.Ilosc, 'f', 4);
            if (z.InneLiczby) {
                cenaTekst = QString::number(std::round(cena * 10000) / 10000, 'g', 15);
                iloscTekst = QString::number(l.Ilosc, 'g', 15);
            }
            if (p == 0 && zle == "cena")
                cenaTekst = "12,3,4";
            if (p == 0 && zle == "ilosc")
                iloscTekst = "dużo";
            pozycje += wc + "<POZYCJA><TOWAR><KOD>" + (poEan ? QString() : Xml(l.Towar)) + "</KOD><NAZWA>" +
                       Xml(x.Strona.Miasto) + "</NAZWA><EAN>" + ean + "</EAN></TOWAR><STAWKA_VAT><STAWKA>" +
                       l.Stawka + "</STAWKA><FLAGA>2</FLAGA></STAWKA_VAT><CENY><PO_RABACIE_WAL_DOKUMENTU>" +
                       cenaTekst + "</PO_RABACIE_WAL_DOKUMENTU></CENY><JM>szt.</JM><ILOSC>" +
                       Xml(iloscTekst) + "</ILOSC></POZYCJA>";
        }
        const QString dataWys = zle == "data-pusta" ? QString() : zle == "data" ? QStringLiteral("jutro")
                                                                                 : x.Data.toString(Qt::ISODate);
        const QString kodowanie = z.Kodowanie.isEmpty() ? QStringLiteral("windows-1250") : z.Kodowanie;
        const QString t = "<?xml version=\"1.0\" encoding=\"" + kodowanie + "\"?>" + nl + "<ROOT xmlns=\"" +
                          kNsOptima + "\">" + wc + "<DOKUMENT>" + wc + "<NAGLOWEK>" + wc +
                          "<GENERATOR>Comarch Opt!ma</GENERATOR>" + wc + "<RODZAJ_DOKUMENTU>" + x.Rodzaj +
                          "</RODZAJ_DOKUMENTU>" + wc + "<NUMER_PELNY>" + Xml(x.Numer) + "</NUMER_PELNY>" + wc +
                          "<DATA_WYSTAWIENIA>" + dataWys + "</DATA_WYSTAWIENIA>" + wc +
                          "<DATA_OPERACJI>" + x.Data.toString(Qt::ISODate) + "</DATA_OPERACJI>" + wc +
                          "<TYP_NETTO_BRUTTO>1</TYP_NETTO_BRUTTO>" + wc + "<OPIS>" +
                          Xml(x.Inne.value("opis").toString()) + "</OPIS>" + wc + "<PLATNIK>" + platnik +
                          "</PLATNIK>" + wc + sprzedawca + wc + waluta + wc + "<PLATNOSC><FORMA>" +
                          (x.Inne.value("przelew").toBool() ? "przelew" : "gotówka") + "</FORMA><TERMIN>" +
                          x.Data.addDays(14).toString(Qt::ISODate) + "</TERMIN></PLATNOSC>" + wc + "</NAGLOWEK>" +
                          wc + "<POZYCJE>" + pozycje + wc + "</POZYCJE>" + wc + "</DOKUMENT>" + nl + "</ROOT>" + nl;
        return kodowanie.compare("UTF-8", Qt::CaseInsensitive) == 0 ? t.toUtf8() : EncodeCodePage(t, 1);
    }

    void DodajZnane(const QList<gen::Rekord>& rekordy)
    {
        for (const gen::Rekord& x : rekordy) {
            if (x.Strona.stan == gen::Strona::Stan::Znana)
                DodajKontrahenta(x.Strona.Kod, x.Strona.Nip, x.Strona.Nazwa);
            else if (x.Strona.stan == gen::Strona::Stan::InnyId)
                // Known by its tax id under a code of the company's own.
                DodajKontrahenta("W-" + x.Strona.Nip, x.Strona.Nip, x.Strona.Nazwa);
        }
    }

    TRozliczenieImportu Importuj(const QString& zrodlo)
    {
        Skopiuj(zrodlo, wejscie);
        TRozliczenieImportu razem;
        razem.Wyczysc();
        if (oknem) {
            auto w = std::make_unique<TFrmXML_import>();
            w->RDOK->setText(rdok);
            w->show();
            w->sciezkaxml->setText(wejscie);
            if (w->ck_strict_knt->isChecked() != scisle)
                QTest::mouseClick(w->ck_strict_knt, Qt::LeftButton);
            for (int i = 0; i < 100; ++i) {
                QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
                if (w->dbg1->model()->rowCount() == 0)
                    break;
                QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
                Dolicz(razem, w->Engine().Rozliczenie);
            }
            w->close();
            return razem;
        }
        TXmlImportEngine e;
        e.SetLogin(login);
        e.PrzyPokazaniu(rdok);
        e.sciezkaxml = wejscie;
        e.importedFilesPath = "Imported";
        e.errorsFilesPath = "Errors";
        e.strictKnt = scisle;
        e.strictTow = true;
        for (int i = 0; i < 100; ++i) {
            e.Odswiez();
            if (e.clds1.IsEmpty())
                break;
            e.Importuj();
            Dolicz(razem, e.Rozliczenie);
        }
        return razem;
    }

    QList<gen::Odczyt> Odczytaj(const gen::Rekord& x)
    {
        const bool fz = rdok == "301000";
        const QStringList w = Rows(
            "select TrN_TrNID, coalesce(TrN_NumerObcy, ''), substr(TrN_DataWys, 1, 10), TrN_Waluta, TrN_RazemNetto,"
            " TrN_RazemVat, TrN_RazemBrutto, TrN_RazemNettoWal, TrN_RazemBruttoWal,"
            " case when Knt_Kod = :zast then coalesce(TrN_PodNipE, '') else coalesce(Knt_NipE, '') end"
            " from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
            " where TrN_TypDokumentu = :typ and substr(TrN_DataWys, 1, 10) = :data"
            "   and ((Knt_Kod <> :zast and Knt_NipE = :nip) or (Knt_Kod = :zast and TrN_PodNipE = :nip))" +
                QString(fz ? " and TrN_NumerObcy = :numer" : "") + " order by TrN_TrNID",
            {{"zast", kZastepczy},
             {"typ", rdok.left(3).toInt()},
             {"data", x.Data.toString(Qt::ISODate)},
             {"nip", x.Strona.Nip},
             {"numer", x.Numer}});
        QList<gen::Odczyt> o;
        for (const QString& wiersz : w) {
            const QStringList p = wiersz.split('|');
            gen::Odczyt d;
            d.Gdzie = "CDN.TraNag " + p[0];
            d.Numer = fz ? p[1] : x.Numer;
            d.Data = QDate::fromString(p[2], Qt::ISODate);
            d.Waluta = p[3];
            const bool obca = !p[3].isEmpty() && p[3] != "PLN";
            d.Netto = (obca ? p[7] : p[4]).toDouble();
            d.Brutto = (obca ? p[8] : p[6]).toDouble();
            d.Vat = gen::Grosze(d.Brutto - d.Netto);
            d.NettoSys = p[4].toDouble();
            d.VatSys = p[5].toDouble();
            d.Strona = p[9];
            o << d;
        }
        return o;
    }

    gen::Format Format()
    {
        wejscie = data.path() + "/xml_wejscie";
        gen::Format f;
        f.Nazwa = QString("Dokumenty XML (%1%2)").arg(rdok, scisle ? "" : ", kontrahent nieokreślony");
        // A document is read back by the tax id its contractor holds now: a
        // corrected tax id hides it from the read-back (not from the
        // import), so that change is left out.
        f.ZmianaNipu = false;
        f.NowaFirma = [this] { NowaFirmaZArkuszami(); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [this](gen::Los& los) { return Generuj(los); };
        f.Zapisz = [this](const QList<gen::Rekord>& rekordy, const gen::Zapis& z, const QString& folder) {
            DodajZnane(rekordy);
            const QString dir = folder + "/xml";
            QDir().mkpath(dir);
            const QList<gen::Rekord> w = gen::WKolejnosci(rekordy, z);
            const QString baza = z.NazwaPliku.isEmpty() ? QStringLiteral("dokument") : QFileInfo(z.NazwaPliku).baseName();
            for (int i = 0; i < w.size(); ++i) {
                QFile o(dir + "/" + baza + QString("_%1.xml").arg(i + 1, 3, 10, QChar('0')));
                if (o.open(QIODevice::WriteOnly))
                    o.write(Plik(w[i], z));
            }
            return dir;
        };
        gen::Zapis inaczej;
        inaczej.Nazwa = "pozycje w innej kolejności, NIP z kreskami, towar po drugim kluczu";
        inaczej.Kolejnosc = 3;
        inaczej.KolejnoscWierszy = 17;
        inaczej.InneLiczby = true;
        f.InneZapisy = gen::InneBajty(true, {"UTF-8"}) << inaczej;
        f.Importuj = [this](const QString& z) { return Importuj(z); };
        f.Stan = [this] { return Dokumentow(); };
        f.Odczytaj = [this](const gen::Rekord& x) { return Odczytaj(x); };
        f.Spodziewany = [](const gen::Rekord& x) {
            gen::Odczyt o = Kwoty(x);
            o.Numer = x.Numer;
            o.Strona = x.Strona.Nip;
            return o;
        };
        gen::ZmianaFirmy dodani;
        dodani.Nazwa = "brakujący kontrahent dodany z kodem i NIP-em z pliku";
        dodani.Wykonaj = [this](const QList<gen::Rekord>& rekordy) {
            for (const gen::Rekord& x : rekordy)
                if (x.Strona.stan == gen::Strona::Stan::Brak)
                    DodajKontrahenta(x.Strona.Kod, x.Strona.Nip, x.Strona.Nazwa);
        };
        dodani.Oczekiwania = [](QList<gen::Rekord>& rekordy) {
            for (gen::Rekord& x : rekordy) {
                if (x.Odrzucony != "sprzedawcy" && x.Odrzucony != "Brak kontrahenta")
                    continue;
                x.Odrzucony.clear();
                for (const gen::Linia& l : x.Linie)
                    if (l.Towar.startsWith("BRAK"))
                        x.Odrzucony = "towaru";
            }
        };
        f.Zmiany << dodani;
        return f;
    }
};

TEST_F(GeneratedXml, OptimaExportsOfSales)
{
    gen::Uruchom(Format());
}

TEST_F(GeneratedXml, SuppliersInvoicesAsPurchases)
{
    rdok = "301000";
    gen::Uruchom(Format());
}

TEST_F(GeneratedXml, OptimaExportsWithTheCatchAllContractor)
{
    scisle = false;
    gen::Uruchom(Format());
}

TEST_F(GeneratedXml, OneSeedThroughTheWindow)
{
    oknem = true;
    gen::Uruchom(Format(), {4});
}

// ---------------------------------------------------------------- Petrax goods issues

// Goods-issue files of the Petrax system: DokumentWZ elements of one
// position each, the buyer by its tax id alone (written with or without
// dashes), PLN only (the format has no currency), net value for the
// quantity, which may have a fraction.
class GeneratedPetrax : public GeneratedTrade {
protected:
    bool oknem = false;
    QString wejscie;

    QList<gen::Rekord> Generuj(gen::Los& los)
    {
        QList<gen::Rekord> r;
        const int n = los.Od(1, los.Czy(20) ? 12 : 5);
        QSet<QString> klucze;
        for (int i = 0; i < n; ++i) {
            if (!r.isEmpty() && los.Czy(12)) {
                const int j = los.Od(0, int(r.size()) - 1);
                if (r[j].Kopia < 0 && r[j].Odrzucony.isEmpty()) {
                    gen::Rekord k = r[j];
                    k.Kopia = j;
                    r << k;
                    continue;
                }
            }
            gen::Rekord x;
            x.Rodzaj = "WZ";
            x.Numer = QString("WZ %1/03/2025").arg(i + 1);
            x.Data = los.Data(QDate(2025, 3, 1), QDate(2025, 3, 28));
            const int stan = los.Od(1, 100);
            x.Strona.stan = stan <= 50 ? gen::Strona::Stan::Znana
                            : stan <= 80 ? gen::Strona::Stan::Brak
                                         : gen::Strona::Stan::InnyId;
            x.Strona.Nip = gen::Nip(los);
            x.Strona.Nazwa = gen::Tekst(los, 40);
            if (!r.isEmpty() && los.Czy(30)) {
                const gen::Rekord& w = r[los.Od(0, int(r.size()) - 1)];
                if (los.Czy(50))
                    x.Numer = w.Numer;
                else
                    x.Strona = w.Strona;
            }
            const QString klucz = x.Strona.Nip + x.Data.toString(Qt::ISODate);
            if (klucze.contains(klucz))
                continue;
            klucze.insert(klucz);
            QString kod = los.Z(Towary()).kod;
            if (los.Czy(10))
                kod = "BRAK-" + QString::number(los.Od(100, 999));
            const double ilosc = los.Czy(30) ? los.Od(1, 99999) / 1000.0 : los.Od(1, 60);
            gen::Linia l;
            l.Towar = kod;
            l.Ilosc = ilosc;
            l.Netto = los.Kwota(1, 5000);
            l.Stawka = QString::number(StawkaTowaru(kod));
            l.Vat = gen::Grosze(l.Netto * StawkaTowaru(kod) / 100);
            x.Linie << l;
            x.Inne["przelew"] = los.Czy(50);
            x.Inne["koszt"] = QString::number(los.Kwota(0, 40), 'f', 2).replace('.', ',');
            if (kod.startsWith("BRAK"))
                x.Odrzucony = "pozycji";
            r << x;
        }
        // A goods issue nothing repeats may carry a value that does not read
        // exactly: its net value with a part of a grosz (also past the
        // fourth decimal) or none, a quantity of five decimals or none, a
        // due date that is no date (for a buyer the company knows, whose
        // document gets that far). Refused naming the field, never rounded
        // or given a default.
        for (int i = 0; i < r.size(); ++i) {
            gen::Rekord& x = r[i];
            bool powtorzony = false;
            for (const gen::Rekord& y : r)
                powtorzony = powtorzony || y.Kopia == i || (y.Numer == x.Numer && &y != &x);
            if (x.Kopia >= 0 || powtorzony || !x.Odrzucony.isEmpty() || !los.Czy(12))
                continue;
            const gen::Linia& l = x.Linie.first();
            const int co = los.Od(1, x.Strona.stan == gen::Strona::Stan::Znana ? 3 : 2);
            QString pole, jak;
            if (co == 1)
                pole = "CenaNetto", jak = los.Z(QStringList{QString(), gen::Kropka(l.Netto) + "5", gen::Kropka(l.Netto) + "001"});
            else if (co == 2)
                pole = "IloscNetto", jak = los.Z(QStringList{QString(), QString::number(l.Ilosc, 'f', 3) + "01", "1x5"});
            else
                pole = "DataPlatnosciNaFakturze", jak = "za 14 dni";
            x.Inne["Zepsute"] = pole;
            x.Inne["Jak"] = jak;
            x.Odrzucony = co == 3 ? QStringLiteral("PLATNOSC_TERMIN") : "(" + pole + ")";
        }
        return r;
    }

    // A field's text as written: the record's fault in place of its value.
    static QString Pole(const gen::Rekord& x, const QString& pole, const QString& tekst)
    {
        return x.Inne.value("Zepsute").toString() == pole ? x.Inne.value("Jak").toString() : tekst;
    }

    // The tax id as the file writes it: dashes for a buyer known by another id.
    static QString NipPliku(const gen::Rekord& x)
    {
        const QString n = x.Strona.Nip;
        if (x.Strona.stan != gen::Strona::Stan::InnyId)
            return n;
        return n.left(3) + "-" + n.mid(3, 3) + "-" + n.mid(6, 2) + "-" + n.mid(8);
    }

    QByteArray Plik(const QList<gen::Rekord>& rekordy, const gen::Zapis& z)
    {
        const QString nl = z.Crlf ? "\r\n" : "\n";
        const QString wc = z.Odstepy ? nl + "  " : QString();
        QString t = "<?xml version=\"1.0\" encoding=\"" + (z.Kodowanie.isEmpty() ? "UTF-8" : z.Kodowanie) + "\"?>" +
                    nl + "<DokumentyWz>";
        for (const gen::Rekord& x : gen::WKolejnosci(rekordy, z)) {
            const gen::Linia& l = x.Linie.first();
            QString ean;
            for (const Towar& tw : Towary())
                if (tw.kod == l.Towar)
                    ean = tw.ean;
            t += wc + "<DokumentWZ>" + wc + "<Numer>" + Xml(x.Numer) + "</Numer><DataWystawienia>" +
                 x.Data.toString(Qt::ISODate) + "</DataWystawienia><DataWydania>" + x.Data.toString(Qt::ISODate) +
                 "</DataWydania><NipNabywcy>" + NipPliku(x) + "</NipNabywcy><FormaPlatnosciNaFakturze>" +
                 (x.Inne.value("przelew").toBool() ? "przelew" : "gotówka") +
                 "</FormaPlatnosciNaFakturze><DataPlatnosciNaFakturze>" +
                 Pole(x, "DataPlatnosciNaFakturze", x.Data.addDays(14).toString(Qt::ISODate)) +
                 "</DataPlatnosciNaFakturze>" + wc + "<SymbolAsortymentu>" + Xml(l.Towar) +
                 "</SymbolAsortymentu><SymbolFkAsortymentu>" + ean + "</SymbolFkAsortymentu><SymbolStawkiVat>" +
                 l.Stawka + "</SymbolStawkiVat><JednostkaMiary>szt.</JednostkaMiary><IloscNetto>" +
                 Pole(x, "IloscNetto", QString::number(l.Ilosc, 'f', 3)) + "</IloscNetto><CenaNetto>" +
                 Pole(x, "CenaNetto", gen::Kropka(l.Netto)) +
                 "</CenaNetto><KosztTransportuTony>" + x.Inne.value("koszt").toString() + "</KosztTransportuTony>" +
                 wc + "</DokumentWZ>";
        }
        t += nl + "</DokumentyWz>" + nl;
        return z.Kodowanie.compare("windows-1250", Qt::CaseInsensitive) == 0 ? EncodeCodePage(t, 1) : t.toUtf8();
    }

    TRozliczenieImportu Importuj(const QString& zrodlo)
    {
        Skopiuj(QFileInfo(zrodlo).absolutePath(), wejscie);
        TRozliczenieImportu razem;
        razem.Wyczysc();
        if (oknem) {
            auto w = std::make_unique<TFrmXML_import2>();
            w->RDOK->setText("306000");
            w->show();
            w->sciezkaxml->setText(wejscie);
            QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
            QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
            Dolicz(razem, w->Engine().Rozliczenie);
            w->close();
            return razem;
        }
        TPetraxImportEngine e;
        e.SetLogin(login);
        e.PrzyPokazaniu("306000");
        e.sciezkaxml = wejscie;
        e.Odswiez();
        e.Importuj();
        Dolicz(razem, e.Rozliczenie);
        return razem;
    }

    QList<gen::Odczyt> Odczytaj(const gen::Rekord& x)
    {
        const QStringList w = Rows(
            "select TrN_TrNID, substr(TrN_DataWys, 1, 10), TrN_Waluta, TrN_RazemNetto, TrN_RazemVat, TrN_RazemBrutto,"
            " case when Knt_Kod = :zast then coalesce(TrN_PodNipE, '') else coalesce(Knt_NipE, '') end"
            " from CDN.TraNag join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
            " where TrN_TypDokumentu = 306 and substr(TrN_DataWys, 1, 10) = :data"
            "   and ((Knt_Kod <> :zast and Knt_NipE = :nip) or (Knt_Kod = :zast and TrN_PodNipE = :nip))"
            " order by TrN_TrNID",
            {{"zast", kZastepczy}, {"data", x.Data.toString(Qt::ISODate)}, {"nip", x.Strona.Nip}});
        QList<gen::Odczyt> o;
        for (const QString& wiersz : w) {
            const QStringList p = wiersz.split('|');
            gen::Odczyt d;
            d.Gdzie = "CDN.TraNag " + p[0];
            d.Data = QDate::fromString(p[1], Qt::ISODate);
            d.Waluta = p[2];
            d.Netto = d.NettoSys = p[3].toDouble();
            d.Vat = d.VatSys = p[4].toDouble();
            d.Brutto = p[5].toDouble();
            d.Strona = p[6];
            o << d;
        }
        return o;
    }

    gen::Format Format()
    {
        wejscie = data.path() + "/petrax_wejscie";
        gen::Format f;
        f.Nazwa = "Petrax WZ";
        // A goods issue is read back by the tax id its contractor holds now:
        // a corrected tax id hides it from the read-back (not from the
        // import), so that change is left out.
        f.ZmianaNipu = false;
        f.NowaFirma = [this] { NowaFirmaZArkuszami(); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [this](gen::Los& los) { return Generuj(los); };
        f.Zapisz = [this](const QList<gen::Rekord>& rekordy, const gen::Zapis& z, const QString& folder) {
            for (const gen::Rekord& x : rekordy)
                if (x.Strona.stan != gen::Strona::Stan::Brak)
                    DodajKontrahenta("N-" + x.Strona.Nip, x.Strona.Nip, x.Strona.Nazwa);
            const QString dir = folder + "/petrax";
            QDir().mkpath(dir);
            const QString p = dir + "/" + (z.NazwaPliku.isEmpty() ? QStringLiteral("wz.xml") : QFileInfo(z.NazwaPliku).baseName() + ".xml");
            QFile o(p);
            if (o.open(QIODevice::WriteOnly))
                o.write(Plik(rekordy, z));
            return p;
        };
        f.InneZapisy = gen::InneBajty(true, {"windows-1250"});
        f.Importuj = [this](const QString& z) { return Importuj(z); };
        f.Stan = [this] { return Dokumentow(); };
        f.Odczytaj = [this](const gen::Rekord& x) { return Odczytaj(x); };
        f.Spodziewany = [](const gen::Rekord& x) {
            gen::Odczyt o = Kwoty(x);
            o.Strona = x.Strona.Nip;
            return o;
        };
        gen::ZmianaFirmy dodani;
        dodani.Nazwa = "brakujący nabywca dodany z NIP-em z pliku";
        dodani.Wykonaj = [this](const QList<gen::Rekord>& rekordy) {
            for (const gen::Rekord& x : rekordy)
                if (x.Strona.stan == gen::Strona::Stan::Brak)
                    DodajKontrahenta("N-" + x.Strona.Nip, x.Strona.Nip, x.Strona.Nazwa);
        };
        f.Zmiany << dodani;
        return f;
    }
};

TEST_F(GeneratedPetrax, GoodsIssues)
{
    gen::Uruchom(Format());
}

TEST_F(GeneratedPetrax, OneSeedThroughTheWindow)
{
    oknem = true;
    gen::Uruchom(Format(), {4});
}

// ---------------------------------------------------------------- sheets and CSV files

// The four layouts of the sheet/CSV document import, a record a row of the
// file (the import accounts for rows): documents of a supplier or
// contractor the company has (its code written plainly or padded with
// blanks) or lacks (booked on the catch-all contractor, which keeps the
// code), of one to three rows of goods known by code or by EAN, or missing,
// a row of zero quantity now and then; Action invoices with their number and
// currency (PLN, or EUR refused for want of a rate), PW receipts with a
// warehouse and a recipient, the order and shop sheets written by
// python3-xlwt; a party's second document of another number, day or
// warehouse, next to its first or apart; a description with a comma, quoted
// (after the blank where fields are written with blanks). A document's rows
// stay together whatever order the documents are written in.
class GeneratedSheets : public GeneratedTrade {
protected:
    int filtr = 1;  // the open dialog's file type: 1 Action CSV, 2 orders sheet, 3 shop sheet, 4 PW CSV
    bool oknem = false;

    QString Rdok() const { return filtr == 1 ? "301000" : filtr == 2 ? "309000" : filtr == 3 ? "307000" : "303000"; }

    QList<gen::Rekord> Generuj(gen::Los& los)
    {
        QList<gen::Rekord> r;
        const int dokumentow = los.Od(1, los.Czy(20) ? 8 : 4);
        QList<gen::Strona> strony;
        QSet<QString> numery;  // supplier and number: one document each
        QSet<QString> dni;     // without a number: contractor, warehouse and day
        for (int d = 0; d < dokumentow; ++d) {
            gen::Strona s;
            // One party's second document: another number, day or (PW
            // receipt) warehouse, written next to its first or apart.
            if (!strony.isEmpty() && los.Czy(35)) {
                s = los.Z(strony);
            } else {
                const int stan = los.Od(1, 100);
                s.stan = stan <= 50 ? gen::Strona::Stan::Znana
                         : stan <= 80 ? gen::Strona::Stan::Brak
                                      : gen::Strona::Stan::InnyId;
                s.Kod = QString("DST-%1-%2").arg(los.Od(10, 99)).arg(d);
                s.Nazwa = gen::Tekst(los, 40);
                strony << s;
            }
            const QDate data = los.Data(QDate(2025, 4, 1), QDate(2025, 4, 28));
            QString numer;
            if (filtr == 1) {
                numer = QString("FV %1/04/2025").arg(los.Od(1, 60));
                if (!r.isEmpty() && los.Czy(30))
                    numer = los.Z(r).Numer;  // one number of two suppliers
                if (numery.contains(s.Kod + "|" + numer))
                    continue;
                numery.insert(s.Kod + "|" + numer);
            }
            const QString magazyn = filtr == 4 ? (los.Czy(50) ? "MAG2" : "MAGAZYN") : QString();
            if (filtr != 1) {
                const QString k = s.Kod + "|" + magazyn + "|" + data.toString(Qt::ISODate);
                if (dni.contains(k))
                    continue;
                dni.insert(k);
            }
            const bool euro = filtr == 1 && los.Czy(15);
            QList<Towar> towary = Towary();
            los.Tasuj(towary);
            const int wierszy = los.Od(1, 3);
            const QString nabywca = filtr == 4 && los.Czy(40) ? gen::Tekst(los, 40) : QString();
            const bool naKazdym = los.Czy(50);
            for (int w = 0; w < wierszy; ++w) {
                gen::Rekord x;
                x.Rodzaj = Rdok();
                x.Numer = numer;
                x.Data = data;
                x.Strona = s;
                if (euro) {
                    x.Waluta = "EUR";
                    x.Kurs = 1;
                }
                QString kod = towary[w].kod;
                if (los.Czy(8))
                    kod = "BRAK-" + QString::number(los.Od(100, 999));
                // A row without quantity is of goods the company has: the
                // reason a row of missing goods without quantity is refused
                // for depends on its place in its document (first: the
                // quantity; later: the goods), both named.
                const double ilosc = los.Czy(5) && !kod.startsWith("BRAK") ? 0 : los.Od(1, 20);
                gen::Linia l;
                l.Towar = kod;
                l.Ilosc = ilosc;
                const double cena = los.Kwota(0.5, 150);
                l.Netto = gen::Grosze(cena * ilosc);
                x.Linie << l;
                x.Inne["dok"] = d;
                x.Inne["cena"] = cena;
                x.Inne["ean"] = filtr != 3 && !kod.startsWith("BRAK") && los.Czy(25);
                x.Inne["przecinek"] = los.Czy(50);
                x.Inne["wartosc"] = filtr != 3 && los.Czy(40);
                // A description with a comma is quoted in a CSV file.
                x.Inne["opis"] = gen::Tekst(los, 50) + (los.Czy(20) ? ", " + gen::Tekst(los, 20) : QString());
                x.Inne["magazyn"] = magazyn;
                // The recipient is the document's: on each of its rows, or on its first only.
                x.Inne["nabywca"] = w == 0 || naKazdym ? nabywca : QString();
                // An invoice in euro carries no rate: refused whole, before
                // its rows are looked at. A PW row without quantity is left
                // out before its goods are looked at.
                if (euro)
                    x.Odrzucony = "bez kursu waluty";
                else if (kod.startsWith("BRAK") && !(filtr == 4 && ilosc == 0))
                    x.Odrzucony = "brak w Optimie towaru";
                else if (ilosc == 0)
                    x.Odrzucony = "ilość";
                // A value that does not read, or reads to a part of what
                // its field keeps: the row refused by name, its document
                // with it (below). A date that is empty or does not read:
                // without a number the row belongs to no day and is refused
                // alone; under a number an empty one belongs to its
                // invoice, one that does not read refuses the invoice.
                if (x.Odrzucony.isEmpty() && los.Czy(4)) {
                    static const QStringList zle = {"cena", "cena-grosz", "ilosc", "wartosc"};
                    const QString z = zle.at(los.Od(0, filtr == 3 ? 2 : 3));
                    x.Inne["zle"] = z;
                    x.Odrzucony = z.startsWith("cena") ? "ceny" : z == "ilosc" ? "ilości" : "wartości";
                } else if (!euro && los.Czy(4) && (filtr != 1 || x.Odrzucony.isEmpty())) {
                    const bool pusta = los.Czy(50);
                    if (filtr != 1 && x.Odrzucony.isEmpty()) {
                        x.Inne["dataTekst"] = pusta ? QString() : QStringLiteral("jutro");
                        x.Odrzucony = "wystawienia";
                    } else if (filtr == 1 && (!pusta || w > 0)) {
                        x.Inne["dataTekst"] = pusta ? QString() : QStringLiteral("%1 kwietnia").arg(data.day());
                    }
                }
                x.Inne["powod"] = x.Odrzucony;
                r << x;
            }
            // An invoice number on two dates: refused whole, both named.
            if (filtr == 1 && !euro && wierszy > 1 && los.Czy(5))
                r[r.size() - 1].Inne["dataTekst"] = data.addDays(los.Od(1, 9)).toString(Qt::ISODate);
        }
        return r;
    }

    // What becomes of each row follows from its document's rows: one that
    // does not read refuses the others with it ("błędne wiersze"); under a
    // number, a date that does not read, two dates, or none at all refuse
    // the whole invoice ("wystawienia"), whose only rows left on one other
    // date make it an invoice of that date.
    void Uzgodnij(QList<gen::Rekord>& r) const
    {
        QMap<int, QList<int>> dokumenty;
        for (int i = 0; i < r.size(); ++i)
            dokumenty[r[i].Inne.value("dok").toInt()] << i;
        for (const QList<int>& wiersze : std::as_const(dokumenty)) {
            bool bledny = false, zlaData = false;
            QSet<QDate> dni;
            for (int i : wiersze) {
                const gen::Rekord& x = r[i];
                bledny |= x.Inne.contains("zle");
                if (!x.Inne.contains("dataTekst"))
                    dni.insert(x.Data);
                else if (const QDate d = QDate::fromString(x.Inne.value("dataTekst").toString(), Qt::ISODate); d.isValid())
                    dni.insert(d);
                else if (!x.Inne.value("dataTekst").toString().isEmpty())
                    zlaData = true;
            }
            if (filtr == 1 && dni.size() == 1 && !dni.contains(r[wiersze.first()].Data))
                for (int i : wiersze) {
                    r[i].Data = *dni.begin();
                    r[i].Inne.remove("dataTekst");
                }
            const bool faktura = filtr == 1 && !r[wiersze.first()].Obca() && (zlaData || dni.size() != 1);
            for (int i : wiersze) {
                gen::Rekord& x = r[i];
                x.Odrzucony = x.Inne.value("powod").toString();
                if (faktura)
                    x.Odrzucony = "wystawienia";
                else if (bledny && x.Odrzucony.isEmpty())
                    x.Odrzucony = "błędne wiersze";
            }
        }
    }

    // The documents in the order a writing asks for, each one's rows together.
    static QList<gen::Rekord> Bloki(const QList<gen::Rekord>& rekordy, const gen::Zapis& z)
    {
        QList<int> kolejnosc;
        for (const gen::Rekord& x : gen::WKolejnosci(rekordy, z))
            if (!kolejnosc.contains(x.Inne.value("dok").toInt()))
                kolejnosc << x.Inne.value("dok").toInt();
        QList<gen::Rekord> w;
        gen::Los los(z.KolejnoscWierszy);
        for (int d : kolejnosc) {
            QList<gen::Rekord> dok;
            for (const gen::Rekord& x : rekordy)
                if (x.Inne.value("dok").toInt() == d)
                    dok << x;
            if (z.KolejnoscWierszy)
                los.Tasuj(dok);
            w += dok;
        }
        return w;
    }

    // A number as the file writes it: "1,5" or "1.5", "10"; in the other
    // forms "1,50", "10,00", "1 004,50" (thousands grouped).
    static QString Liczba(double v, bool przecinek, bool inne = false)
    {
        QString t = QString::number(v, 'f', 2);
        if (inne) {
            QString calosc = t.left(t.indexOf('.'));
            const QString reszta = t.mid(t.indexOf('.') + 1);
            if (przecinek)
                for (int i = int(calosc.size()) - 3; i > (calosc.startsWith('-') ? 1 : 0); i -= 3)
                    calosc.insert(i, ' ');
            return calosc + (przecinek ? "," : ".") + reszta;
        }
        if (t.endsWith(".00"))
            t.chop(3);
        else if (t.endsWith('0'))
            t.chop(1);
        return przecinek ? t.replace('.', ',') : t;
    }
    // What the row writes for its price, quantity and value: its own, or a
    // value that does not read as the generator asked.
    static QString Cena(const gen::Rekord& x, bool przecinek, bool inne)
    {
        const QString z = x.Inne.value("zle").toString();
        if (z == "cena")
            return "12,3,4";
        if (z == "cena-grosz")
            return Liczba(x.Inne.value("cena").toDouble(), przecinek) + (Liczba(x.Inne.value("cena").toDouble(), przecinek).contains(przecinek ? ',' : '.') ? "" : przecinek ? "," : ".") + "00001";
        return Liczba(x.Inne.value("cena").toDouble(), przecinek, inne);
    }
    static QString Ilosc(const gen::Rekord& x, bool przecinek, bool inne)
    {
        return x.Inne.value("zle").toString() == "ilosc" ? QStringLiteral("dużo") : Liczba(x.Linie.first().Ilosc, przecinek, inne);
    }
    static QString Wartosc(const gen::Rekord& x, bool przecinek, bool inne)
    {
        if (x.Inne.value("zle").toString() == "wartosc")
            return Liczba(x.Linie.first().Netto, przecinek, true) + "1";
        return x.Inne.value("wartosc").toBool() ? Liczba(x.Linie.first().Netto, przecinek, inne) : QString();
    }
    static QString Data(const gen::Rekord& x)
    {
        return x.Inne.contains("dataTekst") ? x.Inne.value("dataTekst").toString() : x.Data.toString(Qt::ISODate);
    }

    QString Zapisz(const QList<gen::Rekord>& rekordy, const gen::Zapis& z, const QString& folder)
    {
        for (const gen::Rekord& x : rekordy)
            if (x.Strona.stan != gen::Strona::Stan::Brak)
                DodajKontrahenta(x.Strona.Kod, QString(), x.Strona.Nazwa);
        const QList<gen::Rekord> w = Bloki(rekordy, z);
        const bool xls = filtr == 2 || filtr == 3;
        const QString nazwa = z.NazwaPliku.isEmpty() ? QStringLiteral("dokumenty") : QFileInfo(z.NazwaPliku).baseName();
        const QString p = folder + "/" + nazwa + (xls ? ".xls" : ".csv");
        const QString b = z.Odstepy ? " " : "";
        auto kodKnt = [&](const gen::Rekord& x) {
            return x.Strona.stan == gen::Strona::Stan::InnyId ? "  " + x.Strona.Kod + " " : x.Strona.Kod;
        };
        if (xls) {
            // Rows as JSON for python3-xlwt: numbers as numbers, dates as date cells.
            QJsonArray wiersze;
            wiersze.append(filtr == 2 ? QJsonArray{"KodKontrahenta", "KodTowaru", "EAN", "IloscTowaru", "Cena", "Wartosc",
                                                   "Opis", "Waluta", "Data", "Termin"}
                                      : QJsonArray{"KodKontrahenta", "KT", "Kod", "Stan", "Cena zakupu", "Data"});
            for (const gen::Rekord& x : w) {
                const gen::Linia& l = x.Linie.first();
                const QString ean = EanWFirmie(l.Towar);
                // Another export names the goods by their other reference.
                const bool poEan = x.Inne.value("ean").toBool() != (z.InneLiczby && !ean.isEmpty());
                const QString data = x.Inne.contains("dataTekst") ? Data(x) : "D" + x.Data.toString(Qt::ISODate);
                // Numbers as number cells, or as texts in their other forms.
                const bool tekst = z.InneLiczby || x.Inne.contains("zle");
                const bool przecinek = x.Inne.value("przecinek").toBool();
                auto liczba = [&](double v, const QString& t) { return tekst ? QJsonValue(t) : QJsonValue(v); };
                const QJsonValue ilosc = liczba(l.Ilosc, Ilosc(x, przecinek, z.InneLiczby));
                const QJsonValue cena = liczba(x.Inne.value("cena").toDouble(), Cena(x, przecinek, z.InneLiczby));
                const QString wartosc = Wartosc(x, przecinek, z.InneLiczby);
                if (filtr == 2)
                    wiersze.append(QJsonArray{kodKnt(x), poEan ? QString() : l.Towar, poEan ? ean : QString(), ilosc, cena,
                                              wartosc.isEmpty() ? QJsonValue("") : liczba(l.Netto, wartosc),
                                              x.Inne.value("opis").toString(), "PLN", data, ""});
                else
                    wiersze.append(QJsonArray{kodKnt(x), l.Towar, "", ilosc, cena, data});
            }
            QProcess py;
            py.start("/usr/bin/python3",
                     {"-c",
                      "import sys, json, datetime, xlwt\n"
                      "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet(sys.argv[2])\n"
                      "fmt = xlwt.easyxf(num_format_str='YYYY-MM-DD')\n"
                      "for r, row in enumerate(json.loads(sys.argv[3])):\n"
                      "    for c, v in enumerate(row):\n"
                      "        if isinstance(v, str) and len(v) == 11 and v[0] == 'D' and v[5] == '-':\n"
                      "            ws.write(r, c, datetime.date(int(v[1:5]), int(v[6:8]), int(v[9:11])), fmt)\n"
                      "        else:\n"
                      "            ws.write(r, c, v)\n"
                      "wb.save(sys.argv[1])\n",
                      p, filtr == 2 ? "Zamowienia" : "SKLEP_BOM",
                      QString::fromUtf8(QJsonDocument(wiersze).toJson(QJsonDocument::Compact))});
            py.waitForFinished(60000);
            if (py.exitCode() != 0)
                ADD_FAILURE() << py.readAllStandardError().toStdString();
            return p;
        }
        const QString nl = z.Crlf ? "\r\n" : "\n";
        const QChar sep = filtr == 4 ? u';' : u',';
        auto pole = [&](QString v) {
            // A quoted field is padded like any other: its quote follows the blank.
            if (v.contains(sep) || v.contains('"'))
                return b + '"' + v.replace("\"", "\"\"") + '"';
            return b + v;
        };
        QString t;
        if (filtr == 1)
            t = "Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,Numer faktury,SN" + nl +
                ",,,szt,zł,zł,,,,,," + nl;
        else
            t = "Kontrahent;Nabywca;Magazyn;Data wystawienia;Kod;Ilość;Cena netto;Wartość netto;VAT;Jm" + nl + "--;--;--;--;--;--;--;--;--;--" + nl;
        for (const gen::Rekord& x : w) {
            const gen::Linia& l = x.Linie.first();
            const QString ean = EanWFirmie(l.Towar);
            // Another export names the goods by their other reference.
            const bool poEan = x.Inne.value("ean").toBool() != (z.InneLiczby && !ean.isEmpty());
            const bool przecinek = x.Inne.value("przecinek").toBool() != z.InneLiczby;
            QStringList k;
            if (filtr == 1)
                k << kodKnt(x) << (poEan ? QString() : l.Towar) << (poEan ? ean : QString())
                  << Ilosc(x, false, z.InneLiczby) << Cena(x, przecinek, z.InneLiczby)
                  << Wartosc(x, przecinek, z.InneLiczby)
                  << x.Inne.value("opis").toString() << (x.Obca() ? x.Waluta : "PLN") << Data(x)
                  << x.Data.addDays(14).toString(Qt::ISODate) << x.Numer << "SN-" + QString::number(qHash(x.Numer) % 1000);
            else
                k << kodKnt(x) << x.Inne.value("nabywca").toString() << x.Inne.value("magazyn").toString()
                  << Data(x) << l.Towar << Ilosc(x, przecinek, z.InneLiczby)
                  << Cena(x, przecinek, z.InneLiczby) << Wartosc(x, przecinek, z.InneLiczby)
                  << QString::number(StawkaTowaru(l.Towar)) + (z.InneLiczby ? " %" : "%") << "szt.";
            QStringList pola;
            for (const QString& v : k)
                pola << pole(v);
            t += pola.join(sep) + nl;
        }
        QFile o(p);
        if (o.open(QIODevice::WriteOnly))
            o.write(z.Kodowanie == "UTF-8" ? "\xEF\xBB\xBF" + t.toUtf8() : EncodeCodePage(t, RowWindows1250));
        return p;
    }

    TRozliczenieImportu Importuj(const QString& plik)
    {
        if (oknem) {
            TFrmImport_z_XLS w;
            w.RDOK->setText(Rdok());
            w.show();
            ui->fileAnswers << plik;
            ui->filterAnswers << filtr;
            QTest::mouseClick(w.Button1, Qt::LeftButton);
            return w.Engine().Rozliczenie;
        }
        TXlsImportEngine e;
        e.SetLogin(login);
        e.UstawRodzaj(Rdok());
        e.Importuj(plik, filtr);
        return e.Rozliczenie;
    }

    // The goods' EAN as the company holds it when the file is written: an
    // export made after the company gave the goods another EAN names them
    // by that one (the file written before still has the old one).
    QString EanWFirmie(const QString& kod)
    {
        const QStringList w = Rows("select coalesce(Twr_Ean, '') from CDN.Towary where Twr_Kod = :kod", {{"kod", kod}});
        if (!w.isEmpty() && !w.first().isEmpty())
            return w.first();
        for (const Towar& t : Towary())
            if (t.kod == kod)
                return t.ean;
        return QString();
    }

    QList<gen::Odczyt> Odczytaj(const gen::Rekord& x)
    {
        QString warunek = " and substr(TrN_DataWys, 1, 10) = :data";
        if (filtr == 1)
            warunek += " and TrN_NumerObcy = :numer";
        if (filtr == 4)
            warunek += " and coalesce(Mag_Symbol, 'MAGAZYN') = :mag";
        const QStringList w = Rows(
            "select TrE_TrEID, coalesce(TrN_NumerObcy, ''), substr(TrN_DataWys, 1, 10), TrN_Waluta, TrE_WartoscNetto,"
            " case when Knt_Kod = :zast then TrN_PodNazwa1 else Knt_Kod end"
            " from CDN.TraElem join CDN.TraNag on TrN_TrNID = TrE_TrNId"
            " join CDN.Kontrahenci on Knt_KntId = TrN_PodID left join CDN.Magazyny on Mag_MagId = TrN_MagZrdId"
            " where TrN_Rodzaj = :rodzaj and TrE_TwrKod = :towar"
            "   and ((Knt_Kod <> :zast and Knt_Kod = :kod) or (Knt_Kod = :zast and TrN_PodNazwa1 = :kod))" +
                warunek + " order by TrE_TrEID",
            {{"zast", kZastepczy},
             {"rodzaj", Rdok().toInt()},
             {"towar", x.Linie.first().Towar},
             {"kod", x.Strona.Kod},
             {"data", x.Data.toString(Qt::ISODate)},
             {"numer", x.Numer},
             {"mag", x.Inne.value("magazyn").toString()}});
        QList<gen::Odczyt> o;
        for (const QString& wiersz : w) {
            const QStringList p = wiersz.split('|');
            gen::Odczyt d;
            d.Gdzie = "CDN.TraElem " + p[0];
            d.Numer = p[1];
            d.Data = QDate::fromString(p[2], Qt::ISODate);
            d.Waluta = p[3];
            d.Netto = p[4].toDouble();
            d.Strona = p[5];
            o << d;
        }
        return o;
    }

    gen::Format Format()
    {
        gen::Format f;
        f.Nazwa = QString("Dokumenty z arkusza lub CSV (układ %1)").arg(filtr);
        // Not a contractor's code taken by another: the sheets name their
        // party by its code alone, so after the code went to another
        // contractor the file's documents are that contractor's by the
        // file's own words (layout 1 books a numbered one on it), and the
        // check's read-back by code no longer finds the earlier ones.
        f.ZmianaKodu = false;
        // Nor the tax id corrected or the year closed, each read again as
        // another export: that export names the goods by their other
        // reference, and after the parties' changes gave the first goods
        // another EAN, the generator's EAN is one the company no longer
        // holds. A document booked by the goods' code cannot be known again
        // from goods the company cannot find, and its inactive contractor
        // then refuses it (nothing is booked twice).
        f.ZmianaNipu = false;
        f.ZamkniecieRoku = false;
        f.NowaFirma = [this] { NowaFirmaZArkuszami(); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [this](gen::Los& los) { return Generuj(los); };
        f.Uzgodnij = [this](QList<gen::Rekord>& r) { Uzgodnij(r); };
        f.Zapisz = [this](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            return Zapisz(r, z, folder);
        };
        // Another export: the documents' rows in another order, numbers in
        // their other forms, goods by their other reference.
        gen::Zapis inaczej;
        inaczej.Nazwa = "inna kolejność wierszy i formy liczb";
        inaczej.Kolejnosc = 5;
        inaczej.KolejnoscWierszy = 13;
        inaczej.InneLiczby = true;
        f.InneZapisy = filtr == 2 || filtr == 3 ? QList<gen::Zapis>{inaczej}
                                                : gen::InneBajty(true, {"UTF-8"}) << inaczej;
        f.Importuj = [this](const QString& p) { return Importuj(p); };
        f.Stan = [this] { return Sql1("select count(*) from CDN.TraElem").toInt(); };
        f.Odczytaj = [this](const gen::Rekord& x) { return Odczytaj(x); };
        f.Spodziewany = [this](const gen::Rekord& x) {
            gen::Odczyt o;
            o.Numer = filtr == 1 ? x.Numer : QString();
            o.Data = x.Data;
            o.Strona = x.Strona.Kod;
            o.Waluta = x.Obca() ? x.Waluta : QStringLiteral("PLN");
            // A receipt (PW layout) is priced gross: its net value follows from the rate.
            o.Netto = filtr == 4 ? NAN : x.Linie.first().Netto;
            return o;
        };
        gen::ZmianaFirmy dodani;
        dodani.Nazwa = "brakujący kontrahent dodany z kodem z pliku";
        dodani.Wykonaj = [this](const QList<gen::Rekord>& rekordy) {
            for (const gen::Rekord& x : rekordy)
                if (x.Strona.stan == gen::Strona::Stan::Brak)
                    DodajKontrahenta(x.Strona.Kod, QString(), x.Strona.Nazwa);
        };
        f.Zmiany << dodani;
        return f;
    }
};

TEST_F(GeneratedSheets, ActionCsvInvoices)
{
    filtr = 1;
    gen::Uruchom(Format());
}

TEST_F(GeneratedSheets, OrdersSheets)
{
    filtr = 2;
    gen::Uruchom(Format());
}

TEST_F(GeneratedSheets, ShopSheets)
{
    filtr = 3;
    gen::Uruchom(Format());
}

TEST_F(GeneratedSheets, PwCsvReceipts)
{
    filtr = 4;
    gen::Uruchom(Format());
}

TEST_F(GeneratedSheets, OneSeedThroughTheWindow)
{
    filtr = 1;
    oknem = true;
    gen::Uruchom(Format(), {4});
}

}  // namespace
