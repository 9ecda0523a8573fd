#pragma once
// The rate a record in a foreign currency is booked at. A record that goes
// into a register, account or document kept in a foreign currency takes the
// rate the company keeps there (its type, the multiplier and divisor) at the
// record's day; where the company keeps none (no rate type, no rate) the
// record is refused with a sentence naming the register and what to set.
// Never the placeholder rate 1 in place of a rate that is missing.
#include <QDate>
#include <QString>

class TAdoConnection;

struct TKursWaluty {
    QString waluta;    // the register's currency; empty or "PLN": the system currency
    int typ = 0;       // the rate type (CDN.TypyKursowWalut), 0 in the system currency
    double kursL = 1;  // the rate: kursL złoty for kursM units of the currency
    int kursM = 1;
    QDate data;        // the rate's day (the record's)
    // The system currency: the amount is its own system amount.
    bool Systemowa() const;
    // An amount of the currency in złoty at this rate, to the grosz.
    double NaPln(double kwota) const;
};

// Whether a currency symbol is the system currency (empty or "PLN").
bool WalutaSystemowaSymbol(const QString& symbol);

// The rate of a record in `walutaZapisu` on `dzien` that goes into
// `rejestr` (what a person reads: "Rachunek BANK", "Zaliczka KW/1/2025"),
// kept in `walutaRejestru`, whose rate the company holds as `typ` (the rate
// type's id), `kursL` and `kursM`. Empty, with `kurs` set, when the record
// can be booked; otherwise the Polish reason (a record in another currency
// than its register's, a register without its rate type or rate) and
// `kurs` untouched. A register in the system currency takes a record in it
// at 1.
QString KursRejestru(const QString& rejestr, const QString& walutaRejestru, const QString& walutaZapisu, int typ,
                     double kursL, int kursM, const QDate& dzien, TKursWaluty& kurs);

// The same for a bank or cash account (CDN.BnkRachunki) by its id: its
// currency and its rate as the account keeps them, with a rate type the
// company has. `walutaZapisu` empty: the record is in the account's
// currency. Throws QzError on a database error.
QString KursRachunku(TAdoConnection& polaczenie, int braId, const QString& walutaZapisu, const QDate& dzien,
                     TKursWaluty& kurs);
