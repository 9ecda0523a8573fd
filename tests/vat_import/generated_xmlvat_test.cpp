// Generated files of the XML VAT imports (Petrax, SoftMedica in its current
// and its older layout, WF-Mag) over fresh companies: every document stored
// once as its file says, or refused with its reason; the same file again,
// the same documents exported again with other bytes and a run after the
// company changed book nothing. One seed of each also through its window.
#include "core/codepages.h"
#include "tests/vat_import/generated_vat.h"
#include "tests/vat_import/xmlvat_fixture.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/softmedica.h"
#include "vat_import/wfmxml2vat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

using gen::Kropka;
using genvat::X;

// The text of a file as the exporting program writes it: blanks between
// elements when asked, its line ends and encoding (the declaration names
// it), under its name.
QString ZapiszTekst(QString tekst, const gen::Zapis& z, const QString& folder, const QString& nazwa,
                    const QString& kodowanie, bool deklaracja = true, bool crlf = false)
{
    const QString kod = z.Kodowanie.isEmpty() ? kodowanie : z.Kodowanie;
    if (z.Odstepy)
        tekst.replace(QRegularExpression(">(?=<[A-Za-z])"), ">\n  ");
    if (deklaracja)
        tekst = "<?xml version=\"1.0\" encoding=\"" + kod + "\"?>\n" + tekst;
    if (z.Crlf != crlf)
        tekst.replace("\n", "\r\n");
    QByteArray b;
    if (kod == "windows-1250")
        b = EncodeCodePage(tekst, RowWindows1250);
    else if (kod == "UTF-8 BOM")
        b = "\xEF\xBB\xBF" + tekst.toUtf8();
    else
        b = tekst.toUtf8();
    const QString p = folder + "/" + (z.NazwaPliku.isEmpty() ? nazwa : z.NazwaPliku);
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "nie zapisano " << p.toStdString();
    f.write(b);
    return p;
}

void Xmllint(const QString& p)
{
    QProcess x;
    x.start("xmllint", {"--noout", "--nonet", p});
    x.waitForFinished();
    EXPECT_EQ(x.exitCode(), 0) << p.toStdString() << ": " << x.readAllStandardError().toStdString();
}

bool Zwolniona(const gen::Linia& l)
{
    return l.Stawka == "zw";
}
bool NiePodlega(const gen::Linia& l)
{
    return l.Stawka == "np";
}
QString Status(const gen::Linia& l)
{
    return Zwolniona(l) ? "zwolniona" : NiePodlega(l) ? "nie podlega" : "opodatkowana";
}

// A record nothing repeats may carry one numeric or date field that does
// not read: empty, unreadable, or an amount with a part of a grosz (a third
// decimal, or a fifth one no reading may round away). It is refused naming
// the field and its text, never booked with a value put in its place.
// Inne["Zepsute"]: the field's name (its element), Inne["Jak"]: the text
// written. `kwoty` gives each amount field with its value in the record.
void ZepsutePola(gen::Los& los, QList<gen::Rekord>& r,
                 const QList<std::pair<QString, std::function<double(const gen::Rekord&)>>>& kwoty,
                 const QStringList& daty, const QStringList& zleDaty)
{
    for (int i = 0; i < r.size(); ++i) {
        gen::Rekord& x = r[i];
        bool powtorzony = false;
        for (const gen::Rekord& y : r)
            powtorzony = powtorzony || y.Kopia == i;
        if (x.Kopia >= 0 || powtorzony || !x.Odrzucony.isEmpty() || !los.Czy(12))
            continue;
        QString pole, jak;
        const int k = los.Od(0, int(kwoty.size() + daty.size()) - 1);
        if (k < kwoty.size()) {
            pole = kwoty[k].first;
            const QString v = Kropka(kwoty[k].second(x));
            jak = los.Z(QStringList{QString(), "1x5", v + "5", v + "001"});
        } else {
            pole = daty[k - int(kwoty.size())];
            jak = los.Czy(30) ? QString() : los.Z(zleDaty);
        }
        x.Inne["Zepsute"] = pole;
        x.Inne["Jak"] = jak;
        x.Odrzucony = jak.isEmpty() ? "pole " + pole + " jest puste" : "pole " + pole + ": '" + jak + "'";
    }
}

