// The PDF invoice import on a real company database (SQLite, made by the
// ERP stand-in): the invoices of the six layouts become purchase VAT entries
// that read back as the data written into the PDFs; documents that cannot be
// entered leave an "ERR:" line and nothing else while the run goes on.
#include "core/globals.h"
#include "core/textutils.h"
#include "pdf/pdfparser.h"
#include "pdf/ui/pdf2vat_engine.h"
#include "platform/erp/session.h"
#include "tests/pdf/import/pdfimport_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class Pdf2VatEngineRun : public PdfImportTest {
protected:
    void SetUp() override
    {
        PdfImportTest::SetUp();
        e.SetLogin(erp::Login::Create(company.companyConnStr, company.operatorCode));
        e.Rejestr = "ZAKUP";
        e.OnMemo = [this](const QString& l) { memo << l; };
    }
    TPdf2VatEngine::Wynik Run(const QStringList& files)
    {
        memo.clear();
        return e.Importuj(files);
    }
    // Entries of this import (the demo's opening entries have no tag).
    int Entries() { return Count("select count(*) from VatNag where VaN_ImportAppId='qzpdf2vat'"); }
    QString Row(const QString& nr, const QString& column)
    {
        return Sql("select " + column + " from VatNag where VaN_Dokument='" + nr + "'").toString();
    }

    TPdf2VatEngine e;
    QStringList memo;
};

// The parsed document of page 1 of a fixture, as the engine reads it.
TTextDocument Parsed(const QString& path, int page = 1)
{
    TPDFimp imp;
    imp.Import(path);
    return TPDFParserFactory().IdentyfyAndCreatePDFParser(imp)->GetDocument(imp, page);
}

QString IsoDate(const QString& text)
{
    QDate d;
    return TPdf2VatEngine::CzytajDate(text, d) ? d.toString("yyyy-MM-dd") : QString();
}

