// The rows of a production TXT file (a header row of column names, then one
// document per row) read by column name into posting lines, without a
// database; dates and amounts that cannot be read are conversion errors.
// Run, e.g.:
//   build-fuzz/fuzz/prodtxt_fuzz -max_len=4096 build-fuzz/corpus/prodtxt fuzz/seeds/prodtxt
#include "cash/postings/did2uv.h"
#include "core/codepages.h"
#include "core/globals.h"
#include "core/qzerror.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    LogRoot = dir.path();
    const QString tekst =
        DecodeCodePage(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), RowWindows1250);
    QStringList wiersze = tekst.split(u'\n');
    for (QString& w : wiersze)
        if (w.endsWith(u'\r'))
            w.chop(1);
    TDid2Uv e;
    QList<TDid2Uv::TDokProdukcji> doki;
    try {
        if (e.CzytajWiersze(wiersze, doki)) {
            if (doki.size() >= wiersze.size())
                std::abort();
            for (const auto& d : doki)
                if (!d.data.isValid() || d.zapis.kontoWn.isEmpty() || d.zapis.kontoMa.isEmpty())
                    std::abort();
        }
    } catch (const QzError&) {
    }
    return 0;
}
