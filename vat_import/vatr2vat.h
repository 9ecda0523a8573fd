#pragma once
// Import of VAT_R files (comma lines of 60 fixed fields and rate groups, text
// in the Mazovia code page) into the ERP's VAT register: one entry per line of
// the chosen source register, contractors created when missing, duplicates
// skipped on request.
#include "vat_import/vatimport.h"
#include "vat_import/vatimport_form.h"
#include "vat_import/vatr_format.h"

#include <QStringList>

class QCheckBox;
class QComboBox;

// The two ways the VAT_R lines reach the import: a VAT_R file (each line
// split here), or the lines an MC conversion built, handed over as fields.
enum class TWariantVatR { VatR, MC };

class TVatRImport : public TVatImportEngine {
public:
    explicit TVatRImport(TWariantVatR wariant = TWariantVatR::VatR);

    // The file's lines, decoded (Mazovia letters read as Polish letters).
    QStringList Linie;
    TWariantVatR Wariant() const { return wariant_; }
    // The lines the import runs over, as fields. A VAT_R file's lines are
    // split here; the MC variant builds its lines from the converted
    // invoices (a quote or comma inside a name cannot move a field).
    virtual int LiczbaLinii() const { return Linie.size(); }
    virtual bool PustaLinia(int i) const { return Linie[i].isEmpty(); }
    virtual TVatRLinia Linia(int i) const;

    // Loads the file; logs "Wczytano plik. Ilość linii:" and the count. Throws
    // QzError when the file cannot be read.
    void WczytajPlik(const QString& path);
    // Measures line 1; false (logged) when it has fewer than 64 fields.
    bool SprawdzLiczbePol();
    // The source register codes of field 2 in first-seen order.
    QStringList RejestryWPliku();

    enum class Wynik { Zakonczono, Przerwano };
    // Imports every line of the source register `rejestrPliku` into the ERP
    // register `kodRej` of kind `typ`.
    // Every document has its identity checked against the register (the
    // check cannot be turned off: a document is never booked twice);
    // `blokadaPonownegoImportu` is kept for the saved settings.
    Wynik Importuj(const QString& rejestrPliku, const QString& kodRej, int typ, bool blokadaPonownegoImportu,
                   const TMapaPlatnosci& mapa);
    // The file the run's lines came from (empty for lines built elsewhere).
    QString Sciezka;

protected:
    // Called once the run's account is cleared, before its first line: a
    // variant counts there what its own reading refused.
    virtual void NaPoczatkuPrzebiegu() {}

private:
    // One line; false when the run is to end (stop requested).
    bool ImportujLinieVatR(int i, TVatRLinia f, const QString& kodRej, int typ, bool blokada,
                           const TMapaPlatnosci& mapa);
    TWariantVatR wariant_;
};

class TFrmVatR2VAT : public TVatImportForm {
    Q_OBJECT
public:
    explicit TFrmVatR2VAT(QWidget* parent = nullptr);

    QLineEdit* ed_wyb_plik = nullptr;
    QComboBox* cb_rej_pliku = nullptr;
    QCheckBox* cb_blok2import = nullptr;

    TVatRImport& Engine() { return static_cast<TVatRImport&>(Silnik()); }
    // The "Wybierz plik"/"Importuj" click.
    void Button2Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Wykonaj();
    bool shown_ = false;
};
