/*
 * Shared helpers that need no window. They read the register kind and code from an ERP list
 * filter, load and merge-save the "name=value" payment map file, and turn source words and rate
 * texts into purchase kinds, VAT rates and flags. They also check a rate line against its status
 * and amounts, decide when an importer renews its session, and build the log lines importers
 * write. TMapaPlatnosci keeps two lists: the rows in use and the base as last loaded. Save
 * compares the two to drop rows deleted here while keeping rows other importers added to the same
 * file.
 */
#include "vat_import/vatpattern.h"
#include "common/zatrzymanie.h"
#include "platform/shell/window_registry.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "core/outsidefile.h"

#include <cmath>

#include <QFile>
#include <QSaveFile>

TRejestrZFiltra UstawRejestrZFiltra(const QString& filtr)
{
    TRejestrZFiltra r;
    const QString lower = filtr.toLower();
    // The filter is lowercased for the search, and "2" is checked before "1", so a filter that
    // contains both yields sales (2).
    if (lower.contains("van_typ = 2"))
        r.Typ = 2;
    else if (lower.contains("van_typ = 1"))
        r.Typ = 1;
    const QString phrase = "van_rejestr = '";
    const int at = lower.indexOf(phrase);
    if (at >= 0) {
        // The code is cut from the original filter, so its case is kept, and only the next 99
        // characters are searched. For "VaN_Rejestr = 'SPRZ' AND ...", after begins "SPRZ' AND"
        // and the code is "SPRZ". With no closing quote in that window the code stays empty.
        const QString after = filtr.mid(at + phrase.size(), 99);
        const int quote = after.indexOf('\'');
        if (quote >= 0)
            r.Kod = after.left(quote);
    }
    return r;
}

TRejestrZFiltraCS UstawRejestrZFiltraCS(const QString& filtr)
{
    TRejestrZFiltraCS r;
    // Here "1" is checked before "2", the reverse of UstawRejestrZFiltra, and the trailing blank
    // is part of each phrase.
    if (filtr.contains(QStringLiteral("VaN_Typ = 1 ")))
        r.Typ = 1;
    else if (filtr.contains(QStringLiteral("VaN_Typ = 2 ")))
        r.Typ = 2;
    const QString phrase = QStringLiteral("VaN_Rejestr = ");
    const int at = filtr.indexOf(phrase);
    if (at >= 0) {
        r.Fraza = true;
        // The code starts after the phrase and its opening apostrophe.
        const QString after = filtr.mid(at + phrase.size() + 1, 99);
        const int quote = after.indexOf('\'');
        // Without a closing quote the code is everything read after the phrase, up to 99
        // characters. Fraza is true even when the code comes out empty.
        r.Kod = quote >= 0 ? after.left(quote) : after;
    }
    return r;
}

QList<TMapaPlatnosci::Row> TMapaPlatnosci::DomyslneWiersze()
{
    return {{"gotówka", "gotówka"}, {"przelew", "przelew"}};
}

QList<TMapaPlatnosci::Row> TMapaPlatnosci::DomyslneWierszeVatR()
{
    return {{"1", "gotówka"}, {"2", "czek"}, {"3", "przelew"}, {"4", "kredyt"},
            {"5", "inne"},    {"6", "karta"}, {"7", "kompensata"}};
}

QString TMapaPlatnosci::DefaultPath()
{
    return DataDir + "/qz_plat.cfg";
}

namespace {
int IndeksKlucza(const QList<TMapaPlatnosci::Row>& rows, const QString& key)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].first.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
}  // namespace

bool TMapaPlatnosci::ReadRows(const QString& path, QList<Row>& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QList<Row> rows;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Lines may end in "\r\n" or "\n", and empty lines are skipped. The split is at the first "=",
    // so "a=b=c" gives key "a" and value "b=c", and a line without "=" gives an empty value.
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QString text = QString::fromUtf8(line);
        const int eq = text.indexOf('=');
        rows.append(eq < 0 ? Row{text, QString()} : Row{text.left(eq), text.mid(eq + 1)});
    }
    // out is only assigned after the file has been opened, so a failed read leaves the caller's
    // list untouched.
    out = rows;
    return true;
}

bool TMapaPlatnosci::Load(const QString& path)
{
    QList<Row> rows;
    if (!ReadRows(path, rows))
        return false;
    // For example, a file with "gotówka=kasa" and default rows gotówka/przelew gives the rows
    // gotówka=kasa and przelew=przelew, with the base set to just gotówka=kasa.
    base_ = rows;
    for (const Row& own : rows_)
        if (IndeksKlucza(rows, own.first) < 0)
            rows.append(own);
    rows_ = rows;
    return true;
}

