// The text comparison and the T-SQL functions of the ERP's databases, for
// SQLite. One source for two builds: the program's database layer (linked with
// SQLite) and the loadable extension qz_sqlite (built with QZ_SQLITE_EXTENSION,
// reaching SQLite through the table the loading program hands over).
#include "platform/db/sqlitefuncs.h"

#include <QDateTime>
#include <QStringList>
#include <QString>
#include <QVarLengthArray>
#ifdef QZ_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <algorithm>
#include <cstdint>

namespace {

// Sort weight of an ASCII character: case folded.
inline uint AsciiWeight(uint u)
{
    if (u >= 'A' && u <= 'Z')
        u += 32;
    return u << 2;
}

// Sort weight of one UTF-16 unit: case folded, Polish letters right after
// their base letter.
uint Weight(char16_t u)
{
    if (u < 128)
        return AsciiWeight(u);
    const char16_t f = QChar(u).toCaseFolded().unicode();
    switch (f) {
    case u'ą': return (uint('a') << 2) | 1;
    case u'ć': return (uint('c') << 2) | 1;
    case u'ę': return (uint('e') << 2) | 1;
    case u'ł': return (uint('l') << 2) | 1;
    case u'ń': return (uint('n') << 2) | 1;
    case u'ó': return (uint('o') << 2) | 1;
    case u'ś': return (uint('s') << 2) | 1;
    case u'ź': return (uint('z') << 2) | 1;
    case u'ż': return (uint('z') << 2) | 2;
    default: return uint(f) << 2;
    }
}

int TrimmedLen(const char16_t* s, int n)
{
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return n;
}

int Compare16(const char16_t* a, int an, const char16_t* b, int bn)
{
    an = TrimmedLen(a, an);
    bn = TrimmedLen(b, bn);
    const int n = std::min(an, bn);
    for (int i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const uint wa = Weight(a[i]);
        const uint wb = Weight(b[i]);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return an == bn ? 0 : (an < bn ? -1 : 1);
}

// One element of a LIKE pattern at p[pi] (an escaped character, "_", a
// closed "[...]" set or a character) against one character of the text: the
// index of the next element, or -1 when the character does not match.
int MatchOne(char16_t tc, const char16_t* p, int pi, int pn, char16_t esc)
{
    const char16_t pc = p[pi];
    if (esc && pc == esc && pi + 1 < pn)
        return Weight(tc) == Weight(p[pi + 1]) ? pi + 2 : -1;
    if (pc == u'_')
        return pi + 1;
    if (pc == u'[') {
        int j = pi + 1;
        bool neg = false;
        if (j < pn && p[j] == u'^') {
            neg = true;
            ++j;
        }
        const int setStart = j;
        while (j < pn && (p[j] != u']' || j == setStart))
            ++j;
        if (j < pn) {
            const uint w = Weight(tc);
            bool in = false;
            for (int k = setStart; k < j; ++k) {
                if (k + 2 < j && p[k + 1] == u'-') {
                    if (w >= Weight(p[k]) && w <= Weight(p[k + 2]))
                        in = true;
                    k += 2;
                } else if (w == Weight(p[k])) {
                    in = true;
                }
            }
            return in == neg ? -1 : j + 1;
        }
        // an unclosed "[" is an ordinary character
    }
    return Weight(tc) == Weight(pc) ? pi + 1 : -1;
}

// Every element but "%" takes exactly one character, so when a later part
// fails only the last "%" needs to take one character more: the earlier
// ones' leftmost choice is never worse. Time is text length times pattern
// length at most, where trying every split at every "%" grew with the number
// of "%" in the pattern (a tax id's "%7%9%6%...%" against every contractor).
bool LikeAt(const char16_t* t, int tn, const char16_t* p, int pn, char16_t esc)
{
    int ti = 0;
    int pi = 0;
    int starP = -1;  // the pattern after the last "%" met
    int starT = 0;   // where the text after that "%" was last tried from
    for (;;) {
        if (pi < pn && p[pi] == u'%' && !(esc == u'%' && pi + 1 < pn)) {
            while (pi < pn && p[pi] == u'%' && !(esc == u'%' && pi + 1 < pn))
                ++pi;
            if (pi == pn)
                return true;
            starP = pi;
            starT = ti;
            continue;
        }
        if (pi == pn) {
            if (ti == tn)
                return true;
        } else if (ti < tn) {
            const int next = MatchOne(t[ti], p, pi, pn, esc);
            if (next >= 0) {
                ++ti;
                pi = next;
                continue;
            }
        }
        if (starP < 0 || starT >= tn)
            return false;
        ti = ++starT;
        pi = starP;
    }
}

int CollationCallback(void*, int an, const void* a, int bn, const void* b)
{
    return Compare16(static_cast<const char16_t*>(a), an / 2, static_cast<const char16_t*>(b), bn / 2);
}

// UTF-8 text decoded to UTF-16 the way SQLite itself translates it (so that
// the UTF-8 comparison orders even malformed text exactly as the UTF-16 one,
// which sees SQLite's translation): a lead byte takes every continuation byte
// that follows, overlong forms, surrogates and U+FFFE/U+FFFF become U+FFFD, a
// stray continuation byte stands for itself. Never more units than bytes.
using Utf16Buf = QVarLengthArray<char16_t, 256>;

void DecodeUtf8(const unsigned char* s, int n, Utf16Buf& out)
{
    static constexpr unsigned char kLead[64] = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
    };
    out.resize(n);
    char16_t* o = out.data();
    const unsigned char* const end = s + n;
    while (s < end) {
        uint32_t c = *s++;
        if (c >= 0xc0) {
            c = kLead[c - 0xc0];
            while (s < end && (*s & 0xc0) == 0x80)
                c = (c << 6) + (*s++ & 0x3f);
            if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
                c = 0xFFFD;
        }
        if (c <= 0xFFFF) {
            *o++ = char16_t(c);
        } else {
            *o++ = char16_t(0xD800 + (((c - 0x10000) >> 10) & 0x3FF));
            *o++ = char16_t(0xDC00 + (c & 0x3FF));
        }
    }
    out.resize(o - out.data());
}

int TrimmedLen8(const unsigned char* s, int n)
{
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

// The same order as Compare16 on SQLite's UTF-16 translation of both texts,
// translating nothing while both are ASCII. An ASCII byte is one unit and no
// other byte translates to an ASCII unit, so trailing blanks are trailing
// 0x20 bytes, the common ASCII prefix is as long in units on both sides, and
// the rest translates the same on its own as within the whole text.
//
// Bytes equal on both sides are passed over even where they are not ASCII (a
// register's "SPRZEDAŻ/" before every entry number): a run of such bytes
// that an ASCII byte follows on both sides translates the same on both, as
// no byte after it joins it. Where the texts part inside or right after a
// run, both are translated from the run's first byte, which an ASCII byte
// (or the start) precedes, so it translates as within the whole text.
int Compare8(const unsigned char* a, int an, const unsigned char* b, int bn)
{
    an = TrimmedLen8(a, an);
    bn = TrimmedLen8(b, bn);
    const int n = std::min(an, bn);
    int run = -1;  // where the last run of equal non-ASCII bytes began
    int i = 0;
    for (; i < n; ++i) {
        const uint ca = a[i];
        const uint cb = b[i];
        if (ca == cb) {
            if ((ca & 0x80) && (i == 0 || a[i - 1] < 0x80))
                run = i;
            continue;
        }
        if ((ca | cb) & 0x80)
            break;
        const uint wa = AsciiWeight(ca);
        const uint wb = AsciiWeight(cb);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    if (i == n && an == bn)
        return 0;
    // The texts part at a byte that is not ASCII on one side, or one ends
    // there: from the start of a run that byte may belong to.
    if (run >= 0 && a[i - 1] >= 0x80)
        i = run;
    else if (i == n)  // the longer one has at least one more unit
        return an < bn ? -1 : 1;
    Utf16Buf ua;
    Utf16Buf ub;
    DecodeUtf8(a + i, an - i, ua);
    DecodeUtf8(b + i, bn - i, ub);
    return Compare16(ua.data(), int(ua.size()), ub.data(), int(ub.size()));
}

int CollationCallback8(void*, int an, const void* a, int bn, const void* b)
{
    return Compare8(static_cast<const unsigned char*>(a), an, static_cast<const unsigned char*>(b), bn);
}

QString Arg16(sqlite3_value* v)
{
    const void* p = sqlite3_value_text16(v);
    const int n = sqlite3_value_bytes16(v);
    return p ? QString(reinterpret_cast<const QChar*>(p), n / 2) : QString();
}

void Result16(sqlite3_context* ctx, const QString& s)
{
    sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

// like(pattern, text [, escape]); `arg` puts an argument's text into a buffer.
template <class Arg>
void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv, Arg arg)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    Utf16Buf pattern;
    Utf16Buf text;
    arg(argv[0], pattern);
    arg(argv[1], text);
    char16_t esc = 0;
    if (argc == 3) {
        Utf16Buf e;
        arg(argv[2], e);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = e[0];
    }
    sqlite3_result_int(ctx, LikeAt(text.data(), int(text.size()), pattern.data(), int(pattern.size()), esc) ? 1 : 0);
}

void LikeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Like(ctx, argc, argv, [](sqlite3_value* v, Utf16Buf& out) {
        const auto* p = static_cast<const char16_t*>(sqlite3_value_text16(v));
        const int n = p ? sqlite3_value_bytes16(v) / 2 : 0;
        out.resize(n);
        std::copy(p, p + n, out.data());
    });
}

// like() on a UTF-8 database: the arguments decoded without going through
// SQLite's translation.
void LikeFunc8(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Like(ctx, argc, argv, [](sqlite3_value* v, Utf16Buf& out) {
        const unsigned char* p = sqlite3_value_text(v);
        DecodeUtf8(p, p ? sqlite3_value_bytes(v) : 0, out);
    });
}

void UpperFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Result16(ctx, Arg16(argv[0]).toUpper());
}

void LowerFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Result16(ctx, Arg16(argv[0]).toLower());
}

void IsNullFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

void GetDateFunc(sqlite3_context* ctx, int, sqlite3_value**)
{
    Result16(ctx, QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"));
}

void LenFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString s = Arg16(argv[0]);
    sqlite3_result_int(ctx, TrimmedLen(reinterpret_cast<const char16_t*>(s.utf16()), int(s.size())));
}

void LeftFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(argv[1]);
    if (n < 0)
        return sqlite3_result_error(ctx, "Invalid length parameter passed to the LEFT function", -1);
    Result16(ctx, Arg16(argv[0]).left(n));
}

void RightFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(argv[1]);
    if (n < 0)
        return sqlite3_result_error(ctx, "Invalid length parameter passed to the RIGHT function", -1);
    Result16(ctx, Arg16(argv[0]).right(n));
}

void ScopeIdentityFunc(sqlite3_context* ctx, int, sqlite3_value**)
{
    const sqlite3_int64 id = sqlite3_last_insert_rowid(sqlite3_context_db_handle(ctx));
    if (id == 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, id);
}

// The company database's function listing the full numbers of the documents
// of two types related to a document (either side of CDN.DokRelacje),
// joined with ", "; NULL when there is none.
void ListaPowPzFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3* h = sqlite3_context_db_handle(ctx);
    static const char* sql =
        "select t.TrN_NumerPelny from CDN.DokRelacje r join CDN.TraNag t on"
        " (r.DoR_ParentId = ?1 and t.TrN_TrNID = r.DoR_DokumentId) or"
        " (r.DoR_DokumentId = ?1 and t.TrN_TrNID = r.DoR_ParentId)"
        " where t.TrN_TypDokumentu in (?2, ?3) group by t.TrN_TrNID order by t.TrN_TrNID";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(h), -1);
        return;
    }
    for (int i = 0; i < 3; ++i)
        sqlite3_bind_int64(st, i + 1, sqlite3_value_int64(argv[i]));
    QStringList numbers;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        numbers << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return sqlite3_result_error(ctx, sqlite3_errmsg(h), -1);
    if (numbers.isEmpty())
        return sqlite3_result_null(ctx);
    Result16(ctx, numbers.join(", "));
}

}  // namespace

