// Generated Falcon sales databases (rows of documents, lines and customers
// on the PostgreSQL test cluster) imported into the six sales registers of a
// fresh company: each document stored once as its rows say, or refused with
// its reason; the same database again, the same documents written again in
// another order with padded texts, and a run after the customers' EANs were
// taken off book nothing.
#include "platform/erp/demo.h"
#include "tests/vat_import/falcon_pg.h"
#include "tests/vat_import/generated_vat.h"
#include "tests/vat_import/vatcontext_fixture.h"
#include "vat_import/falcon2vat.h"
#include "vat_import/falcon2vat_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTest>

namespace {

using gen::Kropka;

// A customer of the Falcon database and what the company knows of it.
struct Klient {
    int numer;
    gen::Strona strona;
};

class GeneratedFalcon : public VatContextTest {
protected:
    void TearDown() override
    {
        for (const QString& b : bazy_)
            falcontest::Usun(pg, b);
        VatContextTest::TearDown();
    }
    void NowaFirma()
    {
        DM->AC.Close();
        company = erp::InitDemoCompany(data.path() + "/firma" + QString::number(++firmy_), true);
        erp::SeedChainContractors(company.companyConnStr);
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        ctx.SetLogin(login);
        ctx.SetAdoConnectionString(company.companyConnStr);
        ui = std::make_shared<ScriptedUi>();
        SetUiService(ui);
        // Customers the company knows by their tax id alone (no EAN).
        genvat::DodajKontrahentow(login, genvat::Znani().mid(0, 6));
    }

    // The customers a record may have: the one known by its EAN (1001), those
    // known by their tax id alone, and new ones (created by the import).
    static Klient KlientDla(gen::Los& los, int& nowy)
    {
        const int co = los.Od(0, 99);
        if (co < 30) {
            gen::Strona s;
            s.Nip = "7740001454";
            s.Ean = "1001";
            s.Nazwa = "Hurtownia Spożywcza Nowak";
            return {1001, s};
        }
        if (co < 65) {
            const int i = los.Od(0, 5);
            gen::Strona s = genvat::Znani()[i].strona;
            return {5001 + i, s};
        }
        gen::Strona s;
        s.stan = gen::Strona::Stan::Brak;
        s.Nip = gen::Nip(los);
        s.Nazwa = gen::Tekst(los, 40);
        s.Miasto = gen::Tekst(los, 20);
        return {++nowy, s};
    }

