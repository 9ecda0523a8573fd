// Generated files for the time-clock imports (RCP swipes, RCP2 work-time
// rows): cards and contractors the company has or lacks, one card's or
// contractor's days in one run of rows and in several, two of them on one
// day, Polish letters in the remarks; the shared harness checks every run
// (tests/support/generated.h), and a seed of each goes through its window.
#include "core/codepages.h"
#include "tests/support/generated.h"
#include "tests/trade/tradetest.h"
#include "trade/documents/importrcp.h"
#include "trade/documents/importrcp2.h"
#include "trade/documents/tekstplik.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tradetest;

namespace {

const QString kZastepczy = QStringLiteral("!NIEOKREŚLONY!");

class GeneratedTimeClock : public SheetDocsCompany {
protected:
    bool oknem = false;
    void SetUp() override
    {
        SheetDocsCompany::SetUp();
        sprawdzRegulyFirmy = false;  // the harness checks the rules after every run
    }
    virtual QList<gen::Rekord> Generuj(gen::Los& los) = 0;
    virtual QString Zapisz(const QList<gen::Rekord>& rekordy, const gen::Zapis& z, const QString& folder) = 0;
    virtual TRozliczenieImportu Importuj(const QString& plik) = 0;

    int Pozycji() { return Rows("select count(*) from CDN.TraElem").value(0).toInt(); }
    // What both time-clock formats share: the fresh company with its sheets,
    // their positions counted, the rows of a read-back ("id|amount|party")
    // made records, and the missing contractors added with their goods item.
    gen::Format Podstawa(const QString& nazwa, bool netto, double koszt)
    {
        gen::Format f;
        f.Nazwa = nazwa;
        f.NowaFirma = [this] { NowaFirmaZArkuszami(); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [this](gen::Los& los) { return Generuj(los); };
        f.Zapisz = [this](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            return Zapisz(r, z, folder);
        };
        f.Importuj = [this](const QString& p) { return Importuj(p); };
        f.Stan = [this] { return Pozycji(); };
        odczytNetto = netto;
        gen::ZmianaFirmy dodani;
        dodani.Wykonaj = [this, koszt](const QList<gen::Rekord>& rekordy) {
            for (const gen::Rekord& x : rekordy)
                if (x.Strona.stan == gen::Strona::Stan::Brak)
                    DodajZTowarem(x.Strona.Kod, x.Strona.Nazwa, x.Strona.Ean, koszt);
        };
        f.Zmiany << dodani;
        return f;
    }
    QList<gen::Odczyt> Odczyty(const QStringList& wiersze) const
    {
        QList<gen::Odczyt> o;
        for (const QString& wiersz : wiersze) {
            const QStringList p = wiersz.split('|');
            gen::Odczyt d;
            d.Gdzie = "CDN.TraElem " + p[0];
            (odczytNetto ? d.Netto : d.Kwota) = p[1].toDouble();
            d.Strona = p[2];
            o << d;
        }
        return o;
    }
    bool odczytNetto = false;
    // A contractor with its EAN and the goods item of that EAN (a service
    // at a cost by amount, or a card's working hour), once.
    void DodajZTowarem(const QString& kod, const QString& nazwa, const QString& ean, double koszt)
    {
        Run("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Ean, Knt_KrajISO, Knt_PodatekVat)"
                " select 1, :kod, :nazwa, :ean, 'PL', 1 where not exists (select 1 from CDN.Kontrahenci where"
                " Knt_Kod = :kod)",
                {{"kod", kod}, {"nazwa", nazwa}, {"ean", ean}});
        Run("insert into CDN.Towary (Twr_Kod, Twr_Nazwa, Twr_EAN, Twr_Jm, Twr_Stawka, Twr_Typ, Twr_KosztUslugiTyp,"
                " Twr_KosztUslugi) select :kod, :nazwa, :ean, 'godz.', 23, 0, :typ, :koszt where not exists"
                " (select 1 from CDN.Towary where Twr_EAN = :ean)",
                {{"kod", "T-" + ean}, {"nazwa", nazwa}, {"ean", ean}, {"typ", koszt > 0 ? 1 : 0}, {"koszt", koszt}});
    }
};

// ---------------------------------------------------------------- RCP2

// Work-time rows: contractor code, day, minutes (sometimes none, below
// zero or not a whole number, which refuse the row by them), a remark. A
// contractor the company has carries its EAN, and its service goods item of
// that EAN costs by amount; one the company lacks goes on the catch-all
// contractor, whose rows find no goods and are refused until the contractor
// is added.
class GeneratedRcp2 : public GeneratedTimeClock {
protected:
    QList<gen::Rekord> Generuj(gen::Los& los) override
    {
        QList<gen::Rekord> r;
        const int stron = los.Od(1, 4);
        QList<gen::Strona> strony;
        for (int i = 0; i < stron; ++i) {
            gen::Strona s;
            s.stan = los.Czy(65) ? gen::Strona::Stan::Znana : gen::Strona::Stan::Brak;
            s.Kod = QString("PODW-%1-%2").arg(los.Od(10, 99)).arg(i);
            s.Ean = QString("20%1").arg(los.Od(10000000, 99999999)) + QString::number(i) + "0";
            s.Nazwa = gen::Tekst(los, 40);
            strony << s;
        }
        QSet<QString> dni, minuty;
        const int wierszy = los.Od(1, los.Czy(20) ? 14 : 6);
        for (int i = 0; i < wierszy; ++i) {
            gen::Rekord x;
            x.Rodzaj = "RCP2";
            x.Strona = los.Z(strony);
            x.Data = los.Data(QDate(2025, 6, 1), QDate(2025, 6, 28));
            int m = los.Od(15, 720);
            // A contractor's day once, its minutes once (the positions are found by them).
            if (dni.contains(x.Strona.Kod + x.Data.toString(Qt::ISODate)) ||
                minuty.contains(x.Strona.Kod + "|" + QString::number(m)))
                continue;
            dni.insert(x.Strona.Kod + x.Data.toString(Qt::ISODate));
            minuty.insert(x.Strona.Kod + "|" + QString::number(m));
            const int zla = los.Od(1, 100);
            // Minutes that do not read as a whole number: refused naming them.
            const QString zle = los.Z(QStringList{"1x5", QString::number(m) + ",5", QString::number(m) + ".0"});
            x.Inne["minuty"] = zla <= 4   ? QString()
                               : zla <= 8 ? QString::number(-m)
                               : zla <= 12 ? zle
                                           : QString::number(m);
            x.Inne["uwagi"] = gen::Tekst(los, 40);
            x.Inne["koszt"] = 50.0;
            gen::Linia l;
            l.Ilosc = QString(MinutyNaGodziny(m)).toDouble();
            l.Netto = gen::Grosze(l.Ilosc * 50.0);
            x.Linie << l;
            if (zla <= 4)
                x.Odrzucony = "brak liczby minut";
            else if (zla <= 8)
                x.Odrzucony = "ujemna liczba minut";
            else if (zla <= 12)
                x.Odrzucony = "liczba minut '" + zle + "'";
            else if (x.Strona.stan == gen::Strona::Stan::Brak)
                x.Odrzucony = "brak w Optimie towaru";
            r << x;
        }
        return r;
    }

