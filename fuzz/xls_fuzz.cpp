// libFuzzer target: a workbook of arbitrary bytes read through the file tables
// (FreeXL opens paths only, so the bytes go to a memory-backed temporary
// file), sheet "Arkusz1" as the XLS import reads it, every cell through the
// import's amount and date readers.
#include "common/core/qzerror.h"
#include "platform/db/filetable.h"
#include "vat_import/xls_cells.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("qz_xls_fuzz", 0);
    if (fd < 0)
        return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t w = write(fd, data + done, size - done);
        if (w <= 0)
            break;
        done += size_t(w);
    }
    const QString path = "/proc/self/fd/" + QString::number(fd);
    try {
        auto t = TFileTable::OpenXls(path, "[Arkusz1$]", false);
        QStringList cells;
        qint64 sink = t->RecordCount();
        // Every row is read; a few hundred cells go through the converters
        // (each refusal captures a stack trace, too slow for every cell).
        int budget = 300;
        while (t->Next(cells))
            for (const QString& c : cells) {
                if (c.isEmpty() || budget-- <= 0)
                    continue;
                try {
                    sink += xlscells::KwotaZTekstu(c);
                } catch (const QzError&) {
                }
                try {
                    sink += xlscells::TekstNaDate(c).day();
                } catch (const QzError&) {
                }
            }
        (void)sink;
    } catch (const QzError&) {
    }
    close(fd);
    return 0;
}
