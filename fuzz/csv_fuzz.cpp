// The sheet/CSV document import's reading of CSV files up to the document
// model: decoding (byte-order mark or Windows-1250), FillDataSetFromText
// under the Action and PW profiles (the first byte chooses, with or without
// consolidation), and every profile field of every row read and parsed as the
// document builder reads it (quantities, prices, rates, values, dates). Run:
//   build-fuzz/fuzz/csv_fuzz -max_len=4096 build-fuzz/corpus-csv fuzz/seeds/csv
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "trade/documents/importxls.h"
#include "trade/documents/tekstplik.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static TDM dm;
    DM = &dm;
    const int mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QStringList lines = DekodujLinie(bytes);
    for (const QString& l : lines)
        if (l.contains(u'\n') || l.contains(u'\r'))
            __builtin_trap();
    TXlsImportEngine e;
    const int filtr = mode & 1 ? 4 : 1;
    if (filtr == 4)
        UstawProfilPwCsv(e.cfg);
    else
        UstawProfilActionCsv(e.cfg);
    e.sortujMagKnt = (mode & 2) != 0;
    try {
        e.WczytajLinieCsv(lines, filtr);
    } catch (const QzError&) {
        return 0;  // a header the table refuses (an empty or repeated name)
    }
    TMemTable& t = e.clds2;
    const TProfilXls& c = e.cfg;
    int n = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        ++n;
        for (const QString& f : {c.Str_f_KodKontrahenta, c.str_f_Magazyn, c.Str_f_NazwaOdbiorcy, c.Str_f_KodTowaru,
                                 c.Str_f_EAN, c.Str_f_Jm, c.Str_f_Opis, c.Str_f_TENATRYBUT_KOD}) {
            if (!f.isEmpty() && t.HasField(f) && t.AsString(f).size() > 255)
                __builtin_trap();
        }
        double v = 0;
        for (const QString& f : {c.Str_f_IloscTowaru, c.Str_f_Cena, c.Str_f_Wartosc, c.Str_f_StawkaVat})
            if (!f.isEmpty() && t.HasField(f))
                TryStrToFloatPl(t.AsString(f).remove(QChar(u'%')), v);
        for (const QString& f : {c.Str_f_Data, c.Str_f_Termin})
            if (!f.isEmpty() && t.HasField(f)) {
                const QDateTime d = TekstNaDate(t.AsString(f));
                if (d.isValid() && !d.date().isValid())
                    __builtin_trap();
            }
    }
    if (n != t.RecordCount())
        __builtin_trap();
    DM = nullptr;
    return 0;
}
