#pragma once
// Import of an .xls sheet "Arkusz1" that lists purchase invoices row by row
// into one ERP VAT register entry and one journal posting per invoice, in the
// chosen accounting year and journal; the entry and the posting are linked
// and the payment term set, all of a document or none of it.
#include "platform/erp/oledecimal.h"
#include "vat_import/vatimport.h"
#include "vat_import/vatimport_form.h"
#include "vat_import/xls_cells.h"

#include <QDate>
#include <QHash>
#include <QStringList>

class QComboBox;
class QTableWidget;


struct TXls2VkUstawienia {
    QString Rejestr;                     // register code
    int Typ = 1;                         // that register's kind (1 purchase, 2 sales)
    qint64 OkresId = 0;                  // accounting year (OOb_OObID)
    qint64 DziennikId = 0;               // journal (Dzi_DziId)
    QString KontoSlownikKnt = "201";
    QString KontoRozliczeniaVat = "221-10";
    QString KontoRozliczeniaKosztow = "490-000";
};

class TXls2VkImport : public TVatImportEngine {
public:
    TXls2VkImport();

    enum class Wynik { Zakonczono, Przerwano, BladPliku };
    // Reads the sheet "Arkusz1" of the workbook into Wiersze (all rows, the
    // header included) through the data module's file connection. False
    // (logged) when it cannot be read.
    bool WczytajArkusz(const QString& plik);
    // Imports the rows read.
    Wynik Importuj(const TXls2VkUstawienia& u, const TMapaPlatnosci& mapa);

    static QString ConnectionStringDla(const QString& plik);
    QList<QStringList> Wiersze;
    // The workbook Wiersze were read from.
    QString Sciezka;
    // Why the last WczytajArkusz read nothing (empty when it read the sheet).
    QString BladOdczytu;

protected:
    void PuscObiektySesji() override;

private:
    void WypiszSlownikSesji();
    QString Kom(int wiersz, int kolumna) const;
    void ImportujDokument(int pierwszy, const QList<int>& stawki, const QDate daty[4], const QString& bladDaty,
                          const TXls2VkUstawienia& u, const TMapaPlatnosci& mapa);
    std::shared_ptr<erp::BusinessObject> Konto(const QString& numer, qint64 okres, QString& blad);
    // The accounts found in the session kontaSesji_ (year and number -> object).
    QHash<QString, std::shared_ptr<erp::BusinessObject>> konta_;
    std::weak_ptr<erp::Session> kontaSesji_;
    std::shared_ptr<erp::Collection> kontaKolekcja_;
};

class TFrmXLS2VK : public TVatImportForm {
    Q_OBJECT
public:
    explicit TFrmXLS2VK(QWidget* parent = nullptr);
    ~TFrmXLS2VK() override;

    QComboBox* lkRokObrach = nullptr;
    QComboBox* lkDzienniki = nullptr;
    QComboBox* lkRejVat = nullptr;
    QLineEdit* konto_slownik_knt = nullptr;
    QLineEdit* konto_rozliczenia_vat = nullptr;
    QLineEdit* konto_rozliczenia_kosztow = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTableWidget* DBGrid1 = nullptr;

    TXls2VkImport& Engine() { return static_cast<TXls2VkImport&>(Silnik()); }
    void Button2Click();
    static QString PlikUstawien();   // DataDir + "/qz_xls2vk.cfg"
    static QString PlikMapyXls();    // DataDir + "/qz_xls2vk_plat.cfg"

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    void WypelnijListy();
    void RokWybrany();
    // "Importuj" waits until year, journal and register are chosen.
    void Gotowosc();
    void ZapiszUstawienia();
    bool shown_ = false;
    bool ustawieniaZapisane_ = false;
};
