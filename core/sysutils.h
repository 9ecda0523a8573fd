#pragma once
// Routines that reach the operating system: the registry stand-in, special
// folders, the program's version fields, plain appends to files, top-level
// windows (this program's and the ERP's), running a console program, waiting
// while the interface stays responsive.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QList>

class QBuffer;
class QWidget;

// ---------------------------------------------------------------------------
// Registry values. Each root is an INI file read through QSettings
// (IniFormat, organisation "QZ", application "registry"): the user's scope for
// CurrentUser, the system scope for LocalMachine. Key paths use "\" or "/";
// key and value names compare without regard to case, as in the registry.
enum class TRegRoot { CurrentUser, LocalMachine };
QString RegistryFilePath(TRegRoot root);
// The value's text, or an empty string; a missing key is logged as
// Key "<path>" not found! and never raises.
QString RegReadString(TRegRoot root, const QString& keyPath, const QString& valueName);

// Shell folders by CSIDL number: 28 (local application data), 26 (roaming
// application data), 5 (documents), 0 (desktop). Empty for any other number.
constexpr int CSIDL_LOCAL_APPDATA = 28;
QString GetSpecialFolderPath(int csidl);

// ---------------------------------------------------------------------------
// Version fields by number: 1 CompanyName, 2 FileDescription, 3 FileVersion,
// 4 InternalName, 5 LegalCopyright, 6 LegalTradeMarks, 7 OriginalFileName,
// 8 ProductName, 9 ProductVersion, 10 Comments, 11 ReleaseDate.
QString VersionKeyName(int key);
// The program's own file carries the version of the build; any other file
// has no version information ("Brak tej informacji..."). An absent key or a
// number outside 1 to 11 gives an empty string.
QString GetFileVersionField(const QString& path, int key);
QString GetExeVersionField(int key);

// Append without a line end, creating the file owner-only (0600); every error
// is swallowed.
// AppendToFile writes the text as UTF-8 (the system code page).
void AppendToFile(const QString& path, const QString& text);
void AppendToFileAnsi(const QString& path, const QByteArray& bytes);

// Company data (contractors, tax ids, amounts) is the user's alone: the
// add-on and the ERP stand-in set the umask 077 as they start, so that every
// file they create is 0600 and every folder 0700 whatever umask they were
// started under. Shared code that makes files states the mode as well.
void RestrictNewFilesToOwner();
// A folder created owner-only (0700), one level or, with MakeOwnerOnlyPath,
// every missing level; true when the folder exists afterwards. An existing
// folder is left as it is (the user may share it on purpose).
bool MakeOwnerOnlyDir(const QString& path);
bool MakeOwnerOnlyPath(const QString& path);

// Files that hold secrets (stored passwords such as "pwd.txt", settings that
// hold passwords or connection strings) are the user's alone. Makes sure the
// file exists with the mode 0600 before anything is written into it: a
// missing file is created so, an existing one is restricted. A QSaveFile or
// QSettings writing the file afterwards keeps that mode for the new content.
// False when the file can be neither created nor restricted.
bool PrepareOwnerOnlyFile(const QString& path);
// AppendToFile into such a file; nothing is written when it cannot be made
// owner-only.
void AppendToOwnerOnlyFile(const QString& path, const QString& text);
// The one writer of such files: replaces the file with `content` atomically.
// The content goes into a temporary file in the same folder, created 0600
// before the first byte is written (whatever the umask), synced and renamed
// over the file, so the file is never readable by others, not even for a
// moment, and a failed write leaves the old content whole. False, with
// `error` set when given, when the file could not be written.
bool WriteOwnerOnlyFile(const QString& path, const QByteArray& content, QString* error = nullptr);

// ---------------------------------------------------------------------------
// A top-level window: one of this program's Qt windows, or a window of the
// ERP reached over the session bus (service "QZ.OptimaSim", object "/Windows",
// interface "QZ.OptimaSim.Windows"). A null reference stands for handle 0.
struct TWindowRef {
    QPointer<QWidget> widget;  // this program's window
    QString erpHandle;         // the ERP's window handle
    QString title;
    QString className;
    bool IsNull() const { return widget.isNull() && erpHandle.isEmpty(); }
    explicit operator bool() const { return !IsNull(); }
};

// This program's top-level windows (the active one first), then the ERP's
// windows in the order the ERP lists them (none when it is not on the bus).
QList<TWindowRef> TopLevelWindows();
// First window whose title (first 255 characters) contains the text, ignoring
// case; an empty text finds nothing.
TWindowRef FindWindowByTitlePart(const QString& text);
// contains: the title (first 254 characters, ASCII letters compared in upper
// case) contains the text, an empty text finds nothing; otherwise the title
// equals the text, an empty text finding the first window without a title.
TWindowRef FindTopWindow(const QString& text, bool contains);

constexpr quint32 WM_SYSCOMMAND = 0x0112;
constexpr qint64 SC_MAXIMIZE = 0xF030;
constexpr quint32 WM_QZ_OPTIMA = 0x1000;
// Posts a window message to an ERP window; false when it could not be posted
// (this program's own windows take no window messages).
bool PostWindowMessage(const TWindowRef& window, quint32 msg, qint64 wParam, qint64 lParam);
// Makes Optima's main window react to a record a module created: message
// 0x1000 with wParam = the low 32 bits of id and lParam = code, then maximise.
// Errors are logged ("SOW[code:id]:"), as is the absence of an Optima window.
void PostToOptimaWindow(qint32 code, qint64 id);

// Brings one of this program's windows to the front; QzError without a window.
void UstawNaPierwszymPlanie(QWidget* window);
// Appends "     v" and the program's file version to the window's caption.
void DopiszWersjeDoTytulu(QWidget* window);

// ---------------------------------------------------------------------------
// Runs a console program with an argument vector (no shell) and appends its
// output (standard output and error together, decoded as UTF-8) to the list,
// one entry per line, lines already in the list staying in front. A relative
// program name is looked for in ProgramDir only; the program starts in DataDir
// with no input. The window stays responsive while it runs; a program still
// running after timeoutMs is ended with its children (logged, *timedOut set).
// Returns whether the program was started.
constexpr int RunAndCaptureTimeoutMs = 10 * 60 * 1000;
QString ResolveProgramPath(const QString& program);
bool RunAndCapture(const QString& program, const QStringList& arguments, QStringList& output,
                   int timeoutMs = RunAndCaptureTimeoutMs, bool* timedOut = nullptr);

// Processes the pending events of this thread once.
void YieldMessages();
// Returns after ms milliseconds, processing events all the while.
void DelayMs(int ms);

// Inserts bytes at a byte position of an in-memory stream (past the end: at
// the end); the stream's current position stays.
void StreamInsertStr(QBuffer& stream, qint64 position, const QByteArray& bytes);
