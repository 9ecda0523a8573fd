// The posting imports killed part-way (hotel CLHF and GL files, production
// TXT files, production XML files taken as the automatic mode takes them):
// every posting the log calls saved is in the company database with all its
// lines, and no posting is there without all its lines.
#include "core/codepages.h"
#include "platform/erp/demo.h"
#include "tests/support/killtest.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Inputs long enough that every kill point comes before the end of the run,
// also on a busy machine.
constexpr int kPliki = 200;
// Rows per generated file: invoice files get twice this many, ledger files this many plus a
// closing line, and TXT and XML files this many documents.
constexpr int kWiersze = 10;

// One kill scenario: the input kind and the number of saved-posting log lines the child must print
// before it is killed.
struct Point {
    const char* kind;  // cl, gl, txt, xml
    int after;         // "Zapisano dekret: " lines before SIGKILL
};

// Lets gtest print a Point as its kind and count in failure messages.
void PrintTo(const Point& p, std::ostream* os)
{
    *os << p.kind << " after " << p.after;
}

// Creates the parent folders, then writes the lines in Windows-1250 with CR LF endings.
// ASSERT_TRUE inside a void helper returns only from the helper, so the test goes on after a
// failed open.
void Write(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray b;
    for (const QString& l : lines)
        b += EncodeCodePage(l, RowWindows1250) + "\r\n";
    f.write(b);
}

// Fixed-width invoice line: the code padded to 8 characters, the number to 17, the same date three
// times and the amount right-justified to 15.
QString ClhfLine(const QString& ean, const QString& nr, const QString& data, const QString& kwota)
{
    return QString("000001 ") + ean.leftJustified(8) + " " + nr.leftJustified(17) + " " + data + " " + data + " " +
           data + " " + kwota.rightJustified(15) + " 00 90 ";
}

// Fixed-width ledger line: the account padded to 6 characters, a zero field, the date, the amount
// right-justified to 16 and the description padded to 25.
QString GlLine(const QString& konto, const QString& data, const QString& kwota, const QString& opis)
{
    return konto.leftJustified(6) + " 000000 " + data + " " + kwota.rightJustified(16) + " " + opis.leftJustified(25);
}

// The input files of a kind and, per posting the log can name, the posting
// documents it saves with their line counts.
struct Wejscie {
    // folder holds the input files; csv holds the zone files, which only the XML kind writes.
    QString folder, csv;
    // Keyed by the name the log prints after "Zapisano dekret: "; each value lists the document
    // names saved under that name with their line counts.
    QHash<QString, QList<QPair<QString, int>>> dekrety;
};

