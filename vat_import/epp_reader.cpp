#include "vat_import/epp_reader.h"

#include "core/codepages.h"
#include "core/globals.h"
#include "core/textutils.h"

#include <QIODevice>
#include <QStringDecoder>
#include <utility>

QString TEppRekord::Pole(int n) const
{
    if (n < 1 || n > konce_.size())
        return QString();
    const int start = n == 1 ? 0 : konce_[n - 2];
    return tekst_.mid(start, konce_[n - 1] - start);
}

QStringList TEppRekord::Pola() const
{
    QStringList f;
    f.reserve(konce_.size());
    for (int i = 1; i <= konce_.size(); ++i)
        f << Pole(i);
    return f;
}

void TEppRekord::Dodaj(QStringView pole)
{
    tekst_ += pole;
    konce_ << int(tekst_.size());
}

QString TEppRekord::Dane() const
{
    // Every header is logged so: built in one piece from the record's own
    // text, not from a string made for each field and each "^".
    QString s;
    s.reserve(tekst_.size() + konce_.size() + 7);
    s += u"Dane:[";
    int start = 0;
    for (const int koniec : konce_) {
        s += QStringView(tekst_).sliced(start, koniec - start);
        s += u'^';
        start = koniec;
    }
    s += u']';
    return s;
}

namespace EppLog {
QString BrakNaglowka()
{
    return "Brak nagłówka pliku EPP.";
}
QString BladSpojnosci()
{
    return "Błąd spójności nagłówka pliku EPP.";
}
}  // namespace EppLog

TEppCzytnik::TEppCzytnik(TEppProfil profil, int typRejestru, bool bezParagonow)
    : profil_(profil), bezParagonow_(bezParagonow)
{
    if (typRejestru == 1)
        rodzaj_ = profil == TEppProfil::Lotos ? "PZ" : "FZ";
    else if (typRejestru == 2)
        rodzaj_ = "FS";
    else
        rodzaj_ = "<nic>";
}

bool TEppCzytnik::Przyjety(const QString& kind) const
{
    if (kind == rodzaj_ || kind == "K" + rodzaj_)
        return true;
    if (profil_ == TEppProfil::Lotos)
        return kind == rodzaj_ + "P" || (!bezParagonow_ && kind == "PA");
    return false;
}

