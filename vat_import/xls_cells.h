#pragma once
// How the sheet imports read the text cells of a sheet: amounts and dates.
#include "platform/erp/oledecimal.h"

#include <QDate>
#include <QString>

// The sheet's own readers; the journal posting imports read amounts otherwise.
namespace xlscells {

// The date of a text that is no date.
inline const QDate kBrakDaty(1900, 1, 1);

// An amount of the sheet: "," read as ".", no thousands separator; throws
// QzError for a text that is not a number.
TCurrency KwotaZTekstu(const QString& text);
// A date of the sheet: year first or last, separated by ".", "-" or "/";
// 1900-01-01 for a text that is no date; throws QzError for a day that the
// month does not have (31.02.2014).
QDate TekstNaDate(const QString& text);

}  // namespace xlscells