TEST_F(Pdf2VatEngineRun, SixLayoutsAndAnUnknownFileReadBackAsWritten)
{
    // A TauronMulti invoice whose annex tables name their supply point in
    // the "Nr punktu poboru" column, as the annex header says; its rows merge
    // into the supply points' rows. (The committed fixture's annex rows carry
    // a description there and match no point; see the failure cases.)
    TauronData tauronData;
    for (TauronData::Point& pt : tauronData.points)
        for (LRow& r : pt.rows)
            if (r.name != "Ogółem:")
                r.name = pt.ppe;
    const QStringList files = {Fixture("getentra.pdf"), Fixture("n3net.pdf"),   FixturePath("pdf/lo_faktura.pdf"),
                               Fixture("play.pdf"),     Fixture("kmd.pdf"),     Fixture("wsmwroc.pdf"),
                               Plik("tauron.pdf", BuildLayoutPdf(TauronPages(tauronData)))};
    ASSERT_EQ(Run(files), TPdf2VatEngine::Wynik::Zakonczono);

    // One entry per document; four notes on the WsMWroc pages.
    EXPECT_EQ(Entries(), 4 + 4 + 1) << memo.join('\n').toStdString();
    for (const char* tag : {"GetEntra", "N3Net", "Play", "Kmd", "WsMWroc", "TauronMulti"})
        EXPECT_TRUE(memo.contains(QString("Rozpoznano: ") + tag + "!")) << tag;
    // The unknown file: its line, its page-1 listing, and the run went on.
    EXPECT_TRUE(memo.contains("ERR: Dokumentu NIE rozpoznano!"));
    EXPECT_TRUE(memo.contains("Page: 001"));
    EXPECT_TRUE(memo.contains("idx, btIdx, a, b, c, d, x, y, dx, dy, txt"));
    EXPECT_EQ(e.BledyPrzebiegu(), 1);
    EXPECT_EQ(memo.last(), "Przetwarzanie zakończone...");

    struct Expect {
        QString file, nr, knt;
    };
    const QList<Expect> expected = {{"getentra.pdf", GetEntraData().nr, "ENERGIA"},
                                    {"n3net.pdf", N3NetData().nr, "N3NET"},
                                    {"play.pdf", PlayData().nr, "PLAY"},
                                    {"kmd.pdf", KmdData().nr, "TELEKOM"}};
    for (const Expect& x : expected) {
        SCOPED_TRACE(x.file.toStdString());
        const TTextDocument d = Parsed(Fixture(x.file));
        ASSERT_EQ(d.hdr.nr_dok.s, x.nr);
        EXPECT_EQ(Row(x.nr, "VaN_Rejestr"), "ZAKUP");
        EXPECT_EQ(Row(x.nr, "VaN_Typ"), "1");
        EXPECT_EQ(Row(x.nr, "date(VaN_DataWys)"), IsoDate(d.hdr.data_wys.s));
        EXPECT_EQ(Row(x.nr, "date(VaN_DataZap)"), IsoDate(d.hdr.data_wys.s));
        EXPECT_EQ(Row(x.nr, "date(VaN_DataOpe)"), IsoDate(d.hdr.data_sprz.s));
        EXPECT_EQ(Row(x.nr, "date(VaN_Termin)"), IsoDate(d.hdr.data_plat.s));
        EXPECT_FALSE(Row(x.nr, "date(VaN_Termin)").isEmpty());
        EXPECT_EQ(Row(x.nr, "VaN_PodID").toLongLong(), KntId(x.knt));
        EXPECT_EQ(Row(x.nr, "(select FPl_Nazwa from FormyPlatnosci where FPl_FPlId=VaN_FPlId)"), "przelew");
        EXPECT_TRUE(Row(x.nr, "VaN_KategoriaOpis").endsWith(" - " + d.hdr.uwagi.s));
        EXPECT_EQ(Row(x.nr, "VaN_ImportAppId"), "qzpdf2vat");
        EXPECT_EQ(Row(x.nr, "VaN_KntKonto"), d.hdr.sprz_nrkonta.s);
        EXPECT_EQ(Row(x.nr, "VaN_PlatnikRachunekNr"), d.hdr.sprz_nrkonta.s);
        EXPECT_EQ(Row(x.nr, "(select count(*) from VatTab where VaT_VaNID=VaN_VaNID)").toInt(), d.poz.size());
        EXPECT_EQ(Row(x.nr, "(select count(*) from VatTab where VaT_VaNID=VaN_VaNID and VaT_RodzajZakupu<>4)"),
                  "0");
    }
    // A few values as the layouts print them.
    EXPECT_EQ(Row(N3NetData().nr, "date(VaN_DataWys)"), "2024-05-31");
    EXPECT_EQ(Row(N3NetData().nr, "VaN_RazemNetto").toDouble(), 59.99);
    EXPECT_EQ(Row(N3NetData().nr, "VaN_RazemVAT").toDouble(), 13.80);
    EXPECT_EQ(Row(PlayData().nr, "VaN_RazemBrutto").toDouble(), 135.30);
    EXPECT_EQ(Row(PlayData().nr, "date(VaN_Termin)"), "2024-06-14");
    // The GetEntra supplier is found through its payment schedule: the
    // schedule's number goes with the entry.
    EXPECT_EQ(Row(GetEntraData().nr, "VaN_PlatnikRachunekLp").toLongLong(),
              Sql("select SPL_SplId from SchematPlatnosci where SPL_PodmiotID=" + QString::number(KntId("ENERGIA")))
                  .toLongLong());
    // WsMWroc: rate "-2" is "not subject", rate 0.
    EXPECT_EQ(Count("select count(*) from VatTab join VatNag on VaN_VaNID=VaT_VaNID where VaN_PodID="
                    + QString::number(KntId("WSPOLNOTA")) + " and VaT_Flaga=4 and VaT_Stawka=0"),
              4);
    // TauronMulti: one entry whose rate lines are the annex's supply points.
    const QString tauron = TauronData().nr;
    EXPECT_EQ(Row(tauron, "VaN_Typ"), "1");
    EXPECT_EQ(Row(tauron, "(select group_concat(VaT_KatOpis, '|') from VatTab where VaT_VaNID=VaN_VaNID)"),
              "Energia elektryczna-Miasto,Słoneczna 5|Energia elektryczna-Wieś,Polna 2")
        << memo.mid(memo.indexOf("Rozpoznano: TauronMulti!")).join('\n').toStdString();
}

