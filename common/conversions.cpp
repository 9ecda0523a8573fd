#include "common/conversions.h"

#include "common/core/log.h"
#include "common/core/textutils.h"

#include <QMetaProperty>
#include <QObject>

namespace {

// The strict text-to-integer conversion: optional leading blanks and sign,
// then decimal digits only.
int StrictInt(const QString& s)
{
    int i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool ok = false;
    const QString t = s.mid(i);
    const int v = (!t.isEmpty() && !t.contains(' ') && !t.contains('.')) ? t.toInt(&ok, 10) : 0;
    if (!ok)
        throw QzConvertError("'" + s + "' nie jest poprawną liczbą całkowitą");
    return v;
}

}  // namespace

QDateTime DateTimeFromPositions(const QString& text)
{
    const int y = StrictInt(text.mid(0, 4));
    const int mo = StrictInt(text.mid(5, 2));
    const int d = StrictInt(text.mid(8, 2));
    const int h = StrictInt(text.mid(11, 2));
    const int mi = StrictInt(text.mid(14, 2));
    const int s = StrictInt(text.mid(17, 2));
    const QDate date(y, mo, d);
    if (y < 1 || !date.isValid())
        throw QzConvertError("Nieprawidłowa data");
    const QTime time(h, mi, s, 0);
    if (!time.isValid())
        throw QzConvertError("Nieprawidłowy czas");
    return QDateTime(date, time);
}

QString DAOD(const QString& text)
{
    try {
        const QDateTime dt = DateTimeFromPositions(text);
        const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
        const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
        // Before 30 December 1899 the day count is negative and the time of day still counts away from zero.
        const double serial = (days < 0 ? double(days) - frac : double(days) + frac) + 36161;
        return FloatToStr(serial, FmtDot);
    } catch (const QzError& e) {
        LogToFile("DAOD.Err: (" + text + ") " + e.Message());
        return QString();
    }
}

// ---------------------------------------------------------------------------

QzConversionError::QzConversionError(const QString& field, const QString& value)
    : QzError(QString("Cannot un-marshal field \"%1\" using value:\"%2\"").arg(field, value), "EConversionError")
{
}

namespace {

QMetaProperty FieldOf(const QObject& obj, const QString& field)
{
    const QMetaObject* mo = obj.metaObject();
    const int i = mo->indexOfProperty(field.toLatin1().constData());
    if (i < 0)
        throw QzError("Pole '" + field + "' nie istnieje w " + QString::fromLatin1(mo->className()), "EPropertyError");
    return mo->property(i);
}

QVariant ReadField(const QObject& obj, const QString& field)
{
    return FieldOf(obj, field).read(&obj);
}

void WriteField(QObject& obj, const QString& field, const QString& text, const QVariant& value)
{
    const QMetaProperty p = [&] {
        try {
            return FieldOf(obj, field);
        } catch (const QzError&) {
            throw QzConversionError(field, text);
        }
    }();
    QVariant v = value;
    if (!v.convert(p.metaType()) || !p.write(&obj, v))
        throw QzConversionError(field, text);
}

}  // namespace

QString DateTimeFieldToJson(const QObject& obj, const QString& field)
{
    return ReadField(obj, field).toDateTime().toString("yyyy-MM-dd HH:mm:ss");
}

void DateTimeFieldFromJson(QObject& obj, const QString& field, const QString& text)
{
    QDateTime dt;
    try {
        dt = DateTimeFromPositions(text);
    } catch (const QzError&) {
        throw QzConversionError(field, text);
    }
    WriteField(obj, field, text, dt);
}

QString TextFieldToJson(const QObject& obj, const QString& field)
{
    return ReadField(obj, field).toString();
}

void TextFieldFromJson(QObject& obj, const QString& field, const QString& text)
{
    WriteField(obj, field, text, text);
}

QString FloatFieldToJson(const QObject& obj, const QString& field)
{
    return FloatToStr(ReadField(obj, field).toDouble(), FmtDot);
}

void FloatFieldFromJson(QObject& obj, const QString& field, const QString& text)
{
    double v = 0;
    if (!TryStrToFloat(text, v, FmtDot))
        throw QzConversionError(field, text);
    WriteField(obj, field, text, v);
}
