#pragma once
// Lookups over one interpreted page content (a TPDFel of typ 7, see
// TPDFimp::PageContent). Runs are the page's TxtArray in content order; fields
// are its TextFieldsArray (one per text block, runs joined by "|").
// Every search walks its list from index 0 and returns the first element that
// meets all its conditions; nothing found gives s empty and idx -1. A null
// page counts as an empty page. All positions are hundredths of a point.
#include "pdf/pdftypes.h"

#include <QByteArray>
#include <QString>

// Counts (0 for a null object).
int GetTheArrayCount(const TPDFel* obj);
int GetDicCount(const TPDFel* obj);
int GetTextItemCount(const TPDFel* page);
int GetTextFieldCount(const TPDFel* page);
int GetSubDicCount(const TPDFDicEl* entry);

// First entry of the name (key not empty); idx receives its index, -1 and the default when none.
QByteArray GetDicValue(const TPDFel* obj, const QByteArray& name, int& idx, const QByteArray& def = QByteArray());
QByteArray GetSubDicValue(const TPDFDicEl* entry, const QByteArray& name, int& idx, const QByteArray& def = QByteArray());

// Runs: s = text, x/y = position of its first "Tm" entry (0, 0 when none), idx = run index.
TTextItem GetTextItem(const TPDFel* page, int index);
TTextItem FindTextItem(const TPDFel* page, const QString& text);
TTextItem FindTextItemPrefix(const TPDFel* page, const QString& text);
// Positional searches over runs with a position. When nothing is found, x and y
// hold the position of the last run examined.
TTextItem FindTextItemNear(const TPDFel* page, const QString& text, qint64 x0, qint64 y0, qint64 tolX, qint64 tolY);
TTextItem FindTextItemInColumn(const TPDFel* page, qint64 x1, qint64 x2, qint64 y0, qint64 tol);
TTextItem FindTextItemInColumnAbove(const TPDFel* page, qint64 x1, qint64 x2, qint64 y0, qint64 tol);
TTextItem FindTextItemInColumnBelow(const TPDFel* page, qint64 x1, qint64 x2, qint64 y0, qint64 tol);
TTextItem FindTextItemAbove(const TPDFel* page, qint64 x0, qint64 y0, qint64 tolX, qint64 tolY);
TTextItem FindTextItemBelow(const TPDFel* page, qint64 x0, qint64 y0, qint64 tolX, qint64 tolY);
TTextItem FindTextItemRightOf(const TPDFel* page, qint64 x0, qint64 y0, qint64 tolX, qint64 tolY);

// Fields: x, y, s copied from the field; idx = the field's index in the list.
TTextItem GetTextField(const TPDFel* page, int index);
TTextItem FindTextField(const TPDFel* page, const QString& text);
TTextItem FindTextFieldPrefix(const TPDFel* page, const QString& text);
TTextItem FindTextFieldContaining(const TPDFel* page, const QString& text);
TTextItem FindTextFieldInWindow(const TPDFel* page, int start, int count, const QString& text);

// Position of a run entry ("e" and "f" of its first "Tm"); false when it has none.
bool RunPosition(const TPDFDicEl& run, qint64& x, qint64& y);
