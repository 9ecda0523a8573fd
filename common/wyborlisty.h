#pragma once
// The entry a window's look-up list (year, journal, register, document
// definition, payroll list) shows as the window opens, written once for every
// window: the only entry when the list holds one; else the entry the user
// chose last, when the list still holds it; else none, and the button that
// needs the choice waits and says why (PowodNieaktywnego).
//
// The last choices of windows without a settings file of their own are kept
// in qz_host.ini in DataDir, group [OstatniWybor], one key a list: the
// window's object name, a point and the list's object name, valued with the
// entry's text ("FrmXLS2VK.lkDzienniki=ZAK").
#include <QString>
#include <QVariant>

class QComboBox;

// Chooses the entry of a filled list as described above: `ostatni` is the
// last choice, compared with each entry's `rola` (Qt::DisplayRole: its text,
// Qt::UserRole: the key the window keeps with it); an invalid or empty one
// is no choice. Answers the index chosen, -1 when the list stays unchosen.
// The list's signals of a changed entry fire as for any change; those of a
// person's choice (activated) do not: the window goes on as after a choice
// when the answer is not -1.
int WybierzNaStarcie(QComboBox* lista, const QVariant& ostatni = QVariant(), int rola = Qt::DisplayRole);

// The last choice kept for the list `lista` of the window `okno` (their
// object names); empty when none was kept.
QString OstatniWybor(const QString& okno, const QString& lista);
// Keeps the entry the list shows now as its last choice (nothing when no
// entry is chosen).
void ZapamietajWybor(const QString& okno, const QComboBox* lista);
