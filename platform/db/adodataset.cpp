// The dataset of the data module (TAdoQuery): a query's rows with a cursor,
// parameters, a filter, a master-detail link and an edit buffer written back
// by SQL. One class whose state lives in one Impl; the value conversions and
// the filter's small expression language below serve only it, which is why
// they stay in this file although it is longer than the others.
#include "platform/db/adodataset.h"

#include "core/datyczas.h"
#include "core/qzerror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/dberror.h"
#include "platform/db/filetable.h"
#include "platform/db/namecache.h"
#include "platform/db/sqldialect.h"
#include "platform/db/sqlitecompat.h"

#include <sqlite3.h>

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

#include <climits>
#include <iterator>
#include <optional>

namespace {

QzError DbError(const QString& msg)
{
    return QzError(msg, "EOleException");
}

// A parameter name as a key that matches in any case, hashed and compared
// without making a case-folded copy (a statement of many parameters looks
// each of them up on every row).
struct TNazwaParametru {
    QString s;
    bool operator==(const TNazwaParametru& o) const { return s.compare(o.s, Qt::CaseInsensitive) == 0; }
};
size_t qHash(const TNazwaParametru& k, size_t seed = 0)
{
    // ASCII letters folded; any other unit counts alike, so names equal in
    // any case always hash alike.
    size_t h = seed;
    for (const QChar c : k.s) {
        const char16_t u = c.unicode();
        h = h * 31 + (u >= 'A' && u <= 'Z' ? u + 32 : u < 128 ? u : 128);
    }
    // Mixed, so that the names of a list ("s0" ... "s499") do not hash to
    // neighbouring values: QHash probes the next buckets on a collision, and
    // a run of neighbours made every look-up walk the run.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

// ---- values -----------------------------------------------------------------

bool IsNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QString ValueText(const QVariant& v)
{
    if (IsNullValue(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    case QMetaType::QDate:
        return v.toDate().toString("yyyy-MM-dd");
    case QMetaType::Bool:
        return v.toBool() ? "True" : "False";
    default:
        return v.toString();
    }
}

QDateTime ParseDateTime(const QString& s)
{
    const QString t = s.trimmed();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return QDateTime::fromString(t, Qt::ISODateWithMs);
}

std::optional<double> AsNumber(const QVariant& v)
{
    if (IsNullValue(v))
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return v.toDouble();
    default: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    }
}

// Values go to the engine the way the ERP's SQL Server would take them: dates
// as "yyyy-MM-dd hh:mm:ss.zzz" text in SQLite, an empty text stays an empty text.
QVariant ToBindValue(const QVariant& v, TSqlDialect d)
{
    if (!v.isValid())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isNull() ? QVariant(QString("")) : v;
    case QMetaType::QDateTime:
        if (v.isNull() || !v.toDateTime().isValid())
            return QVariant();
        return d == TSqlDialect::SQLite ? QVariant(TekstDatyCzasu(v.toDateTime())) : v;
    case QMetaType::QDate:
        if (v.isNull() || !v.toDate().isValid())
            return QVariant();
        return d == TSqlDialect::SQLite ? QVariant(TekstDatyCzasu(v.toDate())) : v;
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v.isNull() ? QVariant() : v;
    }
}

// A value bound to a statement of the SQLite API as ToBindValue and
// SqliteBind bind it together, without the intermediate copy for the kinds
// a row is mostly made of (texts, numbers).
int BindNative(sqlite3_stmt* st, int pos, const QVariant& v, TSqlDialect d)
{
    switch (v.typeId()) {
    case QMetaType::QString: {
        // A null text goes in as an empty one.
        const QString& s = *static_cast<const QString*>(v.constData());
        if (s.isNull())
            return sqlite3_bind_text(st, pos, "", 0, SQLITE_STATIC);
        return SqliteBind(st, pos, v);
    }
    case QMetaType::Int:
        return v.isNull() ? sqlite3_bind_null(st, pos) : sqlite3_bind_int(st, pos, *static_cast<const int*>(v.constData()));
    case QMetaType::LongLong:
        return v.isNull() ? sqlite3_bind_null(st, pos)
                          : sqlite3_bind_int64(st, pos, *static_cast<const qlonglong*>(v.constData()));
    case QMetaType::Double:
        return v.isNull() ? sqlite3_bind_null(st, pos)
                          : sqlite3_bind_double(st, pos, *static_cast<const double*>(v.constData()));
    default:
        return SqliteBind(st, pos, ToBindValue(v, d));
    }
}

// ---- filter -----------------------------------------------------------------

struct FTok {
    enum T { Ident, Str, Num, Date, Op, LParen, RParen, End } t;
    QString s;
};

QVector<FTok> LexFilter(const QString& f)
{
    QVector<FTok> out;
    int i = 0;
    const int n = f.size();
    auto fail = [&](const QString& why) { return QzError("Nieprawidłowy filtr \"" + f + "\": " + why, "EOleException"); };
    while (i < n) {
        const QChar c = f[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '(') {
            out.append({FTok::LParen, "("});
            ++i;
        } else if (c == ')') {
            out.append({FTok::RParen, ")"});
            ++i;
        } else if (c == '\'' || c == '"') {
            QString v;
            ++i;
            bool closed = false;
            while (i < n) {
                if (f[i] == c) {
                    if (i + 1 < n && f[i + 1] == c) {
                        v += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += f[i++];
            }
            if (!closed)
                throw fail("niezamknięty tekst");
            out.append({FTok::Str, v});
        } else if (c == '#') {
            const int e = f.indexOf('#', i + 1);
            if (e < 0)
                throw fail("niezamknięta data");
            out.append({FTok::Date, f.mid(i + 1, e - i - 1)});
            i = e + 1;
        } else if (c == '[') {
            const int e = f.indexOf(']', i + 1);
            if (e < 0)
                throw fail("niezamknięta nazwa pola");
            out.append({FTok::Ident, f.mid(i + 1, e - i - 1)});
            i = e + 1;
        } else if (c.isDigit() || ((c == '-' || c == '+' || c == '.') && i + 1 < n && (f[i + 1].isDigit() || f[i + 1] == '.'))) {
            const int s = i++;
            while (i < n && (f[i].isDigit() || f[i] == '.' || f[i] == 'e' || f[i] == 'E'))
                ++i;
            out.append({FTok::Num, f.mid(s, i - s)});
        } else if (c == '<' || c == '>' || c == '=' || c == '!') {
            QString op(c);
            ++i;
            if (i < n && (f[i] == '=' || (c == '<' && f[i] == '>'))) {
                op += f[i];
                ++i;
            }
            if (op == "!")
                throw fail("nieznany operator");
            out.append({FTok::Op, op == "!=" ? QString("<>") : op});
        } else if (c.isLetter() || c == '_') {
            const int s = i;
            while (i < n && (f[i].isLetterOrNumber() || f[i] == '_' || f[i] == '.'))
                ++i;
            out.append({FTok::Ident, f.mid(s, i - s)});
        } else {
            throw fail(QString("nieoczekiwany znak '%1'").arg(c));
        }
    }
    out.append({FTok::End, QString()});
    return out;
}

struct FNode {
    enum K { And, Or, Not, Cmp } k = Cmp;
    std::unique_ptr<FNode> a, b;
    QString field;
    QString op;       // = <> < > <= >= LIKE, ISNULL, NOTNULL
    QVariant value;   // QString, double or QDateTime; invalid for NULL
};

class FilterParser {
public:
    FilterParser(const QString& text) : text_(text), t_(LexFilter(text)) {}
    std::unique_ptr<FNode> Parse()
    {
        auto n = Or();
        if (t_[p_].t != FTok::End)
            throw Fail("nadmiarowy tekst \"" + t_[p_].s + "\"");
        return n;
    }

private:
    QzError Fail(const QString& why) const { return QzError("Nieprawidłowy filtr \"" + text_ + "\": " + why, "EOleException"); }
    bool Kw(const char* w) const { return t_[p_].t == FTok::Ident && t_[p_].s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
    std::unique_ptr<FNode> Or()
    {
        auto l = And();
        while (Kw("or")) {
            ++p_;
            auto n = std::make_unique<FNode>();
            n->k = FNode::Or;
            n->a = std::move(l);
            n->b = And();
            l = std::move(n);
        }
        return l;
    }
    std::unique_ptr<FNode> And()
    {
        auto l = Unary();
        while (Kw("and")) {
            ++p_;
            auto n = std::make_unique<FNode>();
            n->k = FNode::And;
            n->a = std::move(l);
            n->b = Unary();
            l = std::move(n);
        }
        return l;
    }
    std::unique_ptr<FNode> Unary()
    {
        if (Kw("not")) {
            ++p_;
            auto n = std::make_unique<FNode>();
            n->k = FNode::Not;
            n->a = Unary();
            return n;
        }
        if (t_[p_].t == FTok::LParen) {
            ++p_;
            auto n = Or();
            if (t_[p_].t != FTok::RParen)
                throw Fail("brak nawiasu zamykającego");
            ++p_;
            return n;
        }
        if (t_[p_].t != FTok::Ident)
            throw Fail("oczekiwano nazwy pola");
        auto n = std::make_unique<FNode>();
        n->field = t_[p_++].s;
        if (Kw("is")) {
            ++p_;
            bool neg = false;
            if (Kw("not")) {
                neg = true;
                ++p_;
            }
            if (!Kw("null"))
                throw Fail("oczekiwano NULL");
            ++p_;
            n->op = neg ? "NOTNULL" : "ISNULL";
            return n;
        }
        if (Kw("like")) {
            n->op = "LIKE";
        } else if (t_[p_].t == FTok::Op) {
            n->op = t_[p_].s;
        } else {
            throw Fail("oczekiwano operatora po " + n->field);
        }
        ++p_;
        const FTok& v = t_[p_];
        switch (v.t) {
        case FTok::Str: n->value = v.s; break;
        case FTok::Num: {
            bool ok = false;
            const double d = v.s.toDouble(&ok);
            if (!ok)
                throw Fail("nieprawidłowa liczba " + v.s);
            n->value = d;
            break;
        }
        case FTok::Date: {
            const QDateTime d = ParseDateTime(v.s);
            if (!d.isValid())
                throw Fail("nieprawidłowa data " + v.s);
            n->value = d;
            break;
        }
        case FTok::Ident:
            if (v.s.compare("null", Qt::CaseInsensitive) == 0) {
                n->op = n->op == "<>" ? "NOTNULL" : "ISNULL";
                break;
            }
            if (v.s.compare("true", Qt::CaseInsensitive) == 0 || v.s.compare("false", Qt::CaseInsensitive) == 0) {
                n->value = v.s.compare("true", Qt::CaseInsensitive) == 0 ? 1.0 : 0.0;
                break;
            }
            [[fallthrough]];
        default:
            throw Fail("oczekiwano wartości po " + n->field + " " + n->op);
        }
        ++p_;
        return n;
    }

    QString text_;
    QVector<FTok> t_;
    int p_ = 0;
};

int CompareValues(const QVariant& a, const QVariant& b)
{
    if (b.typeId() == QMetaType::Double) {
        if (const auto x = AsNumber(a))
            return *x < b.toDouble() ? -1 : (*x > b.toDouble() ? 1 : 0);
    }
    if (b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.typeId() == QMetaType::QDateTime ? a.toDateTime() : ParseDateTime(a.toString());
        if (x.isValid())
            return x < b.toDateTime() ? -1 : (x > b.toDateTime() ? 1 : 0);
    }
    return PolishCompare(ValueText(a), ValueText(b));
}

}  // namespace

// ---- the dataset ------------------------------------------------------------

struct TAdoQuery::Impl {
    TAdoQuery* self = nullptr;
    TAdoConnection* conn = nullptr;
    QString sql;
    // The parameter names of `sql` once asked for (a query reopened with new
    // values asks for them on every value); kept while the text stays.
    QString paramNamesOf;
    QStringList paramNames;
    bool paramNamesKnown = false;
    QList<QPair<QString, QVariant>> params;
    // Case-folded name -> position in params, for a statement of many
    // parameters (an insert of every column); rebuilt when it does not match.
    mutable QHash<TNazwaParametru, qsizetype> paramIndex;
    // The last names asked for, as the callers spell them (a row loop sets
    // the same names on every row, mostly from the same strings): found
    // without hashing the name. Forgotten when the list is replaced.
    mutable TNameCache<64> paramRecent;
    // Counts the changes of the list's names and positions (a value set
    // again changes neither): what a statement's binding map was made for.
    quint64 paramsGen = 0;
    qsizetype FindParam(const QString& name) const
    {
        if (const int r = paramRecent.Find(name); r >= 0 && r < params.size())
            return r;
        const qsizetype i = FindParamSlow(name);
        if (i >= 0 && i <= INT_MAX)
            paramRecent.Remember(name, int(i));
        return i;
    }
    qsizetype FindParamSlow(const QString& name) const
    {
        if (params.size() < 8) {
            for (qsizetype i = 0; i < params.size(); ++i)
                if (params[i].first.compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        }
        if (paramIndex.size() != params.size()) {
            paramIndex.clear();
            for (qsizetype i = 0; i < params.size(); ++i)
                paramIndex.insert(TNazwaParametru{params[i].first}, i);  // the first of a name, as the scan finds
            if (paramIndex.size() != params.size()) {  // names given twice: scan
                paramIndex.clear();
                for (qsizetype i = 0; i < params.size(); ++i)
                    if (params[i].first.compare(name, Qt::CaseInsensitive) == 0)
                        return i;
                return -1;
            }
        }
        return paramIndex.value(TNazwaParametru{name}, -1);
    }
    void SetParams(const QList<QPair<QString, QVariant>>& p)
    {
        params = p;
        paramIndex.clear();
        paramRecent.Clear();
        ++paramsGen;
    }
    // Appends a parameter not set before; its position.
    qsizetype AddParam(const QString& name, const QVariant& value)
    {
        params.append({name, value});
        ++paramsGen;
        if (!paramIndex.isEmpty() && paramIndex.size() == params.size() - 1)
            paramIndex.insert(TNazwaParametru{name}, params.size() - 1);
        return params.size() - 1;
    }

    // For a statement's "?" in order, the position of its value in `params`
    // (-1: not set), worked out once per statement and list of names: a
    // statement run row after row binds straight from the positions. A few
    // are kept for a query that takes turns between texts.
    struct TBindMap {
        QStringList names;  // the statement's parameter names (held: its data stays the key)
        quint64 gen = ~quint64(0);
        QVector<qsizetype> at;
    };
    TBindMap bindMaps[4];
    int nextBindMap = 0;
    const QVector<qsizetype>& BindMapOf(const QStringList& names)
    {
        for (const TBindMap& m : bindMaps)
            if (m.gen == paramsGen && m.names.size() == names.size() && m.names.constData() == names.constData())
                return m.at;
        TBindMap& m = bindMaps[nextBindMap];
        nextBindMap = (nextBindMap + 1) % int(std::size(bindMaps));
        m.names = names;
        m.gen = paramsGen;
        m.at.resize(names.size());
        for (qsizetype k = 0; k < names.size(); ++k)
            m.at[k] = FindParam(names[k]);
        return m.at;
    }
    QString table;
    QString uniqueTable;  // a join's table that Edit/Post writes (ADO's "Unique Table")
    QString indexFields;
    bool readOnly = false;

    bool active = false;
    QStringList fields;
    QHash<QString, int> fieldIndex;
    QHash<QString, QPair<QStringList, QHash<QString, int>>> fieldMaps;  // by statement text
    QVector<QVector<QVariant>> rows;
    QVector<int> visible;
    int cur = -1;  // index into visible
    bool eof = true;
    bool bof = true;
    int rowsAffected = 0;
    QVariant lastInsertId;

    QString filter;
    bool filtered = false;
    std::unique_ptr<FNode> compiled;

    TAdoQuery* master = nullptr;
    QStringList masterFields;
    QStringList detailFields;
    QList<TAdoQuery*> details;

    enum class State { Browse, Insert, Edit } state = State::Browse;
    QVector<QVariant> editBuf;
    QVector<bool> changed;

    TSqlDialect Dialect() const { return conn ? conn->Dialect() : TSqlDialect::SQLite; }

    TAdoConnection& Conn() const
    {
        if (!conn)
            throw DbError("Zbiór danych nie ma połączenia z bazą danych");
        return *conn;
    }

    // The spellings of field names asked for, with their index, for the
    // fields they were found in (a row loop asks for the same names on
    // every row; lower-casing each of them every time was a cost of its own).
    // fieldsGen counts the changes of `fields` and `fieldIndex`.
    mutable QHash<QString, int> spelled;
    mutable TNameCache<32> recent;
    quint64 fieldsGen = 0;
    // The fieldsGen at which UseFields last made the fields.
    quint64 fieldsOfGen = ~quint64(0);
    mutable quint64 spelledGen = ~quint64(0);
    mutable QStringList spelledFields;  // the fields the spellings were found in

    int FieldNo(const QString& name) const
    {
        if (spelledGen != fieldsGen) {
            // The same columns again (a look-up run row after row sets its
            // fields at every Open): the spellings found stay.
            if (fields != spelledFields) {
                spelled.clear();
                recent.Clear();
                spelledFields = fields;
            }
            spelledGen = fieldsGen;
        }
        if (const int r = recent.Find(name); r >= 0)
            return r;
        const auto s = spelled.constFind(name);
        if (s != spelled.cend()) {
            recent.Remember(name, *s);
            return *s;
        }
        const auto it = fieldIndex.constFind(name.toLower());
        if (it == fieldIndex.constEnd())
            throw QzError("Pole '" + name + "' nie istnieje", "EDatabaseError");
        if (spelled.size() < 256)
            spelled.insert(name, it.value());
        recent.Remember(name, it.value());
        return it.value();
    }

    QVariant ParamValue(const QString& name) const
    {
        if (const qsizetype i = FindParam(name); i >= 0)
            return params[i].second;
        throw QzError("Parametr '" + name + "' nie ma wartości", "EOleException");
    }

    // A table of an outside file: every row read as text cells.
    void OpenFileTable(const TFileTableTarget& ft)
    {
        QString t = table;
        if (t.isEmpty()) {
            static const QRegularExpression re(R"(^\s*select\s+\*\s+from\s+(.+?)\s*$)",
                                               QRegularExpression::CaseInsensitiveOption);
            const auto m = re.match(sql);
            if (!m.hasMatch())
                throw DbError("Tabela pliku: oczekiwano \"select * from <tabela>\"");
            t = m.captured(1);
        }
        if (!conn->Connected())
            conn->Open();
        auto ftab = TFileTable::Open(ft, t);
        rows.clear();
        const QStringList names = ftab->FieldNames();
        UseFields("filetable:" + ft.path + "/" + t, names);
        QStringList cells;
        while (ftab->Next(cells)) {
            QVector<QVariant> r;
            r.reserve(names.size());
            for (const QString& c : cells)
                r.append(c);
            rows.append(r);
        }
        readOnly = true;
        active = true;
        state = State::Browse;
        Rebuild();
    }

    QString EffectiveSql() const
    {
        if (!table.isEmpty()) {
            QString s = "select * from " + table;
            if (!indexFields.trimmed().isEmpty())
                s += " order by " + QString(indexFields).replace(';', ',');
            return s;
        }
        return sql;
    }

    // The columns of a statement's rows become the dataset's fields (their
    // index kept when the same columns come again).
    void UseFields(const QString& text, const QStringList& names)
    {
        if (fieldIndex.isEmpty() || names.constData() != fields.constData() || names.size() != fields.size()) {
            // A query that takes turns between a few texts (a lookup, then a
            // check) finds the index of each text's columns again.
            auto fm = fieldMaps.constFind(text);
            if (fm != fieldMaps.cend() && (fm->first.constData() == names.constData() || fm->first == names)) {
                fields = fm->first;
                ++fieldsGen;
                fieldIndex = fm->second;
            } else {
                fields = names;
                ++fieldsGen;
                fieldIndex.clear();
                for (int i = 0; i < fields.size(); ++i) {
                    const QString k = fields[i].toLower();
                    if (!fieldIndex.contains(k))
                        fieldIndex.insert(k, i);
                }
                if (fieldMaps.size() >= 16)
                    fieldMaps.clear();
                fieldMaps.insert(text, {fields, fieldIndex});
            }
        }
        fieldsOfGen = fieldsGen;
    }
    // Whether the statement's columns are the fields UseFields made last, by
    // their names as SQLite gives them (a name it would change, a quoted one,
    // does not match and goes the long way). Only for a few columns.
    bool SameFields(sqlite3_stmt* st, int n) const
    {
        if (fieldsGen != fieldsOfGen || n != fields.size() || n > 8)
            return false;
        for (int i = 0; i < n; ++i) {
            const auto* name = static_cast<const char16_t*>(sqlite3_column_name16(st, i));
            if (!name || QStringView(name) != fields[i])
                return false;
        }
        return true;
    }

    // Run on a statement of the SQLite API (the shared SQLite connection):
    // the values QtSql's driver would give, without its records.
    bool RunNative(TAdoConnection& c, const TPositionalSql& ps, sqlite3_stmt* st, TSqlDialect d, bool wantRows)
    {
        struct Reset {
            sqlite3_stmt* st;
            ~Reset() { sqlite3_reset(st); }  // the rows are read: the statement lets go of the database
        } reset{st};
        if (sqlite3_bind_parameter_count(st) != ps.params.size())
            throw DbError("Parameter count mismatch");
        const QVector<qsizetype>& at = BindMapOf(ps.params);
        for (qsizetype k = 0; k < at.size(); ++k) {
            if (at[k] < 0)
                throw QzError("Parametr '" + ps.params[k] + "' nie ma wartości", "EOleException");
            if (BindNative(st, int(k) + 1, params[at[k]].second, d) != SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))) + " Unable to bind parameters");
        }
        auto fetchError = [st] {
            const int rc = sqlite3_reset(st);
            return BladBazy(sqlite3_db_handle(st), rc,
                            QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))) + " Unable to fetch row");
        };
        int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw fetchError();
        const int n = sqlite3_column_count(st);
        if (n == 0) {
            sqlite3* h = sqlite3_db_handle(st);
            rowsAffected = sqlite3_changes(h);
            const qint64 id = sqlite3_last_insert_rowid(h);
            lastInsertId = id ? QVariant(id) : QVariant();
            return false;
        }
        if (wantRows) {
            // The same few columns again (a row loop): they are the fields
            // already, without finding the statement's names by its text.
            if (!SameFields(st, n))
                UseFields(ps.text, c.NativeColumnNames(ps.text, st));
            rows.clear();
            const int cols = int(fields.size());
            while (rc == SQLITE_ROW) {
                QVector<QVariant> r(cols);
                for (int i = 0; i < cols && i < n; ++i)
                    r[i] = SqliteValue(st, i);
                rows.append(r);
                rc = sqlite3_step(st);
            }
            if (rc != SQLITE_DONE)
                throw fetchError();
        }
        return true;
    }

    // Runs the batch; when wantRows, the rows of the last statement that gave rows
    // become the dataset's rows. Returns whether any statement gave rows.
    bool Run(const QString& text, bool wantRows)
    {
        TAdoConnection& c = Conn();
        QSqlDatabase db = c.Database();
        const TSqlDialect d = c.Dialect();
        bool gotRows = false;
        // The translation of a text is worked out once (the modules run the
        // same texts over and over with new parameter values).
        // One table per dialect, so that the text itself is the key.
        static thread_local QHash<QString, QList<TPositionalSql>> translatedBy[int(TSqlDialect::PostgreSql) + 1];
        QHash<QString, QList<TPositionalSql>>& translated = translatedBy[int(d)];
        // A query run again with the same text (a row loop) skips even the
        // look-up: the text is mostly the very string of the last run.
        if (lastRunDialect == int(d) && lastRunText == text) {
            rowsAffected = 0;
            const QList<TPositionalSql> stmts = lastRunStmts;
            for (const TPositionalSql& ps : stmts)
                gotRows = RunOne(c, ps, d, wantRows) || gotRows;
            return gotRows;
        }
        auto tit = translated.constFind(text);
        if (tit == translated.cend()) {
            QStringList batch = TranslateSqlBatch(text, d);
            if (d == TSqlDialect::SqlServer && batch.size() == 1 && SplitSqlStatements(batch[0]).size() > 1)
                batch[0] = "SET NOCOUNT ON;\n" + batch[0];
            QList<TPositionalSql> stmts;
            for (const QString& st : batch)
                stmts << ToPositionalParams(st);
            if (translated.size() >= 256)
                translated.clear();
            tit = translated.insert(text, stmts);
        }
        const QList<TPositionalSql> stmts = *tit;
        lastRunText = text;
        lastRunDialect = int(d);
        lastRunStmts = stmts;
        rowsAffected = 0;
        for (const TPositionalSql& ps : stmts)
            gotRows = RunOne(c, ps, d, wantRows) || gotRows;
        return gotRows;
    }
    // The translation of the text run last.
    QString lastRunText;
    int lastRunDialect = -1;
    QList<TPositionalSql> lastRunStmts;

    // One statement of a translated batch.
    bool RunOne(TAdoConnection& c, const TPositionalSql& ps, TSqlDialect d, bool wantRows)
    {
        // RunNative binds every parameter of the statement anew: clearing
        // the bindings first would be work done twice.
        if (std::shared_ptr<sqlite3_stmt> st = c.NativePrepared(ps.text, false, false))
            return RunNative(c, ps, st.get(), d, wantRows);
        bool gotRows = false;
        QSqlQuery q = c.Prepared(ps.text, false);
        int bind = 0;
        for (const QString& name : ps.params)
            q.bindValue(bind++, ToBindValue(ParamValue(name), d));
        if (!q.exec())
            throw BladBazy(q.lastError(), c.Database());
        if (q.isSelect()) {
            gotRows = true;
            if (wantRows) {
                const QStringList names = c.ColumnNames(ps.text, q);
                rows.clear();
                // The same statement again: its columns and their index stay.
                UseFields(ps.text, names);
                const int n = int(fields.size());
                while (q.next()) {
                    QVector<QVariant> r(n);
                    for (int i = 0; i < n; ++i)
                        r[i] = q.value(i);
                    rows.append(r);
                }
            }
        } else {
            rowsAffected = q.numRowsAffected();
            lastInsertId = q.lastInsertId();
        }
        q.finish();  // the rows are read: the statement lets go of the database
        return gotRows;
    }

    // Runs a statement of our own with its own values, leaving the user's parameters alone.
    void RunWith(const QString& stmt, const QList<QPair<QString, QVariant>>& binds)
    {
        const QList<QPair<QString, QVariant>> saved = params;
        SetParams(binds);
        try {
            Run(stmt, false);
        } catch (...) {
            SetParams(saved);
            throw;
        }
        SetParams(saved);
    }

    bool MasterAllows(int row) const
    {
        if (!master)
            return true;
        if (!master->d->active || master->d->cur < 0)
            return false;
        for (int i = 0; i < detailFields.size() && i < masterFields.size(); ++i) {
            const QVariant mv = master->Value(masterFields[i]);
            const QVariant dv = rows[row][FieldNo(detailFields[i])];
            if (IsNullValue(mv) || IsNullValue(dv))
                return false;
            const auto a = AsNumber(mv);
            const auto b = AsNumber(dv);
            if (a && b) {
                if (*a != *b)
                    return false;
            } else if (PolishCompare(ValueText(mv), ValueText(dv)) != 0) {
                return false;
            }
        }
        return true;
    }

    bool Eval(const FNode& n, int row) const
    {
        switch (n.k) {
        case FNode::And: return Eval(*n.a, row) && Eval(*n.b, row);
        case FNode::Or: return Eval(*n.a, row) || Eval(*n.b, row);
        case FNode::Not: return !Eval(*n.a, row);
        case FNode::Cmp: break;
        }
        const QVariant v = rows[row][FieldNo(n.field)];
        if (n.op == "ISNULL")
            return IsNullValue(v);
        if (n.op == "NOTNULL")
            return !IsNullValue(v);
        if (IsNullValue(v))
            return false;
        if (n.op == "LIKE")
            return TSqlLike(ValueText(v), QString(n.value.toString()).replace('*', '%'));
        const int c = CompareValues(v, n.value);
        if (n.op == "=") return c == 0;
        if (n.op == "<>") return c != 0;
        if (n.op == "<") return c < 0;
        if (n.op == ">") return c > 0;
        if (n.op == "<=") return c <= 0;
        if (n.op == ">=") return c >= 0;
        return false;
    }

    void Rebuild()
    {
        visible.clear();
        if (active) {
            if (filtered && !filter.trimmed().isEmpty() && !compiled)
                compiled = FilterParser(filter).Parse();
            for (int i = 0; i < rows.size(); ++i) {
                if (!MasterAllows(i))
                    continue;
                if (filtered && compiled && !Eval(*compiled, i))
                    continue;
                visible.append(i);
            }
        }
        cur = visible.isEmpty() ? -1 : 0;
        bof = true;
        eof = visible.isEmpty();
        NotifyDetails();
    }

    void NotifyDetails()
    {
        // Read through a const list: a loop over the list itself detached
        // it, an allocation for every close of a query without details.
        for (TAdoQuery* det : std::as_const(details))
            if (det->d->active)
                det->d->Rebuild();
    }

    void Moved() { NotifyDetails(); }

    void CheckBrowse() const
    {
        if (state != State::Browse)
            throw QzError("Zbiór danych jest w trybie edycji", "EDatabaseError");
    }

    QString WriteTable() const
    {
        if (!table.isEmpty())
            return table;
        if (!uniqueTable.isEmpty())
            return uniqueTable;
        static const QRegularExpression re(
            R"(^\s*select\s.*?\sfrom\s+((?:\[[^\]]+\]|\w+)(?:\.(?:\[[^\]]+\]|\w+))?)\s*(?:(?:as\s+)?\w+\s*)?(?:where\s.*|order\s.*)?$)",
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        // A join that reads the columns of one of its tables only
        // ("select T.* from ... join ... T ..."): ADO writes that table.
        static const QRegularExpression oneTable(R"(^\s*select\s+\[?(\w+)\]?\.\*\s+from\s)",
                                                 QRegularExpression::CaseInsensitiveOption);
        const auto one = oneTable.match(sql);
        if (one.hasMatch() && !sql.contains(QRegularExpression(R"(\bunion\b)", QRegularExpression::CaseInsensitiveOption))) {
            const QRegularExpression ref(
                R"(\b(?:from|join)\s+((?:\[?\w+\]?\.)?\[?)" + QRegularExpression::escape(one.captured(1)) +
                    R"(\]?)(?=\s|$))",
                QRegularExpression::CaseInsensitiveOption);
            const auto r = ref.match(sql);
            if (r.hasMatch())
                return r.captured(1);
        }
        const auto m = re.match(sql);
        if (!m.hasMatch() || sql.contains(QRegularExpression(R"(\bjoin\b|\bunion\b)", QRegularExpression::CaseInsensitiveOption)))
            throw QzError("Tego zbioru danych nie można zmieniać (zapytanie nie dotyczy jednej tabeli)", "EDatabaseError");
        return m.captured(1);
    }

    QStringList KeyFields(const QString& tbl) const
    {
        QSqlDatabase db = Conn().Database();
        QString schema;
        QString name = tbl;
        const int dot = name.indexOf('.');
        if (dot >= 0) {
            schema = name.left(dot);
            name = name.mid(dot + 1);
        }
        auto unbr = [](QString s) {
            s = s.trimmed();
            if (s.startsWith('[') && s.endsWith(']'))
                s = s.mid(1, s.size() - 2);
            return s;
        };
        schema = unbr(schema);
        name = unbr(name);
        QStringList keys;
        if (Conn().Kind() == TDbKind::SQLite) {
            QSqlQuery q(db);
            const QString sch = schema.isEmpty() ? QString("CDN") : schema;
            if (q.exec(QString("PRAGMA \"%1\".table_info(\"%2\")").arg(QString(sch).replace('"', "\"\""), QString(name).replace('"', "\"\"")))) {
                QMap<int, QString> pk;
                while (q.next())
                    if (q.value(5).toInt() > 0)
                        pk.insert(q.value(5).toInt(), q.value(1).toString());
                keys = pk.values();
            }
        } else {
            const QSqlIndex idx = db.primaryIndex(schema.isEmpty() ? name : schema + "." + name);
            for (int i = 0; i < idx.count(); ++i)
                keys << idx.fieldName(i);
        }
        QStringList out;
        for (const QString& k : keys)
            if (fieldIndex.contains(k.toLower()))
                out << fields[fieldIndex.value(k.toLower())];
        return out;
    }
};

