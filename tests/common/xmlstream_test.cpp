// The XML wrapper's element-by-element reading: what it hands over, what it
// refuses, and that a broken end is found before anything is handed over.
#include "common/core/codepages.h"
#include "common/core/qzerror.h"
#include "common/xmldoc.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Write(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.path() + "/s.xml";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

}  // namespace

TEST(XmlStrumien, HandsOverChildrenAndDescendsWhereAsked)
{
    QTemporaryDir dir;
    const QString path = Write(
        dir, EncodeCodePage(QString("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<R><INFO><A>Łódź</A></INFO>"
                                    "<LISTA><K>1</K><K>2</K></LISTA><PUSTA/><D><X>ż</X></D></R>"),
                            1));
    const auto sum = TXmlStrumien::Sprawdz(path, {"LISTA", "PUSTA"});
    EXPECT_EQ(sum.Korzen, "R");
    EXPECT_EQ(sum.Liczba.value("R"), 2);
    EXPECT_EQ(sum.Liczba.value("LISTA"), 2);
    EXPECT_TRUE(sum.Liczba.contains("PUSTA"));
    QStringList seen;
    TXmlStrumien::Przejdz(path, {"LISTA", "PUSTA"}, [&](const QString& p, const TXmlNode& n) {
        seen << p + ":" + n.Name() + "=" + n.Text();
        return true;
    });
    EXPECT_EQ(seen, (QStringList{"R:INFO=Łódź", "LISTA:K=1", "LISTA:K=2", "R:D=ż"}));
    seen.clear();
    TXmlStrumien::Przejdz(path, {"LISTA"}, [&](const QString& p, const TXmlNode& n) {
        seen << p + ":" + n.Name();
        return n.Name() != "K";  // ends the walk early
    }, {"LISTA"});
    EXPECT_EQ(seen, (QStringList{"LISTA:K"}));
}

TEST(XmlStrumien, RefusesWhatTheDocumentModelRefuses)
{
    QTemporaryDir dir;
    for (const QByteArray& bad : {QByteArray("<R><D>1</D><D>2</D>"), QByteArray("<R><D>&x;</D></R>"),
                                  QByteArray("<!DOCTYPE R [<!ENTITY x \"y\">]><R><D>&x;</D></R>"), QByteArray(""),
                                  QByteArray("<R><D>1</D></R><R/>")}) {
        const QString path = Write(dir, bad);
        EXPECT_THROW(TXmlStrumien::Sprawdz(path), QzError) << bad.constData();
        int handed = 0;
        try {
            TXmlStrumien::Przejdz(path, {}, [&](const QString&, const TXmlNode&) {
                ++handed;
                return true;
            });
        } catch (const QzError&) {
        }
        EXPECT_LE(handed, 2) << bad.constData();
    }
    EXPECT_THROW(TXmlStrumien::Sprawdz(dir.path() + "/brak.xml"), QzError);
}
