#pragma once
// The import of supplier invoices in PDF into the purchase VAT register: the
// window over TPdf2VatEngine, with the page diagnostics (listing, dump files,
// drawing in the preview window).
#include "pdf/ui/orv_vatforms.h"
#include "pdf/ui/pdf2vat_engine.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

// The preview: one stretched picture filling the window.
class TPdfViewForm : public QWidget {
    Q_OBJECT
public:
    explicit TPdfViewForm(QWidget* parent = nullptr);
    QLabel* img = nullptr;
    QImage Obraz;
    // The picture as PdfPreviewBtnClick prepares it: the client size, white.
    void Przygotuj();
    // Shows the picture's current content.
    void Odswiez();
    void Tekst(int x, int y, const QString& text);
};

class TFrmPDF2Vat : public TORV_vatForm, private TPdfRysownik {
    Q_OBJECT
public:
    explicit TFrmPDF2Vat(QWidget* parent = nullptr);
    ~TFrmPDF2Vat() override;

    QLabel* Label2 = nullptr;
    QSpinBox* LogLevel = nullptr;
    QPushButton* BtnShowDoc = nullptr;
    QLineEdit* e_str = nullptr;
    QLineEdit* e_delay = nullptr;
    QCheckBox* cb_onlyfirst = nullptr;
    QCheckBox* cb_sort = nullptr;
    QCheckBox* cb_save = nullptr;
    QCheckBox* cb_till_the_end = nullptr;
    QCheckBox* cb_show = nullptr;
    QCheckBox* cb_show_alt = nullptr;
    QCheckBox* cb_no_ffsets = nullptr;
    QCheckBox* cb_donotimport = nullptr;
    QPushButton* PdfPreviewBtn = nullptr;
    QProgressBar* pg2 = nullptr;

    QStringList PendingLog;
    TPdf2VatEngine& Engine() { return static_cast<TPdf2VatEngine&>(Silnik()); }
    TPdfViewForm* Podglad() const { return preview_; }

    void WriteLog(const QString& Dane) { Engine().Log(Dane); }
    void FormCreate() override;
    void FormShow() override;
    // Applies the issuer texts of the settings panel (CFG), adding the
    // missing ones with their defaults.
    void UstawTekstyWystawcow();
    bool STARTBUTTONClick() override;
    void STOPBUTTONClick() override;
    void Timer1Timer() override;
    void BtnShowDocClick();
    void lkRejVatZakCloseUp();
    void PdfPreviewBtnClick();

private:
    void Przygotuj() override;
    void NowaStrona(double ratio, int& szerokosc, int& wysokosc) override;
    void Tekst(int x, int y, const QString& tekst) override;
    QPointer<TPdfViewForm> preview_;
    bool odswiezenie_ = false;
};
