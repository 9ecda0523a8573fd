// Generated PDF invoices of the issuers the parsers know (N3Net, Play,
// GetEntra), imported into the purchase VAT register of a fresh company:
// each invoice stored once as it prints it, or refused with its reason; the
// same files again, the same invoices written in other bytes and a run after
// the company changed book nothing. One seed also through the window.
#include "pdf/ui/pdf2vat_engine.h"
#include "pdf/ui/updf2vat.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "common/dm.h"
#include "tests/pdf/import/pdfimport_support.h"
#include "tests/vat_import/generated_vat.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct Wystawca {
    QString nazwa, nip;
};
// The issuers and the tax ids their layouts print (the suppliers of SeedSuppliers).
const QList<Wystawca>& Wystawcy()
{
    static const QList<Wystawca> w = {{"N3Net", "8992766777"}, {"Play", "9512120077"}, {"GetEntra", "8971773008"}};
    return w;
}

QString Polski(double v)
{
    return gen::Kropka(v).replace('.', ',');
}

QString Grupami(const QString& konto)
{
    QString k = konto.left(2);
    for (int i = 2; i < konto.size(); i += 4)
        k += " " + konto.mid(i, 4);
    return k;
}

QList<LPage> Strony(const gen::Rekord& r)
{
    QList<LRow> wiersze;
    int lp = 0;
    const bool n3 = r.Rodzaj == "N3Net";
    for (const gen::Linia& l : r.Linie) {
        ++lp;
        auto kw = [&](double v) { return n3 ? gen::Kropka(v) + " PLN" : Polski(v); };
        // The first line as the record's fault prints it.
        const QString zepsute = lp == 1 ? r.Inne.value("Zepsute").toString() : QString();
        const QString netto = zepsute == "netto" ? r.Inne["Jak"].toString() : kw(l.Netto);
        const QString vat = zepsute == "vat" ? r.Inne["Jak"].toString() : kw(l.Vat);
        wiersze << LRow{QString::number(lp) + (r.Rodzaj == "GetEntra" ? "." : ""), l.Towar, "", "1",
                        netto, netto, l.Stawka + (n3 ? " %" : "%"), vat, kw(l.Brutto())};
    }
    const QString konto = r.Strona.Konto;
    if (r.Rodzaj == "N3Net") {
        N3NetData d;
        d.nr = r.Numer;
        d.dataWys = d.dataSprz = r.Data.toString(Qt::ISODate);
        d.due = r.Data.addDays(14).toString(Qt::ISODate);
        d.account = konto;
        d.title = r.Inne["opis"].toString();
        d.rows = wiersze;
        return {N3NetPage(d)};
    }
    if (r.Rodzaj == "Play") {
        PlayData d;
        d.nr = r.Numer;
        d.dataWys = r.Data.toString("dd.MM.yyyy");
        d.due = r.Data.addDays(14).toString("dd.MM.yyyy");
        d.uwagi = r.Inne["opis"].toString();
        d.account = konto;
        for (LRow& w : wiersze)
            w.lp.clear();
        d.rows = wiersze;
        return {PlayPage(d)};
    }
    GetEntraData d;
    d.nr = r.Numer;
    d.dataWys = r.Data.toString(Qt::ISODate);
    d.dataSprz = r.Data.toString("dd.MM.yyyy");
    d.due = "do " + r.Data.addDays(14).toString("dd.MM.yyyy");
    d.account = konto;
    d.rows = wiersze;
    return {GetEntraPage(d)};
}

class GeneratedPdf : public PdfImportTest {
protected:
    void NowaFirma()
    {
        DM->AC.Close();
        company = erp::InitDemoCompany(data.path() + "/firma" + QString::number(++firmy_), true);
        SeedSuppliers(company);
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        ctx.SetLogin(login);
        ui = std::make_shared<ScriptedUi>();
        SetUiService(ui);
    }

