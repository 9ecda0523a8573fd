// The positions text: a file's bytes decoded, every line split into key,
// quantity, price and name, the numbers read.
#include "trade/tools/pozycjelinia.h"

#include <QStringList>
#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = DekodujTekstPozycji(bytes);
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const TLiniaPozycji l = ParsujLiniePozycji(lines[i], i);
        if (l.rodzaj != TLiniaPozycji::Pozycja)
            continue;
        // A quantity read is a finite number and reads the same again.
        if (l.iloscOk) {
            double again = 0;
            if (!std::isfinite(l.ilosc) || !CzytajLiczbePozycji(l.iloscTekst, again) || again != l.ilosc)
                __builtin_trap();
        } else if (l.ilosc != 0) {
            __builtin_trap();
        }
        // Quotes never survive into a field.
        if (l.klucz.contains(u'"') || l.tekst.contains(u'"'))
            __builtin_trap();
    }
    // Numbers straight from the bytes (as a price field would hold them).
    const QString num = QString::fromLatin1(bytes.left(64));
    TCurrency c = 0;
    double v = 0;
    if (CzytajKwotePozycji(num, c) && (!CzytajLiczbePozycji(num, v) || std::llround(v * 10000.0) != c))
        __builtin_trap();
    return 0;
}
