#pragma once
// One VAT_R line of a sales document for the tests of the VAT_R import: 60
// fields of "0" with the document's number, dates, contractor and payment
// form set, then one rate line (23%, net 100.00, VAT 23.00).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vatrtest {

// One rate group of a line: flag, rate, net, VAT as written.
struct GrupaVatR {
    QString flaga = "2", stawka = "23.00", netto = "100.00", vat = "23.00";
};

// A whole document's line as text (the caller encodes it in Mazovia):
// `rejestr` (field 2), dates as yy/MM/dd (issue 3, sale 4, term 39), the
// number (6), for a correction the number it corrects (7, with field 9 set),
// the contractor's name (14) and address (16-18), its tax id (19), the
// payment form (38), then the rate groups.
struct DokumentVatR {
    int n = 1;
    QString rejestr = "S1", wystawiony = "25/03/01", sprzedaz = "25/03/01", termin = "25/03/01";
    QString numer, korygowany, nazwa, ulica, kodPocztowy, miasto, nip, forma = "3";
    QList<GrupaVatR> grupy = {GrupaVatR()};
};

inline QString LiniaTekst(const DokumentVatR& d)
{
    QStringList f;
    for (int i = 1; i <= 60; ++i)
        f << "0";
    f[0] = QString::number(d.n);
    f[1] = d.rejestr;
    f[2] = d.wystawiony;
    f[3] = d.sprzedaz;
    f[38] = d.termin;
    f[5] = d.numer;
    if (!d.korygowany.isEmpty()) {
        f[6] = d.korygowany;
        f[8] = "1";
    }
    f[13] = d.nazwa;
    f[15] = d.ulica.isEmpty() ? "0" : d.ulica;
    f[16] = d.kodPocztowy.isEmpty() ? "0" : d.kodPocztowy;
    f[17] = d.miasto.isEmpty() ? "0" : d.miasto;
    f[18] = d.nip;
    f[37] = d.forma;
    for (const GrupaVatR& g : d.grupy)
        f << g.flaga << g.stawka << g.netto << g.vat;
    return f.join(',');
}

// `n` is the line's ordinal (field 1), `numer` the document's number and
// `forma` the payment form's code (field 38).
inline QByteArray LiniaDokumentu(int n, const QByteArray& numer, const QByteArray& nip, const QByteArray& forma)
{
    DokumentVatR d;
    d.n = n;
    d.numer = QString::fromLatin1(numer);
    d.nazwa = "Firma " + QString::fromLatin1(nip);
    d.nip = QString::fromLatin1(nip);
    d.forma = QString::fromLatin1(forma);
    return LiniaTekst(d).toLatin1();
}

// The number is the line's ordinal after `prefiks` ("W/<n>" by default).
inline QByteArray Linia(int n, const QByteArray& nip, const QByteArray& prefiks = "W/",
                        const QByteArray& forma = "3")
{
    return LiniaDokumentu(n, prefiks + QByteArray::number(n), nip, forma);
}

}  // namespace vatrtest
