// The payment-form map shared by the importers in "qz_plat.cfg": a window
// that writes it changes only its own rows and keeps the others' rows, and a
// window that reads it keeps its own rows the file lacks; so closing the
// VAT_R window (whose rows are payment numbers) never turns the others'
// transfers into cash.
#include "core/codepages.h"
#include "tests/vat_import/epp_support.h"
#include "tests/vat_import/xmlvat_fixture.h"
#include "vat_import/epp2vat.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/vatpattern.h"
#include "vat_import/vatr2vat.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using Rows = QList<TMapaPlatnosci::Row>;

// Reads the map file at the default path into an empty list and returns those rows, ignoring
// whether the read succeeded, so the tests compare only the rows that come back.
Rows FileRows()
{
    Rows r;
    TMapaPlatnosci::ReadRows(TMapaPlatnosci::DefaultPath(), r);
    return r;
}

// Each case models one window: the file it saw when opening, a rewrite by another writer before it
// closes, and its edited rows. Its Save must merge these so that only rows it knew about can be
// replaced or dropped.
TEST(PaymentMapMerge, AWriterChangesOnlyItsRows)
{
    TempDataDir d;
    const QString path = TMapaPlatnosci::DefaultPath();
    struct Case {
        const char* what;
        Rows file;     // the file when the window opened
        Rows meanwhile;  // the file when the window closes (another writer came between)
        Rows edited;   // what the window then holds (nullopt: not loaded)
        // When false, the window never read the file and has no base, so it can delete nothing; in
        // the second case the other writers' two rows stay and its own rows follow them.
        bool loaded;
        Rows expected;
    };
    const QList<Case> cases = {
        {"no file: the window's rows", {}, {}, {{"1", "gotówka"}, {"3", "przelew"}}, false,
         {{"1", "gotówka"}, {"3", "przelew"}}},
        {"the others' rows stay", {{"gotówka", "gotówka"}, {"przelew", "przelew"}},
         {{"gotówka", "gotówka"}, {"przelew", "przelew"}}, {{"1", "gotówka"}, {"3", "przelew"}}, false,
         {{"gotówka", "gotówka"}, {"przelew", "przelew"}, {"1", "gotówka"}, {"3", "przelew"}}},
        {"a changed value replaces the row, case ignored", {{"Przelew", "przelew"}}, {{"Przelew", "przelew"}},
         {{"przelew", "przelew (PK-B1)"}}, true, {{"przelew", "przelew (PK-B1)"}}},
        {"a row deleted in the window goes, one added meanwhile stays",
         {{"gotówka", "gotówka"}, {"karta", "karta"}},
         {{"gotówka", "gotówka"}, {"karta", "karta"}, {"czek", "czek"}}, {{"gotówka", "gotówka"}}, true,
         {{"gotówka", "gotówka"}, {"czek", "czek"}}},
    };
    for (const Case& c : cases) {
        // Every case starts with no file, so nothing carries over from the previous case.
        QFile::remove(path);
        if (!c.file.isEmpty()) {
            ASSERT_TRUE(TMapaPlatnosci(c.file).Save(path)) << c.what;
        }
        TMapaPlatnosci window(c.edited);
        if (c.loaded) {
            TMapaPlatnosci loaded(Rows{});
            ASSERT_TRUE(loaded.Load(path)) << c.what;
            // The base is the file as the window saw it. A base row missing from the window's rows
            // counts as deleted, which is why "karta" goes in the last case, while "czek" stays
            // because it was never in the base.
            window.SetBase(loaded.Base());
        }
        // Another writer replaces the file between the window's load and its save; the window has
        // to merge with this newer content.
        if (!c.meanwhile.isEmpty()) {
            QFile::remove(path);
            ASSERT_TRUE(TMapaPlatnosci(c.meanwhile).Save(path)) << c.what;
        }
        ASSERT_TRUE(window.Save(path)) << c.what;
        EXPECT_EQ(FileRows(), c.expected) << c.what;
    }
}

// The file holds only the VAT_R rows. A default-constructed map loads it and keeps its own rows
// that the file lacks, placing them after the file's rows, which gives 9 rows.
TEST(PaymentMapMerge, AReaderKeepsItsOwnRowsTheFileLacks)
{
    TempDataDir d;
    ASSERT_TRUE(TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()).Save(TMapaPlatnosci::DefaultPath()));
    TMapaPlatnosci epp;  // "gotówka=gotówka", "przelew=przelew"
    ASSERT_TRUE(epp.Load(TMapaPlatnosci::DefaultPath()));
    EXPECT_EQ(epp.Rows().size(), 9);
    EXPECT_EQ(epp.Rows().first(), (TMapaPlatnosci::Row{"1", "gotówka"})) << "the file's rows first";
    QStringList log;
    // "przelew" resolves to itself with nothing logged, so the map's own row survived the load.
    EXPECT_EQ(epp.FormaDla("przelew", [&](const QString& l) { log << l; }), "przelew");
    EXPECT_TRUE(log.isEmpty());
    // Only the file's rows form the base, so the map's own appended rows are not in it.
    EXPECT_EQ(epp.Base(), TMapaPlatnosci::DomyslneWierszeVatR());
}

