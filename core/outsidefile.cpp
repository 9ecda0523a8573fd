#include "core/outsidefile.h"

#include "core/log.h"
#include "core/qzerror.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A size as the messages show it: whole megabytes, megabytes with one
// decimal after a comma, or bytes below a megabyte.
QString Rozmiar(qint64 bytes)
{
    if (bytes < OutsideFiles::MB)
        return QString::number(bytes) + " B";
    if (bytes % OutsideFiles::MB == 0)
        return QString::number(bytes / OutsideFiles::MB) + " MB";
    QString s = QString::number(double(bytes) / double(OutsideFiles::MB), 'f', 1);
    s.replace(u'.', u',');
    return s + " MB";
}

QzError ZaDuzy(const QString& path, qint64 size, qint64 maxBytes, const QString& what)
{
    const QString msg = "Plik \"" + path + "\" jest za duży (" + (size > maxBytes ? Rozmiar(size) : "ponad " + Rozmiar(maxBytes)) +
                        "); największy dopuszczalny rozmiar pliku " + what + " to " + Rozmiar(maxBytes) + ".";
    return QzError(msg, "EOutsideFileTooLarge");
}

QByteArray CzytajOgraniczony(QFileDevice& f, const QString& path, qint64 maxBytes, const QString& what)
{
    // A regular file's size decides before anything is read; a device or
    // pipe has no size and is cut at the bound.
    const qint64 size = f.isSequential() ? 0 : f.size();
    if (size > maxBytes)
        throw ZaDuzy(path, size, maxBytes, what);
    // In pieces: a file that grows meanwhile is still cut one byte past the bound.
    QByteArray b;
    if (size > 0)
        b.reserve(size);
    QByteArray kawalek(qsizetype(qMin<qint64>(maxBytes + 1, 1 << 20)), Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(kawalek.data(), qMin<qint64>(kawalek.size(), maxBytes + 1 - b.size()));
        if (n <= 0)
            break;
        b.append(kawalek.constData(), n);
        if (b.size() > maxBytes)
            throw ZaDuzy(path, 0, maxBytes, what);
    }
    return b;
}

}  // namespace

QString OutsideFileTooLargeMessage(const QString& path, qint64 size, const OutsideFileKind& kind)
{
    return ZaDuzy(path, size, kind.maxBytes, QString::fromUtf8(kind.what)).Message();
}

void CheckOutsideFileSize(const QString& path, const OutsideFileKind& kind)
{
    const QFileInfo fi(path);
    if (fi.exists() && fi.size() > kind.maxBytes)
        throw ZaDuzy(path, fi.size(), kind.maxBytes, QString::fromUtf8(kind.what));
}

QByteArray ReadOutsideFile(const QString& path, qint64 maxBytes, const QString& what)
{
    const QFileInfo fi(path);
    if (fi.exists() && fi.size() > maxBytes)
        throw ZaDuzy(path, fi.size(), maxBytes, what);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw QzError("Nie można odczytać pliku \"" + path + "\": " + f.errorString(), "EFOpenError");
    return CzytajOgraniczony(f, path, maxBytes, what);
}

QByteArray ReadOutsideFile(const QString& path, const OutsideFileKind& kind)
{
    return ReadOutsideFile(path, kind.maxBytes, QString::fromUtf8(kind.what));
}

QByteArray ReadOutsideFile(QFileDevice& file, const OutsideFileKind& kind)
{
    return CzytajOgraniczony(file, file.fileName(), kind.maxBytes, QString::fromUtf8(kind.what));
}

QString CutAtNul(const QString& value, const QString& field, const QString& where)
{
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul < 0)
        return value;
    const QString cut = value.left(nul);
    LogToFile("Pole " + field + " zawiera znak NUL; zapisano tylko tekst przed nim: \"" + cut + "\"" +
              (where.isEmpty() ? QString() : " (" + where + ")"));
    return cut;
}

void RefuseNul(const QString& value, const QString& field, const QString& where)
{
    if (!value.contains(QChar(0)))
        return;
    QString pokaz = value;
    pokaz.replace(QChar(0), QLatin1String("\\0"));
    throw QzError("Pole " + field + " zawiera znak NUL: \"" + pokaz + "\"" + (where.isEmpty() ? QString() : " (" + where + ")"),
                  "ENulInField");
}
