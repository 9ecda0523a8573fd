// Finishing the text of the interpreted pages: positions shifted into view,
// sort keys, and the runs of each text block merged into one field.
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"
#include "pdf/pdfutil.h"

#include "common/core/qzerror.h"

namespace {

TPDFDicEl* PositionEntry(TPDFDicEl& run)
{
    for (TPDFDicEl& e : run.SubDic)
        if (e.key == "Tm")
            return &e;
    return nullptr;
}

TPDFDicEl* Sub(TPDFDicEl& entry, const QByteArray& key)
{
    for (TPDFDicEl& e : entry.SubDic)
        if (e.key == key)
            return &e;
    return nullptr;
}

qint64 Whole(const TPDFDicEl* e, qint64 def)
{
    qint64 v = 0;
    return e && PdfToInt64(e->value.trimmed(), v) ? v : def;
}

bool HasRuns(const TPDFel& o) { return o.typ == pdfPageText && !o.TxtArray.empty(); }

constexpr qsizetype kExactSortLimit = 8000;

} // namespace

void TPDFimp::NormalizeTextObjects()
{
    WriteLog(1, "Normalize Text Objects...");
    ProgressRange(0, int(qMin<size_t>(fxArray.size(), INT_MAX)));
    try {
        qint64 minX = 999999, maxX = -999999, minY = 999999, maxY = -999999;
        for (TPDFel& o : fxArray) {
            if (!HasRuns(o))
                continue;
            for (TPDFDicEl& run : o.TxtArray) {
                TPDFDicEl* tm = PositionEntry(run);
                if (!tm)
                    continue;
                const qint64 x = Whole(Sub(*tm, "e"), 0), y = Whole(Sub(*tm, "f"), 0);
                minX = qMin(minX, x);
                maxX = qMax(maxX, x);
                minY = qMin(minY, y);
                maxY = qMax(maxY, y);
            }
        }
        const bool shiftX = minX < 0;
        const bool shiftY = minY < 0 && maxY > 200;
        int k = 0;
        for (TPDFel& o : fxArray) {
            ++k;
            if (!HasRuns(o) || (!shiftX && !shiftY))
                continue;
            for (TPDFDicEl& run : o.TxtArray) {
                TPDFDicEl* tm = PositionEntry(run);
                if (!tm)
                    continue;
                if (shiftX) {
                    if (TPDFDicEl* e = Sub(*tm, "e"))
                        e->value = QByteArray::number(PdfAdd(Whole(e, 0), PdfMul(minX, -1)));
                }
                if (shiftY) {
                    if (TPDFDicEl* f = Sub(*tm, "f"))
                        f->value = QByteArray::number(PdfAdd(Whole(f, 0), -PdfAdd(maxY, -100)));
                }
            }
            Progress(k);
        }
    } catch (const std::exception& e) {
        WriteLog(2, "ERR: during object normalize:" + QString::fromUtf8(e.what()));
    }
}

void TPDFimp::SortTextItems(TPDFel& obj)
{
    TSortList& list = obj.SortList;
    list.clear();
    list.reserve(obj.TxtArray.size());
    for (size_t i = 0; i < obj.TxtArray.size(); ++i)
        list.push_back(TSortElement{qint64(i), obj.TxtArray[i].sort});
    const qsizetype n = qsizetype(list.size());
    if (n > kExactSortLimit) {
        // Very long pages: an ordinary stable sort keeps this step linear-
        // logarithmic; only runs with equal keys may come in another order.
        if (n > 2)
            std::stable_sort(list.begin(), list.end(), [](const TSortElement& a, const TSortElement& b) { return a.value < b.value; });
        return;
    }
    for (qsizetype gap = (n - 1) / 2; gap > 0; gap /= 2) {
        for (qsizetype i = 0; i <= n - 1 - gap; ++i) {
            qsizetype j = i;
            while (list[size_t(j + gap)].value < list[size_t(j)].value) {
                std::swap(list[size_t(j + gap)], list[size_t(j)]);
                j = j > gap ? j - gap : 0;
            }
        }
    }
}

void TPDFimp::SortTextObjects()
{
    WriteLog(1, "Sorting Text Objects...");
    ProgressRange(0, int(qMin<size_t>(fxArray.size(), INT_MAX)));
    try {
        int k = 0;
        for (TPDFel& o : fxArray) {
            ++k;
            if (!HasRuns(o))
                continue;
            for (TPDFDicEl& run : o.TxtArray) {
                run.sort = 0;
                TPDFDicEl* tm = PositionEntry(run);
                if (!tm)
                    continue;
                double dv = 0;
                qint64 d = -1;
                const TPDFDicEl* de = Sub(*tm, "d");
                if (!de || !PdfToReal(de->value.trimmed(), dv) || !PdfRound(dv, d))
                    d = -1;
                const qint64 f = Whole(Sub(*tm, "f"), 0), e = Whole(Sub(*tm, "e"), 0);
                run.sort = PdfAdd(PdfMul(PdfMul(f, 59500), -d), e);
            }
            SortTextItems(o);
            Progress(k);
        }
    } catch (const std::exception& e) {
        WriteLog(2, "ERR: during object sort:" + QString::fromUtf8(e.what()));
    }
}

void TPDFimp::MergeTextFields()
{
    WriteLog(1, "Merging BT/ET fields...");
    ProgressRange(0, int(qMin<size_t>(fxArray.size(), INT_MAX)));
    try {
        int k = 0;
        for (TPDFel& o : fxArray) {
            ++k;
            if (!HasRuns(o))
                continue;
            o.TextFieldsArray.clear();
            qint64 prevBlock = -1;
            for (TPDFDicEl& run : o.TxtArray) {
                TPDFDicEl* tm = PositionEntry(run);
                if (!tm)
                    continue;
                const qint64 x = Whole(Sub(*tm, "e"), 0), y = Whole(Sub(*tm, "f"), 0);
                const qint64 b = Whole(Sub(*tm, "btIdx"), -1);
                const QString s = PdfFromCp1250(run.value);
                if (b == prevBlock && !o.TextFieldsArray.empty()) {
                    TTextItem& last = o.TextFieldsArray.back();
                    last.s += QLatin1Char('|');
                    last.s += s;
                } else {
                    TTextItem f;
                    f.x = x;
                    f.y = y;
                    f.s = s;
                    f.idx = int(qBound<qint64>(qint64(INT_MIN), b, qint64(INT_MAX)));
                    o.TextFieldsArray.push_back(std::move(f));
                    prevBlock = b;
                }
            }
            Progress(k);
        }
    } catch (const std::exception& e) {
        WriteLog(2, "ERR: during BT merge:" + QString::fromUtf8(e.what()));
    }
}
