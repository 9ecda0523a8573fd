// The Petrax XML import and its payments file on a real SQLite company:
// Windows-1250 fixtures written byte by byte, read back by SQL and
// cross-checked with xmllint.
#include "core/codepages.h"
#include "tests/vat_import/xmlvat_fixture.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/platnosci.h"

#include <QDir>

namespace {

// One invoice line held as text: rate, flag, net and gross. Strings let the tests pass values a
// number type would lose or reshape, such as an empty gross or "12.305".
struct Poz {
    QString stawka, flaga, netto, brutto;
};

// Builds one <DOKUMENT> element ending in CRLF. extraNag goes right after TYP_DOKUMENTU, and konta
// is wrapped in KONTA_SYMFONIA only when it is non-empty. RAZEM_NETTO is the sum of the line nets
// to two decimals unless razemNetto is given, so lines of 100.00 and 50.00 give "150.00". The
// 14-day term and TERMIN_PLAT are fixed here, and callers change them by string replacement.
QString Dok(const QString& numer, const QString& kod, const QString& nip, const QString& dataWys,
            const QString& dataOpe, const QList<Poz>& pozycje, const QString& extraNag = QString(),
            const QString& konta = QString(), const QString& razemNetto = QString())
{
    QString poz;
    double suma = 0;
    for (const Poz& p : pozycje) {
        poz += "<POZYCJA><STAWKA_VAT><STAWKA>" + p.stawka + "</STAWKA><FLAGA>" + p.flaga +
               "</FLAGA></STAWKA_VAT><WARTOSC_NETTO>" + p.netto + "</WARTOSC_NETTO><WARTOSC_BRUTTO>" + p.brutto +
               "</WARTOSC_BRUTTO></POZYCJA>";
        suma += p.netto.toDouble();
    }
    return "<DOKUMENT><NAGLOWEK><TYP_DOKUMENTU>Faktura</TYP_DOKUMENTU>" + extraNag + "<PLATNIK><KOD>" + kod +
           "</KOD><NIP>" + nip + "</NIP><NAZWA>x</NAZWA></PLATNIK><DATA_WYSTAWIENIA>" + dataWys +
           "</DATA_WYSTAWIENIA><DATA_OPERACJI>" + dataOpe +
           "</DATA_OPERACJI><PLATNOSC_DOKUMENTU><FORMA_PLATNOSCI>Przelew</FORMA_PLATNOSCI>"
           "<TERMIN_PLATNOSCI>14</TERMIN_PLATNOSCI></PLATNOSC_DOKUMENTU><NUMER_PELNY>" +
           numer + "</NUMER_PELNY><KWOTY><RAZEM_NETTO>" +
           (razemNetto.isEmpty() ? QString::number(suma, 'f', 2) : razemNetto) + "</RAZEM_NETTO></KWOTY></NAGLOWEK>" +
           (konta.isEmpty() ? QString() : "<KONTA_SYMFONIA>" + konta + "</KONTA_SYMFONIA>") + "<POZYCJE>" + poz +
           "</POZYCJE><PLATNOSCI><TERMIN_PLAT>2024-04-03</TERMIN_PLAT></PLATNOSCI></DOKUMENT>\r\n";
}

// One account line for KONTA_SYMFONIA. opis is pasted in raw, so callers can pass CDATA or other
// markup.
QString Konto(const QString& kwota, const QString& konto, const QString& opis)
{
    return "<POZYCJA><KWOTA>" + kwota + "</KWOTA><KONTO>" + konto + "</KONTO><OPIS>" + opis + "</OPIS></POZYCJA>";
}

// Wraps the documents in ROOT under a prolog that declares windows-1250. It then turns the whole
// text into bytes with EncodeCodePage, the same call PaymentsFileByteExact uses to build its
// expected bytes.
QByteArray Plik1250(const QString& docs)
{
    return EncodeCodePage(QString("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<ROOT>\r\n" + docs +
                                  "</ROOT>\r\n"),
                          1);
}

class PetraxImport : public XmlVatTest {
protected:
    // Each call uses a fresh importer on the SPRZEDAŻ register with type 2, and bezKat goes to
    // BezKategorii. It returns the memo lines in the order they were emitted, which is the only
    // place the closing message appears (see the log check further down).
    QStringList Run(const QString& file, bool bezKat = false)
    {
        TPetraxImport e;
        QStringList memo;
        // The reference capture of memo is valid only while e lives, and e ends with Run.
        e.OnMemo = [&](const QString& l) { memo << l; };
        e.SetLogin(login);
        TPetraxUstawienia u;
        u.Rejestr = "SPRZEDAŻ";
        u.Typ = 2;
        u.BezKategorii = bezKat;
        e.Importuj(file, u);
        return memo;
    }
};

}  // namespace

