/*
 * Provides registry-style settings kept in QSettings INI files, version fields of the running
 * program, files written with owner-only rights, a list of top-level windows with lookup and
 * messaging, runs of console programs with a time limit, and waits. Window lookups build one list
 * from this process's widgets followed by windows reported by a service on the D-Bus session bus,
 * and only the latter can receive posted messages. RunAndCapture and DelayMs wait inside a local
 * event loop on the main thread, so other events are handled while they wait.
 */
#include "core/sysutils.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "qz_version.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Registry

namespace {

QSettings::Scope ScopeOf(TRegRoot root)
{
    // LocalMachine maps to the system-wide INI file, every other root to the user's own.
    return root == TRegRoot::LocalMachine ? QSettings::SystemScope : QSettings::UserScope;
}

QString FindNoCase(const QStringList& names, const QString& name)
{
    // The first name that matches ignoring case, as registry names do; empty when none does.
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

}  // namespace

QString RegistryFilePath(TRegRoot root)
{
    return QSettings(QSettings::IniFormat, ScopeOf(root), "QZ", "registry").fileName();
}

QString RegReadString(TRegRoot root, const QString& keyPath, const QString& valueName)
{
    try {
        QSettings s(QSettings::IniFormat, ScopeOf(root), "QZ", "registry");
        const QFileInfo file(s.fileName());
        // An existing but unreadable file is reported as a key that cannot be opened rather than
        // as missing values.
        if (file.exists() && !file.isReadable()) {
            LogToFile("Key \"" + keyPath + "\" cannot be open!");
            return QString();
        }
        if (s.status() != QSettings::NoError) {
            LogToFile("Error reading \"" + keyPath + "\" key: " +
                      (s.status() == QSettings::FormatError ? QString("błędny format pliku") : QString("błąd dostępu")));
            return QString();
        }
        // Backslash or slash separated with empty parts skipped, so "A\B" and "/A/B/" name the
        // same group; an empty path reads the value from the file's top level.
        const QStringList parts = QString(keyPath).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            const QString group = FindNoCase(s.childGroups(), part);
            if (group.isEmpty()) {
                LogToFile("Key \"" + keyPath + "\" not found!");
                return QString();
            }
            s.beginGroup(group);
        }
        const QString key = FindNoCase(s.childKeys(), valueName);
        return key.isEmpty() ? QString() : s.value(key).toString();
    } catch (const std::exception& e) {
        LogToFile("Error reading \"" + keyPath + "\" key: " + QString::fromLocal8Bit(e.what()));
    }
    return QString();
}

QString GetSpecialFolderPath(int csidl)
{
    QString path;
    switch (csidl) {
    case CSIDL_LOCAL_APPDATA: path = LocalAppDataFolder(); break;
    case 26: path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); break;
    case 5: path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); break;
    case 0: path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); break;
    default: return QString();
    }
    // Trailing slashes are removed except for a lone root "/"; an unknown csidl gives an empty
    // path.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// ---------------------------------------------------------------------------
// Version fields

QString VersionKeyName(int key)
{
    static const char* const names[] = {"CompanyName",    "FileDescription",  "FileVersion", "InternalName",
                                        "LegalCopyright", "LegalTradeMarks",  "OriginalFileName",
                                        "ProductName",    "ProductVersion",   "Comments",    "ReleaseDate"};
    // Keys are 1-based: 1 is CompanyName, 11 ReleaseDate; anything else gives an empty string.
    // GetExeVersionField uses the same numbering.
    return key >= 1 && key <= 11 ? QString::fromLatin1(names[key - 1]) : QString();
}

QString GetExeVersionField(int key)
{
    switch (key) {
    case 2:  // FileDescription
    case 4:  // InternalName
    case 8:  // ProductName
        return "QZ";
    case 3:  // FileVersion
    case 9:  // ProductVersion
        return QString::fromLatin1(QZ_VERSION_STRING);
    case 7:  // OriginalFileName
        return QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() : QString();
    default:
        return QString();
    }
}

