// The posting file without a database: the source line (date and check kind),
// every line split into its own fields, the contractor-reference rule of an
// account text, the line rebuilt from its fields and read as a posting line.
// Run, e.g.:
//   build-fuzz/fuzz/hd_fuzz -max_len=4096 build-fuzz/corpus/hd fuzz/seeds/hd
#include "cash/postings/dekret.h"
#include "core/codepages.h"
#include "core/qzerror.h"
#include "core/textutils.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool Cyfry(const QString& s, int n)
{
    if (s.size() != n)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString tekst =
        DecodeCodePage(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), RowWindows1250);
    const QStringList linie = tekst.split(u'\n');
    try {
        const TZrodloDekretu z = ZrodloDekretu(linie.value(0));
        if (z.rodzaj != 1 && z.rodzaj != 2)
            std::abort();
    } catch (const QzError&) {
    }
    for (int i = 1; i < linie.size() && i < 64; ++i) {
        const QStringList pola = PolaLinii(linie[i]);
        for (const QString& p : pola) {
            const TOdwolanieKnt o = OdwolanieKontrahenta(p);
            // A reference is either an EAN or a tax id with its check digit.
            if (!o.ean.isEmpty() && (!o.nip.isEmpty() || !Cyfry(o.ean, 13)))
                std::abort();
            if (!o.nip.isEmpty() && (!Cyfry(o.nip, 10) || NipCheckDigit(o.nip) != o.nip[9]))
                std::abort();
        }
        if (pola.size() < 7)
            continue;
        const QString zlozona = ZlozLinie(pola);
        const QStringList ponownie = PolaLinii(zlozona);
        try {
            const TZapisDekretu a = ZapisZLinii(pola);
            // An amount survives the rebuilt line unchanged.
            const TCurrency w = KwotaZTekstu(KwotaNaTekst(a.kwota));
            if (a.kwota > -100000000000000LL && a.kwota < 100000000000000LL && w != a.kwota)
                std::abort();
            if (ponownie.size() >= 7)
                ZapisZLinii(ponownie);
        } catch (const QzError&) {
        }
    }
    return 0;
}
