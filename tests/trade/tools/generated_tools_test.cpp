// Generated workbooks for the discount and goods attribute import (sheets
// "Rabaty" and "AtrybutyElem", written by python3-xlwt): contractors and
// goods the company has or lacks, one goods for several subjects, a row
// repeated, percents with a comma or a dot, prices in PLN and EUR, Polish
// letters in every text; the shared harness checks every run
// (tests/support/generated.h), and a seed of each through the window.
#include "common/dm.h"
#include "tests/support/generated.h"
#include "tests/trade/tradetest.h"
#include "trade/tools/xls2rabat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace tradetest;

namespace {

// Fixture for the shared generated-file harness on the sheet import: Format() hands Generuj,
// Zapisz, Importuj and Odczytaj to a gen::Format, and the atrybuty flag switches each of them
// between the discount sheet and the attribute sheet, so it must be set before Format() is called.
class GeneratedXls2Rabat : public SheetDocsCompany {
protected:
    // Switches generation, writing, import and read-back from discount rows to goods attribute
    // rows.
    bool atrybuty = false;
    // When set, Importuj clicks the window's button with scripted file and filter answers instead
    // of calling the engine.
    bool oknem = false;

    void SetUp() override
    {
        SheetDocsCompany::SetUp();
        erp::SeedDemoListTools(company);
        sprawdzRegulyFirmy = false;  // the harness checks the rules after every run
    }
    // Inserts only when no contractor has the code, so calling it again for the same code, in one
    // run or across runs, still leaves one row.
    void DodajKontrahenta(const QString& kod, const QString& nazwa)
    {
        Run("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1) select 1, :kod, :nazwa"
            " where not exists (select 1 from CDN.Kontrahenci where Knt_Kod = :kod)",
            {{"kod", kod}, {"nazwa", nazwa}});
    }

    // Builds 1 to 6 rows, or up to 14 when los.Czy(20) holds, each with its expected refusal
    // reason in Odrzucony (empty when the row should be imported).
    QList<gen::Rekord> Generuj(gen::Los& los)
    {
        QList<gen::Rekord> r;
        QList<gen::Strona> strony;
        for (int i = 0; i < los.Od(1, 3); ++i) {
            gen::Strona s;
            // Known contractors are added to the company by Zapisz; missing ones stay absent, so
            // rows naming them are expected refused.
            s.stan = los.Czy(70) ? gen::Strona::Stan::Znana : gen::Strona::Stan::Brak;
            // The index suffix keeps codes distinct within one draw even when the two-digit
            // numbers repeat.
            s.Kod = QString("ODB-%1-%2").arg(los.Od(10, 99)).arg(i);
            s.Nazwa = gen::Tekst(los, 40);
            strony << s;
        }
        QSet<QString> klucze;
        const QStringList towary = {"KAWA250", "HERB100", "CUKIER1", "TRANSPORT"};
        const int n = los.Od(1, los.Czy(20) ? 14 : 6);
        for (int i = 0; i < n; ++i) {
            // One pass in ten repeats an earlier row, but only an original that is neither a copy
            // nor refused; the copy gets its own Lp and keeps in Kopia the index it repeats. If
            // the chosen row does not qualify, the pass goes on to a fresh row.
            if (!r.isEmpty() && los.Czy(10)) {
                const int j = los.Od(0, int(r.size()) - 1);
                if (r[j].Kopia < 0 && r[j].Odrzucony.isEmpty()) {
                    gen::Rekord k = r[j];
                    k.Kopia = j;
                    k.Numer = QString::number(r.size() + 1);
                    r << k;
                    continue;
                }
            }
            gen::Rekord x;
            // Set from r.size() + 1 when pushed, so kept rows are numbered 1, 2, 3 in order; a row
            // dropped below as a duplicate key uses no number.
            x.Numer = QString::number(r.size() + 1);  // the row's Lp
            QString towar = los.Z(towary);
            if (los.Czy(8))
                towar = "BRAK-" + QString::number(los.Od(100, 999));
            gen::Linia l;
            l.Towar = towar;
            // Attribute rows carry the attribute code CECHA1 as their kind, a contractor on half
            // of them, and a random Polish text value.
            if (atrybuty) {
                x.Rodzaj = "CECHA1";
                // The goods' own value, or one for a contractor.
                if (los.Czy(50))
                    x.Strona = los.Z(strony);
                x.Inne["wartosc"] = gen::Tekst(los, 30);
            } else {
                // Type 8 has no contractor, type 2 has a contractor and no goods, type 13 is a
                // fixed price with a currency, type 6 has both contractor and goods.
                const int typ = los.Z(QList<int>{2, 6, 8, 13});
                x.Rodzaj = QString::number(typ);
                if (typ != 8)
                    x.Strona = los.Z(strony);
                if (typ == 2)
                    towar.clear();
                l.Towar = towar;
                if (typ == 13) {
                    x.Waluta = los.Czy(40) ? "EUR" : "PLN";
                    // Prices reach 2500 on about three rows in ten, otherwise 99; percents are
                    // tenths from 0.1 to 40.0 (1..400 divided by 10).
                    x.Kwota = los.Kwota(0.5, los.Czy(30) ? 2500 : 99);
                } else {
                    x.Kwota = los.Od(1, 400) / 10.0;
                }
                // Read by Zapisz: write this percent or price as a text with a decimal comma
                // instead of a number cell.
                x.Inne["przecinek"] = los.Czy(50);
                x.Inne["opis"] = gen::Tekst(los, 40);
            }
            x.Linie << l;
            // A fresh row whose kind, contractor and goods match an earlier one is dropped, e.g. a
            // second "6|ODB-42-0|KAWA250" keeps only the first; only copies repeat a key.
            const QString klucz = x.Rodzaj + "|" + x.Strona.Kod + "|" + l.Towar;
            if (klucze.contains(klucz))
                continue;
            klucze.insert(klucz);
            // The contractor is checked first, so a row lacking both contractor and goods is
            // expected refused for the contractor; the company change in Format() turns that into
            // "towar".
            if (!x.Strona.Kod.isEmpty() && x.Strona.stan == gen::Strona::Stan::Brak)
                x.Odrzucony = "kontrahent";
            else if (l.Towar.startsWith("BRAK"))
                x.Odrzucony = "towar";
            // A percent or price that does not read, or with a part of its
            // fourth decimal: refused by name (read before the row's codes).
            if (!atrybuty && los.Czy(5)) {
                // Either a text with two commas, or the amount with a comma and "001" appended:
                // 12.5 becomes "12,50" and then "12,50001". Either way the reason becomes
                // "konwersji", replacing any earlier one.
                x.Inne["zle"] = los.Czy(50) ? QStringLiteral("12,3,4")
                                            : QString::number(x.Kwota, 'f', 2).replace('.', ',') + "001";
                x.Odrzucony = "konwersji";
            }
            r << x;
        }
        return r;
    }

