// Two postings or posting lines of the hotel and production imports that
// share what a careless key shares (an invoice or document number, a day, an
// account and amount) and differ in what makes them two (another day,
// another guest, another kind of document, another file's content) are both
// booked; the same files again book nothing and count each record once as
// already there. On a company database made by the ERP stand-in.
#include "cash/postings/clhffix.h"
#include "cash/postings/did2uv.h"
#include "cash/postings/proxml2ks.h"
#include "common/importyplikow.h"
#include "tests/cash/postings/dekret_fixture.h"

#include <QDir>
#include <functional>

using namespace dekrettest;

namespace {

QString Gl(const QString& konto, const QString& dzien, const QString& kwota, const QString& opis)
{
    return konto.leftJustified(6) + " 000000 " + dzien + " " + kwota.rightJustified(16) + " " + opis.leftJustified(25);
}

QStringList Xml(const QString& id, const QString& kwota, const QString& data)
{
    return {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
            "<Documents><Document><Id>" + id + "</Id><Type>RW</Type><Number>N-" + id + "</Number><CreateDate>" + data +
                "</CreateDate><Group>PRO</Group><FixedValue>" + kwota + "</FixedValue><Description>Wyrób " + id +
                "</Description></Document></Documents>"};
}

const QString kNaglowek = "TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP";

class PostingTwins : public DekretTest {
protected:
    void SetUp() override
    {
        DekretTest::SetUp();
        Wire(c.Dekret);
        Wire(d.Dekret);
        Wire(x.Dekret);
        c.NowaSesja = [this] { return erp::ObjectPtr(login->CreateSession()); };
        d.NowaSesja = c.NowaSesja;
        x.NowaSesja = c.NowaSesja;
        x.sciezka_xml = data.path() + "/xml";
        x.sciezka_csv = data.path() + "/csv";
        QDir().mkpath(x.sciezka_xml);
        // A second guest of the hotel system with its dictionary account.
        Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Ean) values"
             " (1, 'GOSC-2', 'Drugi Gość', '10000002')");
        Exec("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa, Acc_ParId, Acc_SlownikTyp, Acc_SlownikId)"
             " select Acc_OObId, '201-3', 'Drugi Gość', Acc_AccId, 1, (select Knt_KntId from CDN.Kontrahenci where"
             " Knt_Kod = 'GOSC-2') from CDN.Konta where Acc_Numer = '201'");
    }
    // The import a file's name calls for, with its account.
    TRozliczenieImportu Importuj(const QString& sciezka)
    {
        const QString n = QFileInfo(sciezka).fileName();
        if (n.endsWith(".xml")) {
            // Into the watched folder, as the production system leaves it.
            const QString cel = x.sciezka_xml + "/" + n;
            QFile::remove(cel);
            EXPECT_TRUE(QFile::copy(sciezka, cel));
            x.Dekret.Rozliczenie.Wyczysc();
            x.Odswiez();
            x.Importuj();
            return x.Dekret.Rozliczenie;
        }
        if (n.startsWith("2")) {
            d.Dekret.Rozliczenie.Wyczysc();
            d.PrzetwarzajWybrany(sciezka);
            return d.Dekret.Rozliczenie;
        }
        c.Dekret.Rozliczenie.Wyczysc();
        if (n.endsWith(".hd"))
            c.ImportujPlikHd(sciezka);
        else
            c.PrzetwarzajPlik(sciezka);
        return c.Dekret.Rozliczenie;
    }
    TClhfFix c;
    TDid2Uv d;
    TProXML2KsEngine x;
};

