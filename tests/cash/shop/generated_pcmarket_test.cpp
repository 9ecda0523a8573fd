// Generated days of the point-of-sale database (PCMarket, both table
// layouts): till reports of stores 89 and 7 and their tills 1 to 3, with
// goods the company knows by EAN (at 23 and 8 percent), clothing of other
// assortments, goods it lacks, card sales, withdrawals, internet sales and
// a report total a grosz off its lines; sales invoices of buyers the company
// knows by tax id, knows by a tax id written with dashes, or lacks, one
// invoice number in two stores, Polish letters in every text. The shared
// harness checks every run (tests/support/generated.h): the receipts (or
// invoices) of each report with its total and its KW records, the cash
// reports with KP and KW; a seed through the window with its controls.
#include "cash/shop/shop_forms.h"
#include "core/globals.h"
#include "core/qzerror.h"
#include "core/scramble.h"
#include "shop_fixture.h"
#include "tests/support/generated.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace shoptest;

namespace {

// The goods of the demo shop by EAN, and one it lacks until a change adds it.
const QString kMydlo = "5900000000011";
const QString kProszek = "5900000000028";

class GeneratedPcMarket : public ShopTest {
protected:
    TPcmWariant wariant = TPcmWariant::VaRar2;
    int rodzaj = 305000;
    bool oknem = false;

    void SetUp() override
    {
        ShopTest::SetUp();
        sprawdzRegulyFirmy = false;  // the harness checks the rules after every run
        // Store 7 has its warehouse and cash payment form as store 89 has.
        Exec("insert into CDN.Magazyny (Mag_Symbol, Mag_Nazwa, Mag_Typ, Mag_Nieaktywny) values"
             " ('MAGAZYN SKLEP NR 7', 'Magazyn sklepu nr 7', 1, 0)");
        Exec("insert into CDN.FormyPlatnosci (FPl_Nazwa, FPl_Typ, FPl_Termin) values ('SK-7', 1, 0)");
    }

    bool Faktury() const { return rodzaj == 302000 && wariant != TPcmWariant::RapKas; }

    static int Kasa(int sklep, int till) { return sklep + 2000 * (till - 1); }

    static erp::TPcmPozycja Pozycja(gen::Los& los, bool& brak)
    {
        erp::TPcmPozycja p;
        const int r = los.Od(1, 100);
        p.ilosc = los.Od(1, 5);
        if (r <= 8) {
            p.ean = "59099" + QString::number(los.Od(10000000, 99999999));
            p.nazwa = gen::Tekst(los, 30);
            brak = true;
        } else if (r <= 60) {
            p.ean = los.Czy(50) ? kMydlo : kProszek;
            p.nazwa = gen::Tekst(los, 30);
            p.stawka = los.Czy(80) ? 2300 : 800;
        } else {
            // Clothing: any other assortment, sold by value.
            p.ean = "ODZ-" + QString::number(los.Od(1, 40));
            p.nazwa = gen::Tekst(los, 30);
            p.asortyment = los.Z(QList<int>{2, 5, 7});
            p.ilosc = 1;
        }
        p.netto = los.Kwota(0.5, 120) * (p.asortyment == 320 ? p.ilosc : 1);
        return p;
    }