TEST_F(PetraxImport, DocumentsCategoriesAndFailuresEndToEnd)
{
    // Four documents: FA/1, PAR/2 and FK/4 should be booked, and FA/3 should be refused.
    const QString docs =
        // Known payer (NIP with dashes), empty operation date, two accounts of
        // the same amount (the first counts), a line account with a
        // description holding "&" in CDATA and Polish letters.
        Dok("FA/1/2024", "ABC", "123-456-32-18", "2024-03-20", "",
            {{"23", "0", "100.00", "123.00"}, {"0", "zwolniona", "50.00", "50.00"}}, "<DETAL>0</DETAL>",
            Konto("150.00", "701-1", "Paliwa") + Konto("150.00", "701-2", "Drugie") +
                Konto("100.00", "701-2", "<![CDATA[Towary & usługi]]> żółć")) +
        // A receipt without DETAL, the payer without data with a valid NIP,
        // an unknown flag; no account matches: no category, no description.
        Dok("PAR/2/2024", "!NIEOKREŚLONY!", "1234563218", "2024-03-21", "2024-03-21",
            {{"8", "1", "10.00", "10.80"}})
            .replace("<TYP_DOKUMENTU>Faktura</TYP_DOKUMENTU>", "<TYP_DOKUMENTU>Paragon</TYP_DOKUMENTU>") +
        // An empty gross fails the document instead of giving a negative VAT.
        Dok("FA/3/2024", "ABC", "1234563218", "2024-03-22", "2024-03-22", {{"23", "0", "100.00", ""}}) +
        // A payer the ERP lacks; a correction.
        Dok("FK/4/2024", "XYZ", "5213003700", "2024-03-23", "2024-03-23", {{"23", "0", "-10.00", "-12.30"}},
            "<KOREKTA>1</KOREKTA><NR_DOKUMENTU_KORYGOWANEGO>FA/1/2024</NR_DOKUMENTU_KORYGOWANEGO>");
    const QString file = WriteFile("petrax.xml", Plik1250(docs));
    // Counts are taken before the run, so every check is relative and holds on a company that
    // already has entries.
    const int before = Count("select count(*) from CDN.VatNag");
    // Snapshot of the 701-2 description, used to show that the import does not overwrite it.
    const QString katBefore = Value("select Kat_Opis from CDN.Kategorie where Kat_KodSzczegol = '701-2'").toString();

    const QStringList memo = Run(file);

    // Exactly three success lines, one per booked document. The whole memo is printed on failure
    // to help diagnosis.
    EXPECT_EQ(memo.filter("    Importowano zapis: ").size(), 3) << memo.join('\n').toStdString();
    EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before + 3);
    // FA/1: contractor by NIP, dates, term from the operation date, category of the first account.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " join CDN.Kategorie c on c.Kat_KatID = v.VaN_KatID"
                    " where v.VaN_Dokument = 'FA/1/2024' and k.Knt_Kod = 'ABC' and v.VaN_Rejestr = 'SPRZEDAŻ'"
                    " and v.VaN_Typ = 2 and v.VaN_Detal = 0 and v.VaN_ImportAppId = 'qzptx'"
                    " and c.Kat_KodSzczegol = '701-1' and v.VaN_KategoriaOpis = 'Paliwa'"
                    " and date(v.VaN_DataOpe) = '2024-03-20' and date(v.VaN_Termin) = '2024-04-03'"
                    " and v.VaN_RazemNetto = 150 and v.VaN_RazemVAT = 23"),
              1);
    // The 23% line of FA/1: VAT is gross minus net, 123.00 − 100.00 = 23, and flag "0" is stored
    // as 2. Its category is 701-2, the account whose amount 100.00 equals this line's net. The
    // description is the CDATA text unwrapped and joined with the text that follows it.
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID"
                    " join CDN.Kategorie c on c.Kat_KatID = t.VaT_KatID where v.VaN_Dokument = 'FA/1/2024'"
                    " and t.VaT_Netto = 100 and t.VaT_VAT = 23 and t.VaT_Flaga = 2"
                    " and c.Kat_KodSzczegol = '701-2' and t.VaT_KatOpis = :p0",
                    {QStringLiteral("Towary & usługi żółć")}),
              1);
    // The "zwolniona" line is stored with flag 1 and zero VAT.
    EXPECT_EQ(Count("select count(*) from CDN.VatTab t join CDN.VatNag v on v.VaN_VaNID = t.VaT_VaNID"
                    " where v.VaN_Dokument = 'FA/1/2024' and t.VaT_Flaga = 1 and t.VaT_VAT = 0"),
              1);
    // The ERP's category keeps its own description.
    EXPECT_EQ(Value("select Kat_Opis from CDN.Kategorie where Kat_KodSzczegol = '701-2'").toString(), katBefore);
    // PAR/2: retail, contractor without data, unknown flag taxed, nothing carried over.
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument = 'PAR/2/2024' and k.Knt_Kod = '!NIEOKREŚLONY!' and v.VaN_Detal = 1"
                    " and v.VaN_Fiskalna = 1 and v.VaN_KatID is null and v.VaN_KategoriaOpis = ''"),
              1);
    // The unknown flag "1" is only reported. The line itself is still booked as taxed.
    EXPECT_TRUE(memo.contains("  Nie rozpoznano statusu VAT: \"1\""));
    EXPECT_TRUE(memo.contains("     Nie znaleziono konta Symfonii przypisanego do kwoty netto dokumentu"));
    // FA/3 failed with the indented line; FK/4 got the fall-back contractor.
    EXPECT_EQ(memo.filter("  Nie udało się dodać zapisu do R.Vat \"FA/3/2024\". Opis: \"").size(), 1);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'FA/3/2024'"), 0);
    // Compared exactly, including the doubled spaces of this message.
    EXPECT_TRUE(memo.contains("  Brak w Optimie kontrahenta  (nip:  5213003700)"));
    EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
                    " where v.VaN_Dokument = 'FK/4/2024' and k.Knt_Kod = '!NIEOKREŚLONY!' and v.VaN_Korekta = 1"
                    " and v.VaN_KorektaDo = 'FA/1/2024'"),
              1);
    EXPECT_TRUE(memo.contains("Pusta data operacji - przyjmuję datę wystawienia jako datę operacji."));
    // The first memo line reports the first element of ROOT, and the last one closes the run.
    EXPECT_EQ(memo.first(), "Pierwszy element:DOKUMENT");
    EXPECT_EQ(memo.last(), "Przetwarzanie zakończone.");
    // The closing message goes to the memo only, never to the data directory's log.
    EXPECT_EQ(data.LogLines().filter("Przetwarzanie zakończone.").size(), 0) << "memo only";
    // Each imported entry has its payment record, unsettled.
    EXPECT_EQ(Count("select count(*) from CDN.BnkZdarzenia z join CDN.VatNag v on v.VaN_VaNID = z.BZd_DokumentID"
                    " where z.BZd_DokumentTyp = 2 and v.VaN_ImportAppId = 'qzptx' and z.BZd_KwotaRozSys = 0"
                    " and z.BZd_KwotaSys = v.VaN_RazemBrutto and z.BZd_NumerPelny = v.VaN_IdentKsieg"),
              3);

    // An independent reading of the file agrees with the database.
    EXPECT_EQ(XPath(file, "count(/ROOT/*)"), "4");
    // Sum of the nets of every document except the refused FA/3: 100 + 50 + 10 − 10 = 150. It must
    // equal the VaT_Netto total of the entries tagged qzptx.
    const double xmlNet =
        XPath(file, "sum(/ROOT/*[NAGLOWEK/NUMER_PELNY!='FA/3/2024']/POZYCJE/POZYCJA/WARTOSC_NETTO)").toDouble();
    EXPECT_DOUBLE_EQ(xmlNet, Value("select sum(VaT_Netto) from CDN.VatTab t join CDN.VatNag v on"
                                   " v.VaN_VaNID = t.VaT_VaNID where v.VaN_ImportAppId = 'qzptx'")
                                 .toDouble());
}

