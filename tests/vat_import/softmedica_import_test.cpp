// The SoftMedica XML imports (current and older format) on a real SQLite
// company: registers found among the ERP's groups, contractors created
// inside the import, the older format's line repair.
#include "core/codepages.h"
#include "core/textutils.h"
#include "tests/vat_import/xmlvat_fixture.h"
#include "platform/shell/window_registry.h"
#include "vat_import/softmedica.h"

namespace {

// Builds one current-format ZAPIS document. NUMER is written with a space on each side, yet the
// checks look it up as "A/1" or "B/2", so the import has to trim it. The sale date (2024-03-19)
// differs from the issue date (2024-03-20), which lets the test at 96 tell which one becomes the
// operation date. NAZWA1 is "Przychodnia " plus the number, which the memo check at 104 relies on.
// extra is inserted just before POZYCJE, for KATEGORIA_POS and OPIS. podmiot set to
// "!NIEOKREŚLONY!" marks a buyer without data.
QString Zapis(const QString& numer, const QString& nip, const QString& extra, const QString& pozycje,
              const QString& podmiot = "KLIENT")
{
    return "<ZAPIS><TYP>Faktura</TYP><PODMIOT>" + podmiot +
           "</PODMIOT><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA>"
           "<DATA_SPRZEDAZY>2024-03-19</DATA_SPRZEDAZY><TERMIN>2024-04-03</TERMIN>"
           "<FORMA_PLATNOSCI>gotówka</FORMA_PLATNOSCI><NIP_KRAJ></NIP_KRAJ><NIP>" +
           nip + "</NIP><NAZWA1>Przychodnia " + numer + "</NAZWA1><NUMER> " + numer +
           " </NUMER><KRAJ>Polska</KRAJ><ULICA>Zdrowa</ULICA><NR_DOMU>1</NR_DOMU><NR_LOKALU/><MIASTO>Łódź</MIASTO>"
           "<KOD_POCZTOWY>90-001</KOD_POCZTOWY><POCZTA>Łódź</POCZTA>" +
           extra + "<POZYCJE>" + pozycje + "</POZYCJE></ZAPIS>";
}

// Builds one POZYCJA at rate 8. NETTO_SYS and VAT_SYS are copied from NETTO and VAT, so a line
// only shows system amounts unlike its amounts when a caller rewrites them, as the test at 271
// does. The rate word replace at 237 depends on the exact text "<STAWKA_VAT>8<".
QString Poz(const QString& rodzaj, const QString& status, const QString& netto = "100.00",
            const QString& vat = "8.00")
{
    return "<POZYCJA><STAWKA_VAT>8</STAWKA_VAT><STATUS_VAT>" + status + "</STATUS_VAT><RODZAJ_SPRZEDAZY>" + rodzaj +
           "</RODZAJ_SPRZEDAZY><NETTO>" + netto + "</NETTO><NETTO_SYS>" + netto + "</NETTO_SYS><VAT>" + vat +
           "</VAT><VAT_SYS>" + vat + "</VAT_SYS></POZYCJA>";
}

// Wraps documents in one register block. The register is found only if its name matches a group in
// the ERP: "SPRZEDAŻ" comes from the base fixture, "MEDYCZNE" from SetUp below, and "NIEZNANY"
// matches nothing.
QString Blok(const QString& rejestr, const QString& zapisy)
{
    return "<REJESTR_SPRZEDAZY_VAT><REJESTR>" + rejestr + "</REJESTR><ZAPISY>" + zapisy +
           "</ZAPISY></REJESTR_SPRZEDAZY_VAT>";
}

class SoftMedicaImport : public XmlVatTest {
protected:
    void SetUp() override
    {
        XmlVatTest::SetUp();
        // A second sales register among the ERP's groups.
        TAdoQuery q(&DM->AC);
        // Added after the base setup, so it joins that company's groups. Without this row the
        // "MEDYCZNE" block would fail like "NIEZNANY".
        q.SetSQL("insert into CDN.Grupy (Gru_Typ, Gru_Nazwa) values (2, 'MEDYCZNE')");
        q.ExecSQL();
    }
    // Runs one import and returns its memo lines in order. tworz reaches only the current-format
    // Importuj; the older path ignores it. The older path gets a payment map for "gotówka" and
    // "przelew", while the current one gets an empty map. skip goes to SkipToDoc, and an empty
    // skip leaves it empty.
    QStringList Run(const QString& file, bool tworz, const QString& skip = QString(), bool stary = false)
    {
        TSoftMedicaImport e;
        QStringList memo;
        // Captures memo by reference, which is sound because e is destroyed before this function
        // returns.
        e.OnMemo = [&](const QString& l) { memo << l; };
        e.SetLogin(login);
        e.SkipToDoc = skip;
        if (stary)
            e.ImportujStary(file, TMapaPlatnosci({{"gotówka", "gotówka"}, {"przelew", "przelew (PK-B1)"}}));
        else
            e.Importuj(file, tworz, TMapaPlatnosci());
        return memo;
    }
};

}  // namespace

