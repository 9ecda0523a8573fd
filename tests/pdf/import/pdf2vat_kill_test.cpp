// The PDF invoice import killed part-way: every entry its log calls imported
// is in the company database, whenever the process dies.
#include "tests/pdf/import/pdfimport_support.h"
#include "tests/support/killtest.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

class Pdf2VatKill : public PdfImportTest, public ::testing::WithParamInterface<int> {};

TEST_P(Pdf2VatKill, EverythingTheLogCallsImportedIsInTheDatabase)
{
    QStringList files;
    for (int i = 1; i <= 40; ++i) {
        N3NetData d;
        d.nr = QString("FV/KILL/%1").arg(i);
        files << Plik(QString("n3net_%1.pdf").arg(i), BuildLayoutPdf({N3NetPage(d)}));
    }
    const QString child = QString(QZ_BINARY_DIR) + "/tests/pdf/kill/pdf2vat_kill_child";
    const QString childData = data.path() + "/child";
    const killtest::Result r =
        killtest::RunAndKill(child, QStringList{childData, company.companyConnStr, company.operatorCode, "ZAKUP"} + files,
                             childData + "/log", "Importowano zapis: ", GetParam());
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode;
    const QStringList imported = killtest::After(r.log, "Importowano zapis: ");
    ASSERT_GE(imported.size(), GetParam());
    for (const QString& numer : imported)
        EXPECT_EQ(Count("select count(*) from VatNag where VaN_IdentKsieg='" + numer.trimmed() +
                        "' and VaN_ImportAppId='qzpdf2vat'"),
                  1)
            << numer.toStdString();
    // Every entry in the database is whole: its rate lines are there.
    EXPECT_EQ(Count("select count(*) from VatNag where VaN_ImportAppId='qzpdf2vat' and "
                    "(select count(*) from VatTab where VaT_VaNID=VaN_VaNID) <> 2"),
              0);
    ExpectCompanyRulesHold(company.companyPath, "po przerwaniu");
    // Run again to its end: what the killed run booked is not booked twice,
    // the rest is booked once.
    QProcess again;
    again.start(child, QStringList{childData + "2", company.companyConnStr, company.operatorCode, "ZAKUP"} + files);
    ASSERT_TRUE(again.waitForFinished(180000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAll().toStdString();
    EXPECT_EQ(Count("select count(*) from VatNag where VaN_Dokument like 'FV/KILL/%'"), 40);
    EXPECT_EQ(Count("select count(distinct VaN_Dokument) from VatNag where VaN_Dokument like 'FV/KILL/%'"), 40);
}

INSTANTIATE_TEST_SUITE_P(Moments, Pdf2VatKill, ::testing::Values(1, 7, 18));

}  // namespace
