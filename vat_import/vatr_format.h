#pragma once
// The VAT_R line: 60 fixed comma-separated fields followed by groups of four
// fields per VAT rate (flag, rate, net, VAT).
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include "platform/erp/oledecimal.h"  // TCurrency: whole ten-thousandths

// Reads an amount written with "." and no thousands separator; throws QzError
// for text that is not a number.
TCurrency CurrencyFromDotText(const QString& text);
// The shortest text of an amount or rate ("23" for 23.00, "12.5" for 12.50).
QString ShortNumber(double value);
// The same of an amount: "." and no trailing zeros (-12.34, 12.5, 12).
QString KrotkiTekstKwoty(TCurrency c);
// An amount rounded to two decimals, with "." (12.50, -3.00).
QString TekstKwotyDwaMiejsca(TCurrency c);
// A VAT register is kept to the grosz: an amount with a part of a grosz is
// none it can hold, and rounding it would book another amount than the
// source gives. Empty when `kwota` is whole grosze, else the reason naming
// it as `co` ("kwota brutto pozycji 1") and its value.
QString KwotaPonizejGrosza(const QString& co, TCurrency kwota);
// A field of a document read by its name (an element's path, a column):
// the amount as CurrencyFromDotText reads it, the date as `czytaj` reads it.
// Text that does not read, an empty one and an amount with a part of a
// grosz (also beyond the fourth decimal, which no reading may round away)
// throw QzError naming the field and its text, so that the document is
// refused by name, never booked with a value put in its place.
TCurrency KwotaPola(const QString& pole, const QString& text);
QDate DataPola(const QString& pole, const QString& text, QDate (*czytaj)(const QString&));

struct TVatRGrupa {
    QString StawkaTekst;   // the rate as written
    double Stawka = 0;     // rate in percent (CzytajStawkeVat)
    int Flaga = 2;         // CzytajFlageVatR: 1 exempt, 4 not subject, 0/2/3 taxed (2)
    TCurrency Netto = 0;
    TCurrency VAT = 0;
};

// The fields of a split line, numbered from 1 as the format counts them.
class TVatRLinia {
public:
    explicit TVatRLinia(QStringList fields) : f_(std::move(fields)) {}
    int Count() const { return f_.size(); }
    QString Pole(int n) const { return n >= 1 && n <= f_.size() ? f_[n - 1] : QString(); }
    void UstawPole(int n, const QString& v)
    {
        if (n >= 1 && n <= f_.size())
            f_[n - 1] = v;
    }
    const QStringList& Pola() const { return f_; }
    // Rate groups from field 61 on, while a group's first three fields exist;
    // a group with no rate and no amounts is passed over. Throws QzError for
    // an amount, a rate or a flag it cannot read (naming the value).
    QList<TVatRGrupa> Grupy() const;

private:
    QStringList f_;
};

constexpr int VatRMinPol = 64;  // fields a VAT_R line must have
