#pragma once
// Bank statements into the records of one ERP cash/bank report, without
// widgets: the report context (report, account, document definitions, next
// numbers), the settings file "qz_razoziz.cfg", the fee texts, and the six
// actions over a statement file (three CSV kinds, two MT940 banks, the OWI1
// check). The window binds the callbacks and copies its controls in.
#include "common/zatrzymanie.h"
#include "cash/bank/bnkzapis.h"
#include "cash/bank/mt940.h"
#include "common/rozliczenie.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TOptimaObj;

// An amount of a statement for the log: two decimals and the decimal comma (1234,50).
QString KwotaWyciagu(double v);

// One operation of an MT940 statement.
struct TmtOperacja {
    QDate data_waluty;
    QDate data_ksiegowania;
    double kwota_transakcji = 0;  // signed: positive for a credit
    QString kod_operacji;
    QString numer_id_transakcji;
    QString id_simp;
    // Where the operation's :86: line and its continuation lines stand in
    // the text it was read from (held shared, not copied): from the :86:
    // line to the last line that adds to it; od86 is -1 without a :86:.
    QString zrodlo86;
    qsizetype od86 = -1, do86 = -1;
    // Its :86: line with its subfields, read again from there (none when it
    // has no :86:): a statement of many operations keeps no line model of
    // each in memory.
    TmtLines Linie86() const;
    bool czytelna = true;         // its dates and amount could be read
    QString blad;                 // why it cannot be read (the first fault)
    int wiersz = 0;               // the line of its :61: in the file, from 1
    bool ma63 = false;            // its subfield 63 was looked at (the first one counts)
};
using TmtOperacje = QList<TmtOperacja>;

// One statement of the file: from its :20: line to its closing balance.
struct TmtWyciag {
    QString nr_naszego_rach;
    QString numer_wyciagu;
    double saldo_poczatkowe = 0;
    QDate data_ksiegowania;
    QString waluta;
    TmtLines mtLines;
    TmtOperacje Operacje;
    int wiersz = 0;               // the line of its :20: in the file, from 1
    bool maSaldoKoncowe = false;  // its :62F: (or :62M:) line was read
    double saldo_koncowe = 0;
    // Why the statement cannot be booked as the file has it (a header line
    // missing, a balance that cannot be read); empty when it can.
    QString blad;
    int wierszBledu = 0;
    // ING: the operation of type 940 that ends what is booked of the
    // statement (its index, -1 when none) and its line; it and the operations
    // after it are read (the balance is the whole statement's) but not booked.
    int koniec = -1;
    int wierszKonca = 0;
    // What a person reads: "wyciąg 00012".
    QString Nazwa() const;
};

// The identity of an MT940 operation (TTozsamoscBnk): the statement's
// account, the booking day, the signed amount, the bank's reference of the
// operation (the reference of its :61: line, PKO BP's SWRK number; none when
// it is "NONREF" or "NOTPROVIDED"), else the balance after it (`saldoPo`, in grosze: the
// statement's opening balance and its operations up to this one); and what
// its :86: line says (title, names, counter-account) with its type code and
// SIMP id.
TTozsamoscBnk TozsamoscMt940(const TmtWyciag& s, const TmtOperacja& op, qint64 saldoPo, const QString& tytul,
                             const QString& nazwy, const QString& konto);
// The identity of an operation of an mBank CSV statement (MBiznes and
// MultiPlus): the statement's account, the booking day, the signed amount,
// the balance after it that the bank gives, and the row's texts (operation
// day, description, title, names, counter-account).
TTozsamoscBnk TozsamoscMBank(const QString& rachunek, const TOperacjaBnk& op, const QDate& dataOperacji,
                             qint64 saldoPo);
// The identity of a Santander Euronet card payment: the fixed
// counter-account, the day, the signed amount and the row's texts (the
// payment's time, card, codes, shop, person, address).
TTozsamoscBnk TozsamoscSantander(const QString& rachunek, const TOperacjaBnk& op, const QStringList& pola);

// What differs between the two MT940 banks.
struct TMt940Wariant {
    QString nazwa;              // "ING", "PKO BP"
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
    // The end of every run with its account; the window shows the end box.
    // Unbound (no window), the failure box of a refused header is shown
    // through OnWarning instead.
    std::function<void(const TRozliczenieImportu&)> OnKoniec;
    // The error that stopped the last run part way (a full disk, a company
    // held by another program); empty when none did.
    QString BladZatrzymania;

