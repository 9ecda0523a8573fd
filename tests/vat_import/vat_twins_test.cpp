// Twins: two documents of one number and one issue day and gross, of two
// parties the company does not know, are two documents in every VAT register
// import, also where they land on the contractor without data (the import
// makes no contractor, or cannot make one): each entry keeps its own tax id,
// both are booked, and a second run finds both. Never "already there" for a
// document that was never booked, also when another import booked its twin.
// On a company database made by the ERP stand-in.
#include "platform/db/adodataset.h"
#include "tests/support/companyrules.h"
#include "tests/vat_import/epp_support.h"
#include "tests/vat_import/dbfwrite.h"
#include "tests/vat_import/vatimport_runs.h"
#include "vat_import/dbf2vat.h"
#include "vat_import/softmedica.h"
#include "vat_import/xls2vk.h"

#include <QProcess>
#include <functional>

namespace {

// The two parties: tax ids the company has no contractor for, and whose
// codes ("VAT" + tax id) other contractors hold, so that an import that
// makes the missing contractor cannot, and books on the one without data.
const QString kNipA = QStringLiteral("5213003700");
const QString kNipB = QStringLiteral("7777777777");

QString SoftMedica(const QString& numer, const QString& nip)
{
    return "<ZAPIS><TYP>Faktura</TYP><PODMIOT>KLIENT</PODMIOT><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA>"
           "<DATA_SPRZEDAZY>2024-03-20</DATA_SPRZEDAZY><TERMIN>2024-04-03</TERMIN>"
           "<FORMA_PLATNOSCI>gotówka</FORMA_PLATNOSCI><NIP_KRAJ></NIP_KRAJ><NIP>" + nip +
           "</NIP><NAZWA1>Klient " + nip + "</NAZWA1><NUMER>" + numer + "</NUMER><MIASTO>Łódź</MIASTO>"
           "<POZYCJE><POZYCJA><STAWKA_VAT>23</STAWKA_VAT><STATUS_VAT>opodatkowana</STATUS_VAT>"
           "<RODZAJ_SPRZEDAZY>usługi</RODZAJ_SPRZEDAZY><NETTO>100.00</NETTO><NETTO_SYS>100.00</NETTO_SYS>"
           "<VAT>23.00</VAT><VAT_SYS>23.00</VAT_SYS></POZYCJA></POZYCJE></ZAPIS>";
}

QByteArray SoftMedicaPlik(const QStringList& zapisy)
{
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EKSPORT><REJESTR_SPRZEDAZY_VAT><REJESTR>SPRZEDAŻ</REJESTR>"
            "<ZAPISY>" + zapisy.join(QString()) + "</ZAPISY></REJESTR_SPRZEDAZY_VAT></EKSPORT>\n")
        .toUtf8();
}

QStringList SoftMedicaStary(const QString& numer, const QString& nip)
{
    return {"<REJESTR_SPRZEDAZY_VAT>",
            "<REJESTR>SPRZEDAŻ</REJESTR>",
            "<DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA>",
            "<DATA_SPRZEDAZY>2024-03-20</DATA_SPRZEDAZY>",
            "<TERMIN>2024-03-27</TERMIN>",
            "<FORMA_PLATNOSCI>przelew</FORMA_PLATNOSCI>",
            "<NIP>" + nip + "</NIP>",
            "<NAZWA1>Klient " + nip + "</NAZWA1>",
            "<NUMER>" + numer + "</NUMER>",
            "<POZYCJE><POZYCJA><KATEGORIA_POS>Badania</KATEGORIA_POS><STAWKA_VAT>23</STAWKA_VAT>"
            "<STATUS_VAT>opodatkowana</STATUS_VAT><NETTO>100.00</NETTO><NETTO_SYS>100.00</NETTO_SYS>"
            "<VAT>23.00</VAT><VAT_SYS>23.00</VAT_SYS></POZYCJA></POZYCJE>",
            "</REJESTR_SPRZEDAZY_VAT>"};
}

