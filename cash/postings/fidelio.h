#pragma once
// The fixed-width lines of the hotel system Fidelio: CLHF files (one sales
// invoice per 83-character line) and GL files (one ledger entry per
// 65-character line), read into line objects and collected per file with
// their sum. Only parsing, validation and sums live here; account lookups and
// the posting files belong to the conversion (clhffix.h).
#include "platform/erp/oledecimal.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Field reading shared by both line kinds: a field of width n takes the next
// n characters (blanks past the end of the line), "," becoming ".".
class TLiniaStala {
public:
    // A wrong separator or constant: "Błąd separatora w kol." + column.
    std::function<void(const QString&)> OnBlad;

protected:
    void Start(const QString& dane);
    QString PobierzPole(int n);
    void SprawdzSeparator(int n, QStringView oczekiwany = u" ");
    QDate PobierzDate();        // yyyymmdd; QzConvertError
    TCurrency PobierzKwote(int n);  // QzConvertError
    QString dane_;
    int fPozycjaZnaku = 0;
    int kolumna_ = 0;
};

// One CLHF invoice line.
class TclhfFaktura : public TLiniaStala {
public:
    void ParsujString(const QString& dane, const QString& przetwarzany_plik);

    int FaStatus = 0;  // 0 valid, 90 repeated invoice number, 99 invalid contractor data
    QString numer_systemowy;
    QString EAN_kontrahenta;
    QString numer_faktury;
    QDate data_wystawienia;
    QDate data_sprzedazy;
    QDate data_platnosci;
    TCurrency kwota_brutto = 0;
    QString konto_slownikowe;  // set by the conversion
    QString KwotaBruttoTekst() const;
};

// The invoices of one CLHF file.
class TclhfDekret {
public:
    QString NazwaPlikuWe;
    QString KontoNadrzedne;
    QDate DataPlikuWe;
    qint64 NumerDziennikaKsiegowan = 0;
    int Status = 0;  // 0; 98 parent account missing; 99 an invoice without contractor data
    std::function<void(const QString&)> OnBlad;  // error boxes of the lines

    void DodajFakture(const QString& val);
    TCurrency Suma() const { return suma_; }
    int FakturyCount() const { return int(faktury_.size()); }
    TclhfFaktura& Faktury(int i) { return *faktury_[size_t(i)]; }
    QString GetSumaAsString() const;

private:
    std::vector<std::unique_ptr<TclhfFaktura>> faktury_;
    QSet<QString> numery_;  // the invoice numbers of faktury_: the repeat check looks up, not back
    TCurrency suma_ = 0;
};

// One GL entry line.
class TZapisDekretuGL : public TLiniaStala {
public:
    void ParsujString(const QString& dane, const QString& przetwarzany_plik);

    int Status = 0;
    QDate data;
    QString numer_konta;
    QString numer_analityki;
    QString opis;
    TCurrency kwota = 0;  // positive: debit, negative: credit
    QString konto_slownikowe;  // set by the conversion
    QString KwotaTekst() const;
    QString GetAbsKwotaAsString() const;
    double GetKwotaAsDouble() const;
};

// The entries of one GL file.
class TglhfDekret {
public:
    QString NazwaPlikuWe;
    QString KontoNadrzedne;
    QDate DataPlikuWe;
    qint64 NumerDziennikaKsiegowan = 0;
    int Status = 0;
    std::function<void(const QString&)> OnBlad;

    void DodajZapis(const QString& val);
    TCurrency Suma() const { return suma_; }
    int ZapisyCount() const { return int(zapisy_.size()); }
    TZapisDekretuGL& Zapisy(int i) { return *zapisy_[size_t(i)]; }
    QString GetSumaAsString() const;
    QString GetSumaAsAbsString() const;

private:
    std::vector<std::unique_ptr<TZapisDekretuGL>> zapisy_;
    TCurrency suma_ = 0;
};
