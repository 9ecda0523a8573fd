// libFuzzer target: connection strings (from the ERP, the settings or a bus
// client): parsing, the lookup of keys, masking for the log and the mapping to
// a database driver. A refused string (QzError) is the answer; anything else
// is a fault.
#include "core/qzerror.h"
#include "platform/db/connstr.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    qint64 sink = 0;
    try {
        const QList<TConnStrEntry> e = ParseConnectionString(s);
        for (const TConnStrEntry& x : e)
            sink += x.key.size() + x.value.size();
        sink += ConnStrValue(e, "Password").size() + ConnStrHas(e, "Data Source");
    } catch (const QzError&) {
    }
    try {
        sink += MaskConnectionString(s).size();
    } catch (const QzError&) {
    }
    try {
        const TDbTarget t = MapConnectionString(s, (size & 1) ? QStringLiteral("CDN_Firma") : QString());
        sink += t.databaseName.size() + t.hostName.size() + t.port + t.connectOptions.size();
    } catch (const QzError&) {
    }
    volatile qint64 keep = sink;
    (void)keep;
    return 0;
}
