// The XML VAT import windows used as a person uses them: the register picked
// in the list, options ticked, the file chosen in the dialog, "Importuj",
// "Przerwij" and "Eksportuj Płatności" clicked, and what the window shows.
#include "core/codepages.h"
#include "tests/vat_import/xmlvat_fixture.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/softmedica.h"
#include "vat_import/wfmxml2vat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// Builds a file of n identical documents, each with one 23 % line of 100.00 net and 123.00 gross.
// They are numbered W/1 to W/n, so every document is distinct and the tests can count one memo
// line and one progress step per document.
QByteArray PetraxFile(int n)
{
    QByteArray docs;
    for (int i = 1; i <= n; ++i)
        docs += "<DOKUMENT><NAGLOWEK><PLATNIK><KOD>ABC</KOD><NIP>1234563218</NIP></PLATNIK>"
                "<DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA><DATA_OPERACJI>2024-03-20</DATA_OPERACJI>"
                "<PLATNOSC_DOKUMENTU><FORMA_PLATNOSCI>przelew</FORMA_PLATNOSCI></PLATNOSC_DOKUMENTU>"
                "<NUMER_PELNY>W/" + QByteArray::number(i) + "</NUMER_PELNY><KWOTY><RAZEM_NETTO>100.00</RAZEM_NETTO>"
                "</KWOTY></NAGLOWEK><POZYCJE><POZYCJA><STAWKA_VAT><STAWKA>23</STAWKA><FLAGA>0</FLAGA></STAWKA_VAT>"
                "<WARTOSC_NETTO>100.00</WARTOSC_NETTO><WARTOSC_BRUTTO>123.00</WARTOSC_BRUTTO></POZYCJA></POZYCJE>"
                "</DOKUMENT>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n" + docs + "</ROOT>\n";
}

// The fixture derives from XmlVatTest, which supplies ui, data, ctx, Count and WriteFile to the
// tests.
class XmlWindows : public XmlVatTest {
protected:
    // Splits the memo text into lines on the line feed, so tests can compare it line by line and
    // check its first or last line.
    static QStringList Memo(QDialog&, QPlainTextEdit* m) { return m->toPlainText().split(QLatin1Char(0x0a)); }
    // A click on the box itself (the widget may be wider than its text).
    static void Tick(QCheckBox* c) { QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2)); }
};

}  // namespace

// With the default filter the window preselects SPRZEDAŻ. Clicking Button2 takes the file queued
// in ui->fileAnswers, imports all 40 documents, and leaves the progress bar's maximum and value
// both at the document count.
TEST_F(XmlWindows, PetraxRegisterFromTheFilterImportAndPaymentsFile)
{
    TFrmPetXml2vat f;
    f.show();
    ASSERT_EQ(f.lkRejVat->currentText(), "SPRZEDAŻ");
    EXPECT_TRUE(f.cb_bez_kat->isChecked());
    EXPECT_TRUE(f.windowTitle().startsWith("Import z pliku XML Petrax do rejestru VAT Optima"));
    // The answer has to be queued before the click, because the click is what opens the file
    // dialog.
    ui->fileAnswers << WriteFile("p.xml", PetraxFile(40));
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    QStringList memo = Memo(f, f.Memo2);
    EXPECT_TRUE(memo.contains("Odnaleziono rejestr \"SPRZEDAŻ\" na liście combo"));
    EXPECT_EQ(memo.filter("    Importowano zapis: ").size(), 40);
    EXPECT_TRUE(memo.contains("Przetwarzanie zakończone."));
    EXPECT_EQ(memo.last(), "Rozliczenie importu: przeczytano 40, zaksięgowano 40, już były 0, odrzucono 0, zmieniono 0.");
    EXPECT_EQ(f.pg->maximum(), 40);
    EXPECT_EQ(f.pg->value(), 40);
    // The rows in the database, selected by import app id and register, must match the 40 memo
    // lines.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_ImportAppId = 'qzptx' and VaN_Rejestr = 'SPRZEDAŻ'"), 40);

    // The payments file: written, and the window's log keeps its lines and
    // says what was written where.
    const QString out = data.path() + "/petrax_zaplaty.xml";
    // This queued answer serves the save dialog that the export button opens.
    ui->fileAnswers << out;
    QTest::mouseClick(f.EksportujPlatnosci, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(out));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // In the written file each document starts with "<DOKUMENT>" followed by CRLF, so 40 of them
    // means one for each imported document.
    EXPECT_EQ(file.readAll().count("<DOKUMENT>\r\n"), 40);
    // After the export the memo must be the earlier lines plus exactly one new line. On failure,
    // the tail of the memo is printed for context.
    EXPECT_EQ(Memo(f, f.Memo2), memo + QStringList{"Zapisano płatności (40) w pliku " + out})
        << Memo(f, f.Memo2).mid(memo.size() - 2).join('\n').toStdString();
    EXPECT_EQ(ui->shown.last().kind, "save");
    EXPECT_EQ(ui->shown.last().title, "Zapisz plik z płatnościami do Petraxa");
}

