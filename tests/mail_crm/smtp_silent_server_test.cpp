// The SMTP transfer against a server on loopback that answers up to DATA and
// then says nothing more: the caller's thread keeps processing its events
// (the window and the bus answer) while the transfer waits, the wait ends
// at the bound of one reply, and the person reads Polish.
#include "mail_crm/smtpmail.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Served by this thread's events: a transfer that blocked them would not even
// be greeted.
class SilentAfterData : public QObject {
public:
    SilentAfterData()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            s->write("220 localhost ESMTP\r\n");
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                buf_ += s->readAll();
                int nl;
                while (!silent && (nl = buf_.indexOf("\r\n")) >= 0) {
                    const QByteArray line = buf_.left(nl).toUpper();
                    buf_.remove(0, nl + 2);
                    if (line.startsWith("EHLO") || line.startsWith("HELO"))
                        s->write("250 localhost\r\n");
                    else if (line.startsWith("MAIL") || line.startsWith("RCPT"))
                        s->write("250 OK\r\n");
                    else if (line.startsWith("DATA")) {
                        s->write("354 End data with <CR><LF>.<CR><LF>\r\n");
                        silent = true;  // from here on: nothing, ever
                    } else
                        s->write("502 Unknown\r\n");
                }
            });
        });
    }
    quint16 port() const { return server_.serverPort(); }
    bool silent = false;

private:
    QTcpServer server_;
    QByteArray buf_;
};

TEST(SmtpTransfer, AServerSilentAfterDataLeavesTheCallerAnswering)
{
    SilentAfterData srv;
    ASSERT_GT(srv.port(), 0);
    TSmtpMessage m;
    m.replyTo = "biuro@example.com";
    m.sendTo = {"klient@example.com"};
    m.subject = "Faktura";
    m.body = "Treść";
    m.messageId = "1@localhost";
    TSmtpServer s;
    s.host = "127.0.0.1";
    s.port = srv.port();
    s.tlsMode = 3;
    s.responseTimeoutSec = 2;  // the bound of one reply, shortened for the test
    s.totalTimeoutSec = 120;

    // The window's events: a timer that fires only while they are processed.
    int ticksWhileSilent = 0;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (srv.silent)
            ++ticksWhileSilent;
    });
    tick.start();
    QStringList log;
    const TSmtpResult r = SendSmtpMail(m, s, [&](const QString& l) { log << l; },
                                       [] { QCoreApplication::processEvents(); });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(srv.silent) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(" connected"));
    // The events were processed all through the server's silence.
    EXPECT_GE(ticksWhileSilent, 10);
    EXPECT_TRUE(r.error.startsWith(QString::fromUtf8("Serwer poczty przestał odpowiadać."))) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains("timed out", Qt::CaseInsensitive)) << r.error.toStdString();
}

TEST(SmtpTransfer, LibraryTextsBecomePolishSentencesThatSayWhatToDo)
{
    const struct {
        int code;
        const char* library;
        const char* reply;
        const char* start;
    } cases[] = {
        {60, "SSL certificate problem: unable to get local issuer certificate", "", "Certyfikat serwera poczty"},
        {67, "Login denied", "535 5.7.8 Authentication failed", "Serwer poczty odrzucił logowanie."},
        {55, "RCPT failed: 550", "550 5.1.1 User unknown", "Serwer poczty odrzucił adresy odbiorców"},
        {7, "Failed to connect to localhost port 2525 after 0 ms: Connection refused", "", "Nie można połączyć"},
        {6, "Could not resolve host: smtp.nieistnieje", "", "Nie znaleziono serwera poczty"},
        {64, "STARTTLS not supported.", "", "Serwer poczty nie oferuje szyfrowania"},
        {28, "Operation timed out after 30000 milliseconds", "", "Serwer poczty przestał odpowiadać."},
        {56, "Failure when receiving data from the peer", "", "Połączenie z serwerem poczty zostało przerwane."},
        {8, "Weird server reply", "554 Transaction failed", "Serwer poczty odmówił przyjęcia wiadomości."},
        {2, "Failed initialization", "", "Nie udało się wysłać wiadomości."},
    };
    for (const auto& c : cases) {
        const QString t = SmtpErrorText(c.code, c.library, c.reply);
        EXPECT_TRUE(t.startsWith(QString::fromUtf8(c.start))) << c.library << " -> " << t.toStdString();
        EXPECT_FALSE(t.contains(QString::fromUtf8(c.library))) << t.toStdString();
        EXPECT_TRUE(t.contains(QString::fromUtf8("Sprawdź")) || t.contains(QString::fromUtf8("Spróbuj")) ||
                    t.contains(QString::fromUtf8("Wybierz")))
            << t.toStdString();
    }
}

}  // namespace
