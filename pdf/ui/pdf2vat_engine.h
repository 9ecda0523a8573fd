#pragma once
// The import of supplier invoices in PDF into a purchase VAT register, without
// widgets: each file is read with TPDFimp, the factory picks the issuer's
// parser on page 1, and every document becomes one VAT register entry found
// by the seller's bank account. Also the diagnostics the window offers: the
// listing of a parsed document (ShowDoc) and of a page's runs and fields
// (ShowData) with its dump files. The window binds the callbacks.
#include "pdf/pdfimp.h"
#include "pdf/pdfparser.h"
#include "pdf/pdftypes.h"
#include "common/importyplikow.h"
#include "common/rozliczenie.h"
#include "vat_import/vatimport.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Where the page listing draws. The window supplies it (a picture in the
// preview window); the engine only computes where each text goes.
class TPdfRysownik {
public:
    virtual ~TPdfRysownik() = default;
    // Before a listing that draws: the picture ready (the preview opened when
    // it was never shown).
    virtual void Przygotuj() = 0;
    // A new page of that height/width ratio: the picture widened to it,
    // filled white; returns its size.
    virtual void NowaStrona(double ratio, int& szerokosc, int& wysokosc) = 0;
    virtual void Tekst(int x, int y, const QString& tekst) = 0;
};

class TPdf2VatEngine : public TVatImportEngine {
public:
    TPdf2VatEngine();
    ~TPdf2VatEngine() override;

    // --- settings, copied from the window before a run ---
    QString Rejestr;                 // the purchase register's code
    TMapaPlatnosci Mapa;
    int LogLevel = 1;                // of the reader
    bool ParseOnlyFirst = false;     // cb_onlyfirst
    bool DoNotImport = false;        // cb_donotimport
    bool ShowFlag = false;           // cb_show
    bool ShowAlt = false;            // cb_show_alt
    bool NoOffsets = false;          // cb_no_ffsets

    // --- where it reports (besides OnMemo/OnProgress/OnPump of the base) ---
    std::function<void(const QString&)> OnReaderLog;   // a reader line for the window's pending list
    std::function<void(int, int)> OnPgRange;           // pg: minimum, maximum
    std::function<void(int)> OnPgPos;                  // pg: position
    std::function<void(int, int, bool)> OnFiles;       // pg2: position, maximum, shown
    std::function<void()> OnFileRead;                  // a file was read (BtnShowDoc usable)
    TPdfRysownik* Rysownik = nullptr;

    // One line into the log (program log and the window's memo). A line that
    // begins with "ERR:" counts as an error of this run.
    void Log(const QString& line);
    int BledyPrzebiegu() const { return bledy_; }

    // The account of the last run: every document read ends booked, already
    // in the register, or refused with its reason; a file that cannot be
    // read or whose layout is not known is refused as a whole.
    TRozliczenieImportu Rozliczenie;

    enum class Wynik { Zakonczono, Przerwano };
    // The run over the chosen files (the dialog's order). The session comes
    // from the login set before (SetLogin / TakeLoginFromContext). Faults of
    // the program (a failing Save, a lost connection) are thrown.
    Wynik Importuj(const QStringList& pliki);

    // The reader of the last file read; kept for the page listing.
    std::unique_ptr<TPDFimp> CurrentPdf;
    QString CurrentFile;             // its path
    int DocsSinceSave = 0;

    // The document's header and rows as lines of the log.
    void ShowDoc(const TTextDocument& docek);
    // One purchase VAT register entry for the document; `plik` and `strona`
    // name it in the error lines. False (with an "ERR:" line) when nothing
    // was entered; throws when Save fails.
    // A document already in the register (the same register, seller's tax id
    // in normal form, number, issue date and gross amount) is not entered
    // again: it counts as already there. The seller found by the bank
    // account must have the tax id the invoice prints, or the document is
    // refused.
    bool DodajZapisVat(const TTextDocument& docek, const QString& plik = QString(), int strona = 1);
    // The listing of page `page` (and the later ones with pages_to_the_end);
    // fname names the dump files in LogDir. maxRuns > 0 bounds the runs
    // listed per page.
    void ShowData(TPDFimp& imp, int page, bool original, const QString& fname, bool save_diag,
                  bool pages_to_the_end, int enable_delay, bool show, bool show_alt, bool no_offsets,
                  int maxRuns = 0);

    // A date as the parsers give it: "yyyy-mm-dd" whatever the locale, else
    // the process-wide short date form; false when neither reads.
    static bool CzytajDate(const QString& text, QDate& date);

private:
    bool Przerwano();
    bool KrokOdnowy();
    Wynik Plik(int i, const QString& plik);
    Wynik Tauron(const IPDFParser& parser, const QString& plik);
    Wynik JedenDokument(const IPDFParser& parser, const QString& plik);
    Wynik WsMWroc(const IPDFParser& parser, const QString& plik);
    // The entry of that identity already in the register (or of its key
    // with another gross); asked inside the unit that would enter it.
    TZapisVatWRejestrze JuzJest(TAdoConnection& baza, const QString& nipNormalny, const QString& numer,
                                const QDate& dataWys, qint64 brutto);
    int bledy_ = 0;
    // The register of the run's sources and the identity of the file being read.
    std::unique_ptr<TRejestrImportowPlikow> rejestr_;
    TTozsamoscPliku tozsamosc_;
};