// A record without a fault, for the lines after the first.
const gen::Rekord Bez;

// A field's text as written: the record's fault in place of its value.
QString Pole(const gen::Rekord& r, const QString& pole, const QString& tekst)
{
    return r.Inne.value("Zepsute").toString() == pole ? r.Inne.value("Jak").toString() : tekst;
}

// ---------------------------------------------------------------- Petrax

QString PetraxDok(const gen::Rekord& r)
{
    QString poz;
    for (const gen::Linia& l : r.Linie) {
        // The first line as the record's faults have it: a gross with a
        // part of a grosz, a net empty or unreadable.
        const bool pierwsza = poz.isEmpty();
        const QString netto = pierwsza && r.Inne.contains("Netto") ? r.Inne["Netto"].toString() : Kropka(l.Netto);
        const QString brutto = Kropka(l.Brutto()) + (pierwsza && r.Inne.value("Grosz").toBool() ? "5" : "");
        poz += "<POZYCJA><STAWKA_VAT><STAWKA>" + l.Stawka + "</STAWKA><FLAGA>" +
               (Zwolniona(l) || NiePodlega(l) ? Status(l) : QStringLiteral("0")) +
               "</FLAGA></STAWKA_VAT><WARTOSC_NETTO>" + X(netto) + "</WARTOSC_NETTO><WARTOSC_BRUTTO>" + brutto +
               "</WARTOSC_BRUTTO></POZYCJA>";
    }
    const QString korekta = r.Rodzaj == "KOR" ? "<KOREKTA>1</KOREKTA><NR_DOKUMENTU_KORYGOWANEGO>" +
                                                    X(r.Inne["korygowany"].toString()) + "</NR_DOKUMENTU_KORYGOWANEGO>"
                                              : QString();
    return "<DOKUMENT><NAGLOWEK><TYP_DOKUMENTU>Faktura</TYP_DOKUMENTU>" + korekta + "<PLATNIK><KOD>" +
           X(r.Strona.Kod) + "</KOD><NIP>" + r.Inne["nip"].toString() + "</NIP><NAZWA>" + X(r.Strona.Nazwa) +
           "</NAZWA></PLATNIK><DATA_WYSTAWIENIA>" + r.Data.toString(Qt::ISODate) +
           "</DATA_WYSTAWIENIA><DATA_OPERACJI>" + r.Data.toString(Qt::ISODate) +
           "</DATA_OPERACJI><PLATNOSC_DOKUMENTU><FORMA_PLATNOSCI>przelew</FORMA_PLATNOSCI>"
           "<TERMIN_PLATNOSCI>14</TERMIN_PLATNOSCI></PLATNOSC_DOKUMENTU><NUMER_PELNY>" +
           X(r.Numer) + "</NUMER_PELNY><KWOTY><RAZEM_NETTO>" + Kropka(r.Netto()) +
           "</RAZEM_NETTO></KWOTY><UWAGI>" + X(r.Inne["opis"].toString()) + "</UWAGI></NAGLOWEK><POZYCJE>" + poz +
           "</POZYCJE></DOKUMENT>\n";
}

// ---------------------------------------------------------------- SoftMedica