TAdoQuery::TAdoQuery(TAdoConnection* connection)
    : d(std::make_unique<Impl>())
{
    d->self = this;
    d->conn = connection;
}

TAdoQuery::~TAdoQuery()
{
    if (d->master)
        d->master->d->details.removeAll(this);
    for (TAdoQuery* det : d->details)
        det->d->master = nullptr;
}

void TAdoQuery::SetConnection(TAdoConnection* c)
{
    d->conn = c;
}

TAdoConnection* TAdoQuery::Connection() const
{
    return d->conn;
}

void TAdoQuery::SetSQL(const QString& text)
{
    d->sql = text;
    d->uniqueTable.clear();
}

void TAdoQuery::SetSQL(const QStringList& lines)
{
    d->sql = lines.join('\n');
    d->uniqueTable.clear();
}

void TAdoQuery::SetUniqueTable(const QString& table)
{
    d->uniqueTable = table;
}

QString TAdoQuery::SQL() const
{
    return d->sql;
}

void TAdoQuery::AddSQL(const QString& line)
{
    d->sql = d->sql.isEmpty() ? line : d->sql + '\n' + line;
}

void TAdoQuery::SetParam(const QString& name, const QVariant& value)
{
    if (name.startsWith(u':')) {
        SetParam(name.mid(1), value);
        return;
    }
    if (const qsizetype i = d->FindParam(name); i >= 0) {
        d->params[i].second = value;
        return;
    }
    d->AddParam(name, value);
}

