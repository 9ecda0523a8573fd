#pragma once
// A company database made by the ERP stand-in with a report of March 2025 on
// its bank account, a contractor with a bank account, the context of a call
// from the report's list, and scripted dialogs.
#include "cash/bank/razoziz_form.h"
#include "core/codepages.h"
#include "tests/cash/company_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace cashtest {

class CashTest : public CompanyCallTest {
protected:
    void SetUp() override
    {
        SetUpCompany();
        Exec("update CDN.BnkRaporty set BRp_DataDok='2025-03-01 00:00:00.000', BRp_DataZam='2025-03-31 00:00:00.000'");
        Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_RachunekNr, Knt_RachunekNr0, Knt_KontoOdb,"
             " Knt_KontoDost, Knt_Zezwolenie) values ('ABC', 'FIRMA ABC SP. Z O.O.', '11 2222 3333 4444 5555 6666 7777',"
             " '11222233334444555566667777', '201-1', '202-1', 'SIMP123')");
        ctx->SetFiltr("(BZp_BRpID = 1 AND BZp_Bufor = 0)");
    }
    // Rows of the report's records: selected columns, in position order.
    QList<QVariantMap> Rows() { return CompanyCallTest::Rows("select * from CDN.BnkZapisy order by BZp_BRpLp"); }
    // The signed amounts the report's records hold, in position order.
    QList<double> Kwoty()
    {
        QList<double> k;
        for (const auto& r : Rows())
            k << r["bzp_kwota"].toDouble() * r["bzp_kierunek"].toInt();
        return k;
    }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString p = data.path() + "/" + name;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
};

inline QByteArray MBiznes(const QStringList& rows, const QString& count)
{
    QStringList l(37);
    l[0] = "mBank S.A. Bankowość Detaliczna;";
    l[12] = "#Za okres:;";
    l[13] = "01.03.2025;31.03.2025;";
    l[16] = "#Waluta;";
    l[17] = "PLN;";
    l[18] = "#Numer rachunku;";
    l[19] = "12 1140 2004 0000 3102 7654 3210;";
    l[29] = "#Podsumowanie obrotów na rachunku;#Liczba operacji;#Wartość operacji";
    l[32] = "Łącznie;" + count + ";";
    l[36] = "#Data księgowania;#Data operacji;#Opis operacji;#Tytuł;#Nadawca/Odbiorca;#Numer konta;#Kwota;#Saldo po "
            "operacji;";
    l += rows;
    return EncodeCodePage(l.join("\r\n") + "\r\n", RowWindows1250);
}

// An mBank MultiPlus export of the report's month and account with these
// operation rows.
inline QByteArray MultiPlus(const QStringList& rows)
{
    QStringList mp(37);
    mp[0] = "mBank S.A. Bankowość Detaliczna;;;";
    mp[10] = "Elektroniczne zestawienie operacji;";
    mp[12] = "#Za okres:;";
    mp[13] = "01.03.2025;31.03.2025;";
    mp[16] = "#Waluta;";
    mp[17] = "PLN;";
    mp[18] = "#Numer rachunku;";
    mp[19] = "'12 1140 2004 0000 3102 7654 3210';";
    mp[29] = "#Podsumowanie obrotów na rachunku;#Liczba operacji;#Wartość operacji;";
    mp[32] = "Łącznie;" + QString::number(rows.size()) + ";";
    mp[36] = "#Data operacji;#Data księgowania;#Opis operacji;#Tytuł;#Nadawca/Odbiorca;#Numer konta;#Kwota;#Saldo po "
             "operacji;";
    return EncodeCodePage((mp + rows).join("\r\n") + "\r\n", RowWindows1250);
}

// A Santander Euronet export of these operation rows, with their count and total.
inline QByteArray Santander(const QStringList& rows)
{
    double suma = 0;
    for (const QString& r : rows)
        suma += r.section(';', 3, 3).toDouble();
    return EncodeCodePage(QString::number(rows.size()) + ";" + QString::number(suma, 'f', 2) + "\r\n" +
                              rows.join("\r\n") + "\r\n",
                          RowWindows1250);
}

// The PKO BP form of an ING MT940 statement: the type mark N in place of S.
inline QStringList Pko(QStringList l)
{
    for (QString& s : l)
        if (s.startsWith(":61:"))
            s.replace(QRegularExpression("([0-9,])S([0-9]{3})"), "\\1N\\2");
    return l;
}

inline QByteArray Cp852(const QStringList& lines)
{
    return ConvertPolishChars(EncodeCodePage(lines.join("\r\n") + "\r\n", RowWindows1250), RowWindows1250, RowCP852);
}

}  // namespace cashtest
