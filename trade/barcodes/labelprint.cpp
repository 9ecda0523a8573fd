#include "trade/barcodes/labelprint.h"

#include "core/globals.h"
#include "core/log.h"

#include <QComboBox>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <QUrl>
#include <cups/cups.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

// A function-local static is built on the first call, so every caller shares the same overrides
// and the same current selection.
TLabelPrinters& TLabelPrinters::Instance()
{
    static TLabelPrinters p;
    return p;
}

namespace {

QStringList NetworkPrinters()
{
    QSettings s(DataDir + "/qz_host.ini", QSettings::IniFormat);
    QStringList out;
    for (const QString& e : s.value("Drukarki/Etykiety").toStringList())
        if (e.trimmed().startsWith("socket://"))
            out << e.trimmed();
    return out;
}

// The constructor fetches every CUPS destination and the destructor frees them with the same
// count. Callers must copy what they need, as DestName does into a QString, before the object goes
// out of scope.
struct CupsDests {
    cups_dest_t* dests = nullptr;
    int n = 0;
    CupsDests() { n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
    ~CupsDests() { cupsFreeDests(n, dests); }
};

// A destination with an instance becomes "name/instance", for example "Zebra" with instance
// "small" gives "Zebra/small". CupsTarget splits such a name at the first '/' to get the two parts
// back.
QString DestName(const cups_dest_t& d)
{
    QString name = QString::fromUtf8(d.name);
    if (d.instance)
        name += "/" + QString::fromUtf8(d.instance);
    return name;
}

void Log(const QString& line) { LogToFile(line); }

}  // namespace

// An override replaces the whole list. Otherwise CUPS destinations come first and network printers
// follow. The inner block frees the CUPS list before the settings file is read.
QStringList TLabelPrinters::Installed() const
{
    if (ListOverride)
        return ListOverride();
    QStringList out;
    {
        CupsDests d;
        for (int i = 0; i < d.n; ++i)
            out << DestName(d.dests[i]);
    }
    return out + NetworkPrinters();
}

// The order is DefaultOverride first, then the destination CUPS marks as default, then the first
// entry of Installed(). With nothing installed the result is an empty string.
QString TLabelPrinters::Default() const
{
    if (DefaultOverride)
        return DefaultOverride();
    {
        CupsDests d;
        for (int i = 0; i < d.n; ++i)
            if (d.dests[i].is_default)
                return DestName(d.dests[i]);
    }
    const QStringList all = Installed();
    return all.isEmpty() ? QString() : all.first();
}

// Until SetCurrent is called, every call asks Default() again, so the current printer follows
// CUPS's default as it changes.
QString TLabelPrinters::Current() const { return currentSet_ ? current_ : Default(); }

// Any name is stored as given, even an empty one or one not in Installed(), and it stays current
// from then on.
void TLabelPrinters::SetCurrent(const QString& name)
{
    current_ = name;
    currentSet_ = true;
}

// Example: for items {"HP LaserJet", "Zebra ZD420"} with selected 0, the keep check fails and the
// loop returns 1. A BIXOLON name only keeps an existing selection; the search never picks it. An
// empty list returns selected unchanged.
int ChooseLabelPrinter(const QStringList& items, int selected)
{
    if (items.isEmpty())
        return selected;
    // An index out of range, such as -1 when nothing is selected, skips the keep check and goes
    // straight to the search.
    if (selected >= 0 && selected < items.size()) {
        const QString t = items[selected].toUpper();
        if (t.contains("ELTRON") || t.contains("ZEBRA") || t.contains("BIXOLON"))
            return selected;
    }
    for (int i = 0; i < items.size(); ++i) {
        const QString t = items[i].toUpper();
        if (t.contains("ELTRON") || t.contains("ZEBRA"))
            return i;
    }
    return selected;
}

void SelectLabelPrinter(QComboBox* cb)
{
    TLabelPrinters& p = TLabelPrinters::Instance();
    // The box is filled only when it is empty, so items the caller added stay. indexOf gives -1
    // when Current() is not in the list, which leaves no item selected.
    if (cb->count() == 0) {
        const QStringList all = p.Installed();
        cb->addItems(all);
        cb->setCurrentIndex(all.indexOf(p.Current()));
    }
    if (cb->count() == 0)
        return;
    QStringList items;
    for (int i = 0; i < cb->count(); ++i)
        items << cb->itemText(i);
    const int sel = ChooseLabelPrinter(items, cb->currentIndex());
    // The current printer changes only when the choice moved to another index. A selection that
    // already holds a label printer leaves Current() as it was.
    if (sel != cb->currentIndex() && sel >= 0) {
        cb->setCurrentIndex(sel);
        p.SetCurrent(items[sel]);
    }
}

namespace {

// The two kinds of destination behind the same steps.
class RawTarget {
public:
    virtual ~RawTarget() = default;
    // Each step reports failure through its return value and puts loggable text in err.
    // PrintRawFile calls the steps in the declared order.
    virtual bool Open(QString& err) = 0;
    virtual bool Accepting(QString& err) = 0;
    virtual bool CreateJob(QString& spool, QString& err) = 0;
    virtual bool Send(const QByteArray& data) = 0;
    virtual bool Finish(QString& err) = 0;
};

class CupsTarget : public RawTarget {
public:
    // name_ is the text before the first '/' and instance_ the rest, matching how DestName builds
    // the name.
    explicit CupsTarget(const QString& name) : name_(name.section('/', 0, 0).toUtf8()),
                                               instance_(name.section('/', 1).toUtf8()) {}
    ~CupsTarget() override
    {
        if (dest_)
            cupsFreeDests(1, dest_);
    }
    bool Open(QString& err) override
    {
        // An empty instance is passed as null, which asks CUPS for the destination without an
        // instance.
        dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name_.constData(),
                                 instance_.isEmpty() ? nullptr : instance_.constData());
        if (!dest_)
            err = Error();
        return dest_ != nullptr;
    }
    bool Accepting(QString& err) override
    {
        if (!dest_) {
            err = Error();
            return false;
        }
        // The value cached with the destination at Open is read. A missing option counts as
        // accepting, and only the exact text "false" refuses.
        const char* v = cupsGetOption("printer-is-accepting-jobs", dest_->num_options, dest_->options);
        if (v && std::strcmp(v, "false") == 0) {
            err = "printer-is-accepting-jobs=false";
            return false;
        }
        return true;
    }
    bool CreateJob(QString& spool, QString& err) override
    {
        if (!dest_) {
            err = Error();
            return false;
        }
        // A job id of 0 or below is a failure. On success the spool name is "name-id", for example
        // "Zebra-42".
        job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, name_.constData(), "lastprint.txt", 0, nullptr);
        if (job_ <= 0) {
            err = Error();
            return false;
        }
        spool = QString::fromUtf8(name_) + "-" + QString::number(job_);
        return true;
    }
    bool Send(const QByteArray& data) override
    {
        if (job_ <= 0)
            return false;
        // The single document is raw and flagged as the last one (the 1), so CUPS passes the bytes
        // unchanged. The whole buffer goes out in one write.
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, name_.constData(), job_, "lastprint.txt", CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE)
            return false;
        // This is set before the write, so Finish still closes the document when the write fails.
        started_ = true;
        return cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), static_cast<size_t>(data.size())) ==
               HTTP_STATUS_CONTINUE;
    }
    bool Finish(QString& err) override
    {
        if (!started_) {
            // A job without its document is cancelled, never left empty.
            if (job_ > 0)
                cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.constData(), job_, 0);
            err = "brak danych zadania";
            return false;
        }
        // A finished document is judged by its IPP status, and anything but OK is an error.
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.constData()) != IPP_STATUS_OK) {
            err = Error();
            return false;
        }
        return true;
    }

