#pragma once
// A long PKO BP MT940 statement as the bank writes one: operations of a :61:
// line and a :86: description over several lines (title, the party's name,
// address and account, SWRK with the SIMP id), CP852 letters, thousands
// grouped by the byte 0xFF; it balances. For the reader's memory, in the
// tests and the benchmark alike.
#include "core/codepages.h"

#include <QByteArray>
#include <QString>

namespace cashtest {

// About `bajtow` bytes (a few hundred more): whole operations, then the
// closing balance.
inline QByteArray DlugiWyciagPko(qsizetype bajtow)
{
    // "#" stands for the byte 0xFF until the text is in CP852.
    auto kwota = [](qint64 gr) {
        QString zl = QString::number(gr / 100);
        for (qsizetype p = zl.size() - 3; p > 0; p -= 3)
            zl.insert(p, u'#');
        return zl + "," + QString::number(gr % 100).rightJustified(2, u'0');
    };
    QString t;
    t.reserve(bajtow + 1024);
    const qint64 poczatek = 100000000;  // grosze
    t += ":20:MT940\r\n:25:/PL12114020040000310276543210\r\n:28C:00042\r\n:60F:C250301PLN" + kwota(poczatek) + "\r\n";
    qint64 saldo = poczatek;
    for (int i = 0; t.size() < bajtow; ++i) {
        const qint64 gr = 100 + (qint64(i) * 7919) % 2500000;
        const bool wplyw = i % 3 != 0;
        saldo += wplyw ? gr : -gr;
        const QString d = QString("2503%1").arg(1 + i % 28, 2, 10, QChar(u'0'));
        const QString nr = QString::number(i).rightJustified(7, u'0');
        t += ":61:" + d + d.mid(2) + (wplyw ? "C" : "D") + kwota(gr) + "N034REF" + nr + "\r\n";
        t += ":86:034~00VE02~20Zapłata za fakturę FV/" + nr + "/2025~21za dostawę towaru i usługę\r\n";
        t += "~22transportu~23~24~25~26~27~28~3010201026~310000123" + nr + "\r\n";
        t += "~32PRZEDSIĘBIORSTWO HANDLOWE ŁÓDŹ~33SPÓŁKA Z O.O.~38PL1210201026000012" + nr + "\r\n";
        t += "~60UL. DŁUGA " + QString::number(i % 200 + 1) + "~6200-001 WARSZAWA~63SWRK 12345678" + nr +
             "0SIMP" + nr + "\r\n";
    }
    t += ":62F:" + QString(saldo < 0 ? "D" : "C") + "250331PLN" + kwota(saldo < 0 ? -saldo : saldo) + "\r\n";
    return ConvertPolishChars(EncodeCodePage(t, RowWindows1250), RowWindows1250, RowCP852).replace('#', '\xFF');
}

}  // namespace cashtest
