/*
 * Drives windows without a person from a script file named by QZ_UI_SCRIPT. Each line holds a
 * command and its argument, and the file is loaded once, on first use, into one process-wide list.
 * TakeUiScriptStep hands the steps out in order. Each window step runs on timers against its
 * window: it waits until the window's showing is over (ShownWatch, whenShown) and until the named
 * control is visible and enabled, within a wait taken from QZ_UI_SCRIPT_WAIT_MS. ScriptAnswers
 * replaces the dialog service: it queues the answers for file dialogs and gives message boxes
 * their default button. The first failure is kept, the rest of the script is dropped and the
 * window is closed.
 */
#include "platform/shell/uiscript.h"

#include "core/log.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "platform/shell/ui_service.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

namespace {

// The whole state of the script. `loaded` says the environment was read, `active` says a script
// path was given, and `steps` holds the steps not yet taken.
struct UiScript {
    bool loaded = false;
    bool active = false;
    // Milliseconds that a window or control is waited for. The default is 60000, replaced by
    // QZ_UI_SCRIPT_WAIT_MS when that holds a non-negative integer.
    int waitMs = 60000;
    // Holds the reason of the first failure only; it stays empty while nothing has failed.
    QString error;
    QList<UiScriptStep> steps;
};

// How often a waiting step looks again at its window or control.
constexpr int kPollMs = 20;

UiScript& uiScript()
{
    static UiScript s;
    return s;
}

void loadUiScript()
{
    UiScript& s = uiScript();
    // Resets everything, so a reload also forgets an earlier error and any steps left over.
    s = UiScript();
    s.loaded = true;
    bool isNumber = false;
    // For example, "1500" gives 1500 ms, while "-5", "abc" or an unset variable keep 60000.
    const int waitMs = qEnvironmentVariable("QZ_UI_SCRIPT_WAIT_MS").trimmed().toInt(&isNumber);
    if (isNumber && waitMs >= 0)
        s.waitMs = waitMs;
    const QString path = qEnvironmentVariable("QZ_UI_SCRIPT");
    if (path.isEmpty())
        return;
    s.active = true;  // an unreadable script still means "nobody is there": windows close at once
    QFile f(path);
    // A script that cannot be opened leaves the state active with no steps, so TakeUiScriptStep
    // answers "close" at once.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // The pause before the next step. "wait N" sets it for the next step that is not a wait, and
    // it then falls back to 200. For example, the lines "wait 1000", "click ok", "click no" give
    // 1000 ms before ok and 200 before no. Of two waits in a row the last one counts, and a
    // negative N counts as 0.
    int delay = 200;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The command is matched without regard to case. The argument is the rest of the line,
        // read by each step in its own way.
        const QString cmd = line.section(' ', 0, 0, QString::SectionSkipEmpty).toLower();
        const QString arg = line.section(' ', 1, -1, QString::SectionSkipEmpty);
        if (cmd == "wait") {
            delay = qMax(0, arg.toInt());
            continue;
        }
        s.steps.append({cmd, arg, delay});
        delay = 200;
    }
}

