#pragma once
// The Petrax goods-issue import (window "Import Dokumentów z pliku Petrax WZ
// XML"): every DokumentWZ of every file in the folder becomes one buffered
// goods-issue document; each file is moved once all its documents were
// processed, to "imported" when all succeeded, else to "errors".
#include "common/zatrzymanie.h"
#include "trade/documents/xmlimport.h"

#include <QDialog>
#include <QSet>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;
class TMemTableModel;
namespace erp {
class Login;
}

class TPetraxImportEngine : public TXmlImportBaza {
public:
    TPetraxImportEngine();

    bool gotowy = false;
    // The window has no stop button: the run stops before its next document
    // when its window is closed (by the person, or by the program when a
    // later call from the ERP ended).
    TFlagaStopu STOPFLAGA;

    void PrzyPokazaniu(const QString& rdok);

    void Odswiez();
    // The position of the current clds1 row's document into clds2.
    void PobierzPozycjeWskazanegoPliku();
    // Imports every listed document; answers how many were created.
    int Importuj();
};

class TFrmXML_import2 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmXML_import2(QWidget* parent = nullptr);
    ~TFrmXML_import2() override;

    QLineEdit* sciezkaxml = nullptr;
    QLineEdit* plikdoimportu = nullptr;
    QPushButton* Odswiez_dokumenty_btn = nullptr;
    QPushButton* Importuj_dok = nullptr;
    QTableWidget* MapaPlatnosci = nullptr;
    QTableWidget* MapaJednostek = nullptr;
    QCheckBox* cbAutomat = nullptr;
    QTableView* dbg1 = nullptr;
    QTableView* dbg2 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QProgressBar* pg = nullptr;
    QLineEdit* RDOK = nullptr;
    QTimer* AkcjaImport = nullptr;
    QTimer* Timer1 = nullptr;

    TPetraxImportEngine& Engine() { return engine_; }

    void FormShow();
    void FormClose();
    void Odswiez_dokumenty_btnClick();
    void Importuj_dokClick();
    void cbAutomatClick();
    void AkcjaImportTimer();
    void dbg1CellClick(int row);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The payment map file's rows as loaded: saving merges against them.
    QList<QPair<QString, QString>> bazaMapy_;
    void KopiujUstawienia();
    TPetraxImportEngine engine_;
    TMemTableModel* model1_ = nullptr;
    TMemTableModel* model2_ = nullptr;
    bool zamknieto_ = true;
    bool importuje_ = false;
};
