#pragma once
// The goods matching dialog ("Dopasuj lub dodaj towar"): the user picks an
// ERP goods record for a foreign item of an imported document from a list
// filtered by one field, or adds the item as a new goods record. Results: 1
// chosen, 6 added and chosen, 2 cancelled, 50 skip the rest of the document.
// The engine (no widgets) holds the list queries and the add; the dialog
// holds the controls.
#include "platform/erp/oledecimal.h"
#include "trade/documents/utworzdok.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TAdoQuery;

class TWyborTowaruEngine {
public:
    enum Pole { Nazwa, Kod, EAN, KodDostawcy, NumerKat, PLU, Opis };

    explicit TWyborTowaruEngine(TAdoQuery& lista, TAdoQuery& ceny) : lista_(lista), ceny_(ceny) {}

    std::function<void(const QString&)> Log;  // default: the program log

    // The whole list (inactive goods included) and the price types.
    void OtworzPelnaListe();
    void OtworzTypyCen();
    // The list filtered by one field; the text is a bound LIKE pattern "%text%".
    void Filtruj(Pole pole, const QString& tekst);
    int Ilosc() const;

    // The rate and price texts of a source item read as the add reads them:
    // "%" and blanks removed, "," as ".", four decimals. Refuses (false) a
    // text that is not a number.
    static bool CzytajStawke(const QString& tekst, TCurrency& wynik);
    static bool CzytajCene(const QString& tekst, TCurrency& wynik);

    // Adds the item as a new goods record with the price of that price type
    // (DfC_Lp) in the session (saved). Throws QzError (Polish text) on failure.
    // Answers the new record's code.
    QString Dodaj(const QVariant& sesja, const TTowarZrodlowy& z, const QString& filtr, bool kodZFiltra,
                  bool ustawDostawce, int typCeny, bool modulyHandlowe);

private:
    void WriteLog(const QString& s) const;
    TAdoQuery& lista_;
    TAdoQuery& ceny_;
};

class TFrmWyborTowaru : public QDialog {
    Q_OBJECT
public:
    explicit TFrmWyborTowaru(QWidget* owner = nullptr);
    ~TFrmWyborTowaru() override;

    TTowarZrodlowy src;  // the foreign item (src_ fields)
    QString ret_KOD_TOW() const { return fret_KOD_TOW; }

    QLabel *k_NAZWA_TOW, *k_KOD_TOW, *k_EAN_TOW, *k_NUMER_KATALOGOWY_TOW, *k_CENA_NETTO_TOW, *k_JM_TOW, *k_OPIS_TOW;
    QLineEdit* Filtr = nullptr;
    QListWidget* DBLookupListBox2 = nullptr;
    QLabel* LblIlosc = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BtnAdd = nullptr;
    QPushButton* Button2 = nullptr;
    QComboBox* lcb_ceny = nullptr;
    QCheckBox* cb_set_dostawca = nullptr;
    QCheckBox* cb_kod_z_filtra = nullptr;
    QRadioButton *rbNazwa, *rbKod, *rbEAN, *rbKDost, *rbNKat, *rbPLU, *rbOpis;
    QLabel *DBText1, *PoleTwrKod, *DBText2, *DBText3, *DBText4, *DBText5;
    QPlainTextEdit* DBMemo1 = nullptr;
    QTimer* Timer1 = nullptr;

    TWyborTowaruEngine& Engine() { return engine_; }
    int exec() override;

    void BtnOKClick();
    void BtnAddClick();
    void Timer1Timer();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void PokazListe();
    void PokazBiezacy();
    TWyborTowaruEngine::Pole PoleFiltra() const;
    TWyborTowaruEngine engine_;
    QString fret_KOD_TOW;
};

// Opens the dialog for one unmatched item of a document (the importers' DopasujTowar).
int DopasujTowarOknem(QWidget* owner, const TTowarZrodlowy& z, QString& kod);
