// The three CSV header checks, the row split and the OWI1 check against a
// fixed report context; no database.
#include "cash/bank/razoziz.h"
#include "core/globals.h"
#include "core/textutils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The directory is static and lives for the whole run, so each input overwrites the same file
    // in it.
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Every engine gets the same fixed report context before it reads anything: a March 2025
    // period, PLN and one account number.
    auto context = [](TRaZozIz& e) {
        e.Debug = false;
        e.Ctx.dataDok = QDate(2025, 3, 1);
        e.Ctx.dataZam = QDate(2025, 3, 31);
        e.Ctx.braWaluta = "PLN";
        e.Ctx.braRachunekNr = "12 1140 2004 0000 3102 7654 3210";
    };
    const QStringList lines = TRaZozIz::WczytajCsv(bytes);
    // k picks the header check (0 mBiznes, 1 MultiPlus, 2 Santander), each run on a fresh engine
    // holding the same lines.
    for (int k = 0; k < 3; ++k) {
        TRaZozIz e;
        context(e);
        e.Lista = lines;
        const int n = k == 0 ? e.SprawdzNaglowekMBiznes() : k == 1 ? e.SprawdzNaglowekMultiPlus()
                                                                   : e.SprawdzNaglowekSantander();
        // Lines are split only up to the count the check returned, capped at 50 and at the list's
        // length.
        for (int i = 0; i < qMin(n, 50) && i < e.Lista.size(); ++i) {
            TSplitFields f;
            SplitDelimited(e.Lista[i], ";", f);
        }
    }
    // The OWI1 check reads its file itself.
    const QString path = dir.path() + "/owi1.sta";
    QFile out(path);
    // When the file cannot be written, the OWI1 check is skipped for this input.
    if (out.open(QIODevice::WriteOnly)) {
        out.write(bytes);
        out.close();
        TRaZozIz e;
        context(e);
        e.SprawdzOwi1(path);
    }
    return 0;
}
