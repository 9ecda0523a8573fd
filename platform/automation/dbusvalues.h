#pragma once
// What crosses the bus: errors as D-Bus error replies, and the values that
// QtDBus delivers in their wire form (QDBusArgument) turned into plain values.
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <exception>

namespace automation {

// The D-Bus error name of an error code: prefix, "." and the code, with any
// character that a name cannot hold replaced by "_" ("QZ.QZ.Error" and
// "E_UNEXPECTED" give "QZ.QZ.Error.E_UNEXPECTED"). An empty code is E_UNEXPECTED.
QString ErrorName(const QString& prefix, const QString& code);

// The error reply to `call` for an exception: the name from the error's code
// (E_UNEXPECTED for an error that carries none), the error's message as the
// message.
QDBusMessage ErrorReply(const QDBusMessage& call, const QString& prefix, std::exception_ptr e);

// A value as received, made plain: structures and arrays become QVariantList,
// dictionaries QVariantMap (keys as text), variants are unwrapped, object
// paths and signatures become text. Other values pass unchanged.
QVariant Demarshall(const QVariant& v);

// The size of the text a plain value (as Demarshall makes it) carries: the
// UTF-8 bytes of every string and map key and the bytes of every byte array,
// nested lists and maps included. Counting stops once it passes `stopAbove`.
qsizetype TextSize(const QVariant& plain, qsizetype stopAbove);

// True when the value (as received) is a dictionary a{sv} or a{s*}.
bool IsDictionary(const QVariant& v);

}  // namespace automation
