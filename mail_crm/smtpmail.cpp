#include "mail_crm/smtpmail.h"
#include "core/outsidefile.h"
#include "core/textutils.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <curl/curl.h>
// GIO's headers (under GMime's) have struct members named like Qt's keywords.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include "core/log.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        g_mime_init();
        // GMime's tables (charsets, parser options) are freed at exit, so
        // that a leak check sees only what is still ours.
        std::atexit([] { g_mime_shutdown(); });
    });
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

// Owners of GLib/GMime objects.
struct Unref {
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, Unref>;

qint64 TerazMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the transfer (on its worker thread) and the caller's thread share.
struct Transfer {
    // Written by the worker only while it runs; read by the caller after it ended.
    QString lastReply;
    QString pendingRcpt;  // the recipient of the RCPT command awaiting its reply
    QList<QPair<QString, QString>> refused;
    // Read by the caller while the worker runs.
    std::atomic<bool> greeted{false};
    // When the server last sent something or the message's data last went
    // out: the watchdog's measure of a server that stopped answering.
    std::atomic<qint64> lastActivityMs{0};
    std::atomic<bool> cutOff{false};
    // The caller asked to end the transfer (its window closed or stopped):
    // libcurl's progress callback ends it at its next step.
    std::atomic<bool> cancelled{false};
    // The connection's socket while it is open. The watchdog shuts it down
    // from the caller's thread; the lock keeps it from touching a number
    // the worker has closed (and the system may have given to another file).
    std::mutex socketLock;
    int socket = -1;

    // False when no connection is open.
    bool Cut()
    {
        std::lock_guard<std::mutex> g(socketLock);
        return socket >= 0 && ::shutdown(socket, SHUT_RDWR) == 0;
    }
};

int XferInfoCb(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->cancelled ? 1 : 0;
}

int SockOptCb(void* user, curl_socket_t fd, curlsocktype)
{
    auto* t = static_cast<Transfer*>(user);
    std::lock_guard<std::mutex> g(t->socketLock);
    t->socket = int(fd);
    return CURL_SOCKOPT_OK;
}

int CloseSocketCb(void* user, curl_socket_t fd)
{
    auto* t = static_cast<Transfer*>(user);
    std::lock_guard<std::mutex> g(t->socketLock);
    if (t->socket == int(fd))
        t->socket = -1;
    return ::close(fd);
}

int DebugCb(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN || type == CURLINFO_DATA_OUT)
        t->lastActivityMs = TerazMs();
    if (type == CURLINFO_HEADER_OUT) {
        // Only the recipient commands are looked at (to name a refused
        // address); nothing else the client sends (AUTH included) is read.
        if (size > 8 && std::strncmp(data, "RCPT TO:", 8) == 0) {
            QString a = QString::fromUtf8(data + 8, qsizetype(size - 8)).trimmed();
            a.remove('<');
            a.remove('>');
            t->pendingRcpt = a;
        }
        return 0;
    }
    if (type == CURLINFO_HEADER_IN) {
        const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
        if (!line.isEmpty())
            t->lastReply = line;
        if (line.startsWith("220"))
            t->greeted = true;
        const bool last = line.size() < 4 || line[3] != '-';
        if (last && !t->pendingRcpt.isEmpty()) {
            if (line.startsWith('4') || line.startsWith('5'))
                t->refused.append({t->pendingRcpt, line});
            t->pendingRcpt.clear();
        }
    }
    return 0;
}

struct Upload {
    const QByteArray* data = nullptr;
    qsizetype pos = 0;
};

