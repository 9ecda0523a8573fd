#pragma once
// The line model under the MT940 statement reader: one parsed line holds the
// field tag, the field's own data and the subfields that follow it; a line
// without a tag continues the line before it. The parser knows nothing of
// what tags or subfield codes mean.
#include <QList>
#include <QString>
#include <QStringView>

struct TmtLine;

// The subfields of a line in reading order. A description may hold any
// number of them, so each is kept as where it stands in the text it was read
// from (the text shared, not copied: a few bytes per subfield, whatever its
// length); its code and value are made when asked for. Lines appended keep
// their own texts.
class TmtSubfields {
public:
    qsizetype size() const { return at_.size(); }
    bool isEmpty() const { return at_.isEmpty(); }
    void clear();
    // Subfield i (0 .. size-1) as a line: its two-character code (shorter at
    // the end of the text) in cmd, its value trimmed in data, no subfields.
    TmtLine operator[](qsizetype i) const;
    // Its code and its value (untrimmed) as views into the text they stand in.
    QStringView Code(qsizetype i) const;
    QStringView Value(qsizetype i) const;
    // The first subfield with the code; -1 when none.
    qsizetype IndexOf(QStringView code) const;
    // The subfields of another line after these.
    void append(const TmtSubfields& more);
    // The parser: the subfields of one more text follow (Begin), each where
    // its separator stands in it, in order (Add).
    void Begin(const QString& text);
    void Add(qsizetype at);

    class const_iterator {
    public:
        const_iterator(const TmtSubfields* s, qsizetype i) : s_(s), i_(i) {}
        TmtLine operator*() const;
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const TmtSubfields* s_;
        qsizetype i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Source {
        QString text;
        qsizetype first;  // the index of its first subfield
        qsizetype base;   // what its subfields' places count from
        bool continues;   // the text of the source before, further on
    };
    // The source of subfield i, and where the subfield's text ends in it.
    const Source& SourceOf(qsizetype i, qsizetype* end) const;
    QList<Source> sources_;
    QList<qint32> at_;  // each subfield's separator in its source, from its base
};

struct TmtLine {
    QString cmd;              // tag without colons ("61", "86"); in a subfield: its two-character code
    QString data;             // the field's own data; in a subfield: its value
    TmtSubfields subfields;   // in reading order; a subfield has none
};
using TmtLines = QList<TmtLine>;

// Parses a text into the line: a tagged text replaces tag, data and
// subfields; an untagged text only appends the subfields it holds.
void ParseMtLine(TmtLine& line, const QString& text);
// Appends an empty line; returns its index.
int AddMtLine(TmtLines& lines);
// The index of the first line with the tag; -1 (and a line in the program
// log) when there is none.
int FindMtTag(const TmtLines& lines, const QString& tag);
// The value of the first subfield with the code; empty when there is none.
QString GetMtSubfield(const TmtLine& line, const QString& code);
bool HasMtSubfield(const TmtLine& line, const QString& code);
// Writes the line and its subfields to the program log.
void LogMtLine(const TmtLine& line);
