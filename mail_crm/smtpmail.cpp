#include "mail_crm/smtpmail.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString BezPodzialowLinii(QString s)
{
    s.remove('\r');
    s.remove('\n');
    return s;
}

// Addresses go into SMTP commands and headers: no line breaks, no angle brackets.
QByteArray Address(const QString& a)
{
    QString s = BezPodzialowLinii(a).trimmed();
    s.remove('<');
    s.remove('>');
    return s.toUtf8();
}

struct Transfer {
    QString lastReply;
    bool greeted = false;
};

int DebugCb(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    // Only the server's replies are kept; what the client sends (AUTH
    // included) is never looked at.
    if (type == CURLINFO_HEADER_IN) {
        auto* t = static_cast<Transfer*>(user);
        QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
        if (!line.isEmpty())
            t->lastReply = line;
        if (line.startsWith("220"))
            t->greeted = true;
    }
    return 0;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct MimeFree {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

QByteArray EncodeHeaderWord(const QString& text)
{
    const QString t = BezPodzialowLinii(text);
    bool plain = true;
    for (QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == '=' || c == '?')
            plain = false;
    if (plain)
        return t.toLatin1();
    // Encoded words of at most 45 bytes of text each, never splitting a character.
    QByteArray out;
    QByteArray chunk;
    for (qsizetype i = 0; i < t.size(); ++i) {
        QString ch = t.mid(i, t[i].isHighSurrogate() && i + 1 < t.size() ? 2 : 1);
        i += ch.size() - 1;
        const QByteArray b = ch.toUtf8();
        if (chunk.size() + b.size() > 45) {
            out += (out.isEmpty() ? "" : "\r\n ") + QByteArray("=?UTF-8?B?") + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += b;
    }
    if (!chunk.isEmpty())
        out += (out.isEmpty() ? "" : "\r\n ") + QByteArray("=?UTF-8?B?") + chunk.toBase64() + "?=";
    return out;
}

TSmtpResult SendSmtpMail(const TSmtpMessage& m, const TSmtpServer& s, const std::function<void(const QString&)>& log,
                         const std::function<void()>& pump)
{
    TSmtpResult res;
    auto L = [&](const QString& t) {
        if (log)
            log(t);
    };
    auto P = [&] {
        if (pump)
            pump();
    };
    GlobalInit();
    std::unique_ptr<CURL, CurlFree> c(curl_easy_init());
    if (!c) {
        res.error = "Nie można utworzyć klienta SMTP";
        return res;
    }
    Transfer tr;
    char errbuf[CURL_ERROR_SIZE] = {0};
    const bool implicitTls = s.implicitTls;
    const QByteArray host = BezPodzialowLinii(s.host).trimmed().toUtf8();
    QByteArray url = (implicitTls ? "smtps://" : "smtp://") + host + ":" + QByteArray::number(s.port);
    if (!s.heloName.isEmpty())
        url += "/" + BezPodzialowLinii(s.heloName).toUtf8();
    curl_easy_setopt(c.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (!implicitTls) {
        const bool required = s.tlsMode == 2 || !s.user.isEmpty();
        curl_easy_setopt(c.get(), CURLOPT_USE_SSL, long(required ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    }
    curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = s.caFile.toUtf8();
    if (!ca.isEmpty())
        curl_easy_setopt(c.get(), CURLOPT_CAINFO, ca.constData());
    const QByteArray user = s.user.toUtf8();
    const QByteArray pass = s.password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(c.get(), CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c.get(), CURLOPT_PASSWORD, pass.constData());
    }
    curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, long(s.connectTimeoutSec));
    curl_easy_setopt(c.get(), CURLOPT_TIMEOUT, long(s.totalTimeoutSec));
    curl_easy_setopt(c.get(), CURLOPT_DEBUGFUNCTION, DebugCb);
    curl_easy_setopt(c.get(), CURLOPT_DEBUGDATA, &tr);
    curl_easy_setopt(c.get(), CURLOPT_VERBOSE, 1L);  // feeds DebugCb only
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);

    const QByteArray from = "<" + Address(m.replyTo) + ">";
    curl_easy_setopt(c.get(), CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, ListFree> rcpt(curl_slist_append(nullptr, ("<" + Address(m.sendTo) + ">").constData()));
    curl_easy_setopt(c.get(), CURLOPT_MAIL_RCPT, rcpt.get());

    curl_slist* h = nullptr;
    auto add = [&](const QByteArray& line) { h = curl_slist_append(h, line.constData()); };
    add("Date: " + QLocale::c().toString(QDateTime::currentDateTime(), "ddd, dd MMM yyyy hh:mm:ss t").toLatin1());
    add("From: " + EncodeHeaderWord(m.fromName) + " <" + Address(m.replyTo) + ">");
    if (m.replyToHeader)
        add("Reply-To: " + Address(m.replyTo));
    add("To: " + Address(m.sendTo));
    add("Subject: " + EncodeHeaderWord(m.subject));
    add("Message-ID: <" + Address(m.messageId) + ">");
    add("MIME-Version: 1.0");
    std::unique_ptr<curl_slist, ListFree> headers(h);
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, MimeFree> mime(curl_mime_init(c.get()));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    const QByteArray body = m.body.toUtf8();
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    L(" before attach file: " + m.attachments.value(0));
    for (const QString& a : m.attachments) {
        if (!QFileInfo(a).isFile())
            continue;
        curl_mimepart* p = curl_mime_addpart(mime.get());
        const QByteArray path = QFileInfo(a).absoluteFilePath().toUtf8();
        CURLcode rc = curl_mime_filedata(p, path.constData());
        if (rc == CURLE_OK)
            rc = curl_mime_type(p, a.endsWith(".pdf", Qt::CaseInsensitive) ? "application/pdf"
                                                                            : "application/octet-stream");
        if (rc == CURLE_OK)
            rc = curl_mime_encoder(p, "base64");
        if (rc != CURLE_OK) {
            res.attachError = true;
            res.error = QString::fromUtf8(curl_easy_strerror(rc));
            L(" Błąd dodawania załącznika:" + res.error);
            return res;
        }
    }
    curl_easy_setopt(c.get(), CURLOPT_MIMEPOST, mime.get());

    P();
    std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
    curl_multi_add_handle(multi.get(), c.get());
    int running = 1;
    bool saidConnected = false;
    CURLcode result = CURLE_OK;
    while (running) {
        CURLMcode mc = curl_multi_perform(multi.get(), &running);
        if (mc == CURLM_OK && running)
            mc = curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
        if (mc != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (tr.greeted && !saidConnected) {
            saidConnected = true;
            L(" connected");
        }
        P();
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
        if (msg->msg == CURLMSG_DONE)
            result = msg->data.result;
    curl_multi_remove_handle(multi.get(), c.get());
    P();
    res.lastReply = tr.lastReply;
    if (result == CURLE_OK) {
        L(" after send:" + tr.lastReply);
        res.ok = true;
    } else {
        res.error = errbuf[0] ? QString::fromUtf8(errbuf) : QString::fromUtf8(curl_easy_strerror(result));
        if (!tr.lastReply.isEmpty() && !res.error.contains(tr.lastReply))
            res.error += " (" + tr.lastReply + ")";
    }
    return res;
}
