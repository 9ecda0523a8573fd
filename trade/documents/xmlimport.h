#pragma once
// The XML document import (window "Import Dokumentów z pliku XML"): XML
// documents lying in a watched folder become buffered ERP documents, one file
// at a time, by hand or every 10 seconds; each file then moves into the
// folder of imported or of failed files with a time stamp in its name.
#include "common/rozliczenie.h"
#include "trade/documents/pliki.h"
#include "trade/documents/utworzdok.h"
#include "trade/documents/xmldokumenty.h"

#include <QDialog>
#include <QSet>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;
class TMemTableModel;
class TRejestrImportowPlikow;
struct TTozsamoscPliku;
namespace erp {
class Login;
class Session;
}  // namespace erp

// Unit map rows of a fresh window: "szt.=szt", "op.=szt", "opak.=szt", "=".
QList<QPair<QString, QString>> DomyslnaMapaJednostek();
// Payment map rows of a fresh window: "gotówka=gotówka", "przelew=przelew (PK-B1)".
QList<QPair<QString, QString>> DomyslnaMapaPlatnosciDokumentow();
// name=value lines of a map file (missing file: false, rows unchanged).
bool WczytajMape(const QString& path, QList<QPair<QString, QString>>& rows);
bool ZapiszMape(const QString& path, const QList<QPair<QString, QString>>& rows);

// What both XML document imports (documents, Petrax goods issues) share:
// the reader and the document maker over the same two tables, the window's
// callbacks, the log, the login and the files that must not come back.
class TXmlImportBaza {
public:
    TXmlImportBaza();
    virtual ~TXmlImportBaza() = default;

    // Settings the window copies in.
    QString sciezkaxml;
    bool automat = false;

    std::function<void(const QString&)> OnMemo;
    std::function<void(int, int)> OnProgress;  // position, maximum
    std::function<void()> OnPump;
    std::function<void()> OnTabele;            // the tables changed
    std::function<void(const QString&)> OnPlik; // the file being imported ("" when done)
    // A file imported but not moved: automatic mode must stop and the user be told.
    std::function<void(const QString&)> OnPlikNiePrzeniesiony;
    // The goods matching dialog of the window; never used in automatic mode.
    std::function<int(const TTowarZrodlowy&, QString&)> DopasujTowarOkno;
    // The window goes: none of its callbacks is called any more.
    void OdlaczOkno();

    void WriteLog(const QString& text);
    void Pump();

    // The account of the last import: each file one record (a file holds one
    // document; a file of several, a record per document).
    TRozliczenieImportu Rozliczenie;
    // The last line the log got (the reason a document stopped).
    const QString& OstatniaLinia() const { return ostatniaLinia_; }

    Tqz_config cfg;
    TMemTable clds1;
    TMemTable clds2;
    TCzytnikDokumentowXml czytnik;
    TTworcaDokumentu tworca;

    // The login import sessions come from (the context's unless a caller sets one).
    void SetLogin(std::shared_ptr<erp::Login> l) { login_ = std::move(l); }
    // The window kind from RDOK (0 when it is not a number).
    void UstawRodzajOkna(const QString& rdok);
    int RodzajOkna() const { return rodzajOkna_; }

    // Files whose document was created but which could not be moved: never imported again.
    const QSet<QString>& Zablokowane() const { return zablokowane_; }

protected:
    // The login set, else the context's; null when there is neither.
    std::shared_ptr<erp::Login> Login() const;
    // The same for a run that needs one: QzError when there is none.
    std::shared_ptr<erp::Login> LoginImportu() const;
    // What became of a document made with its record.
    enum class Zapis {
        Utworzono,
        Nieutworzono,  // stopped (logged why): nothing of it saved
        JuzByl,        // another program booked the same source meanwhile
    };
    // Makes the document of the current tables, its file (`czesc`: the part
    // of the file it comes from) and the document's own identity (see
    // TozsamoscDokumentu) recorded in the same commit. An error no later
    // document escapes (company held, full disk) is thrown on.
    Zapis UtworzZRejestrem(TRejestrImportowPlikow& rejestr, const TTozsamoscPliku& tozsamosc, const QString& czesc,
                          const TTozsamoscPliku& dokument, const std::shared_ptr<erp::Session>& sesja, int zrodlo,
                          int okno, bool strictKnt, bool strictTow);
    // The identity of the current clds1 row's document, its own whatever
    // bytes carry it (exported again with other line ends, blanks or order,
    // under another name): its kind, its number in the file, its date and
    // its parties as the file names them (tax id, else code).
    TTozsamoscPliku TozsamoscDokumentu(const QString& rodzaj) const;
    // True (logged, into the account as already there) when the document of
    // that identity was booked before, from whatever file; `komunikat` gets
    // the line logged.
    bool DokumentByl(TRejestrImportowPlikow& rejestr, const TTozsamoscPliku& dokument, const QString& co,
                     QString& komunikat);
    // True (logged) when the file is gone from its folder: another window or
    // workstation over the same folder took it, and books it.
    bool PlikZabrany(const QString& plik);
    // A file the listing could not read (broken, empty, half-written, of no
    // known format): logged; it stays in the folder, and every run until it
    // goes names it in its account as not read.
    void Nieodczytany(const QString& plik, const QString& powod);
    // The listing's unread files still in the folder, into the run's account.
    void RozliczNieodczytane();
    QList<QPair<QString, QString>> nieodczytane_;  // file, reason (of the last listing)
    // Moves a booked file away; a file another program moved meanwhile
    // counts as moved.
    TWynikPrzeniesienia PrzeniesZaimportowany(const QString& plik, const QString& cel, const QString& sufiks,
                                              bool licznik);
    std::shared_ptr<erp::Login> login_;
    QString ostatniaLinia_;
    int rodzajOkna_ = 0;
    QSet<QString> zablokowane_;
};