int PolishCompare(QStringView a, QStringView b)
{
    return Compare16(reinterpret_cast<const char16_t*>(a.utf16()), int(a.size()),
                     reinterpret_cast<const char16_t*>(b.utf16()), int(b.size()));
}

bool TSqlLike(QStringView text, QStringView pattern, QChar escape)
{
    return LikeAt(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()),
                  reinterpret_cast<const char16_t*>(pattern.utf16()), int(pattern.size()), escape.unicode());
}

int RegisterSqlServerFunctions(sqlite3* h, const char** failed)
{
    // Both encodings: SQLite takes the one of the database's text and would
    // otherwise translate both values for every comparison.
    int rc = sqlite3_create_collation_v2(h, kPolishCollation, SQLITE_UTF16, nullptr, CollationCallback, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(h, kPolishCollation, SQLITE_UTF8, nullptr, CollationCallback8, nullptr);
    if (rc != SQLITE_OK) {
        if (failed)
            *failed = kPolishCollation;
        return rc;
    }
    const int det = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    struct Fn {
        const char* name;
        int args;
        int flags;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    const Fn fns[] = {
        {"like", 2, det, LikeFunc},
        {"like", 3, det, LikeFunc},
        {"like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, LikeFunc8},
        {"like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, LikeFunc8},
        {"upper", 1, det, UpperFunc},
        {"lower", 1, det, LowerFunc},
        {"tsql_isnull", 2, det, IsNullFunc},
        {"getdate", 0, SQLITE_UTF16, GetDateFunc},
        {"len", 1, det, LenFunc},
        {"tsql_left", 2, det, LeftFunc},
        {"tsql_right", 2, det, RightFunc},
        {"scope_identity", 0, SQLITE_UTF16, ScopeIdentityFunc},
        {"orv_lista_pow_PZ", 3, SQLITE_UTF16, ListaPowPzFunc},
    };
    for (const Fn& f : fns) {
        rc = sqlite3_create_function_v2(h, f.name, f.args, f.flags, nullptr, f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            if (failed)
                *failed = f.name;
            return rc;
        }
    }
    return SQLITE_OK;
}