// Tally of what gets saved: all 20 A documents, plus B/1, B/2, B/3 and B/5, give 24. B/4 has no
// rate lines and fails the save. C/1 sits in a register the ERP lacks.
TEST_F(SoftMedicaImport, TwoRegistersContractorsAndFailures)
{
    QString a;
    // 20 documents in the first block and 2 in the second: the renewal
    // counter runs on across blocks.
    for (int i = 1; i <= 20; ++i)
        a += Zapis("A/" + QString::number(i), "1234563218", "<KATEGORIA_POS>701-1</KATEGORIA_POS><OPIS>Wizyty</OPIS>",
                   Poz("Usługi", "opodatkowana"));
    // Both blocks share one renewal counter, so the B documents continue from where the 20 A
    // documents left off.
    const QString b =
        // Created with a country prefix, and without one.
        Zapis("B/1", "PL1234567890", "", Poz("towary", "Zwolniona")).replace("<TYP>Faktura", "<TYP>Paragon") +
        // (Exempt, so without VAT: an exempt line with VAT is refused before the save.)
        Zapis("B/2", "521-300-37-00", "<KATEGORIA_POS>BRAK</KATEGORIA_POS>", Poz("usługi", "zwolniona", "100.00", "0.00")) +
        // The buyer without data, whatever the NIP.
        Zapis("B/3", "9999999999", "", Poz("towary", "opodatkowana"), "!NIEOKREŚLONY!") +
        // No rate lines; an empty NIP creates nothing.
        Zapis("B/4", "", "", "") + Zapis("B/5", "", "", Poz("towary", "opodatkowana"));
    const QString unknown = Zapis("C/1", "1234563218", "", Poz("towary", "opodatkowana"));
    // Three blocks under one root, in this order: the base register, the added one, and the
    // unknown one.
    const QByteArray xml = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>" + Blok("SPRZEDAŻ", a) +
                            Blok("MEDYCZNE", b) + Blok("NIEZNANY", unknown) + "</ROOT>")
                               .toUtf8();
    const QString file = WriteFile("sm.xml", xml);
    const int before = Count("select count(*) from CDN.VatNag");
    const QStringList memo = Run(file, true);

    // Each saved document logs one "Importowano zapis: " line, so this count must match the row
    // growth checked next.
    EXPECT_EQ(memo.filter(QRegularExpression("^Importowano zapis: ")).size(), 24) << memo.join('\n').toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before + 24);
    // The first memo line reports the XML declaration's version.
    EXPECT_EQ(memo.first(), "XMLEng.v: \"1.0\"");
    EXPECT_TRUE(memo.contains("Rejestr: \"MEDYCZNE\""));
    // Checks all 20 A documents in one query: category 701-1, description "Wizyty", and a rate
    // line whose kind is 4 for "Usługi". The operation date is the sale date, 2024-03-19, not the
    // issue date.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kategorie c on c.Kat_KatID = v.VaN_KatID"
                    " join CDN.VatTab t on t.VaT_VaNID = v.VaN_VaNID where v.VaN_Rejestr = 'SPRZEDAŻ'"
                    " and v.VaN_Dokument like 'A/%' and c.Kat_KodSzczegol = '701-1' and v.VaN_KategoriaOpis = 'Wizyty'"
                    " and t.VaT_RodzajZakupu = 4 and date(v.VaN_DataOpe) = '2024-03-19' and date(v.VaN_Termin) = '2024-04-03'"),
              20);
    // Only one contractor exists for this NIP, created with the city from the document.
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'VATPL1234567890' and Knt_NipKraj = 'PL'"
                    " and Knt_NipE = '1234567890' and Knt_Miasto = 'Łódź'"),
              1);
    EXPECT_TRUE(memo.contains("Dodano kontrahenta \"Przychodnia B/1\" (nip: PL 1234567890) Kod: \"VATPL1234567890\""));
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'VAT5213003700' and Knt_NipE = '5213003700'"), 1);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument = 'B/2' and k.Knt_Kod = 'VAT5213003700' and v.VaN_Rejestr = 'MEDYCZNE'"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v where v.VaN_Dokument = 'B/1' and v.VaN_Detal = 1"), 1);
    // "Zwolniona" is not the status word: taxed, with a line.
    EXPECT_TRUE(memo.contains("Nie rozpoznano statusu VAT: \"Zwolniona\""));
    // Count returns the single selected value here. The expected 2 is the flag of the taxed line,
    // used because "Zwolniona" with a capital letter is not matched as the exempt status.
    EXPECT_EQ(Count("select VaT_Flaga from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID"
                    " where v.VaN_Dokument = 'B/1'"),
              2);
    // The "BRAK" category is logged as not assigned, but B/2 is still saved and counted among the
    // 24.
    EXPECT_EQ(memo.filter("Nie udało się przypisać kategorii zapisu: \"BRAK\" powód:").size(), 1);
    // B/3 falls back because its buyer is "!NIEOKREŚLONY!" whatever its NIP. B/5 falls back
    // because its NIP is empty.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument in ('B/3', 'B/5') and k.Knt_Kod = '!NIEOKREŚLONY!'"),
              2);
    // Neither fallback creates a contractor, not even one with the bare "VAT" code an empty NIP
    // would give.
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod in ('VAT9999999999', 'VAT')"), 0);
    // B/4 reaches the save and is refused there, with its description included in the memo.
    EXPECT_EQ(memo.filter("Nie udało się dodać zapisu do R.Vat \"B/4\". Opis: \"").size(), 1);
    // A register the ERP lacks fails its documents.
    EXPECT_TRUE(memo.contains("NIE odnaleziono rejestru sprzedaży VAT: \"NIEZNANY\""));
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'C/1'"), 0);
    EXPECT_EQ(memo.last(), "Przetwarzanie zakończone.");
}

