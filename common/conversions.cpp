/*
 * Reads fixed-position date texts, converts single Qt properties of exchange objects to and from
 * text, and marshals whole objects to and from JSON by walking their meta-properties.
 * FieldsFromPositions, built on StrictInt, feeds both DAOD's date-attribute number and the
 * date-time field conversions. Every field is found by name through FieldOf. Every write goes
 * through WriteField, which turns a missing field, a failed conversion or a refused write into
 * QzConversionError. List fields are dispatched through a static table keyed by the property's
 * meta-type. XowToJson and XowFromJson recurse through object and list fields.
 */
#include "common/conversions.h"

#include "core/datyczas.h"
#include "core/log.h"
#include "core/textutils.h"

#include <QJsonDocument>
#include <QMetaProperty>
#include <QObject>

namespace {

// The strict text-to-integer conversion: optional leading blanks and sign,
// then decimal digits only.
int StrictInt(const QString& s)
{
    // Only leading spaces are skipped, not tabs, so "  12" gives 12 and "\t12" throws. toInt
    // accepts a leading sign, so " -5" gives -5.
    int i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool ok = false;
    const QString t = s.mid(i);
    // An empty rest, an inner blank or a '.' leaves ok false and throws. "1 2", "" and "1.0" all
    // fail, as does "12a" through toInt.
    const int v = (!t.isEmpty() && !t.contains(' ') && !t.contains('.')) ? t.toInt(&ok, 10) : 0;
    if (!ok)
        throw QzConvertError("'" + s + "' nie jest poprawną liczbą całkowitą");
    return v;
}

// The day and time of a "yyyy-mm-dd hh:nn:ss" text read by character
// positions; throws QzError (EConvertError) when it cannot be read.
void FieldsFromPositions(const QString& text, QDate& date, QTime& time)
{
    // Year at characters 0-3, month 5-6, day 8-9, hour 11-12, minute 14-15, second 17-18.
    // Positions 4, 7, 10, 13 and 16 are never read, so "yyyy/mm/dd hh.nn.ss" reads the same. A
    // text too short leaves an empty piece, which StrictInt rejects.
    const int y = StrictInt(text.mid(0, 4));
    const int mo = StrictInt(text.mid(5, 2));
    const int d = StrictInt(text.mid(8, 2));
    const int h = StrictInt(text.mid(11, 2));
    const int mi = StrictInt(text.mid(14, 2));
    const int s = StrictInt(text.mid(17, 2));
    date = QDate(y, mo, d);
    // QDate accepts negative years, so the y < 1 test is what rejects them. Month 13 or day 30 of
    // February make the date invalid instead.
    if (y < 1 || !date.isValid())
        throw QzConvertError("Nieprawidłowa data");
    // QTime rejects hour 24 and minute or second 60, so "24:00:00" throws.
    time = QTime(h, mi, s, 0);
    if (!time.isValid())
        throw QzConvertError("Nieprawidłowy czas");
}

}  // namespace

QDateTime DateTimeFromPositions(const QString& text)
{
    QDate date;
    QTime time;
    FieldsFromPositions(text, date, time);
    return QDateTime(date, time);
}

QString DAOD(const QString& text)
{
    try {
        // The wall-clock fields as they are: a local time a clock change
        // skips (02:30 of the spring change) is a day and hour like any other.
        QDate date;
        QTime time;
        FieldsFromPositions(text, date, time);
        // The offset 36161 is added to the day-and-time number, and FmtDot writes the fraction
        // with '.'.
        return FloatToStr(LiczbaDatyCzasu(date, time) + 36161, FmtDot);
    } catch (const QzError& e) {
        // Every QzError, StrictInt's included, is logged and swallowed, so callers see only the
        // empty text.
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

// Names are looked up as Latin-1, and QObject's own properties count too. An absent name throws
// EPropertyError naming the class.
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
    // The lambda keeps p const while turning a missing field into QzConversionError carrying the
    // caller's original text rather than the converted value.
    const QMetaProperty p = [&] {
        try {
            return FieldOf(obj, field);
        } catch (const QzError&) {
            throw QzConversionError(field, text);
        }
    }();
    QVariant v = value;
    // The value is converted to the property's own type before writing. A value that cannot take
    // that type fails here.
    if (!v.convert(p.metaType()))
        throw QzConversionError(field, text);
    bool written = false;
    try {
        // A field kept in another form (an amount) refuses a text it cannot read.
        written = p.write(&obj, v);
    } catch (const QzError&) {
        throw QzConversionError(field, text);
    }
    // write reports false for a value the property does not take, a second refusal path besides a
    // throwing setter.
    if (!written)
        throw QzConversionError(field, text);
}

}  // namespace

