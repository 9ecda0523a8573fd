#pragma once
// Import of the sales and warehouse program's XML export (root
// MAGIK_EKSPORT) into a sales and a purchase VAT register: buyers through
// the contractor list of the file (created in the ERP on request),
// categories through its goods list, JPK_V7 codes attached to the entries.
#include "vat_import/vatimport.h"
#include "vat_import/vatimport_form.h"

#include <QHash>

class QCheckBox;
class TXmlNode;

struct TWfmKontrahent {
    int ID_KONTRAHENTA = 0;
    QString KOD_KONTRAHENTA, NAZWA, NIP, KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL, NAZWA_PELNA, ADRES,
        SYMBOL_KRAJU_KONTRAHENTA, NAZWA_GRUPY;
    int CZY_KONTRAHENT_UE = 0;
};

struct TWfmArtykul {
    int ID_ARTYKULU = 0;
    QString NAZWA_ARTYKULU, KOD_KRESKOWY, RODZAJ_ARTYKULU, INDEKS_KATALOGOWY, INDEKS_HANDLOWY;
};

struct TWfmUstawienia {
    QString RejestrSprzedazy;     // lkRejVat; empty: the sales documents fail
    QString RejestrZakupu;        // lkRejVatZak; empty: the purchase documents fail
    bool BezKategorii = true;     // "Nie importuj kategorii"
    bool BezKontrahentow = true;  // "Nie twórz kontrahentów"
    TMapaPlatnosci Mapa;
    QString ConnStr;              // company connection of the JPK_V7 writer
};

// A date of the file: day number N is day N - 36161 after 30 December 1899.
QDate WfmData(const QString& text);

class TWfMagImport : public TVatImportEngine {
public:
    TWfMagImport();

    enum class Wynik { Zakonczono, Przerwano, BladPliku };
    Wynik Importuj(const QString& plik, const TWfmUstawienia& u);

    // The lists of the file, filled at each run.
    QList<TWfmKontrahent> clds1;
    QList<TWfmArtykul> clds2;

private:
    void ImportujDokument(const TXmlNode& d, const TWfmUstawienia& u);
    void DodajKodJpk(int vanId, const QString& kod, int rodzaj, const QString& connStr);
    QHash<int, int> kntPoId_, artPoId_;
};

class TFrmWfmXml2vat : public TVatImportListForm {
    Q_OBJECT
public:
    explicit TFrmWfmXml2vat(QWidget* parent = nullptr);

    QCheckBox* cb_bez_kat = nullptr;
    QCheckBox* cb_bez_knt = nullptr;
    QPushButton* EksportujPlatnosci = nullptr;  // hidden: not offered here

    TWfMagImport& Engine() { return static_cast<TWfMagImport&>(Silnik()); }
    void Button2Click();
    void EksportujPlatnosciClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Wykonaj();
    bool shown_ = false;
};