TEST_F(PetraxImport, RateLinesAndTermsTable)
{
    // Input flag, net, gross and term days, followed by the expected stored flag, VAT and term
    // date. For example, "0" with 14 days from 2024-03-20 gives 2024-04-03. A non-numeric "x" or
    // "0" leaves the term on the operation date, and flag "1" is stored as 2 with VAT 0.12 − 0.10
    // = 0.02.
    struct Case {
        const char* flaga;
        const char* netto;
        const char* brutto;
        const char* termin;
        int flagaDb;
        double vat;
        const char* terminDb;
    } cases[] = {
        {"0", "100.00", "123.00", "14", 2, 23.0, "2024-04-03"},
        {"zwolniona", "100.00", "100.00", "x", 1, 0.0, "2024-03-20"},
        {"1", "0.10", "0.12", "0", 2, 0.02, "2024-03-20"},
    };
    QString docs;
    int i = 0;
    for (const Case& c : cases) {
        // Documents are numbered T/1, T/2 and so on, so the second loop can find each case by
        // name.
        QString d = Dok("T/" + QString::number(++i), "ABC", "1234563218", "2024-03-20", "2024-03-20",
                        {{"23", c.flaga, c.netto, c.brutto}});
        // Replaces the fixed 14-day term with the case's own value.
        d.replace("<TERMIN_PLATNOSCI>14</TERMIN_PLATNOSCI>", QString("<TERMIN_PLATNOSCI>") + c.termin +
                                                                  "</TERMIN_PLATNOSCI>");
        docs += d;
    }
    // Runs with BezKategorii set, since these documents carry no accounts.
    Run(WriteFile("t.xml", Plik1250(docs)), true);
    // Reset so the checking loop derives the same T/n names as the building loop.
    i = 0;
    for (const Case& c : cases) {
        const QString n = "T/" + QString::number(++i);
        // The tolerance is needed because 0.12 − 0.10 in double is not exactly 0.02.
        EXPECT_EQ(Count("select count(*) from CDN.VatNag v join CDN.VatTab t on t.VaT_VaNID = v.VaN_VaNID"
                        " where v.VaN_Dokument = :p0 and t.VaT_Flaga = :p1 and abs(t.VaT_VAT - :p2) < 0.00001"
                        " and date(v.VaN_Termin) = :p3",
                        {n, c.flagaDb, c.vat, QString(c.terminDb)}),
                  1)
            << n.toStdString();
    }
}

