/*
 * Turns T-SQL text into statements for SQLite or PostgreSQL by rewriting tokens, without parsing.
 * Lex cuts the text into tokens that keep every character, spaces and comments included, so Join
 * gives the text back. SplitTokens groups the tokens at semicolons outside strings and comments.
 * TranslateStatement then edits a statement's tokens in place, mostly by clearing or replacing
 * their text, in passes run in a fixed order. The passes share the batch's set @variable values
 * through a hash that lives for one TranslateSqlBatch call. SqlParamNames and ToPositionalParams
 * use the same lexer to find :name parameters.
 */
#include "platform/db/sqldialect.h"

#include <QHash>
#include <QSet>
#include <QVector>

namespace {

// Space and Comment are insignificant (see Significant). Str is a '...' literal, QIdent a "..." or
// [...] name, Param a :name and Var an @name.
enum class Tk { Space, Comment, Str, QIdent, Word, Number, Param, Var, Semi, LParen, RParen, Comma, Op };

struct Token {
    Tk type;
    QString text;
};

bool IsWordStart(QChar c)
{
    // '#' starts a word so that temporary table names such as #tmp stay one token.
    return c.isLetter() || c == '_' || c == '#';
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#';
}

QVector<Token> Lex(const QString& s)
{
    QVector<Token> out;
    const int n = s.size();
    int i = 0;
    auto push = [&](Tk t, int from, int to) { out.append({t, s.mid(from, to - from)}); };
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(Tk::Space, start, i);
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
            push(Tk::Comment, start, i);
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            i += 2;
            while (i < n && !(s[i] == '*' && i + 1 < n && s[i + 1] == '/'))
                ++i;
            i = std::min(n, i + 2);
            push(Tk::Comment, start, i);
        } else if (c == '\'' || c == '"' || c == '[') {
            const QChar close = c == '[' ? QChar(']') : c;
            ++i;
            while (i < n) {
                if (s[i] == close) {
                    if (i + 1 < n && s[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(c == '\'' ? Tk::Str : Tk::QIdent, start, i);
        } else if (c == ':' && i + 1 < n && IsWordStart(s[i + 1]) && (i == 0 || s[i - 1] != ':')) {
            ++i;
            while (i < n && IsWordChar(s[i]))
                ++i;
            push(Tk::Param, start, i);
        } else if (c == '@' && i + 1 < n && (IsWordStart(s[i + 1]) || s[i + 1] == '@')) {
            i += 2;
            while (i < n && IsWordChar(s[i]))
                ++i;
            push(Tk::Var, start, i);
        } else if (IsWordStart(c)) {
            while (i < n && IsWordChar(s[i]))
                ++i;
            push(Tk::Word, start, i);
        } else if (c.isDigit()) {
            // A number swallows letters and dots, so "12.5", "1e5" and "0x1F" are one token each.
            while (i < n && (s[i].isLetterOrNumber() || s[i] == '.'))
                ++i;
            push(Tk::Number, start, i);
        } else {
            // Every other character is a token of its own, so "<=" is "<" then "=", and "!="
            // starts with "!". JoinTexts closes a chain at either.
            ++i;
            const Tk t = c == ';' ? Tk::Semi : c == '(' ? Tk::LParen : c == ')' ? Tk::RParen : c == ',' ? Tk::Comma : Tk::Op;
            push(t, start, i);
        }
    }
    return out;
}

// Concatenates token texts. A token whose text was cleared vanishes, which is how the passes
// delete text.
QString Join(const QVector<Token>& t, int from = 0, int to = -1)
{
    if (to < 0)
        to = int(t.size());
    QString s;
    for (int i = from; i < to; ++i)
        s += t[i].text;
    return s;
}

bool Significant(const Token& t)
{
    return t.type != Tk::Space && t.type != Tk::Comment;
}

int NextSig(const QVector<Token>& t, int i)
{
    for (++i; i < t.size(); ++i)
        if (Significant(t[i]))
            return i;
    return -1;
}

bool IsWord(const Token& t, const char* w)
{
    return t.type == Tk::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

QVector<QVector<Token>> SplitTokens(const QVector<Token>& all)
{
    QVector<QVector<Token>> out;
    QVector<Token> cur;
    auto flush = [&] {
        bool any = false;
        for (const auto& t : cur)
            any = any || Significant(t);
        if (any)
            out.append(cur);
        cur.clear();
    };
    // The Semi token itself is dropped. A part holding only spaces and comments, such as what
    // follows the last ';', is not kept as a statement.
    for (const auto& t : all) {
        if (t.type == Tk::Semi)
            flush();
        else
            cur.append(t);
    }
    flush();
    return out;
}

// Index after the end of the line that starts at i (the Space token holding
// the line break is consumed up to the break).
int LineEnd(QVector<Token>& t, int i)
{
    for (; i < t.size(); ++i) {
        if (t[i].type == Tk::Space && t[i].text.contains('\n'))
            return i + 1;
    }
    return int(t.size());
}

const QSet<QString>& ConcatStops()
{
    // Lower-case keywords at which an expression ends; each one closes JoinTexts' current chain.
    static const QSet<QString> s{"from", "where", "as", "and", "or", "then", "else", "end", "when", "on",
                                 "group", "order", "having", "union", "select", "not", "like", "in", "is",
                                 "between", "into", "values", "set", "join", "case"};
    return s;
}

// "+" joins texts when one of its operands in the same expression is a text
// literal: every "+" of that expression (same parenthesis level, up to a comma,
// a keyword or a comparison) becomes "||".
void JoinTexts(QVector<Token>& t)
{
    // One chain for each parenthesis level being read: the '+' tokens seen and whether a text
    // literal was seen at that level.
    struct Chain {
        QVector<int> plus;
        bool text = false;
    };
    QVector<Chain> done;
    QVector<Chain> open{Chain{}};
    auto close = [&] {
        done.append(open.last());
        open.last() = Chain{};
    };
    for (int i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        switch (tok.type) {
        case Tk::LParen:
            open.append(Chain{});
            break;
        case Tk::RParen:
            // A ')' with no matching '(' is ignored, which keeps the outermost chain in place.
            if (open.size() > 1) {
                done.append(open.last());
                open.removeLast();
            }
            break;
        case Tk::Comma:
            close();
            break;
        case Tk::Word:
            if (ConcatStops().contains(tok.text.toLower()))
                close();
            break;
        case Tk::Str:
            open.last().text = true;
            break;
        case Tk::Op:
            if (tok.text == "+")
                open.last().plus.append(i);
            else if (tok.text == "=" || tok.text == "<" || tok.text == ">" || tok.text == "!")
                close();
            break;
        default:
            break;
        }
    }
    done += open;
    // Each chain is decided on its own. In "(a + b) + 'c'" the inner chain has a '+' but no
    // literal, so it stays; the outer chain holds the second '+' and 'c', giving "(a + b) || 'c'".
    // In "'a' + x, y + 1" the comma ends the first chain, so only its '+' changes.
    for (const Chain& c : done)
        if (c.text)
            for (int i : c.plus)
                t[i].text = "||";
}

QString TranslateStatement(QVector<Token> t, QHash<QString, QString>& vars, TSqlDialect d)
{
    // Leading declare / set @v lines.
    for (;;) {
        // A statement that held only declare and set lines ends as empty text, which
        // TranslateSqlBatch drops.
        if (t.isEmpty())
            return QString();
        const int first = Significant(t[0]) ? 0 : NextSig(t, 0);
        if (first < 0)
            return QString();
        if (IsWord(t[first], "declare")) {
            // A declare line is removed whole, through the Space token that holds its line break,
            // indentation of the next line included.
            t.remove(0, LineEnd(t, first));
            continue;
        }
        if (IsWord(t[first], "set")) {
            const int v = NextSig(t, first);
            const int eq = v >= 0 ? NextSig(t, v) : -1;
            // Only "set @v = ..." at the start of a statement defines a variable. "set" followed
            // by anything else ends the loop and the statement is kept.
            if (v >= 0 && t[v].type == Tk::Var && eq >= 0 && t[eq].text == "=") {
                const int end = LineEnd(t, eq + 1);
                int exprEnd = end;
                while (exprEnd > eq + 1 && !Significant(t[exprEnd - 1]))
                    --exprEnd;
                // The value is the rest of the line without trailing spaces and comments, stored
                // under the name in lower case. A later set of the same name replaces it, and
                // later statements of the batch see it.
                vars.insert(t[v].text.toLower(), Join(t, eq + 1, exprEnd).trimmed());
                t.remove(0, end);
                continue;
            }
        }
        break;
    }

    // Variables of the batch.
    for (auto& tok : t)
        if (tok.type == Tk::Var) {
            // Look-ups ignore case. The value goes in parentheses, so @a * 2 with @a set to 1 + 1
            // reads (1 + 1) * 2. A variable that was never set is left as written.
            const auto it = vars.constFind(tok.text.toLower());
            if (it != vars.constEnd())
                tok.text = "(" + it.value() + ")";
        }

    // TOP n
    QString limit;
    {
        // t is not empty here, because the loop above returns on an empty statement.
        int i = Significant(t[0]) ? 0 : NextSig(t, 0);
        if (i >= 0 && IsWord(t[i], "select")) {
            int j = NextSig(t, i);
            if (j >= 0 && (IsWord(t[j], "distinct") || IsWord(t[j], "all")))
                j = NextSig(t, j);
            // Handles TOP n, TOP (n) and TOP (:param) after select, distinct or all. The tokens
            // from TOP through the number or ')' are cleared and LIMIT n is appended, so "select
            // top 5 * from a" becomes "select  * from a LIMIT 5". TOP followed by PERCENT or WITH
            // is left as written.
            if (j >= 0 && IsWord(t[j], "top")) {
                int k = NextSig(t, j);
                int last = -1;
                if (k >= 0 && t[k].type == Tk::Number) {
                    limit = t[k].text;
                    last = k;
                } else if (k >= 0 && t[k].type == Tk::LParen) {
                    const int m = NextSig(t, k);
                    const int r = m >= 0 ? NextSig(t, m) : -1;
                    if (m >= 0 && r >= 0 && (t[m].type == Tk::Number || t[m].type == Tk::Param) &&
                        t[r].type == Tk::RParen) {
                        limit = t[m].text;
                        last = r;
                    }
                }
                const int after = last >= 0 ? NextSig(t, last) : -1;
                if (last >= 0 && !(after >= 0 && (IsWord(t[after], "percent") || IsWord(t[after], "with")))) {
                    for (int x = j; x <= last; ++x)
                        t[x].text.clear();
                } else {
                    limit.clear();
                }
            }
        }
    }

    // schema.table.* is table.* for SQLite.
    if (d == TSqlDialect::SQLite) {
        auto isName = [](const Token& x) { return x.type == Tk::Word || x.type == Tk::QIdent; };
        // Only adjacent tokens of the form name.name.* match, and only where no '.' comes before
        // them. So "dbo.Towary.*" becomes "Towary.*", while a longer dotted name is not cut.
        for (int i = 0; i + 4 < t.size(); ++i)
            if (isName(t[i]) && t[i + 1].text == "." && isName(t[i + 2]) && t[i + 3].text == "." && t[i + 4].text == "*" &&
                (i == 0 || t[i - 1].text != ".")) {
                t[i].text.clear();
                t[i + 1].text.clear();
            }
    }

    // Names of another database on the same server: SQLite attaches such a
    // database under its own name, so "[db].[CDN].[table]" and
    // "db.dbo.table" are "db.table", and a function of the company
    // database's "dbo" schema is called by its name alone.
    if (d == TSqlDialect::SQLite) {
        auto isName = [](const Token& x) { return x.type == Tk::Word || x.type == Tk::QIdent; };
        auto bare = [](const Token& x) {
            QString n = x.text;
            if (x.type == Tk::QIdent && n.size() >= 2)
                n = n.mid(1, n.size() - 2);
            return n.toLower();
        };
        for (int i = 0; i + 2 < t.size(); ++i) {
            if (!isName(t[i]) || t[i + 1].text != "." || !isName(t[i + 2]) || (i > 0 && t[i - 1].text == "."))
                continue;
            const bool three = i + 4 < t.size() && t[i + 3].text == "." && isName(t[i + 4]) &&
                               (i + 5 >= t.size() || t[i + 5].text != ".");
            const QString first = bare(t[i]);
            // A three-part name loses its middle part and that part's dot when the middle is cdn
            // or dbo (any case, brackets ignored) and the first part is not cdn:
            // "[db].[CDN].[Towary]" becomes "[db].[Towary]". A two-part name starting with dbo
            // loses "dbo.", so "dbo.fn(x)" becomes "fn(x)". Other two-part names and four-part
            // names stay.
            if (three && first != "cdn" && (bare(t[i + 2]) == "cdn" || bare(t[i + 2]) == "dbo")) {
                t[i + 2].text.clear();
                t[i + 3].text.clear();
                // Skips past the rewritten name so that its last part is not read as the start of
                // another name.
                i += 4;
            } else if (!three && first == "dbo") {
                t[i].text.clear();
                t[i + 1].text.clear();
                i += 2;
            }
        }
    }

    // cast(x as decimal(p,s)) rounds on SQL Server; SQLite's cast keeps
    // every digit, so it becomes round(x, s).
    if (d == TSqlDialect::SQLite) {
        for (int i = 0; i < t.size(); ++i) {
            if (!IsWord(t[i], "cast"))
                continue;
            const int lp = NextSig(t, i);
            if (lp < 0 || t[lp].type != Tk::LParen)
                continue;
            int depth = 0;
            int as = -1;
            // The AS of this cast is the first one at depth 0 inside its parentheses. Reaching the
            // cast's own ')' first means there is no AS, and the cast is left alone.
            for (int k = lp + 1; k < t.size(); ++k) {
                if (t[k].type == Tk::LParen) {
                    ++depth;
                } else if (t[k].type == Tk::RParen) {
                    if (depth-- == 0)
                        break;
                } else if (depth == 0 && IsWord(t[k], "as")) {
                    as = k;
                    break;
                }
            }
            if (as < 0)
                continue;
            const int ty = NextSig(t, as);
            if (ty < 0 || !(IsWord(t[ty], "decimal") || IsWord(t[ty], "numeric")))
                continue;
            const int tp = NextSig(t, ty);
            if (tp < 0 || t[tp].type != Tk::LParen)
                continue;
            const int prec = NextSig(t, tp);
            if (prec < 0 || t[prec].type != Tk::Number)
                continue;
            int k = NextSig(t, prec);
            QString scale = "0";
            if (k >= 0 && t[k].type == Tk::Comma) {
                const int sc = NextSig(t, k);
                if (sc < 0 || t[sc].type != Tk::Number)
                    continue;
                scale = t[sc].text;
                k = NextSig(t, sc);
            }
            if (k < 0 || t[k].type != Tk::RParen)
                continue;
            const int close = NextSig(t, k);
            if (close < 0 || t[close].type != Tk::RParen)
                continue;
            // Rewrites in place, so "cast(x as decimal(10,2))" becomes "round(x ,2)". AS turns
            // into a comma, everything after it through the type's ')' is cleared, and the type
            // name's token carries the scale, which is "0" when only a precision is given. The
            // cast's closing ')' is kept as round's.
            t[i].text = "round";
            t[as].text = ",";
            t[as].type = Tk::Comma;
            for (int x = as + 1; x <= k; ++x)
                t[x].text.clear();
            t[ty].text = scale;
            t[ty].type = Tk::Number;
            i = close;
        }
    }

    // Texts joined with "+", N'' literals, CURRENT_TIMESTAMP and engine names.
    JoinTexts(t);
    for (int i = 0; i < t.size(); ++i) {
        Token& tok = t[i];
        switch (tok.type) {
        case Tk::Word: {
            const QString w = tok.text.toLower();
            // N'...' loses its N only when the quote follows at once with nothing between; the
            // literal itself is kept.
            if ((w == "n") && i + 1 < t.size() && t[i + 1].type == Tk::Str) {
                tok.text.clear();
            } else if (w == "current_timestamp") {
                // SQLite, and any dialect other than PostgreSQL, gets GETDATE().
                tok.text = d == TSqlDialect::PostgreSql ? "LOCALTIMESTAMP" : "GETDATE()";
            } else if (d == TSqlDialect::SQLite && (w == "left" || w == "right" || w == "isnull")) {
                // Keywords to SQLite (LEFT/RIGHT joins, the ISNULL test): the functions go by another name.
                const int nx = NextSig(t, i);
                // Renamed only when called, that is, followed by '(' with only spaces or comments
                // between. "left(a, 2)" becomes "tsql_left(a, 2)", while "left join" stays.
                if (nx >= 0 && t[nx].type == Tk::LParen)
                    tok.text = "tsql_" + w;
            } else if (d == TSqlDialect::PostgreSql) {
                const int nx = NextSig(t, i);
                const bool call = nx >= 0 && t[nx].type == Tk::LParen;
                if (call && w == "isnull") {
                    tok.text = "COALESCE";
                } else if (call && w == "scope_identity") {
                    tok.text = "lastval";
                } else if (call && w == "getdate") {
                    // Only getdate() with empty parentheses becomes LOCALTIMESTAMP; the
                    // parentheses, and anything insignificant between them, are cleared.
                    const int r = NextSig(t, nx);
                    if (r >= 0 && t[r].type == Tk::RParen) {
                        tok.text = "LOCALTIMESTAMP";
                        for (int x = i + 1; x <= r; ++x)
                            t[x].text.clear();
                    }
                }
            }
            break;
        }
        case Tk::QIdent:
            // Bracketed names lose their brackets and "]]" becomes "]", leaving the name unquoted;
            // double-quoted names are kept as they are.
            if (d == TSqlDialect::PostgreSql && tok.text.startsWith('['))
                tok.text = tok.text.mid(1, tok.text.size() - 2).replace("]]", "]");
            break;
        default:
            break;
        }
    }

    QString out = Join(t);
    if (!limit.isEmpty()) {
        int end = int(out.size());
        // LIMIT goes after the statement's trailing whitespace has been dropped.
        while (end > 0 && out[end - 1].isSpace())
            --end;
        out = out.left(end) + " LIMIT " + limit;
    }
    return out;
}

}  // namespace

QStringList SplitSqlStatements(const QString& text)
{
    QStringList out;
    for (const auto& st : SplitTokens(Lex(text)))
        out << Join(st);
    return out;
}

QStringList TranslateSqlBatch(const QString& text, TSqlDialect dialect)
{
    // SQL Server gets the text back as one unsplit statement.
    if (dialect == TSqlDialect::SqlServer)
        return QStringList{text};
    QStringList out;
    // One variable table serves the whole batch, so a set in one statement is used by later ones.
    QHash<QString, QString> vars;
    for (const auto& st : SplitTokens(Lex(text))) {
        const QString s = TranslateStatement(st, vars, dialect);
        if (!s.trimmed().isEmpty())
            out << s;
    }
    return out;
}

// Names come without the colon, once each in first-seen order, with case ignored for the check.
// Colons inside strings, quoted names or comments are not parameters.
QStringList SqlParamNames(const QString& text)
{
    QStringList out;
    for (const auto& t : Lex(text))
        if (t.type == Tk::Param) {
            const QString name = t.text.mid(1);
            bool seen = false;
            for (const auto& o : out)
                seen = seen || o.compare(name, Qt::CaseInsensitive) == 0;
            if (!seen)
                out << name;
        }
    return out;
}

// Each occurrence becomes "?" and adds its name, repeats included: "a = :x or b = :x" gives two
// "?" and params x, x.
TPositionalSql ToPositionalParams(const QString& statement)
{
    TPositionalSql r;
    for (const auto& t : Lex(statement)) {
        if (t.type == Tk::Param) {
            r.text += '?';
            r.params << t.text.mid(1);
        } else {
            r.text += t.text;
        }
    }
    return r;
}
