#pragma once
// The window every VAT register importer shares: "Importuj" and "Przerwij",
// the log memo, the progress bar, the payment-form map kept in "qz_plat.cfg",
// the register code taken from the ERP list filter, and the timer that keeps
// the window responsive. The engine does the work; the window binds it.
#include "vat_import/vatimport.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QGridLayout;
class QGroupBox;

class TVatImportForm : public QDialog {
    Q_OBJECT
public:
    // The window owns its engine: the engine exists before the window wires
    // its log, progress and pump to it and is released after they are undone.
    TVatImportForm(std::unique_ptr<TVatImportEngine> engine, QList<TMapaPlatnosci::Row> domyslnaMapa,
                   QWidget* parent = nullptr);
    ~TVatImportForm() override;

    QPushButton* Button2 = nullptr;   // "Importuj"
    QPushButton* Button1 = nullptr;   // "Przerwij"
    QPlainTextEdit* Memo2 = nullptr;
    QProgressBar* pg = nullptr;
    QTableWidget* MapaPlatnosci = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* SkipToDoc = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* KodRej = nullptr;
    QLabel* LblKodRej = nullptr;
    QTimer* Timer1 = nullptr;
    QLineEdit* RDOK = nullptr;
    QGroupBox* GroupBox1 = nullptr;   // the options: register code, payment map, importer's own

    // The map as rows (empty keys left out) and back.
    TMapaPlatnosci Mapa() const;
    void UstawMape(const TMapaPlatnosci& m);

    // Show-time steps: version in the caption, map from "qz_plat.cfg", front,
    // register from the filter. The register warning text is the importer's.
    void PrzygotujPrzyPokazaniu(const QString& ostrzezenieBrakRejestru);
    // The steps without the register: version in the caption, map from
    // "qz_plat.cfg", the window brought to the front.
    void PrzygotujOkno();
    // The register kind found in the filter at show time.
    int TypRejestru() const { return typRejestru_; }
    TVatImportEngine& Silnik() { return *engine_; }
    // One run of the import from "Importuj": the bar at zero and the button
    // off while it runs; a refusal it throws (QzError) is logged and counted
    // as a source not read; the run ends with its account (ZakonczPrzebieg).
    void UruchomImport(const std::function<void()>& przebieg);
    // A button that starts runs of this importer: its handler runs under
    // the guard of PrzyciskImportu (common/orvform.h), so a run it began
    // ends through the engine's account whichever way the handler ends.
    void PrzyciskPrzebiegu(QAbstractButton* przycisk, std::function<void()> obsluga);
    // A step of a button's handler with the engine's refusals caught: the
    // message goes to the log, never out of the handler; a run under way
    // ends through its account (the source not read), otherwise the message
    // is shown in a warning box. False when it was refused.
    bool Krok(const std::function<void()>& krok);
    // Ends a run stopped by an error no later document escapes.
    void ZakonczPrzebiegBledem(const QString& blad);
    // Ends a run: the account's lines into the log (after the lines the run
    // wrote), then the end box - a warning when anything was refused or not read.
    void ZakonczPrzebieg();
    // Before a run: the target register must be set, else the warning is
    // logged and shown and the run does not start.
    bool RejestrUstawiony(const QString& ostrzezenieBrakRejestru);
    // The file the map is loaded from and saved to ("qz_plat.cfg" in
    // DataDir unless an importer keeps its own).
    void UstawPlikMapy(const QString& path) { plikMapy_ = path; }
    QString PlikMapy() const { return plikMapy_.isEmpty() ? TMapaPlatnosci::DefaultPath() : plikMapy_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    // Where an importer adds its own controls: above the options, and in the
    // options group (below the payment map).
    QGridLayout* Gora() const { return gora_; }
    QGridLayout* Opcje() const { return opcje_; }
    // "qz_plat.cfg" could not be written on close (the importers that report it log it).
    virtual void BladZapisuMapy(const QString& /*sciezka*/, const QString& /*opis*/) {}
    // Whether closing the window writes the payment map (an importer that
    // writes it only with its settings turns this off).
    bool ZapisujMapePrzyZamknieciu = true;

private:
    // The map file's rows as loaded: saving merges against them.
    QList<TMapaPlatnosci::Row> bazaMapy_;
    std::unique_ptr<TVatImportEngine> engine_;
    void ZapiszMape();
    QGridLayout* gora_ = nullptr;
    QGridLayout* opcje_ = nullptr;
    int typRejestru_ = 0;
    bool zapisano_ = false;
    QString plikMapy_;
};

class QComboBox;
class TAdoQuery;

// The importer window whose target registers are picked from lists of the
// company's registers (sales `lkRejVat`, purchase `lkRejVatZak`) instead of a
// register code: the lists are read into the data module's `atRejVat` and
// `atRejVatZak` and shown as combos; an item's data is the register's kind.
class TVatImportListForm : public TVatImportForm {
    Q_OBJECT
public:
    TVatImportListForm(std::unique_ptr<TVatImportEngine> engine, QList<TMapaPlatnosci::Row> domyslnaMapa,
                       bool zakup, QWidget* parent = nullptr);

    QLabel* Label3 = nullptr;
    QComboBox* lkRejVat = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* lkRejVatZak = nullptr;  // only with purchase registers

    // Fills the list from the distinct registers of that kind in the entries;
    // a failure is logged with `bladPrefiks` and the message. True when read.
    bool WczytajRejestry(TAdoQuery& q, QComboBox* lista, int typ, const QString& bladPrefiks);
    // The register kind and code of the ERP list filter: the registers of
    // that kind listed in `lkRejVat` and the code chosen there when listed.
    void RejestrZFiltraNaLiscie();
    // The chosen register code (empty when none) and its kind.
    static QString Rejestr(const QComboBox* lista);
    static int TypRejestruListy(const QComboBox* lista);
};