    // Adds every known contractor to the company first, then passes the rows as compact JSON to
    // python3 with xlwt, which writes them into one sheet named as the import expects; empty
    // strings are skipped and stay blank cells.
    QString Zapisz(const QList<gen::Rekord>& rekordy, const gen::Zapis& z, const QString& folder)
    {
        for (const gen::Rekord& x : rekordy)
            if (!x.Strona.Kod.isEmpty() && x.Strona.stan == gen::Strona::Stan::Znana)
                DodajKontrahenta(x.Strona.Kod, x.Strona.Nazwa);
        // The header row goes first, before the records in the order the Zapis asks for.
        QJsonArray wiersze;
        if (atrybuty)
            wiersze.append(QJsonArray{"Lp", "KodAtrybutu", "KodTowaru", "KodKontrahenta", "Wartosc"});
        else
            wiersze.append(QJsonArray{"Lp", "TypRabatu", "KodKontrahenta", "GrupaKontrahentow", "KodTowaru",
                                      "GrupaTowarow", "RabatuProcent", "StalaCena", "Waluta", "Opis"});
        for (const gen::Rekord& x : gen::WKolejnosci(rekordy, z)) {
            const QString towar = x.Linie.first().Towar;
            if (atrybuty) {
                wiersze.append(QJsonArray{x.Numer.toInt(), x.Rodzaj, towar, x.Strona.Kod, x.Inne.value("wartosc").toString()});
                continue;
            }
            const bool cena = x.Rodzaj == "13";
            QJsonValue kwota = x.Kwota;
            // A bad value wins over the other-numbers form, which wins over the row's own comma
            // flag; otherwise the amount stays a number cell.
            if (x.Inne.contains("zle")) {
                kwota = x.Inne.value("zle").toString();
            } else if (z.InneLiczby) {
                // Another export: a text with a comma and thousands grouped ("1 204,50").
                QString t = QString::number(x.Kwota, 'f', 2).replace('.', ',');
                // Inserts a space every three digits leftwards from the comma: "1204,50" gets one
                // at index 1 giving "1 204,50", while "99,50" starts at -1 and gets none.
                for (int i = int(t.indexOf(',')) - 3; i > 0; i -= 3)
                    t.insert(i, ' ');
                kwota = t;
            } else if (x.Inne.value("przecinek").toBool()) {
                kwota = QString::number(x.Kwota, 'f', 2).replace('.', ',');
            }
            // The amount goes to StalaCena for type 13 and to RabatuProcent otherwise, the other
            // cell left empty; both group columns stay empty and the currency is PLN unless the
            // record's currency is foreign.
            wiersze.append(QJsonArray{x.Numer.toInt(), x.Rodzaj.toInt(), x.Strona.Kod, "", towar, "",
                                      cena ? QJsonValue("") : kwota, cena ? kwota : QJsonValue(""),
                                      x.Obca() ? x.Waluta : "PLN", x.Inne.value("opis").toString()});
        }
        // Named after the base of the Zapis's file name, or rabaty.xls by default.
        const QString p = folder + "/" + (z.NazwaPliku.isEmpty() ? QStringLiteral("rabaty") : QFileInfo(z.NazwaPliku).baseName()) + ".xls";
        QProcess py;
        // The script reads the path as argv[1], the sheet name as argv[2] and the rows as argv[3].
        py.start("/usr/bin/python3", {"-c",
                                      "import sys, json, xlwt\n"
                                      "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet(sys.argv[2])\n"
                                      "for r, row in enumerate(json.loads(sys.argv[3])):\n"
                                      "    for c, v in enumerate(row):\n"
                                      "        if v != '':\n"
                                      "            ws.write(r, c, v)\n"
                                      "wb.save(sys.argv[1])\n",
                                      p, atrybuty ? "AtrybutyElem" : "Rabaty",
                                      QString::fromUtf8(QJsonDocument(wiersze).toJson(QJsonDocument::Compact))});
        // Waits up to 60 seconds; a nonzero exit is reported as a test failure with python's
        // stderr, and the path is returned either way.
        py.waitForFinished(60000);
        if (py.exitCode() != 0)
            ADD_FAILURE() << py.readAllStandardError().toStdString();
        return p;
    }

