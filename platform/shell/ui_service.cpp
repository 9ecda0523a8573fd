#include "platform/shell/ui_service.h"
#include "platform/shell/log_warning.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/textutils.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QSettings>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QMessageBox>
#include <QTreeView>
#include <mutex>

namespace {

// Icons and type names from the file's kind alone. Qt's own provider asks the
// MIME database, which opens files to sniff their content; a dialog listing
// the company folder would open and close company.db, and on Unix closing any
// descriptor of a file drops every lock the process holds on it.
class TContentFreeIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override
    {
        return type == Folder || type == Drive || type == Computer || type == Network
                   ? Style(QStyle::SP_DirIcon)
                   : Style(QStyle::SP_FileIcon);
    }
    QIcon icon(const QFileInfo& info) const override
    {
        // QFileInfo reads the file's status only (stat), never its content.
        return info.isDir() ? Style(QStyle::SP_DirIcon) : Style(QStyle::SP_FileIcon);
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("Plik") : QStringLiteral("Plik ") + suffix.toUpper();
    }

private:
    static QIcon Style(QStyle::StandardPixmap p)
    {
        return QApplication::style() ? QApplication::style()->standardIcon(p) : QIcon();
    }
};

// The size and date columns of the dialog's list in Polish. Qt's file model
// formats both with the system locale, which the add-on's process keeps as
// "C" (numbers are read with "." everywhere), so its text is made again here
// from the file's own size and time.
class TPolishFileColumns : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* model = qobject_cast<const QFileSystemModel*>(index.model());
        if (!model || (index.column() != 1 && index.column() != 3))
            return;
        const QFileInfo info = model->fileInfo(index);
        option->text = PolishFileColumn(index.column(), info);
    }
};

// A folder the dialog may open in: one that exists.
QString ExistingFolder(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (info.isDir())
        return info.absoluteFilePath();
    const QFileInfo parent(info.absolutePath());
    return parent.isDir() ? parent.absoluteFilePath() : QString();
}

const char* const kLastFolder = "qzOstatniFolderPliku";

class QtUi : public UiService {
public:
    int ShowMessage(QWidget* parent, const QString& title, const QString& text, Icon icon, int buttons) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(text);
        switch (icon) {
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::None: break;
        }
        const std::pair<int, QMessageBox::StandardButton> map[] = {
            {Ok, QMessageBox::Ok}, {Cancel, QMessageBox::Cancel}, {Yes, QMessageBox::Yes}, {No, QMessageBox::No}};
        QMessageBox::StandardButtons sb;
        for (auto& [b, s] : map)
            if (buttons & b)
                sb |= s;
        box.setStandardButtons(sb ? sb : QMessageBox::StandardButtons(QMessageBox::Ok));
        const int r = box.exec();
        for (auto& [b, s] : map)
            if (r == s)
                return b;
        return Cancel;
    }
    QString OpenFile(QWidget* p, const QString& t, const QString& d, const QString& f) override
    {
        return Run(p, t, d, f, QFileDialog::ExistingFile, QFileDialog::AcceptOpen).value(0);
    }
    QStringList OpenFiles(QWidget* p, const QString& t, const QString& d, const QString& f) override
    {
        return Run(p, t, d, f, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
    }
    QString SaveFile(QWidget* p, const QString& t, const QString& d, const QString& f) override
    {
        return Run(p, t, d, f, QFileDialog::AnyFile, QFileDialog::AcceptSave).value(0);
    }
    QString ChooseFolder(QWidget* p, const QString& t, const QString& d) override
    {
        return Run(p, t, d, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen).value(0);
    }
    QString OpenFileFiltered(QWidget* p, const QString& t, const QString& d, const QString& f, int* index) override
    {
        QString chosen;
        const QString name = Run(p, t, d, f, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, &chosen).value(0);
        if (index)
            *index = qMax(1, int(f.split(";;").indexOf(chosen)) + 1);
        return name;
    }

private:
    static QStringList Run(QWidget* p, const QString& title, const QString& dir, const QString& filter,
                           QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, QString* chosenFilter = nullptr)
    {
        QFileDialog dlg(p, title, StartFolder(p, dir), filter);
        PrepareFileDialog(dlg);
        dlg.setFileMode(mode);
        dlg.setAcceptMode(accept);
        if (mode == QFileDialog::Directory)
            dlg.setOption(QFileDialog::ShowDirsOnly, true);
        if (dlg.exec() != QDialog::Accepted)
            return {};
        if (chosenFilter)
            *chosenFilter = dlg.selectedNameFilter();
        const QStringList chosen = dlg.selectedFiles();
        RememberFolder(p, chosen.value(0), mode == QFileDialog::Directory);
        return chosen;
    }
};