QString Petrax(const QString& numer, const QString& nip)
{
    return "<DOKUMENT><NAGLOWEK><TYP_DOKUMENTU>Faktura</TYP_DOKUMENTU><PLATNIK><KOD>K" + nip + "</KOD><NIP>" + nip +
           "</NIP></PLATNIK><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA><DATA_OPERACJI>2024-03-20</DATA_OPERACJI>"
           "<PLATNOSC_DOKUMENTU><FORMA_PLATNOSCI>Przelew</FORMA_PLATNOSCI></PLATNOSC_DOKUMENTU><NUMER_PELNY>" +
           numer + "</NUMER_PELNY><KWOTY><RAZEM_NETTO>100.00</RAZEM_NETTO></KWOTY></NAGLOWEK><POZYCJE><POZYCJA>"
           "<STAWKA_VAT><STAWKA>23</STAWKA><FLAGA>0</FLAGA></STAWKA_VAT><WARTOSC_NETTO>100.00</WARTOSC_NETTO>"
           "<WARTOSC_BRUTTO>123.00</WARTOSC_BRUTTO></POZYCJA></POZYCJE></DOKUMENT>\n";
}

QByteArray PetraxPlik(const QStringList& dokumenty)
{
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n" + dokumenty.join(QString()) + "</ROOT>\n").toUtf8();
}

QByteArray WfMagPlik(const QString& numer)
{
    auto dok = [&](int platnik) {
        return "<DOKUMENT><NAGLOWEK_DOKUMENTU><NUMER>" + numer + "</NUMER><ID_PLATNIKA>" + QString::number(platnik) +
               "</ID_PLATNIKA><DATY><DATA_WYSTAWIENIA>80000</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>80000</DATA_SPRZEDAZY>"
               "<TERMIN_PLATNOSCI>80014</TERMIN_PLATNOSCI></DATY><FORMA_PLATNOSCI>gotówka</FORMA_PLATNOSCI>"
               "<ZAKUP_SPRZEDAZ>S</ZAKUP_SPRZEDAZ><WARTOSCI_NAGLOWKA><NETTO_SPRZEDAZY>100.00</NETTO_SPRZEDAZY>"
               "</WARTOSCI_NAGLOWKA></NAGLOWEK_DOKUMENTU><POZYCJE_DOKUMENTU><POZYCJA><KOD_VAT>23</KOD_VAT>"
               "<WARTOSCI_POZYCJI><WARTOSC_NETTO>100.00</WARTOSC_NETTO><WARTOSC_BRUTTO>123.00</WARTOSC_BRUTTO>"
               "</WARTOSCI_POZYCJI></POZYCJA></POZYCJE_DOKUMENTU></DOKUMENT>";
    };
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MAGIK_EKSPORT><KARTOTEKA_KONTRAHENTOW>"
            "<KONTRAHENT><ID_KONTRAHENTA>6</ID_KONTRAHENTA><NAZWA>A</NAZWA><NIP>" + kNipA + "</NIP></KONTRAHENT>"
            "<KONTRAHENT><ID_KONTRAHENTA>7</ID_KONTRAHENTA><NAZWA>B</NAZWA><NIP>" + kNipB + "</NIP></KONTRAHENT>"
            "</KARTOTEKA_KONTRAHENTOW><DOKUMENTY>" + dok(6) + dok(7) + "</DOKUMENTY></MAGIK_EKSPORT>")
        .toUtf8();
}

// A VAT_R line of the source register "S1": one 23 % group of 100.00 + 23.00
// (field 13, the contractor's code of MC lines, "0": no contractor).
QByteArray VatR(const QByteArray& numer, const QString& nip)
{
    QList<QByteArray> f;
    for (int i = 1; i <= 60; ++i)
        f << "0";
    f[1] = "S1";
    f[2] = f[3] = f[38] = "25/03/01";
    f[5] = numer;
    f[13] = "Firma " + nip.toUtf8();
    f[18] = nip.toUtf8();
    f[37] = "3";
    f << "2" << "23.00" << "100.00" << "23.00";
    return f.join(',');
}

dbfwrite::Record Dbf(const QString& numer, const QString& nip)
{
    dbfwrite::Record r;
    r.values = {{"TYPD", "FZV"},   {"NDOK", numer},   {"DTA2", "20250305"}, {"DTA4", "20250319"},
                {"NIPK", nip},     {"NZWK", "Firma"}, {"ADRK", "Ulica 1"},  {"KODP", "90-001"},
                {"P51", "100.00"}, {"P61", "23.00"},  {"P12", "100.00"},    {"P13", "23.00"},
                {"P11", "123.00"}};
    for (const char* p : {"P52", "P62", "P53", "P63", "P04", "P09", "P05", "P10"})
        r.values[p] = "0.00";
    return r;
}

