/*
 * Turns an MC text file of VAT invoices into VAT_R lines for import, keeps the MC settings in an
 * XML file, and provides the window that drives both. On first show the window loads the payment
 * map and settings, then Polacz checks that the settings' database is the firm logged in to Optima
 * and fills the fiscal years. Choosing a year enables the file button. ConvertMcFile then reads
 * the file in two passes: lines into invoices, then each invoice checked against its contractor
 * and its rate totals. The import button runs Importuj, which asks Linia for each kept invoice and
 * counts the dropped entries through NaPoczatkuPrzebiegu. skonwertowano_ and polaczono_ must both
 * be true before an import starts.
 */
#include "vat_import/mc2vat.h"
#include "common/orvform.h"
#include "core/textutils.h"

#include "core/codepages.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "core/scramble.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/podmiotimportu.h"
#include "common/optimaobj.h"
#include "common/xmldoc.h"
#include "platform/db/connstr.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QKeyEvent>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Fields the file form writes in double quotes (numbered from 1).
bool Cytowane(int n)
{
    // TekstLinii looks up each field number here. For example, field 2 is written as "X", while
    // field 1 and field 8 are written bare.
    static const QList<int> q = {2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18, 19, 20, 24, 25, 34, 39, 48};
    return q.contains(n);
}

}  // namespace

// ------------------------------------------------------------------ engine

TMcImport::TMcImport()
    : TVatRImport(TWariantVatR::MC)
{
    // The window has no memo: the lines go to the program log only.
    LogToProgramLog = true;
}

// Rebuilds a comma-joined text of a line, quoting the fields Cytowane names. Here it is used only
// to log a first line that has too few fields.
QString TMcImport::TekstLinii(const TVatRLinia& f)
{
    QStringList out;
    for (int n = 1; n <= f.Count(); ++n)
        out << (Cytowane(n) ? '"' + f.Pole(n) + '"' : f.Pole(n));
    return out.join(',');
}

// Builds VAT_R line i, numbered from 1, from the i-th kept invoice. faktury_ and kontrahenci_ are
// appended together in ConvertMcFile, so index i points to matching entries in both.
TVatRLinia TMcImport::Linia(int i) const
{
    return LiniaVatRFaktury(faktury_[i], i + 1, kodRej_, rok_, kontrahenci_[i]);
}

namespace {

// Copies the query's current row. The caller must have it positioned on a row, which the EAN
// lookup checks with !Eof first.
TKntMc KontrahentZWiersza(const TAdoQuery& q)
{
    TKntMc k;
    k.Kod = q.AsString("Knt_Kod");
    k.Nazwa1 = q.AsString("Knt_Nazwa1");
    k.Nazwa2 = q.AsString("Knt_Nazwa2");
    k.Ulica = q.AsString("Knt_Ulica");
    k.NrDomu = q.AsString("Knt_NrDomu");
    k.NrLokalu = q.AsString("Knt_NrLokalu");
    k.KodPocztowy = q.AsString("Knt_KodPocztowy");
    k.Miasto = q.AsString("Knt_Miasto");
    k.NipE = q.AsString("Knt_NipE");
    k.Termin = q.AsInteger("Knt_Termin");
    return k;
}

}  // namespace

