// Every VAT register import books a document once, on its own party, or
// refuses it and says so: a second run of a source, the same bytes under
// another name and a longer file book only what is not in the register yet;
// a document deleted in the ERP comes again; two suppliers' equal numbers
// stay apart; a source whose rate words contradict its rates books nothing of
// that document. On a company database made by the ERP stand-in.
#include "platform/db/adodataset.h"
#include "tests/vat_import/epp_support.h"
#include "tests/vat_import/vatimport_runs.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

namespace {

// A VAT_R line of the source register "S1": one 23 % group of 100.00 + 23.00.
QByteArray VatR(const QByteArray& numer, const QByteArray& nip)
{
    QList<QByteArray> f;
    for (int i = 1; i <= 60; ++i)
        f << "0";
    f[1] = "S1";
    f[2] = f[3] = f[38] = "25/03/01";
    f[5] = numer;
    f[13] = "Firma " + nip;
    f[18] = nip;
    f[37] = "3";
    f << "2" << "23.00" << "100.00" << "23.00";
    return f.join(',');
}

QString Petrax(const QString& numer, const QString& stawka, const QString& flaga)
{
    return "<DOKUMENT><NAGLOWEK><TYP_DOKUMENTU>Faktura</TYP_DOKUMENTU><PLATNIK><KOD>ABC</KOD><NIP>1234563218</NIP>"
           "</PLATNIK><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA><DATA_OPERACJI>2024-03-20</DATA_OPERACJI>"
           "<PLATNOSC_DOKUMENTU><FORMA_PLATNOSCI>Przelew</FORMA_PLATNOSCI></PLATNOSC_DOKUMENTU><NUMER_PELNY>" +
           numer + "</NUMER_PELNY><KWOTY><RAZEM_NETTO>100.00</RAZEM_NETTO></KWOTY></NAGLOWEK><POZYCJE><POZYCJA>"
           "<STAWKA_VAT><STAWKA>" + stawka + "</STAWKA><FLAGA>" + flaga + "</FLAGA></STAWKA_VAT>"
           "<WARTOSC_NETTO>100.00</WARTOSC_NETTO><WARTOSC_BRUTTO>" + (stawka == "23" ? "123.00" : "100.00") +
           "</WARTOSC_BRUTTO></POZYCJA></POZYCJE></DOKUMENT>\n";
}

QString WfMag(const QString& numer)
{
    return "<DOKUMENT><NAGLOWEK_DOKUMENTU><NUMER>" + numer + "</NUMER><ID_PLATNIKA>5</ID_PLATNIKA><DATY>"
           "<DATA_WYSTAWIENIA>80000</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>80000</DATA_SPRZEDAZY>"
           "<TERMIN_PLATNOSCI>80014</TERMIN_PLATNOSCI></DATY><FORMA_PLATNOSCI>gotówka</FORMA_PLATNOSCI>"
           "<ZAKUP_SPRZEDAZ>S</ZAKUP_SPRZEDAZ><WARTOSCI_NAGLOWKA><NETTO_SPRZEDAZY>100.00</NETTO_SPRZEDAZY>"
           "</WARTOSCI_NAGLOWKA></NAGLOWEK_DOKUMENTU><POZYCJE_DOKUMENTU><POZYCJA><KOD_VAT>23</KOD_VAT>"
           "<WARTOSCI_POZYCJI><WARTOSC_NETTO>100.00</WARTOSC_NETTO><WARTOSC_BRUTTO>123.00</WARTOSC_BRUTTO>"
           "</WARTOSCI_POZYCJI></POZYCJA></POZYCJE_DOKUMENTU></DOKUMENT>";
}

QByteArray WfMagPlik(const QStringList& numery)
{
    QString docs;
    for (const QString& n : numery)
        docs += WfMag(n);
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MAGIK_EKSPORT><KARTOTEKA_KONTRAHENTOW><KONTRAHENT>"
            "<ID_KONTRAHENTA>5</ID_KONTRAHENTA><NAZWA>ABC</NAZWA><NIP>123-456-32-18</NIP></KONTRAHENT>"
            "</KARTOTEKA_KONTRAHENTOW><DOKUMENTY>" + docs + "</DOKUMENTY></MAGIK_EKSPORT>")
        .toUtf8();
}

