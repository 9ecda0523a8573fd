// The MT940 reader against an independent one (mt940js, pinned under
// tests/oracle/mt940js): dates, signed amounts, type codes, references and
// SIMP ids of every operation, and the balances, for the fixtures and for
// generated statements with many operations.
#include "cash/bank/razoziz.h"
#include "core/codepages.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds the path from the source root that the build defines, so the tests find the independent
// reader whatever the working directory is.
QString OracleDir()
{
    return QString(QZ_SOURCE_DIR) + "/tests/oracle/mt940js";
}

// Looks for the Node.js executable on the PATH under either usual name; an empty string means none
// was found, and SetUp turns that into a skip.
QString Node()
{
    for (const char* n : {"node", "nodejs"}) {
        const QString p = QStandardPaths::findExecutable(n);
        if (!p.isEmpty())
            return p;
    }
    return QString();
}

// Writes the bytes to a file in tmp, runs dump.js on it and parses each non-blank stdout line as
// one JSON object. Compare walks the list in order: for each statement, one object per operation
// and then one object with the balances. A failed write, a run longer than 60 s or a non-zero exit
// is only an expectation failure, so the caller still gets whatever output came back.
QList<QJsonObject> Oracle(const QByteArray& bytes, const QString& tmp)
{
    const QString f = tmp + "/oracle.sta";
    QFile out(f);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    QProcess p;
    p.start(Node(), {OracleDir() + "/dump.js", f});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QJsonObject> r;
    // Splitting on '\n' leaves a trailing empty piece and any blank lines; skipping them keeps
    // exactly one record per entry of r.
    for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
        if (!l.trimmed().isEmpty())
            r << QJsonDocument::fromJson(l).object();
    return r;
}

// Reads the bytes with the reader under test, using the given variant, and compares every
// operation and balance with the oracle's records in step, with at as the cursor into the oracle
// list.
void Compare(const QByteArray& bytes, const TMt940Wariant& w, const QString& what)
{
    SCOPED_TRACE(what.toStdString());
    // The temporary directory lives until Compare returns, so the oracle's input file is removed
    // with it.
    QTemporaryDir tmp;
    TRaZozIz e;
    e.Lista = TRaZozIz::WczytajMt940(bytes);
    ASSERT_TRUE(e.CzytajMt940(w));
    // Only the copy passed to the oracle loses the 0xFF bytes; the reader under test reads the
    // original bytes.
    QByteArray plain = bytes;
    plain.replace(char(0xFF), QByteArray());  // PKO BP's thousands mark, which mt940js does not read
    const QList<QJsonObject> o = Oracle(plain, tmp.path());
    // Each statement: its operations, then its balances.
    qsizetype at = 0;
    for (const TmtWyciag& s : e.Wyciagi) {
        EXPECT_TRUE(TRaZozIz::BladWyciagu(s).isEmpty()) << TRaZozIz::BladWyciagu(s).toStdString();
        // This check is fatal so the indexing below never runs past the list: a statement of n
        // operations needs n + 1 records from at onward.
        ASSERT_GE(o.size(), at + s.Operacje.size() + 1);
        // Accumulates the signed amounts so the last check can confirm that the opening balance
        // plus the movements gives the closing one.
        double suma = 0;
        for (int i = 0; i < s.Operacje.size(); ++i) {
            const TmtOperacja& op = s.Operacje[i];
            const QJsonObject& t = o[at + i];
            EXPECT_EQ(op.data_waluty.toString("yyyy-MM-dd"), t["date"].toString()) << i;
            // mt940js puts the entry day into the value date's year even across the
            // year end (31 December valued, 2 January booked); the reader moves it.
            QDate entry = QDate::fromString(t["entryDate"].toString(), "yyyy-MM-dd");
            const QDate value = QDate::fromString(t["date"].toString(), "yyyy-MM-dd");
            // 183 days is about half a year. A value date of 2024-12-31 with the entry read as
            // 2024-01-02 gives -364 days, so the entry becomes 2025-01-02. A value date of
            // 2025-01-02 with the entry read as 2025-12-31 gives +363 days, so the entry goes back
            // to 2024.
            if (value.daysTo(entry) < -183)
                entry = entry.addYears(1);
            else if (value.daysTo(entry) > 183)
                entry = entry.addYears(-1);
            EXPECT_EQ(op.data_ksiegowania, entry) << i;
            EXPECT_NEAR(op.kwota_transakcji, t["amount"].toDouble(), 0.00001) << i;
            // The oracle's type string carries the variant's marker in front of the code, so the
            // marker is prepended before comparing.
            EXPECT_EQ(QString(w.znacznikTypu) + op.kod_operacji, t["type"].toString()) << i;
            const TmtLines l86 = op.Linie86();
            // Operations whose last :86: line has a subfield 63 containing "SWRK " are not
            // compared on reference and SIMP id; all their other fields still are.
            const bool swrk = !l86.isEmpty() && GetMtSubfield(l86.last(), "63").contains("SWRK ");
            if (!swrk) {
                EXPECT_EQ(op.numer_id_transakcji, t["reference"].toString()) << i;
                EXPECT_EQ(op.id_simp, t["bankReference"].toString()) << i;
            }
            suma += op.kwota_transakcji;
        }
        // The record right after a statement's operations holds its opening and closing balances.
        const QJsonObject b = o[at + s.Operacje.size()];
        EXPECT_NEAR(s.saldo_poczatkowe, b["opening"].toDouble(), 0.005);
        EXPECT_NEAR(s.saldo_koncowe, b["closing"].toDouble(), 0.005);
        // Ties the operations to the balances: their sum must equal closing minus opening to
        // within half a grosz.
        EXPECT_NEAR(suma, b["closing"].toDouble() - b["opening"].toDouble(), 0.005);
        // Steps past the statement's operations and its one balances record.
        at += s.Operacje.size() + 1;
    }
    // Every oracle record must be used: a statement the reader under test missed would leave
    // records over.
    EXPECT_EQ(at, o.size());
}

