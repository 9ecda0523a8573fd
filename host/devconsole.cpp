/*
 * Builds a developer console of buttons, edits, a memo and a progress bar on a TDummy window and
 * wires each control to a handler. Most handlers run through RunGuarded, so their exceptions go to
 * the application's handler. Module buttons create a window by class name and show it modally. A
 * timer drives the inspection of the widget under the cursor. The console is a QObject child named
 * "DeveloperConsole", which lets DeveloperConsole find it and AttachDeveloperConsole keep one
 * console per window.
 */
#include "host/devconsole.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/optimaobj.h"
#include "host/app.h"
#include "host/changelog.h"
#include "host/comserver.h"
#include "host/dummy.h"
#include "host/installer.h"
#include "platform/shell/ui_service.h"
#include "platform/shell/window_registry.h"
#include "trade/barcodes/gs1iz.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QCursor>
#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

// Optima's program folder, where its report generator lives.
const char* const OptimaProgramFolder = "C:/Program Files/Comarch OPT!MA";

// Makes a button with a default size of 75x25. The object name lets findChild locate it by name.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int w = 75, int h = 25)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    return b;
}

// A caption wrapped at blanks to the button's width, as a word-wrapping button shows it.
QPushButton* MakeWrappedButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h)
{
    auto* b = MakeButton(parent, name, caption, x, y, w, h);
    const QFontMetrics fm(b->font());
    QStringList lines;
    // Greedy wrap: a word joins the last line when the joined text fits in w - 2 pixels, and
    // otherwise starts a new line. SkipEmptyParts collapses runs of blanks, so "XML import
    // qz_imix" is split into three words. A word wider than the button still gets a line of its
    // own.
    for (const QString& word : caption.split(' ', Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && fm.horizontalAdvance(lines.last() + ' ' + word) <= w - 2)
            lines.last() += ' ' + word;
        else
            lines << word;
    }
    b->setText(lines.join('\n'));
    return b;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    // Every edit has the fixed size 75x21.
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setGeometry(x, y, 75, 21);
    return e;
}

// A label ending just left of `right`.
QLabel* MakeLabelBefore(QWidget* parent, const char* name, const QString& text, int right, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->adjustSize();
    // The label's right edge ends 3 px left of `right`. For example, a width of 40 with right 707
    // gives x = 664.
    l->move(right - 3 - l->width(), y);
    return l;
}

int IntOrZero(const QString& text)
{
    bool ok = false;
    // Empty, non-numeric or out-of-range text fails toInt, and the function then returns 0.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString Cut255(const QString& s)
{
    // Keeps at most the first 255 characters.
    return s.left(255);
}

// The sample line of Memo2: a document header with quoted text fields.
const char* const SampleHeaderLine =
    "FA,\"FV/12/05/2024\",2024-05-06,\"Hurtownia \"\"Alfa\"\", Sp. z o.o.\",5260250274,1230.00,\"przelew\"";

}  // namespace

