// The check of an ING OWI1 SIMP file against the open report; it writes nothing.
#include "cash/bank/razoziz.h"

#include "core/textutils.h"

bool TRaZozIz::SprawdzOwi1(const QString& plik)
{
    // Clears the account, the kept reason and the counter, so the check reports only this file.
    NowyPrzebieg();
    int ile = 0;
    bool zgodna = false;  // the footer's count is that of the operation lines
    QString powod;
    auto koniec = [&] {
        const bool ok = ile >= 1 && zgodna;
        if (!ok) {
            Niepowodzenie(plik, powod);
        } else {
            // The check books nothing: its operations are said to be not imported.
            Rozliczenie.Przeczytano(ile);
            for (int i = 0; i < ile; ++i)
                Rozliczenie.Odrzucono("operacja " + QString::number(i + 1),
                                      QStringLiteral("plik OWI1 jest tylko sprawdzany, jego operacji się nie importuje - "
                                                     "zaimportuj wyciąg w formacie MT940"),
                                      i + 2);
        }
        return ok;
    };
    QByteArray b;
    if (!ZaladujPlik(plik, b))
        return koniec();
    Lista = WczytajCsv(b);
    const QString pierwsza = Lista.value(0);
    // Lista.last() on an empty list is undefined, so an empty memo gets an empty text and fails
    // the footer test.
    const QString ostatnia = Lista.isEmpty() ? QString() : Lista.last();
    if (pierwsza.left(6) != "<SIMP>" || ostatnia.left(7) != "</SIMP>") {
        powod = QStringLiteral("Błąd nagłówka lub stopki. To nie jest plik OWI1 SIMP sta");
        LogDebug(powod);
        return koniec();
    }
    const int przecinek = int(pierwsza.indexOf(u','));
    // The date is the 10 characters after the header's first comma, read as yyyy-MM-dd. With no
    // comma the text is empty, and the date is invalid.
    const QString tekst = przecinek >= 0 ? pierwsza.mid(przecinek + 1, 10) : QString();
    const QDate data = QDate::fromString(tekst, "yyyy-MM-dd");
    if (!data.isValid()) {
        // Without the file's date there is no range to check: the check stops.
        powod = "Błąd konwersji daty nagłówka:'" + tekst + "' nie jest poprawną datą";
        LogDebug(powod);
        return koniec();
    }
    // The file's date must fall within the report's dataDok..dataZam, bounds included.
    if (data < Ctx.dataDok || data > Ctx.dataZam) {
        powod = QStringLiteral("Błąd zakresu dat w stosunku do raportu.");
        LogDebug(powod);
        LogDebug("plik data początkowa:   " + DateToStr(data, FmtDot));
        LogDebug("raport data początkowa: " + DateToStr(Ctx.dataDok, FmtDot));
        LogDebug("raport data końcowa:    " + DateToStr(Ctx.dataZam, FmtDot));
        return koniec();
    }
    LogDebug("Waluta raportu : " + Ctx.WalutaRaportu());
    LogDebug("Nr konta raportu: " + QString(Ctx.braRachunekNr).remove(u' ').remove(u'-'));
    // Skips the "</SIMP>" tag and the character after it, and keeps at most 99 characters.
    const QString stopka = ostatnia.mid(8, 99);
    const int a = int(stopka.indexOf(QLatin1String("il.trn.:")));
    const int w = int(stopka.indexOf(QLatin1String(" wart.trn.:")));
    const int c = w >= 0 ? int(stopka.indexOf(u'"', w)) : -1;
    if (a < 0 || w < 0 || c < 0 || w < a) {
        powod = QStringLiteral("Brak podsumowania: ilości oraz wartości operacji.");
        LogDebug(powod);
        return koniec();
    }
    // For example, `il.trn.: 3 wart.trn.:12,00"` gives a = 0 and w = 10, so tIle is " 3". c = 26,
    // so tWart = mid(21, 5) = "12,00". The value is only logged, never compared.
    const QString tIle = stopka.mid(a + 8, w - (a + 8));
    const QString tWart = stopka.mid(w + 11, c - (w + 11));
    LogDebug("il trn=[" + tIle + "] wart=[" + tWart + "]");
    bool ok = false;
    // A count that is not a number becomes 0, which fails the check through ile >= 1.
    ile = tIle.trimmed().toInt(&ok);
    if (!ok)
        ile = 0;
    // Lista holds the header and the footer, so the count plus 2 must equal the number of lines.
    zgodna = ile + 2 == Lista.size();
    if (!zgodna) {
        powod = "Błędna ilość operacji. (jest:" + QString::number(ile) + ", powinno być:" +
                QString::number(Lista.size() - 2) + ")";
        LogDebug(powod);
    }
    return koniec();
}