    gen::Format Pdf(bool okno)
    {
        gen::Format f;
        f.Nazwa = "PDF";
        f.NowaFirma = [this] { NowaFirma(); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Stan = [] { return genvat::LiczbaWpisow(); };
        f.Generuj = [](gen::Los& los) {
            static const QStringList stawki = {"23", "23", "8", "5", "0"};
            QList<gen::Rekord> r;
            const int n = los.Od(1, 8);
            int numer = los.Od(1, 9000);
            while (r.size() < n) {
                gen::Rekord x;
                x.Inne["rejestr"] = "ZAKUP";
                const int co = r.isEmpty() ? 0 : los.Od(0, 99);
                if (co < 70) {
                    const Wystawca& w = los.Z(Wystawcy());
                    x.Rodzaj = w.nazwa;
                    x.Numer = "FV/" + QString::number(++numer) + "/Ż";
                    x.Data = los.Data(QDate(2025, 1, 1), QDate(2025, 12, 31));
                    x.Strona.Nip = w.nip;
                    x.Strona.Konto = x.Rodzaj == "GetEntra" ? "12 1020 5226 0000 6102 0417 7895" : kKontoTelekom;
                    if (los.Czy(15)) {
                        // An account the company does not know: refused until the supplier is added with it.
                        x.Strona.stan = gen::Strona::Stan::Brak;
                        x.Strona.Konto = Grupami(gen::Konto(los));
                        x.Odrzucony = "brak w Optimie kontrahenta";
                    }
                    const int linie = los.Od(1, 3);
                    for (int i = 0; i < linie; ++i) {
                        gen::Linia l;
                        l.Stawka = los.Z(stawki);
                        l.Netto = los.Kwota(0.01, 999.99);
                        l.Vat = gen::Grosze(l.Netto * l.Stawka.toDouble() / 100.0);
                        l.NettoSys = l.Netto;
                        l.VatSys = l.Vat;
                        l.Towar = gen::Tekst(los, 30);
                        x.Linie << l;
                    }
                    x.Inne["opis"] = gen::Tekst(los, 30);
                } else if (co < 80) {
                    // The same invoice file twice in one run.
                    const int i = los.Od(0, int(r.size()) - 1);
                    if (!r[i].Odrzucony.isEmpty())
                        continue;
                    x = r[i];
                    x.Kopia = r[i].Kopia >= 0 ? r[i].Kopia : i;
                } else {
                    // Twins: another issuer's invoice of the same number, or
                    // the same issuer's number on another day.
                    const gen::Rekord& w = r[los.Od(0, int(r.size()) - 1)];
                    x = w;
                    x.Kopia = -1;
                    // An issuer's number of one day is one invoice: a twin
                    // never takes an issuer, number and day the file has.
                    auto zajety = [&r](const QString& wystawca, const QString& numer, const QDate& dzien) {
                        for (const gen::Rekord& y : r)
                            if (y.Rodzaj == wystawca && y.Numer == numer && y.Data == dzien)
                                return true;
                        return false;
                    };
                    if (los.Czy(50)) {
                        for (const Wystawca& inny : Wystawcy())
                            if (inny.nazwa != w.Rodzaj && !zajety(inny.nazwa, w.Numer, w.Data)) {
                                x.Rodzaj = inny.nazwa;
                                x.Strona.Nip = inny.nip;
                                // An issuer the company lacks prints an account of its own.
                                x.Strona.Konto = !x.Odrzucony.isEmpty()       ? Grupami(gen::Konto(los))
                                                 : x.Rodzaj == "GetEntra" ? "12 1020 5226 0000 6102 0417 7895"
                                                                          : kKontoTelekom;
                                break;
                            }
                    } else {
                        x.Data = w.Data.addDays(los.Od(1, 40));
                    }
                    if (x.Rodzaj == w.Rodzaj && x.Data == w.Data)
                        continue;
                    if (zajety(x.Rodzaj, x.Numer, x.Data))
                        continue;
                    x.Linie.first().Netto = gen::Grosze(x.Linie.first().Netto + 0.5);
                    x.Linie.first().NettoSys = x.Linie.first().Netto;
                    x.Linie.first().Vat =
                        gen::Grosze(x.Linie.first().Netto * x.Linie.first().Stawka.toDouble() / 100.0);
                    x.Linie.first().VatSys = x.Linie.first().Vat;
                }
                r << x;
            }
            // An invoice nothing repeats may print an amount of its first
            // line with a part of a grosz (a third decimal, or one past the
            // fourth that a reading to four decimals would round away): the
            // register is kept to the grosz, so it is refused naming the
            // field and the text, never booked rounded.
            for (int i = 0; i < r.size(); ++i) {
                gen::Rekord& x = r[i];
                bool powtorzony = false;
                for (const gen::Rekord& y : r)
                    powtorzony = powtorzony || y.Kopia == i || (y.Numer == x.Numer && &y != &x);
                if (x.Kopia >= 0 || powtorzony || !x.Odrzucony.isEmpty() || x.Rodzaj == "N3Net" || !los.Czy(12))
                    continue;
                const bool netto = los.Czy(50);
                const QString jak =
                    Polski(netto ? x.Linie.first().Netto : x.Linie.first().Vat) + (los.Czy(50) ? "5" : "001");
                x.Inne["Zepsute"] = netto ? "netto" : "vat";
                x.Inne["Jak"] = jak;
                x.Odrzucony = QString(netto ? "wartość netto" : "vat") + " w pozycji 1: \"" + jak + "\"";
            }
            return r;
        };
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            // Each invoice a file of its own, in the folder the dialog is given.
            const QString dir = folder + "/faktury";
            QDir().mkpath(dir);
            LayoutPdfOptions o;
            o.crlf = z.Crlf;
            o.objectStreams = z.Odstepy;
            o.flate = !z.Odstepy;
            const QList<gen::Rekord> w = gen::WKolejnosci(r, z);
            for (int i = 0; i < w.size(); ++i) {
                const QString nazwa = (z.NazwaPliku.isEmpty() ? QString("faktura") : QFileInfo(z.NazwaPliku).baseName()) +
                                      QString(" %1 %2.pdf").arg(i + 1, 2, 10, QChar('0')).arg(w[i].Rodzaj);
                QFile p(dir + "/" + nazwa);
                if (!p.open(QIODevice::WriteOnly))
                    ADD_FAILURE() << "nie zapisano " << nazwa.toStdString();
                p.write(BuildLayoutPdf(Strony(w[i]), o));
            }
            return dir;
        };
        f.InneZapisy = gen::InneBajty(true);
        auto pliki = [](const QString& dir) {
            QStringList l;
            for (const QString& n : QDir(dir).entryList({"*.pdf"}, QDir::Files, QDir::Name))
                l << dir + "/" + n;
            return l;
        };
        if (okno)
            f.Importuj = [this, pliki](const QString& dir) {
                TFrmPDF2Vat w;
                w.show();
                EXPECT_EQ(w.lkRejVatZak->currentText(), "ZAKUP");
                ui->filesAnswers << pliki(dir);
                QTest::mouseClick(w.STARTBUTTON, Qt::LeftButton);
                const QStringList memo = w.LOG->toPlainText().split('\n');
                EXPECT_TRUE(memo.contains("Przetwarzanie zakończone...")) << memo.join('\n').toStdString();
                return w.Engine().Rozliczenie;
            };
        else
            f.Importuj = [this, pliki](const QString& dir) {
                TPdf2VatEngine e;
                e.SetLogin(login);
                e.Rejestr = "ZAKUP";
                e.Importuj(pliki(dir));
                return e.Rozliczenie;
            };
        f.Odczytaj = [](const gen::Rekord& r) {
            return genvat::WpisyVat("ZAKUP", r.Numer, r.Data, r.Strona.Nip);
        };
        f.Spodziewany = [](const gen::Rekord& r) {
            gen::Odczyt o = gen::SpodziewanyZRekordu(r);
            o.Strona = NormalizujNip(r.Strona.Nip);
            return o;
        };
        f.Zmiany = {
            // The user adds the supplier with the account the invoice prints:
            // the refused invoices are booked now.
            {"dostawca z nowym kontem dodany",
             [this](const QList<gen::Rekord>& r) {
                 auto s = login->CreateSession();
                 auto knt = s->CreateObject("CDN.Kontrahenci");
                 QStringList byly;
                 for (const gen::Rekord& x : r)
                     if (x.Strona.stan == gen::Strona::Stan::Brak && !byly.contains(x.Strona.Konto + x.Strona.Nip)) {
                         byly << x.Strona.Konto + x.Strona.Nip;
                         auto k = knt->AddNew();
                         k->Set("Akronim", "NOWY" + QString::number(byly.size()));
                         k->Set("Nazwa1", QString("Dostawca ") + x.Rodzaj);
                         k->Set("NipE", x.Strona.Nip);
                         k->Set("RachunekNr", x.Strona.Konto);
                     }
                 s->Save();
             },
             [](QList<gen::Rekord>& r) {
                 for (gen::Rekord& x : r)
                     if (!x.Inne.contains("Zepsute"))
                         x.Odrzucony.clear();
             }},
            // The accounts the first run found the suppliers by are taken off.
            {"konta zdjęte z kontrahentów", [](const QList<gen::Rekord>&) {
                 TAdoQuery q(&DM->AC);
                 q.SetSQL("delete from CDN.SchematPlatnosci");
                 q.ExecSQL();
                 q.SetSQL("update CDN.Kontrahenci set Knt_RachunekNr = '', Knt_RachunekNr0 = ''");
                 q.ExecSQL();
             }, {}},
        };
        return f;
    }

    std::shared_ptr<erp::Login> login;
    int firmy_ = 0;
};

}  // namespace

TEST_F(GeneratedPdf, Invoices)
{
    gen::Uruchom(Pdf(false));
}

TEST_F(GeneratedPdf, InvoicesThroughTheWindow)
{
    gen::Uruchom(Pdf(true), {4});
}
