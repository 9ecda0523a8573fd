#pragma once
// An internal release (RWI) from the current stock of one warehouse: every
// goods item of type 1 with stock above zero becomes a position with its
// whole quantity. The engine lists the stock lines and makes the document;
// the window picks the warehouse and shows the lines for editing.
#include "common/rozliczenie.h"
#include "common/zatrzymanie.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
namespace erp {
class Login;
}

class TGenRwiEngine {
public:
    std::function<void(const QString&)> OnStatus;     // the status bar and the window's log
    std::function<void(int, int)> OnProgress;         // lines done, lines in all
    std::function<void()> ProcessEvents;              // after each line, so a stop is seen
    // Set by "Przerwij"; reads set also while the program closes the window.
    // The run stops after its current line and saves nothing.
    TFlagaStopu STOPFLAGA;
    std::function<void(const QString&)> OnKomunikat;  // a message box (default: the dialog service)
    void SetLogin(std::shared_ptr<erp::Login> l) { login_ = std::move(l); }

    void WriteLog(const QString& text);
    // Symbols of the active warehouses, in the list's order.
    QStringList Magazyny();
    // Mag_MagId of the active warehouse with that symbol, or 0.
    int IdMagazynu(const QString& symbol);
    // The stock lines ("code,quantity") of a warehouse; true when there is one.
    bool sprawdzStany(int numermag, QStringList& lines);
    // Makes the document from the lines; answers its id (0 when nothing was
    // saved). Each line is a record of the account (counted from the first
    // line of the list). A release of the same goods and quantities from the
    // same warehouse still in the buffer is the same release: its lines count
    // as already there and no second document is made (asked inside the unit
    // that saves the document). An error that stops work is thrown.
    qint64 DodajPozycjeDokumentu(const QStringList& lines, const QString& magazyn, bool wBuforze);

    TRozliczenieImportu Rozliczenie;

private:
    std::shared_ptr<erp::Login> login_;
};

class TFrmGenRWI : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGenRWI(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QComboBox* cbMagDoc = nullptr;
    QCheckBox* PW_w_buforze = nullptr;
    QPushButton* DodajPozycje = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QPushButton* btnOdswiezStany = nullptr;
    QPushButton* Odswiez_magazyny = nullptr;
    // The run's own lines, its progress and its stop.
    QPlainTextEdit* mlog = nullptr;
    QProgressBar* pg = nullptr;
    QPushButton* btnPrzerwij = nullptr;

    TGenRwiEngine& Engine() { return engine_; }
    void cbMagDocCloseUp();
    void btnOdswiezStanyClick();
    void Odswiez_magazynyClick();
    void DodajPozycjeClick();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TGenRwiEngine engine_;
    bool zaladowano_ = false;
    bool dziala_ = false;
};