// Each case: the files imported one after another (each with what it must
// book and find already there), and the postings and their lines' total then
// in the company; every file run once more books nothing.
TEST_F(PostingTwins, EveryPostingImportBooksBothTwinsAndARerunNothing)
{
    struct Plik {
        QString nazwa;
        QStringList linie;
        int ksiegowane;
        int juzByly;
    };
    struct Przypadek {
        const char* nazwa;
        QList<Plik> pliki;
        int dekrety;
        double suma;  // of every posting line
    };
    const QList<Przypadek> przypadki = {
        {"CLHF: one invoice number in the files of two days",
         {{"clhf20250131.txt", {ClhfLine("10000001", "FV/1/2025", "20250131", "100.00")}, 1, 0},
          {"clhf20250201.txt", {ClhfLine("10000001", "FV/1/2025", "20250201", "100.00")}, 1, 0}},
         2,
         400},
        {"CLHF: one invoice number and day, two guests",
         {{"clhf20250131.txt", {ClhfLine("10000001", "FV/1/2025", "20250131", "100.00")}, 1, 0},
          {"clhf20250131_2.txt", {ClhfLine("10000002", "FV/1/2025", "20250131", "100.00")}, 1, 0}},
         2,
         400},
        {"GL: one entry of one account, amount and text on two days",
         {{"gl20250131.txt", {Gl("700-01", "20250131", "40.00", "nocleg")}, 1, 0},
          {"gl20250201.txt", {Gl("700-01", "20250201", "40.00", "nocleg")}, 1, 0}},
         2,
         160},
        {"GL: one day's entry on two accounts",
         {{"gl20250131.txt", {Gl("700-01", "20250131", "40.00", "nocleg")}, 1, 0},
          {"gl20250131_2.txt", {Gl("700-02", "20250131", "40.00", "nocleg")}, 1, 0}},
         2,
         160},
        {"Posting files: one document name, two postings",
         {{"reczny1.hd", {"gl20250131", "700-01,,10.00,a,,0.0000,0.00,", ",221,10.00,b,,0.0000,0.00,"}, 1, 0},
          {"reczny2.hd", {"gl20250131", "700-01,,12.00,a,,0.0000,0.00,", ",221,12.00,b,,0.0000,0.00,"}, 1, 0}},
         2,
         44},
        {"Posting files: one posting saved again with blanks, its lines reordered, under another name",
         {{"reczny.hd", {"gl20250131", "700-01,,10.00,a,,0.0000,0.00,", ",221,10.00,b,,0.0000,0.00,"}, 1, 0},
          {"reczny kopia.hd", {"gl20250131", ", 221, 10.00, b, , 0.0000, 0.00,", "700-01, , 10.00, a, , 0.0000, 0.00,"}, 0, 1}},
         1,
         20},
        {"Production TXT: an issue and a receipt of one number and day",
         {{"250131_ABCD_a.txt", {kNaglowek, "RWS,M1,10.00,kg,Surowiec,D/1,2025-01-31,ZL/1,R"}, 1, 0},
          {"250131_ABCD_b.txt", {kNaglowek, "PWP,M2,10.00,szt,Wyrob,D/1,2025-01-31,ZL/1,P"}, 1, 0},
          {"250131_ABCD_c.txt",
           {kNaglowek, "RWS,M1,10.00,kg,Surowiec,D/1,2025-01-31,ZL/1,R", "PWP,M2,10.00,szt,Wyrob,D/1,2025-01-31,ZL/1,P"},
           0,
           2}},
         2,
         20},
        {"Production TXT: one number on two days",
         {{"250131_ABCD_a.txt", {kNaglowek, "RWS,M1,10.00,kg,Surowiec,D/1,2025-01-31,ZL/1,R"}, 1, 0},
          {"250201_ABCD_a.txt", {kNaglowek, "RWS,M1,10.00,kg,Surowiec,D/1,2025-02-01,ZL/1,R"}, 1, 0}},
         2,
         20},
        {"Production XML: one document id in the files of two days",
         {{"prod1.xml", Xml("A1", "10.00", "2025-01-31T08:00:00"), 1, 0},
          {"prod2.xml", Xml("A1", "10.00", "2025-02-01T08:00:00"), 1, 0}},
         2,
         20},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const QString folder = "t" + QString::number(&p - przypadki.data());
        QStringList sciezki;
        for (const Plik& f : p.pliki) {
            SCOPED_TRACE(f.nazwa.toStdString());
            if (f.nazwa.endsWith(".xml"))
                Write("csv/" + QFileInfo(f.nazwa).completeBaseName() + ".csv", {"A1,0"});
            sciezki << Write(folder + "/" + f.nazwa, f.linie);
            const TRozliczenieImportu r = Importuj(sciezki.last());
            const std::string konto = r.Linie().join('\n').toStdString() + "\n" + log.join('\n').toStdString();
            EXPECT_EQ(r.Zaksiegowane(), f.ksiegowane) << konto;
            EXPECT_EQ(r.JuzBylo(), f.juzByly) << konto;
            EXPECT_TRUE(r.Czyste()) << konto;
        }
        EXPECT_EQ(Postings(), p.dekrety);
        EXPECT_DOUBLE_EQ(Scalar("select coalesce(sum(DeE_Kwota), 0) from CDN.DekretyElem").toDouble(), p.suma);
        for (int i = 0; i < p.pliki.size(); ++i) {
            SCOPED_TRACE("again " + p.pliki[i].nazwa.toStdString());
            const TRozliczenieImportu r = Importuj(sciezki[i]);
            EXPECT_EQ(r.Zaksiegowane(), 0) << r.Linie().join('\n').toStdString();
            EXPECT_EQ(r.JuzBylo(), p.pliki[i].ksiegowane + p.pliki[i].juzByly) << r.Linie().join('\n').toStdString();
        }
        EXPECT_EQ(Postings(), p.dekrety);
        Exec("delete from CDN.DekretyElem");
        Exec("delete from CDN.DekretyNag");
        Exec("delete from CDN.QZ_ImportyPlikow");
    }
}