private:
    static QString Error()
    {
        // The numeric status comes first, followed by CUPS's message.
        return QString::number(static_cast<int>(cupsLastError())) + " " + QString::fromUtf8(cupsLastErrorString());
    }
    QByteArray name_, instance_;
    cups_dest_t* dest_ = nullptr;
    int job_ = 0;
    bool started_ = false;
};

class SocketTarget : public RawTarget {
public:
    // A raw TCP connection to the URI's host; the port defaults to 9100 when the URI names none.
    explicit SocketTarget(const QString& uri) : url_(uri) {}
    ~SocketTarget() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Open(QString& err) override
    {
        const QByteArray host = url_.host().toUtf8();
        const QByteArray port = QByteArray::number(url_.port(9100));
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (host.isEmpty() || getaddrinfo(host.constData(), port.constData(), &hints, &res) != 0) {
            err = "adres " + url_.toString();
            return false;
        }
        // Resolved addresses are tried in turn until one connects. err keeps the errno of the last
        // failed connect.
        for (addrinfo* a = res; a && fd_ < 0; a = a->ai_next) {
            fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd_ >= 0 && ::connect(fd_, a->ai_addr, a->ai_addrlen) != 0) {
                err = QString::number(errno);
                ::close(fd_);
                fd_ = -1;
            }
        }
        freeaddrinfo(res);
        return fd_ >= 0;
    }
    bool Accepting(QString& err) override
    {
        // A plain socket has no queue to ask, so "accepting" only means the connection is open.
        if (fd_ < 0)
            err = "brak połączenia";
        return fd_ >= 0;
    }
    bool CreateJob(QString& spool, QString& err) override
    {
        // A socket has no job; the URI serves as the spool name.
        spool = url_.toString();
        return Accepting(err);
    }
    bool Send(const QByteArray& data) override
    {
        if (fd_ < 0)
            return false;
        qsizetype off = 0;
        // send may write fewer bytes than asked, so the loop keeps going from the offset. EINTR
        // retries, and zero or a negative count fails. MSG_NOSIGNAL makes a closed peer return an
        // error instead of raising SIGPIPE.
        while (off < data.size()) {
            const ssize_t n = ::send(fd_, data.constData() + off, static_cast<size_t>(data.size() - off), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            off += n;
        }
        sent_ = true;
        return true;
    }
    bool Finish(QString& err) override
    {
        // With nothing sent there is no job to close, and the socket is left for the destructor.
        if (fd_ < 0 || !sent_) {
            err = "brak danych zadania";
            return false;
        }
        ::shutdown(fd_, SHUT_WR);
        // Shutting down the write side first signals the end of data. The close result decides
        // success, and fd_ becomes -1 so the destructor does not close it again.
        const int r = ::close(fd_);
        fd_ = -1;
        if (r != 0)
            err = QString::number(errno);
        return r == 0;
    }

private:
    QUrl url_;
    int fd_ = -1;
    bool sent_ = false;
};

}  // namespace

