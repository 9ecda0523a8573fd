#include "platform/erp/sim/samples_trade.h"

#include "common/core/codepages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

}  // namespace

void WriteTradeSamples(const QString& samples)
{
    // A supplier's invoice file in the CSV form of the sheet import (its
    // first filter): two deliveries of the coffee wholesaler's goods, each
    // becoming one goods receipt.
    Write(samples + "/arkusze/dostawy_04_2025.csv",
          EncodeCodePage(QStringLiteral("Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,Numer faktury\r\n"
                                        ",,,szt,zł,zł,,,,,\r\n"
                                        "HURTOWNIA-KAWY,KAWA250,,2,\"12,50\",25.00,Kawa mielona,PLN,2025-04-01,2025-04-15,"
                                        "HK/101/2025\r\n"
                                        "HURTOWNIA-KAWY,HERB100,,1,5,,Herbata,PLN,2025-04-01,2025-04-15,HK/101/2025\r\n"
                                        "HURTOWNIA-KAWY,CUKIER1,,3,4,,Cukier,PLN,2025-04-02,,HK/102/2025\r\n"),
                         RowWindows1250));
    // A time clock's entries and exits of the card 00012345 (Jan Kowalski)
    // over two days: card;year;month;day;hour;minute;second;event.
    Write(samples + "/rcp/karty_03_2025.rcp", "00012345;2025;3;3;7;0;0;0;\r\n00012345;2025;3;3;15;38;0;16;\r\n"
                                              "00012345;2025;3;4;6;55;0;0;\r\n00012345;2025;3;4;14;10;0;16;\r\n");
    // A subcontractor's minutes of work (the RCP2 CSV form).
    Write(samples + "/rcp2/praca_06_2025.csv",
          EncodeCodePage(QStringLiteral("Kod_Kontrahenta;Data_Dok;Min_Pracy;Uwagi\r\n"
                                        "PODWYKONAWCA-01;2025-06-02;150;montaż\r\n"
                                        "PODWYKONAWCA-01;2025-06-04;61;\r\n"),
                         RowWindows1250));
    // A data collector's read-out: goods code, quantity and optionally price.
    Write(samples + "/pozycje/kolektor.csv", "KAWA250,2\r\nHERB100,1,4.5\r\n");
    // Discounts and goods attributes of the demo's customers and goods
    // (made by samples/make_rabaty_sample.py).
    QFile xls(":/samples/rabaty_przyklad.xls");
    if (xls.open(QIODevice::ReadOnly))
        Write(samples + "/rabaty_przyklad.xls", xls.readAll());
}
