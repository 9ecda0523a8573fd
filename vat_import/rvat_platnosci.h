#pragma once
// Two tools over the purchase VAT register list that add events to the
// payment schedule of purchase invoices: differential payments (the register's
// gross differs from the invoice's and the schedule does not cover it) and
// deductions for the Fruit and Vegetable Promotion Fund (0.1 % of a farmer's
// invoice net moved from the invoice's payment into a payment of its own).
// One engine; what differs between the two is data.
#include "common/zatrzymanie.h"
#include "platform/erp/oledecimal.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace erp {
class Session;
}

// What differs between the tools.
struct TRodzajPlatnosciRVat {
    QString Klasa;                  // window class
    QString Tytul;                  // caption
    QString PrzyciskNazwa;          // generate button: objectName
    QString PrzyciskTekst;          //                  caption
    QString ZnacznikListy;          // logged when the list is built
    QString ZnacznikGenerowania;    // logged at the start of a run (may be empty)
    QList<QPair<QString, QString>> Kolumny;  // grid: field, title
    bool Fundusz = false;           // the fund deduction (else the differential payment)
    bool LogujWiecej = false;       // the differential tool logs its clicks and boxes
};
const TRodzajPlatnosciRVat& RodzajPPL();
const TRodzajPlatnosciRVat& RodzajFuPrOWa();

// True when the ERP's list filter is one condition (no ";", "--" or "/*"
// outside its quoted texts, quotes balanced).
bool FiltrJestWarunkiem(const QString& filtr);
namespace rvat {

// Rounds to whole units, a half to the even neighbour (12.50 -> 12, 13.50 -> 14).
TCurrency ZaokraglijDoZlotych(TCurrency c);

}  // namespace rvat

class TRVatPlatnosciEngine {
public:
    explicit TRVatPlatnosciEngine(const TRodzajPlatnosciRVat& rodzaj) : r_(rodzaj) {}
    const TRodzajPlatnosciRVat& Rodzaj() const { return r_; }

    // The data module's connection from the context, the context's record id
    // from the list filter, the two definition lists (DM.AQc1 incoming, DM.AQc2
    // outgoing).
    void PolaczZbazami();
    // The list query (DM.AQvatnag) with the list filter, opened.
    void PokazVat();
    QString ZapytanieListy() const;
    // The grid's titles and one line per row, ";"-separated.
    QStringList LinieListy();

    // One run over every listed row with the chosen definition symbols;
    // returns the summary of errors (empty when none). Window events are
    // processed between two rows; a run stopped meanwhile (the program
    // closing the window: a later call from the ERP ended this one) ends
    // after its current row, and Przerwanie() says why and how far it got.
    QString Generuj(const QString& symbolKP, const QString& symbolKW, bool uzyjPLN);
    TFlagaStopu STOPFLAGA;
    // The last run's stop lines (logged by the run), empty when it went through.
    const QString& Przerwanie() const { return przerwanie_; }

private:
    bool Wiersz(const QString& kp, const QString& kw, bool uzyjPLN, QString& podsumowanie);
    void Blad(const QString& tekst, QString& podsumowanie);
    const TRodzajPlatnosciRVat& r_;
    std::shared_ptr<erp::Session> sesja_;
    QString przerwanie_;
};

// The shared window of the two tools: list, definition choices, currency
// choice, generate and copy buttons; topmost, closed after a run.
class TFrmRVAT_Platnosci : public QDialog {
    Q_OBJECT
public:
    TFrmRVAT_Platnosci(const TRodzajPlatnosciRVat& rodzaj, QWidget* parent = nullptr);

    QTableWidget* dbgRejVat = nullptr;
    QComboBox* dbKP = nullptr;
    QComboBox* dbKW = nullptr;
    QRadioButton* UzyjPLN = nullptr;
    QRadioButton* PobierzWalutezPreliminarza = nullptr;
    QPushButton* Generuj = nullptr;       // Button1 / BtnGenPot
    QPushButton* Kopiuj = nullptr;
    QPushButton* PokazVat = nullptr;      // hidden
    QPlainTextEdit* Memo1 = nullptr;      // hidden

    TRVatPlatnosciEngine& Engine() { return engine_; }
    void PokazVatClick();
    void GenerujClick();
    void KopiujClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Wybrano(bool kp);
    TRVatPlatnosciEngine engine_;
    bool polaczono_ = false;
    bool kp_ = false, kw_ = false;
};

class TFrmRVAT_PPL : public TFrmRVAT_Platnosci {
    Q_OBJECT
public:
    explicit TFrmRVAT_PPL(QWidget* parent = nullptr) : TFrmRVAT_Platnosci(RodzajPPL(), parent) {}
};

class TFrmRVAT_FuPrOWa : public TFrmRVAT_Platnosci {
    Q_OBJECT
public:
    explicit TFrmRVAT_FuPrOWa(QWidget* parent = nullptr) : TFrmRVAT_Platnosci(RodzajFuPrOWa(), parent) {}
};