// Writes kPliki files of one kind, one per day from 1 January of the current year, so 200 days
// stay inside that year. It also records what each file must save. An invoice file saves one
// posting of 2·kWiersze + 1 lines, and a ledger file one of kWiersze + 1. A TXT file saves one
// single-line posting per row under the file's name, and an XML file one posting of kWiersze
// lines.
Wejscie Przygotuj(const QString& kind, const QString& root)
{
    Wejscie w;
    w.folder = root + "/in";
    w.csv = root + "/csv";
    QDir().mkpath(w.folder);
    const QDate start(QDate::currentDate().year(), 1, 1);
    for (int f = 0; f < kPliki; ++f) {
        const QDate d = start.addDays(f);
        QStringList l;
        if (kind == "cl") {
            const QString nazwa = "clhf" + d.toString("yyyyMMdd");
            for (int i = 0; i < kWiersze * 2; ++i)
                l << ClhfLine("10000001", QString("FV/%1/%2").arg(f).arg(i), d.toString("yyyyMMdd"),
                              QString::number(10 + i) + ".50");
            Write(w.folder + "/" + nazwa + ".txt", l);
            w.dekrety[nazwa] = {{nazwa, kWiersze * 2 + 1}};
        } else if (kind == "gl") {
            const QString nazwa = "gl" + d.toString("yyyyMMdd");
            for (int i = 0; i < kWiersze; ++i)
                l << (i % 2 ? GlLine("221", d.toString("yyyyMMdd"), "-23.00", "vat " + QString::number(i))
                            : GlLine("700-01", d.toString("yyyyMMdd"), "100.00", "noclegi " + QString::number(i)));
            Write(w.folder + "/" + nazwa + ".txt", l);
            w.dekrety[nazwa] = {{nazwa, kWiersze + 1}};  // the amounts do not sum to zero: a closing line
        } else if (kind == "txt") {
            const QString nazwa = d.toString("yyMMdd") + "_ABCD_dzien";
            l << "TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP";
            QList<QPair<QString, int>> docs;
            for (int i = 0; i < kWiersze; ++i) {
                // Numbers carry the file and row index, so every document is unique across the
                // run.
                const QString nr = QString(i % 2 ? "PW/%1/%2" : "RW/%1/%2").arg(f).arg(i);
                l << QString(i % 2 ? "PWP" : "RWS") + ",M1," + QString::number(i + 1) + ".25,kg,Pozycja," + nr +
                         "," + d.toString("yyyy-MM-dd") + ",ZL/" + QString::number(f) + ",R";
                docs << qMakePair(nr, 1);
            }
            Write(w.folder + "/" + nazwa + ".txt", l);
            w.dekrety[nazwa] = docs;
        } else {
            const QString nazwa = QString("prod%1.xml").arg(f, 3, 10, QChar('0'));
            QString docs;
            QStringList strefy;
            for (int i = 0; i < kWiersze; ++i) {
                const QString id = QString("D%1-%2").arg(f).arg(i);
                docs += "<Document><Id>" + id + "</Id><Type>" + (i % 2 ? "PW" : "RW") + "</Type><Number>N-" + id +
                        "</Number><CreateDate>" + d.toString("yyyy-MM-dd") +
                        "T08:00:00</CreateDate><Group>PRO</Group><FixedValue>" + QString::number(i + 1) +
                        ".75</FixedValue><Description>Wyrób " + id + "</Description></Document>";
                // Rows 0, 3, 6 and 9 go into zone 1 and the rest into zone 0.
                strefy << id + "," + (i % 3 ? "0" : "1");
            }
            Write(w.folder + "/" + nazwa, {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
                                           "<Documents>" + docs + "</Documents>"});
            // The zone file shares the XML file's base name, in the csv folder.
            Write(w.csv + "/" + QFileInfo(nazwa).completeBaseName() + ".csv", strefy);
            w.dekrety[nazwa] = {{nazwa, kWiersze}};
        }
    }
    return w;
}

class DekretKill : public ::testing::TestWithParam<Point> {};

