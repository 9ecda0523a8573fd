/*
 * Imports sales VAT register entries from SoftMedica XML files into the ERP through
 * TSoftMedicaImport. In the current format the file is parsed as XML: each REJESTR_SPRZEDAZY_VAT
 * block names its register in REJESTR, and each child of its ZAPISY becomes one entry with its
 * POZYCJE as items. In the older format the file is first read as text: CDATA lines are rewritten,
 * the REJESTRY_SPRZEDAZY_VAT block is cut out and parsed, and each REJESTR_SPRZEDAZY_VAT under it
 * is one document carrying its own register. Both runs check the stop flag between documents, skip
 * entries JuzJest finds already booked, and hand any failing document to PoBledzieDokumentu.
 * TFrmRVAT_import2 runs the current format with an option to create missing contractors;
 * TFrmRVAT_import runs the older one and passes SkipToDoc to the engine.
 */
#include "vat_import/softmedica.h"

#include "core/codepages.h"
#include "core/globals.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/writers.h"
#include "common/xmldoc.h"
#include "platform/db/adodataset.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "vat_import/vatr_format.h"
#include "platform/shell/window_registry.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// A field of the file by its element's name: an amount written with "."
// as the ERP's money properties take it, a date; one that does not read
// refuses the document naming the element.
QVariant KwotaErpPola(const TXmlNode& p, const char* pole)
{
    // The element name serves twice: as the path read from the node and as the field name
    // KwotaPola reports when the text does not read.
    return KwotaErp(KwotaPola(QString::fromLatin1(pole), p.PathText(QString::fromLatin1(pole))));
}

// Parsing is left to DateFromText; DataPola gets the element name so a failure can name it.
QDate DataElementu(const TXmlNode& d, const char* pole)
{
    return DataPola(QString::fromLatin1(pole), d.PathText(QString::fromLatin1(pole)),
                    [](const QString& t) { return DateFromText(t); });
}

// A file that cannot be opened raises a QzError, which both runs catch and count as an unread
// file.
QByteArray CzytajPlik(const QString& plik)
{
    OutsideFile f(plik);
    if (!f.open(QIODevice::ReadOnly))
        throw QzError("Nie można otworzyć pliku \"" + plik + "\": " + f.errorString(), "EFOpenError");
    return ReadOutsideFile(f, OutsideFiles::Xml);
}

}  // namespace

// Only the first CDATA on a line is handled, and only when it ends in "]]" directly followed by an
// end tag on that same line: `<NAZWA><![CDATA[A & B]]</NAZWA>` becomes `<NAZWA>A &amp; B</NAZWA>`.
// A section ending in "]]>" does not match "]]</", and any line without a match is returned as it
// is.
QString NaprawLinieCdata(const QString& line)
{
    const int open = line.indexOf("<![CDATA[");
    if (open < 0)
        return line;
    // 9 is the length of "<![CDATA[".
    const int body = open + 9;
    const int close = line.indexOf("]]</", body);
    if (close < 0)
        return line;
    QString inner = line.mid(body, close - body);
    // '&' is escaped first, so the entities added next for '<' and '>' are not escaped a second
    // time.
    inner.replace('&', "&amp;");
    inner.replace('<', "&lt;");
    inner.replace('>', "&gt;");
    // Skipping two characters drops the "]]", and the line goes on from the "</" of the end tag.
    return line.left(open) + inner + line.mid(close + 2);
}

// Each opening and closing tag has to stand alone on its line, because the test compares the whole
// trimmed line. Opening tags are looked for only outside a block, and lines outside both blocks
// are dropped. A block that never closes runs to the end of the file, and a repeated block is
// appended to the same list.
TSoftMedicaBloki PodzielStaryPlik(const QStringList& lines)
{
    TSoftMedicaBloki b;
    QStringList* blok = nullptr;
    QString koniec;
    for (const QString& raw : lines) {
        const QString line = NaprawLinieCdata(raw);
        const QString tag = line.trimmed();
        if (!blok) {
            if (tag == "<KONTRAHENCI>") {
                blok = &b.Kontrahenci;
                koniec = "</KONTRAHENCI>";
            } else if (tag == "<REJESTRY_SPRZEDAZY_VAT>") {
                blok = &b.Rejestry;
                koniec = "</REJESTRY_SPRZEDAZY_VAT>";
            }
        }
        if (blok) {
            // Because the append comes before the end test, both the opening line and the closing
            // line end up in the block.
            blok->append(line);
            if (tag == koniec)
                blok = nullptr;
        }
    }
    return b;
}