TEST_F(Pdf2VatEngineRun, ADocumentThatCannotBeEnteredLeavesNothingAndTheRunGoesOn)
{
    struct Case {
        const char* name;
        QByteArray pdf;
        QString field;  // what its ERR line names
    };
    N3NetData badDate;
    badDate.nr = "FV/BAD/DATE";
    badDate.dataWys = "31 maja";
    N3NetData badAmount;
    badAmount.nr = "FV/BAD/AMOUNT";
    badAmount.rows[1].net = "dziesięć";
    N3NetData noSupplier;
    noSupplier.nr = "FV/NO/KNT";
    noSupplier.account = "99 9999 9999 9999 9999 9999 9999";
    // TELEKOM's own account on an invoice of another seller (the bakery's
    // tax id): the account names a company that did not issue it.
    KmdData wrongSeller;
    wrongSeller.nr = "FV/WRONG/SELLER";
    wrongSeller.sellerNip = "PL7960003487";
    const QList<Case> cases = {
        {"wrong_seller.pdf", BuildLayoutPdf({KmdPage(wrongSeller)}),
         "NIP sprzedawcy na fakturze \"7960003487\" (" },
        {"bad_date.pdf", BuildLayoutPdf({N3NetPage(badDate)}), "data_wys"},
        {"bad_amount.pdf", BuildLayoutPdf({N3NetPage(badAmount)}), "wartość netto w pozycji 2"},
        {"no_supplier.pdf", BuildLayoutPdf({N3NetPage(noSupplier)}), "Brak w Optimie kontrahenta"},
        {"missing.pdf", QByteArray(), "Nie udało się odczytać pliku"},
        // The committed TauronMulti fixture: its annex rows match no supply point.
        {"tauronmulti.pdf", QByteArray(), "Punkt poboru"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Entries();
        N3NetData good;
        good.nr = QString("FV/GOOD/") + c.name;
        const QString bad = c.pdf.isEmpty() ? (QString(c.name) == "missing.pdf" ? data.path() + "/missing.pdf"
                                                                                 : Fixture(c.name))
                                            : Plik(c.name, c.pdf);
        ASSERT_EQ(Run({bad, Plik(QString("good_") + c.name, BuildLayoutPdf({N3NetPage(good)}))}),
                  TPdf2VatEngine::Wynik::Zakonczono);
        const QStringList errs = memo.filter(QRegularExpression("^ERR:"));
        ASSERT_EQ(errs.size(), 1) << memo.join('\n').toStdString();
        EXPECT_TRUE(errs[0].contains(c.field)) << errs[0].toStdString();
        if (!errs[0].contains("Brak w Optimie")) {
            EXPECT_TRUE(errs[0].contains(c.name)) << "names the file: " << errs[0].toStdString();
        }
        EXPECT_EQ(e.BledyPrzebiegu(), 1);
        // The account: one booked, the failed one refused or unreadable, with its reason.
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1);
        EXPECT_FALSE(e.Rozliczenie.Czyste());
        EXPECT_EQ(e.Rozliczenie.Odrzucone() + e.Rozliczenie.ListaNieodczytanych().size(), 1);
        // Only the good file's entry; nothing of the failed one rides along
        // with the next Save.
        EXPECT_EQ(Entries(), before + 1);
        EXPECT_EQ(Row(good.nr, "VaN_Typ"), "1");
        for (const auto& o : e.Sesja->Objects())
            EXPECT_FALSE(o->IsPending()) << o->ClassName().toStdString();
    }
    EXPECT_EQ(Count("select count(*) from VatNag where VaN_Dokument in ('FV/BAD/DATE','FV/BAD/AMOUNT','FV/NO/KNT',"
                    "'P/24/05/001234','FV/WRONG/SELLER')"),
              0);
}