void PrintRawFile(const QString& fileName, const std::function<void()>& pump)
{
    const auto pumpNow = [&] {
        if (pump)
            pump();
    };
    const QString printer = TLabelPrinters::Instance().Current();
    std::unique_ptr<RawTarget> t;
    if (printer.startsWith("socket://"))
        t = std::make_unique<SocketTarget>(printer);
    else
        t = std::make_unique<CupsTarget>(printer);

    QString err;
    if (t->Open(err))
        Log("Wynik OpenPrinter: OK");
    else
        Log("Wynik błędu OpenPrinter: " + err);

    Log("Trwa sprawdzanie wielkości bufora wydruku...");
    pumpNow();
    err.clear();
    // This runs even after a failed Open; both targets then return an error text instead of
    // touching a missing handle.
    if (t->Accepting(err))
        Log("Wynik AddJob(0): OK");
    else
        Log("Wynik błędu AddJob(0): " + err);

    QFile f(fileName);
    QByteArray data;
    bool readable = f.open(QIODevice::ReadOnly);
    if (readable) {
        data = f.readAll();
        // A read error during readAll also counts as unreadable.
        readable = f.error() == QFileDevice::NoError;
    }
    if (!readable) {
        // On this path CreateJob, Send and Finish are never called.
        Log("Nie można odnaleźć tymczasowego pliku z danymi do wydruku!");
        pumpNow();
        // No job is created for a file that cannot be read.
        Log("Błąd wysyłania danych do SPOOLER'a!");
        pumpNow();
    } else {
        Log("Trwa sprawdzanie nazwy pliku w spoolerze...");
        pumpNow();
        QString spool;
        err.clear();
        if (t->CreateJob(spool, err))
            Log("Wynik AddJob(size): OK");
        else
            Log("Wynik błędu AddJob(size): " + err);
        Log("SpoolFile: " + spool);
        pumpNow();
        // Send runs even when CreateJob failed. CupsTarget then refuses because job_ is still 0,
        // and SocketTarget refuses without a connection.
        if (!t->Send(data)) {
            Log("Błąd wysyłania danych do SPOOLER'a!");
            pumpNow();
        }
        Log("Kolejkowanie zadania do druku...");
        pumpNow();
        err.clear();
        // After a failed CUPS write, started_ is true, so the document is still finished. A socket
        // that never completed a send reports missing data here.
        if (t->Finish(err))
            Log("Wynik kolejkowania: OK");
        else
            Log("Wynik błędu kolejkowania: " + err);
    }
    if (f.isOpen())
        f.close();
    pumpNow();
    QThread::msleep(100);
    Log("Zwolniono pamięć kolejki wydruku...");
    // Destroying the target closes a socket still open or frees the CUPS destination.
    t.reset();
    Log("Drukowanie zakończono...");
    pumpNow();
}