QStringList CzytajLinie(const QByteArray& bytes)
{
    // The bytes go through DecodeTextAuto with RowWindows1250 and are split into the lines
    // PodzielStaryPlik works on.
    return LinieTekstu(DecodeTextAuto(bytes, RowWindows1250));
}

TSoftMedicaImport::TSoftMedicaImport() : TVatImportEngine(TRegulaOdnowy::Co16Przejsc, TPoBledzie::NoweKolekcje)
{
    // Contractors and entries are written through the session alone; the
    // register and contractor lookups read on the data module's connection,
    // which shares the batch.
    SaveInBatches = true;
}

// The lookup matches on the register's name with Gru_Typ=2 in the query, so a type that is found
// is always 2. A missing register throws, and the document's handler catches it.
int TSoftMedicaImport::TypRejestru(const QString& rejestr, const QString& logTyp)
{
    TAdoQuery& q = DM->atRejVat;
    q.Close();
    q.SetSQL(" SELECT * FROM CDN.Grupy where Gru_Typ=2 and Gru_Nazwa=:vr");
    q.SetParam("vr", rejestr);
    q.Open();
    if (q.IsEmpty()) {
        // An entry without a register would be saved where no list shows it.
        const QString msg = "NIE odnaleziono rejestru sprzedaży VAT: \"" + rejestr + "\"";
        WriteLog(msg);
        throw QzError(msg, "EOleException");
    }
    // When a name is ambiguous, this is only logged and the first row is used.
    if (q.RecordCount() > 1)
        WriteLog("Niejednoznaczna nazwa rejestru VAT: \"" + rejestr + "\"");
    q.First();
    const int typ = q.AsInteger("Gru_Typ");
    WriteLog(logTyp + QString::number(typ));
    return typ;
}

void TSoftMedicaImport::UstawNaglowek(erp::BusinessObject& oVat, const TXmlNode& d, const QString& nip,
                                      const QString& numer, const TMapaPlatnosci& mapa)
{
    oVat.Set("DataWys", DataElementu(d, "DATA_WYSTAWIENIA"));
    oVat.Set("DataOpe", DataElementu(d, "DATA_SPRZEDAZY"));
    // DataZap takes the issue date, just as DataWys does.
    oVat.Set("DataZap", DataElementu(d, "DATA_WYSTAWIENIA"));
    oVat.Set("Termin", DataElementu(d, "TERMIN"));
    // An empty nip, from an undefined buyer or a contractor that was not created, books the entry
    // on the contractor without data.
    oVat.Set("Podmiot", erp::ToVariant(Podmiot(nip)));
    oVat.Set("Dokument", numer);
    // The file's payment form is translated through the window's mapping.
    oVat.Set("FormaPlatnosci", erp::ToVariant(FormaPlatnosci(d.PathText("FORMA_PLATNOSCI"), mapa)));
}

