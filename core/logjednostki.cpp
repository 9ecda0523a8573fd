#include "core/logjednostki.h"

#include "core/log.h"

namespace {
thread_local TLogJednostki* biezacaJednostka = nullptr;

QStringList Wycofane(const QStringList& linie)
{
    QStringList l;
    if (!linie.isEmpty()) {
        l.reserve(linie.size() + 1);
        l << QStringLiteral("Wycofano niezapisane zmiany - poniższe wpisy nie dotyczą danych w bazie:");
        for (const QString& x : linie)
            l << QStringLiteral("(wycofano) ") + x;
    }
    return l;
}
}  // namespace

bool LogWstrzymany(const QStringList& lines)
{
    if (!biezacaJednostka)
        return false;
    biezacaJednostka->linie_ += lines;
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
}

void TLogJednostki::Zakoncz(const QStringList& linie)
{
    koniec_ = true;
    if (biezacaJednostka == this)
        biezacaJednostka = zewnetrzna_;
    linie_.clear();
    // With an outer hold still open the lines go to it (LogLinesToFile holds them).
    if (!linie.isEmpty())
        LogLinesToFile(linie);
}

void TLogJednostki::Zatwierdz()
{
    if (koniec_)
        return;
    // Taken over, not copied: a long unit's list is large.
    QStringList l;
    l.swap(linie_);
    Zakoncz(l);
}

void TLogJednostki::Wycofaj()
{
    if (koniec_)
        return;
    Zakoncz(Wycofane(linie_));
}

QStringList TLogJednostki::Przejmij()
{
    if (koniec_)
        return {};
    QStringList l;
    l.swap(linie_);
    Zakoncz({});
    return l;
}

void LogWycofane(const QStringList& lines)
{
    if (!lines.isEmpty())
        LogLinesToFile(Wycofane(lines));
}
