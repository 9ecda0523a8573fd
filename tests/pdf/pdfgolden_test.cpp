// The reader's results on real files made by public tools (LibreOffice, qpdf,
// cairo, ghostscript; tests/fixtures/pdf) stay exactly what they were when the
// files under tests/fixtures/pdf/golden were written: the log, every object's
// dictionary and array, every run with its attributes, position and sort key,
// the sort order and the fields. A change of how the reader keeps things in
// memory must not change any of it.
//
// When a change of the results is intended, the files are written anew with
// QZ_WRITE_PDF_GOLDEN=1 set for this test, and the difference is reviewed.
#include "tests/pdf/pdfreaderdump.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList GoldenFiles()
{
    QStringList files;
    for (const char* sub : {"", "invoices/", "undecoded/"}) {
        const QDir dir(FixturePath(QString("pdf/") + sub));
        for (const QString& f : dir.entryList({"*.pdf"}, QDir::Files, QDir::Name))
            files << QString(sub) + f;
    }
    return files;
}

QString GoldenPath(const QString& pdf)
{
    QString base = pdf.section('/', -1);
    base.chop(4);
    return FixturePath("pdf/golden/" + base + ".dump");
}

// The first line where the two dumps part, with its number.
QString FirstDifference(const QByteArray& want, const QByteArray& got)
{
    const QList<QByteArray> a = want.split('\n'), b = got.split('\n');
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const QByteArray x = i < a.size() ? a[i] : "<end>", y = i < b.size() ? b[i] : "<end>";
        if (x != y)
            return QString("line %1\nwant: %2\ngot:  %3").arg(i + 1).arg(QString::fromUtf8(x.left(400)), QString::fromUtf8(y.left(400)));
    }
    return QString();
}

class PdfGolden : public ::testing::TestWithParam<QString> {};

TEST_P(PdfGolden, ReaderResultsAreUnchanged)
{
    const QString pdf = GetParam();
    TPDFimp imp;
    QStringList log;
    // The log names the file as the dumps were written: relative to the fixtures.
    const QString path = FixturePath("pdf/" + pdf);
    imp.LogCallback = [&log, &path, &pdf](QString line) { log << line.replace(path, pdf); };
    try {
        imp.Import(path);
    } catch (const std::exception& e) {
        log << "error: " + QString::fromUtf8(e.what());
    }
    // Twice: the lookups must not change what the first dump read.
    const QByteArray got = pdfdump::Dump(imp, log);
    EXPECT_EQ(pdfdump::Dump(imp, log), got);

    QFile f(GoldenPath(pdf));
    if (qEnvironmentVariableIsSet("QZ_WRITE_PDF_GOLDEN")) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(got);
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no golden dump for " << pdf.toStdString();
    const QByteArray want = f.readAll();
    EXPECT_TRUE(want == got) << pdf.toStdString() << ": " << FirstDifference(want, got).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PdfGolden, ::testing::ValuesIn(GoldenFiles()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             QString n = info.param;
                             n.chop(4);
                             for (QChar& ch : n)
                                 if (!ch.isLetterOrNumber())
                                     ch = '_';
                             return n.toStdString();
                         });

TEST(PdfGoldenFiles, EveryFixtureHasItsDump)
{
    const QStringList files = GoldenFiles();
    EXPECT_GE(files.size(), 14);
    for (const QString& f : files)
        EXPECT_TRUE(QFile::exists(GoldenPath(f))) << f.toStdString();
}

} // namespace