// Builds one statement of n operations from a fixed seed, so each run gives the same bytes. Value
// dates start on 1 December 2024 and move on by 0 or 1 day per operation, so both calls below
// cross into 2025. Booking dates fall 0 to 2 days after the value date, which can also cross the
// year end.
QByteArray Generated(int n, bool pko, quint32 seed)
{
    QRandomGenerator rnd(seed);
    QStringList l = {":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00099", ":60F:C241201PLN10000,00"};
    // Whole grosze in an integer keep the closing line free of float rounding; 1000000 grosze is
    // the opening 10000,00.
    qint64 saldo = 1000000;  // grosze
    QDate d(2024, 12, 1);
    for (int i = 0; i < n; ++i) {
        d = d.addDays(rnd.bounded(2));
        const QDate entry = d.addDays(rnd.bounded(3));
        // bounded(500000) gives 0 to 499999, so amounts run from 1 grosz to 5000,00.
        const qint64 gr = 1 + rnd.bounded(500000);
        const bool credit = rnd.bounded(2);
        saldo += credit ? gr : -gr;
        // Writes grosze with a decimal comma: 12345 becomes "123,45" and 7 becomes "0,07".
        const QString amount = QString::number(gr / 100) + "," + QString::number(gr % 100).rightJustified(2, u'0');
        const QString kod = QStringList{"034", "020", "059", "073"}[rnd.bounded(4)];
        QString line = ":61:" + d.toString("yyMMdd") + entry.toString("MMdd") + (credit ? "C" : "D") + amount +
                       (pko ? "N" : "S") + kod + "REF" + QString::number(i);
        // About half the operations get a //SIMP reference, so both the case with one and the case
        // without are compared.
        if (rnd.bounded(2))
            line += "//SIMP" + QString::number(rnd.bounded(100000));
        l << line << ":86:" + kod + "~20Tytuł operacji " + QString::number(i) + "~32Kontrahent Łódź";
    }
    // The sign goes into the D/C mark, so the amount itself is written as an absolute value.
    const qint64 abs = saldo < 0 ? -saldo : saldo;
    l << ":62F:" + QString(saldo < 0 ? "D" : "C") + d.toString("yyMMdd") + "PLN" + QString::number(abs / 100) + "," +
             QString::number(abs % 100).rightJustified(2, u'0');
    // The text is encoded as Windows-1250 and then converted to CP852, so the Polish letters reach
    // both readers in that code page.
    return ConvertPolishChars(EncodeCodePage(l.join("\r\n") + "\r\n", RowWindows1250), RowWindows1250, RowCP852);
}

