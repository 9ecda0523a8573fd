#pragma once
// Documents of the ERP's document register (OBD, CDN.DokNag with their files
// in CDN.DokNagPliki) tied to goods and trade documents through the goods
// attribute "OBDID" holding an OBD document's full number:
// - TFrmTwrObd2Fa1 ("Kopiowanie Atrybutów"): the user picks an OBD document
//   and the goods of the list filter get an "OBDID" attribute with its number,
//   carried over to transactions, while older ones stop being carried over;
// - TFrmTwrObd2Fa2: the "OBDID" attributes of the open document's positions
//   become relations between the OBD documents and the trade document.
#include "common/rozliczenie.h"
#include "common/zatrzymanie.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TAdoQuery;
class TOptimaObj;

class TTwrObdEngine {
public:
    std::function<void(const QString&)> Log;                 // default: the program log only
    std::function<void(const QString&)> Show;                // a line the window's memo also shows
    std::function<void(const QString&, bool error)> Message; // a message box
    std::function<void()> ProcessEvents;                     // between positions, so a stop is seen
    // Reads set while the program closes the window (and when the person
    // closes it during a run): the run over the document's positions stops
    // after its current position.
    TFlagaStopu STOPFLAGA;

    // --- goods side --------------------------------------------------------
    // The goods of the list filter, the "OBDID" definition and the OBD list
    // (title containing tytFiltr when not empty) into `obd`; then the files of
    // its first document into `pliki`. False (after the message) when the
    // goods or the definition is missing: the window closes.
    bool WczytajDokumentyOBD(TOptimaObj& ctx, TAdoQuery& sel, TAdoQuery& obd, TAdoQuery& pliki,
                             const QString& tytFiltr);
    // The files of the current OBD document; answers whether it has any.
    bool WczytajPlikiOBD(TAdoQuery& obd, TAdoQuery& pliki);
    // Adds the OBD number as a carried-over "OBDID" attribute of the goods
    // (unless the goods hold that number already: asked inside the unit that
    // adds it) and clears the carry-over flag of older "OBDID" attributes
    // (the last five attributes of the goods stay as they are). Each part
    // reports its own error; an error that stops work (company held, full
    // disk) is thrown after it is logged.
    void Kopiuj(TOptimaObj& ctx, const QString& numerOBD);

    // The goods filter of the list as a bound query: only comparisons of
    // goods columns ("Twr_TwrId=12", "Twr_Kod='A' and Twr_Typ=1"); any other
    // shape throws QzError.
    static void OtworzTowaryWgFiltra(TAdoQuery& q, const QString& filtr);

    int DeaId() const { return deaId_; }
    QString TwrKod() const { return twrKod_; }

    // --- document side -----------------------------------------------------
    // Relations between the OBD documents named by the positions' "OBDID"
    // attributes and the document recID; a relation that exists already is
    // not inserted again (asked inside the unit that inserts it). True when
    // the window may close (done, or the document has no positions); false
    // after an error. An error that stops work is thrown after it is logged.
    bool DodajPozycjeDokumentu(TOptimaObj& ctx);

    // The account of the last copy or of the last run over a document.
    TRozliczenieImportu Rozliczenie;

private:
    void WriteLog(const QString& t);
    void Pokaz(const QString& t);
    int deaId_ = -1;
    QString twrKod_;
};

class TFrmTwrObd2Fa1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTwrObd2Fa1(QWidget* parent = nullptr);
    ~TFrmTwrObd2Fa1() override;

    TTwrObdEngine& Engine() { return engine_; }

    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* tytFiltr = nullptr;
    QTableWidget* DBGrid1 = nullptr;
    QLabel* Label1 = nullptr;
    QTableWidget* DBGrid2 = nullptr;
    QPushButton* Kopiuj = nullptr;
    QPushButton* Anuluj = nullptr;

    void FormShow();
    void WczytajDokumentyOBD();
    void WczytajPlikiOBD();
    void KopiujClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void WybierzWiersz(int row);
    TTwrObdEngine engine_;
};

class TFrmTwrObd2Fa2 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTwrObd2Fa2(QWidget* parent = nullptr);
    ~TFrmTwrObd2Fa2() override;

    TTwrObdEngine& Engine() { return engine_; }

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* DodajPozycje = nullptr;

    void FormShow();
    void DodajPozycjeClick();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TTwrObdEngine engine_;
    bool dziala_ = false;
};
