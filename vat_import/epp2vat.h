#pragma once
// Import of EDI++ ("EPP") files into the ERP's VAT register: one file of
// Subiekt GT (purchase or sales invoices and their corrections) or, in one
// run, several files of the fuel-station system PetroRetail/Lotos (invoices,
// corrections and receipts). One entry per document, one rate line per VAT
// rate, contractors created when missing.
#include "vat_import/epp_reader.h"
#include "vat_import/vatimport.h"
#include "vat_import/vatimport_form.h"

#include <QDateTime>
#include <QSet>

class QCheckBox;
class QPlainTextEdit;

class TEppImport : public TVatImportEngine {
public:
    explicit TEppImport(TEppProfil profil);
    TEppProfil Profil() const { return profil_; }

    bool BezParagonow = false;  // Lotos: receipts ("PA") are passed over

    // The records of the file read last.
    QList<TEppRekord> Rekordy;

    // Loads and reads one file for a register kind: "Wczytuję plik danych",
    // the header check, pass 1 (its result also in "tmplista.txt" in the
    // data folder) and pass 2. False, logged, when the file cannot be read
    // or is refused; then nothing is to be imported from it.
    bool WczytajPlik(const QString& path, int typRejestru);

    enum class Wynik { Zakonczono, Przerwano };
    // Pass 3: the documents of Rekordy into register `kodRej` of kind `typ`,
    // beginning at record position `od` (0, or where an interrupted run of
    // the same file stopped).
    Wynik Importuj(const QString& kodRej, int typ, const TMapaPlatnosci& mapa, int od = 0);
    // After Importuj: the documents it imported, and (after Przerwano) the
    // position of the document at which the file is to be taken up again.
    int Zaimportowane = 0;
    int PozycjaWznowienia = 0;

private:
    // One document whose header is at `w`; `w` ends on its last rate line
    // read. False when the run ends before it (stop, lost connection).
    bool ImportujDokument(int& w, const QString& kodRej, int typ, const TMapaPlatnosci& mapa);
    TEppProfil profil_;
    int typ_ = 0;
    int wPaczce_ = 0;  // documents saved in the open batch
};

class TFrmSgt2VAT : public TVatImportForm {
    Q_OBJECT
public:
    explicit TFrmSgt2VAT(QWidget* parent = nullptr);
    TEppImport& Engine() { return static_cast<TEppImport&>(Silnik()); }
    // The "Importuj" click: one chosen file into the register of `KodRej`.
    void ImportujPlikEpp();

protected:
    void showEvent(QShowEvent* e) override;
    void BladZapisuMapy(const QString& sciezka, const QString& opis) override;

private:
    bool shown_ = false;
};

class TFrmLotos2VAT : public TVatImportForm {
    Q_OBJECT
public:
    explicit TFrmLotos2VAT(QWidget* parent = nullptr);
    TEppImport& Engine() { return static_cast<TEppImport&>(Silnik()); }

    QPushButton* btnImportAll = nullptr;     // "Importuj" (the base's Button2)
    QPushButton* btnImportSingle = nullptr;  // hidden: the first file of `pliki`
    QPlainTextEdit* pliki = nullptr;
    QCheckBox* ck_no_pa = nullptr;

    void btnImportAllClick();
    void btnImportSingleClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QStringList Pliki() const;
    void UsunPierwszyPlik();
    bool shown_ = false;
    QSet<QString> wzieteWBiegu_;  // files taken in the current run
    // The file at the head of `pliki` that a stop or a lost connection
    // interrupted: where to take it up again and what had been imported.
    struct Wznowienie {
        QString plik;
        qint64 rozmiar = -1;
        QDateTime zmiana;
        bool bezParagonow = false;  // the records' positions depend on what was selected
        int typ = 0;
        int pozycja = 0;
        int zaimportowane = 0;
    } wznowienie_;
};
