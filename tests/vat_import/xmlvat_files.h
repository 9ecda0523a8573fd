/*
 * Builds each import file in memory: a generator loops n from 1 to docs, appends one document
 * numbered prefiks plus n, wraps the documents in the layout's root elements and encodes the text.
 * SoftMedica and SoftMedicaStary share the record body from SmZapis and differ in record tag, line
 * ends, declaration and encoding. Nip supplies the buyer numbers that SmZapis and WfMag write.
 */
#pragma once
// Files of the XML VAT imports for the tests: `docs` sales documents of one
// small rate line each, numbered "<prefiks><n>", in the layouts of Petrax,
// SoftMedica (the new one and the older line-by-line one) and WF-Mag, each
// document of its own buyer.
#include "core/codepages.h"

#include <QByteArray>
#include <QString>

namespace xmlvattest {

// A NIP with a valid check digit for each number, so that contractors are
// created all through the run.
inline QString Nip(int i)
{
    // For i = 1 the base is 521100001; i must stay below 900000 so that 100000 + i keeps six
    // digits and base keeps nine.
    const QString base = QString("521%1").arg(100000 + i, 6, 10, QChar('0'));
    static const int w[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int s = 0;
    for (int k = 0; k < 9; ++k)
        s += base[k].digitValue() * w[k];
    // Weighted digit sum mod 11: for i = 1, 5·6 + 2·5 + 1·7 + 1·2 + 1·7 = 56 and 56 % 11 = 1, so
    // Nip(1) is 5211000011.
    const int r = s % 11;
    // A remainder of 10 has no single check digit, so the result is empty; the two-at-once test
    // counts these numbers.
    return r == 10 ? QString() : base + QString::number(r);
}

// Every document has buyer code X with an empty NIP; net 1.00 at rate 23 gives gross 1.23.
inline QByteArray Petrax(int docs, const QString& prefiks = "K/")
{
    QString d;
    for (int i = 1; i <= docs; ++i)
        d += "<D><NAGLOWEK><PLATNIK><KOD>X</KOD><NIP></NIP></PLATNIK><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA>"
             "<NUMER_PELNY>" + prefiks + QString::number(i) + "</NUMER_PELNY><KWOTY><RAZEM_NETTO>1</RAZEM_NETTO></KWOTY>"
             "</NAGLOWEK><POZYCJE><POZYCJA><STAWKA_VAT><STAWKA>23</STAWKA><FLAGA>0</FLAGA></STAWKA_VAT>"
             "<WARTOSC_NETTO>1.00</WARTOSC_NETTO><WARTOSC_BRUTTO>1.23</WARTOSC_BRUTTO></POZYCJA></POZYCJE></D>\n";
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n" + d + "</ROOT>\n").toUtf8();
}

// The buyer NIP and name change with i, and the text holds non-ASCII letters, so the caller's
// encoding decides the bytes.
inline QString SmZapis(int i, const QString& tag, const QString& prefiks = "K/")
{
    return "<" + tag + "><REJESTR>SPRZEDAŻ</REJESTR><NIP>" + Nip(i) + "</NIP><NAZWA1>Pacjent " + QString::number(i) +
           "</NAZWA1><NUMER>" + prefiks + QString::number(i) + "</NUMER><DATA_WYSTAWIENIA>2024-03-20</DATA_WYSTAWIENIA>"
           "<DATA_SPRZEDAZY>2024-03-20</DATA_SPRZEDAZY><TERMIN>2024-03-20</TERMIN><FORMA_PLATNOSCI>gotówka"
           "</FORMA_PLATNOSCI><POZYCJE><P><STAWKA_VAT>8</STAWKA_VAT><STATUS_VAT>opodatkowana</STATUS_VAT>"
           "<RODZAJ_SPRZEDAZY>usługi</RODZAJ_SPRZEDAZY><NETTO>1</NETTO><NETTO_SYS>1</NETTO_SYS><VAT>0.08</VAT>"
           "<VAT_SYS>0.08</VAT_SYS></P></POZYCJE></" + tag + ">";
}

inline QByteArray SoftMedica(int docs, const QString& prefiks = "K/")
{
    QString d;
    for (int i = 1; i <= docs; ++i)
        d += SmZapis(i, "Z", prefiks) + "\n";
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EKSPORT><REJESTR_SPRZEDAZY_VAT><REJESTR>SPRZEDAŻ</REJESTR>"
            "<ZAPISY>\n" + d + "</ZAPISY></REJESTR_SPRZEDAZY_VAT></EKSPORT>\n")
        .toUtf8();
}

inline QByteArray SoftMedicaStary(int docs, const QString& prefiks = "K/")
{
    QString d;
    for (int i = 1; i <= docs; ++i)
        d += SmZapis(i, "REJESTR_SPRZEDAZY_VAT", prefiks) + "\r\n";
    // The older layout has no XML declaration, ends lines in CRLF and is encoded through code page
    // 1 rather than UTF-8.
    return EncodeCodePage(QString("<EKSPORT>\r\n<REJESTRY_SPRZEDAZY_VAT>\r\n" + d + "</REJESTRY_SPRZEDAZY_VAT>\r\n</EKSPORT>\r\n"), 1);
}

inline QByteArray WfMag(int docs, const QString& prefiks = "K/")
{
    QString k, d;
    for (int i = 1; i <= docs; ++i) {
        // The ID i + 1 written here is also the ID_PLATNIKA of document i, which ties each
        // document to the contractor named Firma i.
        k += "<K><ID_KONTRAHENTA>" + QString::number(i + 1) + "</ID_KONTRAHENTA><NIP>" + Nip(i) +
             "</NIP><NAZWA_PELNA>Firma " + QString::number(i) + "</NAZWA_PELNA><CZY_KONTRAHENT_UE>0</CZY_KONTRAHENT_UE></K>";
        d += "<D><NAGLOWEK_DOKUMENTU><NUMER>" + prefiks + QString::number(i) + "</NUMER><ID_PLATNIKA>" + QString::number(i + 1) +
             "</ID_PLATNIKA><DATY><DATA_WYSTAWIENIA>80000</DATA_WYSTAWIENIA><DATA_SPRZEDAZY>80000</DATA_SPRZEDAZY>"
             "<TERMIN_PLATNOSCI>80000</TERMIN_PLATNOSCI></DATY><ZAKUP_SPRZEDAZ>S</ZAKUP_SPRZEDAZ><WARTOSCI_NAGLOWKA>"
             "<NETTO_SPRZEDAZY>1</NETTO_SPRZEDAZY></WARTOSCI_NAGLOWKA><FA_Z_PARAGONU>tak</FA_Z_PARAGONU>"
             "</NAGLOWEK_DOKUMENTU><POZYCJE_DOKUMENTU><P><KOD_VAT>23</KOD_VAT><WARTOSCI_POZYCJI><WARTOSC_NETTO>1"
             "</WARTOSC_NETTO><WARTOSC_BRUTTO>1.23</WARTOSC_BRUTTO></WARTOSCI_POZYCJI></P></POZYCJE_DOKUMENTU></D>\n";
    }
    return ("<MAGIK_EKSPORT><KARTOTEKA_KONTRAHENTOW>" + k + "</KARTOTEKA_KONTRAHENTOW><DOKUMENTY>\n" + d +
            "</DOKUMENTY></MAGIK_EKSPORT>\n")
        .toUtf8();
}

}  // namespace xmlvattest
