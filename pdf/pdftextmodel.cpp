// Finishing the text of the interpreted pages: positions shifted into view,
// sort keys, and the runs of each text block merged into one field.
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"
#include "pdf/pdfutil.h"

#include "core/qzerror.h"

#include <algorithm>
#include <string>

namespace {

// Only interpreted page contents that have at least one run take part in the normalize, sort and
// merge passes; every other object is skipped.
bool HasRuns(const TPDFel& o) { return o.typ == pdfPageText && !o.TxtArray.empty(); }

// Pages with more runs than this skip the Shell sort, whose cost grows much faster than n log n.
constexpr qsizetype kExactSortLimit = 8000;

} // namespace

// Makes two passes over every object. The first finds the smallest and largest e and f among all
// positioned runs of every page; the second shifts each positioned run. x moves by -minX when minX
// is negative, so the leftmost run lands at 0. y moves by -(maxY - 100), but only when some y is
// negative and maxY exceeds 200; the highest run then lands at 100. For example, minX -500 adds
// 500 to every e, and maxY 80000 subtracts 79900 from every f.
void TPDFimp::NormalizeTextObjects()
{
    WriteLog(1, "Normalize Text Objects...");
    ProgressRange(0, int(qMin<size_t>(fxArray.size(), INT_MAX)));
    try {
        // These are sentinels. With no positioned run at all, minX and minY stay at 999999, so
        // neither shift applies.
        qint64 minX = 999999, maxX = -999999, minY = 999999, maxY = -999999;
        for (TPDFel& o : fxArray) {
            if (!HasRuns(o))
                continue;
            const TPdfRunList& runs = o.TxtArray;
            for (size_t i = 0; i < runs.size(); ++i) {
                if (!runs.HasPosition(i))
                    continue;
                const qint64 x = runs.E(i), y = runs.F(i);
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
            // k counts every object, so the progress bar jumps past the skipped objects.
            if (!HasRuns(o) || (!shiftX && !shiftY))
                continue;
            TPdfRunList& runs = o.TxtArray;
            for (size_t i = 0; i < runs.size(); ++i) {
                if (!runs.HasPosition(i))
                    continue;
                if (shiftX)
                    runs.SetE(i, PdfAdd(runs.E(i), PdfMul(minX, -1)));
                if (shiftY)
                    runs.SetF(i, PdfAdd(runs.F(i), -PdfAdd(maxY, -100)));
            }
            // An exception from the arithmetic helpers ends the pass, and the pages already
            // shifted stay shifted.
            Progress(k);
        }
    } catch (const std::exception& e) {
        WriteLog(2, "ERR: during object normalize:" + QString::fromUtf8(e.what()));
    }
}

// Builds the list of pairs (run index, sort key) in content order and orders it ascending by key.
// There are three paths: 3 to 8000 runs with all keys distinct take std::sort, more than 8000 take
// std::stable_sort, and the rest take the Shell sort.
void TPDFimp::SortTextItems(TPDFel& obj)
{
    TSortList& list = obj.SortList.Get();
    list.clear();
    list.reserve(obj.TxtArray.size());
    for (size_t i = 0; i < obj.TxtArray.size(); ++i)
        list.push_back(TSortElement{qint64(i), obj.TxtArray.Sort(i)});
    const qsizetype n = qsizetype(list.size());
    if (n > 2 && n <= kExactSortLimit) {
        // With no two keys equal there is one ascending order, the one the
        // Shell sort below ends with; an ordinary sort finds it faster.
        TSortList sorted = list;
        std::sort(sorted.begin(), sorted.end(), [](const TSortElement& a, const TSortElement& b) { return a.value < b.value; });
        bool distinct = true;
        for (size_t i = 1; i < sorted.size() && distinct; ++i)
            distinct = sorted[i - 1].value != sorted[i].value;
        if (distinct) {
            list = std::move(sorted);
            return;
        }
    }
    if (n > kExactSortLimit) {
        // Very long pages: an ordinary stable sort keeps this step linear-
        // logarithmic; only runs with equal keys may come in another order.
        if (n > 2)
            std::stable_sort(list.begin(), list.end(), [](const TSortElement& a, const TSortElement& b) { return a.value < b.value; });
        return;
    }
    // The gaps halve each pass: for n = 10 they are 4, 2, 1. The final pass with gap 1 is an
    // insertion sort, so the list ends ascending.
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

// Gives each positioned run the key f * 59500 * (-d) + e, then sorts the page. With d = 1, f = 700
// and e = 50 the key is -41649950, so a higher line gets a smaller key and comes first, and within
// a line runs go left to right while e stays below 59500. When d is not a number RoundedD gives
// -1, the key becomes f * 59500 + e, and lower lines come first.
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
            TPdfRunList& runs = o.TxtArray;
            for (size_t i = 0; i < runs.size(); ++i) {
                // Clearing the key first gives every run without a position the key 0.
                runs.SetSort(i, 0);
                if (!runs.HasPosition(i))
                    continue;
                const qint64 d = runs.RoundedD(i);
                runs.SetSort(i, PdfAdd(PdfMul(PdfMul(runs.F(i), 59500), -d), runs.E(i)));
            }
            SortTextItems(o);
            Progress(k);
        }
    } catch (const std::exception& e) {
        WriteLog(2, "ERR: during object sort:" + QString::fromUtf8(e.what()));
    }
}

// Rebuilds each page's fields from its positioned runs. Consecutive positioned runs with the same
// btIdx form one field, which takes the first run's e, f and block number. Runs without a position
// are skipped and do not break a group. For example, btIdx values 3, 3, 4 give two fields, and the
// first field's text is the first two runs' texts joined by "|".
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
            // prevBlock starts at -1, the same value BtIdx returns for a non-number. The
            // empty-list check on the next comparison keeps such a first run from being appended
            // to nothing.
            qint64 prevBlock = -1;
            const TPdfRunList& runs = o.TxtArray;
            for (size_t i = 0; i < runs.size(); ++i) {
                if (!runs.HasPosition(i))
                    continue;
                const qint64 b = runs.BtIdx(i);
                // The fields keep their texts as pieces of the runs' own bytes.
                if (b == prevBlock && !o.TextFieldsArray.empty()) {
                    o.TextFieldsArray.AppendPiece(runs.Pool(), runs.TextOffset(i), quint32(runs.TextSize(i)));
                } else {
                    // The block number is clamped into the int range that the field's idx holds.
                    o.TextFieldsArray.AddPiece(runs.Pool(), runs.E(i), runs.F(i),
                                               int(qBound<qint64>(qint64(INT_MIN), b, qint64(INT_MAX))), runs.TextOffset(i),
                                               quint32(runs.TextSize(i)));
                    prevBlock = b;
                }
            }
            o.TextFieldsArray.shrink_to_fit();
            Progress(k);
        }
    } catch (const std::exception& e) {
        WriteLog(2, "ERR: during BT merge:" + QString::fromUtf8(e.what()));
    }
}
