#pragma once
// The MC invoice file ("inv*.001"): one line per invoice header and one per
// VAT rate of an invoice, 25 fields of fixed maximum widths separated by "|".
// The records here only read and merge the lines; completing them with the
// ERP's contractor data is the conversion's work (mc2vat).
#include "platform/erp/oledecimal.h"  // TCurrency

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

// The 25 fields of one line, as read.
struct Tplik_inv {
    QString EAN_kontrahenta, s1, numer_faktury, s2, numer_systemowy, s3, data_wystawienia, s4, data_platnosci, s5,
        data_sprzedazy, s6, kwota_netto, s7, kwota_brutto, s8, zawsze00, s9, kwota_vat, s10, zawsze210000, s11,
        id_stawki_vat, s12, zawsze543;
};

// The amount text of a field: from the first "-" on when there is one, else
// the field trimmed.
QString PrzytnijKwote(const QString& pole);
// An amount's text: its shortest decimal form with "." and at least two
// decimals (100 -> "100.00", 8.5 -> "8.50", 23.123 stays).
QString TekstKwotyMinDwaMiejsca(TCurrency v);

class TStawkaVat {
public:
    quint8 Flaga = 0;     // 0 taxed, 1 exempt, 4 not subject
    TCurrency Stawka = 0;  // percent
    TCurrency Netto = 0;
    TCurrency VAT = 0;
    QString FlagaAsString() const { return QString::number(Flaga); }
    QString StawkaAsString() const { return TekstKwotyMinDwaMiejsca(Stawka); }
    QString NettoAsString() const { return TekstKwotyMinDwaMiejsca(Netto); }
    QString VATAsString() const { return TekstKwotyMinDwaMiejsca(VAT); }
    // Flag and rate of a rate id ("NP", "ZW", 1..6, blanks around allowed).
    // False for any other id (flag and rate then 0): it is no rate the
    // table knows and must not be booked as one.
    static bool ZIdStawki(const QString& id, quint8& flaga, TCurrency& stawka);
};

// Messages the reading shows the user (error boxes of the source system).
using TKomunikatMc = std::function<void(const QString& tekst)>;

class TzapisVAT {
public:
    Tplik_inv fDane;
    QString EAN_kontrahenta, numer_faktury, numer_systemowy;
    QDate data_wystawienia, data_sprzedazy, data_platnosci;
    TCurrency kwota_netto = 0, kwota_brutto = 0, kwota_vat = 0;
    QString kwota_bruttoAsString;  // the gross amount's text as read (its sign marks a correction)
    int FaStatus = 0;              // 0 new, 90 merged into an earlier invoice, 99 bad contractor data
    QList<TStawkaVat> Stawki;
    // Why the invoice cannot be converted (a rate id the table does not
    // know); empty while it is sound.
    QString Blad;

    // Reads the 25 fields; separator or constant errors and a missing EAN go
    // to `blad` (an error box each). Returns the status (0 or 99).
    int ParsujString(const QString& linia, const QString& plik, const TKomunikatMc& blad);
    // Adds a rate or sums it into the one of the same flag and rate; an
    // unknown rate id sets Blad instead.
    void DodajStawkeVat(const QString& id, const QString& netto, const QString& brutto, const QString& vat);
};

class TPlikRejestruVat {
public:
    QString NazwaPlikuWe;
    int Status = 0;  // 99 once a line had bad contractor data (or was dropped as malformed)
    QList<TzapisVAT> ZapisyVAT;
    // An invoice the file writes twice (its header again with the same
    // amounts and dates, followed by the same rate lines): there once. The
    // number and the line of the repeated header.
    struct TPowtorzenie {
        QString Numer;
        int NrLinii = 0;
    };
    QList<TPowtorzenie> Powtorzenia;

    // Parses one line and keeps or merges it; returns the line's status (0,
    // 90 or 99). `nrLinii` (from 1) names the line in the log lines of
    // `log`; `blad` receives the error boxes. Throws QzError for a date that
    // is no date or an amount that is no number (the line is then not kept).
    // A line that is dropped sets `odrzucona`. A header repeating an invoice
    // kept (the same number, buyer and issue date) with the same amounts and
    // dates holds its rate lines back until they end: rate lines the
    // invoice holds already are the invoice written twice (Powtorzenia);
    // other rate lines belong to the invoice kept, as every rate line of
    // its number does. A repeated header of other amounts is dropped with
    // the rate lines after it.
    int DodajZapisVat(const QString& linia, int nrLinii, const std::function<void(const QString&)>& log,
                      const TKomunikatMc& blad, bool* odrzucona = nullptr, bool* nowa = nullptr);
    // After the last line: the rate lines held back after a repeated header
    // are settled.
    void Zakoncz(const std::function<void(const QString&)>& log);

private:
    // One rate line as read (id, net and VAT fields).
    struct TLiniaStawki {
        QString Id, Netto, Brutto, Vat;
        QString Klucz() const;  // the id and amounts compared by value
    };
    void ZamknijGrupe(const std::function<void(const QString&)>& log);

    // The position in ZapisyVAT of each invoice, by its number with its
    // buyer's EAN: the merge finds the invoice of a rate line without a scan.
    QHash<QString, qsizetype> indeks_;
    // The rate lines each invoice holds (by position; id and amounts).
    QList<QStringList> linie_;
    // The key of the repeated header last read and what is done with its
    // rate lines: held back (`grupa_`) or skipped.
    QString powtorzony_;
    bool pomijaj_ = false;
    qsizetype grupaIndeks_ = -1;
    int grupaLinia_ = 0;
    QList<TLiniaStawki> grupa_;
};

// The ERP contractor's data an invoice's VAT_R line carries.
struct TKntMc {
    QString Kod, Nazwa1, Nazwa2, Ulica, NrDomu, NrLokalu, KodPocztowy, Miasto, NipE;
    int Termin = 0;  // days from the sale date to the payment date
};

class TVatRLinia;
// The VAT_R fields of one invoice (`pozycja` from 1; `rokSymbol` the fiscal
// year's symbol, its characters 3-4 go into field 5).
TVatRLinia LiniaVatRFaktury(const TzapisVAT& z, int pozycja, const QString& kodRej, const QString& rokSymbol,
                            const TKntMc& k);

// A date written YYYYMMDD; throws QzError when it is no date.
QDate DataZYYYYMMDD(const QString& text);
