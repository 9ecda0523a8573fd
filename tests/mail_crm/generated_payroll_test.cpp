// Allowance files written anew from a seed and read into a fresh company by
// the payroll additions import, checked by the shared harness of generated
// files: employees the company has, employees it lacks (the file then goes
// in whole or not at all, and is booked once they are entered), one
// employee in several months, several employees of one day and amount, the
// very same line twice; Polish letters in the codes, amounts with a decimal
// point or a quoted decimal comma.
#include "common/orvform.h"
#include "core/codepages.h"
#include "mail_crm/payroll_forms.h"
#include "tests/mail_crm/crmpayroll_fixture.h"
#include "tests/support/generated.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString kRodzaj = QStringLiteral("Premia uznaniowa");

// The employees a file may name that the company has: the demo's three and
// some of Polish names.
const QStringList& Pracownicy()
{
    static const QStringList p = {"P001", "P002", "P003", "ŁĄCKA-01", "ŻÓŁĆ-02", "ŚWIĘS-03"};
    return p;
}

class GeneratedPayroll : public CrmPayrollTest {
protected:
    void TearDown() override
    {
        // The harness checks the company's rules after every run.
        sprawdzRegulyFirmy = false;
        w_.reset();
        CrmPayrollTest::TearDown();
    }

    void NowaFirma()
    {
        w_.reset();
        if (ctx) {
            SetUiService(prevUi);
            OptimaObj = nullptr;
            ctx.reset();
            DM = nullptr;
            dm.reset();
            conn.Close();
        }
        CrmPayrollTest::SetUp();
        for (const QString& kod : Pracownicy().mid(3))
            DodajPracownika(kod);
        folder_ = data.path() + "/import";
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
    }

    void DodajPracownika(const QString& kod)
    {
        Exec("insert into CDN.PracKod (PRA_Kod, PRA_Nazwisko, PRA_Imie1, PRA_NazwiskoImie)"
             " values (:k, 'Źdźbło', 'Józef', :n)",
             {{"k", kod}, {"n", "Źdźbło Józef " + kod}});
        const int pra = Scalar("select PRA_PraId from CDN.PracKod where PRA_Kod = :k", {{"k", kod}}).toInt();
        Exec("insert into CDN.Dodatki (DOD_PraId, DOD_Nazwa) values (:p, :n)", {{"p", pra}, {"n", kRodzaj}});
    }

