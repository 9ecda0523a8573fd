#pragma once
// Batch confirmation of the documents marked in an ERP trade-document list
// (window "Zbiorowe zatwierdzanie dokumentów"): each marked document is taken
// out of the buffer and saved in a session of its own; a document the ERP
// refuses is reported and the run goes on with the next one. A document
// confirmed already (by an earlier run or another program meanwhile) is
// counted as already there, never saved again.
#include "common/zatrzymanie.h"
#include "common/rozliczenie.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TAdoQuery;
class TOptimaObj;

class TZZdokEngine {
public:
    // Where the engine reports; the window binds them to its controls.
    std::function<void(const QString&)> Log;       // default: the program log only
    std::function<void(const QString&)> Message;   // a message box waiting for OK
    std::function<void(int)> SetProgressMax;
    std::function<void(int)> SetProgress;
    std::function<void()> ProcessEvents;           // between documents, so "Przerwij" is seen

    TFlagaStopu stop;

    // Reads the list filter of the context: one record ("Trn_TrnId=(123)")
    // sets recID; a marking opens `zaznaczenia` on the marked documents with
    // the marking's GUID bound (one document also sets recID) and answers
    // their number. Any other filter leaves the list closed and answers -1.
    int CzytajFiltr(TOptimaObj& ctx, TAdoQuery& zaznaczenia);
    // Confirms every listed document until the list ends or stop is set;
    // answers the closing text (also logged and shown).
    QString Zatwierdz(TOptimaObj& ctx, TAdoQuery& zaznaczenia);
    // One document in a session of its own; true when it was confirmed and
    // saved. Whether it is still in the buffer is asked inside the unit that
    // saves it. An error no later document would escape (company held, full
    // disk) is thrown.
    bool ZatwierdzDokument(TOptimaObj& ctx, int trnId, const QString& numer = QString());

    // The account of the last run: each marked document confirmed, already
    // confirmed, or refused with the ERP's reason.
    TRozliczenieImportu Rozliczenie;

    int Przetworzone() const { return n_; }
    int Zatwierdzone() const { return k_; }

private:
    void WriteLog(const QString& text);
    int n_ = 0;
    int k_ = 0;
};

class TFrmZZdok : public QDialog {
    Q_OBJECT
public:
    explicit TFrmZZdok(QWidget* parent = nullptr);
    ~TFrmZZdok() override;

    TZZdokEngine& Engine() { return engine_; }

    QPushButton* Przepompuj_do_Optimy = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* LblIloscPoz = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* pg1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* RDOK = nullptr;
    QPushButton* btn1 = nullptr;

    void FormShow();
    void btn1Click();
    void Przepompuj_do_OptimyClick();
    void Button2Click();
    void WriteLog(const QString& text);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TZZdokEngine engine_;  // before the controls that call it
    bool running_ = false;
};
