#include "trade/tools/pozycjelinia.h"

#include "core/codepages.h"
#include "core/globals.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "core/textutils.h"

#include <cmath>

bool CzytajLiczbePozycji(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 40)
        return false;
    int i = 0;
    if (t[0] == '-' || t[0] == '+')
        ++i;
    // Gathered as bytes and read as a plain number, without Qt's general
    // reader (a thousand instructions and more for every quantity and price
    // of a file).
    char plain[48];
    int len = 0;
    if (t[0] == '-')
        plain[len++] = '-';  // from_chars takes no plus sign
    int digits = 0, dots = 0;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && ++dots == 1)
            ;
        else
            return false;
        plain[len++] = char(t[i].unicode());
    }
    if (digits == 0)
        return false;
    return PlainNumber(plain, len, value);
}

bool CzytajKwotePozycji(const QString& text, TCurrency& value)
{
    double v = 0;
    if (!CzytajLiczbePozycji(text, v) || std::fabs(v) > 9.2e14)
        return false;
    value = static_cast<TCurrency>(std::llround(v * 10000.0));
    return true;
}

bool CzytajCenePozycji(const QString& text, TCurrency& value)
{
    value = 0;
    if (text.trimmed().isEmpty())
        return true;
    double v = 0;
    if (CzytajLiczbePozycji(text, v) && CzytajKwotePozycji(text, value) &&
        std::fabs(v * 10000.0 - double(value)) <= 1e-6 + std::fabs(v) * 1e-12)
        return true;
    value = 0;
    return false;
}

TLiniaPozycji ParsujLiniePozycji(const QString& line, int index)
{
    TLiniaPozycji r;
    const QString t = line.trimmed();
    if (t.isEmpty())
        return r;
    if (t.compare(QLatin1String("rw"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("pw"), Qt::CaseInsensitive) == 0) {
        r.rodzaj = TLiniaPozycji::RwPw;
        return r;
    }
    // The fields of the line: one set of 255 texts kept for every line of a
    // run (made and freed for each line it was most of the parse); only the
    // first n are read.
    thread_local TSplitFields f;
    static const QString kPrzecinek = QStringLiteral(",");
    // A NUL is kept in the field it stands in, also at a field's end (the
    // split trims control characters there): the import's rule for a NUL
    // must see it. It stands in as a noncharacter while the line is split.
    constexpr QChar kZaNul(0xFFFF);
    const bool nul = t.contains(QChar(0)) && !t.contains(kZaNul);
    const int n = SplitDelimited(nul ? QString(t).replace(QChar(0), kZaNul) : t, kPrzecinek, f, true);
    if (nul)
        for (int k = 1; k <= n && k <= 4; ++k)
            f[k].replace(kZaNul, QChar(0));
    r.klucz = n >= 1 ? f[1] : QString();
    if (index == 0 && r.klucz.compare(QLatin1String("ean"), Qt::CaseInsensitive) == 0) {
        r.rodzaj = TLiniaPozycji::Naglowek;
        return r;
    }
    r.rodzaj = TLiniaPozycji::Pozycja;
    r.iloscTekst = n >= 2 ? f[2] : QString();
    // A quantity of more than the four decimals a position keeps does not read either.
    r.iloscOk = CzytajLiczbePozycji(r.iloscTekst, r.ilosc) &&
                std::fabs(r.ilosc * 10000.0 - std::round(r.ilosc * 10000.0)) <= 1e-6 + std::fabs(r.ilosc) * 1e-12;
    if (!r.iloscOk)
        r.ilosc = 0;
    if (n >= 3) {
        r.cenaTekst = f[3];
        r.cenaOk = CzytajCenePozycji(r.cenaTekst, r.cena);
    }
    if (n >= 4)
        r.tekst = f[4];
    return r;
}

QString DekodujTekstPozycji(const QByteArray& bytes)
{
    return DecodeTextAuto(bytes);
}

QString WczytajTekstPozycji(const QString& path, qint64 limit)
{
    const QByteArray bytes = ReadOutsideFile(path, limit, QString::fromUtf8(OutsideFiles::Positions.what));
    return DekodujTekstPozycji(bytes);
}

