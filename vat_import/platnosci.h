#pragma once
// The file of payments the ERP holds for the VAT register entries an import
// tagged "qzptx", written for the fuel-trade system to read back: one
// <DOKUMENT> with the payment's full number and the settled amount per
// payment record, Windows-1250 text with CR LF line ends, no declaration.
#include "platform/erp/oledecimal.h"  // TCurrency

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class TAdoQuery;

using TPlatnosc = QPair<QString, TCurrency>;  // full number, settled amount

// The file's bytes; "&", "<" and ">" of the numbers written as entities.
QByteArray PlikPlatnosci(const QList<TPlatnosc>& platnosci);

// Reads the payment records of the tagged entries on `q`; when there are
// any, writes the file `plik` whole (an existing one replaced only once the
// new one is complete) and returns their count. No records: 0, nothing
// written. `postep` receives (row, count) while the rows are gathered.
// Throws QzError on a database or file error.
int EksportujPlatnosci(TAdoQuery& q, const QString& plik, const std::function<void(int, int)>& postep = nullptr);

class QWidget;
class QProgressBar;

// The "Eksportuj Płatności" click of a window: the file asked for with the
// window's save dialog texts, then written from the data module's query.
// Gives the line that tells the person what was written and where (empty
// when the dialog was cancelled); throws QzError when nothing could be written.
QString EksportujPlatnosciZOkna(QWidget* okno, QProgressBar* pg, const QString& tytul, const QString& nazwaPliku,
                                const QString& filtr);
