/*
 * Reads PDF invoices and books each as an entry in the ERP session's VAT register. Importuj resets
 * the counters and the session, opens the register of imported files and hands each file to Plik.
 * Plik parses the file with TPDFimp, lets the parser factory name its layout, and sends it to
 * JedenDokument (page 1), WsMWroc (one invoice per page) or Tauron (page 1 merged with attachment
 * pages). DodajZapisVat then finds the seller, checks every value before it begins the entry, and
 * saves under the write lock with a duplicate check. Przerwano polls STOPFLAGA between steps, and
 * ShowData dumps the text runs of a page when no layout is recognised.
 */
#include "pdf/ui/pdf2vat_engine.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/sqlcall.h"
#include "common/lookups.h"
#include "common/podmiotimportu.h"
#include "common/writers.h"
#include "pdf/pdftext.h"
#include "pdf/pdfutil.h"
#include "platform/db/adodataset.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/oledecimal.h"
#include "platform/erp/session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace {

// Logged when the stop flag was set by the person's "Przerwij". It starts with "ERR:", so Log
// counts an interruption as an error too.
const QString kPrzerwano = QStringLiteral("ERR: Przerwano na żądanie użytkownika");

// A missing column reads as empty text, so callers can ask for columns up to 9 even when a parser
// gave a shorter row.
QString Cell(const TPozDok& row, int i)
{
    return i >= 0 && i < row.size() ? row[i].s : QString();
}

// Every cell is read the same way (blanks and no-break spaces dropped, then
// "," as the separator); a text that is still no number is no amount.
double KwotaLub0(const QString& s)
{
    double v = 0;
    // Unlike the checks in DodajZapisVat, an unreadable cell silently counts as 0. It only feeds
    // the totals that Tauron logs.
    return ReadInvoiceAmount(s, v) ? v : 0;
}

TCurrency DoWaluty(double v)
{
    // Fixed point with four decimals, rounded half away from zero: 12.34 becomes 123400.
    return TCurrency(std::llround(v * 10000.0));
}

// A rate line checked before anything goes into the session.
struct TPozycjaVat {
    // The rate text as logged: "%" removed, and the "-2" marker already turned into "0".
    QString stawkaTekst;
    QString status;
    double stawka = 0;
    // Replaced in DodajZapisVat by 4 for "nie podlega", otherwise by the flag that the rate reader
    // returns.
    int flaga = 2;
    // Both amounts are in TCurrency units of 1/10000, built by DoWaluty.
    TCurrency netto = 0;
    TCurrency vat = 0;
    QString katOpis;
};

QString Trzy(int n)
{
    // Zero-padded to three digits, e.g. 7 gives "007". It names pages in the log and in the dump
    // file names.
    return QStringLiteral("%1").arg(n, 3, 10, QChar('0'));
}

QByteArray Crlf(const QString& s)
{
    // The line's UTF-8 bytes followed by CR LF, appended as one line of a diagnostic file.
    return s.toUtf8() + "\r\n";
}

// The dump of a run's entry: every sub-entry as a blank, its key, "=" and its
// value with its own sub-dump in braces.
QString Zrzut(const TPDFDicArray& subs)
{
    // Recursive: an entry with sub-entries adds its own dump in braces, so nesting in the output
    // follows nesting in the dictionary.
    QString out;
    for (const TPDFDicEl& e : subs) {
        out += ' ' + PdfFromCp1250(e.key) + '=' + PdfFromCp1250(e.value);
        if (!e.SubDic.empty())
            out += '{' + Zrzut(e.SubDic) + '}';
    }
    return out;
}

const TPDFDicEl* Wpis(const TPDFDicArray& subs, const QByteArray& key)
{
    // Returns the first entry with the key. The pointer points into subs and is valid only while
    // subs lives.
    for (const TPDFDicEl& e : subs)
        if (e.key == key)
            return &e;
    return nullptr;
}

QString Wartosc(const TPDFDicEl* tm, const QByteArray& key)
{
    // A run without a "Tm" entry gives empty fields, so its dump line still has every column.
    if (!tm)
        return QString();
    const TPDFDicEl* e = Wpis(tm->SubDic, key);
    return e ? PdfFromCp1250(e->value) : QString();
}

}  // namespace

TPdf2VatEngine::TPdf2VatEngine()
    : TVatImportEngine(TRegulaOdnowy::LicznikPonad10, TPoBledzie::NoweKolekcje)
{
    // Each entry commits with its own Save: the contractor lookup runs on the
    // data module's connection meanwhile.
    SaveInBatches = false;
}

TPdf2VatEngine::~TPdf2VatEngine() = default;

void TPdf2VatEngine::Log(const QString& line)
{
    // The error count covers every "ERR:" line, including those from Przerwano and ShowData's
    // callers.
    if (line.startsWith(QLatin1String("ERR:")))
        ++bledy_;
    WriteLog(line);
}

bool TPdf2VatEngine::Przerwano()
{
    // Events are pumped first so that a click on "Przerwij" has set the flag by the time it is
    // read. On a stop, callers return Wynik::Przerwano at once.
    Pump();
    if (STOPFLAGA != 1)
        return false;
    // The person's "Przerwij", or the program closing the window (a later
    // call from the ERP ended this one), named as such.
    Log(ProgramZamykaOkna() ? TekstPrzerwania() : kPrzerwano);
    Rozliczenie.Przerwano();
    return true;
}

bool TPdf2VatEngine::CzytajDate(const QString& text, QDate& date)
{
    // ISO text is tried first; its month and day may have one or two digits. A match that is no
    // valid date (month 13) returns false and never falls through to the short format.
    const QString t = text.trimmed();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return date.isValid();
    }
    if (t.isEmpty())
        return false;
    // Any other non-empty text is read with FmtComma's short date format. Empty text was refused
    // just above.
    date = QDate::fromString(t, FmtComma.ShortDateFormat);
    return date.isValid();
}

