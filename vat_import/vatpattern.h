#pragma once
// What every VAT register importer shares and does not need a window for:
// the register taken from the ERP list filter, the payment-form map kept in
// "qz_plat.cfg", the words for purchase kinds and VAT statuses, the rules by
// which an importer renews its ERP session and what it does after a document
// fails, and the log lines they write.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// Register kind and code found in the ERP list filter.
struct TRejestrZFiltra {
    int Typ = 0;          // 1 purchase, 2 sales, 0 unknown
    QString Kod;          // empty when the filter names no register
};
TRejestrZFiltra UstawRejestrZFiltra(const QString& filtr);
// The same read with case: the phrases "VaN_Typ = 1 " / "VaN_Typ = 2 " and
// "VaN_Rejestr = '" only as the ERP writes them (a filter typed in another
// case names no register). `Fraza` tells whether the register phrase was there.
struct TRejestrZFiltraCS : TRejestrZFiltra {
    bool Fraza = false;
};
TRejestrZFiltraCS UstawRejestrZFiltraCS(const QString& filtr);

// The payment-form map: source payment name -> ERP payment form name.
class TMapaPlatnosci {
public:
    using Row = QPair<QString, QString>;

    static QList<Row> DomyslneWiersze();        // "gotówka=gotówka", "przelew=przelew"
    static QList<Row> DomyslneWierszeVatR();    // payment numbers 1..7 of a VAT_R line

    explicit TMapaPlatnosci(QList<Row> rows = DomyslneWiersze()) : rows_(std::move(rows)) {}

    const QList<Row>& Rows() const { return rows_; }
    void SetRows(QList<Row> rows) { rows_ = std::move(rows); }

    // Reads the file's lines ("name=value"): they come first, in the file's
    // order, followed by the rows this map had that the file lacks (the
    // window's own rows stay available when another importer wrote the file
    // without them). The file's rows become the base Save compares with. A
    // file that cannot be read leaves the rows as they are. Returns whether
    // it was read.
    bool Load(const QString& path);
    // Writes the map into the file, merging: the file as it is now keeps every
    // row this map does not name, rows of the base (as loaded) that were
    // deleted here are dropped, and this map's rows replace or join the file's.
    // One file serves many importers; none of them may wipe what the others
    // wrote. An empty map writes nothing. `blad`, when given, receives why
    // the file could not be written.
    bool Save(const QString& path, QString* blad = nullptr) const;
    // The rows the file had when this map was loaded (see Save).
    const QList<Row>& Base() const { return base_; }
    void SetBase(QList<Row> base) { base_ = std::move(base); }
    // The rows of a map file; false when it cannot be read.
    static bool ReadRows(const QString& path, QList<Row>& rows);
    static QString DefaultPath();  // DataDir + "/qz_plat.cfg"

    // The ERP payment form for a source name (case ignored). When no row has
    // that name, `logLine` receives the warning and the first row is used;
    // an empty map gives an empty name.
    QString FormaDla(const QString& zrodlowa, const std::function<void(const QString&)>& logLine) const;

private:
    QList<Row> rows_;
    QList<Row> base_;
};

// Purchase kind and VAT status of a rate line from the source's words.
struct TRodzajIFlaga {
    int RodzajZakupu = 0;   // 0: not set
    int Flaga = 2;
};
// `prefixRodzaj`/`prefixFlaga` are the indents some importers put before the warnings.
TRodzajIFlaga UstawRodzajIFlageVat(const QString& rodzaj, const QString& status,
                                   const std::function<void(const QString&)>& logLine,
                                   const QString& prefixRodzaj = QString(), const QString& prefixFlaga = QString());

// A VAT rate line's rate and status as every importer reads them from its
// source: a number in percent with or without "%", blanks around it, a
// decimal comma or dot ("23", " 23 ", "23%", "23.0", "23,00", "0"), the
// words "zw" (exempt), "np" (not subject) and "oo" (reverse charge, no VAT on
// the seller's side: not subject), and a reduced rate with its letters
// ("ZA 8", "za5%"). Letters in any case.
struct TStawkaIFlaga {
    double Stawka = 0;  // percent
    int Flaga = 2;      // 1 exempt, 2 taxed, 3 reduced, 4 not subject
};
// False for any other text (an empty one, "23x", "-1", a rate above 100).
bool TryCzytajStawkeVat(const QString& tekst, TStawkaIFlaga& wynik);
// The same; a text it does not know throws QzError naming the value, so the
// document fails instead of being booked at a rate the source does not give.
TStawkaIFlaga CzytajStawkeVat(const QString& tekst);
QString BladStawkiVat(const QString& tekst);  // "Błąd: nieznana stawka VAT \"...\""

// A rate word carries its own status ("zw" exempt, "np" and "oo" not
// subject): the flag a source gives beside it (read from its status word)
// must be the same, else the line would be booked taxed at 0 % or under
// another status. Empty when it is (or the rate is a number or unknown),
// else the reason in Polish naming the status the rate requires.
QString SprzecznyStatusStawki(const QString& stawka, int flaga);

// The flag field of a VAT_R rate group: "0", "2" and "3" taxed (2), "1"
// exempt, "4" not subject, blanks around allowed. Throws QzError naming the
// value for anything else.
int CzytajFlageVatR(const QString& tekst);

// The last guard before an entry is saved: a rate line whose rate
// contradicts its amounts (a negative rate, VAT on a 0 % or exempt or not
// subject line, a flag outside 1-4). Empty when the line is sound, else the
// reason in Polish.
QString SprzecznaStawka(int flaga, double stawka, double vat);

// When an importer renews its session before a document.
enum class TRegulaOdnowy {
    Co16Przejsc,         // a pass counter above 15 is reset and renews (every 16th pass)
    IndeksCo10,          // the 0-based record index is a multiple of 10 (first included)
    IndeksCo20,          // the 0-based record index is a multiple of 20 (first included)
    LicznikPonad10,      // a run-wide counter exceeds 10
};

class TOdnowaSesji {
public:
    explicit TOdnowaSesji(TRegulaOdnowy r) : regula_(r) {}
    void Reset() { licznik_ = 0; }
    // Called once per pass (document) with its 0-based index; true when the
    // session is to be saved and renewed before this document.
    bool CzyOdnowic(int indeks);

private:
    TRegulaOdnowy regula_;
    int licznik_ = 0;
};

// What an importer does after a document failed.
enum class TPoBledzie {
    NoweKolekcje,        // collections of entries and contractors created anew
    OdnowSesje,          // a new session
    StopPrzyBledziePolaczenia,  // stop on a connection error, else a new session
};

namespace VatLog {
QString Przerwano();   // "Przerwano przetwarzanie na żądanie użytkownika."
QString Zakonczono();  // "Przetwarzanie zakończone."
QString NieUdaloSie(const QString& numer, const QString& opis, const QString& wciecie = QString());
QString BrakKontrahenta(const QString& prefiks, const QString& nip, bool wciecie = true);
QString DodanoKontrahenta(const QString& nazwa, const QString& prefiks, const QString& nip, const QString& kod);
QString BladKontrahenta(const QString& nazwa, const QString& prefiks, const QString& nip, const QString& kod,
                        const QString& opis);
QString Zdublowany(const QString& rejestr, const QString& nip, const QString& numer);
}  // namespace VatLog