class VatIdentity : public VatImportRuns {
protected:
    QString Write(const QString& name, const QList<QByteArray>& lines)
    {
        return WriteFile(name, lines.join("\r\n") + "\r\n", false);
    }
    // Each entry of those numbers as "number|contractor's tax id|gross".
    QStringList Entries(const QString& like)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL("select VaN_Dokument, VaN_KntNipE, VaN_RazemBrutto from CDN.VatNag where VaN_Dokument like :w "
                 "order by VaN_Dokument, VaN_KntNipE");
        q.SetParam("w", like);
        q.Open();
        QStringList l;
        for (q.First(); !q.Eof(); q.Next())
            l << q.AsString("VaN_Dokument") + "|" + q.AsString("VaN_KntNipE") + "|" +
                     QString::number(q.AsFloat("VaN_RazemBrutto"), 'f', 2);
        return l;
    }
    // As the ERP deletes an entry: with its rate lines, its payments and its codes.
    void Delete(const QString& numer)
    {
        TAdoQuery q(&DM->AC);
        for (const char* sql : {"delete from CDN.BnkZdarzenia where BZd_DokumentTyp = 2 and BZd_DokumentID in"
                                " (select VaN_VaNID from CDN.VatNag where VaN_Dokument=:d)",
                                "delete from CDN.DokKodyJPKV7 where DKV7_ParentTyp = 2 and DKV7_ParentID in"
                                " (select VaN_VaNID from CDN.VatNag where VaN_Dokument=:d)"}) {
            q.SetSQL(sql);
            q.ClearParams();
            q.SetParam("d", numer);
            q.ExecSQL();
        }
        q.SetSQL("delete from CDN.VatTab where VaT_VaNID in (select VaN_VaNID from CDN.VatNag where VaN_Dokument=:d)");
        q.ClearParams();
        q.SetParam("d", numer);
        q.ExecSQL();
        q.SetSQL("delete from CDN.VatNag where VaN_Dokument=:d");
        q.ClearParams();
        q.SetParam("d", numer);
        q.ExecSQL();
    }
    static void Counts(const TRozliczenieImportu& r, int booked, int there, int refused)
    {
        EXPECT_EQ(r.Zaksiegowane(), booked) << r.Linie().join('\n').toStdString();
        EXPECT_EQ(r.JuzBylo(), there) << r.Linie().join('\n').toStdString();
        EXPECT_EQ(r.Odrzucone(), refused) << r.Linie().join('\n').toStdString();
        EXPECT_EQ(r.Nierozliczone(), 0) << r.Linie().join('\n').toStdString();
    }
};

}  // namespace

TEST_F(VatIdentity, VatRSecondRunRenamedCopyLongerFileAndADeletedDocument)
{
    const QString first = Write("vat_r.txt", {VatR("W/1", "1234563218"), VatR("W/2", "1234563218")});
    Counts(RunVatR(first), 2, 0, 0);

    QStringList memo;
    const TRozliczenieImportu again = RunVatR(first, TWariantVatR::VatR, &memo);
    Counts(again, 0, 2, 0);
    EXPECT_TRUE(again.Linie().first().contains("zaksięgowano 0, już były 2"));
    EXPECT_EQ(memo.filter(QRegularExpression("^Dokument \"W/1\" .*już zaimportowany .* - pomijam$")).size(), 1)
        << memo.join('\n').toStdString();

    // The same bytes under another name: the register knows the source.
    const QString copy = data.path() + "/kopia.txt";
    ASSERT_TRUE(QFile::copy(first, copy));
    memo.clear();
    Counts(RunVatR(copy, TWariantVatR::VatR, &memo), 0, 2, 0);
    EXPECT_EQ(memo.filter("zaimportowano już").filter("jako \"vat_r.txt\"").size(), 1) << memo.join('\n').toStdString();

    // A longer file: the new document, and another supplier's equal number.
    const QString longer = Write("vat_r_2.txt", {VatR("W/1", "1234563218"), VatR("W/2", "1234563218"),
                                                 VatR("W/3", "1234563218"), VatR("W/1", "5213003700")});
    Counts(RunVatR(longer), 2, 2, 0);

    // Deleted in the ERP: it comes again, the rest stays once.
    Delete("W/2");
    Counts(RunVatR(first), 1, 1, 0);
    EXPECT_EQ(Entries("W/%"), (QStringList{"W/1|1234563218|123.00", "W/1|5213003700|123.00",
                                           "W/2|1234563218|123.00", "W/3|1234563218|123.00"}));
}