// The contractor found by the account must be the seller the invoice names
// by its tax id: of the payers of one shared account the seller is taken, and
// an account of one company on another company's invoice books nothing.
TEST_F(Pdf2VatEngineRun, TheSellerIsThePayerWithTheInvoicesTaxId)
{
    KmdData obcy;
    obcy.nr = "FV/OBCY/1";
    obcy.sellerNip = "PL7960003487";  // the bakery, which has no such account
    ASSERT_EQ(Run({Fixture("n3net.pdf"), Fixture("play.pdf"), Plik("obcy.pdf", BuildLayoutPdf({KmdPage(obcy)}))}),
              TPdf2VatEngine::Wynik::Zakonczono);
    // One account, five payers: each invoice on its own seller.
    EXPECT_EQ(Row(N3NetData().nr, "VaN_PodID").toLongLong(), KntId("N3NET"));
    EXPECT_EQ(Row(PlayData().nr, "VaN_PodID").toLongLong(), KntId("PLAY"));
    EXPECT_EQ(Count("select count(*) from VatNag where VaN_Dokument='FV/OBCY/1'"), 0);
    const QStringList err = memo.filter("ERR:");
    ASSERT_EQ(err.size(), 1) << memo.join('\n').toStdString();
    EXPECT_TRUE(err[0].contains("7960003487")) << err[0].toStdString();
    EXPECT_TRUE(err[0].contains("TELEKOM (NIP \"8990000000\")")) << err[0].toStdString();
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 2);
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 1);
    EXPECT_TRUE(e.Rozliczenie.ListaOdrzuconych()[0].Powod.contains("TELEKOM"));
    EXPECT_FALSE(e.Rozliczenie.Czyste());
}

// The seller is found among the contractors by the one rule of every import
// and must be a payer of the invoice's account: a tax id kept as a country
// and a number is the seller's; of two active holders of one tax id the VAT
// payer; a tax id held only by an inactive payer refuses the invoice naming it.
TEST_F(Pdf2VatEngineRun, TheSellerIsFoundByTheRuleOfEveryImport)
{
    QString konto0 = kKontoTelekom;
    konto0.remove(' ');
    auto s = erp::Login::Create(company.companyConnStr, company.operatorCode)->CreateSession();
    // A payer of TELEKOM's account, by its schedule.
    auto platnik = [&](const char* kod, const QString& kraj, const QString& nip) {
        auto k = s->CreateObject("CDN.Kontrahenci")->AddNew();
        k->Set("Akronim", kod);
        k->Set("Nazwa1", QString::fromLatin1(kod));
        erp::CallMethod(k->Get("NumerNIP"), "UstawNIP", {kraj, nip});
        s->Save();
        s->Db().Exec("insert into CDN.SchematPlatnosci (SPL_PodmiotTyp, SPL_PodmiotID, SPL_LiczbaPorz,"
                     " SPL_RachunekNr, SPL_RachunekNr0) values (1, ?, 1, ?, ?)",
                     {k->ID(), kKontoTelekom, konto0});
        return k->ID();
    };
    const qint64 obcy = platnik("OBCY-DE", "DE", "123456789");
    // N3NET is no VAT payer; a newer contractor of its tax id is one.
    s->Db().Exec("update CDN.Kontrahenci set Knt_PodatekVat = 0 where Knt_Kod = 'N3NET'");
    const qint64 n3netVat = platnik("N3NET-VAT", "", "8992766777");
    // The bakery's tax id, held only by an inactive payer of the account.
    const qint64 piekarnia = platnik("PIEKARNIA-STARA", "", "7960003487");
    s->Db().Exec("update CDN.Kontrahenci set Knt_Nieaktywny = 1 where Knt_KntId = ?", {piekarnia});
    struct Przypadek {
        const char* nr;
        QString nip;
        qint64 kontrahent;  // 0: refused
        QString odmowa;
    };
    const Przypadek przypadki[] = {
        {"FV/DE/1", "DE123456789", obcy, {}},
        {"FV/VAT/1", "PL8992766777", n3netVat, {}},
        {"FV/STARA/1", "PL7960003487", 0, "tylko nieaktywny kontrahent \"PIEKARNIA-STARA\""},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nr);
        KmdData d;
        d.nr = c.nr;
        d.sellerNip = c.nip;
        ASSERT_EQ(Run({Plik(QString(c.nr).replace('/', '_') + ".pdf", BuildLayoutPdf({KmdPage(d)}))}),
                  TPdf2VatEngine::Wynik::Zakonczono);
        EXPECT_EQ(Row(c.nr, "VaN_PodID").toLongLong(), c.kontrahent) << memo.join('\n').toStdString();
        if (c.kontrahent) {
            EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1) << memo.join('\n').toStdString();
        } else {
            ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 1);
            EXPECT_TRUE(e.Rozliczenie.ListaOdrzuconych()[0].Powod.contains(c.odmowa))
                << e.Rozliczenie.ListaOdrzuconych()[0].Powod.toStdString();
            EXPECT_EQ(memo.filter("ERR:").filter(c.odmowa).size(), 1) << memo.join('\n').toStdString();
        }
    }
}