// Returns false, and leaves the import button off, when any invoice's contractor is missing or the
// first kept line has too few fields. A file that cannot be opened throws QzError("EFOpenError").
// rejestry gets the chosen register code only when at least one invoice was kept.
bool TMcImport::ConvertMcFile(const QString& folder, const QString& plik, const QString& kodRej,
                              const QString& rokSymbol, QStringList& rejestry)
{
    // Every per-file list and counter is reset here, so converting a second file never carries
    // over invoices, rejections or repeats from the first.
    STOPFLAGA = 0;
    rejestry.clear();
    Sciezka = QDir(folder).filePath(plik);
    // OnKomunikat may be unset. The window sets it to show a message box.
    auto info = [this](const QString& t, bool blad) {
        if (OnKomunikat)
            OnKomunikat(t, blad);
    };
    TPlikRejestruVat pl;
    pl.NazwaPlikuWe = folder + "/" + plik;
    Linie.clear();
    odrzucone_.clear();
    powtorzone_.clear();
    faktury_.clear();
    kontrahenci_.clear();
    linie_ = 0;
    kodRej_ = kodRej;
    rok_ = rokSymbol;
    // A contractor's row is read once per EAN for the whole conversion; the
    // contractor of an EAN by the one rule of every import
    // (common/podmiotimportu.h). An EAN held only by an inactive contractor
    // gives that contractor's data: the import, which finds the party by its
    // code, says an invoice booked before is there and refuses a new one
    // naming that contractor.
    struct TZnany {
        // True only when a contractor row was read for this EAN.
        bool jest = false;
        TKntMc k;
        // The lookup's refusal text. It is logged as a warning but does not by itself drop the
        // invoice.
        QString odmowa;
    };
    // Each EAN is queried at most once per conversion. Both passes read this cache, so the second
    // pass makes no new queries.
    QHash<QString, TZnany> znani;
    auto znany = [&znani](const QString& ean) -> const TZnany& {
        auto it = znani.constFind(ean);
        if (it == znani.cend()) {
            TZnany z;
            TDanePodmiotu d;
            d.Ean = ean;
            const TPodmiotImportu p = SzukajPodmiotuImportu(DM->AQ, d);
            z.odmowa = p.Odmowa;
            // An active match is used first. Failing that, the id of an inactive contractor
            // holding the EAN is used.
            const qint64 id = p.Znaleziony() ? p.Id : p.Nieaktywny;
            if (id > 0 && DM->AQ.OpenRowById("CDN.Kontrahenci", "Knt_KntId", id) && !DM->AQ.Eof()) {
                z.jest = true;
                z.k = KontrahentZWiersza(DM->AQ);
            }
            // The query is closed in every case, so DM->AQ is free for the next lookup or the
            // import.
            DM->AQ.Close();
            it = znani.insert(ean, z);
        }
        return *it;
    };

    OutsideFile file(pl.NazwaPlikuWe);
    if (!file.open(QIODevice::ReadOnly))
        throw QzError("Nie można otworzyć pliku \"" + pl.NazwaPlikuWe + "\": " + file.errorString(), "EFOpenError");
    // The whole file is read at once; lines end with CR LF, LF or CR.
    QStringList m1;
    {
        const QString tekst = DecodeTextAuto(ReadOutsideFile(file, OutsideFiles::TextExport), RowWindows1250);
        m1 = LinieTekstu(tekst);
    }
    // Runs parallel to m1, so messages and rejections can name the line's place in the file after
    // empty lines are dropped.
    QList<int> numery;  // each kept line's number in the file, from 1
    for (int i = 0; i < m1.size(); ++i)
        numery << i + 1;
    // Walks backwards so removeAt never shifts a line not yet visited. For example, lines "a", "",
    // "b" leave m1 {"a","b"} and numery {1,3}.
    for (qsizetype i = m1.size() - 1; i >= 0; --i)
        if (m1[i].trimmed().isEmpty()) {
            WriteLog("Usunięto pustą linię o numerze: " + QString::number(i + 1) + ".");
            m1.removeAt(i);
            numery.removeAt(i);
        }

    // First pass: the lines into invoices.
    QString powodLinii;  // what the line's reading said first: the reason it is dropped
    // Keeps the first error of a line as its rejection reason and also shows it to the person.
    const TKomunikatMc blad = [&info, &powodLinii](const QString& t) {
        if (powodLinii.isEmpty())
            powodLinii = t;
        info(t, true);
    };
    auto log = [this, &powodLinii](const QString& t) {
        // What a line's reading settles of the repeated header before it
        // ("Faktura ...") is no reason of the line itself.
        if (powodLinii.isEmpty() && !t.startsWith(QLatin1String("Faktura \"")))
            powodLinii = t;
        WriteLog(t);
    };
    for (int i = 0; i < m1.size(); ++i) {
        // Every tenth line (0, 10, 20...) updates the progress bar and processes window events, so
        // a long file does not freeze the window.
        if (i % 10 == 0) {
            Progress(i, m1.size());
            Pump();
        }
        try {
            bool nowa = false;
            bool odrzucona = false;
            // Cleared for each line, so the reason given for one line never becomes the reason of
            // the next.
            powodLinii.clear();
            // Reports through its pointers whether the line was rejected and whether it opened a
            // new invoice. The return value carries the status.
            const int st = pl.DodajZapisVat(m1[i], numery[i], log, blad, &odrzucona, &nowa);
            // The rejected line is recorded with its number in the file. When no message explained
            // it, a general reason is used.
            if (odrzucona)
                odrzucone_.append({"linia pliku MC", numery[i],
                                   powodLinii.isEmpty() ? QStringLiteral("linia nie do odczytania") : powodLinii});
            // A new invoice's contractor is looked up at once, so a missing EAN is reported while
            // reading. The result stays cached for the second pass.
            if (nowa) {
                const QString ean = pl.ZapisyVAT.last().EAN_kontrahenta;
                if (const TZnany& z = znany(ean); !z.odmowa.isEmpty()) {
                    WriteLog("Uwaga: " + z.odmowa);
                } else if (!z.jest) {
                    WriteLog("BRAK w Optimie kontrahenta o kodzie EAN: " + ean);
                    info("BRAK w Optimie kontrahenta o kodzie EAN: " + ean, false);
                }
            }
            // Status 99 marks the file as having errors. The success message later is written only
            // for a status of 90 or less.
            if (st == 99)
                pl.Status = 99;
        } catch (const QzError& e) {
            const QString t = "Błąd przetwarzania pliku źródłowego w linii " + QString::number(i) + ". Linia: " +
                              m1[i] + " Opis: " + e.Message();
            WriteLog(t);
            info(t, true);
            odrzucone_.append({"linia pliku MC", numery[i], e.Message()});
        }
    }
    // Closes the last invoice and fills Powtorzenia. Repeated invoices are listed as already
    // present rather than as rejected.
    pl.Zakoncz(log);
    for (const TPlikRejestruVat::TPowtorzenie& p : std::as_const(pl.Powtorzenia))
        powtorzone_.append({"faktura \"" + p.Numer + "\"", p.NrLinii, "powtórzona w pliku"});
    m1.clear();
    numery.clear();

    // Second pass: each invoice with its contractor's data.
    for (int i = 0; i < pl.ZapisyVAT.size(); ++i) {
        if (i % 10 == 0) {
            Progress(i, pl.ZapisyVAT.size());
            Pump();
        }
        const TzapisVAT& z = pl.ZapisyVAT[i];
        const TZnany& knt = znany(z.EAN_kontrahenta);
        const TKntMc k = knt.k;
        // The first invoice without a contractor ends the whole conversion. Invoices kept so far
        // stay in faktury_, but the false result keeps the import disabled.
        if (!knt.jest) {
            WriteLog("BRAK w Optimie kontrahenta o kodzie EAN: " + z.EAN_kontrahenta);
            info("BRAK w Optimie kontrahenta o kodzie EAN: " + z.EAN_kontrahenta, false);
            // What was converted so far is no file: it is not to be imported.
            WriteLog("Konwersja pliku nie została dokończona - import tego pliku jest zablokowany.");
            return false;
        }
        // An invoice whose rates cannot be read, or whose rates do not add
        // up to its header, is not converted: a VAT_R line of it would
        // book other amounts than the invoice has.
        QString bladFaktury = z.Blad;
        // Rates that read cleanly must still add up to the header. For example, rates with netto
        // 100.00 and 50.00 pass a header of 150.00 but fail one of 151.00.
        if (bladFaktury.isEmpty()) {
            TCurrency netto = 0, vat = 0;
            for (const TStawkaVat& s : z.Stawki) {
                netto += s.Netto;
                vat += s.VAT;
            }
            if (netto != z.kwota_netto || vat != z.kwota_vat)
                bladFaktury = "Błąd: suma stawek (netto " + TekstKwotyMinDwaMiejsca(netto) + ", VAT " +
                              TekstKwotyMinDwaMiejsca(vat) + ") różni się od nagłówka (netto " +
                              TekstKwotyMinDwaMiejsca(z.kwota_netto) + ", VAT " + TekstKwotyMinDwaMiejsca(z.kwota_vat) +
                              ")";
        }
        if (!bladFaktury.isEmpty()) {
            WriteLog(bladFaktury + " - faktura \"" + z.numer_faktury + "\" nie zostanie zaimportowana.");
            info(bladFaktury + " - faktura \"" + z.numer_faktury + "\" nie zostanie zaimportowana.", true);
            pl.Status = 99;
            // Row 0 is used because the invoice stands for several file lines, not one.
            odrzucone_.append({"faktura \"" + z.numer_faktury + "\"", 0, bladFaktury});
            continue;
        }
        faktury_ << z;
        kontrahenci_ << k;
        // The number of VAT_R lines equals the number of kept invoices.
        linie_ = faktury_.size();
    }
    Progress(pl.ZapisyVAT.size(), pl.ZapisyVAT.size());
    if (pl.Status <= 90)
        WriteLog("Wstępne przetwarzanie zakończone poprawnie.");

    WriteLog("Wczytano plik. Ilość linii:" + QString::number(linie_));
    // When no invoice was kept, an empty TVatRLinia with a Count of 0 is checked instead of a real
    // line.
    const TVatRLinia pierwsza = linie_ ? Linia(0) : TVatRLinia(QStringList());
    WriteLog("Ilość pól:" + QString::number(pierwsza.Count()));
    if (pierwsza.Count() < VatRMinPol) {
        WriteLog("Zbyt mało pól! (powinno być " + QString::number(VatRMinPol) + ")");
        WriteLog("Zawartość linii: \"" + (linie_ ? TekstLinii(pierwsza) : QString()) + "\"");
        return false;
    }
    // Field 2 of every line is the register code the conversion wrote.
    if (linie_ > 0)
        rejestry << kodRej_;
    // Resets the bar for the import pass, which runs over linie_ lines.
    Progress(0, linie_);
    return true;
}