    QString Zapisz(const QList<gen::Rekord>& rekordy, const gen::Zapis& z, const QString& folder) override
    {
        for (const gen::Rekord& x : rekordy)
            if (x.Strona.stan == gen::Strona::Stan::Znana)
                DodajZTowarem(x.Strona.Kod, x.Strona.Nazwa, x.Strona.Ean, 50.0);
        const QString nl = z.Crlf ? "\r\n" : "\n";
        const QString b = z.Odstepy ? " " : "";
        QString t = "Kod_Kontrahenta;Data_Dok;Min_Pracy;Uwagi" + nl;
        for (const gen::Rekord& x : gen::WKolejnosci(rekordy, z))
            t += b + x.Strona.Kod + b + ";" + b + x.Data.toString(Qt::ISODate) + b + ";" + b +
                 x.Inne.value("minuty").toString() + b + ";" + x.Inne.value("uwagi").toString() + nl;
        const QString p =
            folder + "/" + (z.NazwaPliku.isEmpty() ? QStringLiteral("czas_pracy.csv") : QFileInfo(z.NazwaPliku).baseName() + ".csv");
        QFile o(p);
        if (o.open(QIODevice::WriteOnly))
            o.write(z.Kodowanie == "UTF-8" ? t.toUtf8() : EncodeCodePage(t, RowWindows1250));
        return p;
    }