QString GetFileVersionField(const QString& path, int key)
{
    const QString own = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QFileInfo f(path);
    // Canonical paths are compared so a link or relative name of the running program still
    // matches; any other file gets the same placeholder text for every key.
    if (!own.isEmpty() && f.exists() && f.canonicalFilePath() == QFileInfo(own).canonicalFilePath())
        return GetExeVersionField(key);
    return "Brak tej informacji...";
}

void AppendToFile(const QString& path, const QString& text)
{
    AppendToFileAnsi(path, text.toUtf8());
}

void AppendToFileAnsi(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // The owner-only permissions apply only when the file is created here; an existing file keeps
    // its mode. A failed open is silently ignored.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        f.write(bytes);
}

void RestrictNewFilesToOwner()
{
    ::umask(077);
}

bool PrepareOwnerOnlyFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    // O_CREAT's mode applies only to a new file, so fchmod also takes an existing file to 0600;
    // nothing is truncated.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return ok;
}

void AppendToOwnerOnlyFile(const QString& path, const QString& text)
{
    if (PrepareOwnerOnlyFile(path))
        AppendToFile(path, text);
}

bool WriteOwnerOnlyFile(const QString& path, const QByteArray& content, QString* error)
{
    const auto fail = [&](const QString& what) {
        if (error)
            *error = what;
        return false;
    };
    const QFileInfo fi(path);
    // The temporary file sits in the target's own folder so the rename below stays on one file
    // system and replaces the target in one step.
    QByteArray tmp = QFile::encodeName(fi.absoluteDir().filePath("." + fi.fileName() + ".XXXXXX"));
    // mkstemp creates the file with O_EXCL and the mode 0600.
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    const auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmp.constData());
        return fail(QString::fromLocal8Bit(strerror(err)));
    };
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return abandon(errno);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop for ever, so it is treated as an I/O error.
        if (n <= 0)
            return abandon(n < 0 ? errno : EIO);
        done += n;
    }
    // The data reaches the disk before the rename, so a crash cannot leave the target replaced by
    // a short file.
    if (::fsync(fd) != 0)
        return abandon(errno);
    // After a failed close the descriptor is not closed again; only the temporary name is removed.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        return fail(QString::fromLocal8Bit(strerror(err)));
    }
    if (::rename(tmp.constData(), QFile::encodeName(fi.absoluteFilePath()).constData()) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        return fail(QString::fromLocal8Bit(strerror(err)));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Windows

namespace {

const char* const kErpService = "QZ.OptimaSim";
const char* const kErpPath = "/Windows";
const char* const kErpInterface = "QZ.OptimaSim.Windows";
constexpr int kErpCallTimeoutMs = 3000;

// The ERP is reached only when its service is on the session bus.
bool ErpOnBus(QDBusConnection& bus)
{
    // Without a bus connection or its interface the service counts as absent, so callers get an
    // empty list rather than an error.
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> r = bus.interface()->isServiceRegistered(kErpService);
    return r.isValid() && r.value();
}

QList<TWindowRef> ErpWindows()
{
    QList<TWindowRef> list;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!ErpOnBus(bus))
        return list;
    const QDBusMessage call = QDBusMessage::createMethodCall(kErpService, kErpPath, kErpInterface, "ListWindows");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kErpCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        LogToFile("Nie udało się pobrać listy okien Optimy: " + reply.errorMessage());
        return list;
    }
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    // Expects an array of three-string structures: handle, title and class name, in that order.
    if (arg.currentSignature() != "a(sss)") {
        LogToFile("Nie udało się pobrać listy okien Optimy: nieoczekiwana odpowiedź " + arg.currentSignature());
        return list;
    }
    arg.beginArray();
    while (!arg.atEnd()) {
        TWindowRef w;
        arg.beginStructure();
        arg >> w.erpHandle >> w.title >> w.className;
        arg.endStructure();
        if (!w.erpHandle.isEmpty())
            list << w;
    }
    arg.endArray();
    return list;
}

