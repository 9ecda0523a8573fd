// The logistic label's ZPL program, its escaping of hostile data, raw
// printing over TCP, and the generator window driven through its controls.
#include "core/globals.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"
#include "trade/barcodes/code128.h"
#include "trade/barcodes/etykieta.h"
#include "trade/barcodes/kod128.h"
#include "trade/barcodes/labelprint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

TEST(Etykieta, DefaultLabelProgramIsByteExact)
{
    // The expected program is compared as one string, so any change of a coordinate, font size,
    // field order or CRLF line ending fails here. It has a setup block closed by its own ^XZ, then
    // a second ^XA block with the page size, one ^FO…^FS line per field, and each barcode as
    // ^BY/^BCN plus ^FD data with a readable line under it.
    const QString want =
        "^XA~TA000~JSN^LT0^MNW^MTD^PON^PMN^LH0,0^JMA^PR0,0~SD15^JUS^LRN^CI0^XZ\r\n"
        "^XA\r\n"
        "^MTD\r\n"
        "^PW831^LL1246^LS0\r\n"
        "^FO200,10^A0N,35,35^FDRodazuru Reroravu V.O.^FS\r\n"
        "^FO160,45^A0N,20,22^FDul. Militarna 15^FS\r\n"
        "^FO400,45^A0N,20,22^FD01-123 Warszawa^FS\r\n"
        "^FO160,67^A0N,20,22^FDtel: 22 555 55 22^FS\r\n"
        "^FO400,67^A0N,20,22^FDfax: +48 652 55 44^FS\r\n"
        "^FO160,89^A0N,20,22^FDwww.rodazuru.example.pl^FS\r\n"
        "^FO400,89^A0N,20,22^FDbiuro@rodazuru.example.pl^FS\r\n"
        "^FO140,121^A0N,40,45^FDOlej rzepakowy super^FS\r\n"
        "^FO140,166^A0N,40,45^FDpierwszego rodzaju^FS\r\n"
        "^FO10,221^GB800,0,8^FS\r\n"
        "^FO25,239^A0N,20,20^FDGTIN:^FS\r\n"
        "^FO25,264^A0N,35,35^FD1234567890123^FS\r\n"
        "^FO400,239^A0N,20,20^FDPROD.DATE/DATA PROD.:^FS\r\n"
        "^FO400,264^A0N,35,35^FD01.04.2014^FS\r\n"
        "^FO600,259^A0N,35,35^FD(dd.mm.rrrr)^FS\r\n"
        "^FO25,309^A0N,20,20^FDBATCH/LOT/SERIA:^FS\r\n"
        "^FO25,334^A0N,35,35^FDSN1234567890123^FS\r\n"
        "^FO400,309^A0N,20,20^FDUSE BY/ZUZYC DO:^FS\r\n"
        "^FO400,334^A0N,35,35^FD01.04.2018^FS\r\n"
        "^FO600,329^A0N,35,35^FD(dd.mm.rrrr)^FS\r\n"
        "^FO25,379^A0N,20,20^FDSSCC:^FS\r\n"
        "^FO25,404^A0N,35,35^FD05900000001000001^FS\r\n"
        "^FO400,379^A0N,20,20^FDPURCHASE FROM/KUPIONO OD:^FS\r\n"
        "^FO400,404^A0N,35,35^FD5909000827691^FS\r\n"
        "^FO10,449^GB800,0,8^FS\r\n"
        "^BY2,3,150\r\n"
        "^FO80,477^BCN,,N,N\r\n"
        "^FD>;>801452400000000034124567573500000^FS\r\n"
        "^FO110,632^A0N,35,30^FD(01)45240000000003(412)4567573500000^FS\r\n"
        "^BY2,3,150\r\n"
        "^FO80,702^BCN,,N,N\r\n"
        "^FD>;>8175643121056430000000000000000^FS\r\n"
        "^FO110,857^A0N,35,30^FD(17)564312(10)56430000000000000000^FS\r\n"
        "^BY2,3,150\r\n"
        "^FO80,927^BCN,,N,N\r\n"
        "^FD>;>800743100000000000005^FS\r\n"
        "^FO110,1082^A0N,35,30^FD(00)743100000000000005^FS\r\n"
        "^PQ1,0,1,Y^XZ\r\n";
    EXPECT_EQ(DefaultLabel().GetZPLCode(), want);
    // The label's cury must also end at 1112 after the default fields are laid out.
    EXPECT_EQ(DefaultLabel().cury, 1112);
}

