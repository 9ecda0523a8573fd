#include "host/sygnaly.h"

#include "core/log.h"
#include "host/comserver.h"
#include "platform/shell/window_registry.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int gPotok[2] = {-1, -1};
pid_t gProces = 0;
int gSygnal = 0;

QString Nazwa(int sygnal)
{
    switch (sygnal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return "sygnał " + QString::number(sygnal);
    }
}

// Only what is safe inside a signal handler: the number into the pipe.
void PrzyjmijSygnal(int sygnal)
{
    // A child forked to read a file (it never execs) keeps the handler: the
    // signal is its own, and it ends as the default would end it.
    if (::getpid() != gProces) {
        std::signal(sygnal, SIG_DFL);
        std::raise(sygnal);
        return;
    }
    const int zapisany = errno;
    const char b = char(sygnal);
    [[maybe_unused]] const ssize_t n = ::write(gPotok[1], &b, 1);
    errno = zapisany;
}

void ZakonczSygnalem(int sygnal)
{
    // A second signal while the program ends changes nothing.
    if (gSygnal != 0)
        return;
    gSygnal = sygnal;
    const QString nazwa = Nazwa(sygnal);
    const QList<QPointer<QWidget>> okna = OpenModalWindows();
    LogToFile("Otrzymano sygnał " + nazwa + " - program kończy pracę" +
              (okna.isEmpty() ? QStringLiteral(".")
                              : QStringLiteral(": zamykam otwarte okna, a trwające w nich przetwarzanie zostanie "
                                               "przerwane po bieżącym rekordzie.")));
    // Every run reads its stop flag as set and names this reason.
    SetClosingReason("okno zamknięto, bo program otrzymał sygnał " + nazwa + " i kończy pracę");
    for (const QPointer<QWidget>& w : okna)
        if (w)
            w->close();
    RequestTermination();
}

}  // namespace

void ZainstalujObslugeSygnalow(QObject* wlasciciel)
{
    if (gPotok[0] >= 0)
        return;
    if (::pipe2(gPotok, O_CLOEXEC | O_NONBLOCK) != 0) {
        LogToFile("QZ: nie można przygotować obsługi sygnałów zakończenia: " + QString::fromLocal8Bit(std::strerror(errno)));
        gPotok[0] = gPotok[1] = -1;
        return;
    }
    gProces = ::getpid();
    auto* czytnik = new QSocketNotifier(gPotok[0], QSocketNotifier::Read, wlasciciel);
    QObject::connect(czytnik, &QSocketNotifier::activated, czytnik, [] {
        char b = 0;
        while (::read(gPotok[0], &b, 1) == 1)
            ZakonczSygnalem(uchar(b));
    });
    struct sigaction sa {};
    sa.sa_handler = PrzyjmijSygnal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
}

QString SygnalZakonczenia()
{
    return gSygnal ? Nazwa(gSygnal) : QString();
}