// The import button of an XML documents window: runs `importuj` and ends the
// run with its account. An error that stops work (company held, full disk)
// turns automatic mode off (`wylaczAutomat`) and ends in the error box; any
// other error is a source not read (rethrown in automatic mode, whose timer
// reports it). Automatic mode writes the account to the log only for ticks
// that read something, and never waits on a box.
void ImportujWOknieXml(QWidget* okno, TXmlImportBaza& silnik, const std::function<void()>& importuj,
                       const std::function<void()>& wylaczAutomat);

class TXmlImportEngine : public TXmlImportBaza {
public:
    TXmlImportEngine();

    QString importedFilesPath = "Imported";
    QString errorsFilesPath = "Errors";
    bool strictKnt = true;
    bool strictTow = true;

    // Show: the profile, then the window kind from RDOK.
    void PrzyPokazaniu(const QString& rdok);

    // Lists the folder's documents into clds1 (positions of the first into clds2).
    void Odswiez();
    // Reads the positions of the current clds1 row's file.
    void PozycjeBiezacego();

    enum class Wynik { Nic, Zaimportowano, Blad, Odrzucono };
    // Imports the file of the current clds1 row.
    Wynik Importuj();

private:
    // The module name its booked files are recorded under.
    static QString ModulRejestru() { return QStringLiteral("XML_import"); }
    // True (logged, the move retried once) when the file was booked before.
    bool JuzZaimportowany(TRejestrImportowPlikow& rejestr, const QString& plik, const TTozsamoscPliku& tozsamosc,
                          QString* komunikat = nullptr);
    QString FormatSufiksu() const { return QStringLiteral("_yyMMdd_HHmmss"); }
    int ostatniRodzaj_ = 0;
};

class TFrmXML_import : public QDialog {
    Q_OBJECT
public:
    explicit TFrmXML_import(QWidget* parent = nullptr);
    ~TFrmXML_import() override;

    QLineEdit* sciezkaxml = nullptr;
    QPushButton* Image1 = nullptr;
    QLineEdit* plikdoimportu = nullptr;
    QLineEdit* importedFilesPath = nullptr;
    QLineEdit* errorsFilesPath = nullptr;
    QPushButton* Odswiez_dokumenty_btn = nullptr;
    QPushButton* Importuj_dok = nullptr;
    QTableWidget* MapaPlatnosci = nullptr;
    QTableWidget* MapaJednostek = nullptr;
    QCheckBox* cbAutomat = nullptr;
    QCheckBox* ck_strict_knt = nullptr;
    QCheckBox* ck_strict_tow = nullptr;
    QTableView* dbg1 = nullptr;
    QTableView* dbg2 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QProgressBar* pg = nullptr;
    QPushButton* btnLog = nullptr;
    QLineEdit* RDOK = nullptr;
    QTimer* AkcjaImport = nullptr;
    QTimer* Timer1 = nullptr;

    TXmlImportEngine& Engine() { return engine_; }

    void FormShow();
    void FormClose();
    void Odswiez_dokumenty_btnClick();
    void Importuj_dokClick();
    void cbAutomatClick();
    void AkcjaImportTimer();
    void Image1Click();
    void btnLogClick();
    void dbg1CellClick(int row);

    static QList<QPair<QString, QString>> MapaZTabeli(QTableWidget* t);
    static void MapaDoTabeli(QTableWidget* t, const QList<QPair<QString, QString>>& rows);
    // The payment and unit map grids of both XML import windows: made with
    // the built-in rows, filled from the shared files when the window shows
    // (`baza`: the payment file's rows as loaded) and saved when it closes
    // (the payment map merged against `baza`).
    static void PrzygotujMapy(QTableWidget* platnosci, QTableWidget* jednostki);
    static void WczytajMapy(QTableWidget* platnosci, QTableWidget* jednostki, QList<QPair<QString, QString>>& baza);
    static void ZapiszMapy(QTableWidget* platnosci, QTableWidget* jednostki,
                           const QList<QPair<QString, QString>>& baza);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The payment map file's rows as loaded: saving merges against them.
    QList<QPair<QString, QString>> bazaMapy_;
    void KopiujUstawienia();
    TXmlImportEngine engine_;
    TMemTableModel* model1_ = nullptr;
    TMemTableModel* model2_ = nullptr;
    bool ladowanie_ = false;
    bool zamknieto_ = true;
};