// The filter VaN_Typ = 2 leaves the register combo with no selection. A click on import then shows
// exactly one message and writes the same text to the memo, with no file dialog shown.
TEST_F(XmlWindows, PetraxWithoutARegisterAsksForNoFile)
{
    ctx.SetFiltr("VaN_Typ = 2");
    TFrmPetXml2vat f;
    f.show();
    ASSERT_EQ(f.lkRejVat->currentIndex(), -1);
    // Clearing the list here makes the size check count only what the click itself shows.
    ui->shown.clear();
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].kind, "message");
    EXPECT_EQ(ui->shown[0].text, "Nie ustawiono rejestru VAT.");
    EXPECT_EQ(Memo(f, f.Memo2).last(), "Nie ustawiono rejestru VAT.");
}

TEST_F(XmlWindows, PetraxPrzerwijStopsAfterTheCurrentDocument)
{
    TFrmPetXml2vat f;
    f.show();
    ui->fileAnswers << WriteFile("p.xml", PetraxFile(300));
    bool clicked = false;
    // Each memo change is checked. Once 20 record lines are in, a zero-delay timer queues the
    // click on Button1, so the click runs the next time events are processed while the import is
    // still going, not inside this handler. The flag limits it to a single click.
    QObject::connect(f.Memo2, &QPlainTextEdit::textChanged, [&] {
        if (!clicked && f.Memo2->toPlainText().count("Importowano zapis: ") >= 20) {
            clicked = true;
            QTimer::singleShot(0, [&] { QTest::mouseClick(f.Button1, Qt::LeftButton); });
        }
    });
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    const QStringList memo = Memo(f, f.Memo2);
    ASSERT_TRUE(clicked);
    // The stop's own line, then the run's account saying what was not reached.
    ASSERT_TRUE(memo.contains("Przerwano przetwarzanie na żądanie użytkownika."));
    // The run's account line must come after the stop line, not before it.
    EXPECT_GT(memo.indexOf(QRegularExpression("Rozliczenie importu: przeczytano .*")),
              memo.lastIndexOf("Przerwano przetwarzanie na żądanie użytkownika."))
        << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.last().startsWith("Przerwano na żądanie użytkownika: nie przetworzono ")) << memo.join('\n').toStdString();
    // The number of booked rows must equal the number of logged records, so no document is booked
    // without its memo line.
    const int imported = int(memo.filter("Importowano zapis: ").size());
    EXPECT_LT(imported, 300);
    EXPECT_LT(f.pg->value(), 300);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_ImportAppId = 'qzptx'"), imported);
}

