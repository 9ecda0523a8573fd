// Every sample job of scripts/demo/ run as a person runs it, without the
// person: "optima-sim print" with the job's arguments on a private bus and
// home, the real program started by the bus, the job's UI script answering
// its windows. A job passes when each of its checks finds in the demo company
// database what its data mean ("SQL => VALUE": the first row, its columns
// joined by "|"), its account ("# account:") is the one the log shows, and
// each file it names was written; a step of the script that cannot be carried
// out fails it. An import (a run whose log holds the account of a run) is run
// again on the same company, where it books nothing and its account says so,
// and twice at once by two sessions on a fresh company, where each record is
// booked once; a job that acts on an open document and adds to it on purpose
// says so ("# repeat: ..."); a job whose import moves its files away names
// where they went and where a person puts them back before the second run
// ("# back: GLOB => PATH", PATH ending in "/" keeps the names), so that the
// second run reads the same bytes again; a job whose repeated runs still show a fault
// of the program names it ("# gap: ...") and its repeated runs are left out
// until it is mended, with the fault printed. A job that reads a PostgreSQL
// database ("# postgres: FILE") gets a fresh database made by FILE on the
// test cluster (scripts/test.sh), named in the job by $FALCON_HOST,
// $FALCON_DB, $FALCON_USER and $FALCON_PASSWORD. One case per file; a file
// marked "# skip:" is reported as skipped with its reason.
#include "tests/host/dbus_bus.h"
#include "tests/mail_crm/smtp_server.h"

#include "common/rozliczenie.h"
#include "core/globals.h"
#include "core/scramble.h"
#include "core/sysutils.h"
#include "platform/erp/demo.h"
#include "platform/db/sqlitecompat.h"

#include <QDBusMetaType>
#include <QDate>
#include <QDir>
#include <cstdio>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>
#include <functional>
#include <QDirIterator>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Company data is the user's alone: every file under `root` (and the folder
// itself) gives nothing to the group or others, whatever umask the programs
// were started under.
void ExpectOwnerOnly(const QString& root)
{
    struct stat st;
    if (::stat(QFile::encodeName(root).constData(), &st) != 0)
        return;
    EXPECT_EQ(st.st_mode & 077, 0u) << root.toStdString() << " " << std::oct << (st.st_mode & 0777);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (::lstat(QFile::encodeName(p).constData(), &st) != 0 || S_ISLNK(st.st_mode) || S_ISSOCK(st.st_mode))
            continue;
        EXPECT_EQ(st.st_mode & 077, 0u) << p.toStdString() << " " << std::oct << (st.st_mode & 0777);
    }
}

// The programs of a job are started under umask 022 (a usual default), which
// they must not follow for what they write.
struct Umask022 {
    mode_t old = ::umask(022);
    ~Umask022() { ::umask(old); }
};

struct DemoJob {
    QString name;  // "20100-8"
    QString path;
    QString title;
    QStringList print;   // arguments of "optima-sim print"
    QStringList checks;  // SQL, one number each
    QStringList files;
    QString skip;
    QString account;  // "przeczytano R, zaksięgowano B, już były J, odrzucono O, zmieniono Z"
    QString repeat;   // why a second run adds again (acts on an open document)
    QString gap;      // what the repeated runs still find wrong in this job
    QStringList back;  // "GLOB => PATH": files the import moved, put back before the second run
    bool smtp = false;  // sends mail: an SMTP server on loopback, $SMTP_PORT
    QString postgres;   // the file (scripts/demo/) that makes the database the job reads
    QString text;  // the whole file
};

// Splits a header's arguments as the shell does for plain words and quoted
// ones ('...' or "..."), without running anything.
QStringList SplitArgs(const QString& line)
{
    QStringList out;
    QString cur;
    bool any = false;
    QChar quote;
    for (const QChar c : line) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                cur += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            any = true;
        } else if (c.isSpace()) {
            if (any || !cur.isEmpty())
                out << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (any || !cur.isEmpty())
        out << cur;
    return out;
}

