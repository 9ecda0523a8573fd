// Generated six-line TXT till reports (day, store, till, cash and card sales,
// withdrawal): stores and tills the company has, amounts with and without
// grosze, in dot or comma form; each run checked by the shared harness
// (rules, account, the report's receipts once with its amounts, the same
// report again in other bytes books nothing). On the demo company with its
// shop seeds.
#include "shop_fixture.h"

#include "cash/shop/shop_forms.h"
#include "core/codepages.h"
#include "platform/shell/ui_service.h"
#include "tests/support/generated.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace shoptest;

namespace {

class GeneratedShop : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        folder = data.path() + "/raporty";
        QDir().mkpath(folder + "/imported");
        t.sciezkatxt = folder;
        t.Baza = &DM->AC;
        auto l = login;
        t.NowaSesja = [l] { return l->CreateSession(); };
        t.OnLog = [this](const QString& s) { memo << s; };
    }

    gen::Format Raporty()
    {
        gen::Format f;
        f.Nazwa = "raport kasowy TXT";
        f.NowaFirma = [this] {
            Exec("delete from CDN.TraElem");
            Exec("delete from CDN.TraNag");
            if (Scalar("select count(*) from CDN.sqlite_master where name = 'QZ_ImportyPlikow'").toInt() > 0)
                Exec("delete from CDN.QZ_ImportyPlikow");
            QDir(folder).removeRecursively();
            QDir().mkpath(folder + "/imported");
        };
        f.BazaFirmy = [this] { return company.companyPath; };
        const QDate dzis = day;
        f.Generuj = [dzis](gen::Los& los) {
            gen::Rekord x;
            x.Rodzaj = "raport";
            x.Data = dzis.addDays(-los.Od(0, 20));
            x.Strona.Kod = los.Czy(50) ? "89" : "7";
            x.Numer = QString::number(los.Od(1, 3));  // the till
            x.Inne["gotowka"] = los.Czy(10) ? 0.0 : los.Kwota(1, 5000);
            x.Inne["karta"] = los.Czy(20) ? 0.0 : los.Kwota(1, 5000);
            x.Kwota = gen::Grosze(x.Inne["gotowka"].toDouble() + x.Inne["karta"].toDouble());
            if (x.Kwota == 0)
                x.Inne["gotowka"] = x.Kwota = 12.5;
            return QList<gen::Rekord>{x};
        };
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            const gen::Rekord& x = r.first();
            // The till writes whole amounts without grosze, others with a
            // comma; a store number may come with its leading zero.
            auto kwota = [&](double v) {
                QString t = gen::Kropka(v);
                if (z.Odstepy)
                    t.replace('.', ',');
                return t;
            };
            const QString nl = z.Crlf ? "\r\n" : "\n";
            const QString sklep = z.Kolejnosc ? x.Strona.Kod.rightJustified(3, '0') : x.Strona.Kod;
            const QString tekst = x.Data.toString("yyyy-MM-dd") + nl + sklep + nl + x.Numer + nl +
                                  kwota(x.Inne["gotowka"].toDouble()) + nl + kwota(x.Inne["karta"].toDouble()) + nl +
                                  nl;
            const QString p = folder + "/" + (z.NazwaPliku.isEmpty() ? "raport.txt" : "raport ponowny.txt");
            QFile o(p);
            o.open(QIODevice::WriteOnly);
            o.write(EncodeCodePage(tekst, RowWindows1250));
            return p;
        };
        f.InneZapisy = gen::InneBajty(true);
        f.Importuj = [this](const QString& p) {
            // The report is put in the watched folder, as the till leaves it.
            const QString cel = folder + "/" + QFileInfo(p).fileName();
            QFile::remove(cel);
            QFile::copy(p, cel);
            t.plikdoimportu = cel;
            t.Importuj();
            return t.Rozliczenie;
        };
        // Reports booked: the receipts of a report (its day) are its one record.
        f.Stan = [this] {
            return Scalar("select count(distinct TrN_DataDok) from CDN.TraNag")
                .toInt();
        };
        f.Odczytaj = [this](const gen::Rekord&) {
            QList<gen::Odczyt> o;
            const auto rows = Rows("select group_concat(TrN_TrNID) as ids, sum(TrN_RazemBrutto) as brutto,"
                                   " min(TrN_DataDok) as data from CDN.TraNag");
            if (!rows.isEmpty() && !rows.first()["ids"].toString().isEmpty()) {
                gen::Odczyt x;
                x.Kwota = rows.first()["brutto"].toDouble();
                x.Data = QDate::fromString(rows.first()["data"].toString().left(10), Qt::ISODate);
                x.Gdzie = "TraNag " + rows.first()["ids"].toString();
                o << x;
            }
            return o;
        };
        f.Spodziewany = [](const gen::Rekord& r) {
            gen::Odczyt o;
            o.Data = r.Data;
            o.Kwota = r.Kwota;
            return o;
        };
        return f;
    }
    QString folder;
    TVaRar t;
};

TEST_F(GeneratedShop, TxtTillReportsEachBookedOnceWhateverBytesTheTillWrites)
{
    gen::Uruchom(Raporty());
}

// The window: the watched folder typed in, "Odśwież" clicked, the report's
// row clicked in the list (a report booked before is not listed),
// "Importuj raport"; the memo and the end box say what the run's account says.
TEST_F(GeneratedShop, TxtTillReportOneSeedThroughTheWindow)
{
    gen::Format f = Raporty();
    f.Importuj = [this](const QString& p) {
        const QString cel = folder + "/" + QFileInfo(p).fileName();
        QFile::remove(cel);
        QFile::copy(p, cel);
        TFrmVaRar w;
        w.show();
        w.sciezkatxt->clear();
        QTest::keyClicks(w.sciezkatxt, folder);
        QTest::mouseClick(w.Odswiez_dokumenty_btn, Qt::LeftButton);
        int wiersz = -1;
        for (int r = 0; r < w.dbg1->rowCount(); ++r)
            if (w.dbg1->item(r, 6) && QFileInfo(w.dbg1->item(r, 6)->text()).fileName() == QFileInfo(cel).fileName())
                wiersz = r;
        // A report booked before is left off the list, and the memo says so.
        if (wiersz < 0)
            EXPECT_TRUE(w.Memo2->toPlainText().contains("Pomijam plik") &&
                        w.Memo2->toPlainText().contains(QFileInfo(cel).fileName()))
                << w.Memo2->toPlainText().toStdString();
        else {
            const QRect k = w.dbg1->visualItemRect(w.dbg1->item(wiersz, 0));
            QTest::mouseClick(w.dbg1->viewport(), Qt::LeftButton, {}, k.center());
        }
        ui->shown.clear();
        QTest::mouseClick(w.Importuj_dok, Qt::LeftButton);
        const TRozliczenieImportu r = w.Engine().Rozliczenie;
        gen::SprawdzOkno(w.Memo2->toPlainText(), ui->shown.isEmpty() ? QString() : ui->shown.last().text, r);
        return r;
    };
    gen::Uruchom(f, {4});
}

}  // namespace