// ck_crknt starts unticked and SkipToDoc is hidden in the newer window. Once ck_crknt is ticked,
// an unknown NIP becomes a new buyer named from NAZWA1 with the code "VAT" followed by the NIP,
// and the entry is linked to that buyer.
TEST_F(XmlWindows, SoftMedicaCreatesBuyersWhenTicked)
{
    TFrmRVAT_import2 f;
    f.show();
    EXPECT_EQ(Memo(f, f.Memo2).first(), "RVAT_import2");
    EXPECT_FALSE(f.ck_crknt->isChecked());
    EXPECT_FALSE(f.SkipToDoc->isVisible());
    Tick(f.ck_crknt);
    ASSERT_TRUE(f.ck_crknt->isChecked());
    ui->fileAnswers << WriteFile(
        "s.xml", "<R><REJESTR_SPRZEDAZY_VAT><REJESTR>SPRZEDAŻ</REJESTR><ZAPISY><Z><NIP>5213003700</NIP>"
                 "<NAZWA1>Nowy</NAZWA1><NUMER>S/1</NUMER><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA>"
                 "<DATA_SPRZEDAZY>2024-03-20</DATA_SPRZEDAZY><TERMIN>2024-03-20</TERMIN><POZYCJE><P>"
                 "<STAWKA_VAT>23</STAWKA_VAT><STATUS_VAT>opodatkowana</STATUS_VAT><RODZAJ_SPRZEDAZY>towary"
                 "</RODZAJ_SPRZEDAZY><NETTO>1</NETTO><NETTO_SYS>1</NETTO_SYS><VAT>0.23</VAT><VAT_SYS>0.23</VAT_SYS>"
                 "</P></POZYCJE></Z></ZAPISY></REJESTR_SPRZEDAZY_VAT></R>");
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    const QStringList memo = Memo(f, f.Memo2);
    // The double space after "nip:" is part of the text the window writes.
    EXPECT_TRUE(memo.contains("Dodano kontrahenta \"Nowy\" (nip:  5213003700) Kod: \"VAT5213003700\""))
        << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter(QRegularExpression("^Importowano zapis: ")).size(), 1);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument = 'S/1' and k.Knt_Kod = 'VAT5213003700'"),
              1);
}

// In the older window SkipToDoc is visible. The three documents appear in the memo as NUMER_1 to
// NUMER_3, and typing NUMER_2 skips NUMER_1, so two are imported. The field is emptied after the
// run.
TEST_F(XmlWindows, OlderSoftMedicaStartsAtTheTypedDocument)
{
    TFrmRVAT_import f;
    f.show();
    EXPECT_EQ(Memo(f, f.Memo2).first(), "RVAT_import");
    ASSERT_TRUE(f.SkipToDoc->isVisible());
    QTest::keyClicks(f.SkipToDoc, "NUMER_2");
    QByteArray x = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<REJESTRY_SPRZEDAZY_VAT>\r\n";
    for (int i = 1; i <= 3; ++i)
        x += "<REJESTR_SPRZEDAZY_VAT><REJESTR>SPRZEDAŻ</REJESTR><NIP>1234563218</NIP><NUMER>" + QByteArray::number(i) +
             "</NUMER><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>2024-03-20</DATA_SPRZEDAZY>"
             "<TERMIN>2024-03-20</TERMIN><FORMA_PLATNOSCI>gotówka</FORMA_PLATNOSCI><POZYCJE><P><STAWKA_VAT>23"
             "</STAWKA_VAT><STATUS_VAT>opodatkowana</STATUS_VAT><NETTO>1</NETTO><NETTO_SYS>1</NETTO_SYS><VAT>0.23"
             "</VAT><VAT_SYS>0.23</VAT_SYS></P></POZYCJE></REJESTR_SPRZEDAZY_VAT>\r\n";
    x += "</REJESTRY_SPRZEDAZY_VAT>\r\n";
    // The older export is Windows-1250 text without a byte-order mark.
    ui->fileAnswers << WriteFile("old.xml", EncodeCodePage(QString::fromUtf8(x), 1));
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    const QStringList memo = Memo(f, f.Memo2);
    EXPECT_TRUE(memo.contains("Pomijam dokument \"NUMER_1\""));
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 2) << memo.join('\n').toStdString();
    EXPECT_TRUE(f.SkipToDoc->text().isEmpty()) << "a second run starts at the beginning";
}