// Each dropped line or invoice is counted as read and then as rejected or already present. This
// way the import's totals include entries that never became VAT_R lines.
void TMcImport::NaPoczatkuPrzebiegu()
{
    for (const TRozliczenieImportu::Pozycja& p : std::as_const(odrzucone_)) {
        Rozliczenie.Przeczytano();
        Rozliczenie.Odrzucono(p.Co, p.Powod, p.Wiersz);
    }
    for (const TRozliczenieImportu::Pozycja& p : std::as_const(powtorzone_)) {
        Rozliczenie.Przeczytano();
        Rozliczenie.JuzByl(p.Co, p.Powod, p.Wiersz);
    }
}

// ------------------------------------------------------------------ settings

QString TMcUstawienia::Sciezka()
{
    // One settings file in DataDir, shared by loading and both saving steps.
    return DataDir + "/qz_mc2vat_cfg.xml";
}

namespace {

// Gives a flat map of the elements directly under the root. A missing or refused file gives an
// empty map, so Wczytaj keeps its defaults and Zapisz writes only its own keys.
QHash<QString, QString> CzytajXml(const QString& path)
{
    QHash<QString, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // A file the XML readers refuse gives the settings' defaults, as a file
    // that is not XML does; Qt's reader reads the text the look went over.
    const std::optional<QString> tekst = TXmlPrzeglad::TekstUstawien(f.read(OutsideFiles::Xml.maxBytes), path);
    if (!tekst)
        return out;
    QXmlStreamReader x(*tekst);
    int depth = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++depth;
            // readElementText reads through the element's end tag, so the end tag never reaches
            // the loop and depth is lowered here instead. For example,
            // <Configuration><a>1</a></Configuration> gives {"a": "1"}. A repeated key keeps its
            // last value.
            if (depth == 2) {
                const QString key = x.name().toString();
                out.insert(key, x.readElementText());
                --depth;
            }
        } else if (x.isEndElement()) {
            --depth;
        }
    }
    return out;
}