// The name used for a window in log and error texts: its objectName, or its class name when it has
// none.
QString windowName(const QWidget* w)
{
    if (!w)
        return QString();
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The files of a "files" answer: "|" between them, or blanks when there is
// no "|" (paths without blanks).
QStringList SplitFiles(const QString& text)
{
    QStringList files;
    // "a.csv|b c.csv" gives "a.csv" and "b c.csv"; "a.csv b.csv" gives two files. Each part is
    // trimmed, and empty parts are dropped.
    const QStringList parts = text.contains('|') ? text.split('|') : text.split(' ', Qt::SkipEmptyParts);
    for (const QString& f : parts)
        if (!f.trimmed().isEmpty())
            files << f.trimmed();
    return files;
}

// An answer for a file dialog, waiting for the dialog to ask for it.
struct PendingAnswer {
    QString kind;  // "file", "files", "filter"
    QString text;
    // runWindowStep raises this count before each step that is not an answer. When a later step
    // starts and finds the count above 0, the dialog never came and the run fails. So an answer
    // must come right before the step whose action opens its dialog.
    int actionsSince = 0;  // steps that acted on the window since it was given
};

// Answers for the dialogs of a run without a person: file dialogs from the
// script's answers, message boxes with their default button, logged.
class ScriptAnswers : public ScriptedUi {
public:
    // The answers given and not yet used. Each dialog takes the first entry of the kind it needs
    // and leaves the other entries where they are.
    QList<PendingAnswer> pending;
    // Set by runWindowStep before each step, so that a filter that does not match can close the
    // window that opened the dialog.
    QPointer<QWidget> window;  // the window whose steps run now

    int ShowMessage(QWidget* parent, const QString& title, const QString& text, Icon icon, int buttons) override
    {
        // The text is logged, then the base gives the next queued answer, or Yes when Yes is
        // offered, else Ok.
        LogToFile("Komunikat: " + text);
        return ScriptedUi::ShowMessage(parent, title, text, icon, buttons);
    }
    QString OpenFile(QWidget* p, const QString& title, const QString& dir, const QString& filter) override
    {
        // The base records the call; what it returns is ignored, since the answer comes from
        // `pending`.
        ScriptedUi::OpenFile(p, title, dir, filter);
        if (!takeFilter(filter, nullptr))
            return QString();
        return takeFile(title);
    }
    QString OpenFileFiltered(QWidget* p, const QString& title, const QString& dir, const QString& filter,
                             int* filterIndex) override
    {
        // Recorded under the same kind, "open", as a plain open dialog.
        ScriptedUi::OpenFile(p, title, dir, filter);
        if (!takeFilter(filter, filterIndex))
            return QString();
        return takeFile(title);
    }
    QStringList OpenFiles(QWidget* p, const QString& title, const QString& dir, const QString& filter) override
    {
        ScriptedUi::OpenFiles(p, title, dir, filter);
        if (!takeFilter(filter, nullptr))
            return {};
        // Takes whichever "files" or "file" entry comes first. A "file" answer is split the same
        // way, so one path gives a list of one.
        for (qsizetype i = 0; i < pending.size(); ++i)
            if (pending[i].kind == "files" || pending[i].kind == "file")
                return SplitFiles(pending.takeAt(i).text);
        unanswered(title);
        return {};
    }
    QString SaveFile(QWidget* p, const QString& title, const QString& dir, const QString& filter) override
    {
        ScriptedUi::SaveFile(p, title, dir, filter);
        if (!takeFilter(filter, nullptr))
            return QString();
        return takeFile(title);
    }
    QString ChooseFolder(QWidget* p, const QString& title, const QString& dir) override
    {
        ScriptedUi::ChooseFolder(p, title, dir);
        return takeFile(title);
    }

private:
    // Takes the first "file" entry. "files" entries are left for multi-file dialogs. With no
    // answer, the call is logged and an empty name is returned, as if the dialog was cancelled.
    QString takeFile(const QString& title)
    {
        for (qsizetype i = 0; i < pending.size(); ++i)
            if (pending[i].kind == "file")
                return pending.takeAt(i).text;
        unanswered(title);
        return QString();
    }
    static void unanswered(const QString& title)
    {
        LogToFile("Skrypt UI: okno \"" + title + "\" zamknięte bez wyboru (skrypt nie podał odpowiedzi)");
    }
    // The filter the script chose for this dialog (by number or by a text of
    // its name); false when the dialog has no such filter (the run ends).
    bool takeFilter(const QString& filter, int* index)
    {
        // Filter 1 is reported whenever the script chose no filter.
        if (index)
            *index = 1;
        qsizetype at = -1;
        for (qsizetype i = 0; i < pending.size() && at < 0; ++i)
            if (pending[i].kind == "filter")
                at = i;
        if (at < 0)
            return true;
        const QString wanted = pending.takeAt(at).text;
        const QStringList filters = filter.split(";;");
        bool isNumber = false;
        // For the filters "CSV (*.csv);;Wszystkie (*)": "2" gives 2, "csv" gives 1 (the first
        // filter containing it, in any case), and "0" or "xml" give a number out of range, which
        // fails the run.
        int n = wanted.toInt(&isNumber);
        if (!isNumber) {
            n = 0;
            for (int i = 0; i < filters.size() && !n; ++i)
                if (filters[i].contains(wanted, Qt::CaseInsensitive))
                    n = i + 1;
        }
        if (n < 1 || n > filters.size()) {
            // The dialog is cancelled; the window closes once its click has returned.
            FailUiScript(nullptr, "okno wyboru pliku nie ma filtru \"" + wanted + "\"");
            // This runs inside the dialog call made by the window's own step. The close is
            // therefore queued on the window, and the captured QPointer skips it if the window is
            // gone by then.
            if (window)
                QTimer::singleShot(0, window.data(), [w = window] {
                    if (w)
                        w->close();
                });
            return false;
        }
        if (index)
            *index = n;
        return true;
    }
};

// One instance is kept for the process, so installing the answers again reuses the same object and
// its queue.
std::shared_ptr<ScriptAnswers>& scriptAnswers()
{
    static std::shared_ptr<ScriptAnswers> a;
    return a;
}

// The script's answers when they are the dialog service in use.
ScriptAnswers* answersInUse()
{
    // Null while another service, such as a test's ScriptedUi, is in use.
    return dynamic_cast<ScriptAnswers*>(&Ui());
}

bool isAnswerStep(const QString& cmd)
{
    return cmd == "file" || cmd == "files" || cmd == "filter";
}

bool isWindowStep(const QString& cmd)
{
    // Every step that must run inside a window; "close" is handled apart from these.
    static const QStringList steps = {"file", "files",   "filter",  "click",     "doubleclick", "type",
                                      "key",  "cell",    "pick",    "check",     "uncheck",     "closelist",
                                      "hidepopup", "copy"};
    return steps.contains(cmd);
}

// "copy PATH | FOLDER": the file saved into the folder as a person saves a
// file received again (the folder made when missing, both owner-only); the
// reason when it cannot be. A file of that name with other content already
// there is never replaced.
QString copyInto(const QString& argument)
{
    // For example, "/tmp/a.csv | /home/u/in" reads /tmp/a.csv and writes /home/u/in/a.csv.
    const QStringList parts = argument.split('|');
    if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty())
        return "krok \"copy\" wymaga \"PLIK | FOLDER\"";
    const QString from = parts[0].trimmed();
    const QString folder = parts[1].trimmed();
    QFile src(from);
    if (!src.open(QIODevice::ReadOnly))
        return "nie można odczytać pliku \"" + from + "\"";
    const QByteArray content = src.readAll();
    const QString to = folder + (folder.endsWith('/') ? "" : "/") + QFileInfo(from).fileName();
    // The folder is made, or given owner-only rights, before the target name is checked.
    if (!MakeOwnerOnlyPath(folder))
        return "nie można utworzyć folderu \"" + folder + "\"";
    if (QFileInfo::exists(to)) {
        // The same bytes there already (saved a moment ago by another
        // session of the user): nothing to do; other content is never lost.
        QFile there(to);
        // Sizes are compared first, so a file of another size is never read whole.
        if (there.open(QIODevice::ReadOnly) && there.size() == content.size() && there.readAll() == content)
            return {};
        return "plik \"" + to + "\" już istnieje";
    }
    QString error;
    if (!WriteOwnerOnlyFile(to, content, &error))
        return "nie można zapisać pliku \"" + to + "\": " + error;
    return {};
}