    TRozliczenieImportu Importuj(const QString& plik)
    {
        if (oknem) {
            TFrmXLS2Rabat w;
            w.show();
            ui->fileAnswers << plik;
            // Answers the open dialog's filter: 2 picks the attribute sheet, 1 the discounts.
            ui->filterAnswers << (atrybuty ? 2 : 1);
            QTest::mouseClick(w.Button2, Qt::LeftButton);
            return w.Engine().Rozliczenie;
        }
        TXls2RabatEngine e;
        // Silences the engine's log so a run writes nothing.
        e.Log = [](const QString&) {};
        e.Importuj(plik, atrybuty ? TXls2RabatEngine::Rodzaj::Atrybuty : TXls2RabatEngine::Rodzaj::Rabaty, DM->AQ);
        return e.Rozliczenie;
    }

    // Finds the company rows matching the record's kind, goods and contractor; each found row
    // becomes an Odczyt naming its table and id, with the value, contractor and, for type 13,
    // currency that Spodziewany builds from the record.
    QList<gen::Odczyt> Odczytaj(const gen::Rekord& x)
    {
        const QString towar = x.Linie.first().Towar;
        QStringList w;
        if (atrybuty)
            // The goods' own value, or a contractor's value of the goods' attribute.
            w = x.Strona.Kod.isEmpty()
                    ? Rows("select TwA_TwAId, TwA_WartoscTxt, '' from CDN.TwrAtrybuty"
                                " join CDN.Towary on Twr_TwrId = TwA_TwrId join CDN.DefAtrybuty on DeA_DeAId = TwA_DeAId"
                                " where DeA_Kod = :atr and Twr_Kod = :twr and TwA_Zalezny = 0",
                                {{"atr", x.Rodzaj}, {"twr", towar}})
                    : Rows("select TKA_TKAId, TKA_WartoscTxt, Knt_Kod from CDN.TwrKntAtrybuty"
                                " join CDN.TwrAtrybuty on TwA_TwAId = TKA_TwAId"
                                " join CDN.Towary on Twr_TwrId = TwA_TwrId join CDN.DefAtrybuty on DeA_DeAId = TwA_DeAId"
                                " join CDN.Kontrahenci on Knt_KntId = TKA_PodmiotId and TKA_PodmiotTyp = 1"
                                " where DeA_Kod = :atr and Twr_Kod = :twr and Knt_Kod = :knt",
                                {{"atr", x.Rodzaj}, {"twr", towar}, {"knt", x.Strona.Kod}});
        else
            w = Rows("select Rab_RabId, case when Rab_Typ = 13 then Rab_Cena else Rab_Rabat end,"
                          " coalesce(Knt_Kod, ''), coalesce(Rab_Waluta, '') from CDN.Rabaty"
                          " left join CDN.Towary on Twr_TwrId = Rab_TwrId"
                          " left join CDN.Kontrahenci on Rab_Typ in (2, 6, 13) and Knt_KntId = Rab_PodmiotId"
                          " where Rab_Typ = :typ and coalesce(Twr_Kod, '') = :twr and coalesce(Knt_Kod, '') = :knt",
                          {{"typ", x.Rodzaj.toInt()}, {"twr", towar}, {"knt", x.Strona.Kod}});
        QList<gen::Odczyt> o;
        for (const QString& wiersz : w) {
            // Rows joins the columns of a row with '|'.
            const QStringList p = wiersz.split('|');
            gen::Odczyt d;
            d.Gdzie = (atrybuty ? "CDN.TwrAtrybuty " : "CDN.Rabaty ") + p[0];
            if (atrybuty)
                d.Numer = p[1];
            else
                d.Kwota = p[1].toDouble();
            d.Strona = p[2];
            if (!atrybuty && x.Rodzaj == "13")
                d.Waluta = p[3];
            o << d;
        }
        return o;
    }