DemoJob ReadJob(const QString& path)
{
    DemoJob j;
    j.path = path;
    j.name = QFileInfo(path).completeBaseName();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
        j.text = QString::fromUtf8(f.readAll());
    for (const QString& line : j.text.split('\n')) {
        static const QRegularExpression header("^#\\s*(title|print|check|file|skip|show|smtp|account|repeat|gap|postgres|back):\\s*(.*)$");
        const QRegularExpressionMatch m = header.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        const QString key = m.captured(1);
        const QString value = m.captured(2).trimmed();
        if (key == "title")
            j.title = value;
        else if (key == "print")
            j.print = SplitArgs(value);
        else if (key == "check")
            j.checks << value;
        else if (key == "file")
            j.files << value;
        else if (key == "skip")
            j.skip = value;
        else if (key == "smtp")
            j.smtp = true;
        else if (key == "account")
            j.account = value;
        else if (key == "repeat")
            j.repeat = value;
        else if (key == "gap")
            j.gap = value;
        else if (key == "postgres")
            j.postgres = value;
        else if (key == "back")
            j.back << value;
    }
    return j;
}

// The job files (std::string, so that the test names print as text).
std::vector<std::string> JobFiles()
{
    std::vector<std::string> out;
    const QDir dir(QString(QZ_SOURCE_DIR) + "/scripts/demo");
    for (const QString& f : dir.entryList({"*.ui"}, QDir::Files, QDir::Name))
        out.push_back(dir.filePath(f).toStdString());
    return out;
}

// A database of the test cluster made by a file of scripts/demo/ through
// psql, the independent client; dropped at the end. PGPORT is set for the
// programs the job starts (the add-on names no port).
class JobPostgres {
public:
    explicit JobPostgres(const QString& file)
    {
        host = qEnvironmentVariable("QZ_TEST_PGHOST");
        port_ = qEnvironmentVariable("QZ_TEST_PGPORT");
        user = qEnvironmentVariable("QZ_TEST_PGUSER", "postgres");
        password = qEnvironmentVariable("QZ_TEST_PGPASSWORD");
        if (host.isEmpty())
            return;
        qputenv("PGPORT", port_.toUtf8());
        db = "demo_" + QUuid::createUuid().toString(QUuid::Id128).left(16);
        if (Psql("postgres", {"-c", "create database " + db}) &&
            Psql(db, {"-f", QString(QZ_SOURCE_DIR) + "/scripts/demo/" + file}))
            ok = true;
    }
    ~JobPostgres()
    {
        if (!db.isEmpty())
            Psql("postgres", {"-c", "drop database if exists " + db + " with (force)"});
    }
    QString host, user, password, db, error;
    bool ok = false;

private:
    bool Psql(const QString& base, const QStringList& what)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PGPASSWORD", password);
        env.insert("PGCLIENTENCODING", "UTF8");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("psql", QStringList{"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", host, "-p", port_, "-U", user, "-d",
                                    base} + what);
        const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!done)
            error += QString::fromUtf8(p.readAll());
        return done;
    }
    QString port_;
};

struct Tally {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    QStringList lines;
};
Tally& tally()
{
    static Tally t;
    return t;
}

// The counts of the jobs this process ran, at its end.
class TallyReport : public ::testing::Environment {
public:
    void TearDown() override
    {
        const Tally& t = tally();
        if (t.passed + t.failed + t.skipped == 0)
            return;
        std::printf("Zadania przykładowe: wykonane %d, niewykonane %d, pominięte %d\n", t.passed, t.failed, t.skipped);
        for (const QString& l : t.lines)
            std::printf("  %s\n", qPrintable(l));
    }
};
[[maybe_unused]] ::testing::Environment* const tallyReport = ::testing::AddGlobalTestEnvironment(new TallyReport);

// The value of a check's first row as the sqlite3 shell prints it (the
// demo's runner compares the same text): columns joined by "|", a real
// number with its ".0".
QString RowText(const QSqlQuery& q)
{
    QStringList cols;
    const int n = q.record().count();
    for (int i = 0; i < n; ++i) {
        const QVariant v = q.value(i);
        if (v.isNull()) {
            cols << QString();
        } else if (v.typeId() == QMetaType::Double) {
            QString t = QString::number(v.toDouble(), 'g', 15);
            if (!t.contains('.') && !t.contains('e') && !t.contains("inf") && !t.contains("nan"))
                t += ".0";
            cols << t;
        } else {
            cols << v.toString();
        }
    }
    return cols.join('|');
}