QString SmPozycje(const gen::Rekord& r, bool rodzaj)
{
    QString poz;
    for (const gen::Linia& l : r.Linie) {
        // The first line as the record's fault has it.
        const gen::Rekord& z = poz.isEmpty() ? r : Bez;
        poz += "<POZYCJA>" + (rodzaj ? QString() : "<KATEGORIA_POS>" + X(l.Towar) + "</KATEGORIA_POS>") +
               "<STAWKA_VAT>" + l.Stawka + "</STAWKA_VAT><STATUS_VAT>" + Status(l) + "</STATUS_VAT>" +
               (rodzaj ? "<RODZAJ_SPRZEDAZY>" + QString(l.Netto > 100 ? "usługi" : "towary") + "</RODZAJ_SPRZEDAZY>"
                       : QString()) +
               "<NETTO>" + Pole(z, "NETTO", Kropka(l.Netto)) + "</NETTO><NETTO_SYS>" +
               Pole(z, "NETTO_SYS", Kropka(l.NettoSys)) + "</NETTO_SYS><VAT>" + Pole(z, "VAT", Kropka(l.Vat)) +
               "</VAT><VAT_SYS>" + Pole(z, "VAT_SYS", Kropka(l.VatSys)) + "</VAT_SYS></POZYCJA>";
    }
    return poz;
}

QString SmZapis(const gen::Rekord& r)
{
    const QString d = r.Data.toString(Qt::ISODate);
    return "<ZAPIS><TYP>Faktura</TYP><PODMIOT>KLIENT</PODMIOT><DATA_WYSTAWIENIA>" + Pole(r, "DATA_WYSTAWIENIA", d) +
           "</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>" + Pole(r, "DATA_SPRZEDAZY", d) + "</DATA_SPRZEDAZY><TERMIN>" +
           Pole(r, "TERMIN", r.Data.addDays(14).toString(Qt::ISODate)) +
           "</TERMIN><FORMA_PLATNOSCI>gotówka</FORMA_PLATNOSCI><NIP_KRAJ>PL</NIP_KRAJ><NIP>" +
           r.Inne["nip"].toString() + "</NIP><NAZWA1>" + X(r.Strona.Nazwa) + "</NAZWA1><NUMER>" + X(r.Numer) +
           "</NUMER><KRAJ>Polska</KRAJ><ULICA>" + X(r.Inne["opis"].toString().left(20)) +
           "</ULICA><NR_DOMU>1</NR_DOMU><MIASTO>" + X(r.Strona.Miasto) +
           "</MIASTO><KOD_POCZTOWY>90-001</KOD_POCZTOWY><POCZTA>" + X(r.Strona.Miasto) + "</POCZTA><OPIS>" +
           X(r.Inne["opis"].toString()) + "</OPIS><POZYCJE>" + SmPozycje(r, true) + "</POZYCJE></ZAPIS>\n";
}

// The older export: one element a line, the name in a CDATA section closed
// the way that export closes it ("]]</"), Windows-1250 and CR LF.
QString SmStaryZapis(const gen::Rekord& r)
{
    const QString d = r.Data.toString(Qt::ISODate);
    return QStringList{"<REJESTR_SPRZEDAZY_VAT>",
                       "<REJESTR>SPRZEDAŻ</REJESTR>",
                       "<DATA_WYSTAWIENIA>" + Pole(r, "DATA_WYSTAWIENIA", d) + "</DATA_WYSTAWIENIA>",
                       "<DATA_SPRZEDAZY>" + Pole(r, "DATA_SPRZEDAZY", d) + "</DATA_SPRZEDAZY>",
                       "<TERMIN>" + Pole(r, "TERMIN", r.Data.addDays(7).toString(Qt::ISODate)) + "</TERMIN>",
                       "<FORMA_PLATNOSCI>przelew</FORMA_PLATNOSCI>",
                       "<NIP>" + r.Inne["nip"].toString() + "</NIP>",
                       "<NAZWA1><![CDATA[" + r.Strona.Nazwa + " & " + r.Inne["opis"].toString() + "]]</NAZWA1>",
                       "<NUMER>" + X(r.Numer) + "</NUMER>",
                       "<MIASTO>" + X(r.Strona.Miasto) + "</MIASTO>",
                       "<POZYCJE>" + SmPozycje(r, false) + "</POZYCJE>",
                       "</REJESTR_SPRZEDAZY_VAT>"}
               .join('\n') +
           "\n";
}

