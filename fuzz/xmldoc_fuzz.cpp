// The XML document readers over arbitrary bytes: format detection, the header
// readers of the ERP export, B2B invoice and order, their position readers and
// the Petrax reader. Run, e.g.:
//   build-fuzz/fuzz/xmldoc_fuzz -dict=fuzz/xmldoc.dict -max_len=8192 build-fuzz/xcorpus fuzz/seeds_xml
#include "trade/documents/xmldokumenty.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.path() + "/f.xml";
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    Tqz_config cfg;
    UstawProfilStandardowy(cfg);
    cfg.Str_doklejaj_ATRYBUTDOK_do_dokumentu = "1";
    cfg.Str_f_ATRYBUTDOK_KOD = "WAGA";
    TMemTable clds1, clds2;
    TCzytnikDokumentowXml cz(cfg, clds1, clds2);
    cz.Ustawienia.NsOptima = "http://www.cdn.com.pl/optima/dokument";
    cz.Ustawienia.NsInvoice = "http://b2b.example.pl/schemas/InvoiceData";
    cz.Ustawienia.NsOrder = "http://b2b.example.pl/schemas/Order";
    cz.UtworzTabele();
    try {
        cz.WczytajNaglowek(path);
        cz.WczytajPozycje(path);
    } catch (const std::exception&) {
    }
    UstawProfilPetraxWZ(cfg);
    cz.UtworzTabele(true);
    try {
        cz.WczytajNaglowkiPetrax(path);
        for (int i = 0; i < clds1.RecordCount() && i < 8; ++i) {
            clds1.MoveTo(i + 1);
            try {
                cz.WczytajPozycjePetrax(path, i, clds1.AsString("NUMER_PELNY"));
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