// A second run books nothing and says so; the same bytes under another name
// are the same source; a changed file of the same invoice books nothing new;
// an entry the user deleted in the ERP is booked again.
TEST_F(Pdf2VatEngineRun, ASecondRunBooksNothingAndADeletedEntryComesAgain)
{
    const QStringList files = {Fixture("wsmwroc.pdf"), Fixture("kmd.pdf")};
    ASSERT_EQ(Run(files), TPdf2VatEngine::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 5);
    EXPECT_TRUE(e.Rozliczenie.Czyste()) << e.Rozliczenie.Linie().join('\n').toStdString();
    const int entries = Entries();

    ASSERT_EQ(Run(files), TPdf2VatEngine::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 0);
    EXPECT_EQ(e.Rozliczenie.JuzBylo(), 5);
    EXPECT_TRUE(e.Rozliczenie.Czyste());
    EXPECT_EQ(memo.filter("zaimportowano już").size(), 5) << memo.join('\n').toStdString();
    EXPECT_EQ(Entries(), entries);

    // The same bytes under another name.
    QFile kmd(Fixture("kmd.pdf"));
    ASSERT_TRUE(kmd.open(QIODevice::ReadOnly));
    ASSERT_EQ(Run({Plik("kopia faktury.pdf", kmd.readAll())}), TPdf2VatEngine::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.JuzBylo(), 1);
    EXPECT_EQ(Entries(), entries);

    // The same invoice in other bytes (another remark): its identity, not the file's.
    KmdData same;
    same.buyer1 = "Firma Testowa (kopia)";
    ASSERT_EQ(Run({Plik("kmd_inny.pdf", BuildLayoutPdf({KmdPage(same)}))}), TPdf2VatEngine::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 0);
    EXPECT_EQ(e.Rozliczenie.JuzBylo(), 1) << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.filter("jest już w rejestrze ZAKUP").size() == 1) << memo.join('\n').toStdString();
    EXPECT_EQ(Entries(), entries);

    // The user deletes one note in the ERP: that one, and only it, comes again.
    const qint64 id = Sql("select VaN_VaNID from VatNag where VaN_Dokument='12/2024'").toLongLong();
    ASSERT_GT(id, 0);
    // As the ERP deletes it: with its rate lines, payments and codes.
    Sql("delete from BnkZdarzenia where BZd_DokumentTyp = 2 and BZd_DokumentID=" + QString::number(id));
    Sql("delete from DokKodyJPKV7 where DKV7_ParentTyp = 2 and DKV7_ParentID=" + QString::number(id));
    Sql("delete from VatTab where VaT_VaNID=" + QString::number(id));
    Sql("delete from VatNag where VaN_VaNID=" + QString::number(id));
    ASSERT_EQ(Run(files), TPdf2VatEngine::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1);
    EXPECT_EQ(e.Rozliczenie.JuzBylo(), 4);
    EXPECT_EQ(Count("select count(*) from VatNag where VaN_Dokument='12/2024'"), 1);
    EXPECT_EQ(Entries(), entries);
}