// Parses one line into fields. Blanks are characters with codes 1 to 32, and code 0 is not one.
// With ',' as delimiter and '"' as quote, the line `a,"x""y", b,` gives a, x"y, b and a trailing
// empty field. An empty or all-blank line gives an empty list.
QStringList SplitDelimitedText(const QString& line, QChar delimiter, QChar quote)
{
    QStringList out;
    const int n = line.size();
    int p = 0;
    auto blank = [&](int i) { return i < n && line[i].unicode() >= 1 && line[i].unicode() <= ' '; };
    while (blank(p))
        ++p;
    while (p < n) {
        QString field;
        // A quoted field runs to its closing quote, and a doubled quote adds one quote character.
        // Without a closing quote, the field takes the rest of the line.
        if (line[p] == quote) {
            ++p;
            while (p < n) {
                if (line[p] == quote) {
                    if (p + 1 < n && line[p + 1] == quote) {
                        field += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += line[p++];
            }
        } else {
            const int start = p;
            // An unquoted field stops at a blank as well as at the delimiter. So "a b" yields two
            // fields even without a delimiter between them.
            while (p < n && line[p].unicode() > ' ' && line[p] != delimiter)
                ++p;
            field = line.mid(start, p - start);
        }
        out << field;
        while (blank(p))
            ++p;
        // Consumes the delimiter and the blanks after it. Two delimiters in a row give an empty
        // field, because the next unquoted scan stops at once.
        if (p < n && line[p] == delimiter) {
            // The loop ends at n, so an empty last field after a trailing delimiter would
            // otherwise be lost.
            if (p + 1 == n)
                out << QString();
            do
                ++p;
            while (blank(p));
        }
    }
    return out;
}

// The window is the QObject parent, so the console is deleted with it. The widgets are parented to
// the window, not to the console.
TDevConsole::TDevConsole(TDummy* w) : QObject(w), window(w)
{
    setObjectName("DeveloperConsole");
    btnRaZozIz = MakeButton(w, "btnRaZozIz", "RaZozIz", 792, 8);
    btnKod128 = MakeButton(w, "btnKod128", "Kod128", 792, 39);
    Button11 = MakeButton(w, "Button11", "Kod128", 790, 264);
    Button1 = new QCommandLinkButton("ZD z XLS", w);
    Button1->setObjectName("Button1");
    Button1->setGeometry(853, 79, 117, 45);
    Button6 = MakeWrappedButton(w, "Button6", "XML import     qz_imix", 772, 110, 67, 34);
    Button8 = MakeButton(w, "Button8", "PetXml2vat", 790, 225);
    WybTow = MakeButton(w, "WybTow", "WybTow", 772, 79);
    Button2 = MakeButton(w, "Button2", "Run w procid", 589, 8);
    idproc = MakeEdit(w, "idproc", "20100", 707, 8);
    parproc = MakeEdit(w, "parproc", "30346", 707, 35);
    HaMagId = MakeEdit(w, "HaMagId", "111", 707, 62);
    Label4 = MakeLabelBefore(w, "Label4", "procid", 707, 12);
    Label5 = MakeLabelBefore(w, "Label5", "parid", 707, 39);
    Label6 = MakeLabelBefore(w, "Label6", "hamagid", 707, 66);
    GenRapPrint2 = MakeButton(w, "GenRapPrint2", "GenRapPrint2", 597, 79);
    GRP3 = MakeButton(w, "GRP3", "GRP3!", 614, 114, 58, 25);
    Button13 = MakeButton(w, "Button13", "Button13", 640, 220);
    Button10 = MakeButton(w, "Button10", "Button10", 342, 79);
    Button4 = MakeButton(w, "Button4", "async calls", 430, 79);
    Button7 = MakeWrappedButton(w, "Button7", "Kody pocztowe     qz_pkody", 800, 167, 67, 49);
    Button16 = MakeWrappedButton(w, "Button16", "post imp", 614, 271, 101, 34);
    Button3 = MakeButton(w, "Button3", "genrap com", 516, 79);
    Button9 = MakeButton(w, "Button9", "Button9", 579, 39);
    Button12 = MakeButton(w, "Button12", "Lola", 707, 160);
    BtnTestJson = MakeButton(w, "BtnTestJson", "BtnTestJson", 890, 8);
    GetParentWndID = MakeButton(w, "GetParentWndID", "GetParentWndID", 430, 21, 116, 28);
    ComboBox1 = new QComboBox(w);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setEditable(true);
    ComboBox1->setEditText("ComboBox1");
    ComboBox1->setGeometry(390, 135, 145, 21);
    Button14 = MakeButton(w, "Button14", QStringLiteral("Zainstaluj..."), 25, 60, 75, 20);
    Button14->hide();
    Button15 = MakeButton(w, "Button15", "Init...", 128, 60, 75, 20);
    Button15->hide();
    cb_pokazuj_info_o_oknach = new QCheckBox("cb_pokazuj_info_o_oknach", w);
    cb_pokazuj_info_o_oknach->setObjectName("cb_pokazuj_info_o_oknach");
    cb_pokazuj_info_o_oknach->move(8, 145);
    cb_pokazuj_info_o_oknach->adjustSize();
    Memo2 = new QPlainTextEdit(w);
    Memo2->setObjectName("Memo2");
    Memo2->setGeometry(8, 162, 586, 109);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setPlainText(QString::fromUtf8(SampleHeaderLine));
    pg = new QProgressBar(w);
    pg->setObjectName("pg");
    pg->setGeometry(8, 432, 583, 17);
    pg->setValue(0);

    // Table of the module buttons. An empty rdok leaves the RDOK field untouched, and an empty log
    // writes no log line.
    const struct {
        QPushButton* button;
        const char* cls;
        const char* rdok;
        const char* log;
    } modules[] = {
        {btnRaZozIz, "TFrmRaZozIz", "", "Attempt to run RaZozIz..."},
        {btnKod128, "TFrmKod128", "", "Attempt to run Kod128..."},
        {Button11, "TFrmKod128", "", "Attempt to run Kod128..."},
        {Button1, "TFrmImport_z_XLS", "303000", ""},
        {Button6, "TFrmXML_import", "303000", ""},
        {Button8, "TFrmPetXml2vat", "", ""},
    };
    for (const auto& m : modules) {
        // The lambda takes its own QString copies of the table entry.
        const QString cls = m.cls, rdok = m.rdok, log = m.log;
        connect(m.button, &QPushButton::clicked, this, [this, cls, rdok, log] { OpenModule(cls, rdok, log); });
    }
    connect(WybTow, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            FindTopWindow("] Comarch OPT!MA", true);  // looked up as the tool always did; not used
            QWidget* dlg = CreateModuleWindow("TFrmWyborTowaru");
            // setParent resets the window flags. Adding Qt::Window keeps the dialog a separate
            // top-level window owned by the console window instead of embedding it as a child
            // widget.
            dlg->setParent(window, dlg->windowFlags() | Qt::Window);
            ShowModalWindow(dlg);
        });
    });
    connect(Button2, &QPushButton::clicked, this, [this] { RunGuarded([this] { RunWProcId(); }); });
    connect(Button13, &QPushButton::clicked, this, [this] { SplitMemoLine(); });
    connect(Button10, &QPushButton::clicked, this, [this] {
        // Only exercises the GS1 parser; the rows are not shown.
        RunGuarded([] {
            TIZList lista;
            lista.ParseStr(MasterIZList(), "0159154926380250310301438010260716165610103006");
        });
    });
    // Blocks the GUI thread for one second.
    connect(Button4, &QPushButton::clicked, this, [] { QThread::msleep(1000); });
    connect(Button7, &QPushButton::clicked, this, [] { LogToFile("Attempt to run PKody..."); });
    connect(Button16, &QPushButton::clicked, this, [] { LogToFile("Attempt to run imp SP..."); });
    connect(GenRapPrint2, &QPushButton::clicked, this, [this] { RunGuarded([this] { GenRapPrint2Click(); }); });
    connect(GRP3, &QPushButton::clicked, this, [this] { RunGuarded([this] { Grp3Click(); }); });
    connect(Button14, &QPushButton::clicked, this, [this] {
        const qulonglong h = window->Handle();
        LogToFile("try to install in O! h." + QString::number(h));
        StartRunThread(h);
        InstallInOptima();
    });
    connect(Button15, &QPushButton::clicked, this, [this] { RunGuarded([this] { ReinitClick(); }); });
    // Moves the window to 30,30 and resizes it to 1250x525.
    connect(window->Button5, &QPushButton::clicked, this, [this] { window->setGeometry(30, 30, 1250, 525); });
    connect(window->Timer2, &QTimer::timeout, this, &TDevConsole::Timer2Timer);
}