// A production document booked by an earlier version is known by its number
// and day alone: it is still found (its file, or its own row in another
// file, books nothing), and the receipt of the same number and day it was
// once taken for is booked.
TEST_F(PostingTwins, ProductionDocumentsKeepTheIdentityEarlierVersionsStored)
{
    const QString rws = "RWS,M1,10.00,kg,Surowiec,D/1,2025-01-31,ZL/1,R";
    const QString pwp = "PWP,M2,10.00,szt,Wyrob,D/1,2025-01-31,ZL/1,P";
    const QString a = Write("p/250131_ABCD_a.txt", {kNaglowek, rws});
    EXPECT_EQ(Importuj(a).Zaksiegowane(), 1) << log.join('\n').toStdString();
    // What an earlier version recorded: the document by its number and day,
    // no record of the file.
    Exec("delete from CDN.QZ_ImportyPlikow where QIP_Nazwa = '250131_ABCD_a.txt'");
    const TTozsamoscPliku dawny = TozsamoscZrodla("dokument produkcji D/1 z dnia 2025-01-31");
    Exec("update CDN.QZ_ImportyPlikow set QIP_Nazwa = '" + dawny.Nazwa + "', QIP_Skrot = '" + dawny.Skrot +
         "' where QIP_Nazwa = 'dokument produkcji RWS D/1 z dnia 2025-01-31'");
    ASSERT_EQ(Scalar("select count(*) from CDN.QZ_ImportyPlikow").toInt(), 1);

    TRozliczenieImportu r = Importuj(a);
    EXPECT_EQ(r.Zaksiegowane(), 0) << r.Linie().join('\n').toStdString();
    EXPECT_EQ(r.JuzBylo(), 1);
    r = Importuj(Write("p/250131_ABCD_b.txt", {kNaglowek, pwp, rws}));
    EXPECT_EQ(r.Zaksiegowane(), 1) << r.Linie().join('\n').toStdString();
    EXPECT_EQ(r.JuzBylo(), 1) << r.Linie().join('\n').toStdString();
    EXPECT_EQ(Postings(), 2);
    EXPECT_EQ(Lines("D/1").size(), 2);
    EXPECT_DOUBLE_EQ(Scalar("select sum(DeE_Kwota) from CDN.DekretyElem").toDouble(), 20.0);
}