// The same invoice (seller, number, issue date) met again with another
// gross is refused naming both amounts; the entry booked first stays alone.
TEST_F(Pdf2VatEngineRun, AnInvoiceMetAgainWithAnotherGrossIsRefused)
{
    ASSERT_EQ(Run({Plik("kmd.pdf", BuildLayoutPdf({KmdPage()}))}), TPdf2VatEngine::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1) << memo.join('\n').toStdString();
    KmdData inna;
    inna.rows[1] = {"", "Licencja roczna ", "/ Annual licence", "1", "300,00", "", "23%", "69,00", "369,00"};
    ASSERT_EQ(Run({Plik("kmd_zmieniona.pdf", BuildLayoutPdf({KmdPage(inna)}))}), TPdf2VatEngine::Wynik::Zakonczono);
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 0);
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 1) << memo.join('\n').toStdString();
    const QString powod = e.Rozliczenie.ListaOdrzuconych()[0].Powod;
    EXPECT_TRUE(powod.contains("brutto 369.00") && powod.contains("brutto 492.00")) << powod.toStdString();
    EXPECT_FALSE(e.Rozliczenie.Czyste());
    EXPECT_EQ(Count("select count(*) from VatNag where VaN_Dokument='" + KmdData().nr + "'"), 1);
    EXPECT_DOUBLE_EQ(Row(KmdData().nr, "VaN_RazemBrutto").toDouble(), 369.00);
}

TEST_F(Pdf2VatEngineRun, AmountsWithThousandsGroupsAreRead)
{
    N3NetData d;
    d.nr = "FV/GROUPS";
    d.rows = {{"1", "Usługa", "", "1", "1 234,50", "1 234,50", "23", "283,94", "1 518,44"},
              {"2", "Usługa 2", "", "1", QString("1") + QChar(0xA0) + "000,00", QString("1") + QChar(0xA0) + "000,00",
               "23", "230,00", "1 230,00"}};
    ASSERT_EQ(Run({Plik("groups.pdf", BuildLayoutPdf({N3NetPage(d)}))}), TPdf2VatEngine::Wynik::Zakonczono);
    ASSERT_EQ(e.BledyPrzebiegu(), 0) << memo.join('\n').toStdString();
    EXPECT_DOUBLE_EQ(Row(d.nr, "VaN_RazemNetto").toDouble(), 2234.50);
    EXPECT_DOUBLE_EQ(Row(d.nr, "VaN_RazemVAT").toDouble(), 513.94);
}

TEST_F(Pdf2VatEngineRun, DatesAsPrintedAndFileNamesOutsideTheCodePage)
{
    N3NetData n;
    n.nr = "FV/DATES/N3";
    n.dataWys = "31.05.2024";
    n.dataSprz = "30.05.2024";
    WsMWrocData w;
    w.nr = "WS/DATES";
    w.date = "01.03.2024";
    w.due = "15.03.2024";
    // A name Windows-1250 cannot write still opens.
    ASSERT_EQ(Run({Plik(QString::fromUtf8("faktura_日本_ŁÓDŹ.pdf"), BuildLayoutPdf({N3NetPage(n)})),
                   Plik("ws.pdf", BuildLayoutPdf({WsMWrocPage(w)}))}),
              TPdf2VatEngine::Wynik::Zakonczono);
    ASSERT_EQ(e.BledyPrzebiegu(), 0) << memo.join('\n').toStdString();
    EXPECT_EQ(Row(n.nr, "date(VaN_DataWys)"), "2024-05-31");
    EXPECT_EQ(Row(n.nr, "date(VaN_DataOpe)"), "2024-05-30");
    EXPECT_EQ(Row(w.nr, "date(VaN_DataWys)"), "2024-03-01");
    EXPECT_EQ(Row(w.nr, "date(VaN_Termin)"), "2024-03-15");
}