int TAdoQuery::ParamHandle(const QString& name)
{
    const QString n = name.startsWith(u':') ? name.mid(1) : name;
    qsizetype i = d->FindParam(n);
    if (i < 0)
        i = d->AddParam(n, QVariant());
    return int(i);
}

void TAdoQuery::SetParamAt(int handle, const QVariant& value)
{
    if (handle < 0 || handle >= d->params.size())
        throw QzError("Nieprawidłowy numer parametru: " + QString::number(handle), "EOleException");
    d->params[handle].second = value;
}

QVariant TAdoQuery::Param(const QString& name) const
{
    const QString n = name.startsWith(':') ? name.mid(1) : name;
    const qsizetype i = d->FindParam(n);
    return i >= 0 ? d->params[i].second : QVariant();
}

QStringList TAdoQuery::ParamNames() const
{
    if (!d->paramNamesKnown || d->paramNamesOf != d->sql) {
        d->paramNames = SqlParamNames(d->sql);
        d->paramNamesOf = d->sql;
        d->paramNamesKnown = true;
    }
    return d->paramNames;
}

void TAdoQuery::ClearParams()
{
    d->SetParams({});
}

void TAdoQuery::SetTableName(const QString& table)
{
    d->table = table;
}

QString TAdoQuery::TableName() const
{
    return d->table;
}

