/*
 * Scrambles text by adding a key character's code to each character code and writing each sum as
 * three hex digits, and undoes it. Both directions read the key file again on every call, so a
 * text reads back only while the same key is in place.
 */
#include "core/scramble.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"

#include <QFile>

const char* const ScrambleKeyFileName = "qz_klucz.cfg";

namespace {

// Every installation so far has scrambled its files with this key.
constexpr char kDefaultKey[] = "q7z3k9m1x5w8r2t6p4n0";
// Twenty characters plus the terminating NUL.
static_assert(sizeof(kDefaultKey) == 21);

bool IsValidKey(const QString& k)
{
    if (k.size() != 20)
        return false;
    for (QChar c : k)
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

// Offset added to the character at position p (from 1): the code of key
// character p mod 20, none at the multiples of 20.
int KeyOffset(const QString& key, qsizetype p)
{
    const qsizetype m = p % 20;
    return m == 0 ? 0 : key[m - 1].unicode();
}

}  // namespace

QString ScrambleKey()
{
    QFile f(DataDir + "/" + ScrambleKeyFileName);
    // An empty DataDir or a missing file gives the default quietly; a file that cannot be opened
    // or holds no valid key is logged.
    if (!DataDir.isEmpty() && f.exists()) {
        if (f.open(QIODevice::ReadOnly)) {
            const QString k = QString::fromUtf8(f.readLine()).trimmed();
            if (IsValidKey(k))
                return k;
        }
        LogToFile(QString("Nieprawidłowy klucz w pliku \"%1\" - użyto klucza domyślnego").arg(ScrambleKeyFileName));
    }
    return QString::fromLatin1(kDefaultKey);
}

QString ScrambleStr(const QString& text)
{
    if (text.isEmpty())
        return QString();
    const QString key = ScrambleKey();
    QString out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Example with a key starting with 'a' (0x61): "A" (0x41) at position 1 gives 0xA2,
        // written "0A2".
        const int v = text[i].unicode() + KeyOffset(key, i + 1);
        // Three hex digits hold at most 0xFFF, so a larger sum could not be read back.
        if (v > 0xFFF)
            throw QzError(QString("Nie można zapisać hasła: znak na pozycji %1 jest spoza obsługiwanego zakresu").arg(i + 1));
        out += QString::number(v, 16).toUpper().rightJustified(3, u'0');
    }
    return out;
}

QString UnscrambleStr(const QString& scrambled)
{
    if (scrambled.isEmpty())
        return QString();
    const QString key = ScrambleKey();
    // Example: 7 digits give 2 characters; the last digit is dropped.
    const qsizetype groups = scrambled.size() / 3;
    QString out;
    out.reserve(groups);
    for (qsizetype g = 0; g < groups; ++g) {
        int v = 0;
        // A digit that is not hexadecimal sets v to -1 and ends the group early.
        for (qsizetype k = g * 3; k < g * 3 + 3 && v >= 0; ++k) {
            const char16_t c = scrambled[k].unicode();
            const int d = (c >= u'0' && c <= u'9') ? c - u'0'
                        : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                        : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                                                   : -1;
            v = d < 0 ? -1 : v * 16 + d;
        }
        // The double modulo maps a negative difference, such as one from a bad group, into
        // 0..65535 instead of failing.
        const int code = ((v - KeyOffset(key, g + 1)) % 65536 + 65536) % 65536;
        out += QChar(static_cast<char16_t>(code));
    }
    return out;
}