    QList<gen::Rekord> Generuj(gen::Los& los)
    {
        QList<gen::Rekord> r;
        const int n = los.Czy(10) ? los.Od(13, 30) : los.Od(1, 12);
        QSet<QString> miesiace;  // one line per employee and month (a second one replaces the first)
        int braki = 0;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && los.Czy(10)) {
                // The very same line again: booked once.
                const int k = los.Od(0, i - 1);
                if (r[k].Kopia < 0) {
                    gen::Rekord x = r[k];
                    x.Kopia = k;
                    r << x;
                    continue;
                }
            }
            gen::Rekord x;
            x.Rodzaj = kRodzaj;
            const bool brak = los.Czy(10);
            x.Strona.Kod = brak ? "NOWY-Ł" + QString::number(++braki) : los.Z(Pracownicy());
            x.Strona.stan = brak ? gen::Strona::Stan::Brak : gen::Strona::Stan::Znana;
            // Twins: another employee of the same day and amount, or the same
            // employee in another month.
            if (i > 0 && los.Czy(25) && r.last().Kopia < 0) {
                x.Data = r.last().Data;
                x.Kwota = r.last().Kwota;
            } else {
                x.Data = los.Data(QDate(2023, 1, 1), QDate(2023, 12, 31));
                x.Kwota = los.Kwota(-500, 20000);
            }
            const QString m = x.Strona.Kod + x.Data.toString("yyyy-MM");
            if (miesiace.contains(m))
                continue;
            miesiace.insert(m);
            x.Inne["przecinek"] = los.Czy(30);
            r << x;
        }
        // The file goes in whole: one employee missing refuses every line,
        // the first missing one for itself (and a repeated line is refused
        // with the others, not found booked).
        bool pierwszy = true;
        if (braki > 0) {
            r.removeIf([](const gen::Rekord& x) { return x.Kopia >= 0; });
            for (gen::Rekord& x : r) {
                if (x.Strona.stan == gen::Strona::Stan::Brak && pierwszy && x.Kopia < 0) {
                    x.Odrzucony = "nie znaleziono pracownika o kodzie";
                    pierwszy = false;
                } else {
                    x.Odrzucony = "w całości";
                }
            }
        }
        return r;
    }

    QString Zapisz(const QList<gen::Rekord>& rekordy, const gen::Zapis& z, const QString& folder)
    {
        Q_UNUSED(folder);  // the import moves its file beside it: the folder of the window's files
        const QString nl = z.Crlf ? "\r\n" : "\n";
        const QString sep = z.Odstepy ? " , " : ",";
        QString t = "kod" + sep + "dodatek" + sep + "od" + sep + "kwota" + nl;
        for (const gen::Rekord& x : gen::WKolejnosci(rekordy, z)) {
            const QString kwota = x.Inne["przecinek"].toBool() ? "\"" + gen::Kropka(x.Kwota).replace(u'.', u',') + "\""
                                                                : gen::Kropka(x.Kwota);
            t += x.Strona.Kod + sep + kRodzaj + sep + x.Data.toString(Qt::ISODate) + sep + kwota + nl;
        }
        const QString nazwa = z.NazwaPliku.isEmpty() ? "premie.csv" : z.NazwaPliku;
        const QString p = folder_ + "/" + QString::number(++pliki_) + "-" + nazwa;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(z.Kodowanie.isEmpty() ? t.toUtf8() : EncodeCodePage(t, RowWindows1250));
        return p;
    }

    // A file read before was moved into "zaimportowane": the person puts it
    // back to read it again.
    void Przywroc(const QString& p)
    {
        if (QFileInfo::exists(p))
            return;
        const QFileInfo fi(p);
        QDir d(fi.absolutePath() + "/zaimportowane");
        const QStringList jest = d.entryList({fi.completeBaseName() + "*"}, QDir::Files, QDir::Time);
        if (!jest.isEmpty())
            QFile::copy(d.filePath(jest.first()), p);
    }

    TRozliczenieImportu Importuj(const QString& p)
    {
        Przywroc(p);
        TDod4PracEngine e;
        e.SetConnectionString(demo.companyConnStr);
        e.SetSession(CreateSessionFromLogin(ctx->Login()));
        e.SetRodzaj(Scalar("select TWP_TwpId from CDN.TypWyplata where TWP_Nazwa = :n", {{"n", kRodzaj}}).toInt(),
                    kRodzaj);
        e.Log = [](const QString&) {};
        e.Importuj(p, TDod4PracEngine::WczytajPlik(p));
        return e.Rozliczenie;
    }

    // Through the window: the kind chosen in its list, the file in its dialog.
    TRozliczenieImportu ImportujOknem(const QString& p)
    {
        Przywroc(p);
        w_ = std::make_unique<TFrmDod4Prac>();
        w_->show();
        const int i = w_->lkRodzajDodatku->findText(kRodzaj);
        EXPECT_GE(i, 0);
        w_->lkRodzajDodatku->setCurrentIndex(i);
        emit w_->lkRodzajDodatku->activated(i);
        ui->fileAnswers << p;
        QTest::mouseClick(w_->STARTBUTTON, Qt::LeftButton);
        // What the person reads: the account in the log.
        EXPECT_TRUE(w_->LOG->toPlainText().contains("Rozliczenie importu: przeczytano")) << w_->LOG->toPlainText().toStdString();
        return w_->Silnik().Rozliczenie;
    }

    QList<gen::Odczyt> Odczytaj(const gen::Rekord& x)
    {
        QList<gen::Odczyt> o;
        TAdoQuery q(&conn);
        q.SetSQL("select h.DOH_DohId, h.DOH_WaznyOd, h.DOH_Wartosc1 from CDN.DodatkiHist h join CDN.Dodatki d on"
                 " d.DOD_DodId = h.DOH_DodId join CDN.PracKod p on p.PRA_PraId = d.DOD_PraId"
                 " where p.PRA_Kod = :k and d.DOD_Nazwa = :n and h.DOH_WaznyOd like :od");
        q.SetParam("k", x.Strona.Kod);
        q.SetParam("n", kRodzaj);
        q.SetParam("od", x.Data.toString("yyyy-MM") + "%");
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            gen::Odczyt y;
            y.Data = QDate::fromString(q.AsString("DOH_WaznyOd").left(10), Qt::ISODate);
            y.Kwota = q.Value("DOH_Wartosc1").toDouble();
            y.Gdzie = "CDN.DodatkiHist " + q.AsString("DOH_DohId");
            o << y;
        }
        return o;
    }

    gen::Format Format()
    {
        gen::Format f;
        f.Nazwa = "dodatki płacowe";
        f.NowaFirma = [this] { NowaFirma(); };
        f.BazaFirmy = [this] { return demo.companyPath; };
        f.Generuj = [this](gen::Los& los) { return Generuj(los); };
        f.Zapisz = [this](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            return Zapisz(r, z, folder);
        };
        f.InneZapisy = gen::InneBajty(true, {"Windows-1250"});
        f.Importuj = [this](const QString& p) { return Importuj(p); };
        f.Stan = [this] { return Count("select count(*) from CDN.DodatkiHist"); };
        f.Odczytaj = [this](const gen::Rekord& x) { return Odczytaj(x); };
        f.Zmiany << gen::ZmianaFirmy{"brakujący pracownik dopisany z kodem z pliku",
                                     [this](const QList<gen::Rekord>& r) {
                                         QSet<QString> dopisani;
                                         for (const gen::Rekord& x : r)
                                             if (x.Strona.stan == gen::Strona::Stan::Brak && !dopisani.contains(x.Strona.Kod)) {
                                                 dopisani.insert(x.Strona.Kod);
                                                 DodajPracownika(x.Strona.Kod);
                                             }
                                     },
                                     [](QList<gen::Rekord>& r) {
                                         for (gen::Rekord& x : r)
                                             x.Odrzucony.clear();
                                     }};
        return f;
    }

    std::unique_ptr<TFrmDod4Prac> w_;
    QString folder_;
    int pliki_ = 0;
};

TEST_F(GeneratedPayroll, DISABLED_PayrollAdditions)
{
    gen::Uruchom(Format());
}

TEST_F(GeneratedPayroll, DISABLED_OneSeedThroughTheWindow)
{
    gen::Format f = Format();
    f.Importuj = [this](const QString& p) { return ImportujOknem(p); };
    gen::Uruchom(f, {4});
}

}  // namespace