// Sends the keys of a text to a field as a person types them.
void typeKeys(QWidget* field, const QString& text)
{
    // Each character goes as a press and a release with Key_unknown and the character as the
    // event's text. A line edit inserts the text over its selection.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &release);
    }
}

void typeInto(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    // With no characters to type over the selection, a Backspace is what clears the field.
    if (text.isEmpty()) {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(e, &del);
    }
    typeKeys(e, text);
    // Emitted by hand because no Return key and no loss of focus happen, and those are what the
    // field emits it for.
    emit e->editingFinished();
}

// The cell of an item view reading the text (exactly, else in any case, else
// the only row with a cell containing it).
QModelIndex findInView(QAbstractItemView* v, const QString& text)
{
    QAbstractItemModel* m = v->model();
    if (!m)
        return {};
    QList<QModelIndex> cells;
    // Every cell is collected in row order. Children are walked under column 0 only, so a tree's
    // nested rows are searched too.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < m->rowCount(parent); ++r)
            for (int c = 0; c < m->columnCount(parent); ++c) {
                const QModelIndex i = m->index(r, c, parent);
                cells << i;
                if (c == 0 && m->hasChildren(i))
                    walk(i);
            }
    };
    walk(QModelIndex());
    // Both passes go through all the cells. An exact match in a later row therefore beats a match
    // in another case in an earlier row.
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (const QModelIndex& i : cells)
            if (i.data().toString().trimmed().compare(text, cs) == 0)
                return i;
    // For containing text, several cells in one row still pick that row's first cell. Matches in
    // two different rows give no cell at all.
    QModelIndex only;
    for (const QModelIndex& i : cells)
        if (i.data().toString().contains(text, Qt::CaseInsensitive)) {
            if (only.isValid() && (only.row() != i.row() || only.parent() != i.parent()))
                return {};
            only = i;
        }
    return only;
}

// The item of a combo box reading the text (exactly, else in any case, else
// the only one containing it); -1 when none, -2 when several contain it.
int findInCombo(QComboBox* cb, const QString& text)
{
    // First an exact, case-sensitive match. Then MatchFixedString, which is the same text in any
    // case. Only then text contained in an item.
    int i = cb->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        i = cb->findText(text, Qt::MatchFixedString);
    if (i < 0) {
        for (int k = 0; k < cb->count(); ++k)
            if (cb->itemText(k).contains(text, Qt::CaseInsensitive)) {
                if (i >= 0)
                    return -2;
                i = k;
            }
    }
    return i;
}