// Matching ignores case and surrounding spaces, so " yes " gives true. Anything unrecognised, such
// as "1", gives def.
bool Logiczna(const QString& v, bool def)
{
    const QString u = v.trimmed().toUpper();
    if (u == "TRUE" || u == "YES" || u == "Y")
        return true;
    if (u == "FALSE" || u == "NO" || u == "N")
        return false;
    return def;
}

// Makes a valid XML element name. Characters outside letters, digits, "_", "-" and "." become "_",
// and a name not starting with a letter or "_" gets a leading "_". For example, "2 rok" becomes
// "_2_rok". The keys used here come through unchanged.
QString Klucz(const QString& k)
{
    QString out = k;
    for (QChar& c : out)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
            c = u'_';
    if (out.isEmpty() || !(out[0].isLetter() || out[0] == u'_'))
        out.prepend(u'_');
    return out;
}

// A connection-string value that cannot add or change an entry.
QString Wartosc(const QString& v)
{
    // A value containing ";", a quote, "=" or outer spaces is wrapped in double quotes with inner
    // quotes doubled. For example, ab;c becomes "ab;c". Plain values pass as they are.
    if (v.contains(';') || v.contains('"') || v.contains('\'') || v != v.trimmed() || v.contains('='))
        return '"' + QString(v).replace("\"", "\"\"") + '"';
    return v;
}

}  // namespace

// Keys missing from the file leave the current values of the fields unchanged.
void TMcUstawienia::Wczytaj(const QString& path)
{
    const QHash<QString, QString> v = CzytajXml(path);
    auto get = [&v](const char* k, QString& out) {
        auto it = v.constFind(Klucz(k));
        if (it != v.cend())
            out = *it;
    };
    get("konto_nadrzedne", konto_nadrzedne);
    get("konto_zamkniecia", konto_zamkniecia);
    get("ostatni_folder", ostatni_folder);
    get("nazwa_uzytkownika", nazwa_uzytkownika);
    QString haslo;
    get("haslo_uzytkownika", haslo);
    // Only a non-empty stored value is unscrambled, so an empty password stays empty.
    haslo_uzytkownika = haslo.isEmpty() ? QString() : UnscrambleStr(haslo);
    get("nazwa_serwera", nazwa_serwera);
    get("nazwa_bazy", nazwa_bazy);
    get("kod_rejestru", kod_rejestru);
    // A value other than the accepted true or false words leaves the lock on.
    if (v.contains("blokada_reimportu"))
        blokada_reimportu = Logiczna(v.value("blokada_reimportu"), true);
}

// Merges into what the file already holds. Only the keys in klucze, or every key when klucze is
// empty, are overwritten. Other known keys keep their file values, and unknown keys are kept after
// the known ones.
bool TMcUstawienia::Zapisz(const QStringList& klucze, const QString& path) const
{
    QHash<QString, QString> v = CzytajXml(path);
    const QList<QPair<QString, QString>> all = {
        {"konto_nadrzedne", konto_nadrzedne},
        {"konto_zamkniecia", konto_zamkniecia},
        {"ostatni_folder", ostatni_folder},
        {"nazwa_uzytkownika", nazwa_uzytkownika},
        // Stored scrambled, as every password this program keeps.
        {"haslo_uzytkownika", haslo_uzytkownika.isEmpty() ? QString() : ScrambleStr(haslo_uzytkownika)},
        {"nazwa_serwera", nazwa_serwera},
        {"nazwa_bazy", nazwa_bazy},
        {"kod_rejestru", kod_rejestru},
        {"blokada_reimportu", blokada_reimportu ? "TRUE" : "FALSE"},
    };
    // The known keys come first in a fixed order, whether or not they are written this time.
    QStringList order;
    for (const auto& [k, val] : all) {
        order << Klucz(k);
        if (klucze.isEmpty() || klucze.contains(k))
            v.insert(Klucz(k), val);
    }
    // Keys this code does not know are kept, in hash order, after the known ones.
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        if (!order.contains(it.key()))
            order << it.key();
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement("Configuration");
    for (const QString& k : order)
        if (v.contains(k))
            x.writeTextElement(k, v.value(k));
    x.writeEndElement();
    x.writeEndDocument();
    // It holds the database password.
    return WriteOwnerOnlyFile(path, out);
}