// The register is kept to the grosz: a net or gross with a part of a grosz
// refuses its document, naming the amount (it was booked as VAT 2.305 and
// a total of 4.614 under a success box); whole grosze are booked.
TEST_F(PetraxImport, AmountsBelowTheGroszRefuseTheirDocumentByName)
{
    // G/1 has grosses of 12.305 and 12.309, and G/2 has a net of 10.001. G/3 has whole grosze
    // only, so its VAT is 12.30 − 10.00 = 2.30.
    const QString docs =
        Dok("G/1", "ABC", "1234563218", "2024-03-20", "2024-03-20",
            {{"23", "0", "10.00", "12.305"}, {"23", "0", "10.00", "12.309"}}) +
        Dok("G/2", "ABC", "1234563218", "2024-03-20", "2024-03-20", {{"23", "0", "10.001", "12.30"}}) +
        Dok("G/3", "ABC", "1234563218", "2024-03-20", "2024-03-20", {{"23", "0", "10.00", "12.30"}});
    // Uses the importer directly instead of Run, because the checks read e.Rozliczenie after the
    // import.
    TPetraxImport e;
    e.SetLogin(login);
    TPetraxUstawienia u;
    u.Rejestr = "SPRZEDAŻ";
    u.Typ = 2;
    e.Importuj(WriteFile("grosz.xml", Plik1250(docs)), u);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument in ('G/1', 'G/2')"), 0);
    EXPECT_EQ(Count("select count(*) from CDN.VatNag where VaN_Dokument = 'G/3' and VaN_RazemVAT = 2.3"), 1);
    // Three read, one booked (G/3), and two refused (G/1 and G/2).
    EXPECT_EQ(e.Rozliczenie.Podsumowanie(),
              "Rozliczenie importu: przeczytano 3, zaksięgowano 1, już były 0, odrzucono 2, zmieniono 0.");
    const QStringList konto = e.Rozliczenie.Linie();
    // For G/1 the line named is the first one, with 12.305. Printing konto on failure shows every
    // refusal line.
    EXPECT_EQ(konto.filter("G/1").filter("kwota WARTOSC_BRUTTO pozycji 1 12.305 ma część grosza").size(), 1)
        << konto.join('\n').toStdString();
    EXPECT_EQ(konto.filter("G/2").filter("kwota WARTOSC_NETTO pozycji 1 10.001 ma część grosza").size(), 1)
        << konto.join('\n').toStdString();
    // No VAT in the table holds a fraction of a grosz: each VaT_VAT × 100 is within 1e-6 of a
    // whole number.
    EXPECT_EQ(Count("select count(*) from CDN.VatTab where abs(VaT_VAT * 100 - round(VaT_VAT * 100)) > 0.000001"), 0);
}