TEST_F(Pdf2VatEngineRun, TwelveDocumentsRenewTheSessionOnceAfterTheEleventh)
{
    QStringList files;
    for (int i = 1; i <= 12; ++i) {
        PlayData d;
        d.nr = QString("F/RENEW/%1").arg(i);
        files << Plik(QString("play%1.pdf").arg(i), BuildLayoutPdf({PlayPage(d)}));
    }
    QList<std::shared_ptr<erp::Session>> sessions;  // held, so no address is reused
    e.OnMemo = [&](const QString& l) {
        memo << l;
        if (l.startsWith("  Importowano zapis: ") && (sessions.isEmpty() || sessions.last() != e.Sesja))
            sessions << e.Sesja;
    };
    ASSERT_EQ(Run(files), TPdf2VatEngine::Wynik::Zakonczono);
    EXPECT_EQ(Count("select count(*) from VatNag where VaN_Dokument like 'F/RENEW/%'"), 12);
    EXPECT_EQ(memo.filter("  Importowano zapis: ").size(), 12);
    EXPECT_EQ(sessions.size(), 2) << "one renewal";
    EXPECT_EQ(e.DocsSinceSave, 1);
}

TEST_F(Pdf2VatEngineRun, BlockedImportReadsTheFilesAndEntersNothing)
{
    e.DoNotImport = true;
    ASSERT_EQ(Run({Fixture("n3net.pdf"), Fixture("play.pdf")}), TPdf2VatEngine::Wynik::Zakonczono);
    EXPECT_EQ(memo.filter("Zablokowano import do Optimy!").size(), 2);
    EXPECT_TRUE(memo.filter("Rozpoznano").isEmpty());
    EXPECT_EQ(Entries(), 0);
    ASSERT_TRUE(e.CurrentPdf);
    EXPECT_EQ(QFileInfo(e.CurrentFile).fileName(), "play.pdf");
}

TEST_F(Pdf2VatEngineRun, UnknownLayoutsListPageOneAndDumpItWhenAsked)
{
    // cairo writes the Play invoice as one text block: no parser takes it.
    ASSERT_EQ(Run({Fixture("play_cairo.pdf")}), TPdf2VatEngine::Wynik::Zakonczono);
    EXPECT_TRUE(memo.contains("ERR: Dokumentu NIE rozpoznano!"));
    EXPECT_EQ(Entries(), 0);

    // The listing asked for by hand, into the dump files named after the file read.
    memo.clear();
    e.ShowData(*e.CurrentPdf, 1, true, QFileInfo(e.CurrentFile).fileName(), true, false, 0, false, false, false);
    const QString log = QDir(LogDir).filePath("play_cairo.pdf_p001.log");
    const QString deb = QDir(LogDir).filePath("play_cairo.pdf_p001deb.log");
    QFile f(log), g(deb);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log.toStdString();
    ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << deb.toStdString();
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("idx, btIdx, a, b, c, d, x, y, dx, dy, txt\r\n"));
    EXPECT_TRUE(text.contains("btIdx, x, y, txt\r\n"));
    const QStringList runs = memo.filter(QRegularExpression("^\\d+, .*\"$"));
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_TRUE(text.contains(runs.first() + "\r\n"));
    const QString debText = QString::fromUtf8(g.readAll());
    EXPECT_TRUE(debText.startsWith("[si], idx, btIdx, a, b, c, d, x, y, dx, dy, txt\r\n"));
    EXPECT_TRUE(debText.contains("Tm={") || debText.contains(" Tm=")) << debText.left(400).toStdString();
}

TEST_F(Pdf2VatEngineRun, AnUnknownPageOfManyRunsIsListedUpToALimit)
{
    LPage page;
    for (int i = 0; i < 5200; ++i)
        page << LBlock{{double(20 + (i % 50) * 10), double(800 - (i / 50) * 7), QString::number(i)}};
    ASSERT_EQ(Run({Plik("many.pdf", BuildLayoutPdf({page}))}), TPdf2VatEngine::Wynik::Zakonczono);
    EXPECT_TRUE(memo.contains("ERR: Dokumentu NIE rozpoznano!"));
    EXPECT_EQ(memo.filter(QRegularExpression("^\\d+, .*\"$")).size(), 2 * 5000);
    EXPECT_EQ(memo.filter("Pominięto kolejnych 200 ").size(), 2);
}

