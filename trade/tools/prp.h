#pragma once
// Proportional discounts over the open document: an amount spread over the
// positions in proportion to their values (the amount given to the grosz,
// however many positions; prices kept to one grosz, what a position cannot
// take carried to the next one), a percent of the document's total turned
// into such an amount, and a number of percent points added to every
// position's discount. Each tool notes what it did in the document's remarks
// and saves the document.
#include "common/rozliczenie.h"
#include "common/zatrzymanie.h"
#include "platform/erp/oledecimal.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace erp {
class Login;
class BusinessObject;
}  // namespace erp

class TPrpEngine {
public:
    bool opRabatem = false;       // "Zmieniaj rabat zamiast ceny"
    bool trybProcentowy = false;  // the remark names the percent (set by the percent tool)
    QString procentTekst;         // the percent as typed, for that remark
    int recID = 0;                // 0: the context's

    std::function<void(const QString&)> OnLog;
    std::function<void()> ProcessEvents;  // between positions, so a stop is seen
    // Reads set while the program closes the window (and when the person
    // closes it during a run): the amount tool stops after its current
    // position and saves nothing - a document is discounted whole or not at all.
    TFlagaStopu STOPFLAGA;
    void SetLogin(std::shared_ptr<erp::Login> l) { login_ = std::move(l); }

    void WriteLog(const QString& text);
    // A number typed into an edit: the first "," read as "."; QzConvertError otherwise.
    static double CzytajLiczbe(const QString& text);
    static QString Kwota(TCurrency c);  // shortest decimal form, "."

    // The amount tool; true when the document was saved. The document's
    // discount is one record of the account: booked, refused with the reason,
    // or already there when its remarks record a proportional discount given
    // before (asked inside the unit that saves it, so two runs at once give
    // it once).
    bool RabatKwotowy(const QString& kwotaTekst);
    // The percent tool on the current document: answers the amount it
    // computed (the text for Edit1) and runs the amount tool with it.
    bool RabatProcentowy(const QString& procent, QString& kwotaTekst);
    // The percent-point tool on the current document; true when the
    // document was saved. Like the discount, the raise is one record of the
    // account: a document whose remarks (as the database holds them, read
    // inside the unit that saves it) record a raise of its positions given
    // before is already there.
    bool OdejmijProcenty(const QString& punkty);

    // The account of the last tool's run.
    TRozliczenieImportu Rozliczenie;
    // The notes a proportional discount and a raise of every position's
    // discount leave in the document's remarks.
    static const QString kZnakRabatu;
    static const QString kZnakPowiekszenia;
    // The line of the remarks that records a tool's earlier work (begins
    // with `znak`); empty when there is none.
    static QString Adnotacja(const QString& uwagi, const QString& znak);

private:
    // Whether the remarks record the tool's work already: if so, the
    // document is counted as already there, with the note and how to ask
    // for the work again on purpose.
    bool JuzByl(const QString& uwagi, const QString& znak, const QString& co, const QString& numer,
                const QString& czego);
    // Runs `praca` in one unit of work on the company of `polaczenie` that
    // holds the write lock from the check to the save: committed when
    // `praca` answers true, rolled back when it answers false or throws.
    static bool WJednostce(const QString& polaczenie, const std::function<bool()>& praca);
    std::shared_ptr<erp::BusinessObject> BiezacyDokument();
    std::shared_ptr<erp::Login> login_;
};

class TFrmPRP : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPRP(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QPushButton* RabatKwotowy = nullptr;
    QCheckBox* op_rabatem = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* RabatProcentowy = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* OdejmijProcenty = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    TPrpEngine& Engine() { return engine_; }
    void RabatKwotowyClick();
    void RabatProcentowyClick();
    void OdejmijProcentyClick();
    void done(int r) override;

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The tools' run ends with its account; a saved document closes the
    // window unless Memo1 is shown (`zawszeZamknij`: also then).
    void Rozlicz(const std::function<bool()>& f, bool zawszeZamknij = false);
    TPrpEngine engine_;
    bool dziala_ = false;
};