TEST_F(PetraxImport, FilesThatAreNotTheExportWriteNothing)
{
    // A file whose contents must never appear in any memo line.
    const QString secret = data.path() + "/secret.txt";
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TAJNE");
    }
    // A valid document. Some cases replace its number with an entity reference, and one cuts it
    // short.
    const QString doc = Dok("E/1", "ABC", "1234563218", "2024-03-20", "2024-03-20", {{"23", "0", "1.00", "1.23"}});
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* line;
    } cases[] = {
        {"external entity",
         ("<?xml version=\"1.0\"?><!DOCTYPE ROOT [<!ENTITY x SYSTEM \"file://" + secret.toUtf8() +
          "\">]><ROOT>" + doc.toUtf8().replace("E/1", "&x;") + "</ROOT>"),
         "Błąd pliku XML:"},
        {"nested entities",
         "<?xml version=\"1.0\"?><!DOCTYPE ROOT [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><ROOT>" + doc.toUtf8().replace("E/1", "&c;") + "</ROOT>",
         "Błąd pliku XML:"},
        {"truncated", ("<?xml version=\"1.0\"?><ROOT>" + doc.toUtf8()).left(200), "Błąd pliku XML:"},
        {"empty ROOT", "<?xml version=\"1.0\"?><ROOT/>", "Brak dokumentów w pliku XML"},
        {"another root", "<?xml version=\"1.0\"?><DOKUMENTY>" + doc.toUtf8() + "</DOKUMENTY>",
         "Błąd pliku XML: brak elementu <ROOT>"},
    };
    // Taken once before the loop. Every case must leave the entry count unchanged.
    const int before = Count("select count(*) from CDN.VatNag");
    for (const Case& c : cases) {
        // Every case overwrites the same bad.xml.
        const QStringList memo = Run(WriteFile("bad.xml", c.bytes, false));
        // Exactly one memo line, the error. No document is processed, and no closing line is
        // written.
        EXPECT_EQ(memo.size(), 1) << c.name << ": " << memo.join('\n').toStdString();
        // fromUtf8 is needed because the expected prefixes hold Polish letters.
        EXPECT_TRUE(memo.value(0).startsWith(QString::fromUtf8(c.line))) << c.name << ": " << memo.value(0).toStdString();
        // Checked for every case, not only the external entity case.
        EXPECT_FALSE(memo.join('\n').contains("TAJNE")) << c.name;
        EXPECT_EQ(Count("select count(*) from CDN.VatNag"), before) << c.name;
    }
}

