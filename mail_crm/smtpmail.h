#pragma once
// One SMTP delivery: the message is built by GMime (address lists with
// quoting and RFC 2047 display names, the subject, a Date with a numeric
// zone, a UTF-8 quoted-printable text part and base64 attachments) and sent
// by libcurl (STARTTLS or implicit TLS with the server's certificate and
// host name checked). The transfer runs on a worker thread while the
// caller's thread keeps processing its events (the window and the bus
// answer), and a server silent for longer than one reply may take is cut off.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

struct TSmtpMessage {
    QString fromName;      // sender name (the sender address is replyTo)
    QString replyTo;       // sender address, and the Reply-To header when replyToHeader
    bool replyToHeader = false;
    QStringList sendTo;    // one address each (SplitAddresses)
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
    // With a user name set TLS is always required, so a password never
    // travels in clear. Ignored with implicit TLS.
    int tlsMode = 3;
    bool implicitTls = false;  // TLS from the first byte (SMTPS)
    QString heloName;    // a literal sent as the EHLO name; empty: libcurl's own
    QString caFile;      // certificates to trust instead of the system store (empty: system store)
    int connectTimeoutSec = 10;
    int responseTimeoutSec = 30;  // the longest wait for one reply of the server (the greeting included)
    int totalTimeoutSec = 120;
};

struct TSmtpResult {
    bool ok = false;
    QString lastReply;  // the server's last reply line
    QString error;      // the reason when not ok
    bool attachError = false;
    // The transfer was ended on the caller's request before the server
    // confirmed the message.
    bool cancelled = false;
    // Recipients the server refused (address, its reply); with ok the
    // message went to the others.
    QList<QPair<QString, QString>> refused;
};

// Sends one message. `log` receives the progress lines (" connected",
// " after send:" ...) and a line for each refused recipient; `pump` is
// called while the transfer runs (the window processes its events there).
// `przerwij`, asked after each `pump`, ends the transfer in progress when it
// answers true (the result is then `cancelled`). Never throws.
TSmtpResult SendSmtpMail(const TSmtpMessage& m, const TSmtpServer& s, const std::function<void(const QString&)>& log,
                         const std::function<void()>& pump, const std::function<bool()>& przerwij = {});

// The Polish sentence a person reads for a failed transfer (libcurl's error
// code, its text and the server's last reply), saying what to do.
QString SmtpErrorText(int curlCode, const QString& libraryText, const QString& lastReply);

// The message as it goes on the wire (CR LF line ends), dated `at` with its
// offset from UTC. Attachments that are no files are skipped; one that
// cannot be read makes the answer empty with `error` set.
QByteArray BuildMailMessage(const TSmtpMessage& m, const QDateTime& at, QString* error = nullptr);

// The addresses of an address field as the ERP keeps it: separated by ";"
// or ",", each trimmed, "Name <addr>" taken as addr, empty parts dropped.
// Parts that are no mailbox address (no "@", spaces, ...) go to `invalid`.
QStringList SplitAddresses(const QString& field, QStringList* invalid = nullptr);