bool TMapaPlatnosci::Save(const QString& path, QString* blad) const
{
    // Returns false without setting blad, so callers cannot tell this case from a failed write by
    // the message.
    if (rows_.isEmpty())
        return false;
    QList<Row> merged;
    // The file is read again at save time, so rows another importer wrote since this map was
    // loaded survive.
    if (!ReadRows(path, merged))
        merged.clear();
    for (const Row& old : base_)
        if (IndeksKlucza(rows_, old.first) < 0) {
            const int i = IndeksKlucza(merged, old.first);
            if (i >= 0)
                merged.removeAt(i);
        }
    for (const Row& r : rows_) {
        const int i = IndeksKlucza(merged, r.first);
        if (i >= 0)
            merged[i] = r;
        else
            merged.append(r);
    }
    // QSaveFile replaces the file only at commit, so a failed write leaves the old file in place.
    // Rows are written with "\r\n" endings.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (blad)
            *blad = FileErrorText(f);
        return false;
    }
    for (const Row& r : merged)
        f.write((r.first + "=" + r.second).toUtf8() + "\r\n");
    if (f.commit())
        return true;
    if (blad)
        *blad = FileErrorText(f);
    return false;
}

QString TMapaPlatnosci::FormaDla(const QString& zrodlowa, const std::function<void(const QString&)>& logLine) const
{
    for (const Row& r : rows_)
        if (r.first.compare(zrodlowa, Qt::CaseInsensitive) == 0)
            return r.second;
    if (logLine)
        logLine("Nie znaleziono odpowiedniej nazwy płatności w Optimie dla źródłowej płatnosci o nazwie \"" +
                zrodlowa + "\"");
    // An unknown name falls back to the value of the first row. For example, with the default
    // rows, "karta" logs the warning and gives "gotówka".
    return rows_.isEmpty() ? QString() : rows_.first().second;
}

TRodzajIFlaga UstawRodzajIFlageVat(const QString& rodzaj, const QString& status,
                                   const std::function<void(const QString&)>& logLine, const QString& prefixRodzaj,
                                   const QString& prefixFlaga)
{
    TRodzajIFlaga r;
    static const QList<QPair<QString, int>> rodzaje = {
        {"towary", 1}, {"usługi", 4}, {"środki transportu", 5}, {"nieruchomości", 6}, {"paliwo", 7}};
    static const QList<QPair<QString, int>> flagi = {
        {"opodatkowana", 2}, {"zwolniona", 1}, {"zaniżona", 3}, {"nie podlega", 4}};
    // The kind is lowercased before comparing, but the status below is compared exactly as given,
    // case included. An unrecognized word leaves its field at the default: kind 0, flag 2.
    const QString kind = rodzaj.toLower();
    bool found = false;
    for (const auto& [word, value] : rodzaje)
        if (kind == word) {
            r.RodzajZakupu = value;
            found = true;
        }
    if (!found && logLine)
        logLine(prefixRodzaj + "Nie rozpoznano rodzaju zakupu/sprzedaży: \"" + rodzaj + "\"");
    found = false;
    for (const auto& [word, value] : flagi)
        if (status == word) {
            r.Flaga = value;
            found = true;
        }
    if (!found && logLine)
        logLine(prefixFlaga + "Nie rozpoznano statusu VAT: \"" + status + "\"");
    return r;
}

namespace {

// "23", "23%", "23 %", "23,00", "23.0": a rate in percent from 0 to 100.
bool LiczbaStawki(QString t, double& v)
{
    t = t.trimmed();
    // The blanks inside "23 %" are trimmed only after the sign is cut, so both "23%" and "23 %"
    // parse.
    if (t.endsWith(u'%'))
        t.chop(1);
    t = t.trimmed();
    if (t.isEmpty() || t.startsWith(u'-') || t.startsWith(u'+'))
        return false;
    // The parsed number must be finite and between 0 and 100, inclusive.
    if (!TryStrToFloatPl(t, v) || !std::isfinite(v) || v < 0 || v > 100)
        return false;
    return true;
}

}  // namespace

bool TryCzytajStawkeVat(const QString& tekst, TStawkaIFlaga& wynik)
{
    const QString t = tekst.trimmed().toLower();
    TStawkaIFlaga r;
    // "zw", "np" and "oo" must match the whole text and leave the rate at 0. "zw 5" is not a
    // number, so it is refused.
    if (t == QLatin1String("zw")) {
        r.Flaga = 1;
    } else if (t == QLatin1String("np") || t == QLatin1String("oo")) {
        r.Flaga = 4;
    } else if (t.startsWith(QLatin1String("za"))) {
        r.Flaga = 3;
        // The rest after the letters is parsed like a plain rate. "ZA 8%" becomes "za 8%", then "
        // 8%", giving rate 8 and flag 3.
        if (!LiczbaStawki(t.mid(2), r.Stawka))
            return false;
    } else if (!LiczbaStawki(t, r.Stawka)) {
        return false;
    }
    // wynik is written only on success; a refused text leaves the caller's value as it was.
    wynik = r;
    return true;
}