std::shared_ptr<UiService>& current()
{
    static std::shared_ptr<UiService> s = std::make_shared<QtUi>();
    return s;
}

}  // namespace

namespace {
QString& applicationTitle()
{
    static QString t = QStringLiteral("QZ");
    return t;
}
}  // namespace

QString ApplicationTitle()
{
    return applicationTitle();
}

void SetApplicationTitle(const QString& title)
{
    applicationTitle() = title;
}

QString PolishFileColumn(int column, const QFileInfo& info)
{
    static const QLocale pl(QLocale::Polish, QLocale::Poland);
    if (column == 1)
        return info.isDir() ? QString() : pl.formattedDataSize(info.size(), 1, QLocale::DataSizeTraditionalFormat);
    if (column == 3)
        return pl.toString(info.lastModified(), QStringLiteral("dd.MM.yyyy HH:mm"));
    return QString();
}

QString StartFolder(QWidget* parent, const QString& asked)
{
    // A folder the window chose for itself (its own setting, the folder of
    // its last source) holds; the add-on's data folder, which holds its
    // settings files and never a file to import, and the root do not.
    const QString own = ExistingFolder(asked);
    const bool meaningful = !own.isEmpty() && QDir(own) != QDir(DataDir) && QDir(own) != QDir::root();
    if (meaningful)
        return asked;
    if (parent) {
        const QString last = ExistingFolder(parent->window()->property(kLastFolder).toString());
        if (!last.isEmpty())
            return last;
    }
    // The folder where the files to import are (qz_host.ini [Pliki] Folder:
    // the demo's sample files), else the user's home.
    const QString files =
        ExistingFolder(QSettings(DataDir + "/qz_host.ini", QSettings::IniFormat).value("Pliki/Folder").toString());
    return !files.isEmpty() ? files : QDir::homePath();
}

void RememberFolder(QWidget* parent, const QString& chosen, bool isFolder)
{
    if (!parent || chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    parent->window()->setProperty(kLastFolder, isFolder ? info.absoluteFilePath() : info.absolutePath());
}

void PrepareFileDialog(QFileDialog& dlg)
{
    // Qt's own dialog: a platform one (GTK, portal) sniffs file content with
    // its own libraries, out of our reach.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // No ".directory" files read for folder icons.
    dlg.setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    // The dialog does not own the provider; one for all dialogs of the process.
    static TContentFreeIconProvider provider;
    dlg.setIconProvider(&provider);
    // The detailed list: sizes and dates in Polish, their columns as wide as
    // their text and the name column taking the rest.
    if (auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        tree->setItemDelegate(new TPolishFileColumns(tree));
        QHeaderView* header = tree->header();
        header->setMinimumSectionSize(tree->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 16);
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < 4; ++c)
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        // Room for the name beside the three columns.
        dlg.resize(qMax(dlg.width(), 4 * header->minimumSectionSize() + 320), qMax(dlg.height(), 460));
    }
    // The places on the left ("Komputer", the home folder) read whole.
    if (auto* side = dlg.findChild<QListView*>(QStringLiteral("sidebar")); side && side->model()) {
        // The computer's entry gets its name once the dialog shows.
        int w = side->fontMetrics().horizontalAdvance(QCoreApplication::translate("QFileSystemModel", "My Computer"));
        for (int r = 0; r < side->model()->rowCount(); ++r)
            w = qMax(w, side->fontMetrics().horizontalAdvance(side->model()->index(r, 0).data().toString()));
        side->setMinimumWidth(w + side->iconSize().width() + 32);
        dlg.resize(dlg.width() + side->minimumWidth(), dlg.height());
    }
}