bool IsOwnTopLevel(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

// Changes only a to z, so Polish and other non-ASCII letters must match in case exactly.
QString AsciiUpper(QString s)
{
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

}  // namespace

QList<TWindowRef> TopLevelWindows()
{
    QList<TWindowRef> list;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QWidgetList widgets = QApplication::topLevelWidgets();
        // The active window is moved to the front so title searches find it before any other
        // match.
        if (QWidget* active = QApplication::activeWindow()) {
            widgets.removeAll(active);
            widgets.prepend(active);
        }
        for (QWidget* w : widgets) {
            if (!IsOwnTopLevel(w))
                continue;
            TWindowRef r;
            r.widget = w;
            r.title = w->windowTitle();
            r.className = QString::fromLatin1(w->metaObject()->className());
            list << r;
        }
    }
    // Own widgets come before the bus windows, and the bus is asked even without a GUI
    // application.
    list << ErpWindows();
    return list;
}

TWindowRef FindWindowByTitlePart(const QString& text)
{
    if (text.isEmpty())
        return TWindowRef();
    // Full Unicode upper-casing over the first 255 title characters, unlike FindTopWindow's
    // ASCII-only comparison over 254.
    const QString needle = text.toUpper();
    for (const TWindowRef& w : TopLevelWindows())
        if (w.title.left(255).toUpper().contains(needle))
            return w;
    return TWindowRef();
}

TWindowRef FindTopWindow(const QString& text, bool contains)
{
    if (contains && text.isEmpty())
        return TWindowRef();
    const QString needle = AsciiUpper(text);
    for (const TWindowRef& w : TopLevelWindows()) {
        const QString title = AsciiUpper(w.title.left(254));
        if (contains ? title.contains(needle) : title == needle)
            return w;
    }
    return TWindowRef();
}