// No exception ever leaves a guarded handler into Qt's event loop.
void TDevConsole::RunGuarded(const std::function<void()>& handler)
{
    // The console has no error handling of its own: the application's
    // handler reports the error.
    try {
        handler();
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
}

void TDevConsole::OpenModule(const QString& windowClass, const QString& rdok, const QString& logLine)
{
    RunGuarded([&] {
        if (!logLine.isEmpty()) {
            LogToFile(logLine);
            // Pending events are processed before the module window is built.
            QCoreApplication::processEvents();
        }
        QWidget* w = CreateModuleWindow(windowClass);
        // A window that comes back already visible is hidden first, so only ShowModalWindow shows
        // it.
        if (w->isVisible())
            w->hide();
        if (!rdok.isEmpty()) {
            auto* field = w->findChild<QLineEdit*>("RDOK");
            // A window without a line edit named RDOK gets this error, which RunGuarded passes to
            // the application's handler.
            if (!field)
                throw QzError("Okno " + windowClass + " nie ma pola RDOK", "EComponentError");
            field->setText(rdok);
        }
        SetApplicationTitle(w->windowTitle());
        ShowModalWindow(w);  // the window stays until the process ends
    });
}

void TDevConsole::RunWProcId()
{
    const TWindowRef optima = FindTopWindow("] Comarch ERP Optima", true);
    if (!optima) {
        // Handle 0: nothing to post to, maximize or bring forward.
        LogToFile("Run w procid: nie znaleziono okna Comarch ERP Optima - komunikat nie został wysłany");
        return;
    }
    // The logged handle is the widget's native id when a widget exists, and the window's erpHandle
    // text otherwise.
    const QString handle =
        optima.widget ? QString::number(static_cast<qulonglong>(optima.widget->winId())) : optima.erpHandle;
    // wParam comes from parproc and lParam from idproc. Non-numeric text sends 0. The line is
    // logged only when the post succeeds.
    if (PostWindowMessage(optima, WM_QZ_OPTIMA, IntOrZero(parproc->text()), IntOrZero(idproc->text())))
        LogToFile(QString::fromUtf8("Zrobiłem posta: ") + handle);
    // The maximize command is posted whether or not the first post succeeded.
    PostWindowMessage(optima, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    if (optima.widget) {
        optima.widget->raise();
        optima.widget->activateWindow();
    }
}

void TDevConsole::SplitMemoLine()
{
    // Only the first line is split. Each field is appended as a new line, so a repeated click
    // splits the same first line again.
    const QString first = Memo2->toPlainText().section('\n', 0, 0);
    for (const QString& f : SplitDelimitedText(first))
        Memo2->appendPlainText(f);
}

void TDevConsole::GenRapPrint2Click()
{
    LogToFile("Gp.1");
    LogToFile("mypath=" + ProgramDir);
    // Whatever happens below, the program works in DataDir again afterwards.
    struct Restore {
        // The destructor runs on both throws below, so the working folder returns to DataDir.
        ~Restore() { QDir::setCurrent(DataDir); }
    } restore;
    // The method always ends in an exception: EInOutError when the folder cannot be entered, and
    // EOleSysError otherwise.
    if (!QDir::setCurrent(QString::fromUtf8(OptimaProgramFolder)))
        throw QzError(QString::fromUtf8("Nie można przejść do folderu programu Optima: ") + OptimaProgramFolder,
                      "EInOutError");
    throw QzError(QString::fromUtf8("Generator raportów Optimy (GenRapMain) nie jest dostępny"), "EOleSysError");
}

void TDevConsole::Grp3Click()
{
    // Always throws: EOleException when there is no object or no valid session, and EOleSysError
    // otherwise.
    if (!OptimaObj || !OptimaObj->Sesja().isValid())
        throw QzError(QString::fromUtf8("Brak sesji Optimy: konsola działa bez wywołania z Optimy"), "EOleException");
    throw QzError(QString::fromUtf8("Obiekty wydruków Optimy (CDN.WydrMgr, CDN.WydrFormat) nie są dostępne"),
                  "EOleSysError");
}

void TDevConsole::ReinitClick()
{
    // The exception window has no parent and is shown before the handler is installed. The handler
    // keeps a plain pointer to it.
    auto* exc = new TFrmExc(nullptr);
    ShowModalWindow(exc);
    SetAppExceptionHandler([exc](std::exception_ptr e) { exc->HandleAppException(nullptr, e); });
    // The folders are set up first, so DataDir is known before it becomes the working folder.
    InitProgramFolders();
    PrepareLogFolders();
    QDir::setCurrent(DataDir);
    TComServer* server = TComServer::Instance();
    if (server && server->Registered()) {
        // The bus name is this process's already: taking it again would
        // either fail or hand it over to nobody.
        LogToFile("QZ:Init: fabryka klas jest już zarejestrowana - ponowna rejestracja pominięta");
        return;
    }
    // A missing server and a failed registration write the same log line.
    if (!server || !server->RegisterOnBus(QDBusConnection::sessionBus()))
        LogToFile("QZ:Init:ComServer creation failed");
}

void TDevConsole::Timer2Timer()
{
    // With the box unchecked, each timer tick does nothing.
    if (!cb_pokazuj_info_o_oknach->isChecked())
        return;
    InspectAt(QCursor::pos());
}

void TDevConsole::InspectAt(const QPoint& globalPos)
{
    // No widget under the point, for example over another process's window, shows handle 0.
    QWidget* w = QApplication::widgetAt(globalPos);
    if (!w) {
        window->Label1->setText("Handle : 0");
        window->Label2->setText("ClassName : not found");
        window->Label3->setText("Text:");
    } else {
        // A child widget without a native window of its own is shown by the
        // handle of the native window that holds it.
        window->Label1->setText("Handle : " + QString::number(static_cast<qulonglong>(w->effectiveWinId())));
        window->Label2->setText("ClassName : " + Cut255(QString::fromLatin1(w->metaObject()->className())));
        QString text;
        // A window shows its title. Other widgets show their "text" property, or else their
        // "plainText" property, or else nothing.
        if (w->isWindow())
            text = w->windowTitle();
        else if (w->property("text").isValid())
            text = w->property("text").toString();
        else if (w->property("plainText").isValid())
            text = w->property("plainText").toString();
        window->Label3->setText("Text:" + Cut255(text));
    }
    // Resizes the labels so they fit their new text.
    for (QLabel* l : {window->Label1, window->Label2, window->Label3})
        l->adjustSize();
}

TDevConsole* AttachDeveloperConsole(TDummy* window)
{
    // Returns the existing console, so each window gets at most one.
    if (TDevConsole* c = DeveloperConsole(window))
        return c;
    return new TDevConsole(window);
}

TDevConsole* DeveloperConsole(TDummy* window)
{
    // Searches only direct children of the window. A null window gives null.
    return window ? window->findChild<TDevConsole*>("DeveloperConsole", Qt::FindDirectChildrenOnly) : nullptr;
}
