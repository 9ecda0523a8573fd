#pragma once
// The CRM windows: the message sender over the contractors marked in the
// ERP's list (TfrmCrmSender) and the split of cyclic contacts into tasks
// (TfrmCrmWyCykliczne). Their engines (crm.h) do the work; an engine is held
// by a shared pointer that the callbacks handed to the base window share.
#include "common/orvform.h"
#include "mail_crm/crm.h"

#include <memory>

class QLineEdit;
class QTableWidget;

class TfrmCrmSender : public TORV_OptimaFilterForm {
    Q_OBJECT
public:
    explicit TfrmCrmSender(QWidget* parent = nullptr);

    QLineEdit* le_temat = nullptr;       // "Temat w CRM:"
    QPlainTextEdit* m_tresc = nullptr;   // "Treść:"
    QPlainTextEdit* m_odp = nullptr;     // "Odpowiedzi:", one answer a line
    QPushButton* btnAddImage = nullptr;  // "Dodaj zdjęcie"
    QPushButton* btnAddFile = nullptr;   // "Dodaj inny plik"
    QLabel* Image1 = nullptr;
    QLineEdit* e_file = nullptr;         // hidden: the chosen file

    TCrmSenderEngine& Silnik() { return *engine_; }

    void FormShow() override;
    void STARTBUTTONClick() override;
    void btnAddImageClick();
    void btnAddFileClick();

private:
    std::shared_ptr<TCrmSenderEngine> engine_ = std::make_shared<TCrmSenderEngine>();
};

class TfrmCrmWyCykliczne : public TORV_OptimaFilterForm {
    Q_OBJECT
public:
    explicit TfrmCrmWyCykliczne(QWidget* parent = nullptr);

    QLineEdit* sdata = nullptr;   // "Data początkowa:"
    QLineEdit* edata = nullptr;   // "Data końcowa:"
    QTableWidget* dbg1 = nullptr; // the occurrences (acyk)
    QPlainTextEdit* s1 = nullptr; // hidden: the statements
    QPlainTextEdit* s2 = nullptr;

    TCrmCykliczneEngine& Silnik() { return *engine_; }

    void FormShow() override;
    void OdswiezListe();
    void ds1DataChange(int row);
    void STARTBUTTONClick() override;
    void STOPBUTTONClick() override;
    QString LastResult() const { return lastResult_; }

private:
    std::shared_ptr<TCrmCykliczneEngine> engine_ = std::make_shared<TCrmCykliczneEngine>();
    QString lastResult_;
};