// Each "# check:" of the job on the company database: "SQL => VALUE" gives
// VALUE; a plain SQL gives a number above 0.
void ExpectChecks(const DemoJob& job, const QString& companyDb, const std::function<QString(QString)>& subst,
                  const QString& shown)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demo-job");
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        RegisterSqlServerCompat(db);
        QSqlQuery attach(db);
        attach.prepare("ATTACH DATABASE ? AS CDN");
        attach.addBindValue(companyDb);
        ASSERT_TRUE(attach.exec()) << attach.lastError().text().toStdString();
        for (const QString& raw : job.checks) {
            QString check = subst(raw);
            QString want;
            const int arrow = check.lastIndexOf(" => ");
            if (arrow >= 0) {
                want = check.mid(arrow + 4).trimmed();
                check = check.left(arrow);
            }
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(check)) << check.toStdString() << ": " << q.lastError().text().toStdString();
            ASSERT_TRUE(q.next()) << check.toStdString();
            if (arrow >= 0)
                EXPECT_EQ(RowText(q), want) << check.toStdString() << "\n" << shown.toStdString();
            else
                EXPECT_GT(q.value(0).toDouble(), 0) << check.toStdString() << "\n" << shown.toStdString();
        }
    }
    QSqlDatabase::removeDatabase("demo-job");
}

// The last account of a run among log lines.
std::optional<TLiczbyRozliczenia> LastAccount(const QStringList& lines)
{
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        TLiczbyRozliczenia r;
        if (CzytajLinieRozliczenia(*it, r))
            return r;
    }
    return std::nullopt;
}

QString AccountText(const TLiczbyRozliczenia& r)
{
    return QString("przeczytano %1, zaksięgowano %2, już były %3, odrzucono %4, zmieniono %5")
               .arg(r.Przeczytano)
               .arg(r.Zaksiegowano)
               .arg(r.JuzByly)
               .arg(r.Odrzucono)
               .arg(r.Zmieniono) +
           (r.Pominieto > 0 ? QString(", pominięto %1").arg(r.Pominieto) : QString());
}

// Moves the files a "# back:" line names back where the job reads them.
void PutBack(const QString& line)
{
    const QStringList parts = line.split("=>");
    ASSERT_EQ(parts.size(), 2) << line.toStdString();
    const QFileInfo glob(parts[0].trimmed());
    const QString target = parts[1].trimmed();
    const QFileInfoList found = QDir(glob.absolutePath()).entryInfoList({glob.fileName()}, QDir::Files, QDir::Name);
    ASSERT_FALSE(found.isEmpty()) << "nothing to put back: " << line.toStdString();
    if (!target.endsWith('/')) {
        ASSERT_EQ(found.size(), 1) << line.toStdString();
    }
    for (const QFileInfo& f : found) {
        const QString to = target.endsWith('/') ? target + f.fileName() : target;
        EXPECT_TRUE(QFile::rename(f.absoluteFilePath(), to)) << f.absoluteFilePath().toStdString() << " -> " << to.toStdString();
    }
}

// After a run: the company keeps every rule the ERP keeps on save, as
// "optima-sim check" on its folder says; a breach fails the job with the
// check's lines.
void CheckCompanyRules(const QString& companyDb, const QString& shown)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString(QZ_BINARY_DIR) + "/bin/optima-sim", {"check", QFileInfo(companyDb).absolutePath()});
    ASSERT_TRUE(p.waitForFinished(300000)) << "optima-sim check did not end";
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << "optima-sim check:\n" << out.toStdString() << "\n" << shown.toStdString();
}

