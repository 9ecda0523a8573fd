// libFuzzer target: the worksheet reader as the XLS import uses it, twice per
// input.
// 1. The bytes as a workbook (FreeXL opens paths only, so they go to a
//    memory-backed file): TFileTable::OpenXls forks the reading child, which
//    runs FreeXL and streams the cells of "Arkusz1" back; the parent decodes
//    them and every cell goes through the import's amount and date readers.
//    Whatever the child does (FreeXL 1.0.6 reads past its buffers on some
//    inputs: a sanitizer report or a crash in the child) must end as QzError
//    here. The child's own coverage does not reach the fuzzer (FreeXL, a
//    system library, is not instrumented anyway), so
// 2. the same bytes are also handed to the parent's decoder as if a child had
//    sent them: the side that must hold against anything, with coverage.
#include "core/qzerror.h"
#include "platform/db/filetable.h"
#include "platform/db/xlssheet.h"
#include "vat_import/xls_cells.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int MemFile(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("qz_xls_fuzz", 0);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < size) {
        const ssize_t w = write(fd, data + done, size - done);
        if (w <= 0)
            break;
        done += size_t(w);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

void ReadCells(TFileTable& t)
{
    QStringList cells;
    // Unsigned, so that the sum wraps: a cell may read as any amount.
    quint64 sink = quint64(t.RecordCount());
    // Every row is read; a few hundred cells go through the converters
    // (each refusal captures a stack trace, too slow for every cell).
    int budget = 300;
    while (t.Next(cells))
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
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = MemFile(data, size);
    if (fd < 0)
        return 0;
    try {
        auto t = TFileTable::OpenXls("/proc/self/fd/" + QString::number(fd), "[Arkusz1$]", false);
        ReadCells(*t);
    } catch (const QzError&) {
    }
    close(fd);

    const int stream = MemFile(data, size);
    if (stream < 0)
        return 0;
    try {
        auto t = xlssheet::ReadStream(stream, "fuzz.xls", "Arkusz1", size > 0 && (data[0] & 1));
        ReadCells(*t);
    } catch (const QzError&) {
    }
    return 0;
}