// A production XML document is known by itself, whatever file carries it:
// the documents of a file booked before, exported again with one document
// more, book only that one (the account says the posting lacks the others);
// one of them exported again with another amount refuses the file, naming
// the document and both amounts, and books nothing.
TEST_F(PostingTwins, ProductionXmlDocumentsAreKnownByThemselvesInAnyFile)
{
    auto dokument = [](const QString& id, const QString& kwota) {
        return "<Document><Id>" + id + "</Id><Type>RW</Type><Number>N-" + id +
               "</Number><CreateDate>2025-01-31T08:00:00</CreateDate><Group>PRO</Group><FixedValue>" + kwota +
               "</FixedValue><Description>Wyrób " + id + "</Description></Document>";
    };
    auto plik = [&](const QString& nazwa, const QStringList& dokumenty) {
        Write("csv/" + QFileInfo(nazwa).completeBaseName() + ".csv", {"A1,0", "A2,0"});
        return Write("xml-zrodla/" + nazwa, {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
                                             "<Documents>" + dokumenty.join("\r\n  ") + "</Documents>"});
    };
    struct Przypadek {
        const char* nazwa;
        QStringList drugi;  // the second export, after {A1 10.00}
        int ksiegowane, zmienione, odrzucone;
        double suma;  // of every posting line after both
        QString powod;
    };
    const QList<Przypadek> przypadki = {
        {"one document more", {dokument("A1", "10.00"), dokument("A2", "7.50")}, 1, 1, 0, 17.5, QString()},
        {"the document with another amount", {dokument("A1", "12.00"), dokument("A2", "7.50")}, 0, 0, 1, 10,
         "dokument N-A1 z pliku b.xml: zaimportowany"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        ASSERT_EQ(Importuj(plik("a.xml", {dokument("A1", "10.00")})).Zaksiegowane(), 1) << log.join('\n').toStdString();
        const TRozliczenieImportu r = Importuj(plik("b.xml", p.drugi));
        const QString konto = r.Linie().join('\n');
        EXPECT_EQ(r.Zaksiegowane(), p.ksiegowane) << konto.toStdString();
        EXPECT_EQ(r.Zmienione(), p.zmienione) << konto.toStdString();
        EXPECT_EQ(r.Odrzucone(), p.odrzucone) << konto.toStdString();
        EXPECT_EQ(r.JuzBylo(), 0) << konto.toStdString();
        if (!p.powod.isEmpty()) {
            EXPECT_TRUE(konto.contains(p.powod)) << konto.toStdString();
            EXPECT_TRUE(konto.contains("kwota 10.00") && konto.contains("kwota 12.00")) << konto.toStdString();
        }
        EXPECT_DOUBLE_EQ(Scalar("select coalesce(sum(DeE_Kwota), 0) from CDN.DekretyElem").toDouble(), p.suma);
        Exec("delete from CDN.DekretyElem");
        Exec("delete from CDN.DekretyNag");
        Exec("delete from CDN.QZ_ImportyPlikow");
    }
}

}  // namespace