namespace {

// Calls `line` with each line of an 8-bit text (CR LF, LF or CR ends a line;
// a last line end adds no empty line).
template <typename F>
void EachRawLine(QByteArrayView data, F line)
{
    qsizetype start = 0;
    const qsizetype n = data.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && data[end] != '\n' && data[end] != '\r')
            ++end;
        if (!line(data.sliced(start, end - start)))
            return;
        if (end < n && data[end] == '\r' && end + 1 < n && data[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

QStringList SplitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        lines << text.mid(start, end - start);
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

// The code page the info record declares: 2 (CP852) for "852", else 1.
int DeclaredPage(const QByteArray& bytes)
{
    QList<QByteArray> head;
    EachRawLine(bytes, [&head](QByteArrayView l) {
        head << l.toByteArray();
        return head.size() < 6;
    });
    if (head.size() < 2 || head[0] != "[INFO]")
        return 1;
    QByteArray info = head[1];
    for (int k = 2; k < head.size() && k < 5 && head[k] != "[NAGLOWEK]"; ++k)
        info += head[k];
    SplitDelimited(QString::fromLatin1(info), ",", SplitFields);
    return SplitFields[3] == "852" ? 2 : 1;
}

}  // namespace

QStringList TEppCzytnik::Dekoduj(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return SplitTextLines(QString::fromUtf8(QByteArrayView(bytes).sliced(3)));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString text = d.decode(QByteArrayView(bytes).sliced(2));
        return SplitTextLines(text);
    }
    SplitFields.Clear();
    const int page = DeclaredPage(bytes);
    QStringList lines;
    QString line;
    EachRawLine(bytes, [&](QByteArrayView l) {
        // A string of its own size (the reused buffer keeps the capacity
        // of the longest line, and every line stored would keep it too).
        DecodeCodePage(l, page, line);
        lines << QStringView(line).toString();
        return true;
    });
    return lines;
}

QStringList TEppCzytnik::Dekoduj(QIODevice& in, int kawalek)
{
    const QByteArray head = in.peek(65536);
    if (head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return Dekoduj(in.readAll());
    SplitFields.Clear();
    const int page = DeclaredPage(head);
    QStringList lines;
    QString line;
    auto decode = [&](QByteArrayView l) {
        // A string of its own size (the reused buffer keeps the capacity
        // of the longest line, and every line stored would keep it too).
        DecodeCodePage(l, page, line);
        lines << QStringView(line).toString();
        return true;
    };
    QByteArray carry;
    for (;;) {
        const QByteArray chunk = in.read(qMax(kawalek, 1));
        if (chunk.isEmpty())
            break;
        // Up to the last LF: a CR before it cannot be the first half of a
        // CR LF that the next piece completes. Only the new piece is searched:
        // the carried bytes hold no LF, and searching them again for every
        // piece made a long line in small pieces cost its length squared.
        const qsizetype lf = chunk.lastIndexOf('\n');
        carry += chunk;
        if (lf < 0)
            continue;
        const qsizetype cut = carry.size() - chunk.size() + lf;
        EachRawLine(QByteArrayView(carry).first(cut + 1), decode);
        carry.remove(0, cut + 1);
    }
    EachRawLine(carry, decode);
    return lines;
}

bool TEppCzytnik::SprawdzNaglowek(QStringList& lista)
{
    if (lista.isEmpty() || lista[0] != "[INFO]") {
        L(EppLog::BrakNaglowka());
        return false;
    }
    // The info record may be broken over at most four physical lines.
    for (int k = 0; k < 3 && lista.size() >= 3 && lista[2] != "[NAGLOWEK]"; ++k) {
        lista[1] += lista[2];
        lista.removeAt(2);
    }
    if (lista.size() < 3 || lista[2] != "[NAGLOWEK]") {
        L(EppLog::BladSpojnosci());
        return false;
    }
    SplitFields.Clear();
    const int n = SplitDelimited(lista[1], ",", SplitFields);
    if (n < 24) {
        L("Błąd w nagłówku pliku EPP. (Wykryto tylko " + LiczbaPoPolsku(n, "pole", "pola", "pól") + " zamiast 24)");
        return false;
    }
    static const QStringList wersje = {"1.05", "1.05.1", "1.05.3", "1.05.4"};
    if (!wersje.contains(SplitFields[1])) {
        L("Nieznana wersja (" + SplitFields[1] + ") nagłówka pliku EPP. Wymagana aktualizacja modułu QZ.");
        return false;
    }
    if (SplitFields[2] == "0") {
        L("Format pliku EPP nie jest przeznaczony dla biura rachunkowego. Import do rejestru VAT niemożliwy.");
        return false;
    }
    L(SplitFields[3] == "852" ? "Kodowanie pliku EPP: CP852." : "Kodowanie pliku EPP: CP1250.");
    return true;
}

QStringList TEppCzytnik::Przebieg1(QStringList lista)
{
    const bool lotos = profil_ == TEppProfil::Lotos;
    L("Czyszczę plik ze zbędnych znaków końca wiersza...");
    const int n = int(lista.size());
    if (Postep)
        Postep(0, n);
    L("Kod dokumentu: " + rodzaj_);
    int zwolnione = 0;  // lines before this one are let go of
    auto tick = [&](int i) {
        if (i % 10 == 0) {
            for (; zwolnione < i - 1; ++zwolnione)
                lista[zwolnione] = QString();
            if (Postep)
                Postep(i, n);
            if (Pump)
                Pump();
        }
    };
    const QString q4 = "\"" + rodzaj_ + "\"";
    const QString q5k = "\"K" + rodzaj_ + "\"";
    const QString q5p = "\"" + rodzaj_ + "P\"";
    const QString qpa = "\"PA\"";
    QStringList wynik;
    int i = 2;
    while (i < n) {
        tick(i);
        if (lista[i] == "[NAGLOWEK]" && i + 1 < n) {
            const QString& h = lista[i + 1];
            if (lotos)
                L("s2[1-4]=[" + h.left(4) + "]");
            if (h == "\"KONTRAHENCI\"") {
                L("koniec1");
                if (!lotos && Memo)
                    Memo("koniec1");
                break;
            }
            const QStringView h4 = QStringView(h).left(4);
            const QStringView h5 = QStringView(h).left(5);
            const bool wziety = lotos ? (h4 == q4 || (!bezParagonow_ && h4 == qpa) || h5 == q5p || h5 == q5k)
                                      : (h4 == q4 || h5 == q5k);
            if (wziety) {
                if (lotos)
                    L("    jest:[" + h.left(4) + "]");
                // The header record may be broken over several lines (a quoted
                // name with a line break): joined until it has its fields.
                QString naglowek = "[NAGLOWEK],";
                int j = i + 1;
                for (;;) {
                    naglowek += lista[j];
                    ++j;
                    if (SplitDelimited(naglowek, ",", SplitFields) >= 62 || j >= n || lista[j].isEmpty())
                        break;
                }
                naglowek.squeeze();  // kept: no room left over from the appends
                wynik << naglowek;
                if (!lotos)
                    L(naglowek);
                ++j;  // the empty line that closes the header section
                bool stop = false;
                while (j < n) {
                    if (j % 10 == 0) {
                        tick(j);
                        if (Stopped()) {
                            stop = true;
                            break;
                        }
                    }
                    const QString& c = lista[j];
                    if (!lotos)
                        L("#Z#:" + c);
                    if (c == "[NAGLOWEK]") {
                        if (!lotos) {
                            L("NAG!");
                            if (Memo)
                                Memo("NAG!");
                        }
                        break;
                    }
                    ++j;
                    if (c.isEmpty())
                        break;
                    if (c != "[ZAWARTOSC]")
                        wynik << c;
                }
                i = j;
                if (stop || Stopped())
                    break;
                continue;
            }
        }
        ++i;
        if (Stopped())
            break;
    }
    return wynik;
}

QList<TEppRekord> TEppCzytnik::Przebieg2(QStringList lista2)
{
    L("Czyszczę plik ze zbędnych cudzysłowów...");
    QList<TEppRekord> rekordy;
    rekordy.reserve(lista2.size());
    const int m = int(lista2.size());
    for (int y = 0; y < m; ++y) {
        const QString line = std::exchange(lista2[y], QString());
        TEppRekord r;
        r.Naglowek = line.startsWith("[NAGLOWEK],");
        const int n = SplitDelimited(line, ",", SplitFields);
        const int first = r.Naglowek ? 2 : 1;
        qsizetype znaki = 0;
        for (int k = first; k <= n; ++k) {
            QString& f = SplitFields[k];
            if (f.contains(u'"'))
                f.remove(u'"');
            znaki += f.size();
        }
        r.Rezerwuj(znaki, n);
        for (int k = first; k <= n; ++k)
            r.Dodaj(SplitFields[k]);
        rekordy << std::move(r);
        if (y % 2 == 0 && Postep)
            Postep(y, m);
    }
    return rekordy;
}

bool PoleTekstoweNaglowkaEpp(int n)
{
    // 12 the contractor's code, 13 short name, 14 full name, 15 city, 16 post
    // code, 17 street; 19, 20 the category and its subtitle; 21 place of
    // issue; 32 the discount's name; 34 the payment form's name; 42, 43 the
    // issuer and the receiver; 44 the basis of issue; 49 remarks; 50 comment;
    // 51 subtitle; 56, 58 the card and credit payments' names; 60 the
    // contractor's country. The import finds its contractor by the tax id and
    // the payment by its map, so none of these names another record.
    switch (n) {
    case 12: case 13: case 14: case 15: case 16: case 17: case 19: case 20: case 21: case 32: case 34:
    case 42: case 43: case 44: case 49: case 50: case 51: case 56: case 58: case 60:
        return true;
    default:
        return false;
    }
}
