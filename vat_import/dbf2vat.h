#pragma once
// Import of the VAT register export of the Kamsoft program (a dBASE IV table,
// one record per invoice) into one ERP VAT register: contractors found by tax
// id or created, one payment form, up to three rate lines (23 %, 8 %, 5 %).
#include "platform/db/namecache.h"
#include "vat_import/vatimport.h"
#include "vat_import/vatimport_form.h"

#include <QHash>

class TDbf2VatImport : public TVatImportEngine {
public:
    TDbf2VatImport();

    enum class Wynik { Zakonczono, Przerwano, BladPliku, BrakRejestru };
    // Imports the records of `plik` whose type begins with `dfv` (invoices)
    // or `dkfv` (corrections) into the register `kodRej`.
    Wynik Importuj(const QString& plik, const QString& kodRej, const QString& dfv, const QString& dkfv,
                   const TMapaPlatnosci& mapa);

    // The ADO-style string and table name under which the file is opened.
    static QString ConnectionStringDla(const QString& plik);
    static QString TabelaDla(const QString& plik);

private:
    // The record being imported, as the file table gave it.
    struct TRekordDbf {
        QStringList pola;
        QHash<QString, int> indeks;  // upper-case field name -> its place
        mutable TNameCache<64> ostatnie;  // in front of indeks: the names asked for lately
        QStringList komorki;
        void UstawPola(const QStringList& nazwy);
        QString AsString(const QString& pole) const;  // throws when the table has no such field
        bool HasField(const QString& pole) const;
    };
    TRekordDbf rekord_;
    void ImportujRekord(int i, const QString& kodRej, int typ, const QString& dkfv, const TMapaPlatnosci& mapa);
};

class TFrmDBF2VAT : public TVatImportForm {
    Q_OBJECT
public:
    explicit TFrmDBF2VAT(QWidget* parent = nullptr);

    QLineEdit* DFV = nullptr;
    QLineEdit* DKFV = nullptr;

    TDbf2VatImport& Engine() { return static_cast<TDbf2VatImport&>(Silnik()); }
    void Button2Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool shown_ = false;
};
