// Generated position files for the open document (the positions window's
// CSV/TXT import: "<key>,<quantity>[,<price>[,<name>]]"): goods by code, by
// EAN, by the supplier's code or by the contractor's own code, goods the
// company lacks, whole and fractional quantities, with and without a price
// (the goods' list price then), with a Polish name or the goods' own, a name
// quoted when it holds a comma, a line twice, one line or many. Each run
// adds the file's positions on purpose, so the shared harness checks that a
// run again adds exactly them once more (tests/support/generated.h); a seed
// goes through the window's file button.
#include "core/codepages.h"
#include "core/textutils.h"
#include "platform/shell/ui_service.h"
#include "tests/support/generated.h"
#include "tests/trade/tradetest.h"
#include "trade/tools/importpozycji.h"

#include <QPushButton>
#include <QTest>

using namespace tradetest;

namespace {

// The goods of the demo company: code, EAN, the supplier's code, list price, name.
struct Towar {
    QString kod, ean, kodDostawcy;
    double cena;
    QString nazwa;
};
const QList<Towar>& Towary()
{
    static const QList<Towar> t = {
        {"KAWA250", "5900000000017", "DK-KAWA-250", 18.50, "Kawa mielona 250 g"},
        {"HERB100", "5900000000024", "DK-HERB-100", 9.80, "Herbata czarna 100 szt."},
        {"CUKIER1", "5900000000031", "DK-CUK-1", 4.20, QStringLiteral("Cukier biały 1 kg")},
    };
    return t;
}

class GeneratedPozycje : public TradeTest {
protected:
    bool oknem = false;
    int dokId = 0;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> old;

    void SetUp() override
    {
        TradeTest::SetUp();
        sprawdzRegulyFirmy = false;  // the harness checks the rules after every run
        ui = std::make_shared<ScriptedUi>();
        old = SetUiService(ui);
        Otworz();
    }
    void TearDown() override
    {
        SetUiService(old);
        TradeTest::TearDown();
    }
    // The demo company with its invoice in the buffer open in the ERP's window.
    void Otworz()
    {
        erp::SeedDemoPozycje(company);
        dokId = Rows("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FA/BUFOR/1'").value(0).toInt();
        ctx->SetrecID(uint32_t(dokId));
    }

    QList<gen::Rekord> Generuj(gen::Los& los)
    {
        QList<gen::Rekord> r;
        const int n = los.Od(1, los.Czy(20) ? 12 : 5);
        for (int i = 0; i < n; ++i) {
            // The same line again is one more position.
            if (!r.isEmpty() && los.Czy(10)) {
                r << los.Z(r);
                continue;
            }
            gen::Rekord x;
            x.Rodzaj = "pozycja";
            const Towar& t = los.Z(Towary());
            gen::Linia l;
            l.Towar = t.kod;
            const int klucz = los.Od(1, 100);
            QString zapisany = t.kod;
            if (klucz <= 10) {
                zapisany = l.Towar = "BRAK-" + QString::number(los.Od(100, 999));
                x.Odrzucony = "brak w Optimie towaru";
            } else if (klucz <= 35) {
                zapisany = t.ean;
            } else if (klucz <= 50) {
                zapisany = t.kodDostawcy;
            } else if (klucz <= 60 && t.kod == "HERB100") {
                zapisany = "HK-HERBATA";  // the contractor's own code of the goods
            }
            l.Ilosc = los.Czy(70) ? los.Od(1, 20) : los.Od(1, 200) / 4.0;
            const bool cena = los.Czy(60);
            const double c = cena ? los.Kwota(0.01, 300) : t.cena;
            l.Netto = gen::Grosze(c * l.Ilosc);
            // A name of its own: Polish words, now and then with a comma (quoted then).
            QString nazwa;
            if (cena && los.Czy(60))
                nazwa = gen::Tekst(los, 40) + (los.Czy(25) ? ", " + gen::Tekst(los, 20) : QString());
            x.Numer = zapisany;
            x.Linie << l;
            x.Inne["cena"] = cena ? gen::Kropka(c) : QString();
            // A quantity or a price written and not read (a comma would
            // split the line, so: a word, thousands grouped, a fifth
            // decimal): the line refused by name, never the list price.
            if (x.Odrzucony.isEmpty() && los.Czy(6)) {
                const int jak = los.Od(0, 4);
                if (jak <= 2) {
                    x.Inne["cena"] = jak == 0 ? QStringLiteral("5x")
                                     : jak == 1 ? QStringLiteral("1 004.50")
                                                : gen::Kropka(c) + "001";
                    x.Odrzucony = "cena";
                } else {
                    x.Inne["ilosc"] = jak == 3 ? QStringLiteral("dużo") : QString::number(l.Ilosc, 'f', 2) + "001";
                    x.Odrzucony = "ilość";
                }
                // Read back as no position of the company (a line like it booked is another's).
                x.Inne["c"] = -1.0;
            }
            if (!x.Inne.contains("c"))
                x.Inne["c"] = c;
            x.Inne["nazwa"] = nazwa;
            x.Inne["nazwaTowaru"] = nazwa.isEmpty() ? t.nazwa : nazwa;
            r << x;
        }
        return r;
    }

