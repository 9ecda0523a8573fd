#include "vat_import/vatr_format.h"
#include "platform/erp/grosze.h"

#include "core/qzerror.h"
#include "vat_import/vatpattern.h"

#include <cmath>

namespace {

// "-123.45": at most ten whole digits and four decimals, read exactly (the
// amounts of a file are nearly all of this form). False for anything else.
bool PlainAmount(QStringView t, TCurrency& out)
{
    qsizetype i = 0;
    const bool neg = i < t.size() && t[i] == u'-';
    if (neg)
        ++i;
    qint64 whole = 0;
    int wholeDigits = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
        whole = whole * 10 + (t[i].unicode() - u'0');
        ++i;
        if (++wholeDigits > 10)
            return false;
    }
    if (wholeDigits == 0)
        return false;
    qint64 frac = 0;
    int fracDigits = 0;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            frac = frac * 10 + (t[i].unicode() - u'0');
            ++i;
            if (++fracDigits > 4)
                return false;
        }
    }
    if (i != t.size())
        return false;
    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    out = (whole * 10000 + frac) * (neg ? -1 : 1);
    return true;
}

}  // namespace

TCurrency CurrencyFromDotText(const QString& text)
{
    TCurrency plain;
    if (PlainAmount(QStringView(text).trimmed(), plain))
        return plain;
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

QString KrotkiTekstKwoty(TCurrency c)
{
    return ShortNumber(double(c) / 10000.0);
}

QString TekstKwotyDwaMiejsca(TCurrency c)
{
    return QString::number(double(c) / 10000.0, 'f', 2);
}

QString KwotaPonizejGrosza(const QString& co, TCurrency kwota)
{
    if (kwota % 100 == 0)
        return QString();
    return co + " " + KrotkiTekstKwoty(kwota) +
           " ma część grosza - rejestr VAT prowadzi się w pełnych groszach, kwoty nie zaokrąglam";
}

namespace {

[[noreturn]] void BladPola(const QString& pole, const QString& text, const QString& co)
{
    if (text.trimmed().isEmpty())
        throw QzError("Błąd: pole " + pole + " jest puste - dokument odrzucono.", "EConvertError");
    throw QzError("Błąd: pole " + pole + ": '" + text + "' " + co + " - dokument odrzucono.", "EConvertError");
}

}  // namespace

TCurrency KwotaPola(const QString& pole, const QString& text)
{
    TCurrency c = 0;
    try {
        c = CurrencyFromDotText(text);
    } catch (const QzError&) {
        BladPola(pole, text, QStringLiteral("nie jest poprawną wartością liczbową"));
    }
    if (CzescGrosza(text, c))
        BladPola(pole, text,
                 QStringLiteral("ma część grosza - rejestr VAT prowadzi się w pełnych groszach, kwoty nie zaokrąglam"));
    return c;
}

QDate DataPola(const QString& pole, const QString& text, QDate (*czytaj)(const QString&))
{
    if (text.trimmed().isEmpty())
        BladPola(pole, text, QString());
    QDate d;
    try {
        d = czytaj(text);
    } catch (const QzError&) {
        BladPola(pole, text, QStringLiteral("nie jest poprawną datą"));
    }
    if (!d.isValid())
        BladPola(pole, text, QStringLiteral("nie jest poprawną datą"));
    return d;
}

QList<TVatRGrupa> TVatRLinia::Grupy() const
{
    QList<TVatRGrupa> out;
    auto zero = [](const QString& t) {
        // Most groups of a line are empty or plain zeros: read without a copy.
        TCurrency plain;
        const QStringView v = QStringView(t).trimmed();
        if (v.isEmpty())
            return true;
        if (PlainAmount(v, plain))
            return plain == 0;
        const QString x = t.trimmed();
        bool ok = false;
        return x.toDouble(&ok) == 0 && ok;
    };
    for (int k = 0; 63 + 4 * k <= f_.size(); ++k) {
        const QString flag = Pole(61 + 4 * k), rate = Pole(62 + 4 * k), net = Pole(63 + 4 * k),
                      vat = Pole(64 + 4 * k);
        // A group with no rate and no amounts holds nothing: it is passed
        // over, and the groups after it are still read (a writer may leave
        // such a group between two filled ones). An amount left blank in a
        // group that writes anything else is no zero: it is read, and
        // refuses its document by name.
        const bool puste = rate.trimmed().isEmpty() && net.trimmed().isEmpty() && vat.trimmed().isEmpty();
        const bool brakKwoty = net.trimmed().isEmpty() || vat.trimmed().isEmpty();
        if (puste || (zero(rate) && zero(net) && zero(vat) && !brakKwoty))
            continue;
        TVatRGrupa g;
        g.StawkaTekst = rate;
        const TStawkaIFlaga s = CzytajStawkeVat(rate);
        g.Stawka = s.Stawka;
        // A rate written as a word ("zw", "np") carries its own status.
        const int flaga = CzytajFlageVatR(flag);
        g.Flaga = s.Flaga != 2 ? s.Flaga : flaga;
        g.Netto = CurrencyFromDotText(net);
        g.VAT = CurrencyFromDotText(vat);
        out.append(g);
    }
    return out;
}
