#pragma once
// One SMTP delivery through libcurl: a UTF-8 text body and attachments
// (base64) in a MIME message, headers encoded per RFC 2047, TLS with the
// server's certificate and host name checked. The transfer runs in steps
// while the caller's window keeps processing its events.
#include <QString>
#include <QStringList>
#include <functional>

struct TSmtpMessage {
    QString fromName;      // sender name (the sender address is replyTo)
    QString replyTo;       // sender address, and the Reply-To header when replyToHeader
    bool replyToHeader = false;
    QString sendTo;
    QString subject;
    QString body;
    QStringList attachments;  // files that do not exist are skipped
    QString messageId;        // without angle brackets; written as "<id>"
};

struct TSmtpServer {
    QString host;
    int port = 25;
    QString user;
    QString password;
    // 2: TLS required (STARTTLS); 3: explicit TLS (STARTTLS when offered).
    // Port 465 is implicit TLS whatever the mode. With a user name set TLS is
    // always required, so a password never travels in clear.
    int tlsMode = 3;
    bool implicitTls = false;  // TLS from the first byte (SMTPS, port 465)
    QString heloName;    // a literal sent as the EHLO name; empty: libcurl's own
    QString caFile;      // certificates to trust instead of the system store (empty: system store)
    int connectTimeoutSec = 10;
    int totalTimeoutSec = 120;
};

struct TSmtpResult {
    bool ok = false;
    QString lastReply;  // the server's last reply line
    QString error;      // the reason when not ok
    bool attachError = false;
};

// Sends one message. `log` receives the progress lines (" connected",
// " after send:" ...); `pump` is called while the transfer runs (the window
// processes its events there). Never throws.
TSmtpResult SendSmtpMail(const TSmtpMessage& m, const TSmtpServer& s, const std::function<void(const QString&)>& log,
                         const std::function<void()>& pump);

// RFC 2047 encoded word(s) for a header text (UTF-8, base64); plain ASCII
// without specials stays as it is. CR and LF are removed first.
QByteArray EncodeHeaderWord(const QString& text);
