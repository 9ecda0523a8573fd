#pragma once
// A new empty company file for the tests of the data layer that declare the
// few tables they need: the connection makes it a database when it opens it.
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Creates `name` in `dir`, empty; its path.
inline QString EmptyCompanyFile(const QTemporaryDir& dir, const QString& name = QStringLiteral("firma.db"))
{
    const QString file = dir.filePath(name);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    return file;
}