// Counts documents. The 11th call after a reset saves and renews the session: calls 1 to 10 return
// false, call 11 resets the counter to 0 and returns true.
bool TPdf2VatEngine::KrokOdnowy()
{
    ++DocsSinceSave;
    if (DocsSinceSave > 10) {
        DocsSinceSave = 0;
        // Without a session there is nothing to save, but the session is still renewed.
        if (Sesja)
            Sesja->Save();
        OdnowSesje();
        return true;
    }
    return false;
}

TPdf2VatEngine::Wynik TPdf2VatEngine::Importuj(const QStringList& pliki)
{
    // Error count, settlement and renewal state start fresh on each run, so totals never carry
    // over from an earlier run.
    bledy_ = 0;
    Rozliczenie.Wyczysc();
    Log("--- Ret from OpenDialog ---");
    DocsSinceSave = 0;
    Odnowa().Reset();
    OdnowSesje();
    Log("--- After Seesion renew ---");
    // The files booked are remembered in the company database, with the
    // entries they gave, in the unit of each entry.
    rejestr_.reset();
    // With DoNotImport or no session there is no register of files. DodajZapisVat opens one itself
    // when a session exists by then.
    if (!DoNotImport && Sesja)
        rejestr_ = std::make_unique<TRejestrImportowPlikow>(Sesja->GetConnection()->ConnectionString(),
                                                           QStringLiteral("Pdf2Vat"));
    // Per-file progress is reported only for two or more files. A single file gets the one opening
    // call, (0, 1, false).
    const bool pg2 = pliki.size() >= 2;
    if (OnFiles)
        OnFiles(0, pliki.size(), pg2);
    for (int i = 0; i < pliki.size(); ++i) {
        // Only an interruption ends the run. A file that fails to read or to book is settled and
        // the loop goes on.
        if (Plik(i, pliki[i]) == Wynik::Przerwano)
            return Wynik::Przerwano;
        if (pg2 && OnFiles)
            OnFiles(i, pliki.size(), true);
    }
    if (pg2 && OnFiles)
        OnFiles(pliki.size(), pliki.size(), true);
    Log("Przetwarzanie zakończone...");
    return Wynik::Zakonczono;
}

TPdf2VatEngine::Wynik TPdf2VatEngine::Plik(int, const QString& plik)
{
    // The previous file's document is released before the next is parsed. While a read fails,
    // CurrentPdf is null.
    CurrentPdf.reset();
    CurrentFile.clear();
    CurrentPdf = std::make_unique<TPDFimp>();
    TPDFimp& imp = *CurrentPdf;
    imp.LogLevel = LogLevel;
    // Each reader callback pumps events, so the window keeps answering and a stop is noticed
    // during long parses.
    imp.SetProgressCallback = [this](int pmin, int pmax) {
        if (OnPgRange)
            OnPgRange(pmin, pmax);
        Pump();
    };
    imp.ReportProgressCallback = [this](int v) {
        if (OnPgPos)
            OnPgPos(v);
        Pump();
    };
    imp.LogCallback = [this](const QString& line) {
        if (LogToProgramLog)
            LogToFile(line);
        if (OnReaderLog)
            OnReaderLog(line);
        Pump();
    };

    Log("---  Before Import ---");
    QElapsedTimer t;
    t.start();
    try {
        // The path as it is: a name outside the 8-bit code page still opens.
        imp.Import(plik, ParseOnlyFirst, false);
    } catch (const QzError& e) {
        // A read error settles the file as unread and skips it. The run goes on unless a stop was
        // asked meanwhile.
        Log("ERR: Nie udało się odczytać pliku \"" + plik + "\": " + e.Message());
        Rozliczenie.NieOdczytano("plik \"" + QFileInfo(plik).fileName() + "\"", e.Message());
        CurrentPdf.reset();
        return Przerwano() ? Wynik::Przerwano : Wynik::Zakonczono;
    }
    // The identity of what was read (its content, whatever its name).
    tozsamosc_ = rejestr_ ? TozsamoscPliku(plik) : TTozsamoscPliku();
    CurrentFile = plik;
    Log("--- After Import ---");
    // Whole seconds as minutes and seconds: 75 s is logged as "01:15".
    const qint64 s = t.elapsed() / 1000;
    Log(QStringLiteral("--- PDF file parsed in %1:%2 [m:ss] ---")
            .arg(s / 60, 2, 10, QChar('0'))
            .arg(s % 60, 2, 10, QChar('0')));
    if (OnFileRead)
        OnFileRead();
    if (Przerwano())
        return Wynik::Przerwano;

    // DoNotImport parses and logs only; nothing reaches the session.
    if (DoNotImport) {
        Log("Zablokowano import do Optimy!");
        return Wynik::Zakonczono;
    }
    const TPDFParserFactory factory;
    const PPDFParser parser = factory.IdentyfyAndCreatePDFParser(imp);
    const QString typ = parser->GetType();
    // Each of these four layouts holds one invoice, taken from page 1.
    if (typ == "GetEntra" || typ == "N3Net" || typ == "Play" || typ == "Kmd")
        return JedenDokument(*parser, plik);
    if (typ == "WsMWroc")
        return WsMWroc(*parser, plik);
    if (typ == "TauronMulti")
        return Tauron(*parser, plik);
    // Unrecognised file: it is settled as read and refused, and up to 5000 runs of page 1 are
    // dumped for diagnosis.
    Log("ERR: Dokumentu NIE rozpoznano!");
    Rozliczenie.Przeczytano();
    Rozliczenie.Odrzucono("plik \"" + QFileInfo(plik).fileName() + "\"",
                          "nie rozpoznano wystawcy faktury - dokumentu nie zaimportowano");
    ShowData(imp, 1, false, QFileInfo(plik).fileName(), false, false, 0, ShowFlag, ShowAlt, NoOffsets, 5000);
    return Wynik::Zakonczono;
}