// Both checks run before any property is set, so a refused item leaves the element unfilled.
void TSoftMedicaImport::UstawKwoty(const QVariant& el, const TXmlNode& p, int flaga)
{
    // "zw" or "np" under another status would be booked taxed at 0 %.
    if (const QString blad = SprzecznyStatusStawki(p.PathText("STAWKA_VAT"), flaga); !blad.isEmpty())
        throw QzError("Błąd: stawka \"" + p.PathText("STAWKA_VAT") + "\" ze statusem \"" + p.PathText("STATUS_VAT") +
                          "\" - sprzeczne dane (" + blad + "), dokument odrzucono.",
                      "EVatRateError");
    // The file names no currency: its entries are in PLN, where an amount
    // in the system currency is the amount itself. Unlike amounts would be
    // booked as a PLN entry holding both.
    QStringList rozne;
    for (const char* pole : {"NETTO", "VAT"}) {
        const QString kwota = p.PathText(pole), sys = p.PathText(QString(pole) + "_SYS");
        // A _SYS amount is compared only when it is present, and the comparison is on parsed
        // amounts, so "100.00" and "100" agree. NETTO 100.00 with NETTO_SYS 430.50 adds "NETTO
        // 100.00 / NETTO_SYS 430.50" to the message.
        if (!sys.trimmed().isEmpty() &&
            KwotaPola(QString::fromLatin1(pole), kwota) != KwotaPola(QString(pole) + "_SYS", sys))
            rozne << QString(pole) + " " + kwota.trimmed() + " / " + pole + "_SYS " + sys.trimmed();
    }
    if (!rozne.isEmpty())
        throw QzError("Błąd: kwoty w walucie systemowej różnią się od kwot dokumentu (" + rozne.join(", ") +
                          "), a plik nie podaje waluty - dokument odrzucono.",
                      "EVatAmountError");
    // The flag is the one UstawRodzajIFlageVat derived, and it is the same flag the rate check
    // above was run against.
    erp::SetProperty(el, "Flaga", flaga);
    erp::SetProperty(el, "Stawka", CzytajStawkeVat(p.PathText("STAWKA_VAT")).Stawka);
    erp::SetProperty(el, "Netto", KwotaErpPola(p, "NETTO"));
    erp::SetProperty(el, "NettoSys", KwotaErpPola(p, "NETTO_SYS"));
    erp::SetProperty(el, "VAT", KwotaErpPola(p, "VAT"));
    erp::SetProperty(el, "VATSys", KwotaErpPola(p, "VAT_SYS"));
}

void TSoftMedicaImport::Zapisz(const std::shared_ptr<erp::BusinessObject>& oVat, int linie, const QString& logPrefix)
{
    // A document with no items is refused before anything is saved.
    if (linie == 0)
        throw QzError("Dokument nie ma pozycji VAT", "EOleException");
    Pump();
    // The Pump calls on both sides of the save keep window events flowing while a save may take
    // time.
    ZapiszDokument(oVat);
    Pump();
    WriteLog(logPrefix + oVat->Get("NumerPelny").toString());
}

// The gross amount is the sum of NETTO plus VAT over every item. Dividing by 10000 turns TCurrency
// into units: items 100.00+23.00 and 50.00+0 give 173.0. The identity passed on is register, file
// tax id, number, issue date and gross.
bool TSoftMedicaImport::JuzJest(const TXmlNode& d, const QString& rejestr, const QString& nip, const QString& numer)
{
    TCurrency brutto = 0;
    for (const TXmlNode& p : d.Child("POZYCJE").Children())
        brutto += KwotaPola("NETTO", p.PathText("NETTO")) + KwotaPola("VAT", p.PathText("VAT"));
    return JuzZaimportowany({rejestr, nip, numer, DataElementu(d, "DATA_WYSTAWIENIA"), double(brutto) / 10000.0});
}

void TSoftMedicaImport::TworzKontrahenta(const TXmlNode& d, QString& nip)
{
    const QString nazwa = d.PathText("NAZWA1");
    // The acronym "VAT" plus the tax id is also the one handed to UtworzKontrahenta. nip is taken
    // by reference, and the caller books the header under whatever it holds afterwards.
    UtworzKontrahenta(nazwa, "VAT" + nip, nip, [&d, &nazwa, &nip](const std::shared_ptr<erp::BusinessObject>& knt, QString& n) {
        knt->Set("Akronim", "VAT" + nip);
        const QVariant adres = knt->Get("Adres");
        erp::SetProperty(adres, "Kraj", d.PathText("KRAJ"));
        erp::SetProperty(adres, "Ulica", d.PathText("ULICA"));
        erp::SetProperty(adres, "NrDomu", d.PathText("NR_DOMU"));
        erp::SetProperty(adres, "NrLokalu", d.PathText("NR_LOKALU"));
        erp::SetProperty(adres, "KodPocztowyZKreska", d.PathText("KOD_POCZTOWY"));
        erp::SetProperty(adres, "Miasto", d.PathText("MIASTO"));
        erp::SetProperty(adres, "Poczta", d.PathText("POCZTA"));
        knt->Set("Nazwa1", nazwa);
        return UstawNipKontrahenta(knt, n);
    });
}

