// A whole MT940 statement through the line parser and the statement reader
// into operations, as both banks read it; no database.
#include "cash/bank/razoziz.h"

#include <cstddef>
#include <cstdint>

// Reads the fuzz bytes as an MT940 statement once for each of the two format variants, each time
// in a fresh engine with a fixed currency and account. Every exception from the statement reader
// is swallowed, so only a crash, hang or sanitizer report counts as a fault. Each split line is
// also parsed twice into the same TmtLine, so the parser meets an already filled object.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const TMt940Wariant* w : {&WariantING(), &WariantPKOBP()}) {
        TRaZozIz e;
        e.Debug = false;
        e.Ctx.braWaluta = "PLN";
        e.Ctx.braRachunekNr = "12114020040000310276543210";
        e.Lista = TRaZozIz::WczytajMt940(bytes);
        int n = 0;
        try {
            e.CzytajMt940(*w);
            for (const TmtWyciag& s : e.Wyciagi) {
                n += int(TRaZozIz::BladWyciagu(s).size());
                for (const TmtOperacja& op : s.Operacje)
                    if (const TmtLines l86 = op.Linie86(); !l86.isEmpty())
                        n += int(GetMtSubfield(l86.last(), "20").size());
            }
        } catch (...) {
        }
        for (const QString& l : e.Lista) {
            TmtLine line;
            ParseMtLine(line, l);
            ParseMtLine(line, l);
            n += HasMtSubfield(line, "86");
        }
        (void)n;
    }
    return 0;
}