// Skips every test when Node.js or the installed package is missing, so the suite still passes
// where the npm install was not run.
class Mt940Oracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Node().isEmpty() || !QFile::exists(OracleDir() + "/node_modules/mt940js/package.json"))
            GTEST_SKIP() << "mt940js not installed (npm ci --prefix tests/oracle/mt940js)";
    }
    TempDataDir data;
};

TEST_F(Mt940Oracle, Fixtures)
{
    // Each fixture file is paired with the variant that reads it.
    for (const auto& [name, w] : {std::pair<QString, const TMt940Wariant*>{"ing_mt940.sta", &WariantING()},
                                  std::pair<QString, const TMt940Wariant*>{"pko_mt940.sta", &WariantPKOBP()}}) {
        QFile f(FixturePath("cash/" + name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        Compare(f.readAll(), *w, name);
    }
}

TEST_F(Mt940Oracle, GeneratedStatementsOverTheYearEnd)
{
    // Two sizes and two seeds give one independent statement per variant, each crossing the year
    // end.
    Compare(Generated(600, false, 7), WariantING(), "ING 600");
    Compare(Generated(300, true, 11), WariantPKOBP(), "PKO BP 300");
}

// Several statements in one file, reversals (RC, RD) and a funds code
// letter before the amount: read alike by both readers.
TEST_F(Mt940Oracle, SeveralStatementsAndReversals)
{
    // The second statement opens with the first one's closing balance. The reversals are signed
    // like this: 100 + 50 − 20 = 130, then 130 + 5,50 − 35,50 = 100.
    const QStringList l = {
        ":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00001", ":60F:C250301PLN100,00",
        ":61:2503030303CN50,00S034REF1", ":86:034~20Wpłata",
        ":61:2503040304RC20,00S034REF2", ":86:034~20Storno wpłaty",
        ":62F:C250304PLN130,00",
        ":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00002", ":60F:C250304PLN130,00",
        ":61:2503050305RDN5,50S020REF3", ":86:020~20Storno obciążenia",
        ":61:2503050305D35,50S020REF4", ":86:020~20Opłata",
        ":62F:C250305PLN100,00"};
    Compare(ConvertPolishChars(EncodeCodePage(l.join("\r\n") + "\r\n", RowWindows1250), RowWindows1250, RowCP852),
            WariantING(), "dwa wyciągi");
}

// Statements in SWIFT envelopes ("{1:...}{2:...}{4:" to "-}"), one of them
// holding an ING operation of type 940 before its end: the reader reads past
// the framing and reads every operation, as the independent reader does.
TEST_F(Mt940Oracle, SwiftEnvelopesAndTypeNineForty)
{
    // The same opener goes before each statement, and each statement ends with its own "-}".
    const QString koperta = "{1:F01INGBPLPWAXXX0000000000}{2:I940INGBPLPWXXXXN}{4:";
    // The balances run 1000 + 60 + 0 + 70 = 1130, then 1130 − 30 = 1100. The type 940 line has a
    // zero amount and does not move them, so only the cursor in Compare shows whether it was read
    // as an operation.
    const QStringList l = {
        koperta, ":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00001", ":60F:C250301PLN1000,00",
        ":61:2503030303C60,00S034REF1", ":86:034~20Wpłata",
        ":61:2503040304C0,00S940REF2", ":86:940~20Informacja",
        ":61:2503050305C70,00S034REF3", ":86:034~20Wpłata",
        ":62F:C250305PLN1130,00", "-}",
        koperta, ":20:MT940", ":25:/PL12114020040000310276543210", ":28C:00002", ":60F:C250305PLN1130,00",
        ":61:2503060306D30,00S020REF4", ":86:020~20Opłata",
        ":62F:C250306PLN1100,00", "-}"};
    Compare(ConvertPolishChars(EncodeCodePage(l.join("\r\n") + "\r\n", RowWindows1250), RowWindows1250, RowCP852),
            WariantING(), "koperty SWIFT");
}

}  // namespace