    static QString Zapisz(const QList<gen::Rekord>& rekordy, const gen::Zapis& z, const QString& folder)
    {
        const QString b = z.Odstepy ? " " : "";
        QStringList t;
        for (const gen::Rekord& x : gen::WKolejnosci(rekordy, z)) {
            // Another export writes its numbers in the other form the
            // format allows ("2" as "2.00", "12.5" as "12.50").
            const double il = x.Linie.first().Ilosc;
            QStringList pola{x.Numer, x.Inne.contains("ilosc") ? x.Inne.value("ilosc").toString()
                                      : z.InneLiczby          ? QString::number(il, 'f', 4)
                                                              : QString::number(il)};
            QString cena = x.Inne.value("cena").toString();
            if (z.InneLiczby && x.Odrzucony.isEmpty() && !cena.isEmpty())
                cena = QString::number(cena.toDouble(), 'f', 4);
            if (!cena.isEmpty())
                pola << cena;
            QString nazwa = x.Inne.value("nazwa").toString();
            if (!nazwa.isEmpty())
                pola << (nazwa.contains(',') ? '"' + nazwa + '"' : nazwa);
            t << pola.join("," + b);
        }
        const QString nl = z.Crlf ? "\r\n" : "\n";
        const QString p = folder + "/" + (z.NazwaPliku.isEmpty() ? "pozycje.csv" : "pozycje ponownie.txt");
        QFile o(p);
        if (o.open(QIODevice::WriteOnly))
            o.write(z.Kodowanie == "UTF-8" ? t.join(nl).toUtf8() + nl.toUtf8()
                                           : EncodeCodePage(t.join(nl) + nl, RowWindows1250));
        return p;
    }

    TRozliczenieImportu Importuj(const QString& plik)
    {
        if (oknem) {
            TFrmImportPozycji w;
            w.show();
            w.Engine().DopasujTowar = nullptr;  // nobody matches goods by hand here
            ui->fileAnswers << plik;
            QTest::mouseClick(w.ImpCsvbtn, Qt::LeftButton);
            return w.Engine().Rozliczenie;
        }
        TImportPozycjiEngine e;
        e.OnKomunikat = [](const QString&) {};
        e.DodajPozycjeDokumentu(LinieTekstu(WczytajTekstPozycji(plik)));
        return e.Rozliczenie;
    }

    QList<gen::Odczyt> Odczytaj(const gen::Rekord& x)
    {
        const gen::Linia& l = x.Linie.first();
        QList<gen::Odczyt> o;
        for (const QString& w : Rows("select TrE_TrEID, TrE_TwrKod, TrE_Ilosc, TrE_CenaT, TrE_WartoscNetto, TrE_TwrNazwa"
                                     " from CDN.TraElem where TrE_TrNId = " + QString::number(dokId) +
                                     " and TrE_Lp > 2 order by TrE_Lp")) {
            const QStringList p = w.split('|');
            if (p[1] != l.Towar || std::fabs(p[2].toDouble() - l.Ilosc) > 1e-6 ||
                std::fabs(p[3].toDouble() - x.Inne.value("c").toDouble()) > 0.005 ||
                p.mid(5).join('|') != x.Inne.value("nazwaTowaru").toString())
                continue;
            gen::Odczyt d;
            d.Gdzie = "CDN.TraElem " + p[0];
            d.Numer = p[1];
            d.Netto = p[4].toDouble();
            o << d;
        }
        return o;
    }

    gen::Format Format()
    {
        gen::Format f;
        f.Nazwa = "pozycje dokumentu z pliku";
        f.KazdyPrzebiegDodaje = true;
        f.NowaFirma = [this] {
            NowaFirma();
            Otworz();
        };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [this](gen::Los& los) { return Generuj(los); };
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            return Zapisz(r, z, folder);
        };
        gen::Zapis liczby;
        liczby.Nazwa = "inne formy liczb";
        liczby.InneLiczby = true;
        f.InneZapisy = gen::InneBajty(true, {"UTF-8"}) << liczby;
        f.Importuj = [this](const QString& p) { return Importuj(p); };
        f.Stan = [this] {
            return Rows("select count(*) from CDN.TraElem where TrE_TrNId = " + QString::number(dokId) +
                        " and TrE_Lp > 2")
                .value(0)
                .toInt();
        };
        f.Odczytaj = [this](const gen::Rekord& x) { return Odczytaj(x); };
        f.Spodziewany = [](const gen::Rekord& x) {
            gen::Odczyt o;
            o.Numer = x.Linie.first().Towar;
            o.Netto = x.Linie.first().Netto;
            return o;
        };
        gen::ZmianaFirmy towar;
        towar.Nazwa = "brakujący towar dodany z kodem z pliku";
        towar.Wykonaj = [this](const QList<gen::Rekord>& rekordy) {
            for (const gen::Rekord& x : rekordy)
                if (x.Numer.startsWith("BRAK-"))
                    Exec("insert into CDN.Towary (Twr_Typ, Twr_Kod, Twr_Nazwa, Twr_Jm, Twr_Stawka, Twr_Flaga,"
                         " Twr_NieAktywny) select 1, '" + x.Numer + "', 'Dodany', 'szt.', 23, 2, 0 where not exists"
                         " (select 1 from CDN.Towary where Twr_Kod = '" + x.Numer + "')");
        };
        towar.Oczekiwania = [](QList<gen::Rekord>& rekordy) {
            for (gen::Rekord& x : rekordy)
                if (x.Numer.startsWith("BRAK-")) {
                    x.Odrzucony.clear();
                    // Goods without a list price: a line without its own price is priced 0.
                    if (x.Inne.value("cena").toString().isEmpty()) {
                        x.Inne["c"] = 0.0;
                        x.Linie.first().Netto = 0;
                    }
                    if (x.Inne.value("nazwa").toString().isEmpty())
                        x.Inne["nazwaTowaru"] = "Dodany";
                }
        };
        f.Zmiany << towar;
        return f;
    }
};

TEST_F(GeneratedPozycje, EachRunAddsTheFilesPositionsOnceMore)
{
    gen::Uruchom(Format());
}

TEST_F(GeneratedPozycje, OneSeedThroughTheWindowsFileButton)
{
    oknem = true;
    gen::Uruchom(Format(), {4});
}

}  // namespace
