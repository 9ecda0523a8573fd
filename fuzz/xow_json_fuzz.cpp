// libFuzzer target: JSON text un-marshalled into an exchange contractor and
// marshalled back. A conversion may refuse the input with QzError; anything
// else (a crash, a sanitizer report, a leak) is a fault. What the object
// holds afterwards must marshal to JSON that reads back to the same JSON.
#include "common/conversions.h"
#include "core/globals.h"
#include "core/qzerror.h"
#include "common/xow.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The attribute conversion logs every element; the lines go nowhere.
    DataDir = QStringLiteral("/dev/null");
    LogRoot = QStringLiteral("/dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return 0;
    TxowKontrahent k;
    try {
        XowFromJson(k, doc.object());
    } catch (const QzError&) {
        // Refused; the object keeps what it read before the failing field.
    }
    const QJsonObject out = XowToJson(k);
    TxowKontrahent again;
    try {
        XowFromJson(again, out);
    } catch (const QzError&) {
        std::abort();  // the marshaller's own output must read back
    }
    if (XowToJson(again) != out)
        std::abort();
    return 0;
}