size_t ReadCb(char* buf, size_t size, size_t n, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const qsizetype want = qsizetype(size * n);
    const qsizetype take = std::min(want, u->data->size() - u->pos);
    if (take > 0) {
        std::memcpy(buf, u->data->constData() + u->pos, size_t(take));
        u->pos += take;
    }
    return size_t(take);
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void AddMailbox(GMimeMessage* msg, GMimeAddressType type, const QString& name, const QString& addr)
{
    const QByteArray n = BezPodzialowLinii(name).trimmed().toUtf8();
    const QByteArray a = Address(addr);
    InternetAddress* ia = internet_address_mailbox_new(n.isEmpty() ? nullptr : n.constData(), a.constData());
    internet_address_set_charset(ia, "utf-8");
    internet_address_list_add(g_mime_message_get_addresses(msg, type), ia);
    g_object_unref(ia);
}

// A part whose content is `bytes`, written with `encoding`.
void SetContent(GMimePart* part, const QByteArray& bytes, GMimeContentEncoding encoding)
{
    GPtr<GMimeStream> s(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GPtr<GMimeDataWrapper> w(g_mime_data_wrapper_new_with_stream(s.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, w.get());
    g_mime_part_set_content_encoding(part, encoding);
}

// A Polish sentence for what libcurl reports, saying what to do; the
// library's own text goes to the program log only.
QString OpisBleduPoczty(CURLcode kod, const QString& tekstBiblioteki, const QString& ostatniaOdpowiedz)
{
    const QString t = tekstBiblioteki;
    if (t.startsWith("RCPT failed") || (kod == CURLE_SEND_ERROR && ostatniaOdpowiedz.startsWith("5") && t.contains("RCPT")))
        return QString::fromUtf8("Serwer poczty odrzucił adresy odbiorców wiadomości. Sprawdź adresy e-mail "
                                 "odbiorców w Optimie.");
    if (t.startsWith("MAIL failed"))
        return QString::fromUtf8("Serwer poczty odrzucił adres nadawcy. Sprawdź adres nadawcy (odpowiedź do) w "
                                 "ustawieniach poczty.");
    switch (kod) {
    case CURLE_PEER_FAILED_VERIFICATION:
#if LIBCURL_VERSION_NUM < 0x073e00
    case CURLE_SSL_CACERT:
#endif
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return QString::fromUtf8("Certyfikat serwera poczty nie jest zaufany albo nie pasuje do nazwy serwera. "
                                 "Sprawdź nazwę serwera SMTP albo wskaż w ustawieniach plik certyfikatów, którym "
                                 "ufasz.");
    case CURLE_LOGIN_DENIED:
        return QString::fromUtf8("Serwer poczty odrzucił logowanie. Sprawdź nazwę użytkownika i hasło SMTP w "
                                 "ustawieniach.");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QString::fromUtf8("Nie znaleziono serwera poczty o tej nazwie. Sprawdź adres serwera SMTP w "
                                 "ustawieniach i połączenie z siecią.");
    case CURLE_COULDNT_CONNECT:
        return QString::fromUtf8("Nie można połączyć się z serwerem poczty. Sprawdź adres i port serwera SMTP "
                                 "oraz połączenie z siecią.");
    case CURLE_OPERATION_TIMEDOUT:
        return QString::fromUtf8("Serwer poczty przestał odpowiadać. Spróbuj wysłać ponownie później; jeśli to się "
                                 "powtarza, sprawdź ustawienia serwera SMTP.");
    case CURLE_USE_SSL_FAILED:
        return QString::fromUtf8("Serwer poczty nie oferuje szyfrowania (STARTTLS), a jest ono wymagane. Wybierz w "
                                 "ustawieniach port lub tryb TLS, który serwer obsługuje.");
    case CURLE_SSL_CONNECT_ERROR:
        return QString::fromUtf8("Nie udało się nawiązać szyfrowanego połączenia z serwerem poczty. Sprawdź port i "
                                 "tryb TLS w ustawieniach.");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return QString::fromUtf8("Połączenie z serwerem poczty zostało przerwane. Spróbuj wysłać ponownie później.");
    case CURLE_OUT_OF_MEMORY:
        return QString::fromUtf8("Za mało pamięci, by wysłać wiadomość. Zamknij inne programy i spróbuj ponownie.");
    default:
        break;
    }
    if (!ostatniaOdpowiedz.isEmpty() && (ostatniaOdpowiedz.startsWith('4') || ostatniaOdpowiedz.startsWith('5')))
        return QString::fromUtf8("Serwer poczty odmówił przyjęcia wiadomości. Sprawdź ustawienia poczty; odpowiedź "
                                 "serwera jest w dzienniku programu.");
    return QString::fromUtf8("Nie udało się wysłać wiadomości. Sprawdź ustawienia serwera SMTP; szczegóły są w "
                             "dzienniku programu.");
}

}  // namespace

QString SmtpErrorText(int curlCode, const QString& libraryText, const QString& lastReply)
{
    return OpisBleduPoczty(CURLcode(curlCode), libraryText, lastReply);
}

QStringList SplitAddresses(const QString& field, QStringList* invalid)
{
    static const QRegularExpression sep("[;,]");
    static const QRegularExpression mailbox(R"(^[^\s@<>()\[\]\\,;:"]+@[^\s@<>()\[\]\\,;:"]+$)");
    QStringList out;
    for (QString part : BezPodzialowLinii(field).split(sep)) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        const int lt = part.lastIndexOf('<');
        const int gt = part.lastIndexOf('>');
        // "Name <addr>": the name holds no address of its own.
        const bool named = lt >= 0 && gt > lt && !part.left(lt).contains('@');
        const QString a = named ? part.mid(lt + 1, gt - lt - 1).trimmed() : part;
        if (mailbox.match(a).hasMatch() && !a.startsWith('.') && !a.endsWith('.')) {
            if (!out.contains(a, Qt::CaseInsensitive))
                out << a;
        } else if (invalid) {
            *invalid << part;
        }
    }
    return out;
}

QByteArray BuildMailMessage(const TSmtpMessage& m, const QDateTime& at, QString* error)
{
    GlobalInit();
    GPtr<GMimeMessage> msg(g_mime_message_new(TRUE));
    AddMailbox(msg.get(), GMIME_ADDRESS_TYPE_FROM, m.fromName, m.replyTo);
    if (m.replyToHeader)
        AddMailbox(msg.get(), GMIME_ADDRESS_TYPE_REPLY_TO, QString(), m.replyTo);
    for (const QString& to : m.sendTo)
        AddMailbox(msg.get(), GMIME_ADDRESS_TYPE_TO, QString(), to);
    const QByteArray subject = BezPodzialowLinii(m.subject).toUtf8();
    g_mime_message_set_subject(msg.get(), subject.constData(), "utf-8");

    GTimeZone* tz = g_time_zone_new_offset(at.offsetFromUtc());
    const QDate d = at.date();
    const QTime t = at.time();
    GDateTime* date = g_date_time_new(tz, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    g_mime_message_set_date(msg.get(), date);
    g_date_time_unref(date);
    g_time_zone_unref(tz);

    // GMime writes the id inside angle brackets.
    const QByteArray mid = Address(m.messageId);
    g_mime_message_set_message_id(msg.get(), mid.constData());

    GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    GPtr<GMimeTextPart> text(g_mime_text_part_new_with_subtype("plain"));
    // Line ends are made CR LF when the message is written; the body's own
    // mix of CR LF and LF is brought to one form first.
    const QString body = UjednolicKonceLinii(m.body);
    SetContent(GMIME_PART(text.get()), body.toUtf8(), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    g_mime_text_part_set_charset(text.get(), "utf-8");
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(text.get()));

    for (const QString& a : m.attachments) {
        const QFileInfo fi(a);
        if (!fi.isFile())
            continue;
        OutsideFile f(fi.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = "Nie można odczytać pliku " + fi.absoluteFilePath() + ": " + f.errorString();
            return QByteArray();
        }
        const QByteArray bytes = f.readAll();
        const bool pdf = a.endsWith(".pdf", Qt::CaseInsensitive);
        GPtr<GMimePart> part(g_mime_part_new_with_type("application", pdf ? "pdf" : "octet-stream"));
        const QByteArray name = fi.fileName().toUtf8();
        g_mime_part_set_filename(part.get(), name.constData());
        SetContent(part.get(), bytes, GMIME_CONTENT_ENCODING_BASE64);
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
    }
    g_mime_message_set_mime_part(msg.get(), GMIME_OBJECT(mixed.get()));

    GMimeFormatOptions* fo = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(fo, GMIME_NEWLINE_FORMAT_DOS);
    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    const ssize_t n = g_mime_object_write_to_stream(GMIME_OBJECT(msg.get()), fo, out.get());
    g_mime_format_options_free(fo);
    if (n < 0) {
        if (error)
            *error = "Nie można zbudować wiadomości";
        return QByteArray();
    }
    GByteArray* ba = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(ba->data), qsizetype(ba->len));
}

TSmtpResult SendSmtpMail(const TSmtpMessage& m, const TSmtpServer& s, const std::function<void(const QString&)>& log,
                         const std::function<void()>& pump, const std::function<bool()>& przerwij)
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

    L(" before attach file: " + m.attachments.value(0));
    QString buildError;
    const QByteArray wire = BuildMailMessage(m, QDateTime::currentDateTime(), &buildError);
    if (wire.isEmpty()) {
        res.attachError = true;
        res.error = buildError;
        L(" Błąd dodawania załącznika:" + res.error);
        return res;
    }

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
    curl_easy_setopt(c.get(), CURLOPT_SERVER_RESPONSE_TIMEOUT, long(s.responseTimeoutSec));
    curl_easy_setopt(c.get(), CURLOPT_TIMEOUT, long(s.totalTimeoutSec));
    curl_easy_setopt(c.get(), CURLOPT_DEBUGFUNCTION, DebugCb);
    curl_easy_setopt(c.get(), CURLOPT_DEBUGDATA, &tr);
    curl_easy_setopt(c.get(), CURLOPT_VERBOSE, 1L);  // feeds DebugCb only
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, XferInfoCb);
    curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, &tr);
    curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);

    const QByteArray from = "<" + Address(m.replyTo) + ">";
    curl_easy_setopt(c.get(), CURLOPT_MAIL_FROM, from.constData());
    curl_slist* r = nullptr;
    for (const QString& to : m.sendTo)
        r = curl_slist_append(r, ("<" + Address(to) + ">").constData());
    std::unique_ptr<curl_slist, ListFree> rcpt(r);
    curl_easy_setopt(c.get(), CURLOPT_MAIL_RCPT, rcpt.get());
    // A refused recipient does not stop the others; with all refused the
    // transfer fails.
    curl_easy_setopt(c.get(), CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);

    Upload up{&wire, 0};
    curl_easy_setopt(c.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, ReadCb);
    curl_easy_setopt(c.get(), CURLOPT_READDATA, &up);
    curl_easy_setopt(c.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(wire.size()));

    curl_easy_setopt(c.get(), CURLOPT_SOCKOPTFUNCTION, SockOptCb);
    curl_easy_setopt(c.get(), CURLOPT_SOCKOPTDATA, &tr);
    curl_easy_setopt(c.get(), CURLOPT_CLOSESOCKETFUNCTION, CloseSocketCb);
    curl_easy_setopt(c.get(), CURLOPT_CLOSESOCKETDATA, &tr);
    // One message, one connection: none is kept for a later transfer (a
    // connection kept would be closed, with QUIT and the wait for its
    // answer, whenever its cache goes).
    curl_easy_setopt(c.get(), CURLOPT_FORBID_REUSE, 1L);

    P();
    // The transfer runs on a worker thread: libcurl waits for the reply to
    // the end of the message (and for the reply to QUIT) inside one blocking
    // step, which would freeze the window and every bus call meanwhile. This
    // thread keeps processing events until the worker is done, and cuts the
    // connection when the server has sent nothing for longer than one reply
    // may take (libcurl would wait as long again for QUIT).
    tr.lastActivityMs = TerazMs();
    CURLcode result = CURLE_OK;
    std::mutex mx;
    std::condition_variable cv;
    bool done = false;
    std::thread worker([&] {
        CURLcode wynik = CURLE_OK;
        std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
        curl_multi_add_handle(multi.get(), c.get());
        int running = 1;
        while (running) {
            CURLMcode mc = curl_multi_perform(multi.get(), &running);
            if (mc == CURLM_OK && running)
                mc = curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
            if (mc != CURLM_OK) {
                wynik = CURLE_FAILED_INIT;
                break;
            }
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
            if (msg->msg == CURLMSG_DONE)
                wynik = msg->data.result;
        // A server that failed the transfer (silent past the bound of one
        // reply, or gone) is not sent QUIT and waited for again: the attempt
        // ends at its bound.
        if (wynik != CURLE_OK)
            tr.Cut();
        curl_multi_remove_handle(multi.get(), c.get());
        // The connection is closed here (QUIT after a delivery, its wait
        // under the watchdog), still off the caller's thread, and before the
        // caller hears the worker is done: its join never waits.
        c.reset();
        multi.reset();
        std::lock_guard<std::mutex> g(mx);
        result = wynik;
        done = true;
        cv.notify_all();
    });
    const qint64 limitMs = qint64(std::max(1, s.responseTimeoutSec)) * 1000 + 1000;
    bool saidConnected = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> g(mx);
            if (cv.wait_for(g, std::chrono::milliseconds(20), [&] { return done; }))
                break;
        }
        if (tr.greeted && !saidConnected) {
            saidConnected = true;
            L(" connected");
        }
        if (!tr.cutOff && TerazMs() - tr.lastActivityMs > limitMs && tr.Cut())
            tr.cutOff = true;
        P();
        // Asked to stop while events were processed: the transfer ends now
        // (its connection cut, so a server that stalls holds nothing up).
        if (!tr.cancelled && przerwij && przerwij()) {
            tr.cancelled = true;
            tr.Cut();
        }
    }
    worker.join();
    if (tr.greeted && !saidConnected)
        L(" connected");
    P();
    res.lastReply = tr.lastReply;
    res.refused = tr.refused;
    for (const auto& [addr, reply] : tr.refused)
        L(" Serwer odrzucił adres odbiorcy \"" + addr + "\": " + reply);
    if (result == CURLE_OK) {
        L(" after send:" + tr.lastReply);
        res.ok = true;
    } else if (tr.cancelled) {
        res.cancelled = true;
        res.error = QString::fromUtf8("wysyłkę przerwano przed jej końcem - wiadomość nie została potwierdzona przez "
                                      "serwer.");
        LogToFile("SMTP: transfer przerwany na żądanie" +
                  (tr.lastReply.isEmpty() ? QString() : " (" + tr.lastReply + ")"));
    } else {
        const CURLcode kod = tr.cutOff ? CURLE_OPERATION_TIMEDOUT : result;
        const QString biblioteka = errbuf[0] ? QString::fromUtf8(errbuf) : QString::fromUtf8(curl_easy_strerror(result));
        // The library's text for the program log; the person reads Polish.
        LogToFile("SMTP: " + biblioteka + (tr.lastReply.isEmpty() ? QString() : " (" + tr.lastReply + ")") +
                  (tr.cutOff ? QString(" - połączenie przerwane po ") + QString::number(s.responseTimeoutSec) +
                                   " s bez odpowiedzi serwera"
                             : QString()));
        res.error = OpisBleduPoczty(kod, biblioteka, tr.lastReply);
        if (!tr.greeted && !implicitTls && kod == CURLE_OPERATION_TIMEDOUT)
            res.error += QString::fromUtf8(" Serwer nie przysłał powitania SMTP; jeśli na porcie ") +
                         QString::number(s.port) +
                         QString::fromUtf8(" wymaga TLS od początku połączenia, wybierz taki tryb TLS w ustawieniach.");
        else if (!tr.greeted && implicitTls && kod == CURLE_SSL_CONNECT_ERROR)
            res.error += QString::fromUtf8(" Serwer nie rozpoczął TLS; jeśli na porcie ") + QString::number(s.port) +
                         QString::fromUtf8(" używa STARTTLS, wybierz w ustawieniach tryb TLS według portu.");
    }
    return res;
}
