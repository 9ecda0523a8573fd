// The XML VAT register imports' reading over arbitrary bytes, without the
// ERP: the XML parser as the imports call it, the walk over the documents,
// positions and lists of the three exports with every value converted as the
// imports convert it (whole and element by element), and the older medical
// export's line repair and block split. Run, e.g.:
//   build-fuzz/fuzz/xml_vat_fuzz -dict=fuzz/xml_vat.dict -max_len=16384 -timeout=10 \
//       -max_total_time=600 build-fuzz/xvcorpus fuzz/seeds_xml_vat
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/xmldoc.h"
#include "vat_import/softmedica.h"
#include "vat_import/vatr_format.h"
#include "vat_import/wfmxml2vat.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

void Kwota(const QString& t)
{
    try {
        CurrencyFromDotText(t);
    } catch (const QzError&) {
    }
}

void Data(const QString& t)
{
    try {
        DateFromText(t);
    } catch (const QzError&) {
    }
    try {
        WfmData(t);
    } catch (const QzError&) {
    }
}

void Przejdz(const TXmlNode& root)
{
    // Petrax: the children of ROOT with their header, accounts and positions.
    for (TXmlNode d = root.FirstChild(); d; d = d.NextSibling()) {
        const TXmlNode n = d.Child("NAGLOWEK");
        Data(n.PathText("DATA_WYSTAWIENIA"));
        Kwota(n.PathText("KWOTY/RAZEM_NETTO"));
        for (TXmlNode p = d.Path("KONTA_SYMFONIA/POZYCJA"); p; p = p.NextSibling())
            Kwota(p.PathText("KWOTA"));
        for (TXmlNode p = d.Path("POZYCJE/POZYCJA"); p; p = p.NextSibling()) {
            StrToFloatDef(p.PathText("STAWKA_VAT/STAWKA"), 0, FmtDot);
            Kwota(p.PathText("WARTOSC_NETTO"));
            Kwota(p.PathText("WARTOSC_BRUTTO"));
        }
        // The medical export: register blocks with their entries.
        for (const TXmlNode& z : d.Child("ZAPISY").Children()) {
            Data(z.PathText("TERMIN"));
            for (const TXmlNode& p : z.Child("POZYCJE").Children())
                Kwota(p.PathText("NETTO"));
        }
    }
    // The sales and warehouse export: lists and documents.
    for (const TXmlNode& k : root.Child("KARTOTEKA_KONTRAHENTOW").Children())
        k.PathText("ID_KONTRAHENTA").trimmed().toInt();
    for (const TXmlNode& d : root.Child("DOKUMENTY").Children()) {
        Data(d.PathText("NAGLOWEK_DOKUMENTU/DATY/DATA_WYSTAWIENIA"));
        for (const TXmlNode& p : d.Child("POZYCJE_DOKUMENTU").Children())
            Kwota(p.PathText("WARTOSCI_POZYCJI/WARTOSC_BRUTTO"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TXmlDoc xml;
    try {
        xml.LoadBytes(bytes, "f.xml");
        Przejdz(xml.Root());
    } catch (const QzError&) {
    }
    // The element-by-element reading the imports use, over the same bytes as a file.
    static QTemporaryDir dir;
    static const QString path = dir.path() + "/f.xml";
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    try {
        const QSet<QString> zejdz{"KARTOTEKA_KONTRAHENTOW", "KARTOTEKA_ARTYKULOW", "DOKUMENTY"};
        TXmlStrumien::Sprawdz(path, zejdz);
        TXmlStrumien::Przejdz(path, zejdz, [](const QString&, const TXmlNode& n) {
            TXmlNode root = n;
            Przejdz(root);
            return true;
        });
    } catch (const QzError&) {
    }
    const TSoftMedicaBloki b = PodzielStaryPlik(CzytajLinie(bytes));
    if (!b.Rejestry.isEmpty()) {
        try {
            xml.LoadBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + b.Rejestry.join('\n').toUtf8());
            Przejdz(xml.Root());
        } catch (const QzError&) {
        }
    }
    return 0;
}