// With tworz false, a NIP that is not in the ERP creates no contractor; the document goes to the
// buyer without data instead.
TEST_F(SoftMedicaImport, WithoutCreatingAMissingBuyerGetsTheFallBack)
{
    const QString file = WriteFile(
        "sm.xml", ("<R>" + Blok("SPRZEDAŻ", Zapis("N/1", "5213003700", "", Poz("towary", "opodatkowana"))) + "</R>")
                      .toUtf8());
    const QStringList memo = Run(file, false);
    // The memo line holds two double spaces, left by the empty parts around the name and the NIP.
    EXPECT_TRUE(memo.contains("Brak w Optimie kontrahenta  (nip:  5213003700)"));
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument = 'N/1' and k.Knt_Kod = '!NIEOKREŚLONY!'"),
              1);
    EXPECT_EQ(Count("select count(*) from CDN.Kontrahenci where Knt_Kod = 'VAT5213003700'"), 0);

    // A file without register blocks, or a block without its name, ends the run.
    EXPECT_EQ(Run(WriteFile("e.xml", "<R><X/></R>"), false).last(),
              "Bład w pliku - brak gałęzi <REJESTR_SPRZEDAZY_VAT>. Koniec przetwarzania.");
    // A block is present but has no REJESTR child, so the run ends before any document.
    EXPECT_EQ(Run(WriteFile("e.xml", "<R><REJESTR_SPRZEDAZY_VAT/></R>"), false).last(),
              "Bład w pliku - brak gałęzi <REJESTR>. Koniec przetwarzania.");
    // Unclosed XML is reported by the parser with the "Błąd pliku XML:" prefix as the last memo
    // line.
    EXPECT_TRUE(Run(WriteFile("e.xml", "<R><REJESTR_SPRZEDAZY_VAT>", false), false).last().startsWith("Błąd pliku XML:"));
}

