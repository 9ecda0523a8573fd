#pragma once
// Conversions of the exchange objects: the number the ERP stores for a date
// attribute, and the field conversions of a JSON marshaller.
#include "common/core/qzerror.h"

#include <QDateTime>
#include <QString>

class QObject;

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

// ---------------------------------------------------------------------------
// Field conversions for a JSON marshaller of the exchange objects. A field is
// the Qt property of that name. Towards JSON they raise what reading the field
// raises (QzError for a field the object does not have); from JSON they raise
// QzConversionError with the message
// "Cannot un-marshal field \"<field>\" using value:\"<text>\"".

class QzConversionError : public QzError {
public:
    QzConversionError(const QString& field, const QString& value);
};

// A date-time field as "yyyy-mm-dd hh:nn:ss", and back (read by character
// positions as DAOD reads it, without the 36161).
QString DateTimeFieldToJson(const QObject& obj, const QString& field);
void DateTimeFieldFromJson(QObject& obj, const QString& field, const QString& text);
// Any field as its text, and back.
QString TextFieldToJson(const QObject& obj, const QString& field);
void TextFieldFromJson(QObject& obj, const QString& field, const QString& text);
// A floating-point field in the general format with ".", and back.
QString FloatFieldToJson(const QObject& obj, const QString& field);
void FloatFieldFromJson(QObject& obj, const QString& field, const QString& text);
