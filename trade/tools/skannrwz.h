#pragma once
// WZ scan marking (window "QZ: Oznaczanie WZ atrybutem Operatora"): a reader
// types a goods-issue document's full number and then the warehouse
// operator's id, each ended with Enter; the document gets the attributes
// "SKAN_CZAS" (the scan time) and "SKAN_ID" (the operator).
#include "common/orvform.h"
#include "common/rozliczenie.h"

#include <functional>

class QLineEdit;

class TSkanNrWzEngine {
public:
    enum class Oczekiwane { NumerDokumentu, IdOperatora };

    std::function<void(const QString&)> Log;   // LOG and the program log
    std::function<void()> ClearLog;
    std::function<void()> Beep;
    std::function<void(const QString&)> SetLabel;
    // The company database of the lookups and the session that saves the attributes.
    QString connStr;
    QVariant sesja;
    // The clock of "SKAN_CZAS" (tests set it).
    std::function<QDateTime()> Now;

    void Start();
    // One scan ended with Enter. A number is looked up among the buffered
    // WZ only; one that several of them share is refused, naming them. A
    // scan that marks a document (or finds it marked before, or refuses its
    // number) ends with the account of that document in the log.
    // An error that stops work (company held, full disk) is thrown.
    void Skan(const QString& s);

    // The account of the last document marked or found marked.
    TRozliczenieImportu Rozliczenie;

    Oczekiwane Stan() const { return oczekiwane_; }
    int Zapamietany() const { return dokId_; }

private:
    void WriteLog(const QString& t);
    // The operator's id written to the remembered document, in one unit
    // with the question whether it was marked meanwhile.
    void Oznacz(const QString& operatorId);
    void Rozlicz();
    Oczekiwane oczekiwane_ = Oczekiwane::NumerDokumentu;
    int dokId_ = -1;
    QString numer_;
};

class TFrmSkanNrWz : public TORV_Form {
    Q_OBJECT
public:
    explicit TFrmSkanNrWz(QWidget* parent = nullptr);
    ~TFrmSkanNrWz() override;

    TSkanNrWzEngine& Engine() { return engine_; }

    QLabel* Label1 = nullptr;
    QLineEdit* e_wz = nullptr;

    void FormShow() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TSkanNrWzEngine engine_;
};