// A document whose file gives PLN amounts unlike its amounts (NETTO 100.00,
// NETTO_SYS 432.10; VAT 23.00, VAT_SYS 99.38) names no currency: both windows
// refuse it naming both amounts, book the document beside it, and end in a
// warning.
TEST_F(XmlWindows, SoftMedicaRefusesSystemAmountsUnlikeTheAmounts)
{
    // One document's fields: the new export writes them as a record <Z> of
    // its register's <ZAPISY>, the older one as a register block of its own.
    auto pola = [](const QByteArray& numer, const QByteArray& netto, const QByteArray& vat) {
        // Builds the fields shared by both export formats. NETTO 100.00 and VAT 23.00 are fixed,
        // and only the _SYS amounts vary, so passing 100.00 and 23.00 gives a document whose
        // system amounts match its own.
        return "<NIP>1234563218</NIP><NUMER>" + numer +
               "</NUMER><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>2024-03-20</DATA_SPRZEDAZY>"
               "<TERMIN>2024-03-20</TERMIN><FORMA_PLATNOSCI>gotówka</FORMA_PLATNOSCI><POZYCJE><P><STAWKA_VAT>23"
               "</STAWKA_VAT><STATUS_VAT>opodatkowana</STATUS_VAT><RODZAJ_SPRZEDAZY>towary</RODZAJ_SPRZEDAZY>"
               "<NETTO>100.00</NETTO><NETTO_SYS>" + netto + "</NETTO_SYS><VAT>23.00</VAT><VAT_SYS>" + vat +
               "</VAT_SYS></P></POZYCJE>";
    };
    auto dokument = [&](const QByteArray& numer, const QByteArray& netto, const QByteArray& vat) {
        return "<REJESTR_SPRZEDAZY_VAT><REJESTR>SPRZEDAŻ</REJESTR>" + pola(numer, netto, vat) +
               "</REJESTR_SPRZEDAZY_VAT>\r\n";
    };
    // The memo and the final box must both contain this text, which quotes the refused document's
    // four amounts.
    const QString powod = "(NETTO 100.00 / NETTO_SYS 432.10, VAT 23.00 / VAT_SYS 99.38)";
    // Checks that the refused document is absent and that the matching one is booked with a gross
    // of 123 (100.00 + 23.00). The last box shown must be a warning that names the amounts.
    auto sprawdz = [&](const QStringList& memo, const QString& zly, const QString& dobry) {
        EXPECT_TRUE(memo.join('\n').contains(powod)) << memo.join('\n').toStdString();
        EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = :p0", {zly}), 0);
        EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = :p0 and VaN_RazemBrutto = 123", {dobry}),
                  1);
        ASSERT_FALSE(ui->shown.isEmpty());
        EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning) << ui->shown.last().text.toStdString();
        EXPECT_TRUE(ui->shown.last().text.contains(powod)) << ui->shown.last().text.toStdString();
    };
    {
        TFrmRVAT_import2 f;
        f.show();
        // In the newer format both documents are records of a single register's ZAPISY.
        ui->fileAnswers << WriteFile("n.xml", "<R><REJESTR_SPRZEDAZY_VAT><REJESTR>SPRZEDAŻ</REJESTR><ZAPISY><Z>" +
                                                  pola("S/1", "432.10", "99.38") + "</Z><Z>" +
                                                  pola("S/2", "100.00", "23.00") +
                                                  "</Z></ZAPISY></REJESTR_SPRZEDAZY_VAT></R>");
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        sprawdz(Memo(f, f.Memo2), "S/1", "S/2");
    }
    {
        TFrmRVAT_import f;
        f.show();
        // In the older format each document is its own register block. They are numbered 3 and 4,
        // so they read as NUMER_3 and NUMER_4 and stay apart from the first run's S/1 and S/2.
        QByteArray x = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<REJESTRY_SPRZEDAZY_VAT>\r\n" +
                       dokument("3", "432.10", "99.38") + dokument("4", "100.00", "23.00") +
                       "</REJESTRY_SPRZEDAZY_VAT>\r\n";
        ui->fileAnswers << WriteFile("old.xml", EncodeCodePage(QString::fromUtf8(x), 1));
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        sprawdz(Memo(f, f.Memo2), "NUMER_3", "NUMER_4");
    }
}

