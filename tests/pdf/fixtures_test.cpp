// Real PDF files made by public tools (LibreOffice, qpdf, cairo, ghostscript;
// see tests/fixtures/pdf/make_fixtures.sh) must read with the page count and
// the text that pdftotext found in them when they were made.
//
// How the texts are compared, and why it is fair to both readers:
// - Order: pdftotext orders text by reading flow and groups table columns into
//   blocks; our reader keeps runs in content-stream order. So the page text is
//   not compared as one sequence. Each line pdftotext printed is one visual line
//   of one block, and every producer here writes such a line as consecutive
//   runs, so each expected line must appear as a contiguous piece of the page's
//   runs joined in content order.
// - White space: pdftotext makes blanks from glyph gaps, our reader from space
//   glyphs and large TJ offsets only, so white space is removed from both sides
//   before comparing.
// - Completeness both ways: the multiset of the page's (non-white-space)
//   characters must be the same on both sides, so neither lost text nor text
//   the reader invents (undecoded codes, doubled pieces) passes.
// - Code page: the reader keeps text in Windows-1250, so the expected text is
//   folded through that code page first (a character it lacks becomes "?").
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"
#include "pdf/pdfutil.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct Expected {
    int pages = -1;
    QList<QStringList> lines; // per page
};

Expected ReadExpected(const QString& path)
{
    Expected e;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return e;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith("pages: "))
            e.pages = line.mid(7).toInt();
        else if (line.startsWith("--- page "))
            e.lines.append(QStringList());
        else if (!line.isEmpty() && !e.lines.isEmpty())
            e.lines.last() << line;
    }
    return e;
}

QString NoSpace(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar ch : s)
        if (!ch.isSpace())
            out += ch;
    return out;
}

QString Fold1250(const QString& s)
{
    return PdfFromCp1250(PdfToCp1250(s));
}

QString Sorted(QString s)
{
    std::sort(s.begin(), s.end());
    return s;
}

QStringList FixtureFiles()
{
    QDir dir(FixturePath("pdf"));
    return dir.entryList({"*.pdf"}, QDir::Files, QDir::Name);
}

class PdfFixture : public ::testing::TestWithParam<QString> {};

TEST_P(PdfFixture, ReadsPagesAndTextThatPdftotextFound)
{
    const QString name = GetParam();
    const QString pdf = FixturePath("pdf/" + name);
    QString base = pdf;
    base.chop(4);
    const Expected exp = ReadExpected(base + ".expected.txt");
    ASSERT_GT(exp.pages, 0) << "no expected text for " << name.toStdString();
    ASSERT_EQ(exp.lines.size(), exp.pages);

    QStringList log;
    TPDFimp imp;
    imp.LogCallback = [&log](const QString& line) { log << line; };
    ASSERT_NO_THROW(imp.Import(pdf)) << log.join('\n').toStdString();

    ASSERT_EQ(imp.PagesCount, exp.pages) << log.join('\n').toStdString();
    QString problems;
    for (int k = 1; k <= exp.pages; ++k) {
        PPDFEL page = imp.PageContent(k);
        ASSERT_NE(page, nullptr) << "page " << k;
        QString got;
        for (int i = 0; i < GetTextItemCount(page); ++i)
            got += GetTextItem(page, i).s;
        got = NoSpace(got);

        QString all;
        QStringList missing;
        for (const QString& line : exp.lines[k - 1]) {
            const QString want = NoSpace(Fold1250(line));
            all += want;
            if (!got.contains(want))
                missing << line;
        }
        const bool sameChars = Sorted(got) == Sorted(all);
        if (!missing.isEmpty())
            problems += QString("page %1: lines not found: %2\n").arg(k).arg(missing.join(" | "));
        if (!sameChars)
            problems += QString("page %1: other characters than pdftotext's\n").arg(k);
        if (!missing.isEmpty() || !sameChars)
            problems += QString("page %1 reader text: %2\n").arg(k).arg(got);
    }

    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PdfFixture, ::testing::ValuesIn(FixtureFiles()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             QString n = info.param;
                             n.chop(4);
                             for (QChar& ch : n)
                                 if (!ch.isLetterOrNumber())
                                     ch = '_';
                             return n.toStdString();
                         });

// Every committed PDF has its expected text, so none is skipped silently.
TEST(PdfFixtures, EveryFixtureHasExpectedText)
{
    const QStringList files = FixtureFiles();
    EXPECT_GE(files.size(), 5);
    for (const QString& f : files) {
        QString base = f;
        base.chop(4);
        EXPECT_TRUE(QFile::exists(FixturePath("pdf/" + base + ".expected.txt"))) << f.toStdString();
    }
}

} // namespace