namespace {

// A warning of the log held back (log_warning.h): whether warnings are
// held, whether the one held waits for a window, and its text. The log's
// handler runs on whichever thread logged.
struct HeldLogWarning {
    std::mutex m;
    bool held = false;
    bool forWindow = false;
    QString text;
};

HeldLogWarning& heldLogWarning()
{
    static HeldLogWarning h;
    return h;
}

// Queued: the code that logged (any thread, inside the log's lock) goes on;
// the box comes on the window thread, over `parent` while it lives, else
// over the modal window in front then.
void QueueLogWarning(const QString& opis, QWidget* parent)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const QPointer<QWidget> over = parent;
    QMetaObject::invokeMethod(
        app,
        [opis, over, hadParent = parent != nullptr] {
            QWidget* p = hadParent && over ? over.data() : QApplication::activeModalWidget();
            Ui().Message(p, ApplicationTitle(), opis, UiService::Icon::Warning, UiService::Ok);
        },
        Qt::QueuedConnection);
}

void UstawBledyZapisuDziennika(bool wstrzymaj)
{
    {
        HeldLogWarning& h = heldLogWarning();
        std::lock_guard<std::mutex> lock(h.m);
        h.held = wstrzymaj;
        h.forWindow = false;
        h.text.clear();
    }
    SetLogWriteFailedHandler([](const QString& opis) {
        HeldLogWarning& h = heldLogWarning();
        {
            std::lock_guard<std::mutex> lock(h.m);
            if (h.held) {
                if (h.text.isEmpty())
                    h.text = opis;
                return;
            }
        }
        QueueLogWarning(opis, nullptr);
    });
}

}  // namespace

void PokazujBledyZapisuDziennika()
{
    UstawBledyZapisuDziennika(false);
}

void WstrzymajBledyZapisuDziennika()
{
    UstawBledyZapisuDziennika(true);
}

void ZwolnijBledyZapisuDziennika(bool nadOknem)
{
    HeldLogWarning& h = heldLogWarning();
    QString opis;
    {
        std::lock_guard<std::mutex> lock(h.m);
        if (!h.held)
            return;
        if (nadOknem && !h.text.isEmpty()) {
            h.forWindow = true;  // still held: OknoPokazane lets it go
            return;
        }
        h.held = false;
        opis.swap(h.text);
    }
    if (!opis.isEmpty())
        QueueLogWarning(opis, nullptr);
}

void OknoPokazane(QWidget* okno)
{
    HeldLogWarning& h = heldLogWarning();
    QString opis;
    {
        std::lock_guard<std::mutex> lock(h.m);
        if (!h.held || !h.forWindow)
            return;
        h.held = false;
        h.forWindow = false;
        opis.swap(h.text);
    }
    if (!opis.isEmpty())
        QueueLogWarning(opis, okno);
}

int UiService::Message(QWidget* parent, const QString& title, const QString& text, Icon icon, int buttons)
{
    return ShowMessage(parent, TekstDoOkna(title), TekstDoOkna(text), icon, buttons);
}

UiService& Ui()
{
    return *current();
}

std::shared_ptr<UiService> SetUiService(std::shared_ptr<UiService> s)
{
    auto prev = current();
    current() = s ? std::move(s) : std::make_shared<QtUi>();
    return prev;
}

int ScriptedUi::ShowMessage(QWidget*, const QString& title, const QString& text, Icon icon, int buttons)
{
    shown.append({"message", title, text, icon, buttons, QString()});
    if (!messageAnswers.isEmpty())
        return messageAnswers.takeFirst();
    return (buttons & Yes) ? Yes : Ok;
}

QString ScriptedUi::OpenFile(QWidget*, const QString& title, const QString& dir, const QString& filter)
{
    shown.append({"open", title, filter, Icon::None, 0, dir});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedUi::OpenFileFiltered(QWidget*, const QString& title, const QString& dir, const QString& filter,
                                     int* filterIndex)
{
    shown.append({"open", title, filter, Icon::None, 0, dir});
    const int i = filterAnswers.isEmpty() ? 1 : filterAnswers.takeFirst();
    if (filterIndex)
        *filterIndex = i;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QStringList ScriptedUi::OpenFiles(QWidget*, const QString& title, const QString& dir, const QString& filter)
{
    shown.append({"openMany", title, filter, Icon::None, 0, dir});
    return filesAnswers.isEmpty() ? QStringList() : filesAnswers.takeFirst();
}

QString ScriptedUi::SaveFile(QWidget*, const QString& title, const QString& dir, const QString& filter)
{
    shown.append({"save", title, filter, Icon::None, 0, dir});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedUi::ChooseFolder(QWidget*, const QString& title, const QString& dir)
{
    shown.append({"folder", title, QString(), Icon::None, 0, dir});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}
