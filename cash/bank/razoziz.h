#pragma once
// Bank statements into the records of one ERP cash/bank report, without
// widgets: the report context (report, account, document definitions, next
// numbers), the settings file "qz_razoziz.cfg", the fee texts, and the six
// actions over a statement file (three CSV kinds, two MT940 banks, the OWI1
// check). The window binds the callbacks and copies its controls in.
#include "cash/bank/bnkzapis.h"
#include "cash/bank/mt940.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TOptimaObj;

// One operation of an MT940 statement.
struct TmtOperacja {
    QDate data_waluty;
    QDate data_ksiegowania;
    double kwota_transakcji = 0;  // signed: positive for a credit
    QString kod_operacji;
    QString numer_id_transakcji;
    QString id_simp;
    TmtLines mtLines;             // the operation's :86: line with its subfields
    bool czytelna = true;         // its dates and amount could be read
};
using TmtOperacje = QList<TmtOperacja>;

struct TmtWyciag {
    QString nr_naszego_rach;
    QString numer_wyciagu;
    double saldo_poczatkowe = 0;
    QDate data_ksiegowania;
    QString waluta;
    TmtLines mtLines;
    TmtOperacje Operacje;
};

// What differs between the two MT940 banks.
struct TMt940Wariant {
    QString nazwa;              // "ING", "PKO BP"
    bool usunKropki;            // remove "˙" (a byte 0xFF of the file) from the :61: data
    QChar znacznikTypu;         // the type marker of the :61: data
    bool kod940Konczy;          // type code "940" ends the reading
    bool swrkZPola63;           // reference and SIMP id from "SWRK " of subfield 63
    bool bladKonczy;            // an error while recording ends the import (else: logged, next one)
    bool logiDebug;             // "ix3:" and "ix7: defdok"
};
const TMt940Wariant& WariantING();
const TMt940Wariant& WariantPKOBP();

// The kinds of statement file, by the file dialog's 1-based filter index.
enum class TRodzajPliku { MBiznes = 1, IngMt940 = 2, MultiPlus = 3, PkoMt940 = 4, IngOwi1 = 5, Santander = 6 };

class TRaZozIz {
public:
    TRaZozIz();

    // Where the engine reports; the window binds them.
    std::function<void(const QString&)> OnMemo1;    // a line for the "Log" page
    std::function<void(int, int)> OnProgress;        // position, maximum
    std::function<void()> OnPump;                    // pending window events
    std::function<void(const QString&)> OnWarning;  // a warning box
    std::function<void()> OnShowLog;                 // bring the "Log" page up
    std::function<void()> OnFinished;                // a CSV import ended well: the window closes
    std::function<void(const QString&)> OnListaLine; // a line appended to the file memo

    bool Debug = true;           // the "Debug" box
    QStringList PlatneOperacje;  // the fee texts, as the window holds them now
    QStringList Lista;           // the file memo
    int STOPFLAGA = 0;

    // The report context.
    TRaportKontekst Ctx;
    QList<TDefinicjaKB> DefinicjeKP, DefinicjeKW;
    QList<TBankMacierzysty> Banki;
    int WybranyKP = -1, WybranyKW = -1;  // indexes into the lists; -1: none
    int BankId = 0;                      // key chosen as home bank; 0: none

    // Santander's fixed counter-account (the installation's setting).
    QString SantanderKonto;

    void LogDebug(const QString& text);
    static QStringList DomyslnePlatneOperacje();
    bool IsPlatnaOperacja(const QString& opis) const;

    // The report id a list filter names: the number after "BZp_BRpID", "="
    // and any blanks or an opening parenthesis. found is false when the
    // filter does not name the column; valid false when no number stands
    // there (-1 then). `tekst` gets the text after "=" up to " AND".
    static int RaportIdZFiltra(const QString& filtr, bool* found, bool* valid, QString* tekst = nullptr);
    // Builds the context from the ERP context (the report id from its filter).
    void WczytajDaneRaportu(TOptimaObj* ctx);

    // "qz_razoziz.cfg": home bank, KP and KW definition keys.
    void WczytajUstawienia();
    void ZapiszUstawienia();
    int KluczKP() const;
    int KluczKW() const;
    void WybierzKP(int ddfId);
    void WybierzKW(int ddfId);

    // The action of a file kind; true when it completed.
    bool Importuj(TRodzajPliku rodzaj, const QString& plik);

    // CSV statements.
    bool ImportMBiznes(const QString& plik);
    bool ImportMultiPlus(const QString& plik);
    bool ImportSantander(const QString& plik);
    // MT940 statements.
    TmtWyciag Wyciag;
    bool ImportMt940(const QString& plik, const TMt940Wariant& w);
    // Reads the statement in the memo into Wyciag (no database); false when
    // the header stops the import. Records through `zapisz` when given.
    bool CzytajMt940(const TMt940Wariant& w, const std::function<void(int)>& zapisz = {});
    // OWI1 check; true when it read a count of 1 or more.
    bool SprawdzOwi1(const QString& plik);

    // Loading a file into the memo.
    static QStringList WczytajCsv(const QByteArray& bytes);   // by its byte-order mark, else UTF-8 if valid, else Windows-1250
    static QStringList WczytajMt940(const QByteArray& bytes); // CP852 letters as Windows-1250
    static QStringList Linie(const QString& text);

    // The :61: data of an operation into the operation's fields (dates,
    // amount, type, reference, SIMP id), as the bank variant reads it.
    void CzytajPole61(const QString& data, const TMt940Wariant& w, TmtOperacja& op) const;
    // The header checks of the CSV kinds over the memo; the accepted count
    // of operations (0 when the check stopped).
    // A CSV statement: the file loaded, its header checked, its rows recorded.
    bool ImportCsv(const QString& plik, int (TRaZozIz::*sprawdzNaglowek)(), const TWariantBnk& wariant);
    int SprawdzNaglowekMBiznes();
    int SprawdzNaglowekMultiPlus();
    int SprawdzNaglowekSantander();

private:
    bool WierszeCsv(const TWariantBnk& wariant, int ile);
    void Niepowodzenie();
    bool ZaladujPlik(const QString& plik, QByteArray& bytes);
    QDate csvOd_, csvDo_;
};
