// The production XML import's readers without a database: the input is split
// at the first NUL byte into a production XML file and its zone file, both
// written into watched folders and read by the refresh (the file list and the
// positions with their zone marks), then the first CreateDate read as a date.
// Run, e.g.:
//   build-fuzz/fuzz/prodxml_fuzz -dict=fuzz/xmldoc.dict -max_len=8192 build-fuzz/corpus/prodxml fuzz/seeds/prodxml
#include "cash/postings/proxml2ks.h"
#include "core/globals.h"
#include "core/qzerror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

void Zapisz(const QString& path, const QByteArray& b)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const bool gotowe = [] {
        LogRoot = dir.path() + "/log";
        DataDir = dir.path();
        QDir().mkpath(dir.path() + "/xml");
        QDir().mkpath(dir.path() + "/csv");
        return true;
    }();
    (void)gotowe;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype nul = bytes.indexOf('\0');
    Zapisz(dir.path() + "/xml/prod.xml", nul < 0 ? bytes : bytes.left(nul));
    Zapisz(dir.path() + "/csv/prod.csv", nul < 0 ? QByteArray() : bytes.mid(nul + 1));
    TProXML2KsEngine e;
    e.sciezka_xml = dir.path() + "/xml";
    e.sciezka_csv = dir.path() + "/csv";
    try {
        e.Odswiez();
        if (e.clds1.RecordCount() > 1)
            std::abort();
        if (!e.clds2.IsEmpty()) {
            e.clds2.First();
            const QDate d = TProXML2KsEngine::DataIso(e.clds2.AsString("CreateDate"));
            if (d.isValid() && (d.year() < 1000 || d.year() > 9999))
                std::abort();
        }
    } catch (const QzError&) {
    }
    // The zone file alone, as lines.
    (void)TProXML2KsEngine::Strefy(QString::fromLatin1(bytes).split(u'\n'));
    return 0;
}
