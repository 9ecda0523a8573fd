#pragma once
// Folder search, moving a file into a result folder without ever
// overwriting, and folder listing, shared by the importers that watch a folder.
#include <QString>
#include <QStringList>
#include <functional>

// Adds the full path of every regular file of the folder matching the mask
// (letter case ignored, names in order; FIFOs, sockets, devices and folders
// are never listed); with depth above 0 it then searches every subfolder that
// `wykluczenia` does not name with depth - 1. `wykluczenia` is a ";"-separated
// list of whole folder names (case significant; "Imported;Errors" leaves out
// "Imported" but not "port"), or of paths: an absolute one names that folder,
// a relative one its last components. An empty text excludes nothing.
void ZnajdzPliki(QStringList& lista, const QString& folder, const QString& maska, const QString& wykluczenia,
                 int glebokosc);

// Clears the list and adds the full path of every regular file of the folder matching the mask.
void ListaPlikow(QStringList& lista, const QString& folder, const QString& maska);

// The target folder of a move: used as it is when it begins with "/",
// otherwise relative to the file's own folder.
QString FolderDocelowy(const QString& plik, const QString& cel);

struct TWynikPrzeniesienia {
    bool ok = false;
    QString nowaSciezka;
};

// Moves the file into the target folder (created when missing; "Nie udało
// się utworzyć: " logged when it still does not exist). With a suffix format
// (QDateTime format, e.g. "_yyMMdd_HHmmss") the new name is the name up to
// its extension + the current time so formatted + the extension. An existing
// file of that name is never replaced: the move fails, or, with `licznik`,
// "_1", "_2"... is added before the extension until a free name is found.
// Logs "Przeniesiono: " or "Błąd przenoszenia: " with both paths.
TWynikPrzeniesienia PrzeniesPlik(const QString& plik, const QString& cel, const QString& formatSufiksu,
                                 const std::function<void(const QString&)>& log, bool licznik = false);

// The clock of the moves' time stamps; tests replace it (empty: the system clock).
void UstawZegarPrzeniesien(std::function<class QDateTime()> zegar);

// Moves `z` to `na` without replacing an existing `na` (renameat2 with
// RENAME_NOREPLACE; across file systems a copy under a temporary name in the
// target folder, linked to the final name, then the source removed). False
// with errno set when it did not move.
bool PrzeniesBezNadpisania(const QString& z, const QString& na);