// Carries one step out in the window; the reason when it cannot be.
QString carryOut(QWidget* target, const UiScriptStep& st)
{
    const QString cmd = st.command;
    // The first word names the control; the rest of the argument is the text the step uses.
    const QString name = st.argument.section(' ', 0, 0, QString::SectionSkipEmpty);
    const QString text = st.argument.section(' ', 1, -1, QString::SectionSkipEmpty);
    const QString where = " w oknie " + windowName(target);
    if (name.isEmpty())
        return "krok \"" + cmd + "\" bez nazwy kontrolki";
    // This searches the whole tree under the window and takes the first control of that
    // objectName.
    QWidget* c = target->findChild<QWidget*>(name);
    if (!c)
        return "brak kontrolki \"" + name + "\"" + where;
    if (!c->isVisibleTo(target))
        return "kontrolka \"" + name + "\"" + where + " jest ukryta";
    if (!c->isEnabled())
        return "kontrolka \"" + name + "\"" + where + " jest nieaktywna";

    if (cmd == "click") {
        auto* b = qobject_cast<QAbstractButton*>(c);
        if (!b)
            return "kontrolka \"" + name + "\"" + where + " nie jest przyciskiem";
        b->click();
        return {};
    }
    if (cmd == "doubleclick") {
        // Given a text, the step acts on an item of a view. Without a text, a mouse double-click
        // goes to the control itself.
        if (auto* v = qobject_cast<QAbstractItemView*>(c); v && !text.isEmpty()) {
            const QModelIndex i = findInView(v, text);
            if (!i.isValid() || !(i.flags() & Qt::ItemIsEnabled))
                return "na liście \"" + name + "\"" + where + " nie ma pozycji \"" + text + "\"";
            v->scrollTo(i);
            v->setCurrentIndex(i);
            // Only signals are emitted, with no mouse event, and both of them, so a window
            // connected to either one reacts.
            emit v->doubleClicked(i);
            emit v->activated(i);
            return {};
        }
        if (!text.isEmpty())
            return "kontrolka \"" + name + "\"" + where + " nie jest listą";
        QWidget* surface = c;
        // A scroll area's mouse events arrive at its viewport, not at the area.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(c))
            surface = area->viewport();
        const QPointF at = QPointF(surface->rect().center());
        QMouseEvent e(QEvent::MouseButtonDblClick, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &e);
        return {};
    }
    if (cmd == "type") {
        if (auto* e = qobject_cast<QLineEdit*>(c)) {
            if (e->isReadOnly())
                return "pole \"" + name + "\"" + where + " jest tylko do odczytu";
            typeInto(e, text);
            return {};
        }
        if (auto* cb = qobject_cast<QComboBox*>(c)) {
            if (!cb->isEditable() || !cb->lineEdit())
                return "lista \"" + name + "\"" + where + " nie pozwala wpisać tekstu (krok pick wybiera pozycję)";
            typeInto(cb->lineEdit(), text);
            return {};
        }
        if (auto* d = qobject_cast<QDateEdit*>(c)) {
            QDate date;
            // Day.month.year is tried first, then year-month-day.
            for (const char* f : {"dd.MM.yyyy", "yyyy-MM-dd"})
                if (!date.isValid())
                    date = QDate::fromString(text, QString::fromLatin1(f));
            if (!date.isValid())
                return "\"" + text + "\" nie jest datą (dd.MM.yyyy) dla pola \"" + name + "\"" + where;
            d->setDate(date);
            emit d->editingFinished();
            return {};
        }
        if (auto* sb = qobject_cast<QSpinBox*>(c)) {
            bool ok = false;
            const int v = text.toInt(&ok);
            // A value outside the spin box's limits is refused rather than clamped by setValue.
            if (!ok || v < sb->minimum() || v > sb->maximum())
                return "\"" + text + "\" nie jest dozwoloną liczbą dla pola \"" + name + "\"" + where;
            sb->setValue(v);
            emit sb->editingFinished();
            return {};
        }
        if (auto* ds = qobject_cast<QDoubleSpinBox*>(c)) {
            double v = 0;
            if (!TryStrToFloatPl(text, v) || v < ds->minimum() || v > ds->maximum())
                return "\"" + text + "\" nie jest dozwoloną liczbą dla pola \"" + name + "\"" + where;
            ds->setValue(v);
            emit ds->editingFinished();
            return {};
        }
        if (auto* pe = qobject_cast<QPlainTextEdit*>(c)) {
            if (pe->isReadOnly())
                return "pole \"" + name + "\"" + where + " jest tylko do odczytu";
            pe->setPlainText(text);
            return {};
        }
        if (auto* te = qobject_cast<QTextEdit*>(c)) {
            if (te->isReadOnly())
                return "pole \"" + name + "\"" + where + " jest tylko do odczytu";
            te->setPlainText(text);
            return {};
        }
        return "kontrolka \"" + name + "\"" + where + " nie jest polem do wpisania tekstu";
    }
    if (cmd == "key") {
        // Only the first key combination is sent, so "Ctrl+S, Ctrl+Q" sends Ctrl+S. Return or
        // Enter, Tab and Space get their character as the event's text; other keys get none.
        const QKeySequence seq = QKeySequence::fromString(text);
        if (text.isEmpty() || seq.isEmpty() || seq[0].key() == Qt::Key_unknown)
            return "nieznany klawisz \"" + text + "\"";
        const QKeyCombination k = seq[0];
        QString keyText;
        if (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter)
            keyText = "\r";
        else if (k.key() == Qt::Key_Tab)
            keyText = "\t";
        else if (k.key() == Qt::Key_Space)
            keyText = " ";
        c->setFocus();
        QKeyEvent press(QEvent::KeyPress, k.key(), k.keyboardModifiers(), keyText);
        QCoreApplication::sendEvent(c, &press);
        QKeyEvent release(QEvent::KeyRelease, k.key(), k.keyboardModifiers(), keyText);
        QCoreApplication::sendEvent(c, &release);
        return {};
    }
    if (cmd == "cell") {
        // cell NAME ROW COLUMN TEXT (row and column counted from 0)
        const QStringList parts = st.argument.split(' ', Qt::SkipEmptyParts);
        bool okRow = false, okCol = false;
        const int row = parts.value(1).toInt(&okRow);
        const int col = parts.value(2).toInt(&okCol);
        if (!okRow || !okCol)
            return "krok cell wymaga wiersza i kolumny (od 0): cell " + name + " WIERSZ KOLUMNA TEKST";
        const QString value = st.argument.section(' ', 3, -1, QString::SectionSkipEmpty);
        auto* v = qobject_cast<QAbstractItemView*>(c);
        if (!v || !v->model())
            return "kontrolka \"" + name + "\"" + where + " nie jest tabelą";
        const QModelIndex i = v->model()->index(row, col);
        if (!i.isValid())
            return "tabela \"" + name + "\"" + where + " nie ma komórki " + QString::number(row) + ", " +
                   QString::number(col);
        auto* tw = qobject_cast<QTableWidget*>(v);
        // An empty QTableWidget cell, one with no item, counts as editable because a new item is
        // made for it. Any other cell needs ItemIsEditable.
        const bool editable = (tw && !tw->item(row, col)) || (i.flags() & Qt::ItemIsEditable);
        if (!editable || !(i.flags() & Qt::ItemIsEnabled) || v->editTriggers() == QAbstractItemView::NoEditTriggers)
            return "komórki " + QString::number(row) + ", " + QString::number(col) + " tabeli \"" + name + "\"" +
                   where + " nie można edytować";
        v->setCurrentIndex(i);
        // setItem is used there because setData would have no item to hold the value.
        if (tw && !tw->item(row, col))
            tw->setItem(row, col, new QTableWidgetItem(value));
        else if (!v->model()->setData(i, value, Qt::EditRole))
            return "tabela \"" + name + "\"" + where + " nie przyjęła wartości \"" + value + "\"";
        return {};
    }
    if (cmd == "pick") {
        if (text.isEmpty())
            return "krok pick bez pozycji do wyboru na liście \"" + name + "\"";
        const QString missing = "na liście \"" + name + "\"" + where + " nie ma pozycji \"" + text + "\"";
        // "#N": the item at that place, counted from 0.
        int at = -1;
        // "#abc" and "#-1" are reported as a missing item.
        if (text.startsWith('#')) {
            bool ok = false;
            at = text.mid(1).toInt(&ok);
            if (!ok || at < 0)
                return missing;
        }
        if (auto* cb = qobject_cast<QComboBox*>(c)) {
            // An index beyond the last item gives -1, so "missing" is reported.
            const int i = at >= 0 ? (at < cb->count() ? at : -1) : findInCombo(cb, text);
            if (i == -2)
                return "na liście \"" + name + "\"" + where + " jest kilka pozycji z tekstem \"" + text + "\"";
            if (i < 0)
                return missing;
            cb->setCurrentIndex(i);
            // Set and announced as a user's choice: setCurrentIndex alone does not emit activated.
            emit cb->activated(i);
            emit cb->textActivated(cb->itemText(i));
            return {};
        }
        if (auto* tw = qobject_cast<QTabWidget*>(c)) {
            // Tab texts are compared without their '&' mnemonic marks and in any case. A disabled
            // tab is never chosen, even by "#N".
            for (int i = 0; i < tw->count(); ++i)
                if ((at >= 0 ? i == at : tw->tabText(i).remove('&').compare(text, Qt::CaseInsensitive) == 0) &&
                    tw->isTabEnabled(i)) {
                    tw->setCurrentIndex(i);
                    return {};
                }
            return missing;
        }
        if (auto* tb = qobject_cast<QTabBar*>(c)) {
            for (int i = 0; i < tb->count(); ++i)
                if ((at >= 0 ? i == at : tb->tabText(i).remove('&').compare(text, Qt::CaseInsensitive) == 0) &&
                    tb->isTabEnabled(i)) {
                    tb->setCurrentIndex(i);
                    return {};
                }
            return missing;
        }
        if (auto* v = qobject_cast<QAbstractItemView*>(c)) {
            // "#N" means row N, column 0, at the top level of the model.
            const QModelIndex i = at >= 0 && v->model() ? v->model()->index(at, 0) : findInView(v, text);
            if (!i.isValid() || !(i.flags() & Qt::ItemIsEnabled))
                return missing;
            v->scrollTo(i);
            v->setCurrentIndex(i);
            // In views that select whole rows, the whole row is selected, as a click would select
            // it.
            if (v->selectionModel() && v->selectionBehavior() == QAbstractItemView::SelectRows)
                v->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            emit v->pressed(i);
            emit v->clicked(i);
            return {};
        }
        return "kontrolka \"" + name + "\"" + where + " nie jest listą do wyboru";
    }
    if (cmd == "check" || cmd == "uncheck") {
        const bool want = cmd == "check";
        // With a text, the step checks an item in a list instead of the control itself.
        if (!text.isEmpty()) {
            auto* v = qobject_cast<QAbstractItemView*>(c);
            if (!v)
                return "kontrolka \"" + name + "\"" + where + " nie jest listą z polami wyboru";
            const QModelIndex i = findInView(v, text);
            if (!i.isValid())
                return "na liście \"" + name + "\"" + where + " nie ma pozycji \"" + text + "\"";
            // An item shows a check box only when it has a check state.
            if (!(i.flags() & Qt::ItemIsUserCheckable) || !(i.flags() & Qt::ItemIsEnabled) ||
                !i.data(Qt::CheckStateRole).isValid())
                return "pozycji \"" + text + "\" na liście \"" + name + "\"" + where + " nie można zaznaczyć";
            v->model()->setData(i, want ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            return {};
        }
        if (auto* g = qobject_cast<QGroupBox*>(c)) {
            if (!g->isCheckable())
                return "ramka \"" + name + "\"" + where + " nie ma pola wyboru";
            g->setChecked(want);
            return {};
        }
        auto* b = qobject_cast<QAbstractButton*>(c);
        if (!b || !b->isCheckable())
            return "kontrolka \"" + name + "\"" + where + " nie jest polem wyboru";
        // Nothing is done when the state already matches, since a click would toggle it.
        if (b->isChecked() == want)
            return {};
        // Clicking a checked radio button leaves it checked, so unchecking it is refused.
        if (!want && qobject_cast<QRadioButton*>(b))
            return "przycisku opcji \"" + name + "\"" + where + " nie można odznaczyć (wybiera się inny)";
        b->click();
        return {};
    }
    if (cmd == "closelist" || cmd == "hidepopup") {
        auto* cb = qobject_cast<QComboBox*>(c);
        if (!cb)
            return "kontrolka \"" + name + "\"" + where + " nie jest listą rozwijaną";
        // Refused unless the combo box's list is open.
        if (!cb->view() || !cb->view()->isVisible())
            return "lista \"" + name + "\"" + where + " nie jest rozwinięta";
        cb->hidePopup();
        return {};
    }
    return "nieznany krok \"" + cmd + "\"";
}

// The steps that act on a control named in their first word.
bool isControlStep(const QString& cmd)
{
    // The steps that wait for their control: answer steps and "copy" name no control.
    return isWindowStep(cmd) && !isAnswerStep(cmd) && cmd != "copy";
}

// Whether the control a step acts on can be used now: there, visible and
// enabled, as a person waits for a list to fill or a button to unlock.
bool controlReady(QWidget* target, const UiScriptStep& st)
{
    const QString name = st.argument.section(' ', 0, 0, QString::SectionSkipEmpty);
    if (name.isEmpty())
        return true;  // nothing to wait for: the step fails with its reason
    QWidget* c = target->findChild<QWidget*>(name);
    return c && c->isVisibleTo(target) && c->isEnabled();
}

// Whether a window has been shown and its own showing is over. A window may
// pump events while it is being shown (connecting to a database, logging):
// a step run then acts on a window half made, and a close there is lost, as
// the dialog's own loop starts only after it, with nobody left to end it.
class ShownWatch : public QObject {
public:
    // The watch is a child of the window, so it dies with the window. Its objectName lets
    // RunUiScriptStepWhenShown find it instead of adding a second one.
    explicit ShownWatch(QWidget* w) : QObject(w), shown(w->isVisible()), wasShown(shown)
    {
        setObjectName("QzUiScriptShownWatch");
        w->installEventFilter(this);
    }
    bool shown;     // shown, the showing over
    bool wasShown;  // shown at some time (hidden since: closed)

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Sent to the window itself (not by the window system) when it
        // starts being shown; ShowToParent once it is.
        if (e->type() == QEvent::Show && !e->spontaneous())
            shown = false;
        else if (e->type() == QEvent::ShowToParent)
            shown = wasShown = true;
        else if (e->type() == QEvent::Hide && !e->spontaneous())
            shown = false;
        return false;
    }
};