TSoftMedicaImport::Wynik TSoftMedicaImport::Importuj(const QString& plik, bool tworzKnt, const TMapaPlatnosci& mapa)
{
    // Each run starts from reset renewal counters and a new pass record for this file.
    Odnowa().Reset();
    NowyPrzebieg(plik, "SoftMedica");
    TXmlDoc xml;
    try {
        const QByteArray bytes = CzytajPlik(plik);
        xml.LoadBytes(bytes, plik);
        WriteLog("XMLEng.v: \"" + xml.Version() + "\"");
        // The count is the newlines plus one when the last line has no newline, so both "a\nb" and
        // "a\nb\n" count as 2.
        WriteLog("XML.lc: \"" + QString::number(bytes.count('\n') + (bytes.endsWith('\n') ? 0 : 1)) + "\"");
        WriteLog("XML.pth: \"" + plik + "\"");
    } catch (const QzError& e) {
        WriteLog("Błąd pliku XML:" + e.Message());
        Rozliczenie.NieOdczytano("plik \"" + plik + "\"", e.Message());
        return Wynik::BladPliku;
    }
    // Parsing starts at the first register block, and the loop below moves on through its
    // following siblings.
    TXmlNode blok = xml.Root().Child("REJESTR_SPRZEDAZY_VAT");
    if (!blok) {
        WriteLog("Bład w pliku - brak gałęzi <REJESTR_SPRZEDAZY_VAT>. Koniec przetwarzania.");
        Rozliczenie.NieOdczytano("plik \"" + plik + "\"", "brak gałęzi <REJESTR_SPRZEDAZY_VAT>");
        return Wynik::BladPliku;
    }
    // The session is renewed before the batch opens, so the batch does not begin on an old one.
    OdnowSesje();
    Wynik wynik = Wynik::Zakonczono;
    int ostatniaLiczba = 0;
    PrzebiegWPaczce([&] {
        for (; blok && wynik == Wynik::Zakonczono; blok = blok.NextSibling()) {
            const QString rejestr = blok.PathText("REJESTR");
            WriteLog("Rejestr: \"" + rejestr + "\"");
            // A block with no register name ends the whole run, and later blocks are reported
            // unread along with it.
            if (rejestr.isEmpty()) {
                WriteLog("Bład w pliku - brak gałęzi <REJESTR>. Koniec przetwarzania.");
                Rozliczenie.NieOdczytano("blok rejestru pliku \"" + plik + "\" i dalsze", "brak gałęzi <REJESTR>");
                wynik = Wynik::BladPliku;
                break;
            }
            const QList<TXmlNode> zapisy = blok.Child("ZAPISY").Children();
            const int n = int(zapisy.size());
            // Only the last block's count is kept, and that is what the closing progress call
            // shows as complete.
            ostatniaLiczba = n;
            Progress(0, n);
            for (int i = 0; i < n; ++i) {
                Progress(i, n);
                // Renewal goes by the index within the current block, because i starts again at 0
                // for every block.
                OdnowWgReguly(i);
                Pump();
                // The flag is tested after Pump, so a close handled during Pump stops the run
                // before the next document.
                if (STOPFLAGA == 1) {
                    WriteLog(VatLog::Przerwano());
                    Rozliczenie.Przerwano();
                    wynik = Wynik::Przerwano;
                    break;
                }
                Rozliczenie.Przeczytano();
                // This counter runs across all blocks of the run and is not reset per block.
                ++WierszDokumentu;
                ImportujZapis(zapisy[i], rejestr, tworzKnt, mapa);
            }
        }
    });
    // The bar is filled and completion reported only when the run was neither stopped nor ended by
    // a file error.
    if (wynik == Wynik::Zakonczono) {
        Progress(ostatniaLiczba, ostatniaLiczba);
        if (OnMemo)
            OnMemo(VatLog::Zakonczono());
    }
    return wynik;
}

