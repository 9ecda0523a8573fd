#pragma once
// Conversions of the exchange objects: the number the ERP stores for a date
// attribute.
#include <QDateTime>
#include <QString>

// The date attribute value of a "yyyy-mm-dd hh:nn:ss" text (read by character
// positions; the separators are not examined): the day number counted from
// 30 December 1899 plus 36161, the time of day as the fraction, in the general
// format with "." ("81467", "81467.5"). A text that cannot be read is logged
// as "DAOD.Err: (<text>) <message>" and gives an empty text; callers that
// store the value treat an empty answer as a failure.
QString DAOD(const QString& text);

// The date and time of a "yyyy-mm-dd hh:nn:ss" text read by character
// positions, as DAOD reads it; throws QzError (EConvertError) when it cannot be read.
QDateTime DateTimeFromPositions(const QString& text);
