#pragma once
// Texts a person cannot read whole: a label, button or column header whose
// text is wider (or taller) than the room its widget gives it in the window's
// own font, and texts drawn over another control. Used by the tests that open
// every module window at its size.
#include <QString>
#include <QStringList>

class QWidget;

struct TextFault {
    QString widget;  // object name (or class) of the widget with the text
    QString text;
    QString what;    // "szerokość 180 > 150", "nachodzi na Edit1", ...
};

// Every fault of the visible widgets of the window.
QList<TextFault> FindTextFaults(QWidget* window);
QString Describe(const QList<TextFault>& faults);
