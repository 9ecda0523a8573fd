/*
 * Keeps a settings file's keys in a map: Reload or LoadText fills it from XML, the Read and Write
 * methods touch only the map, and Flush writes the whole map back, through ToXml, to the last file
 * Reload named. The bytes pass TXmlPrzeglad::TekstUstawien first, and anything it refuses leaves
 * the map empty.
 */
#include "common/xmlcfg.h"

#include "common/xmldoc.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

void TXmlKeyValueFile::Reload(const QString& fileName)
{
    fileName_ = fileName;
    values_.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // At most MaxKeys times MaxValue bytes are read; the rest of a longer file is never seen.
    LoadText(f.read(qint64(MaxKeys) * MaxValue));
}

void TXmlKeyValueFile::LoadText(const QByteArray& xml)
{
    values_.clear();
    // A file the XML readers refuse gives no keys, as a file that is not XML
    // does; Qt's reader reads the text the look went over, decoded already.
    const std::optional<QString> tekst = TXmlPrzeglad::TekstUstawien(xml, fileName_);
    if (!tekst)
        return;
    QXmlStreamReader r(*tekst);
    int depth = 0;
    QString key;
    QString text;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1 && r.name().compare(QLatin1String("configuration"), Qt::CaseInsensitive) != 0)
                break;
            // Only second-level elements are keys: for <a>x<b>y</b>z</a> the value of a is "xz",
            // because deeper text is skipped.
            if (depth == 2) {
                key = r.name().toString();
                text.clear();
            }
        } else if (t == QXmlStreamReader::Characters && depth == 2) {
            if (text.size() < MaxValue)
                text += r.text().left(MaxValue - text.size());
        } else if (t == QXmlStreamReader::EndElement) {
            // A repeated key keeps its last value; once MaxKeys keys are held nothing more is
            // stored, a repeat included.
            if (depth == 2 && values_.size() < MaxKeys)
                values_.insert(key, text);
            --depth;
        }
    }
}

QString TXmlKeyValueFile::ReadString(const QString& key, const QString& def) const
{
    auto it = values_.constFind(key);
    return it == values_.cend() ? def : it.value();
}

bool TXmlKeyValueFile::ReadBoolean(const QString& key, bool def) const
{
    // A missing key reads as empty and matches no word, so it gives def; " yes " gives true.
    const QString v = ReadString(key).trimmed().toUpper();
    if (v == "TRUE" || v == "YES" || v == "Y")
        return true;
    if (v == "FALSE" || v == "NO" || v == "N")
        return false;
    return def;
}

void TXmlKeyValueFile::WriteString(const QString& key, const QString& value)
{
    values_.insert(key, value);
}

void TXmlKeyValueFile::WriteBoolean(const QString& key, bool value)
{
    values_.insert(key, value ? "TRUE" : "FALSE");
}

QByteArray TXmlKeyValueFile::ToXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(root_);
    // QMap walks its keys in sorted order, so the file comes out sorted, not in read order.
    for (auto it = values_.cbegin(); it != values_.cend(); ++it)
        w.writeTextElement(it.key(), it.value());
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

void TXmlKeyValueFile::Flush() const
{
    // Settings files hold passwords (the e-mail senders' SMTP login) and
    // connection settings: the owner's alone.
    if (!WriteOwnerOnlyFile(fileName_, ToXml()))
        throw QzError("Nie można zapisać pliku ustawień: " + fileName_, "EInOutError");
}