TPdf2VatEngine::Wynik TPdf2VatEngine::JedenDokument(const IPDFParser& parser, const QString& plik)
{
    Log("Rozpoznano: " + parser.GetType() + "!");
    // Only page 1 is parsed; further pages of such a file are not read.
    const TTextDocument doc = parser.GetDocument(*CurrentPdf, 1);
    ShowDoc(doc);
    DodajZapisVat(doc, plik, 1);
    // One renewal step per file, after its entry.
    KrokOdnowy();
    return Wynik::Zakonczono;
}

TPdf2VatEngine::Wynik TPdf2VatEngine::WsMWroc(const IPDFParser& parser, const QString& plik)
{
    Log("Rozpoznano: WsMWroc!");
    TPDFimp& imp = *CurrentPdf;
    if (OnPgRange)
        OnPgRange(0, imp.PagesCount);
    // Each page is its own invoice. The page number becomes the "strona" in messages and in the
    // register's part name.
    for (int p = 1; p <= imp.PagesCount; ++p) {
        Log("Page " + QString::number(p) + ":");
        const TTextDocument doc = parser.GetDocument(imp, p);
        ShowDoc(doc);
        DodajZapisVat(doc, plik, p);
        if (OnPgPos)
            OnPgPos(p);
        if (Przerwano())
            return Wynik::Przerwano;
        // The renewal step comes after the stop check, so an interrupted run does not save here.
        KrokOdnowy();
    }
    return Wynik::Zakonczono;
}

TPdf2VatEngine::Wynik TPdf2VatEngine::Tauron(const IPDFParser& parser, const QString& plik)
{
    Log("Rozpoznano: TauronMulti!");
    TPDFimp& imp = *CurrentPdf;
    if (OnPgRange)
        OnPgRange(0, imp.PagesCount);
    TTextDocument r;
    for (int p = 1; p <= imp.PagesCount; ++p) {
        const TTextDocument d = parser.GetDocument(imp, p);
        // Page 1 gives the header and a log check of totals (columns 4, 6 and 7 of at most two
        // rows). Its rows are then dropped, because the attachment pages supply the lines.
        if (p == 1) {
            r = d;
            ShowDoc(d);
            double netto = 0, vat = 0, brutto = 0;
            for (int k = 0; k < qMin(2, int(d.poz.size())); ++k) {
                netto += KwotaLub0(Cell(d.poz[k], 4));
                vat += KwotaLub0(Cell(d.poz[k], 6));
                brutto += KwotaLub0(Cell(d.poz[k], 7));
            }
            Log("Suma netto, vat, brutto:");
            Log(FloatToStr(netto, FmtComma) + "  " + FloatToStr(vat, FmtComma) + "  " + FloatToStr(brutto, FmtComma));
            r.poz.clear();
        } else if (p >= 3) {
            for (const TPozDok& g : d.poz) {
                if (Cell(g, 0) == QStringLiteral("zał")) {
                    TPozDok copy = g;
                    while (copy.size() < 10)
                        copy.append(TTextItem());
                    r.poz.append(copy.mid(0, 10));
                    continue;
                }
                // A table row fills the first attachment line whose cell 8 equals the row's cell
                // 1. It copies columns 0 to 7 and names the line by the line's cell 9. A row that
                // matches nothing is dropped.
                for (TPozDok& row : r.poz) {
                    if (Cell(row, 8) != Cell(g, 1))
                        continue;
                    while (row.size() < 10)
                        row.append(TTextItem());
                    for (int c = 0; c <= 7; ++c)
                        row[c] = c < g.size() ? g[c] : TTextItem();
                    row[1].s = "Energia elektryczna-" + row[9].s;
                    break;
                }
            }
        }
        if (OnPgPos)
            OnPgPos(p);
        if (Przerwano())
            return Wynik::Przerwano;
        // Pages are counted toward renewal but no renewal happens inside the document, so one
        // invoice is never split across sessions.
        ++DocsSinceSave;
    }
    ShowDoc(r);
    // The merged document is booked once, as page 1. Attachment lines still marked "zał" make
    // DodajZapisVat refuse it.
    DodajZapisVat(r, plik, 1);
    return Wynik::Zakonczono;
}

void TPdf2VatEngine::ShowDoc(const TTextDocument& docek)
{
    // Writes the header and every row to the log only; it changes nothing.
    const TTextDocHeader& h = docek.hdr;
    Log("sprz.nazwa: " + h.sprz_nazwa.s);
    Log("sprz.adres: " + h.sprz_adres.s);
    Log("sprz.nip: " + h.sprz_nip.s);
    Log("sprz.nrkonta: " + h.sprz_nrkonta.s);
    Log("nab.nazwa: " + h.nab_nazwa.s);
    Log("nab.adres: " + h.nab_adres.s);
    Log("nab.nip: " + h.nab_nip.s);
    Log("data_wys: " + h.data_wys.s);
    Log("data_sprz: " + h.data_sprz.s);
    Log("data_plat: " + h.data_plat.s);
    Log("nr_dok: " + h.nr_dok.s);
    Log("uwagi: " + h.uwagi.s);
    Log("Lp. | nazwa | ilość | cena n | wartość n | stawka | vat | brutto | pole 8 | pole 9");
    for (const TPozDok& row : docek.poz) {
        QStringList cells;
        for (const TTextItem& c : row)
            cells << c.s;
        Log(cells.join(" | "));
    }
}