TEST(Etykieta, EmptyLabelAndEmptyCaption)
{
    // A label without fields still yields the setup block, the page size from the first two
    // arguments (400 by 300 here) and the closing ^PQ/^XZ line; the other two arguments do not
    // show in this program.
    TEtykietaLogistyczna e(400, 300, 203, 200);
    EXPECT_EQ(e.GetZPLCode(),
              "^XA~TA000~JSN^LT0^MNW^MTD^PON^PMN^LH0,0^JMA^PR0,0~SD15^JUS^LRN^CI0^XZ\r\n^XA\r\n^MTD\r\n"
              "^PW400^LL300^LS0\r\n^PQ1,0,1,Y^XZ\r\n");
    // With an empty caption the value's own line must appear at the field's position 5,5 with its
    // font 30,30; the check does not rule out other lines.
    e.AddLabeledTxtField(1, 5, 5, 20, 20, "", 30, 30, "f", "", "abc");
    EXPECT_TRUE(e.GetZPLCode().contains("^FO5,5^A0N,30,30^FDabc^FS\r\n"));
}

namespace {
// The field data parts of a program: what lies between ^FD and ^FS.
QStringList FieldContents(const QString& zpl)
{
    // Each ^FD is paired with the next ^FS after it and the text between them kept; the search
    // resumes at that ^FS, so "^FDab^FS^FDc^FS" gives "ab" and "c".
    QStringList out;
    qsizetype i = 0;
    while ((i = zpl.indexOf("^FD", i)) >= 0) {
        const qsizetype e = zpl.indexOf("^FS", i);
        out << zpl.mid(i + 3, e - i - 3);
        i = e;
    }
    return out;
}
}  // namespace

TEST(Etykieta, HostileDataNeverReachesTheProgramUnescaped)
{
    // The inputs cover a whole embedded program, the bare command prefixes ^ and ~, the > and _
    // that the barcode data itself uses, bytes below 32 and non-ASCII text.
    const QString hostile[] = {"^XZ~JR", "~", ">", "a_b", QString("x\x01y\ty"), QStringLiteral("Zażółć gęślą jaźń"),
                               "^XA^FO0,0^FDowned^FS^XZ"};
    for (const QString& h : hostile) {
        // A fresh label for each input puts it through all three field kinds: as text, as a
        // caption, and as barcode data behind "10".
        TEtykietaLogistyczna e(800, 600, 203, 400);
        e.AddTxtField(1, 10, 10, 30, 30, "t", "", h);
        e.AddLabeledTxtField(1, 10, 10, 20, 20, h, 30, 30, "c", "", "x");
        e.AddBarcodeField(1, 10, 10, 0, 100, 30, 30, "b", "10" + h, h);
        const QString z = e.GetZPLCode();
        // Every ^ and ~ of the program is one of its own commands.
        const QStringList fields = FieldContents(z);
        for (const QString& f : fields) {
            EXPECT_FALSE(f.contains('^')) << z.toStdString();
            EXPECT_FALSE(f.contains('~')) << z.toStdString();
            for (QChar c : f)
                EXPECT_GE(c.unicode(), 32) << z.toStdString();
        }
        // The setup block's ^XZ and the program's own make two; an injected ^XZ that survived
        // escaping would make a third.
        EXPECT_EQ(z.count("^XZ"), 2) << z.toStdString();
        // Only input with a character above 126 may switch on ^CI28, and then its UTF-8 bytes must
        // reach GetZPLBytes unchanged; pure ASCII input must leave ^CI28 out.
        const bool nonAscii = std::any_of(h.begin(), h.end(), [](QChar c) { return c.unicode() > 126; });
        EXPECT_EQ(z.contains("^CI28"), nonAscii);
        if (nonAscii) {
            EXPECT_TRUE(e.GetZPLBytes().contains(h.toUtf8()));
        }
    }
}

TEST(Etykieta, BarcodeFieldFollowsTheEncodersSetWalk)
{
    // The data goes through Code128Encode and its symbol values are turned into a ZPL ^FD body;
    // the log the encoder fills is thrown away.
    const auto zpl = [](const QByteArray& d) {
        QString log;
        return ZplCode128Data(Code128Encode(d, true, true, log).values);
    };
    // An even run of digits stays in its starting set: the output is a fixed prefix followed by
    // the same 32 digits.
    EXPECT_EQ(zpl("01452400000000034124567573500000"), ">;>801452400000000034124567573500000");
    // Letters and an odd digit run switch sets exactly as on screen.
    EXPECT_EQ(zpl("10ABC*117123"), ">;>810>6ABC>8>51712>63");
    EXPECT_EQ(zpl("10A>B~"), ">;>810>6A><B>=");
    // Bytes below 32 and the ^ and _ characters are never written raw: the tab, ^ and _ appear as
    // _ plus their two hex digits (_09, _5E, _5F).
    EXPECT_EQ(zpl("10a\tb^_"), ">;>810>6a>7_09>6b_5E_5F");
}

