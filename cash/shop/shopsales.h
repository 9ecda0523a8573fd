#pragma once
// Shop sales into the ERP: one receipt or sales invoice per report row (and
// kind of goods), the goods classification of a report position, a
// contractor from an invoice's buyer, one cash record (KP/KW) and the cash
// report of an account for a date range. Used by the till-report imports.
//
// Every step is logged with LogToFile; the lines a caller's progress memo
// shows too go to `memo` when given. A false result is a refusal of what the
// report holds; an error no later report escapes (BladZatrzymujePrace: the
// company held by another program, a full or failing disk) is never turned
// into one: it is thrown on, with nothing of the routine left in the session.
#include "common/importyplikow.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TAdoQuery;
namespace erp {
class Session;
class Collection;
}

using TShopMemo = std::function<void(const QString&)>;

// "\"" + s + "\"".
QString Cytat(const QString& s);
// An amount as the messages show it: "." and no needless zeros (45, 0.01, 12.5).
QString KwotaTekst(double v);
// An amount read from text: "," taken as ".", no thousands separator; false
// when the text is no number (an empty text included).
bool KwotaZTekstu(const QString& text, double& v);
// A report date as the reports and queries give it ("2025-03-05",
// "2025-03-05 00:00:00", "2025-03-05T00:00:00", "05.03.2025"); false when
// the text is no date.
bool DataZTekstu(const QString& text, QDateTime& v);

// While one exists (an import run), the goods found by EAN and their group
// codes are remembered, so a report's positions are looked up once, not on
// every pass of every document; so are the contractor codes, goods codes
// and warehouses found. Not nested; the goods, contractors and warehouses
// are not expected to change during the run.
class TShopLookupCache {
public:
    TShopLookupCache();
    ~TShopLookupCache();
    TShopLookupCache(const TShopLookupCache&) = delete;
    TShopLookupCache& operator=(const TShopLookupCache&) = delete;
};

// 1 when the position belongs to the document being built, else 0; counts
// unknown EANs in `brakujace` and gives the goods code in `kodTowaru`.
// `loguj` false: an unknown EAN is counted without a line.
int KlasyfikujPozycjeEan(const TShopMemo& memo, TAdoQuery& lookup, const QString& tylkoDlaKodu,
                         const QString& tylkoDlaGrupy, const QString& kod, int& brakujace, QString& kodTowaru,
                         bool loguj = true);

// How many of the report's positions a document of those filters takes
// (nothing logged; positions of unknown EANs count as none).
int PozycjeDokumentu(TAdoQuery& lookup, TAdoQuery& pozycje, const QString& tylkoDlaKodu, const QString& tylkoDlaGrupy);

// The documents of one report row so far: their gross total and the
// rounding their positions may carry. A price kept to four decimals is off
// by up to 0.00005 per unit, so a line's value may be off by that times its
// quantity, plus the 0.01 of rounding the value itself.
struct TSumaRaportu {
    double skumulowane = 0;
    double tolerancja = 0;
};

// One receipt (305000) or sales invoice (302000) from the report row the
// header dataset stands on and the positions that pass the filters. True
// when saved or when no position passed; false when it could not be made
// (then nothing of it stays in the session). The document that `zamyka`
// (the last one of the row with positions) makes the documents' total the
// report's SPRZEDAZ: its last position takes a difference within the
// positions' rounding; a larger one refuses the document. `obiekty`, when
// given, gets the document saved (so that the record of the report can tell
// whether what it booked is still in the ERP).
bool DodajDokumentZeSklepu(const std::shared_ptr<erp::Session>& sesja, TAdoQuery& naglowek, int rodzaj,
                           const QString& platnosc, const QString& uwagi, TAdoQuery& pozycje,
                           const QString& tylkoDlaKodu, const QString& tylkoDlaGrupy, TAdoQuery& lookup,
                           const QString& kodTowaruOdziez, const QString& cenaZaKg, TSumaRaportu& suma,
                           bool zamyka, const TShopMemo& memo, QList<TObiektImportu>* obiekty = nullptr);

// A contractor from an invoice's buyer data; true when added.
bool DodajKntProsty(const std::shared_ptr<erp::Collection>& kontrahenci, const QString& kod, const QString& nazwa,
                    const QString& email, const QString& telefon2, const QString& telefon, const QString& miasto,
                    const QString& kodPocztowy, const QString& nrLokalu, const QString& nrDomu, const QString& ulica,
                    const QString& nip);

// One cash record on the account of that symbol (kierunek 1: KP, else KW),
// saved with the session. False, with the reason logged, when it could not
// be made: an unknown account included (a record without an account is
// never saved). Its party is the contractor of code `kntKod` (the one
// without data when empty), found by the rule of every import through
// `lookup`: a code held only by an inactive contractor refuses the record
// naming it. `obiekty`, when given, gets the record saved.
bool DodajZapisKB(const std::shared_ptr<erp::Session>& sesja, TAdoQuery& lookup, const QString& symbol, int kierunek,
                  double kwota, const QString& opis, const QDateTime& dataDok, const QString& kntKod,
                  const TShopMemo& memo, QList<TObiektImportu>* obiekty = nullptr);

// Makes sure the account has a cash report covering dataOtw..dataZam: true
// when one covers the range already or a new one was saved.
bool DodajRaportKB(const std::shared_ptr<erp::Session>& sesja, const QString& symbol, const QDate& dataOtw,
                   const QDate& dataZam);
