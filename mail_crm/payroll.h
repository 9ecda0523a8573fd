#pragma once
// Payroll tools: the import of one kind of allowance for many employees from
// a CSV file (TDod4PracEngine) and the memo of an employee's payout
// categories on an open payroll list (TKipMemoEngine). Engines without
// widgets; the windows wire the callbacks.
#include "common/zatrzymanie.h"
#include "common/rozliczenie.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/oledecimal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TOptimaObj;

// ---------------------------------------------------------------------------
// The allowance kinds the import offers.
extern const QList<int> kRodzajeDodatkow;
// The statement of the kinds' list (at most 100 rows).
QString RodzajeDodatkowSql();

// The last moment (23:59:59.999) of the date's month.
QDateTime KoniecMiesiaca(const QDate& d);

// One line of an allowance file, read.
struct TLiniaDodatku {
    QString kod;      // field 1: employee code
    QString nazwa;    // field 2: allowance name
    QDate data;       // field 3: "YYYY-MM-DD"
    QDateTime koniec; // the end of the date's month
    TCurrency kwota = 0;  // field 4, "." decimal separator, four decimals
};

// Reads a line (comma-separated, fields trimmed); false with a Polish reason
// when the date or the amount cannot be read.
bool CzytajLinieDodatku(const QString& line, TLiniaDodatku& out, QString& blad);
// An amount in any Polish number form (TryStrToFloatPl: "450.50", "1234,56",
// "1 234,56") as currency, rounded half away from zero to four decimals; false
// for anything else (or a value beyond the amount columns).
bool CzytajKwote(const QString& text, TCurrency& out);

class TDod4PracEngine {
public:
    enum class Wynik {
        Zakonczono,  // every line written, the file moved
        Blad,        // an error ended the import (logged "Błąd: ..."); nothing written
        Przerwano,   // an early end: stop, name mismatch, missing allowance; nothing written
    };

    std::function<void(const QString&)> Log;  // default: the program log
    std::function<void(int)> SetProgressMax;
    std::function<void(int)> SetProgress;
    std::function<void()> ProcessEvents;  // between lines
    TFlagaStopu STOPFLAGA;

    // The company database (DM's AC in the window) and the module's session.
    void SetConnectionString(const QString& connStr);
    void SetSession(const erp::ObjectPtr& sesja) { sesja_ = sesja; }
    void SetRodzaj(int twpId, const QString& nazwa)
    {
        twpId_ = twpId;
        twpNazwa_ = nazwa;
    }
    int RodzajId() const { return twpId_; }
    const QString& RodzajNazwa() const { return twpNazwa_; }

    // The file's lines, decoded by DecodeTextAuto (UTF-8 as the format says;
    // a file a spreadsheet saved in Windows-1250 is still read right); throws
    // QzError when it cannot be read.
    static QStringList WczytajPlik(const QString& path);

    // The import of a file's lines (line 0 the header). Every line is checked
    // first (a line with more fields than the header fails the check); then
    // all are written in one transaction; then the file moves to
    // "zaimportowane" beside it (with a time stamp when the name is taken).
    Wynik Importuj(const QString& path, const QStringList& lines);
    // Where the file went (empty when it was not moved).
    const QString& Przeniesiono() const { return przeniesiono_; }
    // The account of the last import: each line booked, already there (the
    // file booked before, or the month's entry holding that amount already)
    // or refused with the reason (a file goes in whole: one bad line refuses
    // every line).
    TRozliczenieImportu Rozliczenie;
    // The error that stopped the last run (a full disk, a company held by
    // another program); empty when none did.
    QString BladZatrzymania;

private:
    struct Pozycja {
        TLiniaDodatku linia;
        int praId = 0;
        QString etykieta;
        int dodId = 0;
        int wiersz = 0;  // of the file, from its first line
    };
    struct TZapisane {
        QList<qint64> dohIds;                      // the history rows the file stands in
        QList<QPair<QString, QString>> juzByly;    // lines whose entry was there as they have it
        QList<QPair<QString, QString>> zmienione;  // lines that replaced an entry of their month (what it held)
    };
    void WriteLog(const QString& text) const;
    bool Sprawdz(const QStringList& lines, QList<Pozycja>& pozycje, Wynik& wynik);
    TZapisane Zapisz(const QList<Pozycja>& pozycje, int operatorId);
    void PrzeniesPlik(const QString& path);

    TAdoConnection conn_;
    TAdoQuery q_{&conn_};
    erp::ObjectPtr sesja_;
    int twpId_ = 0;
    QString twpNazwa_;
    QString przeniesiono_;
    int zlyWiersz_ = 0;          // the line a check stopped at
    QString powodPrzerwania_;    // and why
};

// ---------------------------------------------------------------------------
// One remembered payout element.
struct TKipMemoLinia {
    QString lplId, nazwa, praId, katId, katOpis;
};
// The memo line: the five fields joined by "|".
QString KipMemoTekst(const TKipMemoLinia& l);
// Splits a memo line at "|" (fields trimmed); answers the number of fields.
int CzytajKipMemo(const QString& line, TKipMemoLinia& out);
// DataDir + "/kipm_" + employee id + ".txt".
QString KipMemoPlik(int praId);

class TKipMemoEngine {
public:
    enum class Start { Gotowe, BrakZaznaczen, BladPolaczenia, NieJedenWiersz };
    enum class Lista { Wybrana, BrakWyplat };

    std::function<void(const QString&)> Log;
    // Messages the window shows (text, true for an error icon).
    std::function<void(const QString&, bool)> Show;

    // The window's start: the filter, the connection, the open lists (DM's
    // AQc1) and the selection (DM's AQzaznaczenia).
    Start Pokaz(TOptimaObj& ctx);
    // The payout elements of the selected employee on the list (AQzaznaczenia),
    // the employee (AQ) and whether a memo file exists.
    Lista WybierzListe(int lplId);
    bool MaZapamietane() const { return maZapamietane_; }
    int PraId() const { return praId_; }
    const QString& PraKod() const { return praKod_; }
    int WybranaLista() const { return lplId_; }

    // Writes the memo file of the employee (one line per element); false when
    // there are no rows.
    bool Zapamietaj();
    // Restores the remembered categories into the chosen list while it is
    // open; answers the number of payouts written, -1 when the file cannot be
    // read.
    int Przywroc();

private:
    void WriteLog(const QString& text) const;
    void Pokazuj(const QString& text, bool blad) const;
    void WriteAndShow(const QString& text, bool blad) const
    {
        WriteLog(text);
        Pokazuj(text, blad);
    }

    QString guid_;
    int lplId_ = 0;
    int praId_ = 0;
    QString praKod_;
    bool maZapamietane_ = false;
};