bool TPdf2VatEngine::DodajZapisVat(const TTextDocument& docek, const QString& plik, int strona)
{
    const TTextDocHeader& h = docek.hdr;
    // "gdzie" locates the document for every message, and "co" names it in the settlement.
    const QString gdzie = " (plik \"" + QFileInfo(plik).fileName() + "\", strona " + QString::number(strona) + ")";
    const QString co = "dokument \"" + h.nr_dok.s + "\"" + gdzie;
    // Counted as read before any check, so each refusal below pairs with this count.
    Rozliczenie.Przeczytano();
    // The part of the file this document is, for the register of sources.
    const QString czesc = "\"" + h.nr_dok.s + "\" (strona " + QString::number(strona) + ")";
    // Created here when Importuj did not open it.
    if (!rejestr_ && Sesja)
        rejestr_ = std::make_unique<TRejestrImportowPlikow>(Sesja->GetConnection()->ConnectionString(),
                                                           QStringLiteral("Pdf2Vat"));
    // Without a content identity the file register is neither checked nor written; only the
    // duplicate check in the register of entries applies.
    const bool rejestrowany = rejestr_ && tozsamosc_.Ok();
    if (rejestrowany) {
        QString komunikat;
        // A true answer means this part of this file content was already booked. The message says
        // where.
        if (rejestr_->Sprawdz(plik, tozsamosc_, czesc, komunikat)) {
            Log(komunikat);
            Rozliczenie.JuzByl(co, komunikat);
            return false;
        }
    }
    // The account as the register keeps it for the lookup: digits without
    // blanks (some invoices print it in groups).
    QString konto = h.sprz_nrkonta.s;
    konto.remove(QRegularExpression(QStringLiteral("\\s")));
    // On success the query stays open on the matching payers, read just below.
    if (!SzukajPodmiotuPoRachunku(DM->AQ, konto)) {
        Log("ERR:  Brak w Optimie kontrahenta o numerze konta: \"" + h.sprz_nrkonta.s + "\" (NIP: " + h.sprz_nip.s +
            ")");
        Rozliczenie.Odrzucono(co, "brak w Optimie kontrahenta o numerze konta \"" + h.sprz_nrkonta.s + "\"");
        return false;
    }
    // The account names its payers (mostly one; an account of a payment
    // schedule may be shared); the invoice names its seller by the tax id.
    // The entry goes to the payer that is the seller: never to a company
    // whose account was copied onto another supplier's invoice.
    struct TPlatnik {
        qint64 id = 0;
        int lp = 0;
    };
    QList<TPlatnik> platnicy;
    // The payers are copied out first, because the same query object is reused for the seller
    // lookup and for each payer's row.
    for (; !DM->AQ.Eof(); DM->AQ.Next())
        platnicy.append({DM->AQ.Value("PodmiotID").toLongLong(), DM->AQ.Value("RachunekLp").toInt()});
    DM->AQ.Close();
    // The tax id in one normalised form, shared by the seller lookup, the duplicate check and the
    // entry itself.
    const QString nipFaktury = NormalizujNip(h.sprz_nip.s);
    // The seller by the one rule of every import (common/podmiotimportu.h),
    // among the payers of the account that hold the invoice's tax id: held
    // only by an inactive one, the invoice is refused naming it; of several
    // active ones the rule's choice is the seller.
    TDanePodmiotu dane;
    dane.Rachunek = konto;
    dane.Nip = nipFaktury;
    dane.RachunekINip = true;
    const TPodmiotImportu sprzedawca = SzukajPodmiotuImportu(DM->AQ, dane);
    if (sprzedawca.Odmowiony()) {
        Log("ERR: " + sprzedawca.Odmowa + gdzie + " - dokumentu nie zaimportowano.");
        Rozliczenie.Odrzucono(co, sprzedawca.Odmowa);
        return false;
    }
    // The first payer of the account that is the seller found by the rule. No seller, or a seller
    // not among the payers, leaves it null.
    const TPlatnik* platnik = nullptr;
    for (const TPlatnik& p : platnicy)
        if (sprzedawca.Znaleziony() && p.id == sprzedawca.Id && !platnik)
            platnik = &p;
    if (!platnik) {
        QStringList znalezieni;
        for (const TPlatnik& p : platnicy) {
            // The payer's row by its id, for the message (remembered by the
            // connection while the contractors are unchanged).
            QString kod, nip;
            // For the refusal message, each payer's code with its tax id: Knt_NipE first, then
            // Knt_Nip when that is empty.
            if (DM->AQ.OpenRowById("CDN.Kontrahenci", "Knt_KntId", p.id) && !DM->AQ.Eof()) {
                kod = DM->AQ.AsString("Knt_Kod");
                nip = NormalizujNip(DM->AQ.AsString("Knt_NipE"));
                if (nip.isEmpty())
                    nip = NormalizujNip(DM->AQ.AsString("Knt_Nip"));
            }
            DM->AQ.Close();
            znalezieni << kod + " (NIP \"" + nip + "\")";
        }
        const QString powod =
            (nipFaktury.isEmpty() ? QStringLiteral("faktura nie podaje NIP sprzedawcy")
                                  : "NIP sprzedawcy na fakturze \"" + nipFaktury + "\" (" + h.sprz_nazwa.s.trimmed() + ")") +
            " nie jest NIP-em kontrahenta znalezionego po numerze konta \"" + h.sprz_nrkonta.s + "\": " +
            znalezieni.join(", ");
        Log("ERR: " + powod + gdzie +
            " - dokumentu nie zaimportowano. Sprawdź numer konta i NIP kontrahenta w Optimie.");
        Rozliczenie.Odrzucono(co, powod);
        return false;
    }
    const qint64 podmiotId = platnik->id;
    const int rachunekLp = platnik->lp;

    // Every value is converted and checked before the entry is begun, so a
    // document that cannot be entered leaves nothing behind in the session.
    auto odrzuc = [&](const QString& pole, const QString& wartosc) {
        Log("ERR: Nieprawidłowa wartość pola " + pole + ": \"" + wartosc + "\"" + gdzie +
            " - dokumentu nie zaimportowano");
        Rozliczenie.Odrzucono(co, "nieprawidłowa wartość pola " + pole + ": \"" + wartosc + "\"");
        return false;
    };
    // Some layouts keep their dates as printed ("dd.mm.yyyy"): normalised
    // to "yyyy-mm-dd" first.
    QDate dataWys, dataSprz, dataPlat;
    // Dates are checked in issue, sale, payment order. The first bad one is the one reported.
    if (!CzytajDate(NormalizeDateStr(h.data_wys.s.trimmed()), dataWys))
        return odrzuc("data_wys", h.data_wys.s);
    if (!CzytajDate(NormalizeDateStr(h.data_sprz.s.trimmed()), dataSprz))
        return odrzuc("data_sprz", h.data_sprz.s);
    if (!CzytajDate(NormalizeDateStr(h.data_plat.s.trimmed()), dataPlat))
        return odrzuc("data_plat", h.data_plat.s);
    QList<TPozycjaVat> pozycje;
    for (int i = 0; i < docek.poz.size(); ++i) {
        const TPozDok& row = docek.poz[i];
        const QString nr = QString::number(i + 1);
        // A "zał" line left over from Tauron means an attachment point never found its row in the
        // invoice table.
        if (Cell(row, 0) == QStringLiteral("zał")) {
            Log("ERR: Punkt poboru \"" + Cell(row, 8) + "\" z załącznika nie ma pozycji w tabeli faktury" + gdzie +
                " - dokumentu nie zaimportowano");
            Rozliczenie.Odrzucono(co, "punkt poboru \"" + Cell(row, 8) + "\" z załącznika nie ma pozycji w tabeli faktury");
            return false;
        }
        TPozycjaVat p;
        p.stawkaTekst = Cell(row, 5).trimmed().remove('%');
        p.status = QStringLiteral("opodatkowana");
        // "-2" marks a line not subject to VAT. It is read as rate 0 and flagged "nie podlega"
        // below.
        if (p.stawkaTekst == "-2") {
            p.stawkaTekst = "0";
            p.status = QStringLiteral("nie podlega");
        }
        // The rate through the importers' one reader: a text it does not
        // know rejects the invoice instead of booking it at 0 %.
        TStawkaIFlaga sf;
        if (!TryCzytajStawkeVat(p.stawkaTekst, sf))
            return odrzuc("stawka VAT w pozycji " + nr, Cell(row, 5));
        p.stawka = sf.Stawka;
        // "nie podlega" forces flag 4. Otherwise the reader's flag decides, and flag 1 is named
        // "zwolniona" for the log.
        if (p.status == QLatin1String("nie podlega"))
            p.flaga = 4;
        else
            p.flaga = sf.Flaga;
        if (p.flaga == 4)
            p.status = QStringLiteral("nie podlega");
        else if (p.flaga == 1)
            p.status = QStringLiteral("zwolniona");
        // An amount that does not read, or is not whole grosze (the register
        // is kept to the grosz; a digit past the fourth decimal would be
        // rounded away before the register's own check), refuses the invoice.
        double v = 0;
        // 12.34 gives 1234.0000…, within 1e-4 of a whole grosz, and passes. 12.345 gives 1234.5
        // and fails.
        auto grosze = [&v] { return std::fabs(v * 100.0 - std::round(v * 100.0)) <= 1e-4; };
        if (!ReadInvoiceAmount(Cell(row, 4), v) || !grosze())
            return odrzuc("wartość netto w pozycji " + nr, Cell(row, 4));
        p.netto = DoWaluty(v);
        if (!ReadInvoiceAmount(Cell(row, 6), v) || !grosze())
            return odrzuc("vat w pozycji " + nr, Cell(row, 6));
        p.vat = DoWaluty(v);
        p.katOpis = Cell(row, 1);
        pozycje << p;
    }

    // An unknown payment name falls back to the map's first row. The document is then recorded as
    // changed, not refused.
    const QString forma = Mapa.FormaDla(h.rodz_plat.s, [&](const QString& l) {
        Log("ERR: " + l);
        Rozliczenie.Zmieniono(co, "forma płatności z pierwszego wiersza mapy płatności: " + l);
    });
    std::shared_ptr<erp::BusinessObject> fpl;
    try {
        // A form missing from the ERP throws, and the document is refused before any entry exists.
        fpl = FormyPlatnosciKol->ItemWhere({{"FPl_Nazwa", forma}});
    } catch (const QzError& e) {
        Log("ERR: Brak w Optimie formy płatności \"" + forma + "\"" + gdzie + " - dokumentu nie zaimportowano (" +
            e.Message() + ")");
        Rozliczenie.Odrzucono(co, "brak w Optimie formy płatności \"" + forma + "\"");
        return false;
    }
    std::shared_ptr<erp::BusinessObject> oPodmiot;
    bool bezDanych = false;
    try {
        // When this contractor cannot be taken, the contractor without data stands in. If there is
        // none (id not above 0), the error goes to the caller.
        oPodmiot = Kontrahenci->ItemWhere({{"Knt_KntId", podmiotId}});
    } catch (const QzError&) {
        // The contractor without data, as every import finds it.
        const qint64 bez = IdKontrahentaBezDanych(DM->AQ);
        if (bez <= 0)
            throw;
        oPodmiot = Kontrahenci->ItemWhere({{"Knt_KntId", bez}});
        bezDanych = true;
    }

    std::shared_ptr<erp::BusinessObject> oVAT;
    try {
        // From here on the session holds a new entry. Every exit that does not book it removes it
        // again.
        oVAT = RejestryVat->AddNew();
        Log("oVat");
        oVAT->Set("Rejestr", Rejestr);
        oVAT->Set("Typ", 1);
        Log("      Rejestr: \"" + oVAT->Get("Rejestr").toString() + "\", typ = \"" + oVAT->Get("Typ").toString() +
            "\"");
        oVAT->Set("Korekta", 0);
        oVAT->Set("DataWys", dataWys);
        oVAT->Set("DataOpe", dataSprz);
        // The entry's record date is the issue date.
        oVAT->Set("DataZap", dataWys);
        oVAT->Set("Podmiot", erp::ToVariant(oPodmiot));
        // On the contractor without data the entry keeps the invoice's tax
        // id: it is what tells it from another supplier's equal number.
        if (bezDanych)
            oVAT->Set("KntNipE", nipFaktury);
        oVAT->Set("Dokument", h.nr_dok.s);
        oVAT->Set("KntKonto", h.sprz_nrkonta.s);
        oVAT->Set("PlatnikRachunekNr", h.sprz_nrkonta.s);
        oVAT->Set("PlatnikRachunekLp", rachunekLp);
        oVAT->Set("FormaPlatnosci", erp::ToVariant(fpl));
        Log("      FormaPłatności: \"" + erp::GetProperty(oVAT->Get("FormaPlatnosci"), "Nazwa").toString() + "\"");
        oVAT->Set("Termin", dataPlat);
        Log("      oVat.Termin=" + DateToStr(oVAT->Get("Termin").toDate(), FmtComma));
        oVAT->Set("ImportAppID", "qzpdf2vat");
        Log("  Pozycje:");
        // Every line is added to the entry's "Elementy" collection with the same RodzajZakupu, 4.
        const QVariant elementy = oVAT->Get("Elementy");
        for (const TPozycjaVat& p : pozycje) {
            Pump();
            QString linia;
            const QVariant el = erp::CallMethod(elementy, "AddNew");
            erp::SetProperty(el, "RodzajZakupu", 4);
            erp::SetProperty(el, "KatOpis", p.katOpis);
            erp::SetProperty(el, "Stawka", p.stawka);
            linia += " STAWKA_VAT = \"" + p.stawkaTekst + "\",";
            erp::SetProperty(el, "Flaga", p.flaga);
            linia += "  STATUS_VAT = \"" + p.status + "\", ";
            // The system-currency and document amounts are set to the same values.
            erp::SetProperty(el, "NettoSys", KwotaErp(p.netto));
            erp::SetProperty(el, "Netto", KwotaErp(p.netto));
            erp::SetProperty(el, "VATSys", KwotaErp(p.vat));
            erp::SetProperty(el, "VAT", KwotaErp(p.vat));
            // The VAT is read back from the line as the ERP stores it, whether an OLE decimal or a
            // plain number, only for the log.
            const QVariant vatOdcz = erp::GetProperty(el, "VAT");
            const double vatD = vatOdcz.userType() == qMetaTypeId<erp::OleDecimal>()
                                    ? erp::OleDecimalToDouble(vatOdcz.value<erp::OleDecimal>())
                                    : vatOdcz.toDouble();
            linia += " VAT = \"" + FloatToStr(vatD, FmtDot) + "\" ";
            Log("    Dodano Element: " + linia);
        }
        // The invoice's remarks are appended to the entry's category description after " - ".
        oVAT->Set("KategoriaOpis", oVAT->Get("KategoriaOpis").toString() + " - " + h.uwagi.s);
        SprawdzElementy(oVAT);
        // Gross in TCurrency units: netto 100.00 (1000000) plus VAT 23.00 (230000) gives 1230000,
        // i.e. 123.00 after dividing by 10000.
        qint64 brutto = 0;
        for (const TPozycjaVat& p : pozycje)
            brutto += qint64(p.netto) + qint64(p.vat);
        // The check that the document is there and its entry are one unit
        // that holds the write lock: two programs reading the same invoice
        // enter it once.
        TZapisVatWRejestrze jest;
        // Looks for the document and saves only when it is absent. "jest" keeps the found entry
        // for the messages below.
        auto zapis = [&](TAdoConnection& baza) {
            jest = JuzJest(baza, nipFaktury, h.nr_dok.s, dataWys, brutto);
            if (jest.Id)
                return false;
            Sesja->Save();
            return true;
        };
        bool zapisano = false;
        if (rejestrowany) {
            // The file register's line and the entry are written in one unit. The lambdas give the
            // entry's full number and its row after the save.
            zapisano = rejestr_->ZapiszRazem(
                tozsamosc_, czesc, [&] { return zapis(rejestr_->Baza()); },
                [&] { return oVAT->Get("NumerPelny").toString(); },
                [&] { return QList<TObiektImportu>{{"CDN.VatNag", "VaN_VaNID", oVAT->ID()}}; });
        } else {
            // A source of unknown identity: the document's own identity alone.
            TAdoConnection& baza = rejestr_->Baza();
            // The work unit commits only when the entry was saved; a found duplicate rolls it
            // back.
            TJednostkaPracy jednostka(baza);
            zapisano = zapis(baza);
            if (zapisano)
                jednostka.Zatwierdz();
            else
                jednostka.Wycofaj();
        }
        if (!zapisano) {
            // Without this removal, the unsaved entry would be written by the next Save of the
            // session.
            Sesja->RemoveObject(oVAT);
            // Same identity but a different gross: the invoice is refused with both amounts.
            if (jest.InneBrutto) {
                // The invoice changed since it was entered: never a second
                // entry under its number.
                const QString powod = PowodInnegoBrutto({Rejestr, nipFaktury, h.nr_dok.s, dataWys, brutto / 10000.0},
                                                        jest, "w rejestrze " + Rejestr + " (zapis o identyfikatorze " +
                                                                  QString::number(jest.Id) + ")");
                Log("ERR: Dokument \"" + h.nr_dok.s + "\"" + gdzie + " " + powod);
                Rozliczenie.Odrzucono(co, powod);
                return false;
            }
            QString gdzieKiedy = "jest już w rejestrze " + Rejestr;
            if (jest.Id)
                gdzieKiedy += " (zapis o identyfikatorze " + QString::number(jest.Id) + ")";
            Log("  Dokument \"" + h.nr_dok.s + "\"" + gdzie + " " + gdzieKiedy + " - pomijam.");
            Rozliczenie.JuzByl(co, gdzieKiedy);
            return false;
        }
    } catch (const QzError& e) {
        // The half-built entry must not ride along with a later Save.
        if (oVAT && Sesja) {
            try {
                Sesja->RemoveObject(oVAT);
            } catch (...) {
            }
        }
        Rozliczenie.Odrzucono(co, "błąd zapisu w Optimie: " + e.Message());
        throw;
    } catch (...) {
        if (oVAT && Sesja) {
            try {
                Sesja->RemoveObject(oVAT);
            } catch (...) {
            }
        }
        Rozliczenie.Odrzucono(co, QStringLiteral("błąd zapisu w Optimie"));
        throw;
    }
    // Counted as booked only after the save went through.
    Rozliczenie.Zaksiegowano();
    Pump();
    Log("  Importowano zapis: " + oVAT->Get("NumerPelny").toString());
    return true;
}

