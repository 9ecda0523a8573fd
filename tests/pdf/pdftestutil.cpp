/*
 * Writes small PDF files in memory byte for byte, runs the reader over them and renders a page's
 * runs and fields as text lines for comparison. BuildPdf lays the objects out in the given order
 * and follows them with a classic cross-reference table that points at each object's byte offset.
 * OnePagePdf fills a fixed five-object page skeleton and passes it to BuildPdf. ImportPdf collects
 * the reader's log through a callback and turns an exception from the import into error text.
 */
#include "tests/pdf/pdftestutil.h"

#include "pdf/pdfutil.h"

#include <zlib.h>

QByteArray BuildPdf(const std::vector<TestObj>& objs, const QByteArray& trailerExtra)
{
    // The second line is a comment of bytes above 0x7F, the usual mark of a binary PDF file.
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    int maxNum = 0;
    std::vector<std::pair<int, qsizetype>> offs;
    for (const TestObj& o : objs) {
        // Each offset is recorded before its object is appended, so it is the byte position of "N
        // 0 obj".
        offs.emplace_back(o.first, out.size());
        out += QByteArray::number(o.first) + " 0 obj\n" + o.second + "\nendobj\n";
        // /Size is the highest number plus one, so gaps are allowed: objects 1, 2 and 7 give /Size
        // 8.
        maxNum = qMax(maxNum, o.first);
    }
    // Taken before the table is written; startxref must point at the "xref" keyword.
    const qsizetype xref = out.size();
    // One subsection per object, so that large numbers cost nothing.
    out += "xref\n0 1\n0000000000 65535 f \n";
    for (const auto& p : offs)
        out += QByteArray::number(p.first) + " 1\n" + QByteArray::number(p.second).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(maxNum + 1) + " /Root 1 0 R " + trailerExtra + ">>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray StreamBody(const QByteArray& data, const QByteArray& dict)
{
    // /Length counts only the data, not the newline that precedes "endstream".
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

QByteArray Zip(const QByteArray& data)
{
    // compressBound gives the largest possible output; compress2 sets len to the real size at
    // level 9, and the buffer is trimmed to it.
    uLongf len = compressBound(uLong(data.size()));
    QByteArray out(int(len), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 9);
    out.resize(int(len));
    return out;
}

QByteArray OnePagePdf(const QByteArray& content, const QByteArray& extraResources, const std::vector<TestObj>& more)
{
    // Objects 1 to 5 are fixed; extraResources goes inside the page's Resources after the Font
    // entry.
    std::vector<TestObj> objs = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F1 5 0 R >> "
                + extraResources + " >> /Contents 4 0 R >>"},
        {4, StreamBody(content)},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
    };
    // The extra objects keep the numbers the caller gives them.
    objs.insert(objs.end(), more.begin(), more.end());
    return BuildPdf(objs);
}

bool TestImport::Logged(const QString& part) const
{
    // A substring match against any single log line.
    for (const QString& l : log)
        if (l.contains(part))
            return true;
    return false;
}

TestImport ImportPdf(const QByteArray& pdf, int logLevel, bool firstPageOnly, bool reverseY)
{
    TestImport t;
    t.imp->LogLevel = logLevel;
    QStringList* log = &t.log;
    // The callback appends to this TestImport's log through the captured pointer.
    t.imp->LogCallback = [log](const QString& line) { log->append(line); };
    // An import error does not escape: the message lands in error and whatever the reader built so
    // far stays in imp.
    try {
        t.imp->ImportFromMemory(pdf, firstPageOnly, reverseY);
    } catch (const std::exception& e) {
        t.error = QString::fromUtf8(e.what());
    }
    return t;
}

QStringList DumpRuns(const TPDFel* page)
{
    QStringList out;
    // A null page gives an empty list.
    if (!page)
        return out;
    for (const TPDFDicEl& run : page->TxtArray) {
        qint64 x = 0, y = 0;
        QString line = PdfFromCp1250(run.value);
        if (RunPosition(run, x, y)) {
            QByteArray bt;
            // The block number comes from the btIdx of the first Tm entry only.
            for (const TPDFDicEl& e : run.SubDic)
                if (e.key == "Tm") {
                    for (const TPDFDicEl& s : e.SubDic)
                        if (s.key == "btIdx")
                            bt = s.value;
                    break;
                }
            line += "@" + QString::number(x) + "," + QString::number(y) + "#" + QString::fromLatin1(bt);
        }
        out << line;
    }
    return out;
}

QStringList DumpFields(const TPDFel* page)
{
    QStringList out;
    for (int i = 0; i < GetTextFieldCount(page); ++i) {
        // Reads the stored fields directly, so idx is what the page stores, not the field's index
        // that GetTextField reports.
        const TTextItem f = page->TextFieldsArray[size_t(i)];
        out << f.s + "@" + QString::number(f.x) + "," + QString::number(f.y) + "#" + QString::number(f.idx);
    }
    return out;
}