    static QList<gen::Rekord> Generuj(gen::Los& los)
    {
        static const QList<QPair<QString, int>> stawki = {{"23", 1}, {"23", 5}, {"8", 1}, {"5", 1}, {"0", 5}};
        QList<gen::Rekord> r;
        const int n = los.Od(1, 10);
        int nr = los.Od(1, 5000), nowy = 7000 + los.Od(0, 1000);
        const QDate dzien = los.Data(QDate(2025, 1, 1), QDate(2025, 12, 31));
        while (r.size() < n) {
            gen::Rekord x;
            x.Inne["rejestr"] = "KRAJ";
            const int co = r.isEmpty() ? 0 : los.Od(0, 99);
            if (co < 75) {
                const Klient k = KlientDla(los, nowy);
                x.Strona = k.strona;
                x.Inne["kl"] = k.numer;
                x.Rodzaj = "WZ";
                x.Numer = "FS/" + QString::number(++nr) + "/MG";
                x.Data = los.Czy(80) ? dzien : los.Data(QDate(2025, 1, 1), QDate(2025, 12, 31));
                // Lines of distinct rate and class: each one group of the import.
                QList<QPair<QString, int>> w = stawki;
                los.Tasuj(w);
                const int linie = los.Od(1, 3);
                const int waluta = los.Od(0, 99);
                if (waluta >= 70) {
                    x.Waluta = "EUR";
                    x.Kurs = los.Kwota(3.9, 4.7);
                    x.Inne["netto"] = waluta >= 85;  // net mode: the lines in PLN
                }
                for (int i = 0; i < linie; ++i) {
                    gen::Linia l;
                    l.Stawka = w[i].first;
                    l.Towar = QString::number(w[i].second);
                    const double proc = l.Stawka.toDouble() / 100.0;
                    const double kwota = los.Kwota(0.01, 9999);
                    if (x.Obca() && x.Inne["netto"].toBool()) {
                        l.NettoSys = kwota;
                        l.VatSys = gen::Grosze(kwota * proc);
                        l.Netto = gen::Grosze(l.NettoSys / x.Kurs);
                        l.Vat = gen::Grosze(l.VatSys / x.Kurs);
                    } else {
                        l.Netto = kwota;
                        l.Vat = gen::Grosze(kwota * proc);
                        l.NettoSys = x.Obca() ? gen::Grosze(l.Netto * x.Kurs) : l.Netto;
                        l.VatSys = x.Obca() ? gen::Grosze(l.Vat * x.Kurs) : l.Vat;
                    }
                    x.Linie << l;
                }
                if (waluta >= 96) {
                    // A currency at rate 0: no rate to book it at.
                    x.Kurs = 0;
                    x.Odrzucony = "kursu";
                }
                if (!x.Obca() && los.Czy(8)) {
                    // The header's totals unlike its lines by far more than rounding.
                    x.Inne["roznica"] = 5.0;
                    x.Odrzucony = "Różnica kwoty brutto";
                }
            } else if (co < 85) {
                // The same document twice in the database.
                const int i = los.Od(0, int(r.size()) - 1);
                if (!r[i].Odrzucony.isEmpty())
                    continue;
                x = r[i];
                x.Kopia = r[i].Kopia >= 0 ? r[i].Kopia : i;
            } else {
                // Another customer's document of the same number and day.
                const gen::Rekord& w = r[los.Od(0, int(r.size()) - 1)];
                x = w;
                x.Kopia = -1;
                Klient k = KlientDla(los, nowy);
                while (NormalizujNip(k.strona.Nip) == NormalizujNip(w.Strona.Nip))
                    k = KlientDla(los, nowy);
                x.Strona = k.strona;
                x.Inne["kl"] = k.numer;
            }
            r << x;
        }
        // A document nothing repeats may miss a value (its column NULL: the
        // columns are typed, so a value is there or not): the issue date, the
        // net of its first line, an amount of its header. Refused naming the
        // column, never booked with a value put in its place.
        for (int i = 0; i < r.size(); ++i) {
            gen::Rekord& x = r[i];
            bool powtorzony = false;
            for (const gen::Rekord& y : r)
                powtorzony = powtorzony || y.Kopia == i || (y.Numer == x.Numer && &y != &x);
            if (x.Kopia >= 0 || powtorzony || !x.Odrzucony.isEmpty() || !los.Czy(10))
                continue;
            // (A line's own VAT column is not read: the import works the
            // VAT out from the net and the rate.)
            const QString pole = los.Z(x.Obca() ? QStringList{"data", "wart_net"}
                                                : QStringList{"data", "wart_net", "netto", "vat"});
            x.Inne["Pusta"] = pole;
            x.Odrzucony = "pole " + pole + " jest puste";
        }
        return r;
    }