    TRozliczenieImportu Importuj(const QString& plik) override
    {
        if (oknem) {
            TFrmImportRCP2 w;
            w.RDOK->setText("307000");
            w.show();
            ui->fileAnswers << plik;
            QTest::mouseClick(w.Button1, Qt::LeftButton);
            return w.Engine().Rozliczenie;
        }
        TRcp2ImportEngine e;
        e.SetLogin(login);
        e.UstawRodzaj("307000");
        e.Importuj(plik);
        return e.Rozliczenie;
    }

    gen::Format Format()
    {
        gen::Format f = Podstawa("RCP2", true, 50.0);
        // The rows are read back by their contractor's code as it is now: a
        // code given to another contractor hides them from the read-back
        // (not from the import), so that change is left out.
        f.ZmianaKodu = false;
        f.InneZapisy = gen::InneBajty(true, {"UTF-8"});
        f.Odczytaj = [this](const gen::Rekord& x) {
            return Odczyty(Rows(
                "select TrE_TrEID, TrE_WartoscNetto, case when Knt_Kod = :zast then TrN_PodNazwa1 else"
                " Knt_Kod end from CDN.TraElem join CDN.TraNag on TrN_TrNID = TrE_TrNId join CDN.Kontrahenci on"
                " Knt_KntId = TrN_PodID where TrN_Rodzaj = 307000 and abs(TrE_Ilosc - :il) < 0.001"
                " and ((Knt_Kod <> :zast and Knt_Kod = :kod) or (Knt_Kod = :zast and TrN_PodNazwa1 = :kod))",
                {{"zast", kZastepczy}, {"il", x.Linie.first().Ilosc}, {"kod", x.Strona.Kod}}));
        };
        f.Spodziewany = [](const gen::Rekord& x) {
            gen::Odczyt o;
            o.Strona = x.Strona.Kod;
            o.Netto = x.Linie.first().Netto;
            return o;
        };
        gen::ZmianaFirmy& dodani = f.Zmiany.first();
        dodani.Nazwa = "brakujący kontrahent dodany z kodem z pliku (z EAN-em i usługą)";
        dodani.Oczekiwania = [](QList<gen::Rekord>& rekordy) {
            for (gen::Rekord& x : rekordy)
                if (x.Odrzucony == "brak w Optimie towaru")
                    x.Odrzucony.clear();
        };
        return f;
    }
};

TEST_F(GeneratedRcp2, WorkTimeRows)
{
    gen::Uruchom(Format());
}

TEST_F(GeneratedRcp2, OneSeedThroughTheWindow)
{
    oknem = true;
    gen::Uruchom(Format(), {4});
}

// ---------------------------------------------------------------- RCP

// Time-clock swipes: a card's entry and exit of one day (algorithm 1, whole
// quarter hours), cards the company has (by the contractor's EAN, with the
// card's working-hour goods of that EAN) or lacks (the catch-all
// contractor; no goods: refused until the card's contractor is added);
// several days of a card, two cards on one day. A record is a shift.
class GeneratedRcp : public GeneratedTimeClock {
protected:
    QList<gen::Rekord> Generuj(gen::Los& los) override
    {
        QList<gen::Rekord> r;
        QList<gen::Strona> karty;
        for (int i = 0; i < los.Od(1, 3); ++i) {
            gen::Strona s;
            s.stan = los.Czy(65) ? gen::Strona::Stan::Znana : gen::Strona::Stan::Brak;
            s.Ean = QString("%1").arg(los.Od(1000000, 9999999), 8, 10, QChar('0'));
            s.Kod = "KARTA-" + s.Ean;
            s.Nazwa = gen::Tekst(los, 40);
            karty << s;
        }
        QSet<QString> dni, godziny;
        const int zmian = los.Od(1, los.Czy(20) ? 12 : 5);
        for (int i = 0; i < zmian; ++i) {
            gen::Rekord x;
            x.Rodzaj = "RCP";
            x.Strona = los.Z(karty);
            x.Data = los.Data(QDate(2025, 3, 3), QDate(2025, 3, 28));
            const int kwadranse = los.Od(8, 44);
            if (dni.contains(x.Strona.Ean + x.Data.toString(Qt::ISODate)) ||
                godziny.contains(x.Strona.Ean + QString::number(kwadranse)))
                continue;
            dni.insert(x.Strona.Ean + x.Data.toString(Qt::ISODate));
            godziny.insert(x.Strona.Ean + QString::number(kwadranse));
            const QTime wejscie(los.Od(5, 9), los.Z(QList<int>{0, 15, 30, 45}));
            x.Inne["wejscie"] = wejscie;
            x.Inne["wyjscie"] = wejscie.addSecs(kwadranse * 15 * 60);
            gen::Linia l;
            l.Ilosc = kwadranse / 4.0;
            x.Linie << l;
            if (x.Strona.stan == gen::Strona::Stan::Brak)
                x.Odrzucony = "brak w Optimie towaru";
            r << x;
        }
        return r;
    }

