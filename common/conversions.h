#pragma once
// Conversions of the exchange objects: the number the ERP stores for a date
// attribute, and the field conversions of a JSON marshaller.
#include "core/qzerror.h"
#include "common/xow.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QObject;
class QMetaProperty;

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

// ---------------------------------------------------------------------------
// List fields: a list of exchange objects as a JSON array of objects, each
// item field by field (XowToJson), and back.
//
// Towards JSON, an absent list gives an empty array. From JSON the list is
// created when absent and then holds exactly the array's elements (an empty
// array empties it); a failure leaves the list as it was and raises
// QzConversionError(field, "<list>").
//
// The list of T of any object, by field name: the representatives of a
// contractor (T = TxowPrzedstawiciel), its receivers (TxowKontrahent), the
// items of a trade document (TxowPozycjaDokHaMag), the parts, activities and
// notes of a service order (TxowSrsCzesc, TxowSrsCzynnosc, TxowSrsNotatka).
template <class T>
QJsonArray ListFieldToJson(const QObject& obj, const QString& field);
template <class T>
void ListFieldFromJson(QObject& obj, const QString& field, const QJsonArray& array);

// The attribute list of a "TxowKontrahent", "TxowPozycjaDokHaMag",
// "TxowDokumentHaMag" or "TxowSrsZlecenie" (chosen by the class name). From
// JSON it logs "<class>.<field> liczba artybutów:<n>" and, for each element,
// "<class>.<field>.<Kod>..."; a failure raises QzConversionError with
// "<class>.<field>" and "kod:<Kod>  err:<message>".
QJsonArray AtrybutyFieldToJson(const QObject& obj, const QString& field);
void AtrybutyFieldFromJson(QObject& obj, const QString& field, const QJsonArray& array);

// ---------------------------------------------------------------------------
// An exchange object as a JSON object and back, field by field in the order
// of its properties: a list field through the list conversions above, an
// object field (an address) as an object or null when absent, a date-time
// field as "yyyy-mm-dd hh:nn:ss", a floating-point field as text with ".",
// every other field as its text. From JSON a key the object lacks is
// ignored and a field the JSON lacks stays as it is; a value of the wrong
// JSON type raises QzConversionError(field, <the value as text>).
QJsonObject XowToJson(const QObject& obj);
void XowFromJson(QObject& obj, const QJsonObject& json);

// The list behind a list field; null when the field is not a list or the
// list is absent.
TxowListBase* XowListField(const QObject& obj, const QMetaProperty& property);

extern template QJsonArray ListFieldToJson<TxowPrzedstawiciel>(const QObject&, const QString&);
extern template QJsonArray ListFieldToJson<TxowKontrahent>(const QObject&, const QString&);
extern template QJsonArray ListFieldToJson<TxowPozycjaDokHaMag>(const QObject&, const QString&);
extern template QJsonArray ListFieldToJson<TxowSrsCzesc>(const QObject&, const QString&);
extern template QJsonArray ListFieldToJson<TxowSrsCzynnosc>(const QObject&, const QString&);
extern template QJsonArray ListFieldToJson<TxowSrsNotatka>(const QObject&, const QString&);
extern template void ListFieldFromJson<TxowPrzedstawiciel>(QObject&, const QString&, const QJsonArray&);
extern template void ListFieldFromJson<TxowKontrahent>(QObject&, const QString&, const QJsonArray&);
extern template void ListFieldFromJson<TxowPozycjaDokHaMag>(QObject&, const QString&, const QJsonArray&);
extern template void ListFieldFromJson<TxowSrsCzesc>(QObject&, const QString&, const QJsonArray&);
extern template void ListFieldFromJson<TxowSrsCzynnosc>(QObject&, const QString&, const QJsonArray&);
extern template void ListFieldFromJson<TxowSrsNotatka>(QObject&, const QString&, const QJsonArray&);
