#pragma once
// A real SMTP server on loopback for the tests (tests/mail_crm/smtp_server.py
// on python3-aiosmtpd): a STARTTLS, an implicit-TLS, an untrusted-certificate
// and a plain listener, and one that stalls after DATA, each on a port of
// its own.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace mailtest {

// The SMTP server of one test; started in the constructor, stopped (by its
// own process) in the destructor.
class SmtpServer {
public:
    SmtpServer()
    {
        p_.setProgram("/usr/bin/python3");
        p_.setArguments({QString::fromUtf8(QZ_SOURCE_DIR) + "/tests/mail_crm/smtp_server.py", dir_.path()});
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        p_.start();
        if (!p_.waitForStarted(10000))
            return;
        // Two minutes: each listener may take up to one on a loaded machine.
        for (int i = 0; i < 1200 && !p_.canReadLine() && p_.state() == QProcess::Running; ++i)
            p_.waitForReadyRead(100);
        if (!p_.canReadLine()) {
            // Why the server did not come up goes into the test's output.
            fprintf(stderr, "SMTP server did not start: %s\n", p_.readAllStandardError().constData());
            return;
        }
        const auto j = QJsonDocument::fromJson(p_.readLine()).object();
        starttls = j.value("starttls").toInt();
        implicit = j.value("implicit").toInt();
        untrusted = j.value("untrusted").toInt();
        plain = j.value("plain").toInt();
        stall = j.value("stall").toInt();
        ca = j.value("ca").toString();
    }
    ~SmtpServer()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.terminate();
            if (!p_.waitForFinished(5000)) {
                p_.kill();
                p_.waitForFinished(2000);
            }
        }
    }
    bool ok() const { return starttls > 0 && implicit > 0 && !ca.isEmpty(); }
    QString MsgDir() const { return dir_.path() + "/msgs"; }
    // Saved mails, in order of arrival.
    QStringList Mails() const
    {
        QStringList out;
        for (const QString& f : QDir(MsgDir()).entryList({"*.eml"}, QDir::Files, QDir::Name))
            out << MsgDir() + "/" + f;
        return out;
    }
    bool PlainSawAuth() const { return QFile::exists(dir_.path() + "/plain_auth.txt"); }
    // The mail decoded by Python's email package.
    static QJsonObject Read(const QString& eml)
    {
        QProcess p;
        p.start("/usr/bin/python3", {QString::fromUtf8(QZ_SOURCE_DIR) + "/tests/mail_crm/read_mail.py", eml});
        p.waitForFinished(20000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }
    // The envelope and session facts the server kept with a mail.
    static QJsonObject Meta(const QString& eml)
    {
        QFile f(QString(eml).replace(".eml", ".json"));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    int starttls = 0, implicit = 0, untrusted = 0, plain = 0, stall = 0;
    // The messages the stalling listener took (and never answered).
    int Stalled() const
    {
        QFile f(dir_.path() + "/stalled.txt");
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
    QString ca;
    static constexpr const char* User = "qz-test";
    static constexpr const char* Password = "Hasło-ąę;1";

private:
    QTemporaryDir dir_;
    QProcess p_;
};

}  // namespace mailtest