TEST_P(DekretKill, EveryPostingTheLogCallsSavedIsWhole)
{
    const Point pt = GetParam();
    const QString kind = QString::fromLatin1(pt.kind);
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    erp::SeedDemoPostings(company);
    const Wejscie w = Przygotuj(kind, data.path());

    {
        // The raw connection reads the year and journal ids, closes before the child runs and
        // reopens only after the kill.
        killtest::RawDb db(company.companyPath);
        ASSERT_TRUE(db.Open());
        const QString oob = db.Scalar("select max(OOb_OObID) from OkresyObrach").toString();
        const QString dzi = db.Scalar("select Dzi_DziId from Dzienniki where Dzi_Symbol = 'INNE'").toString();
        db.Close();

        const QString child = QString(QZ_BINARY_DIR) + "/tests/cash/kill/dekret_kill_child";
        const QString childData = data.path() + "/child";
        // The child gets the data folder, connection, operator, journal and year ids, the kind and
        // the input folder; the XML kind also gets the zone folder.
        QStringList args = {childData, company.companyConnStr, company.operatorCode, dzi, oob, kind, w.folder};
        if (kind == "xml")
            args << w.csv;
        const killtest::Result r =
            killtest::RunAndKill(child, args, childData + "/log", "Zapisano dekret: ", pt.after);
        ASSERT_TRUE(r.started);
        // If the child finished before the kill point the scenario proves nothing, so the test
        // stops and prints the log.
        ASSERT_TRUE(r.killed) << "the import ended before the kill point: " << r.exitCode << "\n"
                              << r.log.join("\n").toStdString();

        ASSERT_TRUE(db.Open());
        const QStringList saved = killtest::After(r.log, "Zapisano dekret: ");
        EXPECT_GE(saved.size(), pt.after);
        auto lines = [&](const QString& dokument) {
            return db.Scalar("select count(*) from DekretyElem e join DekretyNag n on n.DeN_DeNId = e.DeE_DeNId"
                          " where n.DeN_Dokument = ?",
                          {dokument})
                .toInt();
        };
        // Forward check: every name the log calls saved has each of its documents exactly once,
        // with the expected number of lines.
        for (const QString& s : saved) {
            ASSERT_TRUE(w.dekrety.contains(s)) << s.toStdString();
            for (const auto& [dokument, n] : w.dekrety[s]) {
                EXPECT_EQ(db.Scalar("select count(*) from DekretyNag where DeN_Dokument = ?", {dokument}).toInt(), 1)
                    << s.toStdString() << ": " << dokument.toStdString();
                EXPECT_EQ(lines(dokument), n) << s.toStdString() << ": " << dokument.toStdString();
            }
        }
        // The other way round: whatever is in the database is whole, and at
        // most the one file whose commit the kill cut off from its log line
        // is there without being named.
        QHash<QString, int> oczekiwane;
        // Flattens the expected documents so any header found in the database can be looked up by
        // name.
        for (const auto& docs : w.dekrety)
            for (const auto& [dokument, n] : docs)
                oczekiwane[dokument] = n;
        QSqlQuery q(db.Db());
        // The subquery counts lines per header, so a header with no lines yields 0 and fails the
        // count check.
        ASSERT_TRUE(q.exec("select n.DeN_Dokument, (select count(*) from DekretyElem e where e.DeE_DeNId = n.DeN_DeNId)"
                           " from DekretyNag n"));
        int postings = 0;
        while (q.next()) {
            ++postings;
            const QString dokument = q.value(0).toString();
            ASSERT_TRUE(oczekiwane.contains(dokument)) << dokument.toStdString();
            EXPECT_EQ(q.value(1).toInt(), oczekiwane[dokument]) << dokument.toStdString();
        }
        // named counts the documents the log accounts for; for TXT one log name stands for
        // kWiersze documents.
        int named = 0;
        for (const QString& s : saved)
            named += int(w.dekrety[s].size());
        EXPECT_GE(postings, named);
        // Allows at most one file's documents beyond those named: kWiersze documents for a TXT
        // file, one posting for the other kinds.
        EXPECT_LE(postings, named + (kind == "txt" ? kWiersze : 1));
        killtest::ExpectIntact(db);

        if (kind == "xml") {
            // The folder run again to its end: a file whose move the kill cut
            // off is recognised by its record, every file is posted once.
            q = QSqlQuery();
            db.Close();
            // The rerun must end on its own (killed false) after posting what is left.
            const killtest::Result again = killtest::RunAndKill(child, args, childData + "/log", "", 0);
            ASSERT_TRUE(again.started);
            EXPECT_FALSE(again.killed);
            ASSERT_TRUE(db.Open());
            // kPliki headers with kPliki distinct names: every file posted once, none a second
            // time after the rerun.
            EXPECT_EQ(db.Scalar("select count(*) from DekretyNag").toInt(), kPliki);
            EXPECT_EQ(db.Scalar("select count(distinct DeN_Dokument) from DekretyNag").toInt(), kPliki);
            // An empty input folder shows that every file was moved out after posting.
            EXPECT_TRUE(QDir(w.folder).entryList({"*.xml"}, QDir::Files).isEmpty());
        }
    }
}

// Names each instance like "xml_8", so a failing scenario can be found in the output.
std::string PointName(const ::testing::TestParamInfo<Point>& i)
{
    return std::string(i.param.kind) + "_" + std::to_string(i.param.after);
}

// Kill points at the first saved posting and deeper into the run, for each of the four kinds.
INSTANTIATE_TEST_SUITE_P(Moments, DekretKill,
                         ::testing::Values(Point{"cl", 1}, Point{"cl", 7}, Point{"cl", 30}, Point{"gl", 1},
                                           Point{"gl", 12}, Point{"gl", 35}, Point{"txt", 1}, Point{"txt", 5},
                                           Point{"txt", 25}, Point{"xml", 1}, Point{"xml", 8}, Point{"xml", 30}),
                         PointName);

}  // namespace
