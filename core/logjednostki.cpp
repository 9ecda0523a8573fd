#include "core/logjednostki.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/log.h"

namespace {
thread_local TLogJednostki* biezacaJednostka = nullptr;

const QString& NaglowekWycofanych()
{
    static const QString n =
        QStringLiteral("Wycofano niezapisane zmiany - poniższe wpisy nie dotyczą danych w bazie:");
    return n;
}

QStringList Wycofane(const QStringList& linie)
{
    QStringList l;
    if (!linie.isEmpty()) {
        l.reserve(linie.size() + 1);
        l << NaglowekWycofanych();
        for (const QString& x : linie)
            l << QStringLiteral("(wycofano) ") + x;
    }
    return l;
}

// The bytes of lines held in memory before they go on to the file, read
// back at a time, and written to the log at a time: a batch of short lines
// as texts takes several times its bytes.
constexpr qsizetype kPartia = 256 << 10;

// The lines of whole records of `zapis` from `p` on into the batch; `p`
// moves past them, leaving an unfinished record where it starts.
template <class F>
void Rekordy(const QByteArray& zapis, qsizetype& p, QStringList& partia, qsizetype& wPartii, F& f)
{
    const char* const d = zapis.constData();
    while (zapis.size() - p >= qsizetype(sizeof(quint32))) {
        quint32 n = 0;
        std::memcpy(&n, d + p, sizeof n);
        if (zapis.size() - p - qsizetype(sizeof n) < qsizetype(n))
            break;
        partia << QString::fromUtf8(d + p + sizeof n, qsizetype(n));
        p += qsizetype(sizeof n) + qsizetype(n);
        wPartii += qsizetype(n) + 1;
        if (wPartii >= kPartia) {
            f(std::as_const(partia));
            partia.clear();
            wPartii = 0;
        }
    }
}

// A file of no name in the temporary folder, readable by its owner alone;
// -1 when none can be made.
int PlikTymczasowy()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without unnamed files: one made and its name taken off at once.
    QByteArray wzor = folder + "/qz_log_XXXXXX";
    fd = ::mkostemp(wzor.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(wzor.constData());
    return fd;
}

}  // namespace

void TLogJednostki::Dopisz(const QStringList& lines)
{
    for (const QString& x : lines) {
        const QByteArray u = x.toUtf8();
        const quint32 n = quint32(u.size());
        linie_.append(reinterpret_cast<const char*>(&n), sizeof n);
        linie_.append(u);
    }
    if (linie_.size() >= kPartia && !bezPliku_)
        Odloz();
}

void TLogJednostki::Odloz()
{
    if (plik_ < 0)
        plik_ = PlikTymczasowy();
    qsizetype zapisane = 0;
    while (plik_ >= 0 && zapisane < linie_.size()) {
        const ssize_t n = ::pwrite(plik_, linie_.constData() + zapisane, size_t(linie_.size() - zapisane),
                                   off_t(wPliku_ + zapisane));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        zapisane += n;
    }
    if (plik_ < 0 || zapisane < linie_.size()) {
        // A full disk: what the file holds stays there, the rest here.
        bezPliku_ = true;
        return;
    }
    wPliku_ += zapisane;
    linie_.resize(0);  // its room kept for the next lines
}

template <class F>
void TLogJednostki::ZaPartiami(F&& f) const
{
    QStringList partia;
    qsizetype wPartii = 0;
    if (plik_ >= 0 && wPliku_ > 0) {
        QByteArray bufor;
        bufor.reserve(2 * kPartia);
        qsizetype p = 0;
        for (qint64 od = 0; od < wPliku_;) {
            // What is left of a line begun in the last piece, then the next piece.
            bufor.remove(0, p);
            p = 0;
            const qsizetype bylo = bufor.size();
            const qsizetype ile = qsizetype(qMin<qint64>(kPartia, wPliku_ - od));
            bufor.resize(bylo + ile);
            const ssize_t n = ::pread(plik_, bufor.data() + bylo, size_t(ile), off_t(od));
            if (n < 0 && errno == EINTR) {
                bufor.resize(bylo);
                continue;
            }
            if (n <= 0) {
                partia << QStringLiteral("Nie udało się odczytać z pliku tymczasowego części wierszy logu "
                                         "wstrzymanych do zatwierdzenia zmian.");
                break;
            }
            bufor.resize(bylo + n);
            od += n;
            Rekordy(bufor, p, partia, wPartii, f);
        }
    }
    qsizetype p = 0;
    Rekordy(linie_, p, partia, wPartii, f);
    if (!partia.isEmpty())
        f(std::as_const(partia));
}

QStringList TLogJednostki::Wszystkie() const
{
    QStringList l;
    ZaPartiami([&](const QStringList& p) { l += p; });
    return l;
}

bool LogWstrzymany(const QStringList& lines)
{
    if (!biezacaJednostka)
        return false;
    biezacaJednostka->Dopisz(lines);
    return true;
}

TLogJednostki::TLogJednostki() : zewnetrzna_(biezacaJednostka)
{
    biezacaJednostka = this;
}

TLogJednostki::~TLogJednostki()
{
    if (!koniec_)
        Wycofaj();
    if (plik_ >= 0)
        ::close(plik_);
}

void TLogJednostki::Zakoncz(bool wycofane)
{
    koniec_ = true;
    if (biezacaJednostka == this)
        biezacaJednostka = zewnetrzna_;
    if (!linie_.isEmpty() || wPliku_ > 0) {
        if (wycofane)
            LogLinesToFile({NaglowekWycofanych()});
        // With an outer hold still open the lines go to it (LogLinesToFile holds them).
        ZaPartiami([&](const QStringList& partia) {
            if (!wycofane) {
                LogLinesToFile(partia);
                return;
            }
            QStringList l;
            l.reserve(partia.size());
            for (const QString& x : partia)
                l << QStringLiteral("(wycofano) ") + x;
            LogLinesToFile(l);
        });
    }
    QByteArray().swap(linie_);
    if (plik_ >= 0)
        ::close(plik_);
    plik_ = -1;
    wPliku_ = 0;
}

void TLogJednostki::Zatwierdz()
{
    if (koniec_)
        return;
    Zakoncz(false);
}

void TLogJednostki::Wycofaj()
{
    if (koniec_)
        return;
    Zakoncz(true);
}

QStringList TLogJednostki::Przejmij()
{
    if (koniec_)
        return {};
    QStringList l = Wszystkie();
    linie_.clear();
    wPliku_ = 0;
    Zakoncz(false);
    return l;
}

void LogWycofane(const QStringList& lines)
{
    if (!lines.isEmpty())
        LogLinesToFile(Wycofane(lines));
}
