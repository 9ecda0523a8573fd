#pragma once
// The line model under the MT940 statement reader: one parsed line holds the
// field tag, the field's own data and the subfields that follow it; a line
// without a tag continues the line before it. The parser knows nothing of
// what tags or subfield codes mean.
#include <QList>
#include <QString>

struct TmtLine {
    QString cmd;              // tag without colons ("61", "86"); in a subfield: its two-character code
    QString data;             // the field's own data; in a subfield: its value
    QList<TmtLine> subfields; // in reading order; a subfield has none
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