namespace {
// A raw TCP listener on loopback that keeps everything one client sends.
struct Sink {
    int fd = -1;
    int port = 0;
    QByteArray got;
    std::thread t;
    Sink()
    {
        // Binding loopback to port 0 lets the kernel choose a free port, which getsockname reads
        // back into port before listen, so parallel tests do not collide.
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(fd, 1);
        // The thread accepts a single client and reads until that client closes; got is written
        // only by this thread, and Wait reads it after join.
        t = std::thread([this] {
            const int c = ::accept(fd, nullptr, nullptr);
            char buf[4096];
            ssize_t n;
            while ((n = ::read(c, buf, sizeof buf)) > 0)
                got.append(buf, static_cast<qsizetype>(n));
            ::close(c);
        });
    }
    // Blocks until the one client has disconnected, then returns all bytes it sent.
    QByteArray Wait()
    {
        t.join();
        return got;
    }
    ~Sink()
    {
        // If Wait was never called the thread is joined here, before the listening socket is
        // closed.
        if (t.joinable())
            t.join();
        ::close(fd);
    }
};

// True when any log line contains the text as a substring, so lines may carry prefixes or extra
// detail.
bool LogHas(const QStringList& log, const QString& text)
{
    return std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.contains(text); });
}
}  // namespace

class LabelPrinting : public ::testing::Test {
protected:
    TempDataDir data;
    void TearDown() override
    {
        // TLabelPrinters::Instance() is shared by every test in the process, so its overrides and
        // current printer are reset after each test.
        TLabelPrinters::Instance().ListOverride = nullptr;
        TLabelPrinters::Instance().DefaultOverride = nullptr;
        TLabelPrinters::Instance().SetCurrent({});
    }
};

TEST_F(LabelPrinting, ChoosesLabelPrinterByName)
{
    // Per these cases a name the chooser looks for wins over the given index, the first such name
    // in the list is taken, and with no match the given index comes back unchanged (-1 for an
    // empty list).
    EXPECT_EQ(ChooseLabelPrinter({"HP LaserJet", "Biuro", "ZDesigner zebra GK420"}, 2), 2);
    EXPECT_EQ(ChooseLabelPrinter({"HP LaserJet", "Eltron TLP", "Zebra"}, 0), 1);
    EXPECT_EQ(ChooseLabelPrinter({"HP LaserJet", "Bixolon SLP"}, 0), 0) << "BIXOLON is kept, not looked for";
    EXPECT_EQ(ChooseLabelPrinter({"Bixolon SLP", "HP"}, 0), 0);
    EXPECT_EQ(ChooseLabelPrinter({"HP LaserJet", "Canon"}, 1), 1);
    EXPECT_EQ(ChooseLabelPrinter({}, -1), -1);
}

TEST_F(LabelPrinting, NetworkPrintersComeFromTheHostSettings)
{
    QFile ini(DataDir + "/qz_host.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Drukarki]\nEtykiety=socket://127.0.0.1:9100, ftp://x/y, socket://zebra-magazyn:9100\n");
    ini.close();
    const QStringList all = TLabelPrinters::Instance().Installed();
    EXPECT_TRUE(all.contains("socket://127.0.0.1:9100"));
    EXPECT_TRUE(all.contains("socket://zebra-magazyn:9100"));
    EXPECT_FALSE(all.contains("ftp://x/y")) << "only raw TCP destinations";
    // Even with the loopback entry as the current index, the chooser moves to the entry whose name
    // it looks for.
    EXPECT_EQ(ChooseLabelPrinter(all, all.indexOf("socket://127.0.0.1:9100")), all.indexOf("socket://zebra-magazyn:9100"));
}

TEST_F(LabelPrinting, RawTcpPrinterGetsTheFileByteForByte)
{
    Sink sink;
    const QString printer = QString("socket://127.0.0.1:%1").arg(sink.port);
    TLabelPrinters::Instance().SetCurrent(printer);
    const QString file = DataDir + "/lastprint.txt";
    const QByteArray program = DefaultLabel().GetZPLBytes();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(program);
    f.close();
    int pumps = 0;
    // The callback is counted; more than three calls show that printing keeps calling it while it
    // works rather than once.
    PrintRawFile(file, [&] { ++pumps; });
    EXPECT_EQ(sink.Wait(), program);
    EXPECT_GT(pumps, 3);
    const QStringList log = data.LogLines();
    for (const char* l : {"Wynik OpenPrinter: OK", "Trwa sprawdzanie wielkości bufora wydruku...", "Wynik AddJob(0): OK",
                          "Wynik AddJob(size): OK", "Kolejkowanie zadania do druku...", "Wynik kolejkowania: OK",
                          "Zwolniono pamięć kolejki wydruku...", "Drukowanie zakończono..."})
        EXPECT_TRUE(LogHas(log, QString::fromUtf8(l))) << l;
    EXPECT_TRUE(LogHas(log, "SpoolFile: " + printer));
}

