#pragma once
// Documents from one sheet of an .xls workbook or one CSV file (window
// "Import dokumentu z arkusza XLS lub pliku CSV"): four fixed column profiles
// chosen by the file type picked in the open dialog; every run of rows of one
// contractor and warehouse becomes one buffered ERP document.
#include "common/zatrzymanie.h"
#include "common/rozliczenie.h"
#include "core/logjednostki.h"
#include "trade/documents/utworzdok.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TMemTableModel;
namespace erp {
class Login;
}

// The column profile of this import: the common one and three source fields
// only this import has.
struct TProfilXls : Tqz_config {
    QString Str_f_NazwaOdbiorcy;  // recipient name
    QString Str_f_StawkaVat;      // VAT rate
    QString Str_f_Jm;             // unit of measure
};

// The four presets (open-dialog filters 1 to 4); each empties every field first.
void UstawProfilActionCsv(TProfilXls& c);
void UstawProfilZamowienia(TProfilXls& c);
void UstawProfilSklepBom(TProfilXls& c);
void UstawProfilPwCsv(TProfilXls& c);

// The filter of the open dialog, in the order of the filter indexes 1 to 4.
QString FiltrPlikowXls();

class TXlsImportEngine {
public:
    TXlsImportEngine();

    std::function<void(const QString&)> OnMemo;
    std::function<void()> OnPump;
    std::function<void(int, int)> OnProgress;  // rows done, rows in all
    std::function<void()> OnTabele;            // the shown table changed
    // The goods matching dialog of the window (none: no dialog, the row is left out).
    std::function<int(const TTowarZrodlowy&, QString&)> DopasujTowarOkno;

    // Settings the window copies in.
    bool sortujMagKnt = false;  // cb_sort_mag_knt (CSV only)
    // The window has no stop button; the run stops (after its current
    // document) when the program closes the window.
    TFlagaStopu STOPFLAGA;

    void WriteLog(const QString& text);
    void Pump();
    void SetLogin(std::shared_ptr<erp::Login> l) { login_ = std::move(l); }

    // The document kind from RDOK (309000 when it is no number) and its price mode.
    void UstawRodzaj(const QString& rdok);
    int Rodzaj() const { return rodzaj_; }
    int TypNB() const { return rodzaj_ == 305000 ? 2 : 1; }

    // One import of a chosen file under the open dialog's filter index.
    void Importuj(const QString& path, int filterIndex);
    // One document from the current row on; false when the import must stop.
    bool ImportDocument(const std::shared_ptr<erp::Session>& sesja, TMemTable& ds, int rodzaj, int typNB);

    // The decoded lines of a CSV file into clds2 (the profile applied before),
    // ordered when sortujMagKnt is set.
    void WczytajLinieCsv(const QStringList& lines, int filterIndex);

    TProfilXls cfg;
    TMemTable clds1;      // the sheet
    TMemTable clds2;      // the CSV file
    TMemTable* Pokazana() { return pokazana_; }
    int Utworzone() const { return utworzone_; }
    // The account of the last import: its records are the rows of the sheet
    // or file, each booked with its document, already there, or refused
    // with the reason and its line (sheet row) of the source.
    TRozliczenieImportu Rozliczenie;
    // The line of the file (the row of the sheet) the current record of `ds` came from.
    int LiniaPliku(const TMemTable& ds) const;
    // A name or description of the current record under the one rule for a
    // NUL (common/rozliczenie.h): cut at it and the record counted as changed.
    QString TekstRekordu(QString tekst, const QString& pole, const TMemTable& ds);

private:
    // The identity of a document without a number of its own, read beside
    // the reader: what the document means, not how its file writes it. A
    // row of it is its goods as the company knows them (an EAN or a code of
    // the same goods is the same row), its quantity, price, value and rate
    // as amounts ("1,5" is "1.50", "10" is "10,00", "1 004,50" is 1004.5)
    // and its unit; the document is its kind, party, warehouse, recipient,
    // day and its rows as a set (in whatever order the file writes them).
    // Rows left out for an empty or zero quantity are no part of it.
    // A row's part of the content identity (goods as the company finds
    // them); `jakWPliku`, when given, gets the row with its goods as the
    // file names them when it names them by an EAN (else it is emptied).
    QString WierszTresci(const TMemTable& ds, QString* jakWPliku = nullptr);
    static QString TrescDokumentu(int rodzaj, const QString& knt, const QString& mag, const QString& odbiorca,
                                  const QDate& dzien, QStringList wiersze);
    void WczytajArkusz(const QString& path);
    void WczytajCsv(const QString& path, int filterIndex);
    TTworcaDokumentu tworca_;
    TRejestrDokumentowPliku rejestr_;
    std::shared_ptr<erp::Login> login_;
    TMemTable* pokazana_ = nullptr;
    QVector<int> linieZrodla_;  // CSV: the line of the file of each record
    int rodzaj_ = 309000;
    int utworzone_ = 0;
    int wierszeRazem_ = 0;
    int wierszeZrobione_ = 0;
    // The run's documents known by their content: how often each was met.
    QHash<QString, int> tresci_;
    // A run's documents go to the database a batch at a time (see
    // Importuj): those saved in the open batch, booked once it is committed,
    // and the batch's log lines, held until then.
    struct TDokumentPaczki {
        QString co;
        int wierszy = 0;
        int linia = 0;
    };
    QList<TDokumentPaczki> wPaczce_;
    std::shared_ptr<erp::Session> sesjaPaczki_;
    std::optional<TLogJednostki> logPaczki_;
    QStringList memoPaczki_;  // the batch's lines for the memo, shown once it is committed
    void ZatwierdzPaczke();
};

class TFrmImport_z_XLS : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImport_z_XLS(QWidget* parent = nullptr);
    ~TFrmImport_z_XLS() override;

    QPushButton* Button1 = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* cb_sort_mag_knt = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QProgressBar* PG = nullptr;
    QLineEdit* RDOK = nullptr;

    TXlsImportEngine& Engine() { return engine_; }
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TXlsImportEngine engine_;
    TMemTableModel* model_ = nullptr;
};
