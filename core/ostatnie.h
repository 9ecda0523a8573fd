#pragma once
// The last few values a routine worked out, by what it worked them out from:
// an import gives the same few dates (or names, or keys) row after row, and
// working each out again (a time zone looked up, a text formatted) cost more
// than finding it among the last ones. One per routine and thread.
#include <utility>

template <class Key, class Value, int N = 4>
class TOstatnie {
public:
    // The value kept for that key, or null.
    const Value* Znajdz(const Key& key) const
    {
        for (const Wpis& w : wpisy_)
            if (w.zajety && w.klucz == key)
                return &w.wartosc;
        return nullptr;
    }
    // Keeps the value in place of the oldest one kept.
    const Value& Zachowaj(const Key& key, Value value)
    {
        Wpis& w = wpisy_[nastepny_++ % N];
        w.klucz = key;
        w.wartosc = std::move(value);
        w.zajety = true;
        return w.wartosc;
    }

private:
    struct Wpis {
        Key klucz{};
        Value wartosc{};
        bool zajety = false;
    };
    Wpis wpisy_[N];
    unsigned nastepny_ = 0;
};