class VatTwins : public VatImportRuns {
protected:
    void SetUp() override
    {
        VatImportRuns::SetUp();
        auto s = login->CreateSession();
        auto kontrahenci = s->CreateObject("CDN.Kontrahenci");
        for (const QString& nip : {kNipA, kNipB}) {
            auto knt = kontrahenci->AddNew();
            knt->Set("Akronim", "VAT" + nip);
            knt->Set("Nazwa1", "Inna firma o kodzie VAT" + nip);
            knt->Set("NipE", "1111111111");
        }
        s->Save();
    }
    void TearDown() override
    {
        DM->atDBF.Close();
        DM->ACJet.Close();
        VatImportRuns::TearDown();
    }
    // Each entry of that number as "tax id|gross|contractor's code".
    QStringList Entries(const QString& numer)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL("select v.VaN_KntNipE, v.VaN_RazemBrutto, k.Knt_Kod from CDN.VatNag v"
                 " left join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                 " where v.VaN_Dokument = :n order by v.VaN_KntNipE");
        q.SetParam("n", numer);
        q.Open();
        QStringList l;
        for (q.First(); !q.Eof(); q.Next())
            l << q.AsString("VaN_KntNipE") + "|" + QString::number(q.AsFloat("VaN_RazemBrutto"), 'f', 2) + "|" +
                     q.AsString("Knt_Kod");
        return l;
    }

    TRozliczenieImportu RunSoftMedica(const QString& file, bool stary = false)
    {
        TSoftMedicaImport e;
        e.SetLogin(login);
        if (stary)
            e.ImportujStary(file, TMapaPlatnosci({{"gotówka", "gotówka"}, {"przelew", "przelew"}}));
        else
            e.Importuj(file, false, TMapaPlatnosci());
        return e.Rozliczenie;
    }
    // PetroRetail/Lotos: the sales register, each document a unit of its own.
    TRozliczenieImportu RunLotos(const QString& file)
    {
        TEppImport e(TEppProfil::Lotos);
        e.SetLogin(login);
        e.NowyPrzebieg(file, "EPP");
        EXPECT_TRUE(e.WczytajPlik(file, 2));
        e.Importuj("SPRZEDAŻ", 2, TMapaPlatnosci());
        return e.Rozliczenie;
    }
    TRozliczenieImportu RunDbf(const QString& file)
    {
        TDbf2VatImport e;
        e.SetLogin(login);
        EXPECT_EQ(e.Importuj(file, "ZAKUP", "FZV", "KZV", TMapaPlatnosci()), TDbf2VatImport::Wynik::Zakonczono);
        return e.Rozliczenie;
    }
    TRozliczenieImportu RunXls(const QString& file)
    {
        TXls2VkImport e;
        e.SetLogin(login);
        EXPECT_TRUE(e.WczytajArkusz(file));
        TXls2VkUstawienia u;
        u.Rejestr = "ZAKUP";
        u.Typ = 1;
        u.OkresId = Count("select max(OOb_OObID) from CDN.OkresyObrach");
        u.DziennikId = Count("select Dzi_DziId from CDN.Dzienniki where Dzi_Symbol = 'ZAK'");
        EXPECT_EQ(e.Importuj(u, TMapaPlatnosci()), TXls2VkImport::Wynik::Zakonczono);
        return e.Rozliczenie;
    }
    // Two purchase documents of one number, day and gross, of the two
    // parties, in a workbook written by python3-xlwt.
    QString XlsPlik(const QString& numer)
    {
        const QString path = data.path() + "/twins.xls";
        QProcess py;
        py.start("/usr/bin/python3",
                 {"-c",
                  "import sys, xlwt\n"
                  "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('Arkusz1')\n"
                  "ws.write(0, 0, 'Numer')\n"
                  "for i, nip in enumerate(sys.argv[3:]):\n"
                  "    for c, v in enumerate([sys.argv[2], nip, 123.0, '2025-07-16', '2025-07-15',\n"
                  "                           '2025-07-15', '2025-07-29', 'przelew', '401-001-1234567', '23', 100.0,\n"
                  "                           23.0, 'x']):\n"
                  "        ws.write(1 + 2 * i, c, v)\n"
                  "wb.save(sys.argv[1])\n",
                  path, numer, kNipA, kNipB});
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return path;
    }
    static std::string Konto(const TRozliczenieImportu& r) { return r.Linie().join('\n').toStdString(); }
};

}  // namespace

