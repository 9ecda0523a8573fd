#pragma once
// The payment-schedule change window: the payer kind and the payer, the date
// of realisation, and the course of the change.
#include "cash/advances/zmkonpp.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TFrmZmKonPP : public QDialog {
    Q_OBJECT
public:
    explicit TFrmZmKonPP(QWidget* parent = nullptr);

    TZmKonPP& Engine() { return engine_; }

    QRadioButton* PodmiotFirma = nullptr;
    QRadioButton* PodmiotPracownik = nullptr;
    QRadioButton* PodmiotBank = nullptr;
    QRadioButton* PodmiotUrzad = nullptr;
    QComboBox* DBLookupComboBox1 = nullptr;
    QPushButton* Zmien = nullptr;
    QDateEdit* dt1 = nullptr;
    QPushButton* ZmienDaty = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Pokaz = nullptr;

    void PokazClick();
    void Wybierz(TZmKonPP::TPodmiot kind);
    void DBLookupComboBox1CloseUp();
    void PozmieniajKontrahentowExecute();
    void PozmieniajDatyExecute();

private:
    void ZamknijPozniej();
    TZmKonPP engine_;  // before the controls it is wired to
    QList<TZmKonPP::TPozycja> podmioty_;
};