TEST_F(PetraxImport, PaymentsFileByteExact)
{
    const QString out = data.path() + "/zaplaty.xml";
    // No tagged entries yet: nothing is written.
    EXPECT_EQ(EksportujPlatnosci(DM->AQ, out), 0);
    EXPECT_FALSE(QFile::exists(out));

    // Two booked documents give two payment records. Both start with nothing settled.
    Run(WriteFile("p.xml", Plik1250(Dok("P/1", "ABC", "1234563218", "2024-03-20", "2024-03-20",
                                         {{"23", "0", "100.00", "123.00"}}) +
                                     Dok("P/2", "ABC", "1234563218", "2024-03-20", "2024-03-20",
                                         {{"23", "0", "10.00", "12.30"}}))),
        true);
    // The first settled in part, the second named with characters XML reserves.
    TAdoQuery q(&DM->AC);
    // P/1 is settled in part, at 100.5. This value should come out as its ZAPLATA.
    q.SetSQL("update CDN.BnkZdarzenia set BZd_KwotaRozSys = 100.5 where BZd_DokumentID ="
             " (select VaN_VaNID from CDN.VatNag where VaN_Dokument = 'P/1')");
    q.ExecSQL();
    // P/2's number gets '&', '<' and '>', which the export must escape, plus Ż, which it must keep
    // as a letter.
    q.SetSQL("update CDN.BnkZdarzenia set BZd_NumerPelny = 'A&B<Ż>' where BZd_DokumentID ="
             " (select VaN_VaNID from CDN.VatNag where VaN_Dokument = 'P/2')");
    q.ExecSQL();
    // P/1's record keeps the number it was booked with, which is the entry's VaN_IdentKsieg.
    const QString n1 = Value("select VaN_IdentKsieg from CDN.VatNag where VaN_Dokument = 'P/1'").toString();
    // Guards that the byte comparison really covers a non-ASCII letter in the first record as
    // well.
    ASSERT_TRUE(n1.contains(QChar(u'Ż'))) << "the register's letter is in the number";

    // Both tagged records are exported, including the unsettled one.
    EXPECT_EQ(EksportujPlatnosci(DM->AQ, out), 2);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    // Expected bytes: CRLF after each tag, 100.5 written without a trailing zero, and 0 for the
    // unsettled P/2. Only '&', '<' and '>' are turned into entities.
    const QByteArray want = EncodeCodePage(QString("<DOKUMENTY>\r\n<DOKUMENT>\r\n<NUMER>" + n1 +
                                                   "</NUMER>\r\n<ZAPLATA>100.5</ZAPLATA>\r\n</DOKUMENT>\r\n"
                                                   "<DOKUMENT>\r\n<NUMER>A&amp;B&lt;Ż&gt;</NUMER>\r\n"
                                                   "<ZAPLATA>0</ZAPLATA>\r\n</DOKUMENT>\r\n</DOKUMENTY>\r\n"),
                                           1);
    EXPECT_EQ(got, want);
    // An independent converter reads it as Windows-1250.
    QProcess p;
    // Reads the output back through iconv from WINDOWS-1250 as an independent check of the
    // encoding.
    p.start("iconv", {"-f", "WINDOWS-1250", "-t", "UTF-8", out});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("<NUMER>A&amp;B&lt;Ż&gt;</NUMER>"));
}