// Secrets a person stores, which may stay only in their own files: the ERP
// operator's password in "pwd.txt" (scrambled, the host adds it to the
// company's connection string), the password of a job's database server
// (typed into its window, or stored in the point-of-sale windows' settings)
// and an SMTP password (typed into the mail settings). The first run of
// every job keeps them at the debug level "2", the level that logs
// connection strings and step traces; afterwards no log line, box (the UI
// script logs each one), temporary or output file may hold one of them in
// clear.
class SecretsProbe {
public:
    SecretsProbe(WindowBus& run, const QString& serverPassword, bool smtp)
    {
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(10);
        operator_ = "OpSekret-" + suffix;
        if (smtp)
            smtp_ = "SmtpSekret-" + suffix;
        server_ = serverPassword;
        const QString data = run.bus().qzDataDir();
        QDir().mkpath(data);
        // Scrambled with the key of that folder, as the installation does.
        const QString oldDataDir = DataDir;
        DataDir = data;
        const QByteArray scrambled = ScrambleStr(operator_).toUtf8();
        DataDir = oldDataDir;
        EXPECT_TRUE(WriteOwnerOnlyFile(data + "/pwd.txt", scrambled));
        EXPECT_TRUE(WriteOwnerOnlyFile(data + "/debug.txt", "2\r\n"));
        // The point-of-sale database's password in the settings "optima-sim
        // init" wrote for its windows (empty there): the line that holds it.
        pos_ = "PosSekret-" + suffix;
        for (const auto& [file, line] : {std::pair<const char*, int>{"pa2_cfg.txt", 5}, {"pa3_cfg.txt", 5},
                                         {"pcm2rapkas_cfg.txt", 3}}) {
            QFile f(data + "/" + file);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QList<QByteArray> lines = f.readAll().split('\n');
            f.close();
            if (lines.size() <= line || !lines[line].trimmed().isEmpty()) {
                ADD_FAILURE() << file << ": the demo's empty password is not where it was";
                continue;
            }
            DataDir = data;
            lines[line] = ScrambleStr(pos_).toUtf8() + "\r";
            DataDir = oldDataDir;
            EXPECT_TRUE(WriteOwnerOnlyFile(f.fileName(), lines.join('\n')));
        }
        // The add-on's temporary files go to a folder of the probe: the bus
        // starts it with this TMPDIR.
        EXPECT_TRUE(tmp_.isValid());
        qDBusRegisterMetaType<QMap<QString, QString>>();
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                           "org.freedesktop.DBus", "UpdateActivationEnvironment");
        call << QVariant::fromValue(QMap<QString, QString>{{"TMPDIR", tmp_.path()}});
        const QDBusMessage reply = run.bus().connection().call(call, QDBus::Block, 10000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // The job's UI script; a job that sends mail also types the SMTP
    // password before it saves the mail settings.
    QString Script(const QString& text) const
    {
        if (smtp_.isEmpty())
            return text;
        QStringList lines = text.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].trimmed() == "click saveCfg") {
                lines.insert(i, "type smtppassword " + smtp_);
                return lines.join('\n');
            }
        ADD_FAILURE() << "the mail job saves no mail settings (click saveCfg)";
        return text;
    }

    // None of the secrets in the log of the run (the host read the debug
    // level), nor in any file under `roots` or the add-on's temporary folder.
    void ExpectNoneLeft(const QStringList& log, QStringList roots) const
    {
        EXPECT_TRUE(log.contains("DEBUG: \"2\"")) << log.join('\n').toStdString();
        QList<QByteArray> secrets;
        for (const QString& s : {operator_, server_, smtp_, pos_})
            if (!s.isEmpty()) {
                EXPECT_GE(s.size(), 8) << "a secret too short to be told from other text";
                secrets << s.toUtf8();
            }
        roots << tmp_.path();
        for (const QString& root : roots) {
            QStringList files;
            if (QFileInfo(root).isFile())
                files << root;
            QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            for (const QString& f : files) {
                const QFileInfo info(f);
                if (info.isSymLink() || !info.isFile())
                    continue;
                QFile file(f);
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray bytes = file.readAll();
                for (const QByteArray& s : secrets) {
                    const qsizetype at = bytes.indexOf(s);
                    if (at < 0)
                        continue;
                    const qsizetype from = qMax<qsizetype>(0, bytes.lastIndexOf('\n', at) + 1);
                    const qsizetype to = bytes.indexOf('\n', at);
                    ADD_FAILURE() << "a secret in clear in " << f.toStdString() << ":\n"
                                  << bytes.mid(from, qMin<qsizetype>(to < 0 ? bytes.size() - from : to - from, 400))
                                         .toStdString();
                }
            }
        }
    }

private:
    QTemporaryDir tmp_;
    QString operator_, server_, smtp_, pos_;
};

class DemoJobs : public ::testing::TestWithParam<std::string> {};