TEST_F(VatIdentity, VatRNumberWithANulIsRefusedNotCut)
{
    QByteArray nul = VatR("W/9", "1234563218");
    nul.replace("W/9", QByteArray("W/9\0X", 5));
    const TRozliczenieImportu r = RunVatR(Write("nul.txt", {VatR("W/8", "1234563218"), nul}));
    Counts(r, 1, 0, 1);
    ASSERT_EQ(r.ListaOdrzuconych().size(), 1);
    EXPECT_EQ(r.ListaOdrzuconych().first().Wiersz, 2);
    EXPECT_TRUE(r.ListaOdrzuconych().first().Powod.contains("NUL")) << r.Linie().join('\n').toStdString();
    EXPECT_EQ(Entries("W/%"), QStringList{"W/8|1234563218|123.00"});
    EXPECT_FALSE(r.Czyste());
}

TEST_F(VatIdentity, EppRateSymbolDecidesTheStatusAndAContradictionBooksNothing)
{
    using namespace epptest;
    auto rate = [](const QByteArray& sym, const QByteArray& stawka, const QByteArray& netto, const QByteArray& vat) {
        return "\"" + sym + "\"," + stawka + "," + netto + "," + vat + ",0.00";
    };
    const QString file = data.path() + "/sym.epp";
    epptest::Write(file, File({{Doc("FZ", "E/1", "1234563218"), {rate("zw", "0.00", "50.00", "0.00")}},
                      {Doc("FZ", "E/2", "1234563218"), {rate("np", "0.00", "40.00", "0.00")}},
                      {Doc("FZ", "E/3", "1234563218"), {rate("zw", "23.00", "100.00", "23.00")}},
                      {Doc("FZ", "E/4", "1234563218"), {rate("23", "8.00", "100.00", "8.00")}},
                      {Doc("FZ", "E/5", "1234563218"), {rate("23", "23.00", "100.00", "23.00")}}}));
    const TRozliczenieImportu r = RunEpp(file);
    Counts(r, 3, 0, 2);
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID"
                    " where (v.VaN_Dokument = 'E/1/D' and t.VaT_Flaga = 1 and t.VaT_Stawka = 0)"
                    " or (v.VaN_Dokument = 'E/2/D' and t.VaT_Flaga = 4 and t.VaT_Stawka = 0)"
                    " or (v.VaN_Dokument = 'E/5/D' and t.VaT_Flaga = 2 and t.VaT_Stawka = 23)"),
              3);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument in ('E/3/D', 'E/4/D')"), 0);
    EXPECT_EQ(std::count_if(r.ListaOdrzuconych().begin(), r.ListaOdrzuconych().end(),
                            [](const TRozliczenieImportu::Pozycja& p) { return p.Powod.contains("przeczy stawce"); }),
              2)
        << r.Linie().join('\n').toStdString();

    // The second run books nothing and refuses the same two again.
    Counts(RunEpp(file), 0, 3, 2);
}

TEST_F(VatIdentity, PetraxNotSubjectRateWithTaxedFlagIsRefusedAndASecondRunBooksNothing)
{
    const QString file =
        WriteFile("ptx.xml", ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n" + Petrax("P/1", "23", "0") +
                              Petrax("P/2", "np", "0") + "</ROOT>\n")
                                 .toUtf8());
    const TRozliczenieImportu r = RunPetrax(file);
    Counts(r, 1, 0, 1);
    EXPECT_EQ(Entries("P/%"), QStringList{"P/1|1234563218|123.00"});
    ASSERT_EQ(r.ListaOdrzuconych().size(), 1);
    EXPECT_TRUE(r.ListaOdrzuconych().first().Powod.contains("sprzeczne")) << r.Linie().join('\n').toStdString();
    EXPECT_EQ(r.ListaOdrzuconych().first().Wiersz, 2);

    Counts(RunPetrax(file), 0, 1, 1);
    EXPECT_EQ(Entries("P/%"), QStringList{"P/1|1234563218|123.00"});
}

