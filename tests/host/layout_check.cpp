/*
 * Finds texts a window cannot show whole. Collect walks the visible, non-window descendants and
 * gathers the controls. Each control is then measured against its own room in its own font by
 * CheckLabel, CheckButton or CheckHeader. Every pair of gathered controls is also tested for
 * overlap in window coordinates. Faults go into one list that FindTextFaults returns and Describe
 * turns into text. Hidden widgets are skipped, so the window must already be shown and laid out at
 * the size under test.
 */
#include "tests/host/layout_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QWidget>

namespace {

// Names a widget in a fault by its object name, or by its class name when the object name is
// empty, so unnamed widgets of one class get the same label.
QString NameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The widest line of a text as the widget draws it ("&" marks a mnemonic).
int TextWidth(const QFontMetrics& fm, QString text, bool mnemonic)
{
    // With mnemonics, "&&" is parked as \x01 so the lone "&" markers can be removed while a
    // doubled one still counts as one drawn ampersand; e.g. "Save && &Close" measures as "Save &
    // Close".
    if (mnemonic)
        text.replace("&&", "\x01").remove('&').replace('\x01', '&');
    int w = 0;
    // Each line is measured separately and the widest one wins; e.g. "ab\nabcd" measures as
    // "abcd".
    for (const QString& line : text.split('\n'))
        w = qMax(w, fm.horizontalAdvance(line));
    return w;
}

bool IsRichLabel(const QLabel* l)
{
    // AutoText counts as rich only when Qt's guess says so. Rich labels are left out of the size
    // check, because the metrics used there measure the raw text, markup included.
    return l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
}

// The part of a label's rectangle its text covers (in the label's coordinates).
QRect LabelTextRect(const QLabel* l)
{
    const QFontMetrics fm(l->font());
    // The room is the contents rectangle shrunk by the label's margin on every side.
    QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    // Width and height are clipped to the room, so the result never exceeds it. The height allows
    // one font line per newline plus one.
    const int tw = qMin(TextWidth(fm, l->text(), false), cr.width());
    const int lines = int(l->text().count('\n')) + 1;
    const int th = qMin(fm.height() * lines, cr.height());
    // The text block is placed in the room by the label's alignment, mirrored for right-to-left
    // layouts, so a short right-aligned text covers only the right end of the label.
    return QStyle::alignedRect(l->layoutDirection(), QStyle::visualAlignment(l->layoutDirection(), l->alignment()),
                               QSize(tw, th), cr);
}

// The controls whose rectangles must not cover each other: what holds a text
// or takes input. Containers are walked into; a control's own parts are not.
bool IsControl(const QWidget* w)
{
    // Item views and text edits count through QAbstractScrollArea, which they derive from.
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QProgressBar*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w);
}

void Collect(QWidget* w, QList<QWidget*>& controls)
{
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        // A separate window or a hidden widget is skipped together with its whole subtree.
        if (!c || c->isWindow() || !c->isVisible())
            continue;
        if (IsControl(c)) {
            // A gathered control normally ends the walk of its branch, so its inner parts never
            // pair up with it in the overlap pass.
            controls.append(c);
            // A scroll area holding a form (not a list) is a container too.
            if (!qobject_cast<QAbstractItemView*>(c) && !qobject_cast<QPlainTextEdit*>(c) &&
                !qobject_cast<QTextEdit*>(c) && qobject_cast<QAbstractScrollArea*>(c))
                Collect(c, controls);
            continue;
        }
        // Plain containers are not gathered; only what they hold is.
        Collect(c, controls);
    }
}

// Reports a plain-text label whose text does not fit its room. A word-wrapped label is checked
// only by the height the wrapped text needs. Any other label is checked by the width of its widest
// line and by its height.
void CheckLabel(QLabel* l, QList<TextFault>& out)
{
    if (l->text().isEmpty() || IsRichLabel(l))
        return;
    const QFontMetrics fm(l->font());
    QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    if (l->wordWrap()) {
        // The wrapped text is laid out in the room's width inside a very tall box, so only the
        // height it needs comes back.
        const QRect need = fm.boundingRect(QRect(0, 0, cr.width(), 100000), Qt::TextWordWrap, l->text());
        // One pixel of slack; e.g. a need of 33 against a height of 32 passes, while 34 is
        // reported.
        if (need.height() > cr.height() + 1)
            out.append({NameOf(l), l->text(),
                        QString("wysokość %1 > %2 (zawinięty)").arg(need.height()).arg(cr.height())});
        // A wrapped label gets no width check.
        return;
    }
    const int need = TextWidth(fm, l->text(), false);
    if (need > cr.width())
        out.append({NameOf(l), l->text(), QString("szerokość %1 > %2").arg(need).arg(cr.width())});
    const int lines = int(l->text().count('\n')) + 1;
    // A line may lose the room below its descent; the letters themselves must fit.
    const int needH = fm.height() * (lines - 1) + fm.ascent() + 1;
    if (needH > cr.height() + 1)
        out.append({NameOf(l), l->text(), QString("wysokość %1 > %2").arg(needH).arg(cr.height())});
}