// A file booked, then its accounting year closed: the same file again finds
// every record already there and refuses nothing; a record of the file that
// is new is refused naming the closed year, and what was booked stays
// already there beside it.
TEST_F(PostingTwins, ARecordBookedBeforeStaysThereWhenItsYearIsClosed)
{
    struct Przypadek {
        const char* nazwa;
        QString plik;
        QStringList linie;
        QString plikNowy;  // the file again with a record more
        QStringList linieNowe;
        // A posting file is one record: the posting as a whole.
        int juzByly;   // records already there in the file run again
        int obokNowego;  // records already there in the file with a new record
    };
    const QList<Przypadek> przypadki = {
        {"CLHF", "clhf20250131.txt", {ClhfLine("10000001", "FV/1/2025", "20250131", "100.00")},
         "clhf20250131_2.txt",
         {ClhfLine("10000001", "FV/1/2025", "20250131", "100.00"), ClhfLine("10000002", "FV/2/2025", "20250131", "50.00")},
         1, 1},
        {"GL", "gl20250131.txt", {Gl("700-01", "20250131", "40.00", "nocleg")}, "gl20250131_2.txt",
         {Gl("700-01", "20250131", "40.00", "nocleg"), Gl("700-02", "20250131", "30.00", "nocleg")}, 1, 1},
        {"posting file", "reczny.hd", {"gl20250131", "700-01,,10.00,a,,0.0000,0.00,", ",221,10.00,b,,0.0000,0.00,"},
         "reczny2.hd",
         {"gl20250131", "700-01,,10.00,a,,0.0000,0.00,", ",221,10.00,b,,0.0000,0.00,", "700-02,,5.00,c,,0.0000,0.00,",
          ",221,5.00,d,,0.0000,0.00,"},
         1, 0},
        {"production TXT", "250131_ABCD_a.txt", {kNaglowek, "RWS,M1,10.00,kg,Surowiec,D/1,2025-01-31,ZL/1,R"},
         "250131_ABCD_b.txt",
         {kNaglowek, "RWS,M1,10.00,kg,Surowiec,D/1,2025-01-31,ZL/1,R", "PWP,M2,10.00,szt,Wyrob,D/2,2025-01-31,ZL/1,P"},
         1, 1},
        {"production XML", "prod1.xml", Xml("A1", "10.00", "2025-01-31T08:00:00"), "prod2.xml",
         Xml("A2", "10.00", "2025-01-31T08:00:00"), 1, 0},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const QString folder = "z" + QString::number(&p - przypadki.data());
        Exec("update CDN.OkresyObrach set OOb_Zamkniety = 0");
        for (const QString& n : {p.plik, p.plikNowy})
            if (n.endsWith(".xml"))
                Write("csv/" + QFileInfo(n).completeBaseName() + ".csv", {"A1,0", "A2,0"});
        const QString plik = Write(folder + "/" + p.plik, p.linie);
        TRozliczenieImportu r = Importuj(plik);
        ASSERT_EQ(r.Zaksiegowane(), 1) << r.Linie().join('\n').toStdString();
        const int dekrety = Postings();
        Exec("update CDN.OkresyObrach set OOb_Zamkniety = 1");
        r = Importuj(plik);
        std::string konto = r.Linie().join('\n').toStdString() + "\n" + log.join('\n').toStdString();
        EXPECT_EQ(r.JuzBylo(), p.juzByly) << konto;
        EXPECT_EQ(r.Odrzucone(), 0) << konto;
        EXPECT_TRUE(r.Czyste()) << konto;
        r = Importuj(Write(folder + "/" + p.plikNowy, p.linieNowe));
        konto = r.Linie().join('\n').toStdString() + "\n" + log.join('\n').toStdString();
        EXPECT_EQ(r.Zaksiegowane(), 0) << konto;
        EXPECT_EQ(r.JuzBylo(), p.obokNowego) << konto;
        ASSERT_GE(r.Odrzucone(), 1) << konto;
        EXPECT_TRUE(std::all_of(r.ListaOdrzuconych().cbegin(), r.ListaOdrzuconych().cend(),
                                [](const TRozliczenieImportu::Pozycja& o) {
                                    return o.Powod.contains("okres obrachunkowy 2025 jest zamknięty");
                                }))
            << konto;
        EXPECT_EQ(Postings(), dekrety);
        Exec("delete from CDN.DekretyElem");
        Exec("delete from CDN.DekretyNag");
        Exec("delete from CDN.QZ_ImportyPlikow");
    }
}