    QList<gen::Rekord> Generuj(gen::Los& los)
    {
        QList<gen::Rekord> r;
        // A till has one report a day; invoices are many.
        QList<QPair<int, int>> kasy;
        for (int s : {89, 7})
            for (int t = 1; t <= 3; ++t)
                kasy << qMakePair(s, t);
        los.Tasuj(kasy);
        const int n = Faktury() ? los.Od(1, los.Czy(20) ? 10 : 4) : los.Od(1, los.Czy(20) ? 6 : 3);
        QList<gen::Strona> nabywcy;
        QSet<QString> numery;  // store and invoice number
        for (int i = 0; i < n; ++i) {
            gen::Rekord x;
            erp::TPcmRaport rap;
            const QPair<int, int> kasa = Faktury() ? qMakePair(los.Czy(70) ? 89 : 7, los.Od(1, 3)) : kasy[i];
            rap.sklep = kasa.first;
            rap.kasa = Kasa(kasa.first, kasa.second);
            bool brak = false;
            const int linii = los.Od(1, 4);
            double brutto = 0;
            for (int k = 0; k < linii; ++k) {
                rap.pozycje << Pozycja(los, brak);
                brutto += erp::PcmBrutto(rap.pozycje.last());
            }
            brutto = gen::Grosze(brutto);
            if (Faktury()) {
                rap.faktura = true;
                // One number in two stores is two invoices.
                rap.nrdok = "FV/" + QString::number(los.Od(1, 6)) + "/" + QString::number(day.year());
                if (numery.contains(QString::number(rap.sklep) + rap.nrdok))
                    continue;
                numery.insert(QString::number(rap.sklep) + rap.nrdok);
                gen::Strona s;
                if (!nabywcy.isEmpty() && los.Czy(30)) {
                    s = los.Z(nabywcy);  // a buyer's second invoice of the day
                } else {
                    const int stan = los.Od(1, 100);
                    s.stan = stan <= 40 ? gen::Strona::Stan::Znana
                             : stan <= 75 ? gen::Strona::Stan::Brak
                                          : gen::Strona::Stan::InnyId;
                    s.Nip = gen::Nip(los);
                    s.Nazwa = gen::Tekst(los, 40);
                    s.Miasto = gen::Tekst(los, 20);
                    nabywcy << s;
                }
                x.Strona = s;
                rap.nip = s.stan == gen::Strona::Stan::InnyId
                              ? s.Nip.left(3) + "-" + s.Nip.mid(3, 3) + "-" + s.Nip.mid(6, 2) + "-" + s.Nip.mid(8)
                              : s.Nip;
                rap.knazwa = s.Nazwa;
                rap.ulica = gen::Tekst(los, 20);
                rap.nrDomu = QString::number(los.Od(1, 120));
                rap.miasto = s.Miasto;
                rap.kod = "90-001";
                x.Kwota = brutto;
            } else {
                rap.nrdok = "RK/" + QString::number(rap.kasa) + "/" + QString::number(los.Od(1, 300));
                // A report a grosz below its lines: the last line takes it.
                if (los.Czy(15))
                    rap.razem = gen::Grosze(brutto - 0.01);
                const double razem = rap.razem >= 0 ? rap.razem : brutto;
                rap.karta = los.Czy(40) ? los.Kwota(0.01, razem) : 0;
                if (los.Czy(40))
                    rap.wyplaty << los.Kwota(1, 300);
                if (los.Czy(15))
                    rap.wyplaty << los.Kwota(1, 300);
                if (los.Czy(20))
                    rap.teksty << gen::Tekst(los, 12) + ";internet;" + QString::number(los.Od(1, 99)) + "," +
                                      QString::number(los.Od(10, 99)) + ";3;";
                double wyplaty = 0;
                for (double w : rap.wyplaty)
                    wyplaty += w;
                double internet = 0;
                for (const QString& t : rap.teksty)
                    internet += t.section(';', 2, 2).replace(',', '.').toDouble();
                if (wariant == TPcmWariant::RapKas) {
                    // The cash report: KP of the cash sales, KW of the withdrawals.
                    x.Kwota = gen::Grosze(razem - rap.karta);
                    x.Inne["kw"] = gen::Grosze(wyplaty);
                } else {
                    x.Kwota = razem;
                    const bool isInternet = wariant == TPcmWariant::VaRar2 && internet > 0;
                    x.Inne["kw"] = gen::Grosze(rap.karta + (isInternet ? internet : 0) + wyplaty);
                }
                x.Strona.Kod = QString::number(rap.sklep) + "/" + QString::number(kasa.second);
            }
            x.Rodzaj = Faktury() ? "faktura" : "raport";
            x.Numer = rap.nrdok;
            x.Data = day;
            x.Inne["sklep"] = rap.sklep;
            x.Inne["till"] = kasa.second;
            x.Inne["kasa"] = rap.kasa;
            x.Inne["raport"] = QVariant::fromValue(rap);
            // A cash report books no goods: it is never refused for them.
            if (brak && wariant != TPcmWariant::RapKas)
                x.Odrzucony = "braku kodów EAN";
            r << x;
        }
        return r;
    }