bool PostWindowMessage(const TWindowRef& window, quint32 msg, qint64 wParam, qint64 lParam)
{
    // Only windows reported over the bus can take a message; own widgets give false.
    if (window.erpHandle.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw QzError("Brak połączenia z magistralą sesji D-Bus");
    QDBusMessage call = QDBusMessage::createMethodCall(kErpService, kErpPath, kErpInterface, "PostMessage");
    call << window.erpHandle << msg << wParam << lParam;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kErpCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw QzError(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
    // The first reply argument says whether the message was posted; a reply without arguments
    // counts as not posted.
    return !reply.arguments().isEmpty() && reply.arguments().at(0).toBool();
}

void PostToOptimaWindow(qint32 code, qint64 id)
{
    const QString tag = QString("SOW[%1:%2]:").arg(code).arg(id);
    try {
        const TWindowRef w = FindWindowByTitlePart("] Comarch ERP Optima");
        if (!w) {
            LogToFile(tag + "nie znaleziono okna Comarch ERP Optima - komunikat nie został wysłany");
            return;
        }
        // Only the low 32 bits of the id are sent: 0x100000005 goes as 5.
        const qint64 low32 = static_cast<qint64>(static_cast<quint32>(id & 0xFFFFFFFF));
        if (PostWindowMessage(w, WM_QZ_OPTIMA, low32, code))
            PostWindowMessage(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        DelayMs(10);
        // Raising and activating applies only when the match is a widget of this process.
        if (w.widget) {
            w.widget->raise();
            w.widget->activateWindow();
        }
    } catch (const QzError& e) {
        LogToFile(tag + e.Message());
    } catch (const std::exception& e) {
        LogToFile(tag + QString::fromLocal8Bit(e.what()));
    }
}

void UstawNaPierwszymPlanie(QWidget* window)
{
    if (!window)
        throw QzError("Brak okna do ustawienia na pierwszym planie");
    window->raise();
    window->activateWindow();
}

void DopiszWersjeDoTytulu(QWidget* window)
{
    if (window)
        window->setWindowTitle(window->windowTitle() + "     v" + GetExeVersionField(3));
}

// ---------------------------------------------------------------------------
// Console programs

QString ResolveProgramPath(const QString& program)
{
    if (program.isEmpty())
        return QString();
    // A relative name is resolved against ProgramDir, not the current directory, and is never
    // searched in PATH.
    if (QFileInfo(program).isAbsolute())
        return QDir::cleanPath(program);
    return QDir::cleanPath(ProgramDir + "/" + program);
}

bool RunAndCapture(const QString& program, const QStringList& arguments, QStringList& output, int timeoutMs,
                   bool* timedOut)
{
    if (timedOut)
        *timedOut = false;
    const QString path = ResolveProgramPath(program);
    const QFileInfo info(path);
    // False only here or when the program does not start within 10 s; a run that times out still
    // returns true with what it printed.
    if (path.isEmpty() || !info.isFile() || !info.isExecutable())
        return false;

    QProcess proc;
    proc.setProgram(path);
    proc.setArguments(arguments);
    // Standard error is merged into the same lines, and input comes from the null device so a
    // program waiting for input sees end of file.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    if (!DataDir.isEmpty() && QFileInfo(DataDir).isDir())
        proc.setWorkingDirectory(DataDir);
    // A group of its own, so that a program that has to be ended is ended with its children.
    proc.setChildProcessModifier([] { ::setpgid(0, 0); });
    proc.start();
    if (!proc.waitForStarted(10000))
        return false;
    const qint64 pid = proc.processId();

    QStringDecoder decoder(QStringDecoder::Utf8);
    QString partial;
    auto takeText = [&](const QByteArray& bytes) {
        QByteArray chunk = bytes;
        // NUL bytes are dropped before decoding; the decoder keeps a UTF-8 sequence split across
        // two reads until its second half arrives.
        chunk.replace('\0', QByteArray());
        partial += decoder.decode(chunk);
        qsizetype start = 0;
        // Each complete line is taken without its \n and an \r before it; the rest waits in
        // partial. Example: "ab\r\ncd" gives "ab" and keeps "cd".
        for (qsizetype nl = partial.indexOf(u'\n'); nl >= 0; nl = partial.indexOf(u'\n', start)) {
            qsizetype end = nl;
            if (end > start && partial[end - 1] == u'\r')
                --end;
            output << partial.mid(start, end - start);
            start = nl + 1;
        }
        partial.remove(0, start);
    };
    auto drain = [&] {
        while (proc.bytesAvailable() > 0)
            takeText(proc.read(255));
    };

    QEventLoop loop;
    bool expired = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&proc, &QProcess::readyReadStandardOutput, &loop, drain);
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        expired = true;
        if (pid > 0)
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
        proc.kill();
    });
    if (proc.state() != QProcess::NotRunning) {
        // A negative timeout is taken as 0, so the program is killed as soon as the loop starts.
        timer.start(std::max(timeoutMs, 0));
        loop.exec(QEventLoop::AllEvents);
    }
    timer.stop();
    // After a kill the process may still be shutting down, so it is given up to 5 s to be reaped.
    if (proc.state() != QProcess::NotRunning)
        proc.waitForFinished(5000);
    drain();
    takeText(QByteArray());
    if (!partial.isEmpty())
        output << partial;
    if (expired) {
        if (timedOut)
            *timedOut = true;
        LogToFile(QString("Program \"%1\" nie zakończył pracy w ciągu %2 s - został zatrzymany")
                      .arg(path)
                      .arg(timeoutMs / 1000.0, 0, 'f', timeoutMs % 1000 ? 1 : 0));
    }
    return true;
}

void YieldMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void DelayMs(int ms)
{
    if (ms <= 0)
        return;
    // Only the main thread of a running application waits in an event loop, so window events keep
    // being handled and other code may run during the wait; elsewhere the thread simply sleeps.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
}

void StreamInsertStr(QBuffer& stream, qint64 position, const QByteArray& bytes)
{
    const qint64 current = stream.pos();
    QByteArray& data = stream.buffer();
    // Example: position 100 in a 10-byte buffer inserts at the end; a negative position inserts at
    // the start.
    const qint64 at = std::clamp<qint64>(position, 0, data.size());
    data.insert(static_cast<qsizetype>(at), bytes);
    // The position is restored as a number, so after an insert before it the stream points at
    // earlier bytes than before.
    if (stream.isOpen())
        stream.seek(current);
}