void TAdoQuery::SetIndexFieldNames(const QString& fields)
{
    d->indexFields = fields;
}

QString TAdoQuery::IndexFieldNames() const
{
    return d->indexFields;
}

void TAdoQuery::SetReadOnly(bool on)
{
    d->readOnly = on;
}

bool TAdoQuery::ReadOnly() const
{
    return d->readOnly;
}

void TAdoQuery::Open()
{
    if (d->active)
        return;
    if (d->conn) {
        // Parsing the connection string for every statement was a cost of its
        // own in row loops: the answer for the last string is kept.
        static thread_local QString mappedConnStr;
        static thread_local TFileTableTarget mapped;
        const QString& cs = d->conn->ConnectionString();
        if (cs != mappedConnStr) {
            mapped = MapFileTableConnStr(cs);
            mappedConnStr = cs;
        }
        if (const TFileTableTarget ft = mapped; ft.kind != TFileTableKind::None) {
            d->OpenFileTable(ft);
            return;
        }
    }
    const QString text = d->EffectiveSql();
    if (text.trimmed().isEmpty())
        throw DbError("Brak tekstu zapytania");
    // The columns of the last run stay until the new ones are known, so that
    // a statement run again keeps its column index.
    d->rows.clear();
    bool gotRows = false;
    try {
        gotRows = d->Run(text, true);
    } catch (...) {
        d->fields.clear();
        d->fieldIndex.clear();
        ++d->fieldsGen;
        throw;
    }
    if (!gotRows) {
        d->fields.clear();
        d->fieldIndex.clear();
        ++d->fieldsGen;
        throw DbError("Polecenie nie zwróciło zbioru danych");
    }
    d->active = true;
    d->state = Impl::State::Browse;
    d->Rebuild();
}