void TSoftMedicaImport::ImportujZapis(const TXmlNode& d, const QString& rejestr, bool tworzKnt,
                                      const TMapaPlatnosci& mapa)
{
    const QString numer = d.PathText("NUMER").trimmed();
    std::shared_ptr<erp::BusinessObject> oVat;
    try {
        QString nip = d.PathText("NIP");
        nip.remove('-');
        // A buyer the company lacks (or could not get) is booked on the
        // contractor without data; the entry keeps the tax id the file names,
        // the document's identity: another buyer's document of the same
        // number and day is another document.
        const QString nipPliku = d.PathText("PODMIOT") == "!NIEOKREŚLONY!" ? QString() : nip;
        if (d.PathText("PODMIOT") == "!NIEOKREŚLONY!") {
            nip.clear();
        } else if (!PodmiotZnany(nip)) {
            WriteLog(VatLog::BrakKontrahenta(d.PathText("NIP_KRAJ"), nip, false));
            if (tworzKnt)
                TworzKontrahenta(d, nip);
            else
                nip.clear();
        }
        // The duplicate check comes before AddNew, so a skipped document adds nothing to the
        // collection.
        if (JuzJest(d, rejestr, nipPliku, numer))
            return;
        oVat = RejestryVat->AddNew();
        // The register is looked up after AddNew, so when the lookup throws, the new object is
        // what reaches PoBledzieDokumentu.
        const int typ = TypRejestru(rejestr, "Przypisano typu rejestru VAT: ");
        oVat->Set("Rejestr", rejestr);
        oVat->Set("Typ", typ);
        // The type is compared case-insensitively: "Paragon" also marks the entry as fiscal and
        // retail.
        if (d.PathText("TYP").toLower() == "paragon") {
            oVat->Set("Fiskalna", 1);
            oVat->Set("Detal", 1);
        }
        UstawNaglowek(*oVat, d, nip, numer, mapa);
        const QString kat = d.PathText("KATEGORIA_POS");
        try {
            oVat->Set("Kategoria", erp::ToVariant(Kategoria(kat)));
        } catch (const QzError& e) {
            WriteLog("Nie udało się przypisać kategorii zapisu: \"" + kat + "\" powód:\"" + e.Message() + "\"");
        }
        oVat->Set("KategoriaOpis", d.PathText("OPIS"));
        const QVariant elementy = oVat->Get("Elementy");
        int linie = 0;
        for (const TXmlNode& p : d.Child("POZYCJE").Children()) {
            Pump();
            const QVariant el = erp::CallMethod(elementy, "AddNew");
            const TRodzajIFlaga rf = UstawRodzajIFlageVat(p.PathText("RODZAJ_SPRZEDAZY"), p.PathText("STATUS_VAT"),
                                                          [this](const QString& l) { WriteLog(l); });
            // RodzajZakupu is set only when a nonzero value was derived.
            if (rf.RodzajZakupu)
                erp::SetProperty(el, "RodzajZakupu", rf.RodzajZakupu);
            UstawKwoty(el, p, rf.Flaga);
            ++linie;
        }
        Zapisz(oVat, linie, "Importowano zapis: ");
    } catch (const QzError& e) {
        // oVat is still null when the failure came before AddNew.
        PoBledzieDokumentu(numer, e.Message(), {oVat});
    } catch (const std::exception& e) {
        PoBledzieDokumentu(numer, QString::fromUtf8(e.what()), {oVat});
    }
}