    gen::Format Format()
    {
        gen::Format f;
        f.Nazwa = atrybuty ? "Atrybuty towarów z XLS" : "Rabaty z XLS";
        // After seeding the new company the engine's query DM->AQ, which Importuj passes to the
        // engine, is closed and bound to DM->AC again.
        f.NowaFirma = [this] {
            NowaFirmaZArkuszami();
            erp::SeedDemoListTools(company);
            DM->AQ.Close();
            DM->AQ.SetConnection(&DM->AC);
        };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [this](gen::Los& los) { return Generuj(los); };
        f.Zapisz = [this](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            return Zapisz(r, z, folder);
        };
        gen::Zapis liczby;
        liczby.Nazwa = "liczby jako tekst z przecinkiem i odstępami tysięcy";
        liczby.Kolejnosc = 9;
        liczby.InneLiczby = true;
        // Two further writings: the first byte variant from InneBajty(false) and numbers as comma
        // texts with grouped thousands.
        f.InneZapisy = {gen::InneBajty(false).first(), liczby};
        f.Importuj = [this](const QString& p) { return Importuj(p); };
        // Counts what the import can add: discount rows, or the goods' own attribute values plus
        // the contractor values.
        f.Stan = [this] {
            return Rows(atrybuty ? "select (select count(*) from CDN.TwrAtrybuty where TwA_Zalezny = 0) +"
                                   " (select count(*) from CDN.TwrKntAtrybuty)"
                                 : "select count(*) from CDN.Rabaty")
                .value(0)
                .toInt();
        };
        f.Odczytaj = [this](const gen::Rekord& x) { return Odczytaj(x); };
        f.Spodziewany = [this](const gen::Rekord& x) {
            gen::Odczyt o;
            o.Strona = x.Strona.Kod;
            if (atrybuty)
                o.Numer = x.Inne.value("wartosc").toString();
            else
                o.Kwota = x.Kwota;
            if (!atrybuty && x.Rodzaj == "13")
                o.Waluta = x.Obca() ? x.Waluta : QStringLiteral("PLN");
            return o;
        };
        // After missing contractors are added, rows refused only for their contractor are expected
        // in, and those also lacking goods are expected refused for the goods.
        gen::ZmianaFirmy dodani;
        dodani.Nazwa = "brakujący kontrahent dodany z kodem z pliku";
        dodani.Wykonaj = [this](const QList<gen::Rekord>& rekordy) {
            for (const gen::Rekord& x : rekordy)
                if (!x.Strona.Kod.isEmpty() && x.Strona.stan == gen::Strona::Stan::Brak)
                    DodajKontrahenta(x.Strona.Kod, x.Strona.Nazwa);
        };
        dodani.Oczekiwania = [](QList<gen::Rekord>& rekordy) {
            for (gen::Rekord& x : rekordy)
                if (x.Odrzucony == "kontrahent")
                    x.Odrzucony = x.Linie.first().Towar.startsWith("BRAK") ? "towar" : QString();
        };
        f.Zmiany << dodani;
        // Not a contractor's code taken by another: a row names its
        // contractor by code, and read again after the code went to another
        // contractor it is set anew for that one, as the sheet says.
        f.ZmianaKodu = false;
        return f;
    }
};

TEST_F(GeneratedXls2Rabat, Discounts)
{
    gen::Uruchom(Format());
}

TEST_F(GeneratedXls2Rabat, GoodsAttributes)
{
    atrybuty = true;
    gen::Uruchom(Format());
}

// Seed 4 alone through the window, discounts first; atrybuty is set before the second Format() so
// that one builds the attribute sheet.
TEST_F(GeneratedXls2Rabat, OneSeedOfEachThroughTheWindow)
{
    oknem = true;
    gen::Uruchom(Format(), {4});
    atrybuty = true;
    gen::Uruchom(Format(), {4});
}

}  // namespace