bool TAdoQuery::OpenRowById(const QString& table, const QString& idColumn, qint64 id)
{
    Close();
    d->table.clear();
    SetSQL("select * from " + table + " where " + idColumn + " = :id");
    ClearParams();
    SetParam("id", id);
    TTableRow row;
    if (!d->conn || d->conn->RowById(table, idColumn, id, row) == TAdoConnection::TRowAnswer::NotKept) {
        Open();
        return !IsEmpty();
    }
    d->rows.clear();
    d->UseFields(d->sql, row.columns);
    if (!row.columns.isEmpty())
        d->rows.append(QVector<QVariant>(row.values.cbegin(), row.values.cend()));
    d->active = true;
    d->state = Impl::State::Browse;
    d->Rebuild();
    return !IsEmpty();
}

void TAdoQuery::ReplaceRows(const QStringList& fields, QVector<QVector<QVariant>> rows)
{
    d->state = Impl::State::Browse;
    // Kept apart from the columns of the SQL text itself, which the next
    // Open reads again.
    d->UseFields(d->sql + QStringLiteral("\n-- wiersze zastąpione"), fields);
    d->rows = std::move(rows);
    d->active = true;
    d->Rebuild();
}

QVector<QVector<QVariant>> TAdoQuery::TakeRows()
{
    QVector<QVector<QVariant>> rows = std::move(d->rows);
    d->rows.clear();
    d->Rebuild();
    return rows;
}