using StepAction = std::function<void(QWidget*, const UiScriptStep&)>;

// Looks again every kPollMs until one of four things happens: the window's showing is over, the
// window has closed after being shown, the window is gone, or the deadline passes.
void whenShown(QPointer<QWidget> w, QPointer<ShownWatch> watch, const UiScriptStep& st, const StepAction& act,
               QDeadlineTimer deadline)
{
    if (!w || !watch)
        return;
    // The step runs only once ShowToParent has come and the window is still visible.
    if (watch->shown && w->isVisible()) {
        act(w, st);
        return;
    }
    if (watch->wasShown && !w->isVisible())
        return;  // the window closed itself before its step: nothing to answer
    // After a failure the window is still closed. The close is retried with no deadline, so it
    // happens once the window is shown.
    if (deadline.hasExpired()) {
        // Closing it now could interrupt its showing: it is closed once shown.
        const int ms = uiScript().waitMs;
        // For example, 60000 is written as "60 s" and 1500 as "1500 ms".
        FailUiScript(nullptr, "okno " + windowName(w) + " nie zostało pokazane w ciągu " +
                                  (ms % 1000 ? QString::number(ms) + " ms" : QString::number(ms / 1000) + " s"));
        whenShown(w, watch, {"close", QString(), 0}, [](QWidget* t, const UiScriptStep&) { t->close(); },
                  QDeadlineTimer(QDeadlineTimer::Forever));
        return;
    }
    // The timer belongs to the window, so polling stops if the window is destroyed.
    QTimer::singleShot(kPollMs, w, [w, watch, st, act, deadline] { whenShown(w, watch, st, act, deadline); });
}

