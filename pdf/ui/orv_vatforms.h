#pragma once
// The base window of VAT importers that hold the importer pattern as members
// of one class: "Importuj"/"Przerwij", the log memo, the progress bar, the
// payment-form map in "qz_plat.cfg", the sales and purchase register lists,
// the module's settings lines in "<MODULENAME>.cfg", the file dialog. The work
// is done by the engine (a TVatImportEngine), which the window owns.
#include "core/textutils.h"
#include "vat_import/vatimport.h"

#include <QComboBox>
#include <QDialog>
#include <QStringList>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;
class TGradientPanel;
class TMemTable;

// A register list: a combo whose closing of the drop-down list is an event of
// its own (the window starts accepting a run once a register was picked).
class TLookupCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
    bool PopupShown() const { return popup_; }
    void showPopup() override;

signals:
    void CloseUp();

private:
    bool popup_ = false;
};

class TORV_vatForm : public QDialog {
    Q_OBJECT
public:
    TORV_vatForm(std::unique_ptr<TVatImportEngine> engine, QWidget* parent = nullptr);
    ~TORV_vatForm() override;

    TFormatSettings MojFormatPrzecinkow;

    // Controls, by the names the window's users know them.
    TGradientPanel* JvGradient1 = nullptr;
    QLabel* Label1 = nullptr;
    QTableWidget* MapaPlatnosci = nullptr;
    QLabel* Label3 = nullptr;
    TLookupCombo* lkRejVat = nullptr;
    QLabel* Label4 = nullptr;
    TLookupCombo* lkRejVatZak = nullptr;
    QPushButton* STARTBUTTON = nullptr;
    QPushButton* STOPBUTTON = nullptr;
    QCheckBox* cb_bez_kat = nullptr;
    QCheckBox* cb_bez_knt = nullptr;
    QLabel* SkipToDocLabel = nullptr;
    QLineEdit* SkipToDoc = nullptr;
    QProgressBar* pg = nullptr;
    QPlainTextEdit* LOG = nullptr;
    QTableView* dbg1 = nullptr;
    QTableView* dbg2 = nullptr;
    QPlainTextEdit* CFG = nullptr;
    QLabel* MODULENAME = nullptr;
    QLabel* mnlbl = nullptr;
    QTimer* Timer1 = nullptr;
    // In-memory datasets a subclass may use; this window's subclass does not.
    std::unique_ptr<TMemTable> cds1, cds2;

    // The file-open dialog's settings and its last answer.
    struct TOpenDialog {
        QString Title = "Import pliku do rejestru VAT Comarch Optima";
        QString Filter = "Pliki do importu (*.*)";
        QString DefaultExt = "*";
        bool Multi = false;
        QStringList Files;
    } OD;

    TVatImportEngine& Silnik() { return *engine_; }
    TFlagaStopu& STOPFLAGA() { return engine_->STOPFLAGA; }

    // "<DataDir>/<MODULENAME>.cfg".
    QString SettingsPath() const;
    TMapaPlatnosci Mapa() const;
    void UstawMape(const TMapaPlatnosci& m);

    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormClose();
    // The opening steps of a run: login, stop flag, file dialog. False when
    // the dialog was cancelled (STOPFLAGA is then 1).
    virtual bool STARTBUTTONClick();
    virtual void STOPBUTTONClick();
    virtual void Timer1Timer();

    void OdnowSesje() { engine_->OdnowSesje(); }
    bool DodajKnt(const std::shared_ptr<erp::Collection>& ListaPodmiotow, const QString& akronim,
                  const QString& Nazwa, const QString& nip, const QString& ulica, const QString& Dom,
                  const QString& Lokal, const QString& Kodp, const QString& Miasto, const QString& poczta,
                  const QString& telefon, const QString& tel2, const QString& email)
    {
        return engine_->DodajKnt(ListaPodmiotow, akronim, Nazwa, nip, ulica, Dom, Lokal, Kodp, Miasto, poczta,
                                 telefon, tel2, email);
    }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Where a subclass adds its own controls: beside the buttons, and the
    // column of options below the register lists.
    class QGridLayout* Gora() const { return gora_; }
    class QVBoxLayout* Opcje() const { return opcje_; }

private:
    // The map file's rows as loaded: saving merges against them.
    QList<TMapaPlatnosci::Row> bazaMapy_;
    std::unique_ptr<TVatImportEngine> engine_;
    QGridLayout* gora_ = nullptr;
    QVBoxLayout* opcje_ = nullptr;
    bool closed_ = true;
    bool created_ = false;
};