// NaprawLinieCdata unwraps the "<![CDATA[...]]" form, which lacks the closing ">", and escapes &,
// < and > in its content. Text after the repaired part is kept whatever its length. A "]]" with no
// opening CDATA, or a plain line, stays as it is.
TEST(SoftMedicaRepair, CdataLinesAndBlocks)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<NAZWA1><![CDATA[Kowalski & Syn <SA>]]</NAZWA1>", "<NAZWA1>Kowalski &amp; Syn &lt;SA&gt;</NAZWA1>"},
        // The rest of the line is kept, however long.
        {"  <A><![CDATA[x]]</A><B>" "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789</B>",
         "  <A>x</A><B>" "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789</B>"},
        {"<A>tekst]]</A>", "<A>tekst]]</A>"},
        {"<A>zwykła</A>", "<A>zwykła</A>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NaprawLinieCdata(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // Each section keeps its opening and closing tag lines with their leading whitespace. The
    // declaration and the EKSPORT lines land in neither list.
    const TSoftMedicaBloki b = PodzielStaryPlik({"<?xml version=\"1.0\"?>", "<EKSPORT>", "  <KONTRAHENCI>", "<K/>",
                                                 "  </KONTRAHENCI>", "\t<REJESTRY_SPRZEDAZY_VAT>", "<R/>",
                                                 "</REJESTRY_SPRZEDAZY_VAT>", "</EKSPORT>"});
    EXPECT_EQ(b.Kontrahenci, (QStringList{"  <KONTRAHENCI>", "<K/>", "  </KONTRAHENCI>"}));
    EXPECT_EQ(b.Rejestry, (QStringList{"\t<REJESTRY_SPRZEDAZY_VAT>", "<R/>", "</REJESTRY_SPRZEDAZY_VAT>"}));
}

// CzytajLinie must give the same lines from Windows-1250, from UTF-8 and from UTF-8 with a byte
// order mark. It splits on CRLF and drops the empty piece after the final line break.
TEST(SoftMedicaLines, OlderFileReadAlikeInWindows1250AndUtf8WithOrWithoutMark)
{
    const QString text = QStringLiteral("<MIASTO>Łódź</MIASTO>\r\n<REJESTR>SPRZEDAŻ</REJESTR>\r\n");
    const QStringList want{QStringLiteral("<MIASTO>Łódź</MIASTO>"), QStringLiteral("<REJESTR>SPRZEDAŻ</REJESTR>")};
    // The first bytes in hex, shown on failure, tell which of the three encodings failed.
    for (const QByteArray& bytes : {EncodeCodePage(text, RowWindows1250), text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8()})
        EXPECT_EQ(CzytajLinie(bytes), want) << bytes.toHex().left(16).toStdString();
}