TSoftMedicaImport::Wynik TSoftMedicaImport::ImportujStary(const QString& plik, const TMapaPlatnosci& mapa)
{
    Odnowa().Reset();
    NowyPrzebieg(plik, "SoftMedica");
    QStringList lines;
    try {
        lines = CzytajLinie(CzytajPlik(plik));
    } catch (const QzError& e) {
        WriteLog(e.Message());
        Rozliczenie.NieOdczytano("plik \"" + plik + "\"", e.Message());
        return Wynik::BladPliku;
    }
    if (OnMemo)
        OnMemo("Wczytano " + LiczbaPoPolsku(lines.size(), "linię", "linie", "linii") + "...");
    // The repair works line by line with the bar moving; the blocks are kept in memory.
    const int nl = int(lines.size());
    // This pass only moves the bar and, on every hundredth line (0, 100, 200, …), lets events
    // through and checks the stop flag.
    for (int i = 0; i < nl; ++i) {
        Progress(i, nl);
        if (i % 100 == 0) {
            Pump();
            if (STOPFLAGA == 1) {
                // The program closing the window (a later call from the ERP) is named as the reason.
                WriteLog(ClosingReason().isEmpty() ? QStringLiteral("Przerwano przetwarzania na żądanie użytkownika")
                                                   : VatLog::Przerwano());
                // This early stop returns without recording the stop in Rozliczenie, unlike the
                // stop inside the document loop.
                return Wynik::Przerwano;
            }
        }
    }
    const TSoftMedicaBloki bloki = PodzielStaryPlik(lines);
    if (bloki.Rejestry.isEmpty()) {
        WriteLog("Bład w pliku - brak gałęzi <REJESTRY_SPRZEDAZY_VAT>. Koniec przetwarzania.");
        Rozliczenie.NieOdczytano("plik \"" + plik + "\"", "brak gałęzi <REJESTRY_SPRZEDAZY_VAT>");
        return Wynik::BladPliku;
    }
    TXmlDoc xml;
    try {
        // The file's own declaration is not inside the block, and the text is re-encoded as UTF-8,
        // so a declaration naming UTF-8 goes in front of it.
        xml.LoadBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + bloki.Rejestry.join('\n').toUtf8(), plik);
    } catch (const QzError& e) {
        WriteLog("Błąd pliku XML:" + e.Message());
        Rozliczenie.NieOdczytano("plik \"" + plik + "\"", e.Message());
        return Wynik::BladPliku;
    }
    QList<TXmlNode> docs;
    for (TXmlNode d = xml.Root().Child("REJESTR_SPRZEDAZY_VAT"); d; d = d.NextSibling())
        docs << d;
    // The bar's total is the count of all root children and can be larger than the number of
    // documents collected.
    const int n = int(xml.Root().Children().size());
    OdnowSesje();
    Progress(0, n);
    Wynik wynik = Wynik::Zakonczono;
    PrzebiegWPaczce([&] {
        for (int i = 0; i < docs.size(); ++i) {
            Progress(i, n);
            OdnowWgReguly(i);
            Pump();
            if (STOPFLAGA == 1) {
                WriteLog(VatLog::Przerwano());
                Rozliczenie.Przerwano();
                wynik = Wynik::Przerwano;
                break;
            }
            // The prefix stays on the number: NUMER 15 becomes "NUMER_15" for skipping, for the
            // duplicate check and as the entry's Dokument.
            const QString numer = "NUMER_" + docs[i].PathText("NUMER");
            // A skipped document is not counted as read.
            if (PominDokument(numer))
                continue;
            Rozliczenie.Przeczytano();
            // Here the counter is the document's position in the block, not a running count.
            WierszDokumentu = i + 1;
            ImportujStaryZapis(docs[i], numer, mapa);
        }
        // A full pass that ends while KoniecPodczasPomijania reports true counts as stopped, so no
        // completion is shown.
        if (wynik == Wynik::Zakonczono && KoniecPodczasPomijania())
            wynik = Wynik::Przerwano;
    });
    if (wynik == Wynik::Zakonczono) {
        Progress(n, n);
        if (OnMemo)
            OnMemo(VatLog::Zakonczono());
    }
    return wynik;
}

void TSoftMedicaImport::ImportujStaryZapis(const TXmlNode& d, const QString& numer, const TMapaPlatnosci& mapa)
{
    std::shared_ptr<erp::BusinessObject> oVat;
    try {
        QString nip = d.PathText("NIP");
        nip.remove('-');
        // A contractor that could not be made leaves the entry on the one
        // without data, with the file's tax id.
        const QString nipPliku = nip;
        // In this format an unknown buyer is always created, since there is no option for it.
        if (!PodmiotZnany(nip))
            TworzKontrahenta(d, nip);
        // Each document carries its own register, unlike the current format, where the block
        // supplies it.
        const QString rejestr = d.PathText("REJESTR");
        if (JuzJest(d, rejestr, nipPliku, numer))
            return;
        oVat = RejestryVat->AddNew();
        const int typ = TypRejestru(rejestr, "Przypisano typ rejestru VAT: ");
        oVat->Set("Rejestr", rejestr);
        oVat->Set("Typ", typ);
        UstawNaglowek(*oVat, d, nip, numer, mapa);
        const QVariant elementy = oVat->Get("Elementy");
        int linie = 0;
        for (const TXmlNode& p : d.Child("POZYCJE").Children()) {
            Pump();
            const QVariant el = erp::CallMethod(elementy, "AddNew");
            // The category is stored on each item rather than on the header.
            erp::SetProperty(el, "KatOpis", p.PathText("KATEGORIA_POS"));
            // The older format has no kind of sale: only the status is read.
            const TRodzajIFlaga rf =
                UstawRodzajIFlageVat("towary", p.PathText("STATUS_VAT"), [this](const QString& l) { WriteLog(l); });
            UstawKwoty(el, p, rf.Flaga);
            ++linie;
        }
        Zapisz(oVat, linie, "Importowano dokument: ");
    } catch (const QzError& e) {
        PoBledzieDokumentu(numer, e.Message(), {oVat});
    } catch (const std::exception& e) {
        PoBledzieDokumentu(numer, QString::fromUtf8(e.what()), {oVat});
    }
}

