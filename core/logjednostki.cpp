#include "core/logjednostki.h"

#include <cstring>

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

// Reads the held lines in batches of about a megabyte, so writing a long
// unit does not make all of its lines into texts at once.
template <class F>
void ZaPartiami(const QByteArray& zapis, F&& f)
{
    constexpr qsizetype kPartia = 1 << 20;
    QStringList partia;
    qsizetype wPartii = 0;
    const char* p = zapis.constData();
    const char* const e = p + zapis.size();
    while (p < e) {
        quint32 n = 0;
        std::memcpy(&n, p, sizeof n);
        p += sizeof n;
        partia << QString::fromUtf8(p, qsizetype(n));
        p += n;
        wPartii += qsizetype(n) + 1;
        if (wPartii >= kPartia) {
            f(partia);
            partia.clear();
            wPartii = 0;
        }
    }
    if (!partia.isEmpty())
        f(partia);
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
}

QStringList TLogJednostki::Wszystkie() const
{
    QStringList l;
    ZaPartiami(linie_, [&](const QStringList& p) { l += p; });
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
}

void TLogJednostki::Zakoncz(bool wycofane)
{
    koniec_ = true;
    if (biezacaJednostka == this)
        biezacaJednostka = zewnetrzna_;
    // Taken over, not copied: a long unit's lines are large.
    QByteArray zapis;
    zapis.swap(linie_);
    if (zapis.isEmpty())
        return;
    if (wycofane)
        LogLinesToFile({NaglowekWycofanych()});
    // With an outer hold still open the lines go to it (LogLinesToFile holds them).
    ZaPartiami(zapis, [&](const QStringList& partia) {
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
    Zakoncz(false);
    return l;
}

void LogWycofane(const QStringList& lines)
{
    if (!lines.isEmpty())
        LogLinesToFile(Wycofane(lines));
}