// The sales combo lists SPRZEDAŻ but not ZAKUP, which appears only in lkRejVatZak. Nothing is
// preselected, the payments button is hidden and cb_bez_knt starts ticked. An import with no
// register shows one message.
TEST_F(XmlWindows, WfMagListsBothRegistersAndNeedsOne)
{
    TFrmWfmXml2vat f;
    f.show();
    ASSERT_GE(f.lkRejVat->findText("SPRZEDAŻ"), 0);
    ASSERT_GE(f.lkRejVatZak->findText("ZAKUP"), 0);
    EXPECT_EQ(f.lkRejVat->findText("ZAKUP"), -1);
    EXPECT_EQ(f.lkRejVat->currentIndex(), -1) << "no register is preselected";
    EXPECT_FALSE(f.EksportujPlatnosci->isVisible());
    EXPECT_TRUE(f.cb_bez_knt->isChecked());
    ui->shown.clear();
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].text, "Nie ustawiono rejestru VAT.");

    f.lkRejVat->setCurrentIndex(f.lkRejVat->findText("SPRZEDAŻ"));
    // With cb_bez_knt unticked, the K entry of KARTOTEKA_KONTRAHENTOW is read. ID_PLATNIKA 2
    // refers to the entry with ID_KONTRAHENTA 2, so its NIP gives the buyer code VAT5213003700.
    Tick(f.cb_bez_knt);
    ASSERT_FALSE(f.cb_bez_knt->isChecked());
    ui->fileAnswers << WriteFile(
        "w.xml",
        "<MAGIK_EKSPORT><KARTOTEKA_KONTRAHENTOW><K><ID_KONTRAHENTA>2</ID_KONTRAHENTA><NIP>5213003700</NIP>"
        "<NAZWA_PELNA>Nowa</NAZWA_PELNA><CZY_KONTRAHENT_UE>0</CZY_KONTRAHENT_UE></K></KARTOTEKA_KONTRAHENTOW>"
        "<DOKUMENTY><D><NAGLOWEK_DOKUMENTU><NUMER>W/1</NUMER><ID_PLATNIKA>2</ID_PLATNIKA><DATY>"
        "<DATA_WYSTAWIENIA>80000</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>80000</DATA_SPRZEDAZY><TERMIN_PLATNOSCI>80000"
        "</TERMIN_PLATNOSCI></DATY><ZAKUP_SPRZEDAZ>S</ZAKUP_SPRZEDAZ><WARTOSCI_NAGLOWKA><NETTO_SPRZEDAZY>1"
        "</NETTO_SPRZEDAZY></WARTOSCI_NAGLOWKA></NAGLOWEK_DOKUMENTU><POZYCJE_DOKUMENTU><P><KOD_VAT>23</KOD_VAT>"
        "<WARTOSCI_POZYCJI><WARTOSC_NETTO>1</WARTOSC_NETTO><WARTOSC_BRUTTO>1.23</WARTOSC_BRUTTO></WARTOSCI_POZYCJI>"
        "</P></POZYCJE_DOKUMENTU></D></DOKUMENTY></MAGIK_EKSPORT>");
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    const QStringList memo = Memo(f, f.Memo2);
    EXPECT_TRUE(memo.contains("Kontrahenci będą importowani")) << memo.join('\n').toStdString();
    EXPECT_EQ(memo.filter("    Importowano zapis: ").size(), 1) << memo.join('\n').toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument = 'W/1' and k.Knt_Kod = 'VAT5213003700'"),
              1);
}