// ------------------------------------------------------------------ windows

TFrmRVAT_import2::TFrmRVAT_import2(QWidget* parent)
    : TVatImportForm(std::make_unique<TSoftMedicaImport>(), TMapaPlatnosci::DomyslneWiersze(), parent)
{
    setObjectName("FrmRVAT_import2");
    setWindowTitle("Import z pliku XML do rejestru sprzedaży VAT");
    QFont f = font();
    f.setFamily("Tahoma");
    f.setPixelSize(15);
    setFont(f);
    LblKodRej->setVisible(false);
    KodRej->setVisible(false);
    ck_crknt = new QCheckBox("Twórz brakujących kontrahentów", this);
    ck_crknt->setObjectName("ck_crknt");
    ck_crknt->setChecked(false);
    // The box goes to row 4 of the options grid and spans two columns.
    Opcje()->addWidget(ck_crknt, 4, 0, 1, 2);
    PrzyciskPrzebiegu(Button2, [this] { Button2Click(); });
}

void TFrmRVAT_import2::showEvent(QShowEvent* e)
{
    TVatImportForm::showEvent(e);
    // The first show alone logs the window's name and prepares it; later shows do nothing more.
    if (!shown_) {
        shown_ = true;
        Silnik().WriteLog("RVAT_import2");
        PrzygotujOkno();
    }
}

void TFrmRVAT_import2::Button2Click()
{
    Krok([this] { Wykonaj(); });
}

void TFrmRVAT_import2::Wykonaj()
{
    TSoftMedicaImport& engine = Engine();
    engine.TakeLoginFromContext();
    // Clearing the flag before the file dialog keeps a stop left over from the previous run from
    // ending this one at once.
    engine.STOPFLAGA = 0;
    const QString plik = Ui().OpenFile(this, "Import pliku XML z SoftMedica do rejestru VAT Comarch Optima", DataDir,
                                       "Pliki XML systemu SoftMedica (*.xml)");
    // A cancelled dialog returns without a run.
    if (plik.isEmpty())
        return;
    // The box is read when the run starts, so changing it during a run has no effect.
    UruchomImport([&] { engine.Importuj(plik, ck_crknt->isChecked(), Mapa()); });
}

TFrmRVAT_import::TFrmRVAT_import(QWidget* parent)
    : TVatImportForm(std::make_unique<TSoftMedicaImport>(),
                     {{"gotówka", "gotówka"}, {"przelew", "przelew (PK-B1)"}}, parent)
{
    setObjectName("FrmRVAT_import");
    setWindowTitle("Import z pliku XML SoftMedica do rejestru sprzedaży VAT");
    LblKodRej->setVisible(false);
    KodRej->setVisible(false);
    Label2->setVisible(true);
    SkipToDoc->setVisible(true);
    PrzyciskPrzebiegu(Button2, [this] { Button2Click(); });
}

void TFrmRVAT_import::showEvent(QShowEvent* e)
{
    TVatImportForm::showEvent(e);
    if (!shown_) {
        shown_ = true;
        Silnik().WriteLog("RVAT_import");
        PrzygotujOkno();
    }
}

void TFrmRVAT_import::Button2Click()
{
    Krok([this] { Wykonaj(); });
}

void TFrmRVAT_import::Wykonaj()
{
    TSoftMedicaImport& engine = Engine();
    engine.TakeLoginFromContext();
    engine.STOPFLAGA = 0;
    const QString plik = Ui().OpenFile(this, "Import pliku XML do rejestru VAT Comarch Optima", DataDir,
                                       "Pliki XML SoftMedica (*.xml)");
    if (plik.isEmpty())
        return;
    // The engine takes the document to skip to from the box and can change it during the run.
    engine.SkipToDoc = SkipToDoc->text();
    UruchomImport([&] { engine.ImportujStary(plik, Mapa()); });
    // The document reached is no longer to be looked for.
    SkipToDoc->setText(engine.SkipToDoc);
}
