// The SMTP transfer against a server on loopback that answers up to DATA and
// then says nothing more: the caller's thread keeps processing its events
// (the window and the bus answer) while the transfer waits, the wait ends
// at the bound of one reply, and the person reads Polish.
#include "mail_crm/smtpmail.h"

#include <cstring>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Served by this thread's events (a socket notifier): a transfer that
// blocked them would not even be greeted.
class SilentAfterData {
public:
    SilentAfterData()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in a is left zero, so the kernel picks a free one and getsockname reads it
        // back; any failed step leaves port_ at 0, which stops the test at its ASSERT_GT.
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0)
            return;
        socklen_t n = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        // The notifiers fire only while this thread processes events, so a transfer that blocked
        // them would never get past the connect.
        accept_ = std::make_unique<QSocketNotifier>(listen_, QSocketNotifier::Read);
        QObject::connect(accept_.get(), &QSocketNotifier::activated, [this] {
            // Each accepted connection replaces client_, so only the latest one is served.
            client_ = ::accept(listen_, nullptr, nullptr);
            if (client_ < 0)
                return;
            Send("220 localhost ESMTP\r\n");
            read_ = std::make_unique<QSocketNotifier>(client_, QSocketNotifier::Read);
            QObject::connect(read_.get(), &QSocketNotifier::activated, [this] { Read(); });
        });
    }
    // The notifiers go before the descriptors they watch are closed.
    ~SilentAfterData()
    {
        read_.reset();
        accept_.reset();
        if (client_ >= 0)
            ::close(client_);
        if (listen_ >= 0)
            ::close(listen_);
    }
    int port() const { return port_; }
    bool silent = false;

private:
    // The count written is discarded; the ! keeps the compiler's unused-result warning quiet where
    // a plain void cast does not.
    void Send(const char* t) { (void)!::write(client_, t, std::strlen(t)); }
    void Read()
    {
        char b[4096];
        const ssize_t n = ::read(client_, b, sizeof b);
        // A read of zero or less is a closed or failed socket. Disabling the notifier stops it
        // from firing again and again on that end of stream.
        if (n <= 0) {
            read_->setEnabled(false);
            return;
        }
        buf_.append(b, n);
        int nl;
        // Bytes gather in buf_ until a full CRLF line is there. Once silent is set, the loop
        // stops, and the message body and final dot pile up unanswered.
        while (!silent && (nl = buf_.indexOf("\r\n")) >= 0) {
            // Commands are matched in upper case, so "ehlo x" is taken as EHLO.
            const QByteArray line = buf_.left(nl).toUpper();
            buf_.remove(0, nl + 2);
            if (line.startsWith("EHLO") || line.startsWith("HELO"))
                Send("250 localhost\r\n");
            else if (line.startsWith("MAIL") || line.startsWith("RCPT"))
                Send("250 OK\r\n");
            else if (line.startsWith("DATA")) {
                Send("354 End data with <CR><LF>.<CR><LF>\r\n");
                silent = true;  // from here on: nothing, ever
            } else
                Send("502 Unknown\r\n");
        }
    }
    int listen_ = -1, client_ = -1, port_ = 0;
    std::unique_ptr<QSocketNotifier> accept_, read_;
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
    // The total bound is far above the reply bound, so the transfer can only end by the reply
    // bound.
    s.responseTimeoutSec = 2;  // the bound of one reply, shortened for the test
    s.totalTimeoutSec = 120;

    // The window's events: a timer that fires only while they are processed.
    int ticksWhileSilent = 0;
    QTimer tick;
    tick.setInterval(20);
    // The timer counts only while the server is silent, and only when the caller's thread runs its
    // events during the transfer's wait.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (srv.silent)
            ++ticksWhileSilent;
    });
    tick.start();
    QStringList log;
    // The fourth argument is called while the transfer waits. processEvents serves the timer and
    // this server's notifiers, since all run on this one thread.
    const TSmtpResult r = SendSmtpMail(m, s, [&](const QString& l) { log << l; },
                                       [] { QCoreApplication::processEvents(); });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(srv.silent) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(" connected"));
    // The events were processed all through the server's silence.
    EXPECT_GE(ticksWhileSilent, 10);
    EXPECT_TRUE(r.error.startsWith(QString::fromUtf8("Serwer poczty przestał odpowiadać."))) << r.error.toStdString();
    // The person gets the Polish sentence for a silent server, never the library's own wording.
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
    // Each case takes a library code, the library's text and the server's reply. The result must
    // start with the expected Polish sentence and must not carry the library's text.
    for (const auto& c : cases) {
        const QString t = SmtpErrorText(c.code, c.library, c.reply);
        EXPECT_TRUE(t.startsWith(QString::fromUtf8(c.start))) << c.library << " -> " << t.toStdString();
        EXPECT_FALSE(t.contains(QString::fromUtf8(c.library))) << t.toStdString();
        // The text must also tell the person what to do, with one of three imperative verbs.
        EXPECT_TRUE(t.contains(QString::fromUtf8("Sprawdź")) || t.contains(QString::fromUtf8("Spróbuj")) ||
                    t.contains(QString::fromUtf8("Wybierz")))
            << t.toStdString();
    }
}

}  // namespace