int TAdoQuery::ExecSQL()
{
    Close();
    const QString text = d->EffectiveSql();
    if (text.trimmed().isEmpty())
        throw DbError("Brak tekstu zapytania");
    d->Run(text, false);
    return d->rowsAffected;
}

void TAdoQuery::Close()
{
    d->active = false;
    d->state = Impl::State::Browse;
    d->rows.clear();
    d->visible.clear();
    d->cur = -1;
    d->eof = d->bof = true;
    d->NotifyDetails();
}

bool TAdoQuery::Active() const
{
    return d->active;
}

void TAdoQuery::Requery()
{
    Close();
    Open();
}

void TAdoQuery::First()
{
    d->CheckBrowse();
    d->cur = d->visible.isEmpty() ? -1 : 0;
    d->bof = true;
    d->eof = d->visible.isEmpty();
    d->Moved();
}

void TAdoQuery::Next()
{
    d->CheckBrowse();
    if (d->cur + 1 < d->visible.size()) {
        ++d->cur;
        d->bof = false;
        d->Moved();
    } else {
        d->eof = true;
    }
}

void TAdoQuery::Prior()
{
    d->CheckBrowse();
    if (d->cur > 0) {
        --d->cur;
        d->eof = false;
        d->Moved();
    } else {
        d->bof = true;
    }
}

