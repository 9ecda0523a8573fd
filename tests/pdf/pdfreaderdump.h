#pragma once
// Everything the reader gives for a file, as text: the log, every object
// (number, kinds, name, value, dictionary and array), and per page its runs
// (in content order, with their dictionary form and sort key), its sort order
// and its fields. Two reads that give the same dump gave the same results.
// Stream bytes are left out: the reader keeps or drops them as memory allows.
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"

#include <QByteArray>
#include <QString>

namespace pdfdump {

inline QByteArray Escaped(const QByteArray& b)
{
    QByteArray out;
    out.reserve(b.size());
    for (char ch : b) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u == '\\' || u >= 0x7F)
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += ch;
    }
    return out;
}

inline void Entries(const TPDFDicArray& list, QByteArray& out)
{
    for (const TPDFDicEl& e : list) {
        out += Escaped(e.key) + ":" + QByteArray::number(e.dteType) + ":" + QByteArray::number(e.sort) + "=" + Escaped(e.value);
        if (!e.SubDic.empty()) {
            out += "{";
            Entries(e.SubDic, out);
            out += "}";
        }
        out += ";";
    }
}

inline QByteArray Dump(TPDFimp& imp, const QStringList& log)
{
    QByteArray out;
    for (const QString& line : log)
        out += "log " + Escaped(line.toUtf8()) + "\n";
    out += "pages " + QByteArray::number(imp.PagesCount) + " objects " + QByteArray::number(imp.getObjCount()) + "\n";
    for (const TPDFel& o : imp.xArray()) {
        out += "obj " + QByteArray::number(o.id) + " typ " + QByteArray::number(o.typ) + " styp " + Escaped(o.styp) + " name "
               + Escaped(o.Name) + " offs " + QByteArray::number(o.offs) + " strlen " + QByteArray::number(o.strlen) + " parent "
               + QByteArray::number(o.ParentIdx) + " value " + Escaped(o.Value) + "\n  dic ";
        Entries(o.DicArray, out);
        out += "\n  arr ";
        Entries(o.TheArray, out);
        out += "\n";
    }
    for (int k = 1; k <= imp.PagesCount; ++k) {
        const TPDFel* page = imp.PageContent(k);
        out += "--- page " + QByteArray::number(k) + (page ? "" : " none") + "\n";
        if (!page)
            continue;
        const int n = GetTextItemCount(page);
        for (int i = 0; i < n; ++i) {
            const TTextItem t = GetTextItem(page, i);
            out += "run " + QByteArray::number(i) + " " + QByteArray::number(t.x) + " " + QByteArray::number(t.y) + " "
                   + QByteArray::number(t.idx) + " " + Escaped(t.s.toUtf8()) + "\n  ";
            Entries(TPDFDicArray{page->TxtArray[size_t(i)]}, out);
            out += "\n";
        }
        out += "sort";
        for (const TSortElement& e : page->SortList)
            out += " " + QByteArray::number(e.objIdx) + ":" + QByteArray::number(e.value);
        out += "\n";
        for (int i = 0; i < GetTextFieldCount(page); ++i) {
            const TTextItem f = GetTextField(page, i);
            out += "field " + QByteArray::number(f.x) + " " + QByteArray::number(f.y) + " " + QByteArray::number(f.idx) + " "
                   + Escaped(f.s.toUtf8()) + "\n";
        }
    }
    return out;
}

} // namespace pdfdump