TEST_F(VatIdentity, WfMagSecondRunLongerFileAndADeletedDocument)
{
    const QString first = WriteFile("wfm.xml", WfMagPlik({"M/1", "M/2"}));
    Counts(RunWfMag(first), 2, 0, 0);
    Counts(RunWfMag(first), 0, 2, 0);
    Counts(RunWfMag(WriteFile("wfm2.xml", WfMagPlik({"M/1", "M/2", "M/3"}))), 1, 2, 0);
    Delete("M/1");
    Counts(RunWfMag(first), 1, 1, 0);
    EXPECT_EQ(Entries("M/%"), (QStringList{"M/1|1234563218|123.00", "M/2|1234563218|123.00",
                                           "M/3|1234563218|123.00"}));
}

// A document met again under its key (register, tax id, number, issue date)
// with another gross is a changed document: refused with both amounts named,
// never a second entry under its number; the first stays and is still found.
TEST_F(VatIdentity, ADocumentMetAgainWithAnotherGrossIsRefusedNamingBothAmounts)
{
    struct Case {
        const char* name;
        QString numer;  // as the register keeps it
        std::function<QString(int)> write;  // the file with the document of that gross (123.00 or 246.00)
        std::function<TRozliczenieImportu(const QString&)> run;
    };
    auto kwoty = [](int v) { return v == 1 ? std::pair<QByteArray, QByteArray>{"100.00", "23.00"}
                                           : std::pair<QByteArray, QByteArray>{"200.00", "46.00"}; };
    const QList<Case> cases = {
        {"VAT_R", "K/2",
         [&](int v) {
             QByteArray l = VatR("K/2", "1234563218");
             l.replace(",23.00,100.00,23.00", ",23.00," + kwoty(v).first + "," + kwoty(v).second);
             return Write("k2_" + QString::number(v) + ".txt", {l});
         },
         [&](const QString& f) { return RunVatR(f); }},
        {"EPP", "L/2/2024/D",
         [&](int v) {
             const QString f = data.path() + "/l2_" + QString::number(v) + ".epp";
             epptest::Write(f, epptest::File({{epptest::Doc("FZ", "L/2/2024", "1234563218"),
                                               {"\"23\",23.00," + kwoty(v).first + "," + kwoty(v).second + ",0.00"}}}));
             return f;
         },
         [&](const QString& f) { return RunEpp(f); }},
        {"Petrax", "FV/60/2024",
         [&](int v) {
             QString d = Petrax("FV/60/2024", "23", "0");
             if (v == 2)
                 d.replace("<WARTOSC_NETTO>100.00</WARTOSC_NETTO><WARTOSC_BRUTTO>123.00",
                           "<WARTOSC_NETTO>200.00</WARTOSC_NETTO><WARTOSC_BRUTTO>246.00");
             return WriteFile("fv60_" + QString::number(v) + ".xml",
                              ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n" + d + "</ROOT>\n").toUtf8());
         },
         [&](const QString& f) { return RunPetrax(f); }},
        {"WF-Mag", "M/60",
         [&](int v) {
             QByteArray b = WfMagPlik({"M/60"});
             if (v == 2)
                 b.replace("<WARTOSC_NETTO>100.00</WARTOSC_NETTO><WARTOSC_BRUTTO>123.00",
                           "<WARTOSC_NETTO>200.00</WARTOSC_NETTO><WARTOSC_BRUTTO>246.00");
             return WriteFile("m60_" + QString::number(v) + ".xml", b);
         },
         [&](const QString& f) { return RunWfMag(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = c.write(1);
        Counts(c.run(first), 1, 0, 0);
        const TRozliczenieImportu r = c.run(c.write(2));
        Counts(r, 0, 0, 1);
        EXPECT_FALSE(r.Czyste());
        ASSERT_EQ(r.ListaOdrzuconych().size(), 1);
        const QString powod = r.ListaOdrzuconych().first().Powod;
        EXPECT_TRUE(powod.contains("brutto 123.00") && powod.contains("brutto 246.00")) << powod.toStdString();
        EXPECT_TRUE(r.TekstOkna().contains(c.numer)) << r.TekstOkna().toStdString();
        EXPECT_EQ(Entries(c.numer), QStringList{c.numer + "|1234563218|123.00"});
        // The booked document itself is still found as booked.
        Counts(c.run(first), 0, 1, 0);
    }
}

// The same, as a person sees it: the window's end box is a warning that
// names the document and both amounts.
TEST_F(VatIdentity, VatRWindowNamesBothAmountsOfAChangedDocument)
{
    QByteArray zmieniona = VatR("K/2", "1234563218");
    zmieniona.replace(",23.00,100.00,23.00", ",23.00,200.00,46.00");
    const QList<QString> files = {Write("k2.txt", {VatR("K/2", "1234563218")}), Write("k2_zmiana.txt", {zmieniona})};
    for (const QString& file : files) {
        TFrmVatR2VAT f;
        f.show();
        f.ed_wyb_plik->setText(file);
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        ASSERT_EQ(f.cb_rej_pliku->count(), 1);
        f.cb_rej_pliku->setCurrentIndex(0);
        ui->shown.clear();
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        ASSERT_FALSE(ui->shown.isEmpty());
    }
    const QString box = ui->shown.last().text;
    EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
    EXPECT_TRUE(box.contains("K/2") && box.contains("brutto 123.00") && box.contains("brutto 246.00"))
        << box.toStdString();
    EXPECT_EQ(Entries("K/2"), QStringList{"K/2|1234563218|123.00"});
}

// A document whose payer the company does not know is booked on the
// contractor without data; a second run, also once that payer was added to
// the company, finds it by the tax id its file names and books nothing.
TEST_F(VatIdentity, ADocumentOnTheContractorWithoutDataIsFoundAgainByItsTaxId)
{
    auto petrax = [&](const QString& name, const QStringList& numery) {
        QString docs;
        for (const QString& n : numery)
            docs += QString(Petrax(n, "23", "0")).replace("<KOD>ABC</KOD><NIP>1234563218</NIP>",
                                                          "<KOD>NOWY</KOD><NIP>521-300-37-00</NIP>");
        return WriteFile(name, ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n" + docs + "</ROOT>\n").toUtf8());
    };
    auto wfmag = [&](const QString& name, const QStringList& numery) {
        // Two of five documents of a payer missing from the company.
        QByteArray b = WfMagPlik(numery);
        b.replace("</KARTOTEKA_KONTRAHENTOW>", "<KONTRAHENT><ID_KONTRAHENTA>6</ID_KONTRAHENTA><NAZWA>NOWY</NAZWA>"
                                                "<NIP>521-300-37-00</NIP></KONTRAHENT></KARTOTEKA_KONTRAHENTOW>");
        for (const QString& n : {QStringLiteral("N/2"), QStringLiteral("N/4")})
            b.replace(("<NUMER>" + n + "</NUMER><ID_PLATNIKA>5</ID_PLATNIKA>").toUtf8(),
                      ("<NUMER>" + n + "</NUMER><ID_PLATNIKA>6</ID_PLATNIKA>").toUtf8());
        return WriteFile(name, b);
    };
    struct Case {
        const char* name;
        std::function<QString()> write;
        std::function<TRozliczenieImportu(const QString&)> run;
        int documents;
    };
    const QList<Case> cases = {
        {"WF-Mag", [&] { return wfmag("n.xml", {"N/1", "N/2", "N/3", "N/4", "N/5"}); },
         [&](const QString& f) { return RunWfMag(f); }, 5},
        {"Petrax", [&] { return petrax("p.xml", {"N/6", "N/7"}); }, [&](const QString& f) { return RunPetrax(f); },
         2},
        // MC lines name the contractor by a code the company lacks ("0").
        {"MC", [&] { return Write("mc.txt", {VatR("N/8", "521-300-37-00")}); },
         [&](const QString& f) {
             TVatRImport e(TWariantVatR::MC);
             e.SetLogin(login);
             e.WczytajPlik(f);
             EXPECT_EQ(e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
                       TVatRImport::Wynik::Zakonczono);
             return e.Rozliczenie;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.write();
        Counts(c.run(file), c.documents, 0, 0);
        Counts(c.run(file), 0, c.documents, 0);
    }
    // On the contractor without data, keeping the tax id their files name.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument in ('N/2', 'N/4', 'N/6', 'N/7', 'N/8') and k.Knt_Kod = '!NIEOKREŚLONY!'"
                    " and v.VaN_KntNipE = '5213003700'"),
              5);
    // An entry booked before without any tax id is still found by the rest of its key.
    TAdoQuery q(&DM->AC);
    q.SetSQL("update CDN.VatNag set VaN_KntNipE = '' where VaN_Dokument = 'N/2'");
    q.ExecSQL();
    // The payer is added to the company: its documents are still there.
    auto s = login->CreateSession();
    auto knt = s->CreateObject("CDN.Kontrahenci")->AddNew();
    knt->Set("Akronim", "NOWY");
    knt->Set("Nazwa1", "Nowy Sp. z o.o.");
    knt->Set("NipE", "5213003700");
    s->Save();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counts(c.run(c.write()), 0, c.documents, 0);
    }
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument like 'N/%'"), 8);
}

// Two suppliers the company lacks, one number and one day, other amounts:
// two documents, each on the contractor without data with its own tax id.
TEST_F(VatIdentity, TwoUnknownSuppliersOfOneNumberAreTwoDocuments)
{
    QByteArray b = WfMagPlik({"Z/1", "Z/1"});
    b.replace("</KARTOTEKA_KONTRAHENTOW>", "<KONTRAHENT><ID_KONTRAHENTA>6</ID_KONTRAHENTA><NAZWA>A</NAZWA>"
                                            "<NIP>521-300-37-00</NIP></KONTRAHENT><KONTRAHENT><ID_KONTRAHENTA>7"
                                            "</ID_KONTRAHENTA><NAZWA>B</NAZWA><NIP>7777777777</NIP></KONTRAHENT>"
                                            "</KARTOTEKA_KONTRAHENTOW>");
    b.replace("<ZAKUP_SPRZEDAZ>S</ZAKUP_SPRZEDAZ>", "<ZAKUP_SPRZEDAZ>Z</ZAKUP_SPRZEDAZ>");
    b.replace("<NETTO_SPRZEDAZY>100.00</NETTO_SPRZEDAZY>", "<NETTO_ZAKUPU>100.00</NETTO_ZAKUPU>");
    b.replace("<ID_PLATNIKA>5</ID_PLATNIKA>", "<ID_PLATNIKA>6</ID_PLATNIKA>");
    const int drugi = b.lastIndexOf("<ID_PLATNIKA>6</ID_PLATNIKA>");
    b.replace(drugi, 28, "<ID_PLATNIKA>7</ID_PLATNIKA>");
    b.replace(b.lastIndexOf("<WARTOSC_BRUTTO>123.00"), 22, "<WARTOSC_BRUTTO>108.00");
    const QString file = WriteFile("z1.xml", b);
    Counts(RunWfMag(file), 2, 0, 0);
    EXPECT_EQ(Entries("Z/1"), (QStringList{"Z/1|5213003700|123.00", "Z/1|7777777777|108.00"}));
    Counts(RunWfMag(file), 0, 2, 0);
}

// A tax id that is no tax id makes no contractor: the document is refused
// naming it; ids of the form of a Polish or a foreign one still make theirs.
TEST_F(VatIdentity, VatRRefusesADocumentWhoseNewContractorHasNoTaxIdForm)
{
    struct Case {
        QByteArray nip;
        bool booked;
    };
    const QList<Case> cases = {{"x' OR '1'='1", false}, {"12;DROP", false}, {"ABCDEF", false},
                               {"DE123456789", true}, {"521-300-37-00", true}};
    QList<QByteArray> lines;
    for (int i = 0; i < cases.size(); ++i)
        lines << VatR("T/" + QByteArray::number(i), cases[i].nip);
    const TRozliczenieImportu r = RunVatR(Write("nip.txt", lines));
    Counts(r, 2, 0, 3);
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].nip.toStdString());
        const QString numer = "T/" + QString::number(i);
        EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = :p0", {numer}), cases[i].booked ? 1 : 0);
        if (cases[i].booked)
            continue;
        const QString nip = QString::fromUtf8(cases[i].nip).remove('-');
        bool named = false;
        for (const auto& p : r.ListaOdrzuconych())
            named = named || (p.Co.contains(numer) && p.Powod.contains("NIP kontrahenta \"" + nip + "\""));
        EXPECT_TRUE(named) << r.Linie().join('\n').toStdString();
        EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Nazwa1 = :p0", {"Firma " + nip}), 0);
    }
}

// Petrax: a rate word carries its status; a flag that does not say the same
// refuses the document instead of booking it as taxed at 0 % or exempt.
TEST_F(VatIdentity, PetraxRateWordWithAFlagThatSaysOtherwiseIsRefused)
{
    struct Case {
        const char* stawka;
        const char* flaga;
        int flagaWpisu;  // 0: refused
    };
    const QList<Case> cases = {{"np", "4", 0},           {"np", "zwolniona", 0}, {"np", "", 0},
                               {"np", "0", 0},           {"zw", "4", 0},         {"zw", "nie podlega", 0},
                               {"np", "nie podlega", 4}, {"zw", "zwolniona", 1}, {"0", "zwolniona", 1}};
    QString docs;
    for (int i = 0; i < cases.size(); ++i)
        docs += Petrax("R/" + QString::number(i), cases[i].stawka, cases[i].flaga);
    const TRozliczenieImportu r =
        RunPetrax(WriteFile("rates.xml", ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n" + docs + "</ROOT>\n").toUtf8()));
    Counts(r, 3, 0, 6);
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].stawka) + "/" + cases[i].flaga);
        const QString numer = "R/" + QString::number(i);
        if (cases[i].flagaWpisu == 0) {
            EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = :p0", {numer}), 0);
            bool named = false;
            for (const auto& p : r.ListaOdrzuconych())
                named = named || (p.Co.contains(numer) && p.Powod.contains("sprzeczne"));
            EXPECT_TRUE(named) << r.Linie().join('\n').toStdString();
        } else {
            EXPECT_EQ(Count("select t.VaT_Flaga from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID"
                            " where v.VaN_Dokument = :p0 and t.VaT_Stawka = 0",
                            {numer}),
                      cases[i].flagaWpisu);
        }
    }
}

