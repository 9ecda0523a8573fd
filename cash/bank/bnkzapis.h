#pragma once
// Data-module routines of the cash/bank modules: one row of the report's bank
// records (CDN.BnkZapisy) appended directly, with the payer found by the
// counter-account number (payment scheme, tax office, contractor) or a fee
// text (the home bank), and the payer's name and address copied in. The
// readers of the CSV statement kinds differ only in the member table below.
#include <QDate>
#include <QHash>
#include <QMap>
#include <QVariant>
#include <QString>
#include <functional>

// The open report and its account, with the next numbers.
struct TRaportKontekst {
    bool ok = false;        // the report row was found
    int brpId = 0;
    int braId = 0;
    QDate dataDok;          // opening date
    QDate dataZam;          // closing date
    QString numerPelny;
    QString braSymbol;
    int braTyp = 0;
    QString braWaluta;
    QString braRachunekNr;
    int kursNumer = 0;
    double kursL = 1;
    int kursM = 1;
    int nextLp = 1;
    int nextKP = 1;
    int nextKW = 1;
    // The account's currency, "PLN" when empty.
    QString WalutaRaportu() const { return braWaluta.isEmpty() ? QStringLiteral("PLN") : braWaluta; }
};

struct TDefinicjaKB {
    int id = 0;
    QString symbol;
    QString numeracja;
};

struct TBankMacierzysty {
    int id = 0;
    QString nazwa;
};

// What differs between the statement kinds that write rows directly.
struct TWariantBnk {
    QString nazwa;
    bool bladPlatnikaKonczy;  // an error of the payer lookup ends the import (else " Błąd e5:" and the row goes on)
    bool logKontr;            // payer type 1: "kontr:" + id
    bool logTyp4;             // payer type 4: "??4:" + id
    bool czyscKontoPrzeciw;   // bzp_KontoPrzeciwstawne set empty before the payer's account
    bool logNumeracji;        // "    szablon numeracji:" line
};
const TWariantBnk& WariantMBiznes();
const TWariantBnk& WariantMultiPlus();
const TWariantBnk& WariantSantander();

// One operation as a reader hands it over.
struct TOperacjaBnk {
    double kwota = 0;        // signed
    QDate data;              // booking date
    QString opis;            // the record's description
    QString opisOperacji;    // compared with the fee texts; first part of the description without counter-account
    QString tytul;           // second part of the description without counter-account
    QString kontoPrzeciw;    // may be empty
    QString nazwaPlatnika;
    QString kartaNr;
    QString numerObcy;
};

// Inserts one row into the report's records (CDN.BnkZapisy) and advances
// the context's counters (also when the insert fails).
// `bankId` is the home bank's key; `platna` tells a fee text. Returns whether
// the row was posted; throws QzError when the kind ends the import on a
// payer lookup error.
bool DodajZapisBnk(TRaportKontekst& ctx, const TDefinicjaKB& kp, const TDefinicjaKB& kw, int bankId,
                   const TOperacjaBnk& op, const TWariantBnk& w, const std::function<void(const QString&)>& log,
                   const std::function<bool(const QString&)>& platna);

// The payer of a counter-account on the data module's AQSel: payment schemes
// first, then tax-office accounts, then contractors (column "src" 1, 2, 3).
bool SzukajPlatnikaPoRachunku(const QString& nrKonta);

// Payer data into a row being built (a column map): from the data module's
// AQSel, which afterwards holds the payer's row.
using TWierszBnk = QMap<QString, QVariant>;
void FillKontrahentData(TWierszBnk& row, int id, int typ, const QString& nazwa, const QString& konto,
                        const std::function<void(const QString&)>& log);
void FillUrzadData(TWierszBnk& row, int id, int typ, const QString& nazwa, const QString& konto,
                   const std::function<void(const QString&)>& log);
void FillBankData(TWierszBnk& row, int id, int typ, const QString& nazwa, const QString& konto,
                  const std::function<void(const QString&)>& log);

// The operations a report already holds, so that a statement picked a second
// time (or read again after a crash) books none of them twice. An operation
// is known by its booking date, signed amount, counter-account (digits) and
// the record's description (the statement's title, or the operation's text;
// with no counter-account the bank's own reference or SIMP id is part of it).
// The same operation may honestly occur several times in one statement (two
// equal card payments a day): the n-th occurrence in the statement is taken
// as recorded only when the report holds at least n records of that identity.
class TZapisyRaportu {
public:
    // Reads the report's records (the data module's connection). Throws QzError.
    void Wczytaj(int brpId);
    // True when the report holds this occurrence already (the caller skips it).
    bool JuzJest(const QDate& data, double kwotaZeZnakiem, const QString& konto, const QString& opis);
    static QString Klucz(const QString& data, double kwotaZeZnakiem, const QString& konto, const QString& opis);
    // The log line of a skipped operation.
    static QString Pominieto(const QDate& data, double kwotaZeZnakiem, const QString& konto, const QString& opis);

private:
    QHash<QString, int> zapisane_;
    QHash<QString, int> widziane_;
};