    QString Zapisz(const QList<gen::Rekord>& rekordy, const gen::Zapis& z, const QString& folder)
    {
        // The buyers the company knows, by the tax id as the company keeps it
        // (once: a contractor the company changed since is left as it is).
        for (const gen::Rekord& x : rekordy)
            if (!x.Strona.Nip.isEmpty() && x.Strona.stan != gen::Strona::Stan::Brak)
                Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_KrajISO,"
                     " Knt_PodatekVat) select 1, 'ZNANY-" + x.Strona.Nip + "', 'Znany " + x.Strona.Nip + "', '" +
                     x.Strona.Nip + "', 'PL', 1 where not exists (select 1 from CDN.Kontrahenci where Knt_Nip = '" +
                     x.Strona.Nip + "' or Knt_Kod like 'ZNANY-" + x.Strona.Nip + "%')");
        const QString p = folder + "/pcmarket_19.db";
        erp::CreatePcMarketDatabase(p);
        QList<erp::TPcmRaport> dzien;
        for (const gen::Rekord& x : rekordy)
            dzien << x.Inne.value("raport").value<erp::TPcmRaport>();
        erp::WritePcMarketDay(p, day, dzien);
        // The database read again after the point of sale wrote the next day.
        if (z.Wiecej)
            erp::WritePcMarketDay(p, day.addDays(1), {RaportSklepu89()});
        return p;
    }