TEST_F(SoftMedicaImport, OlderFormatRepairedSkippedAndImported)
{
    // One older-format document spread over 12 lines. The POZYCJE line is a single string, and
    // NAZWA1 uses the broken CDATA form that the repair unwraps.
    auto doc = [](const QString& numer, const QString& nip, const QString& nazwa) {
        return QStringList{"<REJESTR_SPRZEDAZY_VAT>",
                           "<REJESTR>SPRZEDAŻ</REJESTR>",
                           "<DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA>",
                           "<DATA_SPRZEDAZY>2024-03-20</DATA_SPRZEDAZY>",
                           "<TERMIN>2024-03-27</TERMIN>",
                           "<FORMA_PLATNOSCI>przelew</FORMA_PLATNOSCI>",
                           "<NIP>" + nip + "</NIP>",
                           "<NAZWA1><![CDATA[" + nazwa + "]]</NAZWA1>",
                           "<NUMER>" + numer + "</NUMER>",
                           "<MIASTO>Łódź</MIASTO>",
                           "<POZYCJE><POZYCJA><KATEGORIA_POS>Badania</KATEGORIA_POS><STAWKA_VAT>0</STAWKA_VAT>"
                           "<STATUS_VAT>zwolniona</STATUS_VAT><NETTO>80.00</NETTO><NETTO_SYS>80.00</NETTO_SYS>"
                           "<VAT>0</VAT><VAT_SYS>0</VAT_SYS></POZYCJA></POZYCJE>",
                           "</REJESTR_SPRZEDAZY_VAT>"};
    };
    // The header holds a contractor section with a broken CDATA line, followed by the register
    // section's opening tag.
    QStringList lines{"<?xml version=\"1.0\" encoding=\"windows-1250\"?>", "<EKSPORT>", "<KONTRAHENCI>",
                      "<KONTRAHENT><![CDATA[A & B]]</KONTRAHENT>", "</KONTRAHENCI>", "<REJESTRY_SPRZEDAZY_VAT>"};
    lines += doc("14/2023", "1234563218", "Stary");
    lines += doc("15/2023", "5213003700", "Kowalski & Syn");
    lines += doc("16/2023", "", "Bez NIP");
    lines << "</REJESTRY_SPRZEDAZY_VAT>" << "</EKSPORT>";
    // The broken CDATA is what the older export writes: not well-formed as it stands.
    const QString file = WriteFile("stary.xml", EncodeCodePage(lines.join("\r\n"), 1), false);

    // Documents are named "NUMER_" plus their number. Skipping to 15/2023 passes over 14/2023,
    // then imports 15/2023 and 16/2023, which has no NIP: that makes the 2 checked at 210.
    const QStringList memo = Run(file, false, "NUMER_15/2023", true);
    // lines holds 6 header lines, 3 × 12 document lines and 2 closing lines, which is 44. The
    // count is written with LiczbaPoPolsku's plural form.
    EXPECT_EQ(memo.first(), "Wczytano " + LiczbaPoPolsku(lines.size(), "linię", "linie", "linii") + "...");
    EXPECT_TRUE(memo.contains("Pomijam dokument \"NUMER_14/2023\""));
    EXPECT_EQ(memo.filter("Importowano dokument: ").size(), 2) << memo.join('\n').toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'NUMER_14/2023'"), 0);
    // The contractor's name is stored unescaped as "Kowalski & Syn" after the CDATA repair. The
    // category goes to the rate line, and "zwolniona" gives flag 1.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " join CDN.VatTab t on t.VaT_VaNID = v.VaN_VaNID where v.VaN_Dokument = 'NUMER_15/2023'"
                    " and k.Knt_Kod = 'VAT5213003700' and k.Knt_Nazwa1 = 'Kowalski & Syn'"
                    " and t.VaT_KatOpis = 'Badania' and t.VaT_Flaga = 1 and v.VaN_Rejestr = 'SPRZEDAŻ'"),
              1);
    EXPECT_TRUE(memo.contains("Przypisano typ rejestru VAT: 2"));
    EXPECT_EQ(memo.last(), "Przetwarzanie zakończone.");

    // A number never met: everything skipped, the run says so.
    const QStringList memo2 = Run(file, false, "NUMER_99", true);
    // A skip target that never appears skips every document, and the run ends with this line
    // instead of the usual closing line.
    EXPECT_EQ(memo2.last(), "Nie ma więcej dokumentów.");
}

// A rate word carries its status: "np" or "zw" beside a status that says
// otherwise refuses the document instead of booking it taxed at 0 %.
TEST_F(SoftMedicaImport, RateWordWithAStatusThatSaysOtherwiseIsRefused)
{
    struct Case {
        const char* stawka;
        const char* status;
        int flaga;  // 0: refused
    };
    // The word "np" pairs only with "nie podlega", and "zw" only with "zwolniona"; any other
    // status refuses the document. That gives 2 saved and 2 refused.
    const QList<Case> cases = {{"np", "opodatkowana", 0}, {"zw", "nie podlega", 0}, {"np", "nie podlega", 4},
                               {"zw", "zwolniona", 1}};
    QString zapisy;
    for (int i = 0; i < cases.size(); ++i)
        zapisy += Zapis("S/" + QString::number(i), "1234563218", "",
                        Poz("towary", cases[i].status, "100.00", "0.00")
                            .replace("<STAWKA_VAT>8<", QString("<STAWKA_VAT>") + cases[i].stawka + "<"));
    TSoftMedicaImport e;
    e.SetLogin(login);
    e.Importuj(WriteFile("stawki.xml",
                         ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>" + Blok("SPRZEDAŻ", zapisy) + "</ROOT>").toUtf8()),
               false, TMapaPlatnosci());
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 2) << e.Rozliczenie.Linie().join('\n').toStdString();
    EXPECT_EQ(e.Rozliczenie.Odrzucone(), 2) << e.Rozliczenie.Linie().join('\n').toStdString();
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].stawka) + "/" + cases[i].status);
        const QString numer = "S/" + QString::number(i);
        if (cases[i].flaga == 0) {
            EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = :p0", {numer}), 0);
            bool named = false;
            for (const auto& p : e.Rozliczenie.ListaOdrzuconych())
                named = named || (p.Co.contains(numer) && p.Powod.contains("sprzeczne"));
            EXPECT_TRUE(named) << e.Rozliczenie.Linie().join('\n').toStdString();
        } else {
            // Count returns the flag of the document's zero-rate line, which must match the
            // expected one.
            EXPECT_EQ(Count("select t.VaT_Flaga from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID"
                            " where v.VaN_Dokument = :p0 and t.VaT_Stawka = 0",
                            {numer}),
                      cases[i].flaga);
        }
    }
}