// A value that does not read (empty, no number, a part of a grosz, beyond
// the fourth decimal too) refuses its document naming the element and its
// text, in the memo and the end box; the other documents are booked.
TEST_F(XmlWindows, SoftMedicaAndWfMagRefuseAValueThatDoesNotReadByItsElement)
{
    // Builds one record whose issue date and net amount vary. NETTO_SYS always equals NETTO, so
    // only the values under test can cause a refusal.
    auto zapis = [](const QByteArray& numer, const QByteArray& data, const QByteArray& netto) {
        return "<Z><NIP>1234563218</NIP><NUMER>" + numer + "</NUMER><DATA_WYSTAWIENIA>" + data +
               "</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>2024-03-20</DATA_SPRZEDAZY><TERMIN>2024-03-20</TERMIN>"
               "<FORMA_PLATNOSCI>gotówka</FORMA_PLATNOSCI><POZYCJE><P><STAWKA_VAT>23</STAWKA_VAT><STATUS_VAT>"
               "opodatkowana</STATUS_VAT><RODZAJ_SPRZEDAZY>towary</RODZAJ_SPRZEDAZY><NETTO>" + netto +
               "</NETTO><NETTO_SYS>" + netto + "</NETTO_SYS><VAT>23.00</VAT><VAT_SYS>23.00</VAT_SYS></P></POZYCJE></Z>";
    };
    {
        TFrmRVAT_import2 f;
        f.show();
        // S/1 has an empty date, S/2 has "1x5", S/3 has a part of a grosz in its fifth decimal,
        // and S/4 is sound. Only S/4 is booked, which gives the count of 1.
        ui->fileAnswers << WriteFile("v.xml", "<R><REJESTR_SPRZEDAZY_VAT><REJESTR>SPRZEDAŻ</REJESTR><ZAPISY>" +
                                                  zapis("S/1", "", "100.00") + zapis("S/2", "2024-03-20", "1x5") +
                                                  zapis("S/3", "2024-03-20", "100.00001") +
                                                  zapis("S/4", "2024-03-20", "100.00") +
                                                  "</ZAPISY></REJESTR_SPRZEDAZY_VAT></R>");
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        const QString memo = Memo(f, f.Memo2).join('\n');
        for (const char* powod : {"pole DATA_WYSTAWIENIA jest puste", "pole NETTO: '1x5' nie jest poprawną wartością",
                                  "pole NETTO: '100.00001' ma część grosza"})
            EXPECT_TRUE(memo.contains(QString::fromUtf8(powod))) << powod << "\n" << memo.toStdString();
        EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument like 'S/%'"), 1);
        ASSERT_FALSE(ui->shown.isEmpty());
        EXPECT_EQ(ui->shown.last().icon, UiService::Icon::Warning);
        EXPECT_TRUE(ui->shown.last().text.contains("DATA_WYSTAWIENIA")) << ui->shown.last().text.toStdString();
    }
    {
        TFrmWfmXml2vat f;
        f.show();
        f.lkRejVat->setCurrentIndex(f.lkRejVat->findText("SPRZEDAŻ"));
        // Builds a document for payer 1 against an empty KARTOTEKA_KONTRAHENTOW, varying only the
        // issue date and WARTOSC_BRUTTO.
        auto dok = [](const QByteArray& numer, const QByteArray& dzien, const QByteArray& brutto) {
            return "<D><NAGLOWEK_DOKUMENTU><NUMER>" + numer + "</NUMER><ID_PLATNIKA>1</ID_PLATNIKA><DATY>"
                   "<DATA_WYSTAWIENIA>" + dzien + "</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>80000</DATA_SPRZEDAZY>"
                   "<TERMIN_PLATNOSCI>80000</TERMIN_PLATNOSCI></DATY><ZAKUP_SPRZEDAZ>S</ZAKUP_SPRZEDAZ>"
                   "<WARTOSCI_NAGLOWKA><NETTO_SPRZEDAZY>1</NETTO_SPRZEDAZY></WARTOSCI_NAGLOWKA></NAGLOWEK_DOKUMENTU>"
                   "<POZYCJE_DOKUMENTU><P><KOD_VAT>23</KOD_VAT><WARTOSCI_POZYCJI><WARTOSC_NETTO>1</WARTOSC_NETTO>"
                   "<WARTOSC_BRUTTO>" + brutto + "</WARTOSC_BRUTTO></WARTOSCI_POZYCJI></P></POZYCJE_DOKUMENTU></D>";
        };
        // W/1 has an empty gross, W/2 has a third decimal, W/3 has the date "dzis", and W/4 is
        // sound. Only W/4 is booked, which gives the count of 1.
        ui->fileAnswers << WriteFile("w.xml", "<MAGIK_EKSPORT><KARTOTEKA_KONTRAHENTOW></KARTOTEKA_KONTRAHENTOW>"
                                              "<DOKUMENTY>" + dok("W/1", "80000", "") + dok("W/2", "80000", "1.235") +
                                              dok("W/3", "dzis", "1.23") + dok("W/4", "80000", "1.23") +
                                              "</DOKUMENTY></MAGIK_EKSPORT>");
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        const QString memo = Memo(f, f.Memo2).join('\n');
        for (const char* powod : {"pole WARTOSC_BRUTTO jest puste", "pole WARTOSC_BRUTTO: '1.235' ma część grosza",
                                  "pole DATA_WYSTAWIENIA: 'dzis' nie jest poprawną datą"})
            EXPECT_TRUE(memo.contains(QString::fromUtf8(powod))) << powod << "\n" << memo.toStdString();
        EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument like 'W/%'"), 1);
    }
}
