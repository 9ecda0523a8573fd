#pragma once
// The payroll windows: the allowance import (TFrmDod4Prac) and the payout
// category memo (TFrmKIP_memo). Their engines (payroll.h) do the work.
#include "common/orvform.h"
#include "mail_crm/payroll.h"

#include <QDialog>
#include <memory>

class QComboBox;

class TFrmDod4Prac : public TORV_Form {
    Q_OBJECT
public:
    explicit TFrmDod4Prac(QWidget* parent = nullptr);

    QComboBox* lkRodzajDodatku = nullptr;  // "Rodzaj dodatku:"
    QPlainTextEdit* Memo1 = nullptr;       // "Dane do importu:"
    TAdoQuery aq1;                          // the allowance kinds (on DM's AC)

    TDod4PracEngine& Silnik() { return *engine_; }

    void FormShow() override;
    void lkRodzajDodatkuCloseUp(int index);
    void STARTBUTTONClick();
    void STOPBUTTONClick();

private:
    std::shared_ptr<TDod4PracEngine> engine_ = std::make_shared<TDod4PracEngine>();
};

class TFrmKIP_memo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmKIP_memo(QWidget* parent = nullptr);

    QComboBox* DBLookupComboBox1 = nullptr;  // open payroll lists
    QPushButton* Zapamietaj = nullptr;
    QPushButton* Przywroc = nullptr;
    QPushButton* Pokaz = nullptr;            // hidden; run at creation
    QPlainTextEdit* Memo1 = nullptr;         // hidden line buffer

    TKipMemoEngine& Silnik() { return *engine_; }

    void FormCreate();
    void PokazClick();
    void DBLookupComboBox1CloseUp(int index);
    void ZapamietajClick();
    void PrzywrocClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Zamknij();
    std::shared_ptr<TKipMemoEngine> engine_ = std::make_shared<TKipMemoEngine>();
    bool closeOnShow_ = false;
    QString baseTitle_;
};