    QString Zapisz(const QList<gen::Rekord>& rekordy, const gen::Zapis& z, const QString& folder) override
    {
        for (const gen::Rekord& x : rekordy)
            if (x.Strona.stan == gen::Strona::Stan::Znana)
                DodajZTowarem(x.Strona.Kod, x.Strona.Nazwa, x.Strona.Ean, 0);
        const QString nl = z.Crlf ? "\r\n" : "\n";
        auto odbicie = [&](const gen::Rekord& x, const QTime& t, int op) {
            return QString("%1;%2;%3;%4;%5;%6;0;%7;").arg(x.Strona.Ean).arg(x.Data.year()).arg(x.Data.month())
                       .arg(x.Data.day()).arg(t.hour()).arg(t.minute()).arg(op) + nl;
        };
        QString t;
        for (const gen::Rekord& x : gen::WKolejnosci(rekordy, z))
            t += odbicie(x, x.Inne.value("wejscie").toTime(), 0) + (z.Odstepy ? nl : QString()) +
                 odbicie(x, x.Inne.value("wyjscie").toTime(), 16);
        const QString p =
            folder + "/" + (z.NazwaPliku.isEmpty() ? QStringLiteral("karty.rcp") : QFileInfo(z.NazwaPliku).baseName() + ".rcp");
        QFile o(p);
        if (o.open(QIODevice::WriteOnly))
            o.write(t.toLatin1());
        return p;
    }

    TRozliczenieImportu Importuj(const QString& plik) override
    {
        if (oknem) {
            TFrmImport_z_RCP w;
            w.RDOK->setText("307000");
            w.show();
            QTest::mouseClick(w.rb1, Qt::LeftButton);
            ui->fileAnswers << plik;
            QTest::mouseClick(w.Button1, Qt::LeftButton);
            return w.Engine().Rozliczenie;
        }
        TRcpImportEngine e;
        e.SetLogin(login);
        e.UstawRodzaj("307000");
        e.algorytm1 = true;
        e.Importuj(plik);
        return e.Rozliczenie;
    }

    gen::Format Format()
    {
        gen::Format f = Podstawa("RCP", false, 0);
        f.InneZapisy = gen::InneBajty(true);
        f.Odczytaj = [this](const gen::Rekord& x) {
            return Odczyty(Rows(
                "select TrE_TrEID, TrE_Ilosc, case when Knt_Kod = :zast then TrN_PodNazwa1 else Knt_Ean end"
                " from CDN.TraElem join CDN.TraNag on TrN_TrNID = TrE_TrNId join CDN.Kontrahenci on"
                " Knt_KntId = TrN_PodID where TrN_Rodzaj = 307000 and abs(TrE_Ilosc - :il) < 0.001"
                " and ((Knt_Kod <> :zast and Knt_Ean = :ean) or (Knt_Kod = :zast and TrN_PodNazwa1 = :ean))",
                {{"zast", kZastepczy}, {"il", x.Linie.first().Ilosc}, {"ean", x.Strona.Ean}}));
        };
        f.Spodziewany = [](const gen::Rekord& x) {
            gen::Odczyt o;
            o.Strona = x.Strona.Ean;
            o.Kwota = x.Linie.first().Ilosc;
            return o;
        };
        gen::ZmianaFirmy& dodani = f.Zmiany.first();
        dodani.Nazwa = "brakujący kontrahent karty dodany z jej numerem jako EAN";
        dodani.Oczekiwania = [](QList<gen::Rekord>& rekordy) {
            for (gen::Rekord& x : rekordy)
                x.Odrzucony.clear();
        };
        return f;
    }
};

TEST_F(GeneratedRcp, CardSwipes)
{
    gen::Uruchom(Format());
}

TEST_F(GeneratedRcp, OneSeedThroughTheWindow)
{
    oknem = true;
    gen::Uruchom(Format(), {4});
}

}  // namespace