class PaymentMapWindows : public XmlVatTest {
protected:
    // Looks up the payment form's id by name. A missing row gives an invalid value, which converts
    // to 0.
    qint64 FormId(const QString& name)
    {
        return Value("select FPl_FPlId from CDN.FormyPlatnosci where FPl_Nazwa = :p0", {name}).toLongLong();
    }
    // Closing the VAT_R window saves the map, as the next test checks after the first call.
    void OpenAndCloseVatR()
    {
        TFrmVatR2VAT f;
        f.show();
        f.close();
    }
};

TEST_F(PaymentMapWindows, TransfersStayTransfersAfterTheVatRWindowClosed)
{
    // Both forms must exist and have different ids, otherwise the final checks could not tell a
    // transfer from cash.
    const qint64 przelew = FormId("przelew");
    ASSERT_GT(przelew, 0);
    ASSERT_NE(przelew, FormId("gotówka"));
    OpenAndCloseVatR();
    ASSERT_EQ(FileRows(), TMapaPlatnosci::DomyslneWierszeVatR());

    // The Subiekt GT EPP import books its documents as transfers.
    {
        using namespace epptest;
        const QString file = data.path() + "/s.epp";
        Write(file, File({Document{Doc("FS", "EPP/1", "1234563218"), {Rate("23.00", "100.00", "23.00")}}},
                         Info("1.05.4")));
        TFrmSgt2VAT f;
        f.show();
        // The file path is queued before the click, so the import reads this file when it asks for
        // one.
        ui->fileAnswers << file;
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        const QString memo = f.Memo2->toPlainText();
        EXPECT_EQ(memo.count("Importowano dokument: "), 1) << memo.toStdString();
        // This message would mean the payment name was not found in the map.
        EXPECT_FALSE(memo.contains("Nie znaleziono odpowiedniej nazwy płatności")) << memo.toStdString();
        f.close();
    }
    // The document is booked with the transfer form's id, not the cash form's.
    EXPECT_EQ(Value("select VaN_FPlId from CDN.VatNag where VaN_Dokument = 'EPP/1'").toLongLong(), przelew);
    // Both windows' rows are in the file now; the VAT_R window still finds its own.
    Rows rows = FileRows();
    // The VAT_R rows and the EPP window's "przelew" row now sit together in the file.
    EXPECT_EQ(rows.size(), 9);
    for (const auto& r : TMapaPlatnosci::DomyslneWierszeVatR())
        EXPECT_TRUE(rows.contains(r)) << r.first.toStdString();
    EXPECT_TRUE(rows.contains(TMapaPlatnosci::Row{"przelew", "przelew"}));
    // A second close must leave the merged rows unchanged.
    OpenAndCloseVatR();
    EXPECT_EQ(FileRows(), rows) << "closing the VAT_R window again wipes nothing";

    // The Petrax import: "Przelew" of the source is a transfer.
    {
        // The source names its payment form "Przelew", and the check after the import expects it
        // to be booked as a transfer.
        const QString xml =
            "<DOKUMENT><NAGLOWEK><TYP_DOKUMENTU>Faktura</TYP_DOKUMENTU><PLATNIK><KOD>ABC</KOD><NIP>1234563218</NIP>"
            "<NAZWA>x</NAZWA></PLATNIK><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA><DATA_OPERACJI>2024-03-20"
            "</DATA_OPERACJI><PLATNOSC_DOKUMENTU><FORMA_PLATNOSCI>Przelew</FORMA_PLATNOSCI><TERMIN_PLATNOSCI>14"
            "</TERMIN_PLATNOSCI></PLATNOSC_DOKUMENTU><NUMER_PELNY>PTX/1/2024</NUMER_PELNY><KWOTY><RAZEM_NETTO>100.00"
            "</RAZEM_NETTO></KWOTY></NAGLOWEK><POZYCJE><POZYCJA><STAWKA_VAT><STAWKA>23</STAWKA><FLAGA>0</FLAGA>"
            "</STAWKA_VAT><WARTOSC_NETTO>100.00</WARTOSC_NETTO><WARTOSC_BRUTTO>123.00</WARTOSC_BRUTTO></POZYCJA>"
            "</POZYCJE><PLATNOSCI><TERMIN_PLAT>2024-04-03</TERMIN_PLAT></PLATNOSCI></DOKUMENT>\r\n";
        // The document is wrapped in a ROOT element under a windows-1250 declaration and encoded
        // with code page 1 before it is written.
        const QString file = WriteFile(
            "p.xml", EncodeCodePage("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<ROOT>\r\n" + xml +
                                        "</ROOT>\r\n",
                                    1));
        TFrmPetXml2vat f;
        f.show();
        ui->fileAnswers << file;
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        const QString memo = f.Memo2->toPlainText();
        EXPECT_EQ(memo.count("Importowano zapis: "), 1) << memo.toStdString();
        EXPECT_FALSE(memo.contains("Nie znaleziono odpowiedniej nazwy płatności")) << memo.toStdString();
        f.close();
    }
    // The Petrax import also books its record with the transfer form's id.
    EXPECT_EQ(Value("select VaN_FPlId from CDN.VatNag where VaN_Dokument = 'PTX/1/2024'").toLongLong(), przelew);
}

}  // namespace
