// The time-clock imports' reading: decoding, the RCP file into the table with
// its header, the ordering and both pairing algorithms (the first byte
// chooses, with the window of the second and third bytes), and the RCP2 work
// file with its minutes turned into hours and its dates. Run:
//   build-fuzz/fuzz/rcp_fuzz -max_len=4096 build-fuzz/corpus-rcp fuzz/seeds/rcp
#include "core/qzerror.h"
#include "common/dm.h"
#include "trade/documents/importrcp2.h"
#include "trade/documents/tekstplik.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static TDM dm;
    DM = &dm;
    const int mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const QStringList lines = DekodujLinie(bytes);
    {
        TRcpImportEngine e;
        e.algorytm1 = (mode & 1) != 0;
        e.maxCzasMin = 60 + data[1] * 4;
        e.przerwaMin = data[2] % 120;
        e.poczatek = QDateTime(QDate(2025, 3, 3), QTime(data[1] % 24, 0));
        e.koniec = e.poczatek.addSecs(qint64(data[2]) * 600);
        try {
            e.WczytajIPolicz(lines);
        } catch (const QzError&) {
        }
        // The pure path with every czas cleared: what algorithm 2 writes is within the norm.
        TOdbicia rows;
        for (const QString& l : lines) {
            QStringList r = l.split(u';').mid(0, 8);
            while (r.size() < 9)
                r << QString();
            rows << r;
        }
        SortujOdbicia(rows);
        const int przed = int(rows.size());
        LiczCzasAlg2(rows, e.maxCzasMin, e.przerwaMin, e.koniec, e.poczatek, nullptr);
        const int cap = qMax(0, e.maxCzasMin - e.przerwaMin);
        int policzone = 0;
        for (const QStringList& r : rows) {
            if (r[RcpCzas].isEmpty())
                continue;
            ++policzone;
            bool ok = false;
            const double h = r[RcpCzas].toDouble(&ok);
            if (!ok || h < 0 || h * 60 > cap + 1)
                __builtin_trap();
        }
        // Every counted pair removed its entry row.
        if (przed - int(rows.size()) != policzone)
            __builtin_trap();
    }
    {
        TRcp2ImportEngine e;
        try {
            e.Wczytaj(lines);
        } catch (const QzError&) {
            return 0;
        }
        for (e.clds2.First(); !e.clds2.Eof(); e.clds2.Next()) {
            if (e.clds2.HasField("Min_Pracy")) {
                bool ok = false;
                const qint64 m = e.clds2.AsString("Min_Pracy").trimmed().toLongLong(&ok);
                if (ok && m >= 0) {
                    const QString g = MinutyNaGodziny(m);
                    if (g.section('.', 1).size() < 2 || g.section('.', 0, 0).toLongLong() != m / 60)
                        __builtin_trap();
                }
            }
            if (e.clds2.HasField("Data_Dok"))
                TekstNaDate(e.clds2.AsString("Data_Dok"));
        }
    }
    DM = nullptr;
    return 0;
}