// The window as a person uses it: a refused document ends in a warning that
// names it, not in the plain success box; a folder picked as the file is a
// Polish message in the window and the log, and the window goes on.
TEST_F(VatIdentity, VatRWindowWarnsOfARefusedDocumentAndOfAFolder)
{
    QByteArray krotka = VatR("W/6", "1234563218");
    krotka.truncate(krotka.indexOf(",0,0,0,0,0"));
    const QString file = Write("okno.txt", {VatR("W/5", "1234563218"), krotka});
    {
        TFrmVatR2VAT f;
        f.show();
        ui->fileAnswers << file;
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        ASSERT_EQ(f.cb_rej_pliku->count(), 1);
        f.cb_rej_pliku->setCurrentIndex(0);
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        ASSERT_FALSE(ui->shown.isEmpty());
        EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
        EXPECT_TRUE(ui->shown.last().text.startsWith("Import zakończony, ale nie wszystko zostało zaksięgowane."))
            << ui->shown.last().text.toStdString();
        EXPECT_TRUE(ui->shown.last().text.contains("W/6")) << ui->shown.last().text.toStdString();
        const QStringList memo = f.Memo2->toPlainText().split('\n');
        EXPECT_TRUE(memo.contains("Rozliczenie importu: przeczytano 2, zaksięgowano 1, już były 0, odrzucono 1, "
                                  "zmieniono 0."))
            << memo.join('\n').toStdString();
        EXPECT_EQ(Entries("W/%"), QStringList{"W/5|1234563218|123.00"});
    }
    {
        TFrmVatR2VAT f;
        f.show();
        f.ed_wyb_plik->setText(data.path());
        ui->shown.clear();
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        ASSERT_EQ(ui->shown.size(), 1);
        EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
        EXPECT_FALSE(ui->shown.last().text.isEmpty());
        // A folder is a source refused whole: the run's account, in the box and the memo.
        const QString powod = "Nie odczytano: plik \"" + data.path() + "\": ";
        EXPECT_TRUE(ui->shown.last().text.contains(powod)) << ui->shown.last().text.toStdString();
        EXPECT_TRUE(f.Memo2->toPlainText().contains(powod));
        EXPECT_TRUE(f.Button2->isEnabled());
    }
}