// System amounts unlike the file's amounts, with no currency named: the
// document cannot be booked truly and is refused, its reason naming the
// amounts. Only a single-line document that nothing repeats gets them, so
// that the reason's amount is the document's.
void InneKwotySystemowe(gen::Los& los, QList<gen::Rekord>& r)
{
    for (int i = 0; i < r.size(); ++i) {
        gen::Rekord& x = r[i];
        if (x.Kopia >= 0 || x.Linie.size() != 1 || !los.Czy(20))
            continue;
        bool powtorzony = false;
        for (const gen::Rekord& y : r)
            powtorzony = powtorzony || y.Kopia == i;
        if (powtorzony)
            continue;
        gen::Linia& l = x.Linie[0];
        l.NettoSys = gen::Grosze(l.Netto * 4.321);
        l.VatSys = gen::Grosze(l.Vat * 4.321);
        x.Odrzucony = Kropka(l.NettoSys);
    }
}

// ---------------------------------------------------------------- WF-Mag

int WfmDzien(const QDate& d)
{
    return int(QDate(1899, 12, 30).daysTo(d)) + 36161;
}

QString WfMagPlik(const QList<gen::Rekord>& rekordy)
{
    // The contractor list: each party once, its id from 2 (1 is the payer without data).
    QMap<QString, int> id;
    QString k;
    for (const gen::Rekord& r : rekordy) {
        if (id.contains(r.Strona.Nip))
            continue;
        const int n = int(id.size()) + 2;
        id.insert(r.Strona.Nip, n);
        k += "<KONTRAHENT><ID_KONTRAHENTA>" + QString::number(n) + "</ID_KONTRAHENTA><NAZWA>" + X(r.Strona.Kod) +
             "</NAZWA><NIP>" + r.Inne["nip"].toString() + "</NIP><KOD_POCZTOWY>90-001</KOD_POCZTOWY><MIEJSCOWOSC>" +
             X(r.Strona.Miasto) + "</MIEJSCOWOSC><NAZWA_PELNA>" + X(r.Strona.Nazwa) +
             "</NAZWA_PELNA><CZY_KONTRAHENT_UE>0</CZY_KONTRAHENT_UE></KONTRAHENT>\n";
    }
    QString d;
    for (const gen::Rekord& r : rekordy) {
        const bool sprzedaz = r.Inne["rejestr"].toString() == "SPRZEDAŻ";
        const QString dzien = QString::number(WfmDzien(r.Data));
        QString poz;
        for (const gen::Linia& l : r.Linie) {
            // The first line as the record's fault has it.
            const gen::Rekord& z = poz.isEmpty() ? r : Bez;
            poz += "<POZYCJA><KOD_VAT>" + l.Stawka + "</KOD_VAT><WARTOSCI_POZYCJI><WARTOSC_NETTO>" +
                   Pole(z, "WARTOSC_NETTO", Kropka(l.Netto)) + "</WARTOSC_NETTO><WARTOSC_BRUTTO>" +
                   Pole(z, "WARTOSC_BRUTTO", Kropka(l.Brutto())) + "</WARTOSC_BRUTTO></WARTOSCI_POZYCJI></POZYCJA>";
        }
        // The header's net is the sales or the purchase one, as the record is.
        const QString netto = Pole(r, sprzedaz ? "NETTO_SPRZEDAZY" : "NETTO_ZAKUPU", Kropka(r.Netto()));
        d += "<DOKUMENT><NAGLOWEK_DOKUMENTU><NUMER>" + X(r.Numer) + "</NUMER><ID_PLATNIKA>" +
             QString::number(id.value(r.Strona.Nip)) + "</ID_PLATNIKA><DATY><DATA_WYSTAWIENIA>" +
             Pole(r, "DATA_WYSTAWIENIA", dzien) + "</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>" +
             Pole(r, "DATA_SPRZEDAZY", dzien) + "</DATA_SPRZEDAZY><TERMIN_PLATNOSCI>" +
             Pole(r, "TERMIN_PLATNOSCI", QString::number(WfmDzien(r.Data) + 14)) +
             "</TERMIN_PLATNOSCI></DATY><FORMA_PLATNOSCI>przelew" +
             "</FORMA_PLATNOSCI><ZAKUP_SPRZEDAZ>" + (sprzedaz ? "S" : "Z") + "</ZAKUP_SPRZEDAZ>" +
             (r.Rodzaj == "KOR" ? "<CZY_DOKUMENT_KOREKTY>1</CZY_DOKUMENT_KOREKTY>" : "") +
             "<WARTOSCI_NAGLOWKA><" + (sprzedaz ? "NETTO_SPRZEDAZY>" : "NETTO_ZAKUPU>") + netto +
             "</" + (sprzedaz ? "NETTO_SPRZEDAZY>" : "NETTO_ZAKUPU>") + "</WARTOSCI_NAGLOWKA><OPIS>" +
             X(r.Inne["opis"].toString()) + "</OPIS></NAGLOWEK_DOKUMENTU><POZYCJE_DOKUMENTU>" + poz +
             "</POZYCJE_DOKUMENTU></DOKUMENT>\n";
    }
    return "<MAGIK_EKSPORT><INFO_EKSPORTU><NAZWA_PROGRAMU>WF-MAG</NAZWA_PROGRAMU></INFO_EKSPORTU>\n"
           "<KARTOTEKA_KONTRAHENTOW>\n" + k + "</KARTOTEKA_KONTRAHENTOW>\n<DOKUMENTY>\n" + d +
           "</DOKUMENTY>\n</MAGIK_EKSPORT>\n";
}