    // The account of the last run: each operation booked, already there
    // (with where and when) or refused (with the reason and the file's line).
    TRozliczenieImportu Rozliczenie;

    bool Debug = true;           // the "Debug" box
    QStringList PlatneOperacje;  // the fee texts, as the window holds them now
    QStringList Lista;           // the file memo: its lines (an MT940 file: one text of them)
    TFlagaStopu STOPFLAGA;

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
    // The report's next number and the next KP and KW numbers of the bank
    // account, read again inside the unit that books a statement: another
    // program may have booked into the same report meanwhile.
    void CzytajNumeracje();

    // "qz_razoziz.cfg": home bank, KP and KW definition keys.
    void WczytajUstawienia();
    void ZapiszUstawienia();
    int KluczKP() const;
    int KluczKW() const;
    void WybierzKP(int ddfId);
    void WybierzKW(int ddfId);

    // The action of a file kind; true when it completed. Ends with the
    // account (OnKoniec).
    bool Importuj(TRodzajPliku rodzaj, const QString& plik);

    // CSV statements.
    bool ImportMBiznes(const QString& plik);
    bool ImportMultiPlus(const QString& plik);
    bool ImportSantander(const QString& plik);
    // MT940 statements: every statement of the file, in file order.
    QList<TmtWyciag> Wyciagi;
    bool ImportMt940(const QString& plik, const TMt940Wariant& w);
    // Reads the statements in the memo (its lines, or one text of them) into
    // Wyciagi (no database), each line once; false when the first
    // statement's header stops the import.
    // `przesuniecie`: lines of the file before the memo's first line.
    bool CzytajMt940(const TMt940Wariant& w, int przesuniecie = 0);
    // Why a statement read cannot be booked whole: a header or balance
    // fault, an operation that cannot be read (named), or opening balance
    // plus operations other than the closing balance. Empty when it can.
    static QString BladWyciagu(const TmtWyciag& s, int* wiersz = nullptr, int* operacja = nullptr);
    // OWI1 check; true when it read a count of 1 or more.
    bool SprawdzOwi1(const QString& plik);

    // Loading a file into the memo.
    static QStringList WczytajCsv(const QByteArray& bytes);   // by its byte-order mark, else UTF-8 if valid, else Windows-1250
    static QString TekstMt940(const QByteArray& bytes);       // by its mark, else UTF-8 if valid, else CP852 letters as Windows-1250
    static QStringList WczytajMt940(const QByteArray& bytes); // TekstMt940 in lines
    // An MT940 file into the memo as one text (Lista), as CzytajMt940 reads
    // it; `przesuniecie` gets the lines taken off its start. False (the
    // account says why) when the file cannot be read.
    bool WczytajPlikMt940(const QString& plik, int& przesuniecie);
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
    // What became of one operation of a statement: settled in the account
    // only once the statement's transaction ended.
    enum class Los { Zaksiegowana, JuzByla, Odrzucona };
    struct Wynik {
        Los los = Los::Odrzucona;
        QString powod;
        int lp = 0;
        qint64 id = 0;  // the record's id, when its import knows it
    };
    // A statement committed: each operation named in the log and the account
    // as booked, already there or refused (`co` and `wiersz` name operation i).
    void RozliczWyciag(const QVector<Wynik>& wyniki, const std::function<QString(int)>& co,
                       const std::function<int(int)>& wiersz);
    bool WierszeCsv(const TWariantBnk& wariant, int ile, const QString& plik);
    // A header check stops: the reason logged and kept for the account
    // (Odmowa: kept only, logged before).
    int Stop(const QString& powod);
    int Odmowa(const QString& powod)
    {
        powod_ = powod;
        return 0;
    }
    // A new run: its account, reasons and counters empty.
    void NowyPrzebieg();
    // The import read nothing it could book: the "Log" page, the account's
    // unreadable source, and (without an end box) the failure box.
    void Niepowodzenie(const QString& plik, const QString& powod = QString());
    bool ZaladujPlik(const QString& plik, QByteArray& bytes);
    // The statement's account against the report's, by their 26 digits;
    // empty when they are the same account, else the reason to stop.
    QString InnyRachunek(const QString& rachunekWyciagu) const;
    QDate csvOd_, csvDo_;
    QString powod_;      // the reason the last header check stopped
    int usuniete_ = 0;   // lines of the file the header check took out before the operations
};