    void Ustawienia(const QString& folder)
    {
        QStringList l;
        l << "T999" << "3" << folder << "pcmarket_19" << "sa" << ScrambleStr("tajne") << erp::PcMarketSqliteTemplate()
          << "KARTY" << "320" << "TOWARY HANDLOWE_CH" << "TOWAR_HANDLWY_OUTLET" << QStringLiteral("Grupa Główna");
        if (wariant == TPcmWariant::RapKas)
            l = QStringList{folder, "pcmarket_19", "sa", ScrambleStr("tajne"), "KARTY", erp::PcMarketSqliteTemplate()};
        QFile f(DataDir + "/" + (wariant == TPcmWariant::VaRar2   ? "pa2_cfg.txt"
                                 : wariant == TPcmWariant::VaRar3 ? "pa3_cfg.txt"
                                                                  : "pcm2rapkas_cfg.txt"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(l.join("\r\n").toUtf8());
    }

    TRozliczenieImportu Importuj(const QString& p)
    {
        const QString folder = QFileInfo(p).absolutePath();
        if (oknem) {
            Ustawienia(folder);
            std::unique_ptr<TFrmPcmImport> w;
            if (wariant == TPcmWariant::VaRar2)
                w = std::make_unique<TFrmVaRar2>();
            else if (wariant == TPcmWariant::VaRar3)
                w = std::make_unique<TFrmVaRar3>();
            else
                w = std::make_unique<TFrmPcm2RapKas>();
            w->RDOK->setText(QString::number(rodzaj));
            w->show();
            w->edata->setText(day.toString("yyyy-MM-dd"));
            QTest::mouseClick(w->Odswiez_dokumenty_btn, Qt::LeftButton);
            w->cbAutomat->setChecked(true);
            QTest::mouseClick(w->Importuj_dok, Qt::LeftButton);
            return w->Engine().Rozliczenie;
        }
        // A window opened anew for each run, with the settings its file gives.
        TPcmImport e(wariant);
        e.Szablon = erp::PcMarketSqliteTemplate();
        e.eserwer = folder;
        e.ebaza = "pcmarket_19";
        e.Rodzaj = rodzaj;
        e.edata = day.toString("yyyy-MM-dd");
        e.edtAsort_NieOdziez = "320";
        e.ListaGrup = {"TOWARY HANDLOWE_CH", "TOWAR_HANDLWY_OUTLET", QStringLiteral("Grupa Główna")};
        e.Baza = &DM->AC;
        auto l = login;
        e.NowaSesja = [l] { return l->CreateSession(); };
        if (!e.Polacz())
            throw QzError("brak połączenia z bazą PCMarket");
        e.Odswiez();
        e.cbAutomat = true;
        e.Importuj();
        return e.Rozliczenie;
    }

    QList<gen::Odczyt> Odczytaj(const gen::Rekord& x)
    {
        const int sklep = x.Inne.value("sklep").toInt();
        const QString symbol = PcmSymbolKasy(sklep);
        QList<gen::Odczyt> o;
        if (wariant == TPcmWariant::RapKas) {
            const auto kp = Rows("select group_concat(BZp_BZpID) as ids, sum(BZp_Kwota) as kwota from CDN.BnkZapisy"
                                 " join CDN.BnkRachunki on BRa_BRaID = BZp_BRaID where BRa_Symbol = :s"
                                 " and BZp_Kierunek = 1 and BZp_Opis = :n",
                                 {{"s", symbol}, {"n", x.Numer}});
            if (kp.isEmpty() || kp.first()["ids"].toString().isEmpty())
                return o;
            const auto kw = Rows("select coalesce(sum(BZp_Kwota), 0) as kwota from CDN.BnkZapisy join CDN.BnkRachunki"
                                 " on BRa_BRaID = BZp_BRaID where BRa_Symbol = :s and BZp_Kierunek = -1 and BZp_Opis = :n",
                                 {{"s", symbol}, {"n", "KW/" + x.Inne.value("kasa").toString() + "/1"}});
            gen::Odczyt d;
            d.Numer = x.Numer;
            d.Kwota = kp.first()["kwota"].toDouble();
            d.Brutto = kw.value(0)["kwota"].toDouble();
            d.Gdzie = "CDN.BnkZapisy " + kp.first()["ids"].toString();
            o << d;
            return o;
        }
        // The documents of the report (or invoice): their notes begin with its
        // number, in its store's warehouse, of its till.
        const auto dok = Rows(
            "select group_concat(TrN_TrNID) as ids, sum(TrN_RazemBrutto) as brutto, min(TrN_DataDok) as data,"
            " min(coalesce(nullif(TrN_PodNipE, ''), Knt_Nip, '')) as nip,"
            " max(coalesce(nullif(TrN_PodNipE, ''), Knt_Nip, '')) as nip2 from CDN.TraNag"
            " join CDN.Magazyny on Mag_MagId = TrN_MagZrdId left join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
            " where TrN_Rodzaj = :r and substr(TrN_Uwagi, 1, length(:n) + 3) = :n || ' - '"
            " and Mag_Symbol = :m" +
                QString(Faktury() ? "" : " and TrN_KategoriaOpis = :k"),
            {{"r", rodzaj},
             {"n", x.Numer},
             {"m", "MAGAZYN SKLEP NR " + QString::number(sklep)},
             {"k", wariant == TPcmWariant::VaRar3 ? x.Inne.value("till").toString()
                                                  : QString::number(x.Inne.value("till").toInt())}});
        if (dok.isEmpty() || dok.first()["ids"].toString().isEmpty())
            return o;
        gen::Odczyt d;
        d.Numer = x.Numer;
        d.Kwota = dok.first()["brutto"].toDouble();
        d.Data = QDate::fromString(dok.first()["data"].toString().left(10), Qt::ISODate);
        d.Gdzie = "CDN.TraNag " + dok.first()["ids"].toString();
        if (Faktury()) {
            // The buyer of every document of the invoice, as a tax id without
            // dashes: as the document keeps it (its contractor's may be
            // corrected since).
            QString nip = dok.first()["nip"].toString(), nip2 = dok.first()["nip2"].toString();
            nip.remove('-');
            nip2.remove('-');
            d.Strona = nip == nip2 ? nip : nip + " i " + nip2;
        } else {
            const auto kw = Rows("select coalesce(sum(BZp_Kwota), 0) as kwota from CDN.BnkZapisy join CDN.BnkRachunki"
                                 " on BRa_BRaID = BZp_BRaID where BRa_Symbol = :s and BZp_Kierunek = -1"
                                 " and BZp_Opis in (:n, 'IS:' || :n)",
                                 {{"s", symbol}, {"n", x.Numer}});
            d.Brutto = kw.value(0)["kwota"].toDouble();
        }
        o << d;
        return o;
    }

    gen::Format Format()
    {
        gen::Format f;
        f.Nazwa = QString("PCMarket %1/%2").arg(int(wariant)).arg(rodzaj);
        f.NowaFirma = [this] {
            for (const char* t : {"CDN.TraElem", "CDN.TraNag", "CDN.BnkZapisy"})
                Exec(QString("delete from ") + t);
            Exec("delete from CDN.Kontrahenci where Knt_Kod like 'KNT\\_%' escape '\\' or Knt_Kod like 'ZNANY-%'");
            Exec("delete from CDN.TwrGrupy where TwG_GIDTyp = 16 and TwG_GIDNumer in"
                 " (select Twr_TwrId from CDN.Towary where Twr_Kod like 'DODANY-%')");
            Exec("delete from CDN.Towary where Twr_Kod like 'DODANY-%'");
            if (Scalar("select count(*) from CDN.sqlite_master where name = 'QZ_ImportyPlikow'").toInt() > 0)
                Exec("delete from CDN.QZ_ImportyPlikow");
        };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [this](gen::Los& los) { return Generuj(los); };
        f.Zapisz = [this](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            return Zapisz(r, z, folder);
        };
        // The database is the point of sale's own: its document ids are its
        // records' identities, so it is never written again in another order
        // or under another name; it is read again after it grew.
        gen::Zapis wiecej;
        wiecej.Nazwa = "baza z następnym dniem";
        wiecej.Wiecej = true;
        f.InneZapisy = {wiecej};
        f.Importuj = [this](const QString& p) { return Importuj(p); };
        f.Stan = [this] {
            if (wariant == TPcmWariant::RapKas)
                return Scalar("select count(distinct BZp_BRaID || '|' || BZp_Opis) from CDN.BnkZapisy"
                              " where BZp_Kierunek = 1")
                    .toInt();
            return Scalar("select count(distinct substr(TrN_Uwagi, 1, instr(TrN_Uwagi, ' - ') - 1) || '|' ||"
                          " TrN_MagZrdId || '|' || coalesce(TrN_KategoriaOpis, '')) from CDN.TraNag")
                .toInt();
        };
        f.Odczytaj = [this](const gen::Rekord& x) { return Odczytaj(x); };
        f.Spodziewany = [this](const gen::Rekord& x) {
            gen::Odczyt o;
            o.Numer = x.Numer;
            o.Kwota = x.Kwota;
            if (Faktury())
                o.Strona = x.Strona.Nip;
            else
                o.Brutto = x.Inne.value("kw").toDouble();
            if (wariant != TPcmWariant::RapKas)
                o.Data = x.Data;
            return o;
        };
        gen::ZmianaFirmy towar;
        towar.Nazwa = "brakujący towar dodany z kodem EAN z raportu";
        towar.Wykonaj = [this](const QList<gen::Rekord>& rekordy) {
            for (const gen::Rekord& x : rekordy)
                for (const erp::TPcmPozycja& p : x.Inne.value("raport").value<erp::TPcmRaport>().pozycje)
                    if (p.asortyment == 320 && p.ean != kMydlo && p.ean != kProszek) {
                        Exec("insert into CDN.Towary (Twr_Typ, Twr_Kod, Twr_Nazwa, Twr_EAN, Twr_Jm, Twr_TwGGIDNumer,"
                             " Twr_Stawka, Twr_Flaga, Twr_NieAktywny) select 1, 'DODANY-" + p.ean + "', 'Dodany', '" +
                             p.ean + "', 'szt.', 8901, 23, 2, 0 where not exists (select 1 from CDN.Towary where"
                             " Twr_EAN = '" + p.ean + "')");
                        Exec("insert into CDN.TwrGrupy (TwG_GIDTyp, TwG_GIDNumer, TwG_GrONumer, TwG_Kod, TwG_Nazwa)"
                             " select 16, Twr_TwrId, 8901, Twr_Kod, Twr_Nazwa from CDN.Towary where Twr_EAN = '" +
                             p.ean + "' and not exists (select 1 from CDN.TwrGrupy where TwG_GIDTyp = 16 and"
                             " TwG_GIDNumer = Twr_TwrId)");
                    }
        };
        towar.Oczekiwania = [](QList<gen::Rekord>& rekordy) {
            for (gen::Rekord& x : rekordy)
                x.Odrzucony.clear();
        };
        if (wariant != TPcmWariant::RapKas)
            f.Zmiany << towar;
        // An invoice's buyer is read back by the tax id its contractor
        // holds now (the document keeps no copy of it): a corrected tax id
        // would hide the buyer from the read-back, not from the import.
        f.ZmianaNipu = !Faktury();
        return f;
    }
};

TEST_F(GeneratedPcMarket, ReceiptsOfTheOlderLayout)
{
    gen::Uruchom(Format());
}

TEST_F(GeneratedPcMarket, ReceiptsOfTheNewerLayout)
{
    wariant = TPcmWariant::VaRar3;
    gen::Uruchom(Format());
}

TEST_F(GeneratedPcMarket, InvoicesOfTheNewerLayout)
{
    wariant = TPcmWariant::VaRar3;
    rodzaj = 302000;
    gen::Uruchom(Format());
}

TEST_F(GeneratedPcMarket, CashReports)
{
    wariant = TPcmWariant::RapKas;
    gen::Uruchom(Format());
}

TEST_F(GeneratedPcMarket, OneSeedThroughTheWindow)
{
    oknem = true;
    gen::Uruchom(Format(), {4});
}

}  // namespace
