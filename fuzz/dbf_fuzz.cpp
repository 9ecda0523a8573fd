// libFuzzer target: a dBASE table of arbitrary bytes read through the file
// tables (shapelib over in-memory file hooks), every cell then read as the
// imports read it (amounts and dates). Refusing a table with QzError is fine;
// anything else (a crash, a sanitizer report, a hang) is a fault.
#include "core/qzerror.h"
#include "platform/db/filetable.h"
#include "vat_import/xls_cells.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        auto t = TFileTable::OpenDbfMemory(bytes);
        QStringList cells;
        // Unsigned, so that the sum wraps: a cell may read as any amount up
        // to the limit of the type, and two such overflow a signed sum.
        quint64 sink = quint64(t->FieldNames().size());
        // Every row is read; a few hundred cells go through the converters
        // (each refusal captures a stack trace, too slow for every cell).
        int budget = 300;
        for (int n = 0; n < 100000 && t->Next(cells); ++n)
            for (const QString& c : cells) {
                if (c.isEmpty() || budget-- <= 0)
                    continue;
                try {
                    sink += quint64(xlscells::KwotaZTekstu(c));
                } catch (const QzError&) {
                }
                try {
                    sink += quint64(xlscells::TekstNaDate(c).day());
                } catch (const QzError&) {
                }
            }
        return sink == 42 ? 0 : 0;
    } catch (const QzError&) {
        return 0;
    }
}