TEST_F(Pdf2VatEngineRun, DatesReadWhateverTheLocale)
{
    QDate d;
    EXPECT_TRUE(TPdf2VatEngine::CzytajDate("2024-05-31", d));
    EXPECT_EQ(d, QDate(2024, 5, 31));
    EXPECT_TRUE(TPdf2VatEngine::CzytajDate("2024-5-3", d));
    EXPECT_EQ(d, QDate(2024, 5, 3));
    EXPECT_FALSE(TPdf2VatEngine::CzytajDate("", d));
    EXPECT_FALSE(TPdf2VatEngine::CzytajDate("2024-13-01", d));
    EXPECT_FALSE(TPdf2VatEngine::CzytajDate("31 maja", d));
}

// Twins: two notes or invoices that share a number, a day and a gross and
// differ in what makes them two (the seller, the issue day) are two entries,
// each booked once; the same files again book nothing and say so.
TEST_F(Pdf2VatEngineRun, TwinsOfOneNumberAreBookedApartAndFoundAgain)
{
    // A second housing community, with an account of its own.
    {
        auto s = erp::Login::Create(company.companyConnStr, company.operatorCode)->CreateSession();
        auto k = s->CreateObject("CDN.Kontrahenci")->AddNew();
        k->Set("Akronim", "WSPOLNOTA2");
        k->Set("Nazwa1", QStringLiteral("Wspólnota Mieszkaniowa ul. Lipowa 3"));
        k->Set("NipE", "5260250995");
        k->Set("RachunekNr", "98 7654 3210 9876 5432 1098 7654");
        s->Save();
    }
    WsMWrocData rozana;
    rozana.nr = "7/2024";
    WsMWrocData lipowa = rozana;
    lipowa.name = QStringLiteral("Wspólnota Mieszkaniowa ul. Lipowa 3");
    lipowa.nip = "526-025-09-95";
    lipowa.account = "98 7654 3210 9876 5432 1098 7654";
    KmdData maj;
    maj.nr = "FV/TWIN/1";
    KmdData czerwiec = maj;
    czerwiec.dataWys = czerwiec.dataSprz = "30.06.2024";
    struct Przypadek {
        const char* nazwa;
        QString numer;
        QStringList pliki;
        QStringList wpisy;  // "seller's code|issue day|gross" of the entries of that number
    };
    const QList<Przypadek> przypadki = {
        {"two communities' notes on two pages of one file", "7/2024",
         {Plik("noty.pdf", BuildLayoutPdf({WsMWrocPage(rozana), WsMWrocPage(lipowa)}))},
         {"WSPOLNOTA|2024-03-01|250.00", "WSPOLNOTA2|2024-03-01|250.00"}},
        {"one seller's invoices of one number and two issue days", "FV/TWIN/1",
         {Plik("maj.pdf", BuildLayoutPdf({KmdPage(maj)})), Plik("czerwiec.pdf", BuildLayoutPdf({KmdPage(czerwiec)}))},
         {"TELEKOM|2024-05-31|369.00", "TELEKOM|2024-06-30|369.00"}},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        auto wpisy = [&] {
            QStringList l;
            const int n = Count("select count(*) from VatNag where VaN_Dokument = '" + c.numer + "'");
            for (int i = 0; i < n; ++i)
                l << Sql("select k.Knt_Kod || '|' || substr(v.VaN_DataWys, 1, 10) || '|' || printf('%.2f', "
                         "v.VaN_RazemBrutto) from VatNag v join Kontrahenci k on k.Knt_KntId = v.VaN_PodID where "
                         "v.VaN_Dokument = '" + c.numer + "' order by k.Knt_Kod, v.VaN_DataWys limit 1 offset " +
                         QString::number(i))
                         .toString();
            return l;
        };
        ASSERT_EQ(Run(c.pliki), TPdf2VatEngine::Wynik::Zakonczono);
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 2) << memo.join('\n').toStdString();
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), 0) << memo.join('\n').toStdString();
        EXPECT_EQ(wpisy(), c.wpisy);
        ASSERT_EQ(Run(c.pliki), TPdf2VatEngine::Wynik::Zakonczono);
        EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 0) << memo.join('\n').toStdString();
        EXPECT_EQ(e.Rozliczenie.JuzBylo(), 2) << memo.join('\n').toStdString();
        EXPECT_EQ(wpisy(), c.wpisy);
    }
}

}  // namespace
