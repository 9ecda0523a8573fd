#include "vat_import/vatr_format.h"

#include "common/core/qzerror.h"

#include <cmath>

TCurrency CurrencyFromDotText(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);  // QString::toDouble always reads "." whatever the locale
    if (!ok || t.contains(',') || !std::isfinite(v) || std::fabs(v) > 9e14)
        throw QzError("'" + text + "' nie jest poprawną wartością liczbową", "EConvertError");
    return static_cast<TCurrency>(std::llround(v * 10000.0));
}

QString ShortNumber(double value)
{
    // Rates and amounts have at most four decimals: written directly they
    // read as the 15-digit "g" form does, without its general conversion.
    if (std::isfinite(value) && std::abs(value) < 1e11) {
        const qint64 x = std::llround(value * 10000.0);
        if (double(x) / 10000.0 == value) {
            const qint64 a = x < 0 ? -x : x;
            QString s = QString::number(a / 10000);
            qint64 frac = a % 10000;
            if (frac) {
                int digits = 4;
                while (frac % 10 == 0) {
                    frac /= 10;
                    --digits;
                }
                const QString f = QString::number(frac);
                s += u'.' + QString(digits - f.size(), u'0') + f;
            }
            return x < 0 ? u'-' + s : s;
        }
    }
    return QString::number(value, 'g', 15);
}

QList<TVatRGrupa> TVatRLinia::Grupy() const
{
    QList<TVatRGrupa> out;
    for (int k = 0; 63 + 4 * k <= f_.size(); ++k) {
        const QString flag = Pole(61 + 4 * k), rate = Pole(62 + 4 * k), net = Pole(63 + 4 * k),
                      vat = Pole(64 + 4 * k);
        if (rate == "0.00" && net == "0.00" && vat == "0.00")
            break;
        TVatRGrupa g;
        g.StawkaTekst = rate;
        bool ok = false;
        g.Stawka = rate.toDouble(&ok);
        if (!ok)
            g.Stawka = 0;
        bool isInt = false;
        const int fl = flag.toInt(&isInt);
        g.Flaga = (isInt && (fl == 1 || fl == 4)) ? fl : 2;
        g.Netto = CurrencyFromDotText(net);
        g.VAT = CurrencyFromDotText(vat);
        out.append(g);
    }
    return out;
}