// Every value typed by the person passes through Wartosc, so a password containing ";" cannot add
// an entry to the string. The window logs this string only through MaskConnectionString.
QString TMcUstawienia::ConnectionString() const
{
    return "Provider=SQLOLEDB.1;Password=" + Wartosc(haslo_uzytkownika) +
           ";Persist Security Info=True;User ID=" + Wartosc(nazwa_uzytkownika) + ";Initial Catalog=" +
           Wartosc(nazwa_bazy) + ";Data Source=" + Wartosc(nazwa_serwera) +
           ";Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;Use Encryption for Data=False;"
           "Tag with column collation when possible=False";
}

// ------------------------------------------------------------------ window

TFrmMC2Vat::TFrmMC2Vat(QWidget* parent)
    : TVatImportForm(std::make_unique<TMcImport>(), TMapaPlatnosci::DomyslneWierszeVatR(), parent)
{
    setObjectName("FrmMC2Vat");
    setWindowTitle("QZ: MC2Vat ");
    // In the shown code, the payment map is saved by ZapiszUstawieniaClick.
    ZapisujMapePrzyZamknieciu = false;
    // The program log only: no memo.
    Memo2->setVisible(false);
    // With no memo shown, engine lines reach only the program log.
    Silnik().OnMemo = nullptr;
    pg->setObjectName("PG");
    BtnStop = Button1;
    BtnStop->setObjectName("BtnStop");
    Button2->setText("Importuj");
    // Stays off until a file is fully converted. WybierzPlikClick turns it on.
    Button2->setEnabled(false);
    Label1->setText("Dopasowanie form płatności:");
    KodRej->setToolTip("Uwaga: Import będzie dokonany do TEGO rejestru");

    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    LblRok = new QLabel("Rok obrachunkowy", this);
    lkRokObrach = named(new QComboBox(this), "lkRokObrach");
    WybierzPlik = named(new QPushButton("Wybierz plik", this), "WybierzPlik");
    // Enabled by the first activation of a fiscal year and never disabled again.
    WybierzPlik->setEnabled(false);
    PowodNieaktywnego(WybierzPlik, QStringLiteral("Dostępny po wybraniu roku obrachunkowego."));
    PowodNieaktywnego(Button2, QStringLiteral("Dostępny po wybraniu i pełnej konwersji pliku (przycisk „Wybierz plik”)."));
    cb_rej_pliku = named(new QComboBox(this), "cb_rej_pliku");
    cb_rej_pliku->setToolTip("Z tego rejestru będą pobrane dane i zaimportowane do wybranego powyżej rejestru OPTIMY");
    ed_wyb_plik = named(new QLineEdit(this), "ed_wyb_plik");
    Gora()->addWidget(LblRok, 0, 0);
    Gora()->addWidget(lkRokObrach, 0, 1);
    Gora()->addWidget(WybierzPlik, 0, 2);
    Gora()->addWidget(new QLabel("Wybierz rejestr znaleziony w pliku:", this), 1, 0);
    Gora()->addWidget(cb_rej_pliku, 1, 1);
    Gora()->addWidget(new QLabel("Wybrany plik:", this), 2, 0);
    Gora()->addWidget(ed_wyb_plik, 2, 1, 1, 2);

    GroupBox1->setTitle("| Ustawienia |");
    konto_nadrzedne = named(new QLineEdit(this), "konto_nadrzedne");
    konto_zamkniecia = named(new QLineEdit(this), "konto_zamkniecia");
    nazwa_serwera = named(new QLineEdit(this), "nazwa_serwera");
    nazwa_bazy = named(new QLineEdit(this), "nazwa_bazy");
    nazwa_uzytkownika = named(new QLineEdit(this), "nazwa_uzytkownika");
    haslo_uzytkownika = named(new QLineEdit(this), "haslo_uzytkownika");
    haslo_uzytkownika->setEchoMode(QLineEdit::Password);
    cb_blok2import = named(new QCheckBox("Blokada ponownego importu", this), "cb_blok2import");
    cb_blok2import->setChecked(true);
    AdvSmoothButton2 = named(new QPushButton("Zamknij", this), "AdvSmoothButton2");
    ZapiszUstawienia = named(new QPushButton("Zapisz ustawienia", this), "Button1");
    auto* serwer = new QGroupBox("| Serwer MSSQL |", this);
    auto* sl = new QGridLayout(serwer);
    sl->addWidget(new QLabel("Nazwa serwera", this), 0, 0);
    sl->addWidget(nazwa_serwera, 0, 1);
    sl->addWidget(new QLabel("Nazwa bazy", this), 1, 0);
    sl->addWidget(nazwa_bazy, 1, 1);
    sl->addWidget(new QLabel("Użytkownik", this), 2, 0);
    sl->addWidget(nazwa_uzytkownika, 2, 1);
    sl->addWidget(new QLabel("Hasło", this), 3, 0);
    sl->addWidget(haslo_uzytkownika, 3, 1);
    Opcje()->addWidget(new QLabel("Nadrzędne konto słownikowe", this), 4, 0);
    Opcje()->addWidget(konto_nadrzedne, 4, 1);
    Opcje()->addWidget(new QLabel("Konto zamknięcia", this), 5, 0);
    Opcje()->addWidget(konto_zamkniecia, 5, 1);
    Opcje()->addWidget(serwer, 6, 0, 1, 2);
    Opcje()->addWidget(cb_blok2import, 7, 0, 1, 2);
    Opcje()->addWidget(AdvSmoothButton2, 8, 0);
    Opcje()->addWidget(ZapiszUstawienia, 8, 1);
    // Hidden until Ctrl+Shift+U opens it through keyPressEvent.
    GroupBox1->setVisible(false);

    connect(AdvSmoothButton2, &QPushButton::clicked, this, [this] { UkryjUstawienia(); });
    connect(ZapiszUstawienia, &QPushButton::clicked, this, [this] { ZapiszUstawieniaClick(); });
    connect(lkRokObrach, &QComboBox::activated, this, [this](int) { WybierzPlik->setEnabled(true); });
    connect(WybierzPlik, &QPushButton::clicked, this, [this] { WybierzPlikClick(); });
    PrzyciskPrzebiegu(Button2, [this] { Button2Click(); });
    connect(cb_rej_pliku, &QComboBox::activated, this, [this](int i) {
        if (i >= 0)
            LogToFile("Wybrano rejestr: " + cb_rej_pliku->itemText(i));
    });
    // Engine messages appear as message boxes. blad chooses the critical icon.
    Engine().OnKomunikat = [this](const QString& t, bool blad) { Info(t, blad); };
    resize(640, 170);
}

