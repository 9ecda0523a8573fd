#pragma once
// The window of the e-mail senders: the dispatch tab (start, stop, memo,
// progress, test address), the prints tab (document classes, their
// assignments, the tree of print sets) and the mail settings tab. The
// invoice sender (TFrmBatchFaSender) adds its TLS and subject check boxes;
// the notification sender (TFrmEmailNotifier) has none. The engine owned by
// the window does the work.
#include "mail_crm/dokmailsender.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TDokMailSenderForm : public QDialog {
    Q_OBJECT
public:
    TDokMailSenderForm(TSenderKind kind, const QString& caption, QWidget* parent = nullptr);
    ~TDokMailSenderForm() override;

    TDokMailSender& Engine() { return *engine_; }

    QTabWidget* Tabs = nullptr;
    QPushButton* Wyslij_Faktury = nullptr;  // "Rozpocznij wysyłanie"
    QPushButton* Button2 = nullptr;         // "Przerwij"
    QLabel* LblIloscPoz = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* pg1 = nullptr;
    QGroupBox* rg1 = nullptr;
    std::array<QRadioButton*, 5> rgItems{};
    QLineEdit* ePLN = nullptr;
    QLineEdit* eBezVat = nullptr;
    QLineEdit* eUE = nullptr;
    QLineEdit* epUE = nullptr;
    QLineEdit* eUEvPLN = nullptr;
    QLineEdit* eml = nullptr;
    QTreeWidget* tv1 = nullptr;
    QLineEdit* mailfrom = nullptr;
    QLineEdit* replyto = nullptr;
    QLineEdit* serveraddress = nullptr;
    QLineEdit* serverport = nullptr;
    QLineEdit* smtpuser = nullptr;
    QLineEdit* smtppassword = nullptr;
    QLineEdit* sciezka = nullptr;
    QLineEdit* subject = nullptr;
    QPlainTextEdit* body = nullptr;
    QComboBox* cbTlsMode = nullptr;  // "Tryb TLS" (items in TTrybTls order)
    QCheckBox* ck_tls = nullptr;
    QCheckBox* ck_addSubFaNr = nullptr;
    QCheckBox* ck_addSubKntKod = nullptr;
    QCheckBox* ck_addSubOdbKod = nullptr;
    QPushButton* saveCfg = nullptr;
    QPushButton* btn1 = nullptr;
    QPushButton* loadCfg = nullptr;
    QPushButton* btnDrukFa = nullptr;
    QLineEdit* RDOK = nullptr;

    // The assignment edit of a class (radio item order).
    QLineEdit* Edit(int klasa) const;
    void WriteLog(const QString& text);

    // Handlers (the buttons and the tree call them).
    void btn1Click();
    void loadCfgClick();
    void btnDrukFaClick();
    void tv1DblClick(QTreeWidgetItem* item);
    void saveCfgClick();
    void Wyslij_FakturyClick();
    void Button2Click();

    // Closed while it sends (by the person, or by the program when a later
    // call from the ERP ended): the sending stops after the current
    // document, as with "Przerwij", instead of going on behind a closed window.
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ToEngine();
    void FromEngine();
    std::unique_ptr<TDokMailSender> engine_;
    bool activated_ = false;
};

class TFrmBatchFaSender : public TDokMailSenderForm {
    Q_OBJECT
public:
    explicit TFrmBatchFaSender(QWidget* parent = nullptr);
};

class TFrmEmailNotifier : public TDokMailSenderForm {
    Q_OBJECT
public:
    explicit TFrmEmailNotifier(QWidget* parent = nullptr);
};