    // The rows as Falcon holds them, in a new database; answers its name.
    QString Zapisz(const QList<gen::Rekord>& rekordy, const gen::Zapis& z)
    {
        QStringList sql;
        QSet<int> klienci;
        const QString pad = z.Odstepy ? "  " : "";
        const QList<gen::Rekord> w = gen::WKolejnosci(rekordy, z);
        for (const gen::Rekord& r : w) {
            const int kl = r.Inne["kl"].toInt();
            if (kl != 1001 && !klienci.contains(kl)) {
                klienci << kl;
                gen::Los los{quint64(kl)};
                sql << QString("insert into custom (numer, skr, kod, nazwa, miasto, ulica, nip_kraj, nip, ue) values"
                               " (%1, '%2', '90-001', '%3', '%4', 'Łąkowa 1', 'PL', '%5', false)")
                           .arg(kl)
                           .arg(QString("K%1").arg(kl), r.Strona.Nazwa.left(60), r.Strona.Miasto.left(40),
                                pad + genvat::NipWPliku(los, r.Strona.Nip) + pad);
            }
        }
        int numer = 100;
        for (const gen::Rekord& r : w) {
            ++numer;
            const bool netto = r.Obca() && r.Inne["netto"].toBool();
            const QString exp = r.Obca() ? QString(netto ? "N" : " ") + r.Waluta + QString::number(r.Kurs, 'f', 4)
                                         : QString();
            // Falcon's totals: in PLN in net mode, else in the document's currency.
            double nettoDok = netto ? r.NettoSys() : r.Netto(), vatDok = netto ? r.VatSys() : r.Vat();
            nettoDok += r.Inne.value("roznica", 0).toDouble();
            // A value the record misses: its column NULL.
            const QString pusta = r.Inne.value("Pusta").toString();
            auto albo = [&pusta](const QString& pole, const QString& v) { return pusta == pole ? "null" : v; };
            sql << QString("insert into fak (numer, nr_rach, dop, data, data_o, czas, typ, ilpoz, f_plat, tplat, netto,"
                           " vat, wal_netto, wal_vat, kl, exp, mg, is_split_payment, anul, zatw) values (%1, '%2',"
                           " 'MG', %3, '%11', '12:00:00', 'WZ', %4, 'przelew', 14, %5, %6, %7, %8, %9, '%10', '01',"
                           " false, false, '+')")
                       .arg(numer)
                       .arg(pad + r.Numer.section('/', 0, 1) + pad, albo("data", "'" + r.Data.toString(Qt::ISODate) + "'"))
                       .arg(r.Linie.size())
                       .arg(albo("netto", Kropka(nettoDok)), albo("vat", Kropka(vatDok)), Kropka(netto ? r.Netto() : 0),
                            Kropka(netto ? r.Vat() : 0))
                       .arg(r.Inne["kl"].toInt())
                       .arg(exp, r.Data.toString(Qt::ISODate));
            int lp = 0;
            for (const gen::Linia& l : r.Linie) {
                const bool pierwsza = lp == 0;
                sql << QString("insert into poz values (%1, %2, %3, %4, %5, %6, 0)")
                           .arg(numer)
                           .arg(++lp)
                           .arg(l.Towar, pierwsza ? albo("wart_net", Kropka(netto ? l.NettoSys : l.Netto))
                                                  : Kropka(netto ? l.NettoSys : l.Netto),
                                l.Stawka, Kropka(netto ? l.VatSys : l.Vat));
            }
        }
        const QString baza = falcontest::Utworz(pg, sql);
        bazy_ << baza;
        return baza;
    }

