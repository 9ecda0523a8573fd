// The expense list file of a cash-advance settlement: the XML data packet a
// client dataset writes (DATAPACKET, METADATA with the four fields, ROWDATA
// with one ROW per expense). Written and read through libxml2.
#include "cash/advances/rozliczka.h"

#include "core/qzerror.h"
#include "common/xmldoc.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cmath>

namespace {

// Characters XML 1.0 cannot carry (control characters other than tab and
// line ends) are left out, so that every file written can be read again.
QString XmlSafe(const QString& s)
{
    // Works in two passes. The first drops control characters below 0x20 other than tab, line feed
    // and carriage return, and also U+FFFE and U+FFFF. The second keeps a surrogate only as a
    // high-low pair, so "A\x01B" becomes "AB" and a high surrogate at the end is dropped.
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        out += c;
    }
    // A lone surrogate cannot be written as UTF-8 either.
    QString clean;
    clean.reserve(out.size());
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            clean += c;
            clean += out[++i];
        } else if (!c.isSurrogate()) {
            clean += c;
        }
    }
    return clean;
}

// The pointer is valid only while the byte array lives; Prop uses it within one full expression,
// while the temporary from toUtf8 still exists.
const xmlChar* X(const QByteArray& b)
{
    return reinterpret_cast<const xmlChar*>(b.constData());
}

void Prop(xmlNodePtr n, const char* name, const QString& value)
{
    xmlSetProp(n, reinterpret_cast<const xmlChar*>(name), X(XmlSafe(value).toUtf8()));
}

// WIDTH and SUBTYPE are written only when given (non-null), and required appears only as true,
// never as false.
void Field(xmlNodePtr fields, const char* name, const char* type, const char* width, const char* subtype,
           bool required)
{
    xmlNodePtr f = xmlNewChild(fields, nullptr, reinterpret_cast<const xmlChar*>("FIELD"), nullptr);
    Prop(f, "attrname", name);
    Prop(f, "fieldtype", type);
    if (width)
        Prop(f, "WIDTH", width);
    if (subtype)
        Prop(f, "SUBTYPE", subtype);
    if (required)
        Prop(f, "required", "true");
}

}  // namespace

namespace RozliczkaPakiet {

// Builds the whole packet in memory: the root with Version, the four field definitions in fixed
// order, PARAMS with QZ_ZALICZKA left out when zaliczka is empty, then one ROW per expense in list
// order. Throws when the document cannot be made or the dump comes back empty.
QByteArray Zapisz(const QList<TWydatek>& wydatki, const QString& zaliczka)
{
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!doc)
        throw QzError("Brak pamięci dla dokumentu XML", "EOutOfMemory");
    xmlNodePtr root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("DATAPACKET"));
    xmlDocSetRootElement(doc, root);
    Prop(root, "Version", "2.0");
    xmlNodePtr meta = xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar*>("METADATA"), nullptr);
    xmlNodePtr fields = xmlNewChild(meta, nullptr, reinterpret_cast<const xmlChar*>("FIELDS"), nullptr);
    Field(fields, "lp", "i4", nullptr, nullptr, false);
    Field(fields, "OpisDokumentu", "string", "200", nullptr, false);
    Field(fields, "Kwota", "r8", nullptr, "Money", true);
    Field(fields, "nrdok", "string", "20", nullptr, false);
    xmlNodePtr params = xmlNewChild(meta, nullptr, reinterpret_cast<const xmlChar*>("PARAMS"), nullptr);
    Prop(params, "LCID", "1045");
    if (!zaliczka.isEmpty())
        Prop(params, "QZ_ZALICZKA", zaliczka);
    xmlNodePtr rows = xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar*>("ROWDATA"), nullptr);
    for (const TWydatek& w : wydatki) {
        xmlNodePtr r = xmlNewChild(rows, nullptr, reinterpret_cast<const xmlChar*>("ROW"), nullptr);
        Prop(r, "lp", QString::number(w.lp));
        Prop(r, "OpisDokumentu", w.OpisDokumentu);
        // Amounts are rounded to four decimals and written with a dot, e.g. 12.345678 becomes
        // 12.3457; Czytaj applies the same rounding when reading.
        Prop(r, "Kwota", FloatToStr(std::round(w.Kwota * 10000.0) / 10000.0, FmtDot));
        Prop(r, "nrdok", w.nrdok);
    }
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &mem, &size, "UTF-8", 1);
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    // The buffer and the document are both freed before the empty-output check, so neither is
    // still held when it throws.
    xmlFree(mem);
    xmlFreeDoc(doc);
    if (out.isEmpty())
        throw QzError("Nie udało się zapisać listy wydatków jako XML", "EOleException");
    return out;
}

// Only a DATAPACKET root is accepted. Children of ROWDATA other than ROW are skipped, and n counts
// only ROW elements, so n is the row number used in the messages.
QList<TWydatek> Czytaj(const QByteArray& bytes, QString* zaliczka)
{
    TXmlDoc doc;
    doc.LoadBytes(bytes);
    const TXmlNode root = doc.Root();
    if (root.Name() != QLatin1String("DATAPACKET"))
        throw QzError("Plik nie jest listą wydatków (brak elementu DATAPACKET)", "EDBClient");
    if (zaliczka)
        *zaliczka = root.Child("METADATA").Child("PARAMS").Attr("QZ_ZALICZKA");
    QList<TWydatek> out;
    const TXmlNode rows = root.Child("ROWDATA");
    int n = 0;
    for (TXmlNode r = rows.FirstChild(); r; r = r.NextSibling()) {
        if (r.Name() != QLatin1String("ROW"))
            continue;
        ++n;
        TWydatek w;
        bool ok = false;
        // A missing or non-numeric lp falls back to the row's position, e.g. the third ROW with
        // lp="x" gets lp 3.
        w.lp = r.Attr("lp").trimmed().toInt(&ok);
        if (!ok)
            w.lp = n;
        w.OpisDokumentu = r.Attr("OpisDokumentu");
        const QString kwota = r.Attr("Kwota").trimmed();
        double v = 0;
        // The first bad amount fails the whole read rather than skipping its row. Text that does
        // not parse with a dot, infinity, NaN or a magnitude above 1e12 all throw, naming the
        // ROW's position.
        if (!TryStrToFloat(kwota, v, FmtDot) || !std::isfinite(v) || std::fabs(v) > 1e12)
            throw QzError("Nieprawidłowa kwota w wierszu " + QString::number(n) + " listy wydatków: \"" + kwota + "\"",
                          "EDBClient");
        w.Kwota = std::round(v * 10000.0) / 10000.0;
        w.nrdok = r.Attr("nrdok");
        out << w;
    }
    return out;
}

}  // namespace RozliczkaPakiet