QString BladStawkiVat(const QString& tekst)
{
    return "Błąd: nieznana stawka VAT \"" + tekst + "\"";
}

TStawkaIFlaga CzytajStawkeVat(const QString& tekst)
{
    TStawkaIFlaga r;
    if (!TryCzytajStawkeVat(tekst, r))
        throw QzError(BladStawkiVat(tekst), "EVatRateError");
    return r;
}

int CzytajFlageVatR(const QString& tekst)
{
    const QString t = tekst.trimmed();
    if (t == u"1")
        return 1;
    if (t == u"4")
        return 4;
    // "0", "2" and "3" all mean taxed (2); the reduced flag 3 is never returned from this field.
    if (t == u"0" || t == u"2" || t == u"3")
        return 2;
    throw QzError("Błąd: nieznana flaga stawki VAT \"" + tekst + "\"", "EVatRateError");
}

QString SprzecznyStatusStawki(const QString& stawka, int flaga)
{
    TStawkaIFlaga sf;
    // Numbers and "za" rates (flags 2 and 3) and unreadable texts give no conflict. For example,
    // "zw" with flag 2 gives "stawka "zw" wymaga statusu "zwolniona"".
    if (!TryCzytajStawkeVat(stawka, sf) || (sf.Flaga != 1 && sf.Flaga != 4) || flaga == sf.Flaga)
        return QString();
    return "stawka \"" + stawka + "\" wymaga statusu \"" +
           (sf.Flaga == 1 ? QStringLiteral("zwolniona") : QStringLiteral("nie podlega")) + "\"";
}

QString SprzecznaStawka(int flaga, double stawka, double vat)
{
    if (flaga < 1 || flaga > 4)
        return "nieznana flaga stawki VAT " + QString::number(flaga);
    if (!std::isfinite(stawka) || stawka < 0 || stawka > 100)
        return "stawka VAT " + FloatToStr(stawka, FmtDot) + " jest niemożliwa";
    // VAT counts from 0.005 in magnitude, which rounds to a cent at two decimals. For example,
    // flag 2, rate 0 and VAT 1.50 give a message; so does flag 3 at rate 0 with VAT.
    if (std::abs(vat) >= 0.005 && (flaga == 1 || flaga == 4 || stawka == 0))
        return "VAT " + FloatToStr(vat, FmtDot) + " przy stawce " + FloatToStr(stawka, FmtDot) + " z flagą " +
               QString::number(flaga);
    return QString();
}

bool TOdnowaSesji::CzyOdnowic(int indeks)
{
    switch (regula_) {
    case TRegulaOdnowy::Co16Przejsc:
        // The counter rises on every call, so the 16th call is the first to return true and resets
        // it. The next true comes 16 calls later.
        if (++licznik_ > 15) {
            licznik_ = 0;
            return true;
        }
        return false;
    case TRegulaOdnowy::IndeksCo10:
        // Index 0 gives true, so the first document already triggers a renewal.
        return indeks % 10 == 0;
    case TRegulaOdnowy::IndeksCo20:
        return indeks % 20 == 0;
    case TRegulaOdnowy::LicznikPonad10:
        // The 11th call is the first true; after the reset, every further 11th call is true.
        if (++licznik_ > 10) {
            licznik_ = 0;
            return true;
        }
        return false;
    }
    return false;
}

namespace VatLog {
QString Przerwano()
{
    // The text comes from TekstPrzerwania, so the stop message matches the one used outside the
    // VAT importers.
    return TekstPrzerwania();
}
QString Zakonczono()
{
    return "Przetwarzanie zakończone.";
}
QString NieUdaloSie(const QString& numer, const QString& opis, const QString& wciecie)
{
    return wciecie + "Nie udało się dodać zapisu do R.Vat \"" + numer + "\". Opis: \"" + opis + "\"";
}
QString BrakKontrahenta(const QString& prefiks, const QString& nip, bool wciecie)
{
    return QString(wciecie ? "  " : "") + "Brak w Optimie kontrahenta  (nip: " + prefiks + " " + nip + ")";
}
QString DodanoKontrahenta(const QString& nazwa, const QString& prefiks, const QString& nip, const QString& kod)
{
    return "Dodano kontrahenta \"" + nazwa + "\" (nip: " + prefiks + " " + nip + ") Kod: \"" + kod + "\"";
}
QString BladKontrahenta(const QString& nazwa, const QString& prefiks, const QString& nip, const QString& kod,
                        const QString& opis)
{
    return "Błąd przy dodawaniu kontrahenta \"" + nazwa + "\" (nip: " + prefiks + " " + nip + ") Kod: \"" + kod +
           "\"" + " opis błędu: \"" + opis + "\"";
}
QString Zdublowany(const QString& rejestr, const QString& nip, const QString& numer)
{
    return "Pominięto zdublowany zapis:" + rejestr + ", " + nip + ", \"" + numer + "\"";
}
}  // namespace VatLog