void TAdoQuery::Last()
{
    d->CheckBrowse();
    d->cur = int(d->visible.size()) - 1;
    d->eof = true;
    d->bof = d->visible.isEmpty();
    d->Moved();
}

bool TAdoQuery::Eof() const
{
    return d->eof;
}

bool TAdoQuery::Bof() const
{
    return d->bof;
}

bool TAdoQuery::IsEmpty() const
{
    return d->visible.isEmpty();
}

int TAdoQuery::RecordCount() const
{
    return d->active ? int(d->visible.size()) : 0;
}

int TAdoQuery::RecNo() const
{
    return d->cur + 1;
}

bool TAdoQuery::Locate(const QString& field, const QVariant& value, bool caseInsensitive)
{
    d->CheckBrowse();
    const int f = d->FieldNo(field);
    for (int i = 0; i < d->visible.size(); ++i) {
        const QVariant v = d->rows[d->visible[i]][f];
        bool eq;
        if (IsNullValue(v) || IsNullValue(value)) {
            eq = IsNullValue(v) && IsNullValue(value);
        } else if (const auto a = AsNumber(v), b = AsNumber(value); a && b && value.typeId() != QMetaType::QString) {
            eq = *a == *b;
        } else if (caseInsensitive) {
            eq = PolishCompare(ValueText(v), ValueText(value)) == 0;
        } else {
            eq = ValueText(v) == ValueText(value);
        }
        if (eq) {
            d->cur = i;
            d->eof = d->bof = false;
            d->Moved();
            return true;
        }
    }
    return false;
}

QStringList TAdoQuery::FieldNames() const
{
    return d->fields;
}

bool TAdoQuery::HasField(const QString& name) const
{
    return d->fieldIndex.contains(name.toLower());
}

QVariant TAdoQuery::Value(const QString& field) const
{
    if (!d->active)
        throw QzError("Zbiór danych jest zamknięty", "EDatabaseError");
    const int f = d->FieldNo(field);
    if (d->state != Impl::State::Browse)
        return d->editBuf[f];
    if (d->cur < 0)
        return QVariant();
    return d->rows[d->visible[d->cur]][f];
}

QString TAdoQuery::AsString(const QString& field) const
{
    return ValueText(Value(field));
}

int TAdoQuery::AsInteger(const QString& field) const
{
    const QVariant v = Value(field);
    if (IsNullValue(v))
        return 0;
    bool ok = false;
    const int i = v.toInt(&ok);
    if (ok)
        return i;
    const double dv = v.toDouble(&ok);
    if (ok)
        return int(dv);
    throw QzError("'" + v.toString() + "' nie jest poprawną liczbą całkowitą", "EConvertError");
}

double TAdoQuery::AsFloat(const QString& field) const
{
    const QVariant v = Value(field);
    if (IsNullValue(v))
        return 0;
    bool ok = false;
    const double dv = v.toDouble(&ok);
    if (!ok)
        throw QzError("'" + v.toString() + "' nie jest poprawną liczbą", "EConvertError");
    return dv;
}

QDateTime TAdoQuery::AsDateTime(const QString& field) const
{
    const QVariant v = Value(field);
    if (IsNullValue(v))
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return ParseDateTime(v.toString());
}

bool TAdoQuery::IsNull(const QString& field) const
{
    return IsNullValue(Value(field));
}

void TAdoQuery::SetFilter(const QString& filter)
{
    d->filter = filter;
    d->compiled.reset();
    if (d->active && d->filtered)
        d->Rebuild();
}

QString TAdoQuery::Filter() const
{
    return d->filter;
}

