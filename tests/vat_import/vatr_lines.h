#pragma once
// One VAT_R line of a sales document for the tests of the VAT_R import: 60
// fields of "0" with the document's number, dates, contractor and payment
// form set, then one rate line (23%, net 100.00, VAT 23.00).
#include <QByteArray>
#include <QList>

namespace vatrtest {

// `n` is the line's ordinal (field 1), `numer` the document's number and
// `forma` the payment form's code (field 38).
inline QByteArray LiniaDokumentu(int n, const QByteArray& numer, const QByteArray& nip, const QByteArray& forma)
{
    QList<QByteArray> f;
    for (int i = 1; i <= 60; ++i)
        f << "0";
    f[0] = QByteArray::number(n);
    f[1] = "S1";
    f[2] = f[3] = f[38] = "25/03/01";
    f[5] = numer;
    f[13] = "Firma " + nip;
    f[18] = nip;
    f[37] = forma;
    f << "2" << "23.00" << "100.00" << "23.00";
    return f.join(',');
}

// The number is the line's ordinal after `prefiks` ("W/<n>" by default).
inline QByteArray Linia(int n, const QByteArray& nip, const QByteArray& prefiks = "W/",
                        const QByteArray& forma = "3")
{
    return LiniaDokumentu(n, prefiks + QByteArray::number(n), nip, forma);
}

}  // namespace vatrtest