// ---------------------------------------------------------------- the tests

class GeneratedVat : public XmlVatTest {
protected:
    void NowaFirma()
    {
        DM->AC.Close();
        company = erp::InitDemoCompany(data.path() + "/firma" + QString::number(++firmy_), true);
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        ctx.SetLogin(login);
        ctx.SetAdoConnectionString(company.companyConnStr);
        ctx.SetFiltr("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
        ui = std::make_shared<ScriptedUi>();
        SetUiService(ui);
        genvat::DodajKontrahentow(login, genvat::Znani());
    }

    // What the formats share: the company, the register read back, the
    // changes between two runs.
    gen::Format Wspolny(const QString& nazwa, const QString& prefiks = QString())
    {
        gen::Format f;
        f.Nazwa = nazwa;
        f.NowaFirma = [this] { NowaFirma(); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Stan = [] { return genvat::LiczbaWpisow(); };
        f.Odczytaj = [prefiks](const gen::Rekord& r) {
            return genvat::WpisyVat(r.Inne["rejestr"].toString(), prefiks + r.Numer, r.Data, r.Strona.Nip);
        };
        f.Spodziewany = [prefiks](const gen::Rekord& r) {
            gen::Odczyt o = gen::SpodziewanyZRekordu(r);
            o.Numer = prefiks + r.Numer;
            o.Strona = NormalizujNip(r.Strona.Nip);
            return o;
        };
        return f;
    }
    // The user adds the missing buyers with the tax ids the file gives.
    gen::ZmianaFirmy DodaniBrakujacy()
    {
        return {"brakujący kontrahenci dodani",
                [this](const QList<gen::Rekord>& r) { genvat::DodajKontrahentow(login, genvat::Brakujacy(r)); },
                {}};
    }
    // The tax id the first run matched by is taken off the known contractors.
    gen::ZmianaFirmy NipZdjety()
    {
        return {"NIP zdjęty z kontrahentów", [](const QList<gen::Rekord>&) {
                    TAdoQuery q(&DM->AC);
                    q.SetSQL("update CDN.Kontrahenci set Knt_NipE = '', Knt_Nip = '' where Knt_Kod like 'GEN%'");
                    q.ExecSQL();
                }, {}};
    }

    static QStringList Memo(QPlainTextEdit* m) { return m->toPlainText().split(QLatin1Char(0x0a)); }
    // What the window shows after a run: its account as the last line.
    static void KoniecOkna(QPlainTextEdit* m, const TRozliczenieImportu& k)
    {
        const QStringList memo = Memo(m);
        EXPECT_TRUE(memo.last().startsWith("Rozliczenie importu: przeczytano " + QString::number(k.Przeczytane())) ||
                    memo.join('\n').contains("Rozliczenie importu: przeczytano " + QString::number(k.Przeczytane())))
            << memo.mid(std::max<qsizetype>(0, memo.size() - 5)).join('\n').toStdString();
    }
    // A run through an XML VAT window as a person makes it: the window set up
    // (its settings checked or chosen), the file picked in its dialog by
    // "Importuj", and the account seen at the end of its memo.
    template <class Okno>
    TRozliczenieImportu PrzezOkno(const QString& p, const std::function<void(Okno&)>& ustaw)
    {
        Okno w;
        w.show();
        ustaw(w);
        ui->fileAnswers << p;
        QTest::mouseClick(w.Button2, Qt::LeftButton);
        KoniecOkna(w.Memo2, w.Silnik().Rozliczenie);
        return w.Silnik().Rozliczenie;
    }
    // SoftMedica's documents, some with system amounts unlike their amounts.
    static QList<gen::Rekord> DokumentySoftMedica(gen::Los& los)
    {
        QList<gen::Rekord> r = genvat::Dokumenty(los, "SPRZEDAŻ");
        InneKwotySystemowe(los, r);
        // Each amount of the first rate line and each date.
        ZepsutePola(los, r,
                    {{"NETTO", [](const gen::Rekord& x) { return x.Linie.first().Netto; }},
                     {"VAT", [](const gen::Rekord& x) { return x.Linie.first().Vat; }},
                     {"NETTO_SYS", [](const gen::Rekord& x) { return x.Linie.first().NettoSys; }},
                     {"VAT_SYS", [](const gen::Rekord& x) { return x.Linie.first().VatSys; }}},
                    {"DATA_WYSTAWIENIA", "DATA_SPRZEDAZY", "TERMIN"}, {"2025-02-30", "30.02.2025x", "jutro"});
        return r;
    }

    gen::Format Petrax(bool okno)
    {
        gen::Format f = Wspolny("Petrax");
        f.Generuj = [](gen::Los& los) {
            QList<gen::Rekord> r = genvat::Dokumenty(los, "SPRZEDAŻ");
            // A record nothing repeats may carry a fault of its values: a
            // gross with a part of a grosz, a net empty or unreadable;
            // refused by name, never booked with a value put in its place.
            for (int i = 0; i < r.size(); ++i) {
                gen::Rekord& x = r[i];
                bool powtorzony = false;
                for (const gen::Rekord& y : r)
                    powtorzony = powtorzony || y.Kopia == i;
                if (x.Kopia >= 0 || powtorzony || !x.Odrzucony.isEmpty())
                    continue;
                const int co = los.Od(1, 100);
                if (co <= 6) {
                    x.Inne["Grosz"] = true;
                    x.Odrzucony = "grosza";
                } else if (co <= 12) {
                    x.Inne["Netto"] = los.Czy(50) ? QString() : QStringLiteral("1x5");
                    x.Odrzucony = "nie jest poprawn";
                }
            }
            return r;
        };
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            QString d;
            for (const gen::Rekord& x : gen::WKolejnosci(r, z))
                d += PetraxDok(x);
            const QString p = ZapiszTekst("<ROOT>\n" + d + "</ROOT>\n", z, folder, "petrax.xml", "windows-1250",
                                          true, true);
            Xmllint(p);
            return p;
        };
        f.InneZapisy = gen::InneBajty(true, {"UTF-8"});
        if (okno)
            f.Importuj = [this](const QString& p) {
                return PrzezOkno<TFrmPetXml2vat>(p, [](TFrmPetXml2vat& w) {
                    EXPECT_EQ(w.lkRejVat->currentText(), "SPRZEDAŻ");
                });
            };
        else
            f.Importuj = [this](const QString& p) {
                TPetraxImport e;
                e.SetLogin(login);
                TPetraxUstawienia u;
                u.Rejestr = "SPRZEDAŻ";
                u.Typ = 2;
                u.BezKategorii = true;
                e.Importuj(p, u);
                return e.Rozliczenie;
            };
        f.Zmiany = {DodaniBrakujacy(), NipZdjety()};
        return f;
    }

    gen::Format SoftMedica(bool okno)
    {
        gen::Format f = Wspolny("SoftMedica");
        f.Generuj = DokumentySoftMedica;
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            QString d;
            for (const gen::Rekord& x : gen::WKolejnosci(r, z))
                d += SmZapis(x);
            const QString p = ZapiszTekst("<EKSPORT><REJESTR_SPRZEDAZY_VAT><REJESTR>SPRZEDAŻ</REJESTR><ZAPISY>\n" + d +
                                              "</ZAPISY></REJESTR_SPRZEDAZY_VAT></EKSPORT>\n",
                                          z, folder, "softmedica.xml", "UTF-8");
            Xmllint(p);
            return p;
        };
        f.InneZapisy = gen::InneBajty(true, {"windows-1250"});
        if (okno)
            f.Importuj = [this](const QString& p) {
                return PrzezOkno<TFrmRVAT_import2>(p, [](TFrmRVAT_import2& w) {
                    EXPECT_FALSE(w.ck_crknt->isChecked());
                });
            };
        else
            f.Importuj = [this](const QString& p) {
                TSoftMedicaImport e;
                e.SetLogin(login);
                e.Importuj(p, false, TMapaPlatnosci(TMapaPlatnosci::DomyslneWiersze()));
                return e.Rozliczenie;
            };
        f.Zmiany = {DodaniBrakujacy(), NipZdjety()};
        return f;
    }