// Every import, one table: the file with the twins books both, each entry
// keeping its party's tax id; a second run books nothing and finds both.
TEST_F(VatTwins, EveryImportBooksBothTwinsOfUnknownPartiesAndFindsThemAgain)
{
    erp::AddDemoPurchases(company);  // the accounts of the XLS postings
    // The XLS sheet is dated in 2025: so is the year its postings go into.
    RokObrachunkowyFirmy(company.companyPath, 2025);
    struct Przypadek {
        const char* nazwa;
        QString numer;  // as the register keeps it
        std::function<QString()> plik;
        std::function<TRozliczenieImportu(const QString&)> run;
        // The import that cannot book on the contractor without data (its
        // posting needs the contractor's account) refuses both, naming why;
        // so does the import that adds the party it lacks when the code it
        // would give it is another contractor's (the fixture's "VAT..."
        // contractors of another tax id).
        bool odrzuca = false;
        QString powod = QStringLiteral("brak kont");
    };
    const QList<Przypadek> przypadki = {
        {"SoftMedica, contractors not created", "FV/101/2024",
         [&] { return WriteFile("sm.xml", SoftMedicaPlik({SoftMedica("FV/101/2024", kNipA),
                                                           SoftMedica("FV/101/2024", kNipB)})); },
         [&](const QString& f) { return RunSoftMedica(f); }},
        {"SoftMedica, older format", "NUMER_FV/102/2024",
         [&] {
             const QStringList l = QStringList{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<EKSPORT>",
                                               "<REJESTRY_SPRZEDAZY_VAT>"} +
                                   SoftMedicaStary("FV/102/2024", kNipA) + SoftMedicaStary("FV/102/2024", kNipB) +
                                   QStringList{"</REJESTRY_SPRZEDAZY_VAT>", "</EKSPORT>"};
             return WriteFile("sm_stary.xml", l.join("\r\n").toUtf8());
         },
         [&](const QString& f) { return RunSoftMedica(f, true); }, true, "ma już w Optimie kontrahent \"VAT"},
        {"Petrax", "FV/103/2024",
         [&] { return WriteFile("ptx.xml", PetraxPlik({Petrax("FV/103/2024", kNipA), Petrax("FV/103/2024", kNipB)})); },
         [&](const QString& f) { return RunPetrax(f); }},
        {"WF-Mag, contractors not created", "FV/104/2024", [&] { return WriteFile("wfm.xml", WfMagPlik("FV/104/2024")); },
         [&](const QString& f) { return RunWfMag(f); }},
        {"VAT_R", "FV/105/2024",
         [&] {
             return WriteFile("vat_r.txt", VatR("FV/105/2024", kNipA) + "\r\n" + VatR("FV/105/2024", kNipB) + "\r\n",
                              false);
         },
         [&](const QString& f) { return RunVatR(f, TWariantVatR::VatR); }, true, "ma już w Optimie kontrahent \"VAT"},
        {"MC", "FV/106/2024",
         [&] {
             return WriteFile("mc.txt", VatR("FV/106/2024", kNipA) + "\r\n" + VatR("FV/106/2024", kNipB) + "\r\n",
                              false);
         },
         [&](const QString& f) { return RunVatR(f, TWariantVatR::MC); }},
        {"EPP (Subiekt GT)", "FV/107/2024/D",
         [&] {
             const QString f = data.path() + "/twins.epp";
             epptest::Write(f, epptest::File({{epptest::Doc("FZ", "FV/107/2024", kNipA.toUtf8()),
                                               {"\"23\",23.00,100.00,23.00,0.00"}},
                                              {epptest::Doc("FZ", "FV/107/2024", kNipB.toUtf8()),
                                               {"\"23\",23.00,100.00,23.00,0.00"}}}));
             return f;
         },
         [&](const QString& f) { return RunEpp(f); }, true, "ma już w Optimie kontrahent \"VAT"},
        {"PetroRetail/Lotos", "FS/112/2024",
         [&] {
             const QString f = data.path() + "/twins_lotos.epp";
             epptest::Write(f, epptest::File({{epptest::Doc("FS", "FS/112/2024", kNipA.toUtf8()),
                                               {"\"23\",23.00,100.00,23.00,0.00"}},
                                              {epptest::Doc("FS", "FS/112/2024", kNipB.toUtf8()),
                                               {"\"23\",23.00,100.00,23.00,0.00"}}}));
             return f;
         },
         [&](const QString& f) { return RunLotos(f); }, true, "ma już w Optimie kontrahent \"VAT"},
        {"Kamsoft DBF", "FV/108/2024",
         [&] {
             const QString f = data.path() + "/twins.dbf";
             EXPECT_TRUE(dbfwrite::Write(f, dbfwrite::KamsoftFields(),
                                         {Dbf("FV/108/2024", kNipA), Dbf("FV/108/2024", kNipB)}));
             return f;
         },
         [&](const QString& f) { return RunDbf(f); }, true, "ma już w Optimie kontrahent \"VAT"},
        {"XLS VAT+DK", "FV/109/2024", [&] { return XlsPlik("FV/109/2024"); },
         [&](const QString& f) { return RunXls(f); }, true},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        const QString file = c.plik();
        const TRozliczenieImportu r = c.run(file);
        if (c.odrzuca) {
            for (const TRozliczenieImportu& x : {r, c.run(file)}) {
                EXPECT_EQ(x.Zaksiegowane(), 0) << Konto(x);
                EXPECT_EQ(x.JuzBylo(), 0) << Konto(x);
                ASSERT_EQ(x.ListaOdrzuconych().size(), 2) << Konto(x);
                for (const auto& p : x.ListaOdrzuconych())
                    EXPECT_TRUE(p.Co.contains(c.numer.section('/', 0, 2)) && p.Powod.contains(c.powod)) << Konto(x);
            }
            EXPECT_TRUE(Entries(c.numer).isEmpty());
            continue;
        }
        EXPECT_EQ(r.Zaksiegowane(), 2) << Konto(r);
        EXPECT_EQ(r.JuzBylo(), 0) << Konto(r);
        EXPECT_EQ(r.Odrzucone(), 0) << Konto(r);
        EXPECT_EQ(Entries(c.numer), (QStringList{kNipA + "|123.00|!NIEOKREŚLONY!", kNipB + "|123.00|!NIEOKREŚLONY!"}));
        const TRozliczenieImportu again = c.run(file);
        EXPECT_EQ(again.Zaksiegowane(), 0) << Konto(again);
        EXPECT_EQ(again.JuzBylo(), 2) << Konto(again);
        EXPECT_EQ(Entries(c.numer).size(), 2);
    }
}

// One party's document booked by SoftMedica on the contractor without data
// does not stand for another party's document of the same number and day
// that another import brings.
TEST_F(VatTwins, AnotherImportsTwinOfADocumentOnTheContractorWithoutDataIsBooked)
{
    const TRozliczenieImportu sm =
        RunSoftMedica(WriteFile("sm.xml", SoftMedicaPlik({SoftMedica("FV/110/2024", kNipA)})));
    EXPECT_EQ(sm.Zaksiegowane(), 1) << Konto(sm);
    const QString ptx = WriteFile("ptx.xml", PetraxPlik({Petrax("FV/110/2024", kNipB)}));
    const TRozliczenieImportu r = RunPetrax(ptx);
    EXPECT_EQ(r.Zaksiegowane(), 1) << Konto(r);
    EXPECT_EQ(r.JuzBylo(), 0) << Konto(r);
    EXPECT_EQ(Entries("FV/110/2024"),
              (QStringList{kNipA + "|123.00|!NIEOKREŚLONY!", kNipB + "|123.00|!NIEOKREŚLONY!"}));
    // Each import run again finds its own.
    EXPECT_EQ(RunPetrax(ptx).JuzBylo(), 1);
}