void runWindowStep(QPointer<QWidget> target, const UiScriptStep& st, QDeadlineTimer deadline);

}  // namespace

// Keeps the first reason only. It drops every step and every pending answer, so the next
// TakeUiScriptStep gives "close". A null window is for callers inside a dialog call, which close
// their window later.
void FailUiScript(QWidget* window, const QString& reason)
{
    UiScript& s = uiScript();
    if (s.error.isEmpty())
        s.error = reason;
    s.steps.clear();
    if (ScriptAnswers* a = answersInUse())
        a->pending.clear();
    LogToFile("Skrypt UI przerwany: " + reason);
    if (window)
        window->close();
}

QString UiScriptError()
{
    return uiScript().error;
}

void RunUiScriptWindowStep(QPointer<QWidget> target, const UiScriptStep& st)
{
    // A fresh wait is counted from now for this step's control to become ready.
    runWindowStep(target, st, QDeadlineTimer(UiScriptWaitMs()));
}

void RunUiScriptStepWhenShown(QWidget* window, const UiScriptStep& step,
                              std::function<void(QWidget*, const UiScriptStep&)> act)
{
    if (!window)
        return;
    // By default the step runs as a window step of the script.
    if (!act)
        act = [](QWidget* w, const UiScriptStep& st) { RunUiScriptWindowStep(w, st); };
    // One watch per window, found among its direct children only.
    QPointer<ShownWatch> watch = window->findChild<ShownWatch*>("QzUiScriptShownWatch", Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new ShownWatch(window);
    // The step's delay is part of the deadline. For example, a delay of 200 and a wait of 60000
    // give 60200 ms from now.
    const QDeadlineTimer deadline(step.delayMs + UiScriptWaitMs());
    QPointer<QWidget> w = window;
    QTimer::singleShot(step.delayMs, window, [w, watch, step, act, deadline] { whenShown(w, watch, step, act, deadline); });
}

int UiScriptWaitMs()
{
    // Called to make sure the script, and so the wait from the environment, has been loaded.
    UiScriptActive();
    return uiScript().waitMs;
}

namespace {

void runWindowStep(QPointer<QWidget> target, const UiScriptStep& st, QDeadlineTimer deadline)
{
    if (!target)
        return;
    // The control of the step is looked for again until it can be used or
    // the wait is over (then the step fails naming why).
    if (isControlStep(st.command) && !controlReady(target, st) && !deadline.hasExpired()) {
        // The timer belongs to the window, so the retries stop if the window is destroyed.
        QTimer::singleShot(kPollMs, target, [target, st, deadline] { runWindowStep(target, st, deadline); });
        return;
    }
    ScriptAnswers* answers = answersInUse();
    // Set before the step runs, so that a dialog opened by this step can close this window.
    if (answers)
        answers->window = target;
    // "select" is not a window step, and it fails the run naming this window.
    if (st.command == "select") {
        FailUiScript(target, "krok \"" + (st.command + " " + st.argument).trimmed() + "\" nie dotyczy okna " +
                                 windowName(target));
        return;
    }
    if (!isWindowStep(st.command) && st.command != "close") {
        FailUiScript(target, "nieznany krok \"" + st.command + "\"");
        return;
    }
    // An answer that the steps after it did not ask for: the dialog it was
    // meant for never opened.
    if (answers && !isAnswerStep(st.command)) {
        // Checked before the count is raised, so an answer given right before this step is not
        // blamed.
        for (const PendingAnswer& p : answers->pending)
            if (p.actionsSince > 0) {
                FailUiScript(target, "okno " + windowName(target) +
                                         " nie otworzyło okna wyboru pliku dla odpowiedzi \"" + p.kind + " " +
                                         p.text + "\"");
                return;
            }
    }
    if (st.command == "close") {
        target->close();
        return;
    }
    if (isAnswerStep(st.command)) {
        if (st.argument.isEmpty()) {
            FailUiScript(target, "krok \"" + st.command + "\" bez odpowiedzi");
            return;
        }
        // In a test's own ScriptedUi the answers go into its queues. There, a filter given as text
        // counts as 0, since toInt fails.
        if (answers) {
            answers->pending.append({st.command, st.argument, 0});
        } else if (auto* ui = dynamic_cast<ScriptedUi*>(&Ui())) {
            // A test's own dialog service: its queues take the answers.
            if (st.command == "file")
                ui->fileAnswers << st.argument;
            else if (st.command == "files")
                ui->filesAnswers << SplitFiles(st.argument);
            else
                ui->filterAnswers << st.argument.toInt();
        }
    } else {
        // Raised before the step runs. If the step's action opens the dialog, the dialog removes
        // the answer and it is never checked.
        if (answers)
            for (PendingAnswer& p : answers->pending)
                ++p.actionsSince;
        const QString failed = st.command == "copy" ? copyInto(st.argument) : carryOut(target, st);
        if (!failed.isEmpty()) {
            FailUiScript(target, failed);
            return;
        }
    }
    // The step may have closed the window or failed the run, and then nothing follows.
    if (!target || !target->isVisible() || !uiScript().error.isEmpty())
        return;
    // The next step of the shared list runs on this same window after its own delay, with a new
    // wait of its own.
    const std::optional<UiScriptStep> next = TakeUiScriptStep();
    if (!next)
        return;
    QTimer::singleShot(next->delayMs, target, [target, n = *next] { RunUiScriptWindowStep(target, n); });
}

}  // namespace

bool UiScriptActive()
{
    // The script is loaded on first use, from whichever thread asks first.
    if (!uiScript().loaded)
        loadUiScript();
    return uiScript().active;
}

std::optional<UiScriptStep> TakeUiScriptStep()
{
    if (!UiScriptActive())
        return std::nullopt;
    UiScript& s = uiScript();
    // Once the steps run out, every window that asks gets a "close" at once, with no delay.
    if (s.steps.isEmpty())
        return UiScriptStep{"close", QString(), 0};
    return s.steps.takeFirst();
}

void ReloadUiScript()
{
    // The environment is read again, and answers left over from the earlier script are dropped.
    loadUiScript();
    if (ScriptAnswers* a = scriptAnswers().get())
        a->pending.clear();
}

void InstallUiScriptAnswers()
{
    if (!UiScriptActive())
        return;
    // Created once, then reused.
    if (!scriptAnswers())
        scriptAnswers() = std::make_shared<ScriptAnswers>();
    // The service is replaced only when the answers are not already in use; the previous service
    // is not kept.
    if (answersInUse() != scriptAnswers().get())
        SetUiService(scriptAnswers());
}