TZapisVatWRejestrze TPdf2VatEngine::JuzJest(TAdoConnection& baza, const QString& nipNormalny, const QString& numer,
                                            const QDate& dataWys, qint64 brutto)
{
    // The importers' one check of a document's identity, on the unit's connection.
    TAdoQuery q(&baza);
    // Gross goes back from 1/10000 units to currency units, the form the shared search takes.
    return SzukajZapisuVat(q, {Rejestr, nipNormalny, numer, dataWys, brutto / 10000.0}, 1);
}

void TPdf2VatEngine::ShowData(TPDFimp& imp, int page, bool original, const QString& fname, bool save_diag,
                              bool pages_to_the_end, int enable_delay, bool show, bool show_alt, bool no_offsets,
                              int maxRuns)
{
    // A page outside 1 to PagesCount dumps nothing.
    if (page < 1 || page > imp.PagesCount)
        return;
    // The log folders are prepared only when diagnostic files are written.
    if (save_diag && LogDir.isEmpty())
        PrepareLogFolders();
    const bool rysuj = (show || show_alt) && Rysownik;
    if (rysuj)
        Rysownik->Przygotuj();
    // From the given page to the last one when pages_to_the_end is set, otherwise that page alone.
    const int ostatnia = pages_to_the_end ? imp.PagesCount : page;
    for (int p = page; p <= ostatnia; ++p) {
        TPDFel* strona = imp.PageContent(p);
        if (!strona)
            continue;
        const QString nnn = Trzy(p);
        Log("Page: " + nnn);
        int idx = 0;
        double wys = GetDicValue(strona, "Page_height", idx, "0").toDouble();
        double szer = GetDicValue(strona, "Page_width", idx, "0").toDouble();
        // A page with no width, or one below 1, is drawn with ratio 1 instead of dividing by it.
        const double ratio = szer < 1 ? 1.0 : wys / szer;
        int picW = 0, picH = 0;
        if (rysuj)
            Rysownik->NowaStrona(ratio, picW, picH);
        const QString base = QFileInfo(fname).fileName();
        const QString plikLog = QDir(LogDir).filePath(base + "_p" + nnn + ".log");
        const QString plikDeb = QDir(LogDir).filePath(base + "_p" + nnn + "deb.log");
        auto doLog = [&](const QString& l) {
            if (save_diag)
                AppendToFileAnsi(plikLog, Crlf(l));
        };
        auto doDeb = [&](const QString& l) {
            if (save_diag)
                AppendToFileAnsi(plikDeb, Crlf(l));
        };
        const TPdfRunList& runs = strona->TxtArray;
        if (!runs.empty()) {
            // Bounding box of the runs that have a position. With none positioned the sentinels
            // stay and show up in the log.
            qint64 minX = 999999, maxX = -999999, minY = 999999, maxY = -999999;
            for (size_t i = 0; i < runs.size(); ++i) {
                if (!runs.HasPosition(i))
                    continue;
                minX = qMin(minX, runs.E(i));
                maxX = qMax(maxX, runs.E(i));
                minY = qMin(minY, runs.F(i));
                maxY = qMax(maxY, runs.F(i));
            }
            Log("min_x, max_x:" + QString::number(minX) + ", " + QString::number(maxX));
            Log("min_y, max_y:" + QString::number(minY) + ", " + QString::number(maxY));
            // The ranges never fall below these floors, so text on a small area is not stretched
            // over the whole picture.
            const qint64 xRange = qMax<qint64>(maxX - minX, 59500);
            const qint64 yRange = qMax<qint64>(maxY - minY, 79200);
            qint64 corX = minX, corY = minY;
            Log("cor_x:" + QString::number(corX) + " cor_y:" + QString::number(corY));
            Log("x_range:" + QString::number(xRange) + " y_range:" + QString::number(yRange));
            if (no_offsets) {
                corX = corY = 0;
                Log("Offsets reset: cor_x:0 cor_y:0");
            }
            double xf = 1, yf = 1;
            if (rysuj) {
                // The range fills 90 % of the picture. With picW 595 and xRange 59500, xf is 0.9,
                // and a run 59500 units right of corX lands at 535.5 + 20 pixels.
                xf = picW / (xRange / 0.9 / 100);
                yf = picH / (yRange / 0.9 / 100);
            }
            Log("view_xfactor:" + FloatToStr(xf, FmtComma) + " view_yfactor:" + FloatToStr(yf, FmtComma));
            Log("mar_x:20 mar_y:20");
            auto px = [&](qint64 x) { return int(std::lround((x - corX) * xf / 100)) + 20; };
            // y grows upward on the page and downward in the picture, hence the flip with a
            // 20-pixel margin and 11 more.
            auto py = [&](qint64 y) { return picH - (int(std::lround((y - corY) * yf / 100)) + 20) - 11; };

            const QString naglowek = "idx, btIdx, a, b, c, d, x, y, dx, dy, txt";
            Log(naglowek);
            doLog(naglowek);
            doDeb("[si], idx, btIdx, a, b, c, d, x, y, dx, dy, txt");
            const TPDFDicArray& dict = runs.Dictionary();
            qint64 prevX = 0, prevY = 0;
            const int n = int(runs.size());
            int wypisane = 0;
            for (int k = 0; k < n; ++k) {
                if (STOPFLAGA == 1)
                    break;
                // At most maxRuns lines per page (0 means no limit). The rest are only counted in
                // one message.
                if (maxRuns > 0 && wypisane >= maxRuns) {
                    Log("Pominięto " + FormaPoLiczbie(n - k, "kolejny", "kolejne", "kolejnych") + " " +
                        LiczbaPoPolsku(n - k, "element", "elementy", "elementów") + " strony (wypisano " +
                        QString::number(maxRuns) + ")");
                    break;
                }
                ++wypisane;
                // Runs go in the page's sorted order unless "original" is asked, or the sort list
                // is shorter than the runs.
                const int i = original || k >= int(strona->SortList.size()) ? k : int(strona->SortList[k].objIdx);
                QString linia;
                qint64 x = 0, y = 0;
                try {
                    const TPDFDicEl& run = dict.at(size_t(i));
                    const TPDFDicEl* tm = Wpis(run.SubDic, "Tm");
                    x = runs.HasPosition(size_t(i)) ? runs.E(size_t(i)) : 0;
                    y = runs.HasPosition(size_t(i)) ? runs.F(size_t(i)) : 0;
                    bool ok = false;
                    // A missing or unreadable "d" is printed as 1.
                    qint64 d = Wartosc(tm, "d").toLongLong(&ok);
                    if (!ok)
                        d = 1;
                    linia = QString::number(i) + ", " + Wartosc(tm, "btIdx") + ", " + Wartosc(tm, "a") + ", " +
                            Wartosc(tm, "b") + ", " + Wartosc(tm, "c") + ", " + QString::number(d) + ", " +
                            QString::number(x) + ", " + QString::number(y) + ", " + QString::number(x - prevX) +
                            ", " + QString::number(y - prevY) + ", \"" + PdfFromCp1250(run.value) + "\"";
                    Log(linia);
                } catch (const std::exception& e) {
                    Log("Err: in show procedure:" + QString::fromUtf8(e.what()));
                }
                if (show && Rysownik) {
                    Rysownik->Tekst(px(x), py(y), PdfFromCp1250(runs.Text(size_t(i))));
                    if (enable_delay > 0)
                        DelayMs(enable_delay);
                }
                if (save_diag) {
                    try {
                        doLog(linia);
                        const TPDFDicEl& run = dict.at(size_t(i));
                        // The debug line keeps the columns between the index and the quoted text,
                        // then adds the raw value and the dump of the run's dictionary.
                        const int comma = linia.indexOf(", ");
                        const int lastQuote = linia.lastIndexOf(", \"");
                        doDeb("[" + QString::number(i) + "]: " + linia.mid(comma + 2, lastQuote - comma - 2) + ", \"" +
                              PdfFromCp1250(run.value) + "\" " + Zrzut(run.SubDic));
                    } catch (const std::exception& e) {
                        Log("Err: in save procedure:" + QString::fromUtf8(e.what()));
                    }
                }
                prevX = x;
                prevY = y;
            }
            try {
                doLog("btIdx, x, y, txt");
                // A second listing: the text fields the reader built from the runs, capped by
                // maxRuns the same way.
                const int nf = GetTextFieldCount(strona);
                for (int f = 0; f < nf; ++f) {
                    if (STOPFLAGA == 1)
                        break;
                    if (maxRuns > 0 && f >= maxRuns) {
                        Log("Pominięto " + FormaPoLiczbie(nf - f, "kolejne", "kolejne", "kolejnych") + " " +
                            LiczbaPoPolsku(nf - f, "pole", "pola", "pól") + " strony (wypisano " +
                            QString::number(maxRuns) + ")");
                        break;
                    }
                    const TTextItem t = strona->TextFieldsArray[size_t(f)];
                    const QString l = QString::number(t.idx) + ", " + QString::number(t.x) + ", " +
                                      QString::number(t.y) + ", \"" + t.s + "\"";
                    Log(l);
                    doLog(l);
                    if (show_alt && Rysownik) {
                        Rysownik->Tekst(px(t.x), py(t.y), t.s);
                        Pump();
                    }
                }
            } catch (const std::exception& e) {
                Log("Err: in show alt procedure:" + QString::fromUtf8(e.what()));
            }
        }
        // A stop ends the dump between pages too, not only inside a page.
        if (STOPFLAGA == 1)
            break;
    }
}
