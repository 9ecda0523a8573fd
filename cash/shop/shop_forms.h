#pragma once
// The till-report windows: TXT reports to receipts (TFrmVaRar), PCMarket
// reports to receipts or invoices (TFrmVaRar2, TFrmVaRar3) and to cash
// reports (TFrmPcm2RapKas). The engines do the work; the windows hold the
// controls, copy them into the engines and show the log.
#include "cash/shop/pcmarket.h"
#include "cash/shop/tillreport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

// The controls every till-report window has: the report list and the log,
// refresh, import and automatic mode, the receipt's goods and price per kg
// with their saving, and the group that picks the goods from the ERP.
class TFrmRaportyKasowe : public QDialog {
public:
    using QDialog::QDialog;

    QLineEdit* RDOK = nullptr;
    QLineEdit* ktow = nullptr;
    QLineEdit* ckg = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QCheckBox* cbAutomat = nullptr;
    QPushButton* Odswiez_dokumenty_btn = nullptr;
    QPushButton* Importuj_dok = nullptr;
    QPushButton* btnZmienTowar = nullptr;
    QPushButton* Zapisz_Konfiguracje = nullptr;
    QGroupBox* gb_zmien = nullptr;
    QComboBox* dbGrupa = nullptr;
    QComboBox* dbTowar = nullptr;
    QTableWidget* dbg1 = nullptr;

protected:
    // A group picked lists its goods; goods picked become the receipt's
    // goods and the group closes.
    void PolaczWyborTowaru();
};

class TFrmVaRar : public TFrmRaportyKasowe {
    Q_OBJECT
public:
    explicit TFrmVaRar(QWidget* parent = nullptr);
    ~TFrmVaRar() override;
    TVaRar& Engine() { return engine_; }

    QLineEdit* sciezkatxt = nullptr;
    QLineEdit* plikdoimportu = nullptr;
    QTimer* AkcjaImport = nullptr;

    void AkcjaImportTimer();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void KopiujDoSilnika();
    void PokazListe();
    // Ends the automatic mode after an error that stopped a run.
    void WylaczAutomat();
    TVaRar engine_;  // before the controls it is wired to
    bool shown_ = false;
};

class TFrmPcmImport : public TFrmRaportyKasowe {
    Q_OBJECT
public:
    explicit TFrmPcmImport(TPcmWariant w, QWidget* parent = nullptr);
    ~TFrmPcmImport() override;
    TPcmImport& Engine() { return engine_; }

    QTableWidget* dbg2 = nullptr;
    QLineEdit* edata = nullptr;
    QLabel* lblKarty = nullptr;
    QLineEdit* ekarty = nullptr;
    QLineEdit* tylko_sklep = nullptr;
    QCheckBox* wczorajszy_raport = nullptr;
    QLineEdit* epfx = nullptr;
    QPushButton* Przerwij = nullptr;
    QLineEdit* euser = nullptr;
    QLineEdit* epwd = nullptr;
    QLineEdit* eserwer = nullptr;
    QLineEdit* ebaza = nullptr;
    QLabel* lblKtow = nullptr;
    QPlainTextEdit* ListaGrup = nullptr;
    QLineEdit* edtAsort_NieOdziez = nullptr;

    void OdswiezClick();
    void ImportujClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void KopiujDoSilnika();
    void PokazPola();
    void PokazListe();
    TPcmImport engine_;  // before the controls it is wired to
    bool shown_ = false;
    bool wImporcie_ = false;  // a run is on: its list stays open until it ends
};

class TFrmVaRar2 : public TFrmPcmImport {
    Q_OBJECT
public:
    explicit TFrmVaRar2(QWidget* parent = nullptr) : TFrmPcmImport(TPcmWariant::VaRar2, parent) {}
};

class TFrmVaRar3 : public TFrmPcmImport {
    Q_OBJECT
public:
    explicit TFrmVaRar3(QWidget* parent = nullptr) : TFrmPcmImport(TPcmWariant::VaRar3, parent) {}
};

class TFrmPcm2RapKas : public TFrmPcmImport {
    Q_OBJECT
public:
    explicit TFrmPcm2RapKas(QWidget* parent = nullptr) : TFrmPcmImport(TPcmWariant::RapKas, parent) {}
};
