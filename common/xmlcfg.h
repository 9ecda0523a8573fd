#pragma once
// The XML key/value settings files of the modules: a root node
// ("configuration" unless set otherwise; read in any case) with one element
// per key ("<mailfrom>...</mailfrom>").
// Booleans are written "TRUE"/"FALSE" and read with the true words "TRUE,
// YES, Y" and the false words "FALSE, NO, N" (any case).
#include <QMap>
#include <QString>

class TXmlKeyValueFile {
public:
    // Points the storage at a file and reads it; a missing or unreadable file
    // (or one that is not such an XML file) gives no keys. At most MaxKeys
    // keys and MaxValue characters per value are kept.
    void Reload(const QString& fileName);
    // Parses the text of a settings file (as Reload does).
    void LoadText(const QByteArray& xml);
    const QString& FileName() const { return fileName_; }

    bool Has(const QString& key) const { return values_.contains(key); }
    QString ReadString(const QString& key, const QString& def = QString()) const;
    bool ReadBoolean(const QString& key, bool def) const;
    void WriteString(const QString& key, const QString& value);
    void WriteBoolean(const QString& key, bool value);
    // The name of the root node written by Flush.
    void SetRootName(const QString& name) { root_ = name; }
    // Writes the file (UTF-8); throws QzError when it cannot be written.
    void Flush() const;
    QByteArray ToXml() const;

    static constexpr int MaxKeys = 1000;
    static constexpr int MaxValue = 100000;

private:
    QString fileName_;
    QString root_ = QStringLiteral("configuration");
    QMap<QString, QString> values_;
};