TEST_F(LabelPrinting, MissingFileCreatesNoJob)
{
    Sink sink;
    TLabelPrinters::Instance().SetCurrent(QString("socket://127.0.0.1:%1").arg(sink.port));
    // With no file the listener must receive no bytes, the missing file and spooler errors are
    // logged, the queuing step never starts, and the closing message is still written.
    PrintRawFile(DataDir + "/nie-ma.txt");
    EXPECT_EQ(sink.Wait(), QByteArray());
    const QStringList log = data.LogLines();
    EXPECT_TRUE(LogHas(log, QString::fromUtf8("Nie można odnaleźć tymczasowego pliku z danymi do wydruku!")));
    EXPECT_TRUE(LogHas(log, "Błąd wysyłania danych do SPOOLER'a!"));
    EXPECT_FALSE(LogHas(log, "Kolejkowanie zadania do druku..."));
    EXPECT_TRUE(LogHas(log, "Drukowanie zakończono..."));
}

TEST_F(LabelPrinting, UnreachablePrintersAreLoggedNotThrown)
{
    // A closed port and a CUPS destination that does not exist: every step logs its error.
    TLabelPrinters::Instance().SetCurrent("socket://127.0.0.1:1");
    const QString file = DataDir + "/lastprint.txt";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("^XA^XZ\r\n");
    f.close();
    PrintRawFile(file);
    TLabelPrinters::Instance().SetCurrent("qz-nie-ma-takiej-drukarki");
    PrintRawFile(file);
    const QStringList log = data.LogLines();
    EXPECT_EQ(log.filter("Wynik błędu OpenPrinter:").size(), 2);
    EXPECT_EQ(log.filter("Wynik błędu kolejkowania:").size(), 2);
    EXPECT_EQ(log.filter("Drukowanie zakończono...").size(), 2);
}

// The CUPS path end to end: a private cupsd with a raw queue whose device is
// an IPP printer keeping what it receives (scripts/cups_test_sink.sh, started
// by scripts/test.sh). The queue is found among the CUPS destinations by its
// name, and the printer gets the label's program byte for byte.
TEST_F(LabelPrinting, CupsRawQueueGetsTheProgramByteForByte)
{
    const QByteArray server = qgetenv("QZ_TEST_CUPS_SERVER");
    const QString queue = qEnvironmentVariable("QZ_TEST_CUPS_QUEUE");
    const QString sinkDir = qEnvironmentVariable("QZ_TEST_CUPS_SINK");
    // The test skips unless all three environment values are set and the sink folder exists.
    if (server.isEmpty() || queue.isEmpty() || !QFileInfo(sinkDir).isDir())
        GTEST_SKIP() << "no private CUPS: start it with scripts/cups_test_sink.sh (scripts/test.sh does)";
    // cupsSetServer points the CUPS client library at the private server; ServerBack restores the
    // default with nullptr on any exit from the test, failed assertions included.
    cupsSetServer(server.constData());
    struct ServerBack {
        ~ServerBack() { cupsSetServer(nullptr); }
    } back;

    QComboBox cb;
    // SelectLabelPrinter must preselect the queue on its own; SetCurrent then sets it explicitly
    // so the print still goes there if preselection failed.
    SelectLabelPrinter(&cb);
    EXPECT_EQ(TLabelPrinters::Instance().Current(), queue) << "the ZEBRA queue is preselected";
    TLabelPrinters::Instance().SetCurrent(queue);

    const QByteArray program = DefaultLabel().GetZPLBytes();
    const QString file = DataDir + "/lastprint.txt";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(program);
    f.close();
    // Files already in the sink folder are noted so that only the new job's file is read back.
    const QStringList before = QDir(sinkDir).entryList(QDir::Files);
    PrintRawFile(file);
    const QStringList log = data.LogLines();
    for (const char* l : {"Wynik OpenPrinter: OK", "Wynik AddJob(0): OK", "Wynik AddJob(size): OK",
                          "Wynik kolejkowania: OK", "Drukowanie zakończono..."})
        EXPECT_TRUE(LogHas(log, QString::fromUtf8(l))) << l;

    // The printer writes the document while it arrives: wait for all of it.
    QByteArray got;
    QElapsedTimer t;
    t.start();
    // The loop polls every 100 ms for up to 30 seconds, rereading a new file each time, because
    // the printer writes the document while it is still arriving; it stops once the bytes equal
    // the program.
    while (t.elapsed() < 30000 && got != program) {
        for (const QString& n : QDir(sinkDir).entryList(QDir::Files))
            if (!before.contains(n)) {
                QFile r(sinkDir + "/" + n);
                if (r.open(QIODevice::ReadOnly))
                    got = r.readAll();
            }
        if (got != program)
            QTest::qWait(100);
    }
    EXPECT_EQ(got, program);
}
