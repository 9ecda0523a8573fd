#pragma once
// Discounts or goods attribute values from an .xls workbook (window "Import
// Rabatów lub Atrybutów z plików XLS"): the filter chosen in the open dialog
// picks the kind; the sheet "Rabaty" writes CDN.Rabaty, the sheet
// "AtrybutyElem" the goods attributes (CDN.TwrAtrybuty), row by row.
#include "common/zatrzymanie.h"
#include "common/rozliczenie.h"
#include "platform/erp/oledecimal.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TAdoQuery;
class TSheetModel;

class TXls2RabatEngine {
public:
    enum class Rodzaj { Rabaty = 1, Atrybuty = 2 };
    enum class Wynik { Blad, Przerwano, Zakonczono };

    std::function<void(const QString&)> Log;          // default: the program log only
    std::function<void()> ClearLog;
    std::function<void(const QStringList&)> OnHeader;  // the sheet's columns, before the rows
    std::function<void(const QStringList&)> OnRow;     // each row read (the window's grid)
    std::function<void(int)> SetProgressMax;
    std::function<void(int)> SetProgress;
    std::function<void()> ProcessEvents;              // after each row, so "Przerwij" is seen

    TFlagaStopu STOPFLAGA;

    // Reads the sheet of the kind from the workbook and imports its rows.
    // The query is the one the writers use (the data module's AQ).
    Wynik Importuj(const QString& plik, Rodzaj rodzaj, TAdoQuery& q);

    // One discount row; whether it was taken.
    bool ImportujRabat(TAdoQuery& q, int typ, const QString& kntKod, const QString& gruKnt, const QString& twrKod,
                       const QString& twgKod, TCurrency procent, TCurrency cena, const QString& waluta,
                       const QString& opis);
    // One attribute row; whether the value was stored. Throws only an error
    // that stops work (company held by another program, full disk).
    bool ImportujAtrybut(TAdoQuery& q, const QString& atrKod, const QString& twrKod, const QString& kntKod,
                         const QString& wartosc);

    // The account of the last run: each row of the sheet (counted from the
    // sheet's first row) booked once its batch committed, already there when
    // the discount or value is in the company as the row has it, or refused
    // with the reason.
    TRozliczenieImportu Rozliczenie;

private:
    void WriteLog(const QString& t);
    // What became of the last row given to ImportujRabat or ImportujAtrybut.
    enum class Los { Zapisany, JuzByl, Odrzucony };
    Los los_ = Los::Odrzucony;
    QString powod_;
    QString zmiana_;  // a written row that replaced a discount or value: what it held
    void Odrzuc(const QString& powod);
    // A row whose contractor is held only by an inactive one, and which is
    // not in the company as it has it: refused naming that contractor.
    bool OdrzucKontrahenta(const QString& odmowa, const QString& koniec);
    // The attribute rows (by their data row's number) that give one goods
    // attribute two different values, each with the reason naming every row
    // of that contradiction: none of them is written.
    QHash<int, QString> SprzeczneWartosci(const QList<QPair<int, QStringList>>& wiersze, int przesuniecie,
                                          TAdoQuery& q);
    // The check and the write of a discount row on the look-ups' connection,
    // kept from row to row (their texts and parameters are set up once: a
    // value is set by its parameter's handle, not looked up by name).
    enum Parametr { Typ, TwrId, PodTyp, PodId, Rabat, Cena, Waluta, Opis, RabId, CenaNB, RabISklep, kParametrow };
    struct TZapytanie {
        std::shared_ptr<TAdoQuery> q;
        int h[kParametrow] = {};
    };
    TAdoQuery& ZapytanieRabatu(TZapytanie& z, TAdoQuery& q);
    TZapytanie sprawdz_, zapisz_;
};

class TFrmXLS2Rabat : public QDialog {
    Q_OBJECT
public:
    explicit TFrmXLS2Rabat(QWidget* parent = nullptr);
    ~TFrmXLS2Rabat() override;

    TXls2RabatEngine& Engine() { return engine_; }

    QPushButton* Button2 = nullptr;  // "Importuj"
    QPushButton* Button1 = nullptr;  // "Przerwij"
    QPlainTextEdit* Memo2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QProgressBar* pg = nullptr;

    static QString Filtr();

    void FormShow();
    void Button2Click();
    void Button1Click();
    void WriteLog(const QString& text);

protected:
    void showEvent(QShowEvent* e) override;

private:
    TXls2RabatEngine engine_;
    TSheetModel* model_ = nullptr;
    bool running_ = false;
};