    gen::Format Falcon()
    {
        gen::Format f;
        f.Nazwa = "Falcon";
        f.NowaFirma = [this] { NowaFirma(); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Stan = [] { return genvat::LiczbaWpisow(); };
        f.Generuj = [](gen::Los& los) { return Generuj(los); };
        f.Zapisz = [this](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString&) { return Zapisz(r, z); };
        gen::Zapis inny;
        inny.Nazwa = "inna kolejność, odstępy w tekstach";
        inny.Kolejnosc = 5;
        inny.Odstepy = true;
        f.InneZapisy = {inny};
        f.Importuj = [this](const QString& baza) {
            TFalconImport e;
            e.SetLogin(login);
            e.Rejestry = {"KRAJ", "UNIA", "POZA", "KRAJ-K", "UNIA-K", "POZA-K"};
            e.Mapa = TMapaPlatnosci({{"gotówka", "gotówka"}, {"przelew", "przelew"}});
            e.ConnStrFirmy = company.companyConnStr;
            e.Polacz(pg.host, baza, pg.user, pg.password);
            EXPECT_TRUE(e.Odswiez("", ""));
            e.ImportujVatClick(true);
            return e.Rozliczenie;
        };
        f.Odczytaj = [](const gen::Rekord& r) {
            return genvat::WpisyVat("KRAJ", r.Numer, r.Data, r.Strona.Nip);
        };
        f.Spodziewany = [](const gen::Rekord& r) {
            gen::Odczyt o = gen::SpodziewanyZRekordu(r);
            o.Strona = NormalizujNip(r.Strona.Nip);
            // In net mode the rows hold PLN and the currency's totals: the
            // lines' currency amounts are divided out and may trade a grosz
            // between net and VAT; their gross and the PLN amounts are the rows'.
            if (r.Obca() && r.Inne["netto"].toBool())
                o.Netto = o.Vat = NAN;
            return o;
        };
        f.Zmiany = {{"EAN zdjęty z kontrahentów", [](const QList<gen::Rekord>&) {
                         TAdoQuery q(&DM->AC);
                         q.SetSQL("update CDN.Kontrahenci set Knt_Ean = ''");
                         q.ExecSQL();
                     }, {}}};
        return f;
    }

    falcontest::Serwer pg;
    QStringList bazy_;
    int firmy_ = 0;
};

}  // namespace

TEST_F(GeneratedFalcon, SalesDocuments)
{
    FALCON_SERWER(s);
    pg = s;
    gen::Uruchom(Falcon());
}

// The window: the database and the registers named in its settings file
// (each register holding an entry, so that its list offers it), the demo company's
// transfer form typed into the payment map, "Odswież dokumenty" without a
// day, "Importuj po kolei" ticked and "Importuj dokument" clicked; the memo
// and the end box say what the run's account says.
TEST_F(GeneratedFalcon, OneSeedThroughTheWindow)
{
    FALCON_SERWER(s);
    pg = s;
    gen::Format f = Falcon();
    static const std::array<QString, 6> rejestry = {"KRAJ", "UNIA", "POZA", "KRAJ-K", "UNIA-K", "POZA-K"};
    // The lists offer the sales registers that hold entries: the company
    // has one in each, as the demo company has in its registers.
    f.NowaFirma = [this] {
        NowaFirma();
        TAdoQuery q(&DM->AC);
        q.SetSQL("insert into CDN.VatNag (VaN_Typ, VaN_Rejestr, VaN_Dokument, VaN_IdentKsieg, VaN_DataWys, VaN_DataOpe,"
                 " VaN_DataZap, VaN_PodmiotTyp, VaN_PodID, VaN_KntNazwa1) values (2, :r, 'BO/' || :r, :r || '/1/2025',"
                 " '2025-01-01 00:00:00.000', '2025-01-01 00:00:00.000', '2025-01-01 00:00:00.000', 1, 1, '!NIEOKREŚLONY!')");
        for (const QString& r : rejestry) {
            q.SetParam("r", r);
            q.ExecSQL();
        }
    };
    f.Importuj = [this](const QString& baza) {
        TFalconUstawienia u;
        u.serwer = pg.host;
        u.baza = baza;
        u.uzytkownik = pg.user;
        u.haslo = pg.password;
        u.rejestry = rejestry;
        EXPECT_TRUE(u.Zapisz());
        TFrmFalcon2Vat w;
        w.show();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(w.lkRej[i]->currentText(), u.rejestry[i]);
        w.MapaPlatnosci->item(1, 1)->setText("przelew");
        w.edata->clear();
        w.enumer->clear();
        QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
        w.cbAutomat->setChecked(true);
        ui->shown.clear();
        if (w.Importuj_dok->isEnabled())
            QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
        const TRozliczenieImportu r = w.Engine().Rozliczenie;
        gen::SprawdzOkno(w.Memo2->toPlainText(), ui->shown.isEmpty() ? QString() : ui->shown.last().text, r);
        w.close();
        return r;
    };
    gen::Uruchom(f, {4});
}
