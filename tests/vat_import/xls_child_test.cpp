// The worksheet reader's child process: a workbook that breaks the reading
// library, a child that dies or hangs up midway, and a stream that is not what
// the child writes all end as a Polish QzError in the parent, never as a crash
// of the program; a table given up early leaves no child behind.
#include "core/qzerror.h"
#include "platform/db/filetable.h"
#include "platform/db/xlssheet.h"
#include "tests/testsupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray U32(quint32 v)
{
    return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff) + char((v >> 16) & 0xff) + char(v >> 24);
}

QByteArray Cell(const QByteArray& t)
{
    return U32(quint32(t.size())) + t;
}

// A stream of two columns: header 'O', then the given rows and tail.
QByteArray Stream(quint32 rows, const QByteArray& body)
{
    return "O" + U32(rows) + QByteArray("\x02\x00", 2) + body;
}

int MemFd(const QByteArray& bytes)
{
    const int fd = memfd_create("qz_xls_stream", 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// All rows of a table, or the message of the QzError that stopped it.
QString ReadAll(const std::function<std::unique_ptr<TFileTable>()>& open, QList<QStringList>* rows = nullptr)
{
    try {
        auto t = open();
        QStringList cells;
        while (t->Next(cells))
            if (rows)
                rows->append(cells);
        return QString();
    } catch (const QzError& e) {
        return e.Message();
    }
}

}  // namespace

// FreeXL 1.0.6 reads past a buffer on this file (inside its character
// conversion; AddressSanitizer reports it in the child, which then ends with
// the sanitizer's exit code). Either way the caller gets an error.
TEST(XlsChild, MalformedWorkbookGivesAnErrorNotACrash)
{
    const QString file = FixturePath("vat_import/crashes/freexl-iconv-overread.xls");
    for (bool header : {false, true}) {
        const QString msg = ReadAll([&] { return TFileTable::OpenXls(file, "[Arkusz1$]", header); });
        EXPECT_TRUE(msg.startsWith("Nie można otworzyć skoroszytu") || msg.startsWith("Nie można odczytać arkusza"))
            << msg.toStdString();
        EXPECT_TRUE(msg.contains("freexl-iconv-overread.xls")) << msg.toStdString();
    }
}

// A child that dies midway (here killed after half a row): the rows so far
// are not taken for the whole sheet; the message names the sheet, the file
// and the signal.
TEST(XlsChild, ChildDyingMidwayIsReportedInPolish)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(p[0]);
        const QByteArray part = Stream(3, "R" + Cell("a") + Cell("b") + "R" + Cell("c"));
        if (write(p[1], part.constData(), size_t(part.size())) != part.size())
            _exit(2);
        kill(getpid(), SIGKILL);
        _exit(3);
    }
    close(p[1]);
    QList<QStringList> rows;
    const QString msg = ReadAll([&] { return xlssheet::ReadStream(p[0], "/tmp/zly.xls", "Arkusz1", false, pid); },
                                &rows);
    EXPECT_EQ(msg, "Nie można odczytać arkusza \"Arkusz1\" ze skoroszytu \"/tmp/zly.xls\": odczyt przerwany "
                   "sygnałem 9 - plik jest uszkodzony");
    EXPECT_EQ(rows, (QList<QStringList>{{"a", "b"}}));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // already reaped
}

// Streams that a sound child never writes: each is refused with the message,
// without reading past what arrived.
TEST(XlsChild, BrokenStreamsAreRefused)
{
    const QString incomplete = "Nie można odczytać arkusza \"A\" ze skoroszytu \"f.xls\": niepełne dane arkusza - "
                               "plik jest uszkodzony";
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"nothing", QByteArray(), incomplete},
        {"unknown tag", "X", incomplete},
        {"cut header", QByteArray("O\x01\x00", 3), incomplete},
        {"no end", Stream(1, "R" + Cell("a") + Cell("b")), incomplete},
        {"cut cell", Stream(1, "R" + Cell("a") + U32(10) + "abc"), incomplete},
        {"cell too long", Stream(1, "R" + Cell("a") + U32(xlssheet::kMaxCellBytes + 1)), incomplete},
        {"more rows than announced", Stream(1, "R" + Cell("a") + Cell("b") + "R" + Cell("c") + Cell("d") + "Z"),
         incomplete},
        {"fewer rows than announced", Stream(2, "R" + Cell("a") + Cell("b") + "Z"), incomplete},
        {"no workbook", "E", "Nie można otworzyć skoroszytu \"f.xls\""},
        {"no sheet", "S", "Skoroszyt \"f.xls\" nie zawiera arkusza \"A\""},
        {"sound", Stream(1, "R" + Cell("a") + Cell("ż") + "Z"), QString()},
    };
    for (const auto& c : cases) {
        const int fd = MemFd(c.bytes);
        QList<QStringList> rows;
        EXPECT_EQ(ReadAll([&] { return xlssheet::ReadStream(fd, "f.xls", "A", false); }, &rows), c.message)
            << c.what;
        if (c.message.isEmpty()) {
            EXPECT_EQ(rows, (QList<QStringList>{{"a", "ż"}})) << c.what;
        }
    }
}

// A table dropped after one row stops its child and reaps it (the child
// would otherwise wait on a full pipe for ever).
TEST(XlsChild, TableDroppedEarlyLeavesNoChild)
{
    {
        auto t = TFileTable::OpenXls(FixturePath("vat_import/xls2vk.xls"), "Arkusz1", false);
        QStringList cells;
        ASSERT_TRUE(t->Next(cells));
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// A cell that repeats the one above it is taken from the row before; every
// cell reads as the sheet has it, whether it repeats, changes to a text of
// the same length, or carries letters outside ASCII.
TEST(XlsChild, RowsReadTheirOwnCellsWhenAColumnRepeats)
{
    const QList<QStringList> sheet = {
        {"PLN", "8"},  {"PLN", "8"},   {"EUR", "9"},  {"EUR", ""}, {"", "9"},       {"zł", "9"},
        {"zł", "8,5"}, {"zł", "8,50"}, {"PL", "8,5"}, {"PLN", "8"}, {"ŻÓŁĆ", "ŻÓŁĆ"}, {"ŻÓŁĆ", "ZOLC"},
    };
    QByteArray body;
    for (const QStringList& r : sheet)
        body += "R" + Cell(r[0].toUtf8()) + Cell(r[1].toUtf8());
    const int fd = MemFd(Stream(quint32(sheet.size()), body + "Z"));
    QList<QStringList> rows;
    EXPECT_EQ(ReadAll([&] { return xlssheet::ReadStream(fd, "f.xls", "A", false); }, &rows), QString());
    EXPECT_EQ(rows, sheet);
}
