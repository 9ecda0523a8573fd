#pragma once
// Reversible scrambling of stored passwords ("pwd.txt" and module settings):
// three uppercase hexadecimal digits per character, no separators.
#include <QString>

// The scrambling key: 20 lower-case ASCII letters and digits. It is read from
// the first line of DataDir + "/" + ScrambleKeyFileName when that file holds
// a valid key, otherwise the built-in default is used. Files written with one
// key can only be read back with the same key.
extern const char* const ScrambleKeyFileName;
QString ScrambleKey();

// Throws QzError for a character that cannot be stored in three digits
// (a code above about 3970), which could never be read back.
QString ScrambleStr(const QString& text);
// Groups of three digits; a trailing remainder is ignored; a group that is not
// hexadecimal counts as -1 (the result is then meaningless, never an error).
QString UnscrambleStr(const QString& scrambled);