QString DateTimeFieldToJson(const QObject& obj, const QString& field)
{
    // A value that is not a valid date-time gives an invalid QDateTime, which formats as an empty
    // text.
    return ReadField(obj, field).toDateTime().toString("yyyy-MM-dd HH:mm:ss");
}

void DateTimeFieldFromJson(QObject& obj, const QString& field, const QString& text)
{
    QDateTime dt;
    try {
        // The field's conversion error replaces DateTimeFromPositions' own message.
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

// ---------------------------------------------------------------------------
// List fields and the object marshaller.

namespace {

template <class T>
TxowList<T>* ListOf(const QObject& obj, const QString& field)
{
    const QMetaProperty p = FieldOf(obj, field);
    // The type must be exactly a pointer to a list of T. A list of another item type raises
    // EPropertyError naming T's class.
    if (p.metaType() != QMetaType::fromType<TxowList<T>*>())
        throw QzError("Pole '" + field + "' nie jest listą " + QString::fromLatin1(T::staticMetaObject.className()),
                      "EPropertyError");
    // May be null when the property holds no list. ItemsToJson then gives an empty array, and
    // ListToFill creates one.
    return p.read(&obj).template value<TxowList<T>*>();
}

// The list of the field, created when absent.
template <class T>
TxowList<T>* ListToFill(QObject& obj, const QString& field)
{
    if (TxowList<T>* l = ListOf<T>(obj, field))
        return l;
    // The new list stays owned by unique_ptr until the write succeeds, so a refused write frees
    // it.
    auto fresh = std::make_unique<TxowList<T>>();
    TxowList<T>* raw = fresh.get();
    if (!FieldOf(obj, field).write(&obj, QVariant::fromValue(raw)))
        throw QzError("Nie można ustawić listy '" + field + "'", "EPropertyError");
    fresh.release();  // the object holds it now
    return raw;
}

template <class T>
QJsonArray ItemsToJson(const TxowList<T>* l)
{
    QJsonArray a;
    if (l)
        for (int i = 0; i < l->Count(); ++i)
            a.append(XowToJson(*l->At(i)));
    return a;
}

bool IsAttributeOwner(const QObject& obj)
{
    // Matched by exact class name, so a class with any other name has no attribute list here.
    static const QStringList owners = {"TxowKontrahent", "TxowPozycjaDokHaMag", "TxowDokumentHaMag", "TxowSrsZlecenie"};
    return owners.contains(QString::fromLatin1(obj.metaObject()->className()));
}

// One row per list item type: the meta-type it is found by, an accessor to the list as its base,
// and the two JSON conversions.
struct ListPair {
    QMetaType type;
    TxowListBase* (*list)(const QVariant&);
    QJsonArray (*toJson)(const QObject&, const QString&);
    void (*fromJson)(QObject&, const QString&, const QJsonArray&);
};

template <class T>
TxowListBase* BaseOf(const QVariant& v)
{
    return v.value<TxowList<T>*>();
}

template <class T>
ListPair PairOf(QJsonArray (*toJson)(const QObject&, const QString&),
                void (*fromJson)(QObject&, const QString&, const QJsonArray&))
{
    return {QMetaType::fromType<TxowList<T>*>(), &BaseOf<T>, toJson, fromJson};
}

// The list conversions, made once, by the type of the list field.
const ListPair* ListPairOf(QMetaType type)
{
    // Built once on first use. The TxowAtrybut row uses the attribute functions, which add the
    // owner-class check and logging.
    static const QList<ListPair> pairs = {
        PairOf<TxowPrzedstawiciel>(&ListFieldToJson<TxowPrzedstawiciel>, &ListFieldFromJson<TxowPrzedstawiciel>),
        PairOf<TxowKontrahent>(&ListFieldToJson<TxowKontrahent>, &ListFieldFromJson<TxowKontrahent>),
        PairOf<TxowAtrybut>(&AtrybutyFieldToJson, &AtrybutyFieldFromJson),
        PairOf<TxowPozycjaDokHaMag>(&ListFieldToJson<TxowPozycjaDokHaMag>, &ListFieldFromJson<TxowPozycjaDokHaMag>),
        PairOf<TxowSrsCzesc>(&ListFieldToJson<TxowSrsCzesc>, &ListFieldFromJson<TxowSrsCzesc>),
        PairOf<TxowSrsCzynnosc>(&ListFieldToJson<TxowSrsCzynnosc>, &ListFieldFromJson<TxowSrsCzynnosc>),
        PairOf<TxowSrsNotatka>(&ListFieldToJson<TxowSrsNotatka>, &ListFieldFromJson<TxowSrsNotatka>),
    };
    for (const ListPair& p : pairs)
        if (p.type == type)
            return &p;
    return nullptr;
}

bool IsObjectField(QMetaType type)
{
    return type.flags().testFlag(QMetaType::PointerToQObject);
}

QObject* ObjectField(const QObject& obj, const QMetaProperty& p)
{
    const QVariant v = p.read(&obj);
    // Reading the variant's data as a QObject pointer relies on the PointerToQObject flag having
    // been checked. An invalid variant gives null.
    return v.isValid() ? *static_cast<QObject* const*>(v.constData()) : nullptr;
}

// A JSON value as the text a conversion error shows.
QString JsonText(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        // Seventeen significant digits show the stored double exactly, so 0.1 appears as
        // 0.10000000000000001.
        return QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

}  // namespace

template <class T>
QJsonArray ListFieldToJson(const QObject& obj, const QString& field)
{
    return ItemsToJson(ListOf<T>(obj, field));
}

template <class T>
void ListFieldFromJson(QObject& obj, const QString& field, const QJsonArray& array)
{
    // Items are parsed into a separate list and moved in only after all succeed, so a failure
    // leaves the field's list as it was. Any inner QzError becomes QzConversionError(field,
    // "<list>"), and the inner message is lost.
    try {
        TxowList<T> fresh;
        for (const QJsonValue& v : array) {
            if (!v.isObject())
                throw QzConvertError("Element listy nie jest obiektem");
            XowFromJson(*fresh.Add(), v.toObject());
        }
        ListToFill<T>(obj, field)->TakeFrom(fresh);
    } catch (const QzError&) {
        throw QzConversionError(field, "<list>");
    }
}

// Explicit instantiations matching the header's extern declarations, so other units link against
// these instead of instantiating their own.
template QJsonArray ListFieldToJson<TxowPrzedstawiciel>(const QObject&, const QString&);
template QJsonArray ListFieldToJson<TxowKontrahent>(const QObject&, const QString&);
template QJsonArray ListFieldToJson<TxowPozycjaDokHaMag>(const QObject&, const QString&);
template QJsonArray ListFieldToJson<TxowSrsCzesc>(const QObject&, const QString&);
template QJsonArray ListFieldToJson<TxowSrsCzynnosc>(const QObject&, const QString&);
template QJsonArray ListFieldToJson<TxowSrsNotatka>(const QObject&, const QString&);
template void ListFieldFromJson<TxowPrzedstawiciel>(QObject&, const QString&, const QJsonArray&);
template void ListFieldFromJson<TxowKontrahent>(QObject&, const QString&, const QJsonArray&);
template void ListFieldFromJson<TxowPozycjaDokHaMag>(QObject&, const QString&, const QJsonArray&);
template void ListFieldFromJson<TxowSrsCzesc>(QObject&, const QString&, const QJsonArray&);
template void ListFieldFromJson<TxowSrsCzynnosc>(QObject&, const QString&, const QJsonArray&);
template void ListFieldFromJson<TxowSrsNotatka>(QObject&, const QString&, const QJsonArray&);

QJsonArray AtrybutyFieldToJson(const QObject& obj, const QString& field)
{
    // The owner check comes first, so a class outside the four names fails even if it has such a
    // property.
    if (!IsAttributeOwner(obj))
        throw QzError("Klasa " + QString::fromLatin1(obj.metaObject()->className()) + " nie ma listy atrybutów",
                      "EPropertyError");
    return ItemsToJson(ListOf<TxowAtrybut>(obj, field));
}

void AtrybutyFieldFromJson(QObject& obj, const QString& field, const QJsonArray& array)
{
    const QString where = QString::fromLatin1(obj.metaObject()->className()) + "." + field;
    // The count is logged before any element is parsed.
    LogToFile(where + " liczba artybutów:" + QString::number(array.size()));
    QString kod;
    try {
        if (!IsAttributeOwner(obj))
            throw QzError("Klasa " + QString::fromLatin1(obj.metaObject()->className()) + " nie ma listy atrybutów",
                          "EPropertyError");
        // An empty array empties the list too: a reused object keeps no stale attributes.
        TxowList<TxowAtrybut> fresh;
        for (const QJsonValue& v : array) {
            // kod names the element being parsed. It is cleared for each element, taken from the
            // raw "Kod" string so an error inside XowFromJson still names it, then taken from the
            // parsed object. It is cleared after the loop, so a failure while installing the list
            // shows an empty kod.
            kod.clear();
            if (!v.isObject())
                throw QzConvertError("Element listy nie jest obiektem");
            const QJsonValue k = v.toObject().value(QStringLiteral("Kod"));
            if (k.isString())
                kod = k.toString();
            TxowAtrybut* a = fresh.Add();
            XowFromJson(*a, v.toObject());
            kod = a->Kod;
            LogToFile(where + "." + kod + "...");
        }
        kod.clear();
        ListToFill<TxowAtrybut>(obj, field)->TakeFrom(fresh);
    } catch (const QzError& e) {
        throw QzConversionError(where, "kod:" + kod + "  err:" + e.Message());
    }
}

TxowListBase* XowListField(const QObject& obj, const QMetaProperty& property)
{
    const ListPair* pair = ListPairOf(property.metaType());
    return pair ? pair->list(property.read(&obj)) : nullptr;
}

QJsonObject XowToJson(const QObject& obj)
{
    QJsonObject json;
    const QMetaObject* mo = obj.metaObject();
    // Starts after QObject's own properties, so objectName is never written. Inherited properties
    // of subclasses follow in declaration order.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString name = QString::fromLatin1(p.name());
        const QMetaType type = p.metaType();
        // Dispatch order: list, then QObject pointer, then date-time, then double, then text. An
        // int property therefore becomes text, 5 as "5".
        if (const ListPair* pair = ListPairOf(type)) {
            json.insert(name, pair->toJson(obj, name));
        } else if (IsObjectField(type)) {
            const QObject* child = ObjectField(obj, p);
            json.insert(name, child ? QJsonValue(XowToJson(*child)) : QJsonValue(QJsonValue::Null));
        } else if (type == QMetaType::fromType<QDateTime>()) {
            json.insert(name, DateTimeFieldToJson(obj, name));
        } else if (type == QMetaType::fromType<double>()) {
            // Doubles go out as JSON strings, not numbers, which XowFromJson expects back.
            json.insert(name, FloatFieldToJson(obj, name));
        } else {
            json.insert(name, TextFieldToJson(obj, name));
        }
    }
    return json;
}

void XowFromJson(QObject& obj, const QJsonObject& json)
{
    const QMetaObject* mo = obj.metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString name = QString::fromLatin1(p.name());
        const auto it = json.constFind(name);
        // Fields the JSON lacks keep their values, and JSON keys that name no property are never
        // looked at.
        if (it == json.constEnd())
            continue;
        const QJsonValue v = *it;
        const QMetaType type = p.metaType();
        if (const ListPair* pair = ListPairOf(type)) {
            if (!v.isArray())
                throw QzConversionError(name, "<list>");
            pair->fromJson(obj, name, v.toArray());
        } else if (IsObjectField(type)) {
            // JSON null sets the field to a null pointer of the property's own type.
            if (v.isNull()) {
                QObject* none = nullptr;
                p.write(&obj, QVariant(type, &none));
                continue;
            }
            if (!v.isObject())
                throw QzConversionError(name, JsonText(v));
            // An existing child is filled in place. Otherwise newInstance makes one, and a class
            // it cannot make, or a refused write, raises the error with the value's text.
            QObject* child = ObjectField(obj, p);
            if (!child) {
                const QMetaObject* cls = type.metaObject();
                std::unique_ptr<QObject> made(cls ? cls->newInstance() : nullptr);
                QObject* raw = made.get();
                if (!raw || !p.write(&obj, QVariant(type, &raw)))
                    throw QzConversionError(name, JsonText(v));
                child = made.release();  // the object holds it now
            }
            XowFromJson(*child, v.toObject());
        } else {
            // Every scalar field must arrive as a JSON string. A bare number 5 raises
            // QzConversionError(name, "5").
            if (!v.isString())
                throw QzConversionError(name, JsonText(v));
            const QString text = v.toString();
            if (type == QMetaType::fromType<QDateTime>())
                DateTimeFieldFromJson(obj, name, text);
            else if (type == QMetaType::fromType<double>())
                FloatFieldFromJson(obj, name, text);
            else
                TextFieldFromJson(obj, name, text);
        }
    }
}
