// Normalisation, sort keys, fields, the lookups over a page and the "|" splitters.
#include "tests/pdf/pdftestutil.h"

#include "pdf/pdfutil.h"

#include <gtest/gtest.h>

namespace {

// A run as the interpreter stores it.
TPDFDicEl MakeRun(const QString& text, qint64 x, qint64 y, qint64 block, const QByteArray& d = "1")
{
    // The run holds its text as Cp1250 bytes and one Tm subentry with a, b, c, d, e, f and btIdx;
    // a=1, b=0 and c=0, and e and f take x and y unscaled, so for d=1 the sort key reduces to
    // -y*59500+x.
    TPDFDicEl run;
    run.key = "BT";
    run.dteType = 7;
    run.value = PdfToCp1250(text);
    TPDFDicEl tm;
    tm.key = "Tm";
    tm.dteType = 3;
    const std::pair<const char*, QByteArray> sub[] = {{"a", "1"}, {"b", "0"}, {"c", "0"}, {"d", d},
                                                      {"e", QByteArray::number(x)}, {"f", QByteArray::number(y)},
                                                      {"btIdx", QByteArray::number(block)}};
    for (const auto& s : sub)
        TPDFimp::AddDicEntry(tm.SubDic, s.first, s.second, 1);
    run.SubDic.push_back(tm);
    return run;
}

// A run at x 3, y 7 whose "d" is not a number.
TPDFDicEl MakeRunForD() { return MakeRun("odd", 3, 7, 0, "x"); }

// With no Tm subentry RunPosition finds no position for this run.
TPDFDicEl MakeUnplacedRun(const QString& text)
{
    TPDFDicEl run;
    run.key = "BT";
    run.dteType = 7;
    run.value = PdfToCp1250(text);
    return run;
}

// Appends a text page object to xArray and returns a reference to that last element.
TPDFel& AddPage(TPDFimp& imp, std::vector<TPDFDicEl> runs)
{
    TPDFel o;
    o.typ = 7;
    o.styp = "Text";
    o.TxtArray = std::move(runs);
    imp.xArray().push_back(std::move(o));
    return imp.xArray().back();
}

// Lists only placed runs, as "x,y" separated by spaces.
QString Positions(const TPDFel& p)
{
    QStringList out;
    for (const TPDFDicEl& r : p.TxtArray) {
        qint64 x = 0, y = 0;
        if (RunPosition(r, x, y))
            out << QString("%1,%2").arg(x).arg(y);
    }
    return out.join(' ');
}

TEST(PdfTextModel, Normalisation)
{
    struct Case {
        std::vector<std::pair<qint64, qint64>> in;
        const char* out;
    } cases[] = {
        {{{-500, 10}, {1000, 10}, {3000, 10}}, "0,10 1500,10 3500,10"},
        {{{0, 10}, {1000, 10}}, "0,10 1000,10"},
        {{{10, -300}, {10, 900}}, "10,-1100 10,100"},
        {{{10, -300}, {10, 200}}, "10,-300 10,200"}, // the largest y must be above 200
        {{{10, -70000}, {10, -68000}}, "10,-70000 10,-68000"},
    };
    // As the cases expect, the lowest x of -500 moves every x right by 500, and ys of -300 and 900
    // all move down by 800 so the highest becomes 100, while a highest y of 200 or a page lying
    // wholly below zero is left alone.
    for (const Case& c : cases) {
        // A fresh importer for each case, since normalisation spans every page of one importer.
        TPDFimp imp;
        imp.LogCallback = [](const QString&) {};
        std::vector<TPDFDicEl> runs;
        for (const auto& p : c.in)
            runs.push_back(MakeRun("t", p.first, p.second, 0));
        AddPage(imp, runs);
        imp.NormalizeTextObjects();
        EXPECT_EQ(Positions(imp.xArray()[0]), QString(c.out));
    }
}

TEST(PdfTextModel, NormalisationSpansAllPages)
{
    TPDFimp imp;
    imp.LogCallback = [](const QString&) {};
    AddPage(imp, {MakeRun("a", -100, 10, 0)});
    AddPage(imp, {MakeRun("b", 50, 10, 0)});
    imp.NormalizeTextObjects();
    // The second page's x of 50 moves by the 100 that the first page's -100 needs.
    EXPECT_EQ(Positions(imp.xArray()[1]), "150,10");
}

TEST(PdfTextModel, SortKeysAndOrder)
{
    struct Case {
        std::vector<qint64> xs; // runs at y 0 with d 1: the key is x
        std::vector<qint64> order;
    } cases[] = {
        {{10, 5}, {0, 1}}, // two elements stay in content order
        {{30, 20, 10}, {2, 1, 0}},
        {{5, 1, 4, 2, 3}, {1, 3, 4, 2, 0}},
    };
    for (const Case& c : cases) {
        TPDFimp imp;
        imp.LogCallback = [](const QString&) {};
        std::vector<TPDFDicEl> runs;
        // With y 0 and d 1 the key is x alone, so the order is by x: xs 5,1,4,2,3 sort to indices
        // 1,3,4,2,0.
        for (qint64 x : c.xs)
            runs.push_back(MakeRun("t", x, 0, 0));
        TPDFel& p = AddPage(imp, runs);
        imp.SortTextObjects();
        std::vector<qint64> got;
        for (const TSortElement& e : p.SortList)
            got.push_back(e.objIdx);
        EXPECT_EQ(got, c.order);
    }
    // Top of the page first, then left to right: key = f * 59500 * -d + e.
    TPDFimp imp;
    imp.LogCallback = [](const QString&) {};
    TPDFel& p = AddPage(imp, {MakeRun("low", 100, 1000, 0), MakeRun("high", 900, 5000, 0), MakeRun("high-left", 50, 5000, 0),
                              MakeRunForD()});
    imp.SortTextObjects();
    // low gets -59500000+100 = -59499900; high gets -297499100 and high-left -297499950, the
    // smallest key, so it comes first, and "odd", at +416503, comes last: order 2,1,0,3.
    EXPECT_EQ(p.TxtArray[0].sort, 1000 * 59500 * -1 + 100);
    EXPECT_EQ(p.TxtArray[3].sort, 7 * 59500 * 1 + 3); // d -1 when it is not a number
    std::vector<qint64> got;
    for (const TSortElement& e : p.SortList)
        got.push_back(e.objIdx);
    EXPECT_EQ(got, (std::vector<qint64>{2, 1, 0, 3}));
}

TEST(PdfTextModel, FieldsJoinTheRunsOfOneBlock)
{
    TPDFimp imp;
    imp.LogCallback = [](const QString&) {};
    // The three block-3 runs join with "|", skipping the unplaced run; the field takes the first
    // run's position 100,700 even though "12/2024" sits at 690.
    TPDFel& p = AddPage(imp, {MakeRun("Nr", 100, 700, 3), MakeRun("faktury", 300, 700, 3), MakeUnplacedRun("skip"),
                              MakeRun("12/2024", 500, 690, 3), MakeRun(QString::fromUtf8("Łódź"), 100, 600, 4)});
    imp.MergeTextFields();
    // DumpFields shows the stored block number, #3 and #4.
    EXPECT_EQ(DumpFields(&p), (QStringList{"Nr|faktury|12/2024@100,700#3", QString::fromUtf8("Łódź@100,600#4")}));
    // The lookups give the field's index, not its block.
    EXPECT_EQ(GetTextField(&p, 1).idx, 1);
}

// A page of named runs at known places, and ten fields.
struct LookupPage {
    // Seven runs: one unplaced at index 2, and two "Kwota" runs at 2000,5000 and 6000,5000 so the
    // searches must choose. The ten fields sit at 100i,10i with stored idx 40+i, and field 7 is
    // the only one with a "|".
    TPDFimp imp;
    TPDFel* page = nullptr;
    LookupPage()
    {
        imp.LogCallback = [](const QString&) {};
        page = &AddPage(imp, {MakeRun("NIP", 1000, 5000, 0), MakeRun("NIP 123-45", 1000, 4000, 1), MakeUnplacedRun("free"),
                              MakeRun("Kwota", 2000, 5000, 2), MakeRun("100,00", 2040, 3700, 2), MakeRun("200,00", 5000, 5010, 3),
                              MakeRun("Kwota", 6000, 5000, 4)});
        for (int i = 0; i < 10; ++i) {
            TTextItem f;
            f.x = 100 * i;
            f.y = 10 * i;
            f.s = i == 7 ? "Adres|ul. Polna 1" : "f" + QString::number(i);
            f.idx = 40 + i;
            page->TextFieldsArray.push_back(f);
        }
    }
};

// Formats a lookup result as text@x,y#idx.
QString Item(const TTextItem& t) { return QString("%1@%2,%3#%4").arg(t.s).arg(t.x).arg(t.y).arg(t.idx); }

TEST(PdfTextModel, RunLookups)
{
    LookupPage lp;
    const TPDFel* p = lp.page;
    struct Case {
        const char* name;
        TTextItem got;
        const char* want;
    } cases[] = {
        {"first run", GetTextItem(p, 0), "NIP@1000,5000#0"},
        {"run without a position", GetTextItem(p, 2), "free@0,0#2"},
        {"index = count", GetTextItem(p, 7), "@0,0#-1"},
        {"index -1", GetTextItem(p, -1), "@0,0#-1"},
        {"exact text", FindTextItem(p, "Kwota"), "Kwota@2000,5000#3"},
        {"exact text not found", FindTextItem(p, "NIP 1"), "@0,0#-1"},
        {"prefix", FindTextItemPrefix(p, "NIP "), "NIP 123-45@1000,4000#1"},
        {"prefix alone", FindTextItemPrefix(p, "NIP"), "NIP@1000,5000#0"},
        {"near: x must be greater", FindTextItemNear(p, "Kwota", 2000, 5000, 5000, 10), "Kwota@6000,5000#6"},
        {"near: tolerance is strict", FindTextItemNear(p, "Kwota", 1000, 5000, 1000, 10), "@6000,5000#-1"},
        {"below", FindTextItemBelow(p, 2000, 5000, 60, 1400), "100,00@2040,3700#4"},
        {"below out of reach", FindTextItemBelow(p, 2000, 5000, 40, 1400), "@6000,5000#-1"},
        {"above", FindTextItemAbove(p, 1000, 4000, 1, 1001), "NIP@1000,5000#0"},
        {"right of", FindTextItemRightOf(p, 2000, 5000, 3001, 11), "200,00@5000,5010#5"},
        {"column: lower bound inclusive", FindTextItemInColumn(p, 2000, 2040, 5000, 60), "Kwota@2000,5000#3"},
        {"column: upper bound exclusive", FindTextItemInColumn(p, 2001, 2040, 3700, 60), "@6000,5000#-1"},
        {"column below", FindTextItemInColumnBelow(p, 2000, 3000, 5000, 1400), "100,00@2040,3700#4"},
        {"column above", FindTextItemInColumnAbove(p, 4000, 6000, 5000, 60), "200,00@5000,5010#5"},
        {"null page", GetTextItem(nullptr, 0), "@0,0#-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Item(c.got), QString(c.want)) << c.name;
    EXPECT_EQ(GetTextItemCount(p), 7);
    EXPECT_EQ(GetTextItemCount(nullptr), 0);
}

TEST(PdfTextModel, FieldLookups)
{
    LookupPage lp;
    const TPDFel* p = lp.page;
    struct Case {
        const char* name;
        TTextItem got;
        const char* want;
    } cases[] = {
        {"by index", GetTextField(p, 3), "f3@300,30#3"},
        {"index = count", GetTextField(p, 10), "@0,0#-1"},
        {"index -1", GetTextField(p, -1), "@0,0#-1"},
        {"exact", FindTextField(p, "f9"), "f9@900,90#9"},
        {"prefix", FindTextFieldPrefix(p, "Adres|"), "Adres|ul. Polna 1@700,70#7"},
        {"containing", FindTextFieldContaining(p, "Polna"), "Adres|ul. Polna 1@700,70#7"},
        {"containing empty", FindTextFieldContaining(p, ""), "@0,0#-1"},
        {"window 5+15 on 10 fields", FindTextFieldInWindow(p, 5, 15, "Adres|ul. Polna 1"), "Adres|ul. Polna 1@700,70#7"},
        {"window too short", FindTextFieldInWindow(p, 5, 2, "Adres|ul. Polna 1"), "@0,0#-1"},
        {"window count 0 looks at one", FindTextFieldInWindow(p, 7, 0, "Adres|ul. Polna 1"), "Adres|ul. Polna 1@700,70#7"},
        {"window starting after the match", FindTextFieldInWindow(p, 8, 5, "Adres|ul. Polna 1"), "@0,0#-1"},
        {"window start = count", FindTextFieldInWindow(p, 10, 5, "f9"), "@0,0#-1"},
        {"window start -1", FindTextFieldInWindow(p, -1, 5, "f0"), "@0,0#-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Item(c.got), QString(c.want)) << c.name;
}

TEST(PdfTextModel, SubFields)
{
    TPDFimp imp;
    struct Case {
        const char* we;
        int num;
        const char* part;
        const char* rest; // what getSubFieldAndDeleteIt leaves
    } cases[] = {
        {"a|b||c", 3, "c", ""},  {"a|b||c", 2, "", "c"}, {"a|b||c", 4, "", ""}, {"a|b|", 1, "b", ""},
        {"a|b|", 2, "", ""},      {"", 0, "", ""},        {"a|b|c", 0, "a", "b|c"}, {"a|b|c", 1, "b", "c"},
        {"a|b|c", -1, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imp.getSubField(c.we, c.num), QString(c.part)) << c.we << " " << c.num;
        QString we = c.we;
        EXPECT_EQ(imp.getSubFieldAndDeleteIt(we, c.num), QString(c.part)) << c.we << " " << c.num;
        EXPECT_EQ(we, QString(c.rest)) << c.we << " " << c.num;
    }
    // Characters outside Cp1250 come back as "?", one for each character.
    EXPECT_EQ(imp.getSubField(QString::fromUtf8("Łódź|日本"), 1), "??");
}

} // namespace
