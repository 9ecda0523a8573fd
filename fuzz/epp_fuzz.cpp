// libFuzzer target: the reading of EPP (EDI++) files over arbitrary bytes:
// decoding, the header check, the selection of documents and their records.
// A refused file is an answer; a crash, a sanitizer report or a loop that does
// not end is a fault of the reader.
#include "vat_import/epp_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The length picks the program and the register kind, so that each input
    // always takes the same paths.
    const TEppProfil profil = (size & 1) ? TEppProfil::Lotos : TEppProfil::SubiektGT;
    const int typ = int((size >> 1) % 3);
    const bool bezParagonow = (size & 8) != 0;
    TEppCzytnik cz(profil, typ, bezParagonow);
    qint64 sink = 0;
    cz.Log = [&sink](const QString& l) { sink += l.size(); };
    cz.Memo = [&sink](const QString& l) { sink += l.size(); };
    cz.Postep = [&sink](int p, int m) { sink += p + m; };
    QStringList lista = TEppCzytnik::Dekoduj(bytes);
    // Read in pieces (as the import reads a file) it must give the same lines.
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    if (TEppCzytnik::Dekoduj(buf, int(size % 7) + 1) != lista)
        __builtin_trap();
    if (!cz.SprawdzNaglowek(lista))
        return 0;
    const QList<TEppRekord> rekordy = cz.Przebieg2(cz.Przebieg1(lista));
    // What the import reads of each record.
    for (const TEppRekord& r : rekordy) {
        sink += r.Count() + r.Pole(1).size() + r.Pole(18).size() + r.Pole(35).size() + r.Dane().size();
        if (r.Naglowek)
            sink += cz.Przyjety(r.Pole(1)) ? 1 : 0;
    }
    return sink == -1 ? 1 : 0;
}
