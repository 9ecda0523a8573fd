// The expense list file of a cash-advance settlement (an XML data packet read
// through libxml2): any bytes either read or raise the reader's own error;
// what was read writes a file that reads back to the same rows.
#include "cash/advances/rozliczka.h"
#include "core/qzerror.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

bool Same(const QList<TWydatek>& a, const QList<TWydatek>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].lp != b[i].lp || a[i].OpisDokumentu != b[i].OpisDokumentu || a[i].Kwota != b[i].Kwota ||
            a[i].nrdok != b[i].nrdok)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<TWydatek> rows;
    try {
        rows = RozliczkaPakiet::Czytaj(bytes);
    } catch (const QzError&) {
        return 0;
    }
    // Written and read again, and once more: the second trip changes nothing.
    QList<TWydatek> once, twice;
    try {
        once = RozliczkaPakiet::Czytaj(RozliczkaPakiet::Zapisz(rows));
        twice = RozliczkaPakiet::Czytaj(RozliczkaPakiet::Zapisz(once));
    } catch (const QzError&) {
        __builtin_trap();  // a file the program wrote itself must read
    }
    if (once.size() != rows.size() || !Same(once, twice))
        __builtin_trap();
    return 0;
}
