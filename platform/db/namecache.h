#pragma once
// A small direct-mapped cache from a name to an index, in front of a hash
// table keyed by names. Field and property names are looked up by name
// hundreds of thousands of times in one import, mostly the same few names:
// hashing the whole name with the table's hash each time was a cost of its
// own. A slot is picked from the name's length and a few of its
// characters, and holds the last name seen there.
#include <QString>
#include <QtAlgorithms>
#include <utility>

template <int N = 64>
class TNameCache {
    static_assert((N & (N - 1)) == 0, "N is a power of two");
    static_assert(N <= 64, "the slots in use are one bit each of a 64-bit mask");

public:
    // The index remembered for the name, or -1.
    int Find(const QString& name) const
    {
        const Entry& e = entries_[SlotOf(name)];
        if (e.index < 0)
            return -1;
        // Names written as literals come as the same shared text each time
        // (see erp::LiteralName): the same data is the same name.
        if (e.name.constData() == name.constData() && e.name.size() == name.size())
            return e.index;
        return e.name == name ? e.index : -1;
    }
    void Remember(const QString& name, int index)
    {
        const int s = SlotOf(name);
        entries_[s] = Entry{name, index};
        used_ |= quint64(1) << s;
    }
    // Only the slots in use are emptied: a list of one or two names cleared
    // before every look-up (a shared query) did not pay for all N.
    void Clear()
    {
        for (quint64 u = used_; u; u &= u - 1)
            entries_[qCountTrailingZeroBits(u)] = Entry{};
        used_ = 0;
    }

private:
    struct Entry {
        QString name;
        int index = -1;
    };
    Entry entries_[N];
    quint64 used_ = 0;

    static int SlotOf(const QString& name)
    {
        const qsizetype n = name.size();
        if (n == 0)
            return 0;
        const char16_t* d = reinterpret_cast<const char16_t*>(name.constData());
        const unsigned h = unsigned(n) * 31u + d[0] * 7u + d[n - 1] * 13u + d[n / 2] * 17u + d[(n * 3) / 4] * 5u;
        return int((h ^ (h >> 7)) & unsigned(N - 1));
    }
};

// The values remembered for the last N texts, found by the text object
// itself (where its characters lie, and its length), without hashing or
// comparing it: a caller passing the same string each time (a class's
// table name, a statement's text) is answered at once. Each entry holds its
// text, so those characters cannot be freed and reused for another text
// while it is kept. Looked through in full; the oldest entry makes room.
template <class V, int N>
class TTextMemo {
public:
    const V* Find(const QString& text) const
    {
        if (text.isNull())
            return nullptr;
        for (const Entry& e : entries_)
            if (e.used && e.text.constData() == text.constData() && e.text.size() == text.size())
                return &e.value;
        return nullptr;
    }
    void Remember(const QString& text, V value) { entries_[next_++ % N] = Entry{text, std::move(value), true}; }
    void Clear()
    {
        for (Entry& e : entries_)
            e = Entry{};
    }

private:
    struct Entry {
        QString text;
        V value{};
        bool used = false;
    };
    Entry entries_[N];
    unsigned next_ = 0;
};