// Measures a button's text plus its icon against the style's contents rectangle for check boxes,
// radio buttons and push buttons, and against the plain contents rectangle for any other button.
void CheckButton(QAbstractButton* b, QList<TextFault>& out)
{
    if (b->text().isEmpty())
        return;
    // The option carries the button's state, text and icon, so the style can compute the contents
    // rectangle for this button.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QRect room;
    // An icon takes its width plus 4 pixels; e.g. a 16-pixel icon adds 20.
    int iconRoom = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    if (qobject_cast<QCheckBox*>(b))
        room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
    else if (qobject_cast<QRadioButton*>(b))
        room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
    else if (qobject_cast<QPushButton*>(b))
        room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    else
        room = b->contentsRect();
    const QFontMetrics fm(b->font());
    // Mnemonic markers are dropped before measuring, as they are not drawn.
    const int need = TextWidth(fm, b->text(), true) + iconRoom;
    if (need > room.width())
        out.append({NameOf(b), b->text(), QString("szerokość %1 > %2").arg(need).arg(room.width())});
    // Only the ascent plus one has to fit, with the same one-pixel slack, so descenders may be
    // cut.
    if (fm.ascent() + 1 > room.height() + 1)
        out.append({NameOf(b), b->text(), QString("wysokość %1 > %2").arg(fm.ascent() + 1).arg(room.height())});
}

// The display-role text of each visible, non-empty section, plus the style's header margin on both
// sides, must fit the section width. Vertical headers are walked but never reported.
void CheckHeader(QHeaderView* h, QList<TextFault>& out, const QString& owner)
{
    if (!h->isVisible() || !h->model())
        return;
    const QFontMetrics fm(h->font());
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
            continue;
        const QString t = h->model()->headerData(i, h->orientation(), Qt::DisplayRole).toString();
        if (t.isEmpty())
            continue;
        // e.g. a 60-pixel text with a margin of 4 needs 68 pixels.
        const int need = TextWidth(fm, t, false) + 2 * margin;
        if (h->orientation() == Qt::Horizontal && need > h->sectionSize(i))
            out.append({owner + QString(" kolumna %1").arg(i), t,
                        QString("szerokość %1 > %2").arg(need).arg(h->sectionSize(i))});
    }
}

}  // namespace

QList<TextFault> FindTextFaults(QWidget* window)
{
    QList<TextFault> out;
    QList<QWidget*> controls;
    Collect(window, controls);
    // Size checks run over the whole list first and overlaps after it, so size faults come before
    // overlap faults in the result.
    for (QWidget* c : controls) {
        if (auto* l = qobject_cast<QLabel*>(c))
            CheckLabel(l, out);
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            CheckButton(b, out);
        else if (auto* v = qobject_cast<QAbstractItemView*>(c)) {
            // Every header under the view is found, and any fault is reported under the view's
            // name with the column index.
            for (QHeaderView* h : v->findChildren<QHeaderView*>())
                CheckHeader(h, out, NameOf(v));
        }
    }
    // Texts over other controls: a label's text (not its whole rectangle,
    // which may reach under a neighbour harmlessly) and the other controls'
    // rectangles, in the window's coordinates.
    auto area = [window](QWidget* c) {
        QRect r = c->rect();
        if (auto* l = qobject_cast<QLabel*>(c))
            r = l->text().isEmpty() ? QRect() : LabelTextRect(l);
        // Only the corner is mapped into the window's coordinates; the size carries over.
        return QRect(c->mapTo(window, r.topLeft()), r.size());
    };
    // Each unordered pair is tried once, because j starts after i. A fault names the
    // earlier-gathered control and the one it covers.
    for (int i = 0; i < controls.size(); ++i) {
        const QRect a = area(controls[i]);
        if (a.isEmpty())
            continue;
        for (int j = i + 1; j < controls.size(); ++j) {
            // A control nested in another, such as one inside a scroll area holding a form, lies
            // within it by design and is not reported.
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i]))
                continue;
            const QRect b = area(controls[j]);
            if (b.isEmpty() || !a.intersects(b))
                continue;
            const QRect x = a.intersected(b);
            // e.g. a 2x1 intersection is skipped, while a 2x2 one is reported.
            if (x.width() <= 1 || x.height() <= 1)
                continue;  // touching edges
            // The text is filled only for a label; other controls carry an empty text.
            out.append({NameOf(controls[i]), qobject_cast<QLabel*>(controls[i]) ? qobject_cast<QLabel*>(controls[i])->text()
                                                                                 : QString(),
                        "nachodzi na " + NameOf(controls[j])});
        }
    }
    return out;
}

QString Describe(const QList<TextFault>& faults)
{
    QStringList lines;
    // Each fault becomes one indented line: the name, the quoted text and the fault. Lines are
    // joined with newlines and have none at the end, so an empty list gives an empty string.
    for (const TextFault& f : faults)
        lines << QString("  %1 \"%2\": %3").arg(f.widget, f.text, f.what);
    return lines.join('\n');
}