// A file that names no currency books PLN entries: a document whose system
// amounts are unlike its amounts is refused in the account naming both,
// never booked as a PLN entry holding both.
TEST_F(SoftMedicaImport, SystemAmountsUnlikeTheAmountsAreRefused)
{
    // NETTO_SYS and VAT_SYS no longer equal NETTO and VAT, and the file names no currency, so W/1
    // is refused. W/2 keeps the equal amounts and is saved with a gross of 100.00 + 23.00 = 123.
    const QString zly = Poz("towary", "opodatkowana", "100.00", "23.00")
                            .replace("<NETTO_SYS>100.00<", "<NETTO_SYS>432.10<")
                            .replace("<VAT_SYS>23.00<", "<VAT_SYS>99.38<");
    TSoftMedicaImport e;
    e.SetLogin(login);
    e.Importuj(WriteFile("sys.xml", ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>" +
                                     Blok("SPRZEDAŻ", Zapis("W/1", "1234563218", "", zly) +
                                                          Zapis("W/2", "1234563218", "",
                                                                Poz("towary", "opodatkowana", "100.00", "23.00"))) +
                                     "</ROOT>")
                                        .toUtf8()),
               false, TMapaPlatnosci());
    EXPECT_EQ(e.Rozliczenie.Zaksiegowane(), 1) << e.Rozliczenie.Linie().join('\n').toStdString();
    ASSERT_EQ(e.Rozliczenie.ListaOdrzuconych().size(), 1) << e.Rozliczenie.Linie().join('\n').toStdString();
    EXPECT_TRUE(e.Rozliczenie.ListaOdrzuconych()[0].Co.contains("W/1"));
    // The refusal names all four amounts, with each amount set beside its system counterpart.
    EXPECT_TRUE(e.Rozliczenie.ListaOdrzuconych()[0].Powod.contains(
        "(NETTO 100.00 / NETTO_SYS 432.10, VAT 23.00 / VAT_SYS 99.38), a plik nie podaje waluty"))
        << e.Rozliczenie.ListaOdrzuconych()[0].Powod.toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'W/1'"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'W/2' and VaN_RazemBrutto = 123"), 1);
}

// A stop while the older file is prepared names who stopped it: the user's
// "Przerwij", or the program closing the window when a later call from the
// ERP ended.
TEST_F(SoftMedicaImport, AStopWhileTheOlderFileIsPreparedNamesWhoStoppedIt)
{
    // The file has only a declaration and an empty EKSPORT, so the stop can only come during
    // preparation, before any document.
    const QString file = WriteFile("stop.xml", EncodeCodePage(QStringLiteral("<?xml version=\"1.0\"?>\r\n<EKSPORT>\r\n</EKSPORT>"), 1),
                                   false);
    const QString powod = QString::fromUtf8("okno zamknięto, bo zakończyło się kolejne wywołanie dodatku z Optimy");
    for (const QString& zamyka : {QString(), powod}) {
        // Set before the run and cleared right after it, so later tests start without a closing
        // reason.
        SetClosingReason(zamyka);
        TSoftMedicaImport e;
        QStringList memo;
        e.OnMemo = [&](const QString& l) { memo << l; };
        // The first pump sets STOPFLAGA, which stops the run while the file is still being
        // prepared.
        e.OnPump = [&] { e.STOPFLAGA = 1; };
        e.SetLogin(login);
        e.ImportujStary(file, TMapaPlatnosci());
        SetClosingReason(QString());
        // An empty reason means the user's stop. Any other reason is quoted in the memo line and
        // ends with a period.
        const QString oczekiwany = zamyka.isEmpty() ? QString::fromUtf8("Przerwano przetwarzania na żądanie użytkownika")
                                                    : "Przerwano przetwarzanie: " + powod + ".";
        EXPECT_TRUE(memo.contains(oczekiwany)) << memo.join('\n').toStdString();
    }
}