TEST_P(DemoJobs, CompletesThroughTheBus)
{
    const DemoJob job = ReadJob(QString::fromStdString(GetParam()));
    ASSERT_FALSE(job.text.isEmpty()) << job.path.toStdString();
    if (!job.skip.isEmpty()) {
        ++tally().skipped;
        tally().lines << job.name + ": pominięte (" + job.skip + ")";
        std::printf("Zadanie %s: pominięte, wykonane 0, niewykonane 0, pominięte 1\n", qPrintable(job.name));
        GTEST_SKIP() << job.skip.toStdString();
    }
    if (!job.postgres.isEmpty() && qEnvironmentVariable("QZ_TEST_PGHOST").isEmpty()) {
        if (qEnvironmentVariable("CI") == "true")
            FAIL() << "QZ_TEST_PGHOST is not set: scripts/test.sh starts the cluster";
        ++tally().skipped;
        tally().lines << job.name + ": pominięte (brak klastra PostgreSQL testów)";
        GTEST_SKIP() << "no PostgreSQL test cluster (QZ_TEST_PGHOST)";
    }
    struct Count {
        QString name;
        ~Count()
        {
            const bool ok = !::testing::Test::HasFailure();
            ++(ok ? tally().passed : tally().failed);
            tally().lines << name + (ok ? ": wykonane" : ": NIEWYKONANE");
            std::printf("Zadanie %s: wykonane %d, niewykonane %d, pominięte 0\n", qPrintable(name), ok ? 1 : 0, ok ? 0 : 1);
        }
    } count{job.name};

    const int w = job.print.indexOf("--window");
    ASSERT_GE(w, 0) << "no --window in \"# print:\" of " << job.path.toStdString();
    ASSERT_LT(w + 1, job.print.size());
    const QString window = job.print[w + 1];
    QStringList args = job.print;
    args.remove(w, 2);
    ASSERT_TRUE(job.name == window || job.name.startsWith(window + "-")) << job.path.toStdString();
    ASSERT_TRUE(!job.checks.isEmpty() || !job.files.isEmpty()) << "a job says what it must write: " << job.path.toStdString();

    // A job that sends mail sends it to the plain listener of the mail tests' server.
    std::unique_ptr<mailtest::SmtpServer> smtp;
    if (job.smtp) {
        smtp = std::make_unique<mailtest::SmtpServer>();
        ASSERT_GT(smtp->plain, 0) << "no SMTP server (python3-aiosmtpd)";
    }
    std::unique_ptr<JobPostgres> pg;
    if (!job.postgres.isEmpty()) {
        pg = std::make_unique<JobPostgres>(job.postgres);
        ASSERT_TRUE(pg->ok) << pg->error.toStdString();
    }
    const Umask022 umask022;
    WindowBus run;
    ASSERT_TRUE(run.ok());
    const QStringList init = run.InitOutput().split('\n');
    ASSERT_GE(init.size(), 3) << run.InitOutput().toStdString();
    const QString companyDb = init[0].trimmed();
    // The job's variables, replaced where the demo script has them replaced.
    const auto vars = [&](const QString& samples, const QString& company, const QString& data) {
        QMap<QString, QString> v{{"SAMPLES", samples}, {"COMPANY", company}, {"DATA", data}};
        if (smtp)
            v.insert("SMTP_PORT", QString::number(smtp->plain));
        if (pg) {
            v.insert("FALCON_HOST", pg->host);
            v.insert("FALCON_DB", pg->db);
            v.insert("FALCON_USER", pg->user);
            v.insert("FALCON_PASSWORD", pg->password);
        }
        return v;
    };
    const QMap<QString, QString> runVars = vars(init[2].trimmed(), QFileInfo(companyDb).absolutePath(), run.bus().qzDataDir());
    const auto subst = [&](const QString& t) { return erp::SubstDemoJobText(t, runVars); };
    for (QString& a : args)
        a = subst(a);
    const SecretsProbe secrets(run, pg ? pg->password : QString(), bool(smtp));
    const QStringList log = run.Print(window, args, secrets.Script(subst(job.text)).toUtf8());
    const QString shown = log.join('\n');
    EXPECT_TRUE(log.filter("Skrypt UI przerwany").isEmpty()) << shown.toStdString();
    ExpectOpenedAndClosed(log);
    ExpectChecks(job, companyDb, subst, shown);
    CheckCompanyRules(companyDb, shown);
    if (smtp) {
        EXPECT_GT(smtp->Mails().size(), 0) << "no mail reached the SMTP server\n" << shown.toStdString();
    }
    for (const QString& f : job.files)
        EXPECT_TRUE(QFileInfo::exists(subst(f))) << subst(f).toStdString() << "\n" << shown.toStdString();
    // The log, working copies, printed documents, outputs and settings the
    // job left: the add-on's data folder, the company folder, the samples.
    for (const QString& root : {run.bus().qzDataDir(), QFileInfo(companyDb).absolutePath(), init[2].trimmed()}) {
        SCOPED_TRACE(root.toStdString());
        ExpectOwnerOnly(root);
    }
    for (const QString& f : job.files)
        ExpectOwnerOnly(subst(f));
    {
        QStringList outputs{run.bus().qzDataDir(), QFileInfo(companyDb).absolutePath(), init[2].trimmed()};
        for (const QString& f : job.files)
            outputs << subst(f);
        if (smtp)
            outputs << smtp->MsgDir();
        secrets.ExpectNoneLeft(log, outputs);
    }

    // An import accounts for its run; its job says what the account of its
    // sample is, so that a record the run leaves out or doubles is seen.
    const std::optional<TLiczbyRozliczenia> first = LastAccount(log);
    if (first)
        std::printf("Rozliczenie pierwszego przebiegu: %s\n", qPrintable(AccountText(*first)));
    if (!job.account.isEmpty()) {
        ASSERT_TRUE(first) << "no account of the run in the log\n" << shown.toStdString();
        EXPECT_EQ(AccountText(*first), job.account) << shown.toStdString();
    } else {
        EXPECT_FALSE(first) << "the job's run ends with an account, which its file does not state (# account: "
                            << qPrintable(AccountText(*first)) << ")";
    }
    if (!job.gap.isEmpty())
        std::printf("Powtórne przebiegi pominięte - znany błąd: %s\n", qPrintable(job.gap));
    if (!first || !job.repeat.isEmpty() || !job.gap.isEmpty() || HasFailure())
        return;

    // The same job again on the same company: nothing booked, and said.
    {
        SCOPED_TRACE("second run on the same company");
        for (const QString& b : job.back)
            PutBack(subst(b));
        const QStringList again = run.Print(window, args, subst(job.text).toUtf8());
        const std::optional<TLiczbyRozliczenia> second = LastAccount(again);
        ASSERT_TRUE(second) << again.join('\n').toStdString();
        std::printf("Rozliczenie drugiego przebiegu: %s\n", qPrintable(AccountText(*second)));
        EXPECT_EQ(second->Przeczytano, first->Przeczytano) << again.join('\n').toStdString();
        EXPECT_EQ(second->Zaksiegowano, 0) << again.join('\n').toStdString();
        EXPECT_EQ(second->JuzByly, first->Zaksiegowano + first->JuzByly) << again.join('\n').toStdString();
        // What was refused the first time is refused again, not taken for booked.
        EXPECT_EQ(second->Odrzucono, first->Odrzucono) << again.join('\n').toStdString();
        ExpectChecks(job, companyDb, subst, again.join('\n'));
        CheckCompanyRules(companyDb, again.join('\n'));
    }

    // Two sessions of the user run the job at the same moment on a fresh
    // company: each record booked once, none lost.
    {
        SCOPED_TRACE("two runs at once on a fresh company");
        WindowBus a;
        ASSERT_TRUE(a.ok());
        WindowBus b(a);
        ASSERT_TRUE(b.ok());
        const QStringList initA = a.InitOutput().split('\n');
        const QString dbA = initA[0].trimmed();
        const QMap<QString, QString> varsA = vars(initA[2].trimmed(), QFileInfo(dbA).absolutePath(), a.bus().qzDataDir());
        const auto substA = [&](const QString& t) { return erp::SubstDemoJobText(t, varsA); };
        QStringList argsA = job.print;
        argsA.remove(w, 2);
        for (QString& x : argsA)
            x = substA(x);
        const int seen = int(a.bus().qzLogLines().size());
        std::unique_ptr<QProcess> pa = a.StartPrint(window, argsA, substA(job.text).toUtf8());
        std::unique_ptr<QProcess> pb = b.StartPrint(window, argsA, substA(job.text).toUtf8());
        a.Finish(*pa);
        b.Finish(*pb);
        const QStringList both = a.bus().qzLogLines().mid(seen);
        const QString bothText = both.join('\n');
        EXPECT_TRUE(both.filter("Skrypt UI przerwany").isEmpty()) << bothText.toStdString();
        int booked = 0, runs = 0;
        for (const QString& l : both) {
            TLiczbyRozliczenia r;
            if (CzytajLinieRozliczenia(l, r)) {
                booked += r.Zaksiegowano;
                ++runs;
            }
        }
        EXPECT_EQ(runs, 2) << bothText.toStdString();
        EXPECT_EQ(booked, first->Zaksiegowano) << bothText.toStdString();
        std::printf("Dwa przebiegi naraz zaksięgowały razem: %d\n", booked);
        ExpectChecks(job, dbA, substA, bothText);
        CheckCompanyRules(dbA, bothText);
    }
}

std::string JobName(const ::testing::TestParamInfo<std::string>& info)
{
    QString n = QFileInfo(QString::fromStdString(info.param)).completeBaseName();
    n.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
    return "w" + n.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, DemoJobs, ::testing::ValuesIn(JobFiles()), JobName);

}  // namespace
