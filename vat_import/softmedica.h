#pragma once
// Import of the medical practice system's XML export into the sales VAT
// registers named in the file (found among the ERP's register groups), in
// two generations of the format: the current one read directly, the older
// one first repaired line by line and cut into its register block.
#include "vat_import/vatimport.h"
#include "vat_import/vatimport_form.h"

#include <QStringList>

class QCheckBox;
class TXmlNode;

// The older export as lines: each line holding "<![CDATA[" and later "]]</"
// loses the wrapper (the text inside written with "&", "<" and ">" escaped,
// the rest of the line kept); the lines from "<KONTRAHENCI>" to
// "</KONTRAHENCI>" and from "<REJESTRY_SPRZEDAZY_VAT>" to
// "</REJESTRY_SPRZEDAZY_VAT>" (tags alone on their lines, blanks around them
// allowed) form the two blocks.
struct TSoftMedicaBloki {
    QStringList Kontrahenci;
    QStringList Rejestry;
};
QString NaprawLinieCdata(const QString& line);
TSoftMedicaBloki PodzielStaryPlik(const QStringList& lines);
// The file's lines: UTF-8/UTF-16 by a byte-order mark, else Windows-1250.
QStringList CzytajLinie(const QByteArray& bytes);

class TSoftMedicaImport : public TVatImportEngine {
public:
    TSoftMedicaImport();

    enum class Wynik { Zakonczono, Przerwano, BladPliku };
    // The current format; `tworzKnt` is "Twórz brakujących kontrahentów".
    Wynik Importuj(const QString& plik, bool tworzKnt, const TMapaPlatnosci& mapa);
    // The older format (SkipToDoc applies).
    Wynik ImportujStary(const QString& plik, const TMapaPlatnosci& mapa);

private:
    void ImportujZapis(const TXmlNode& d, const QString& rejestr, bool tworzKnt, const TMapaPlatnosci& mapa);
    void ImportujStaryZapis(const TXmlNode& d, const QString& numer, const TMapaPlatnosci& mapa);
    // The register's kind from the ERP's groups; throws QzError (logged
    // first) when the name is not a sales register there.
    int TypRejestru(const QString& rejestr, const QString& logTyp);
    void TworzKontrahenta(const TXmlNode& d, QString& nip);
    // Whether the register holds the document already (its identity: the
    // register, tax id, number, issue date and the gross of its rate lines).
    bool JuzJest(const TXmlNode& d, const QString& rejestr, const QString& nip, const QString& numer);
    // What both generations of the format give an entry alike: its dates,
    // contractor, number and payment form, and each VAT line's flag, rate
    // and amounts.
    void UstawNaglowek(erp::BusinessObject& oVat, const TXmlNode& d, const QString& nip, const QString& numer,
                       const TMapaPlatnosci& mapa);
    static void UstawKwoty(const QVariant& el, const TXmlNode& p, int flaga);
    // Saves an entry with its VAT lines (none: QzError) and logs its number after `logPrefix`.
    void Zapisz(const std::shared_ptr<erp::BusinessObject>& oVat, int linie, const QString& logPrefix);
};

class TFrmRVAT_import2 : public TVatImportForm {
    Q_OBJECT
public:
    explicit TFrmRVAT_import2(QWidget* parent = nullptr);
    QCheckBox* ck_crknt = nullptr;
    TSoftMedicaImport& Engine() { return static_cast<TSoftMedicaImport&>(Silnik()); }
    void Button2Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Wykonaj();
    bool shown_ = false;
};

class TFrmRVAT_import : public TVatImportForm {
    Q_OBJECT
public:
    explicit TFrmRVAT_import(QWidget* parent = nullptr);
    TSoftMedicaImport& Engine() { return static_cast<TSoftMedicaImport&>(Silnik()); }
    void Button2Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Wykonaj();
    bool shown_ = false;
};