void TAdoQuery::SetFiltered(bool on)
{
    d->filtered = on;
    if (d->active)
        d->Rebuild();
}

bool TAdoQuery::Filtered() const
{
    return d->filtered;
}

QString TAdoQuery::QuotedFilterValue(const QString& value)
{
    return "'" + QString(value).replace("'", "''") + "'";
}

void TAdoQuery::SetMaster(TAdoQuery* master, const QString& masterFields, const QString& detailFields)
{
    if (d->master)
        d->master->d->details.removeAll(this);
    d->master = master;
    d->masterFields = masterFields.split(';', Qt::SkipEmptyParts);
    d->detailFields = detailFields.split(';', Qt::SkipEmptyParts);
    for (auto& s : d->masterFields)
        s = s.trimmed();
    for (auto& s : d->detailFields)
        s = s.trimmed();
    if (master)
        master->d->details.append(this);
    if (d->active)
        d->Rebuild();
}

void TAdoQuery::Append()
{
    if (!d->active)
        throw QzError("Zbiór danych jest zamknięty", "EDatabaseError");
    if (d->readOnly)
        throw QzError("Nie można zmieniać zbioru danych tylko do odczytu", "EDatabaseError");
    d->CheckBrowse();
    d->state = Impl::State::Insert;
    d->editBuf = QVector<QVariant>(d->fields.size());
    d->changed = QVector<bool>(d->fields.size(), false);
    if (d->master && d->master->d->active && d->master->d->cur >= 0) {
        for (int i = 0; i < d->detailFields.size() && i < d->masterFields.size(); ++i) {
            const int f = d->FieldNo(d->detailFields[i]);
            d->editBuf[f] = d->master->Value(d->masterFields[i]);
            d->changed[f] = true;
        }
    }
}

void TAdoQuery::Edit()
{
    if (!d->active)
        throw QzError("Zbiór danych jest zamknięty", "EDatabaseError");
    if (d->readOnly)
        throw QzError("Nie można zmieniać zbioru danych tylko do odczytu", "EDatabaseError");
    if (d->state != Impl::State::Browse)
        return;
    if (d->cur < 0)
        throw QzError("Zbiór danych jest pusty", "EDatabaseError");
    d->state = Impl::State::Edit;
    d->editBuf = d->rows[d->visible[d->cur]];
    d->changed = QVector<bool>(d->fields.size(), false);
}

void TAdoQuery::SetValue(const QString& field, const QVariant& value)
{
    if (d->state == Impl::State::Browse)
        throw QzError("Zbiór danych nie jest w trybie edycji", "EDatabaseError");
    const int f = d->FieldNo(field);
    d->editBuf[f] = value;
    d->changed[f] = true;
}

void TAdoQuery::Post()
{
    if (d->state == Impl::State::Browse)
        return;
    const QString tbl = d->WriteTable();
    const QStringList keys = d->KeyFields(tbl);
    QList<QPair<QString, QVariant>> binds;
    QStringList cols;
    QStringList marks;
    int n = 0;
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->changed[i]) {
            const QString p = QString("__v%1").arg(n++);
            cols << d->fields[i];
            marks << ":" + p;
            binds.append({p, d->editBuf[i]});
        }
    if (d->state == Impl::State::Insert) {
        const QString stmt = cols.isEmpty() ? "insert into " + tbl + " default values"
                                            : "insert into " + tbl + " (" + cols.join(',') + ") values (" + marks.join(',') + ")";
        d->lastInsertId = QVariant();
        d->RunWith(stmt, binds);
        if (keys.size() == 1) {
            const int k = d->FieldNo(keys[0]);
            if (!d->changed[k]) {
                const QVariant id = d->lastInsertId;
                if (id.isValid())
                    d->editBuf[k] = id;
            }
        }
        d->rows.append(d->editBuf);
        d->visible.append(int(d->rows.size()) - 1);
        d->cur = int(d->visible.size()) - 1;
    } else {
        const QVector<QVariant>& old = d->rows[d->visible[d->cur]];
        if (!cols.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < cols.size(); ++i)
                sets << cols[i] + "=" + marks[i];
            QStringList where;
            const QStringList whereFields = keys.isEmpty() ? d->fields : keys;
            for (const QString& f : whereFields) {
                const QVariant v = old[d->FieldNo(f)];
                if (IsNullValue(v)) {
                    where << f + " is null";
                } else {
                    const QString p = QString("__k%1").arg(n++);
                    where << f + "=:" + p;
                    binds.append({p, v});
                }
            }
            d->RunWith("update " + tbl + " set " + sets.join(',') + " where " + where.join(" and "), binds);
        }
        d->rows[d->visible[d->cur]] = d->editBuf;
    }
    d->state = Impl::State::Browse;
    d->eof = d->bof = false;
    d->Moved();
}

void TAdoQuery::Cancel()
{
    d->state = Impl::State::Browse;
    d->editBuf.clear();
    d->changed.clear();
}

void TAdoQuery::Delete()
{
    if (!d->active || d->cur < 0)
        throw QzError("Zbiór danych jest pusty", "EDatabaseError");
    if (d->readOnly)
        throw QzError("Nie można zmieniać zbioru danych tylko do odczytu", "EDatabaseError");
    d->CheckBrowse();
    const QString tbl = d->WriteTable();
    const QStringList keys = d->KeyFields(tbl);
    const QVector<QVariant>& old = d->rows[d->visible[d->cur]];
    QStringList where;
    QList<QPair<QString, QVariant>> binds;
    int n = 0;
    for (const QString& f : keys.isEmpty() ? d->fields : keys) {
        const QVariant v = old[d->FieldNo(f)];
        if (IsNullValue(v)) {
            where << f + " is null";
        } else {
            const QString p = QString("__k%1").arg(n++);
            where << f + "=:" + p;
            binds.append({p, v});
        }
    }
    d->RunWith("delete from " + tbl + " where " + where.join(" and "), binds);
    const int row = d->visible[d->cur];
    d->rows.remove(row);
    d->visible.remove(d->cur);
    for (int& v : d->visible)
        if (v > row)
            --v;
    if (d->cur >= d->visible.size())
        d->cur = int(d->visible.size()) - 1;
    d->eof = d->visible.isEmpty();
    d->Moved();
}

int TAdoQuery::RowsAffected() const
{
    return d->rowsAffected;
}
