#pragma once
// Reading of EDI++ exchange files ("EPP", exported by Subiekt GT and by the
// fuel-station system PetroRetail/Lotos): the header check, the selection of
// the wanted documents (pass 1) and their splitting into records of fields
// (pass 2). No database and no window: the importer writes the records.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

// Which program wrote the file; the two differ in the kinds they accept and
// in what pass 1 logs (the rest of the differences are the importer's).
enum class TEppProfil { SubiektGT, Lotos };

// One record of a selected document: its header (fields from the document
// kind on, numbered from 1) or one of its content (VAT-rate) lines (fields
// from the rate symbol on). The fields are kept in one text with their ends,
// so a big file's records do not cost a string object per field.
class TEppRekord {
public:
    bool Naglowek = false;
    int Count() const { return int(konce_.size()); }
    // Field n (from 1); empty when the record has fewer fields.
    QString Pole(int n) const;
    QStringList Pola() const;
    void Dodaj(QStringView pole);
    // Room for the fields of a line of `znaki` characters (no growth steps).
    void Rezerwuj(qsizetype znaki, int pola)
    {
        tekst_.reserve(znaki);
        konce_.reserve(pola);
    }
    // "Dane:[" + each field followed by "^" + "]", as the log shows a record.
    QString Dane() const;

private:
    QString tekst_;
    QList<int> konce_;
};

class TEppCzytnik {
public:
    // `typRejestru`: 1 purchase, 2 sales, anything else none (no document matches).
    TEppCzytnik(TEppProfil profil, int typRejestru, bool bezParagonow = false);

    std::function<void(const QString&)> Log;       // a line for the program log and the window's memo
    std::function<void(const QString&)> Memo;      // a line for the window's memo only
    std::function<void(int, int)> Postep;          // position, maximum
    std::function<void()> Pump;                    // pending window events
    std::function<bool()> Stop;                    // the stop button was pressed

    // The document kind text: "FZ"/"FS" (Subiekt GT), "PZ"/"FS" (Lotos), "<nic>".
    const QString& Rodzaj() const { return rodzaj_; }
    // Whether a header's kind field (quotes removed) is one the import takes.
    bool Przyjety(const QString& kind) const;

    // The file's text as lines: a byte-order mark selects UTF-8 or UTF-16,
    // otherwise the code page field of the info record ("852": CP852, else
    // Windows-1250). Lines end with CR LF, LF or CR.
    static QStringList Dekoduj(const QByteArray& bytes);
    // The same read from a device in pieces of `kawalek` bytes, so that the
    // file's bytes are never held whole beside its text.
    static QStringList Dekoduj(QIODevice& in, int kawalek = 1 << 20);
    // The header check (the info record joined back into line 2). False,
    // with the message logged, when the file is refused.
    bool SprawdzNaglowek(QStringList& lista);
    // Pass 1: the wanted documents' joined headers ("[NAGLOWEK]," + record)
    // and content lines, in file order. The lines are let go of as they are
    // passed (hand the list over with std::move), so a big file's text is
    // not held twice.
    QStringList Przebieg1(QStringList lista);
    // Pass 2: the lines of pass 1 as records of fields (let go of the same way).
    QList<TEppRekord> Przebieg2(QStringList lista2);

private:
    bool Stopped() const { return Stop && Stop(); }
    void L(const QString& s) const
    {
        if (Log)
            Log(s);
    }
    TEppProfil profil_;
    bool bezParagonow_;
    QString rodzaj_;
};

// Whether field n (from 1) of a document header is a name, an address or a
// description (the contractor's code and names, city, post code, street,
// the category, place, people, remarks, payment and country names): a NUL
// there is cut and the document counted as changed. Every other field is a
// number, date, amount, kind, tax id or flag, where a NUL refuses the
// document; so is every field of a VAT-rate line.
bool PoleTekstoweNaglowkaEpp(int n);

// The texts of the header check.
namespace EppLog {
QString BrakNaglowka();  // "Brak nagłówka pliku EPP."
QString BladSpojnosci(); // "Błąd spójności nagłówka pliku EPP."
}  // namespace EppLog