void TFrmMC2Vat::Info(const QString& tekst, bool blad)
{
    Ui().Message(this, windowTitle(), tekst, blad ? UiService::Icon::Critical : UiService::Icon::Information,
                 UiService::Ok);
}

// Only Ctrl and Shift are checked in the modifier mask, so Ctrl+Shift+Alt+U also opens the
// settings.
void TFrmMC2Vat::keyPressEvent(QKeyEvent* e)
{
    // Keys the focused control leaves alone reach the window.
    if (e->key() == Qt::Key_U && (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) ==
                                     (Qt::ControlModifier | Qt::ShiftModifier)) {
        PokazUstawienia();
        return;
    }
    TVatImportForm::keyPressEvent(e);
}

void TFrmMC2Vat::PokazUstawienia()
{
    // A previous successful save left the button reading "OK" and disabled. Opening the settings
    // makes it usable again.
    ZapiszUstawienia->setText("Zapisz ustawienia");
    ZapiszUstawienia->setEnabled(true);
    // The fiscal year stays labelled while the settings are open: its list
    // is still there to be chosen from.
    GroupBox1->setVisible(true);
    resize(width(), 535);
}

void TFrmMC2Vat::UkryjUstawienia()
{
    GroupBox1->setVisible(false);
    LblRok->setVisible(true);
    resize(width(), 170);
}

void TFrmMC2Vat::UstawieniaDoKontrolek(const TMcUstawienia& u)
{
    konto_nadrzedne->setText(u.konto_nadrzedne);
    konto_zamkniecia->setText(u.konto_zamkniecia);
    // The last folder has no control of its own. It is kept in folder_ and used to start the file
    // dialog.
    folder_ = u.ostatni_folder;
    nazwa_uzytkownika->setText(u.nazwa_uzytkownika);
    haslo_uzytkownika->setText(u.haslo_uzytkownika);
    nazwa_serwera->setText(u.nazwa_serwera);
    nazwa_bazy->setText(u.nazwa_bazy);
    KodRej->setText(u.kod_rejestru);
    cb_blok2import->setChecked(u.blokada_reimportu);
}

TMcUstawienia TFrmMC2Vat::UstawieniaZKontrolek() const
{
    TMcUstawienia u;
    u.konto_nadrzedne = konto_nadrzedne->text();
    u.konto_zamkniecia = konto_zamkniecia->text();
    u.ostatni_folder = folder_;
    u.nazwa_uzytkownika = nazwa_uzytkownika->text();
    u.haslo_uzytkownika = haslo_uzytkownika->text();
    u.nazwa_serwera = nazwa_serwera->text();
    u.nazwa_bazy = nazwa_bazy->text();
    u.kod_rejestru = KodRej->text();
    u.blokada_reimportu = cb_blok2import->isChecked();
    return u;
}

