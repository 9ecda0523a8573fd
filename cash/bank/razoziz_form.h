#pragma once
// The bank statement window: the file choice enables the import of its kind;
// the engine does the work and reports into the memos and the progress bar.
#include "cash/bank/razoziz.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

class TFrmRaZozIz : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRaZozIz(QWidget* parent = nullptr);

    TRaZozIz& Engine() { return engine_; }

    QTabWidget* Strony = nullptr;
    QComboBox* dbBANK = nullptr;
    QComboBox* dbKP = nullptr;
    QComboBox* dbKW = nullptr;
    QCheckBox* cb_blokuj_daty = nullptr;
    QPlainTextEdit* PlatneOperacje = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* plik = nullptr;
    QPushButton* Importuj = nullptr;
    QPushButton* ImpINGMT940 = nullptr;
    QPushButton* ImportMPbtn = nullptr;
    QPushButton* ImpMT940pkobp = nullptr;
    QPushButton* ImpINGsta = nullptr;
    QPushButton* ImpSantanderEuro = nullptr;
    QPushButton* Przerwij = nullptr;
    QPlainTextEdit* lista = nullptr;
    QProgressBar* pg = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QCheckBox* debug = nullptr;

    void Button1Click();
    void ImportujClick(TRodzajPliku rodzaj);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void WypelnijListy();
    void KopiujUstawienia();
    QList<QPushButton*> Przyciski() const;
    TRaZozIz engine_;  // before the controls it is wired to
    bool shown_ = false;
};
