#pragma once
// Import of the fuel-trade system's XML export (root ROOT, one element per
// document) into one sales VAT register, categories from the Symfonia
// accounts of the document's amounts; and the window that also writes the
// file of the payments the ERP holds for the imported entries.
#include "vat_import/vatimport.h"
#include "vat_import/vatimport_form.h"

class QCheckBox;
class TXmlNode;

struct TPetraxUstawienia {
    QString Rejestr;           // target register code
    int Typ = 2;               // its kind (from the register list)
    bool BezKategorii = true;  // "Nie importuj kategorii"
    TMapaPlatnosci Mapa;
};

class TPetraxImport : public TVatImportEngine {
public:
    TPetraxImport();

    enum class Wynik { Zakonczono, Przerwano, BladPliku };
    // Imports every document of the file. A file that cannot be read or is
    // not this export ends the run (logged) before anything is written.
    Wynik Importuj(const QString& plik, const TPetraxUstawienia& u);

private:
    void ImportujDokument(const TXmlNode& d, const TPetraxUstawienia& u);
};

class TFrmPetXml2vat : public TVatImportListForm {
    Q_OBJECT
public:
    explicit TFrmPetXml2vat(QWidget* parent = nullptr);

    QCheckBox* cb_bez_kat = nullptr;
    QPushButton* EksportujPlatnosci = nullptr;

    TPetraxImport& Engine() { return static_cast<TPetraxImport&>(Silnik()); }
    void Button2Click();
    void EksportujPlatnosciClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Wykonaj();
    bool shown_ = false;
};