    gen::Format SoftMedicaStary(bool okno)
    {
        // The register keeps the older export's numbers after "NUMER_".
        gen::Format f = Wspolny("SoftMedica (starszy)", "NUMER_");
        f.Generuj = DokumentySoftMedica;
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            QString d;
            for (const gen::Rekord& x : gen::WKolejnosci(r, z))
                d += SmStaryZapis(x);
            if (z.Odstepy)
                d.replace("\n<", "\n    <");
            gen::Zapis bez = z;
            bez.Odstepy = false;  // the older layout keeps one element a line
            return ZapiszTekst("<EKSPORT>\n<KONTRAHENCI>\n</KONTRAHENCI>\n<REJESTRY_SPRZEDAZY_VAT>\n" + d +
                                   "</REJESTRY_SPRZEDAZY_VAT>\n</EKSPORT>\n",
                               bez, folder, "rej_vat.xml", "windows-1250", true, true);
        };
        f.InneZapisy = gen::InneBajty(true, {"UTF-8 BOM"});
        if (okno)
            f.Importuj = [this](const QString& p) {
                return PrzezOkno<TFrmRVAT_import>(p, [](TFrmRVAT_import& w) {
                    EXPECT_TRUE(w.SkipToDoc->text().isEmpty());
                });
            };
        else
            f.Importuj = [this](const QString& p) {
                TSoftMedicaImport e;
                e.SetLogin(login);
                e.ImportujStary(p, TMapaPlatnosci({{"gotówka", "gotówka"}, {"przelew", "przelew (PK-B1)"}}));
                return e.Rozliczenie;
            };
        // The older import makes every missing buyer itself: only the id taken off.
        f.Zmiany = {NipZdjety()};
        return f;
    }

    gen::Format WfMag(bool okno)
    {
        gen::Format f = Wspolny("WF-Mag");
        f.Generuj = [](gen::Los& los) {
            QList<gen::Rekord> r = genvat::Dokumenty(los, "SPRZEDAŻ");
            // Purchases too, into the purchase register.
            for (gen::Rekord& x : r)
                if (x.Kopia < 0 && x.Rodzaj != "KOR" && los.Czy(25))
                    x.Inne["rejestr"] = "ZAKUP";
            for (gen::Rekord& x : r)
                if (x.Kopia >= 0)
                    x.Inne["rejestr"] = r[x.Kopia].Inne["rejestr"];
            // Each amount (the first position's, the header's net) and each
            // date (days as numbers).
            ZepsutePola(los, r,
                        {{"WARTOSC_NETTO", [](const gen::Rekord& x) { return x.Linie.first().Netto; }},
                         {"WARTOSC_BRUTTO", [](const gen::Rekord& x) { return x.Linie.first().Brutto(); }},
                         {"NETTO_NAGLOWKA", [](const gen::Rekord& x) { return x.Netto(); }}},
                        {"DATA_WYSTAWIENIA", "DATA_SPRZEDAZY", "TERMIN_PLATNOSCI"}, {"45x", "-3", "2025-03-01"});
            // The header's net is named by its element.
            for (gen::Rekord& x : r)
                if (x.Inne.value("Zepsute") == "NETTO_NAGLOWKA") {
                    const QString pole = x.Inne["rejestr"] == "SPRZEDAŻ" ? "NETTO_SPRZEDAZY" : "NETTO_ZAKUPU";
                    x.Inne["Zepsute"] = pole;
                    x.Odrzucony.replace("NETTO_NAGLOWKA", pole);
                }
            return r;
        };
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            const QString p = ZapiszTekst(WfMagPlik(gen::WKolejnosci(r, z)), z, folder, "wfmag.xml", "windows-1250");
            Xmllint(p);
            return p;
        };
        f.InneZapisy = gen::InneBajty(true, {"UTF-8"});
        if (okno)
            f.Importuj = [this](const QString& p) {
                return PrzezOkno<TFrmWfmXml2vat>(p, [](TFrmWfmXml2vat& w) {
                    w.lkRejVat->setCurrentIndex(w.lkRejVat->findText("SPRZEDAŻ"));
                    w.lkRejVatZak->setCurrentIndex(w.lkRejVatZak->findText("ZAKUP"));
                    EXPECT_TRUE(w.cb_bez_knt->isChecked());
                });
            };
        else
            f.Importuj = [this](const QString& p) {
                TWfMagImport e;
                e.SetLogin(login);
                TWfmUstawienia u;
                u.RejestrSprzedazy = "SPRZEDAŻ";
                u.RejestrZakupu = "ZAKUP";
                u.BezKategorii = true;
                u.BezKontrahentow = true;
                u.ConnStr = company.companyConnStr;
                e.Importuj(p, u);
                return e.Rozliczenie;
            };
        f.Zmiany = {DodaniBrakujacy(), NipZdjety()};
        return f;
    }

    int firmy_ = 0;
};

}  // namespace

TEST_F(GeneratedVat, Petrax)
{
    gen::Uruchom(Petrax(false));
}

TEST_F(GeneratedVat, PetraxThroughItsWindow)
{
    gen::Uruchom(Petrax(true), {4});
}

// Seeds 3 and 1003 hold a document whose system amounts are unlike its
// amounts, with no currency named: refused, its reason naming them.
TEST_F(GeneratedVat, SoftMedica)
{
    gen::Uruchom(SoftMedica(false), {1, 2, 3, 1003});
}

TEST_F(GeneratedVat, SoftMedicaThroughItsWindow)
{
    gen::Uruchom(SoftMedica(true), {4});
}

// As above, in the older export.
TEST_F(GeneratedVat, SoftMedicaOlder)
{
    gen::Uruchom(SoftMedicaStary(false), {1, 2, 3, 1003});
}

TEST_F(GeneratedVat, SoftMedicaOlderThroughItsWindow)
{
    gen::Uruchom(SoftMedicaStary(true), {4});
}

TEST_F(GeneratedVat, WfMag)
{
    gen::Uruchom(WfMag(false));
}

TEST_F(GeneratedVat, WfMagThroughItsWindow)
{
    gen::Uruchom(WfMag(true), {4});
}