// polaczono_ is cleared first, so any failure below leaves the import blocked until a later
// connection succeeds.
bool TFrmMC2Vat::Polacz(QString& blad)
{
    polaczono_ = false;
    const TMcUstawienia u = UstawieniaZKontrolek();
    LogToFile("Połączenie z bazą: " + MaskConnectionString(u.ConnectionString()));
    // The entries are written through the ERP login's company, so the
    // contractors and the duplicates must be looked up in the same one.
    QString firma;
    if (OptimaObj)
        if (auto login = std::dynamic_pointer_cast<erp::Login>(OptimaObj->Login()))
            firma = login->GetFirm() ? login->GetFirm()->Database() : QString();
    if (firma.isEmpty()) {
        blad = "Brak sesji Optimy - nie wiadomo, do której firmy importować.";
        return false;
    }
    // The names are compared without regard to case, so "FIRMA" matches "firma". Any other
    // database blocks the connection.
    if (u.nazwa_bazy.compare(firma, Qt::CaseInsensitive) != 0) {
        blad = "Baza \"" + u.nazwa_bazy + "\" z ustawień nie jest bazą firmy zalogowanej w Optimie (\"" + firma +
               "\"): kontrahenci i dublowane zapisy byłyby szukane w innej bazie niż ta, do której trafią "
               "dokumenty. Import jest zablokowany.";
        LogToFile(blad);
        return false;
    }
    try {
        // The connection uses Optima's own ADO string, opened once. The settings' string is only
        // logged above.
        if (!DM->AC.Connected()) {
            DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
            DM->AC.Open();
        }
        // Each table is closed and reopened so it shows the current data after the settings
        // change.
        DM->atOkresyObrach.Close();
        DM->atOkresyObrach.Open();
        DM->atDzienniki.Close();
        DM->atDzienniki.Open();
        DM->atKonta.Close();
        DM->atKonta.Open();
    } catch (const QzError& e) {
        blad = e.Message();
        LogToFile("Błąd połączenia z bazą: " + blad);
        return false;
    }
    const QString wybrany = lkRokObrach->currentText();
    lkRokObrach->clear();
    for (DM->atOkresyObrach.First(); !DM->atOkresyObrach.Eof(); DM->atOkresyObrach.Next())
        lkRokObrach->addItem(DM->atOkresyObrach.AsString("OOb_Symbol"), DM->atOkresyObrach.Value("OOb_OObID"));
    // The earlier choice is kept when that year still exists. Otherwise findText gives -1 and no
    // year is selected.
    lkRokObrach->setCurrentIndex(lkRokObrach->findText(wybrany));
    polaczono_ = true;
    return true;
}

void TFrmMC2Vat::showEvent(QShowEvent* e)
{
    TVatImportForm::showEvent(e);
    // Settings, map and connection are loaded on the first show only.
    if (shown_)
        return;
    shown_ = true;
    resize(width(), 170);
    YieldMessages();
    DopiszWersjeDoTytulu(this);
    TMapaPlatnosci m = Mapa();
    if (m.Load(TMapaPlatnosci::DefaultPath()))
        UstawMape(m);
    else
        LogToFile("Nie udało się wczytać mapy płatności: brak pliku " + TMapaPlatnosci::DefaultPath());
    TMcUstawienia u;
    u.Wczytaj();
    UstawieniaDoKontrolek(u);
    QString blad;
    if (!Polacz(blad)) {
        setWindowTitle(windowTitle() + "    ctrl+shift+u: konfiguracja");
        Ui().Message(this, windowTitle(), "Nie udało się połączyć z bazą", UiService::Icon::Critical, UiService::Ok);
    }
    // A register found in Optima's filter replaces kod_rejestru from the settings. typ_ is passed
    // to the import later.
    const TRejestrZFiltra r = UstawRejestrZFiltra(OptimaObj ? OptimaObj->Filtr() : QString());
    typ_ = r.Typ;
    if (!r.Kod.isEmpty()) {
        KodRej->setText(r.Kod);
        LogToFile("Ustawiono kod rejestru w Optimie na: \"" + r.Kod + "\"");
    }
    if (KodRej->text().isEmpty()) {
        LogToFile("Nie ustawiono rejestru w Optimie.");
        Ui().Message(this, windowTitle(), "Nie ustawiono rejestru w Optimie.", UiService::Icon::Warning,
                     UiService::Ok);
    }
}

void TFrmMC2Vat::ZapiszUstawieniaClick()
{
    const TMcUstawienia u = UstawieniaZKontrolek();
    const QString plik = TMcUstawienia::Sciezka();
    // The person is told what was written and where, and a file that could
    // not be written is never passed over in silence.
    if (!u.Zapisz({"konto_nadrzedne", "konto_zamkniecia", "ostatni_folder", "kod_rejestru", "blokada_reimportu"})) {
        LogToFile("Nie udało się zapisać ustawień w pliku " + plik);
        Info("Nie udało się zapisać ustawień w pliku " + plik, true);
        return;
    }
    const TMapaPlatnosci m = Mapa();
    QString mapa;
    // An empty map is not written, so it cannot replace a saved one.
    if (!m.Rows().isEmpty()) {
        QString e;
        mapa = m.Save(TMapaPlatnosci::DefaultPath(), &e)
                   ? "\nDopasowanie form płatności zapisano w pliku " + TMapaPlatnosci::DefaultPath() + "."
                   : "\nNie udało się zapisać dopasowania form płatności w pliku " + TMapaPlatnosci::DefaultPath() +
                         ": " + e;
    }
    QString blad;
    // The connection details are stored only after Polacz accepts them, which means the typed
    // database must be the firm logged in to Optima.
    if (!Polacz(blad)) {
        Ui().Message(this, windowTitle(),
                     "Błąd połączenia z bazą\n" + blad + "\n\nZapisano ustawienia importu (bez danych połączenia) w pliku " +
                         plik + "." + mapa,
                     UiService::Icon::Critical, UiService::Ok);
        return;
    }
    const bool zapisano = u.Zapisz({"nazwa_uzytkownika", "haslo_uzytkownika", "nazwa_serwera", "nazwa_bazy"});
    const QString tekst = zapisano ? "Zapisano ustawienia w pliku " + plik + "." + mapa
                                   : "Nie udało się zapisać danych połączenia w pliku " + plik + "." + mapa;
    LogToFile(tekst);
    Info(tekst, !zapisano);
    if (!zapisano)
        return;
    // Shows that the save is done until the settings are opened again.
    ZapiszUstawienia->setText("OK");
    ZapiszUstawienia->setEnabled(false);
}

void TFrmMC2Vat::WybierzPlikClick()
{
    const QString plik = Ui().OpenFile(this, windowTitle(), folder_, "Pliki INV (inv*.001)");
    if (plik.isEmpty())
        return;
    const QFileInfo fi(plik);
    if (!fi.exists())
        return;
    folder_ = fi.absolutePath();
    // Cleared before converting, so a failed or thrown conversion leaves the import off.
    Button2->setEnabled(false);
    skonwertowano_ = false;
    QStringList rejestry;
    try {
        skonwertowano_ = Engine().ConvertMcFile(fi.absolutePath(), fi.fileName(), KodRej->text(),
                                                lkRokObrach->currentText(), rejestry);
    } catch (const QzError& e) {
        LogToFile(e.Message());
        Info(e.Message(), true);
    }
    ed_wyb_plik->setText(plik);
    if (!skonwertowano_) {
        LogToFile("Przycisk \"Importuj\" jest wyłączony do czasu pełnej konwersji pliku.");
        return;
    }
    Button2->setEnabled(true);
    // The list is filled only from the first successful file. Later files keep the list and the
    // chosen entry.
    if (cb_rej_pliku->count() == 0) {
        cb_rej_pliku->addItems(rejestry);
        cb_rej_pliku->setCurrentIndex(-1);
    }
    if (cb_rej_pliku->currentIndex() < 0) {
        LogToFile("Teraz należy wybrać jakiś rejestr do importu...");
        Info("Teraz należy wybrać jakiś rejestr do importu...", false);
    }
}

void TFrmMC2Vat::Button2Click()
{
    TMcImport& engine = Engine();
    // Cleared before each run, so a stop request from an earlier run does not end this one.
    engine.STOPFLAGA = 0;
    if (!skonwertowano_) {
        LogToFile("Import wstrzymany: plik nie został w całości przekonwertowany.");
        return;
    }
    if (!polaczono_) {
        LogToFile("Import wstrzymany: brak połączenia z bazą firmy zalogowanej w Optimie.");
        Ui().Message(this, windowTitle(), "Nie udało się połączyć z bazą", UiService::Icon::Critical, UiService::Ok);
        return;
    }
    if (cb_rej_pliku->currentIndex() < 0) {
        const QString t = "Najpierw należy wybrać jakiś rejestr do importu... Import przerwano.";
        LogToFile(t);
        Info(t, false);
        return;
    }
    const QString rej = cb_rej_pliku->currentText();
    LogToFile("Import z wybranym rejestrem: \"" + rej + "\"");
    if (!RejestrUstawiony("Nie ustawiono rejestru w Optimie."))
        return;
    // Krok returns false when the step fails, and the run then stops before ZakonczPrzebieg.
    if (!Krok([&] {
            engine.TakeLoginFromContext();
            // Only a finished import fills the progress bar to the end.
            if (engine.Importuj(rej, KodRej->text(), typ_, cb_blok2import->isChecked(), Mapa()) ==
                TVatRImport::Wynik::Zakonczono)
                pg->setValue(pg->maximum());
        }))
        return;
    ZakonczPrzebieg();
}
