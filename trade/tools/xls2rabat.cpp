#include "trade/tools/xls2rabat.h"
#include "common/zatrzymanie.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/logjednostki.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/orvform.h"
#include "common/podmiotimportu.h"
#include "common/sqlcall.h"
#include "common/writers.h"
#include "platform/db/dberror.h"
#include "platform/db/adodataset.h"
#include "platform/db/filetable.h"
#include "platform/db/jednostkapracy.h"
#include "platform/shell/ui_service.h"
#include "vat_import/xls_cells.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

namespace {

// The contractor a row names by its code, by the one rule of every import
// (common/podmiotimportu.h): its id and no refusal; or, for a code held only
// by an inactive contractor, that contractor's id (a discount or value set
// before is still found as already there) and the refusal naming it; or -1
// for a code nobody holds.
std::pair<int, QString> IdKontrahentaWiersza(TAdoQuery& q, const QString& kod)
{
    const TPodmiotImportu p = SzukajPodmiotuImportu(q, TDanePodmiotu::PoKodzie(kod));
    if (p.Znaleziony())
        return {int(p.Id), QString()};
    if (p.Odmowiony() && p.Nieaktywny > 0)
        return {int(p.Nieaktywny), p.Odmowa};
    return {-1, QString()};
}

// A percent or a fixed price of the sheet as its cell holds it: a Polish
// number (decimal comma or dot, thousands grouped), read exactly to the
// four decimals an amount keeps; QzError naming the text for one that does
// not read or carries more (never rounded into another value).
TCurrency KwotaRabatu(const QString& tekst)
{
    double v = 0;
    if (!TryStrToFloatPl(tekst, v) || !(std::fabs(v) < 9e14))
        throw QzError("'" + tekst + "' nie jest poprawną wartością liczbową", "EConvertError");
    const double s = v * 10000.0;
    if (std::fabs(s - std::round(s)) > 1e-6 + std::fabs(s) * 4e-16)
        throw QzError("'" + tekst + "' ma więcej niż 4 miejsca po przecinku", "EConvertError");
    return static_cast<TCurrency>(std::llround(s));
}

// Which key a discount type writes from which code.
enum class Klucz { Brak, Kontrahent, GrupaKnt, Towar, GrupaTwr };
struct TypRabatu {
    int typ;
    Klucz twr;       // Rab_TwrId
    bool podTyp;     // Rab_PodmiotTyp 1, else null
    Klucz podmiot;   // Rab_PodmiotId
    bool procent;    // the percent is kept (else the price)
};
const TypRabatu kTypy[] = {
    {1, Klucz::Brak, true, Klucz::GrupaKnt, true},       {2, Klucz::Brak, true, Klucz::Kontrahent, true},
    {3, Klucz::GrupaTwr, true, Klucz::GrupaKnt, true},   {4, Klucz::Towar, true, Klucz::GrupaKnt, true},
    {5, Klucz::GrupaTwr, true, Klucz::Kontrahent, true}, {6, Klucz::Towar, true, Klucz::Kontrahent, true},
    {7, Klucz::GrupaTwr, false, Klucz::Brak, true},      {8, Klucz::Towar, false, Klucz::Brak, true},
    {11, Klucz::Towar, false, Klucz::Brak, false},       {12, Klucz::Towar, false, Klucz::GrupaKnt, false},
    {13, Klucz::Towar, true, Klucz::Kontrahent, false},
};

QString NazwaKlucza(Klucz k)
{
    switch (k) {
    case Klucz::Kontrahent:
        return "kontrahenta";
    case Klucz::GrupaKnt:
        return "grupy kontrahentów";
    case Klucz::Towar:
        return "towaru";
    case Klucz::GrupaTwr:
        return "grupy towarów";
    default:
        return QString();
    }
}

}  // namespace

// A grid over the rows read, kept as text.
class TSheetModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& p = QModelIndex()) const override
    {
        return p.isValid() ? 0 : int(header_.size());
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole || i.row() >= rows_.size())
            return QVariant();
        return rows_[i.row()].value(i.column());
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return o == Qt::Horizontal ? QVariant(header_.value(s)) : QVariant(s + 1);
    }
    void SetHeader(const QStringList& h)
    {
        beginResetModel();
        header_ = h;
        rows_.clear();
        endResetModel();
    }
    void Add(const QStringList& r)
    {
        beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size()));
        rows_.append(r);
        endInsertRows();
    }

private:
    QStringList header_;
    QVector<QStringList> rows_;
};

void TXls2RabatEngine::Odrzuc(const QString& powod)
{
    los_ = Los::Odrzucony;
    powod_ = powod;
}

bool TXls2RabatEngine::OdrzucKontrahenta(const QString& odmowa, const QString& koniec)
{
    WriteLog(" " + odmowa + ". " + koniec);
    Odrzuc(odmowa);
    return false;
}

void TXls2RabatEngine::WriteLog(const QString& t)
{
    if (Log)
        Log(t);
    else
        LogToFile(t);
}

TXls2RabatEngine::Wynik TXls2RabatEngine::Importuj(const QString& plik, Rodzaj rodzaj, TAdoQuery& q)
{
    STOPFLAGA = false;
    Rozliczenie.Wyczysc();
    if (ClearLog)
        ClearLog();
    WriteLog("filterindex=" + QString::number(int(rodzaj)));
    const QString arkusz = rodzaj == Rodzaj::Atrybuty ? "[AtrybutyElem$]" : "[Rabaty$]";
    std::unique_ptr<TFileTable> t;
    try {
        t = TFileTable::OpenXls(plik, arkusz, true);
    } catch (...) {
        const QString blad = ExceptionMessage(std::current_exception());
        WriteLog("Błąd otwarcia pliku imporu\n" + blad);
        if (BiezacyBladZatrzymujePrace())
            throw;
        Rozliczenie.NieOdczytano(Quoted(QFileInfo(plik).fileName()), blad);
        return Wynik::Blad;
    }
    const QStringList pola = t->FieldNames();
    WriteLog("liczba pól:" + QString::number(pola.size()));
    if (OnHeader)
        OnHeader(pola);
    const int n = t->RecordCount();
    QStringList odczyt;
    int nr = 0;
    // A first column the reader had to name itself: the header row is not
    // one the sheet really has, its first row is passed over.
    const bool bezNaglowka = !pola.isEmpty() && pola.first() == "F1";
    if (n > 0 && bezNaglowka && t->Next(odczyt))
        ++nr;
    // The row of the sheet a data row is, counted from the sheet's first.
    const int przesuniecie = bezNaglowka ? 0 : 1;
    // The sheet is read whole before anything is written: a contradiction
    // between its rows is found before either row is written.
    QList<QPair<int, QStringList>> wiersze;
    while (t->Next(odczyt)) {
        for (QString& s : odczyt)
            s = s.trimmed();
        while (odczyt.size() < 10)
            odczyt << QString();
        wiersze.append(qMakePair(++nr, std::move(odczyt)));
    }
    const QHash<int, QString> sprzeczne =
        rodzaj == Rodzaj::Atrybuty ? SprzeczneWartosci(wiersze, przesuniecie, q) : QHash<int, QString>();
    // What a row is, in the account's words; made only for a row the
    // account names (refused, already there, or in a batch that failed).
    auto opisWiersza = [rodzaj](const QStringList& k) {
        return rodzaj == Rodzaj::Rabaty ? "rabat typu " + k[1] + " (Lp " + k[0] + ")"
                                        : "atrybut " + k[1] + " towaru " + k[2] + " (Lp " + k[0] + ")";
    };
    // Rows written in the open batch: their cells (shared with `wiersze`,
    // which outlives the batch) and their row of the sheet.
    QList<QPair<QStringList, int>> czekajace;
    // Those of them that replaced a discount (a row before, a run before): what it held.
    struct TZmiana {
        QString co, jak;
        int wiersz;
    };
    QList<TZmiana> zmiany;
    if (SetProgressMax)
        SetProgressMax(n);
    // The rows are written in batches, one transaction each (a commit per
    // row cost most of the run): a batch ends after kBatchRows rows or
    // kBatchMs of work, and at a stop or the end. The log lines of a batch are
    // written once it committed, so the log never calls taken a row that a
    // kill or a failed commit left out of the database.
    constexpr int kBatchRows = 500;
    constexpr qint64 kBatchMs = 200;
    TAdoConnection* baza = q.Connection();
    std::optional<TLogJednostki> logPartii;
    std::optional<TJednostkaPracy> jednostkaPartii;
    QElapsedTimer czasPartii;
    int wPartii = 0;
    auto zatwierdz = [&]() -> bool {
        if (!logPartii)
            return true;
        try {
            if (jednostkaPartii)
                jednostkaPartii->Zatwierdz();
        } catch (...) {
            const QString blad = ExceptionMessage(std::current_exception());
            jednostkaPartii.reset();
            logPartii.reset();  // its lines are written as rolled back
            WriteLog("Nie udało się zapisać w bazie ostatnich wierszy. Opis błędu: " + Quoted(blad));
            if (BiezacyBladZatrzymujePrace())
                throw;
            for (const auto& [komorki, wiersz] : czekajace)
                Rozliczenie.Odrzucono(opisWiersza(komorki), blad, wiersz);
            czekajace.clear();
            zmiany.clear();
            return false;
        }
        jednostkaPartii.reset();
        logPartii->Zatwierdz();
        logPartii.reset();
        Rozliczenie.Zaksiegowano(int(czekajace.size()));
        czekajace.clear();
        for (const TZmiana& z : std::as_const(zmiany))
            Rozliczenie.Zmieniono(z.co, z.jak, z.wiersz);
        zmiany.clear();
        return true;
    };
    auto wycofaj = [&]() {
        if (!logPartii)
            return;
        jednostkaPartii.reset();
        logPartii.reset();
    };
    try {
        for (const auto& [nrWiersza, c] : std::as_const(wiersze)) {
            nr = nrWiersza;
            if (!logPartii) {
                logPartii.emplace();
                if (baza)
                    jednostkaPartii.emplace(*baza);
                czasPartii.start();
                wPartii = 0;
            }
            try {
                if (OnRow)
                    OnRow(c);
                const int wiersz = nr + przesuniecie;
                if (c[0].isEmpty()) {
                    WriteLog("    skipping: \"" + QString::number(nr) + " \"");
                } else {
                    Rozliczenie.Przeczytano();
                    if (rodzaj == Rodzaj::Rabaty) {
                        try {
                            const TCurrency procent = c[6].isEmpty() ? 0 : KwotaRabatu(c[6]);
                            const TCurrency cena = c[7].isEmpty() ? 0 : KwotaRabatu(c[7]);
                            bool ok = false;
                            const int typ = c[1].toInt(&ok);
                            if (!ok)
                                throw QzError("'" + c[1] + "' nie jest poprawną liczbą całkowitą", "EConvertError");
                            ImportujRabat(q, typ, c[2], c[3], c[4], c[5], procent, cena, c[8], c[9]);
                        } catch (...) {
                            if (BiezacyBladZatrzymujePrace())
                                throw;
                            WriteLog("  błąd konwersji rabatu lub stałej ceny (" + Quoted(c[6]) + "/" + Quoted(c[7]) +
                                     "). Nie dodano rabatu!");
                            Odrzuc("błąd konwersji rabatu lub stałej ceny (" + Quoted(c[6]) + "/" + Quoted(c[7]) + ")");
                        }
                    } else if (const auto sp = sprzeczne.constFind(nr); sp != sprzeczne.cend()) {
                        WriteLog(" sprzeczne wartości atrybutu " + Quoted(c[1]) + " towaru " + Quoted(c[2]) +
                                 " w arkuszu. NIE dodano wartości atrybutu.");
                        Odrzuc(*sp);
                    } else {
                        ImportujAtrybut(q, c[1], c[2], c[3], c[4]);
                    }
                    if (los_ == Los::Zapisany) {
                        czekajace << qMakePair(c, wiersz);
                        if (!zmiana_.isEmpty())
                            zmiany.append({opisWiersza(c), zmiana_, wiersz});
                    }
                    else if (los_ == Los::JuzByl)
                        Rozliczenie.JuzByl(opisWiersza(c), powod_, wiersz);
                    else
                        Rozliczenie.Odrzucono(opisWiersza(c), powod_, wiersz);
                }
                if (SetProgress)
                    SetProgress(nr);
                if (ProcessEvents)
                    ProcessEvents();
                if (STOPFLAGA) {
                    // The rows before the stop stay imported.
                    if (!zatwierdz())
                        return Wynik::Blad;
                    WriteLog(TekstPrzerwania());
                    Rozliczenie.Przerwano();
                    return Wynik::Przerwano;
                }
            } catch (...) {
                if (BiezacyBladZatrzymujePrace())
                    throw;
                WriteLog("Nie udało się zaimportować rekordu do Optimy. Opis błędu: " + Quoted(ExceptionMessage(std::current_exception())));
            }
            if (++wPartii >= kBatchRows || czasPartii.elapsed() >= kBatchMs) {
                if (!zatwierdz())
                    return Wynik::Blad;
            }
        }
    } catch (...) {
        wycofaj();
        throw;
    }
    if (!zatwierdz())
        return Wynik::Blad;
    return Wynik::Zakonczono;
}

QHash<int, QString> TXls2RabatEngine::SprzeczneWartosci(const QList<QPair<int, QStringList>>& wiersze,
                                                      int przesuniecie, TAdoQuery& q)
{
    // Rows that set one value (an attribute of goods, or of goods for one
    // contractor, as the write would find them) are grouped; a value is
    // compared as the ERP compares its texts (letter case aside). Codes the
    // ERP does not know are left to the row's own refusal.
    QHash<QString, int> atrybuty, towary, kontrahenci;
    auto id = [&](QHash<QString, int>& znane, const QString& kod, const std::function<int()>& szukaj) {
        const QString k = kod.toUpper();
        auto it = znane.constFind(k);
        if (it == znane.cend())
            it = znane.insert(k, kod.isEmpty() ? -1 : szukaj());
        return *it;
    };
    struct Wartosc {
        int wiersz;  // of the sheet
        int nr;      // the data row's number
        QString tekst;
    };
    QMap<std::tuple<int, int, int>, QList<Wartosc>> grupy;
    for (const auto& wpis : wiersze) {
        const int nr = wpis.first;
        const QStringList& c = wpis.second;  // a reference the look-ups below may capture
        if (c[0].isEmpty())
            continue;
        const int dea = id(atrybuty, c[1], [&] { return SzukajDefAtrybutu(q, c[1], 1) ? q.AsInteger("DeA_DeAId") : -1; });
        const int twr = id(towary, c[2], [&] { return SzukajTowaruPoKodzie(q, c[2]) ? q.AsInteger("Twr_TwrId") : -1; });
        if (dea < 0 || twr < 0)
            continue;
        const int knt = id(kontrahenci, c[3], [&] { return IdKontrahentaWiersza(q, c[3]).first; });
        // A contractor the ERP does not know sets no value (its row is
        // refused): it is not the goods' own value. One held only by an
        // inactive contractor is that contractor's value (a row set before
        // is already there).
        if (knt < 0 && !c[3].isEmpty())
            continue;
        grupy[{dea, twr, knt}].append({nr + przesuniecie, nr, c[4]});
    }
    QHash<int, QString> sprzeczne;
    for (const QList<Wartosc>& g : std::as_const(grupy)) {
        bool rozne = false;
        for (const Wartosc& w : g)
            rozne = rozne || w.tekst.compare(g.first().tekst, Qt::CaseInsensitive) != 0;
        if (!rozne)
            continue;
        QStringList opis;
        for (const Wartosc& w : g)
            opis << Quoted(w.tekst) + " (wiersz " + QString::number(w.wiersz) + ")";
        const QString powod = "arkusz podaje różne wartości tego atrybutu towaru: " + opis.join(", ") +
                              " - nie zapisano żadnej z nich";
        for (const Wartosc& w : g)
            sprzeczne.insert(w.nr, powod);
    }
    return sprzeczne;
}

TAdoQuery& TXls2RabatEngine::ZapytanieRabatu(TZapytanie& z, TAdoQuery& q)
{
    if (!z.q || z.q->Connection() != q.Connection()) {
        z.q = std::make_shared<TAdoQuery>(q.Connection());
        static const char* const kNazwy[kParametrow] = {"typ",   "twrid", "podtyp", "podid",  "rabat",    "cena",
                                                        "waluta", "opis",  "rabid",  "cenanb", "rabisklep"};
        for (int i = 0; i < kParametrow; ++i)
            z.h[i] = z.q->ParamHandle(QString::fromLatin1(kNazwy[i]));
    }
    return *z.q;
}

bool TXls2RabatEngine::ImportujRabat(TAdoQuery& q, int typ, const QString& kntKod, const QString& gruKnt,
                                     const QString& twrKod, const QString& twgKod, TCurrency procent, TCurrency cena,
                                     const QString& waluta, const QString& opis)
{
    {
        // The row's line in one string; the numbers are written into room on
        // the stack (as a cell of the file table writes a number), not made
        // into a string each.
        char liczby[3][400];
        const QLatin1StringView typTekst(liczby[0], std::to_chars(liczby[0], liczby[0] + 400, typ).ptr - liczby[0]);
        const QLatin1StringView procentTekst(liczby[1], FileTableNumberChars(double(procent) / 10000.0, liczby[1]));
        const QLatin1StringView cenaTekst(liczby[2], FileTableNumberChars(double(cena) / 10000.0, liczby[2]));
        // Its length is known, so it is written in place: appending a
        // character at a time was a call and a check of room for each.
        const QStringView teksty[] = {kntKod, gruKnt, twrKod, twgKod};
        const QStringView reszta[] = {waluta, opis};
        constexpr QStringView poczatek = u" importuję: ";
        qsizetype dl = poczatek.size() + typTekst.size() + procentTekst.size() + cenaTekst.size() + 9 * 2 + 8;
        for (QStringView t : teksty)
            dl += t.size();
        for (QStringView t : reszta)
            dl += t.size();
        QString linia(dl, Qt::Uninitialized);
        QChar* o = linia.data();
        auto kopiuj = [&o](auto tekst) {
            for (auto ch : tekst)
                *o++ = QChar(ch);
        };
        kopiuj(poczatek);
        bool pierwsze = true;
        auto pole = [&](auto tekst) {
            if (!std::exchange(pierwsze, false))
                *o++ = u'/';
            *o++ = u'"';
            kopiuj(tekst);
            *o++ = u'"';
        };
        pole(typTekst);
        for (QStringView t : teksty)
            pole(t);
        pole(procentTekst);
        pole(cenaTekst);
        for (QStringView t : reszta)
            pole(t);
        Q_ASSERT(o == linia.constData() + linia.size());
        WriteLog(linia);
    }
    static const QString nieDodano = QStringLiteral(")\nNie dodano rabatu!");
    los_ = Los::Odrzucony;
    powod_.clear();
    zmiana_.clear();
    TAdoQuery* ostatnie = &q;  // the query whose text a failure names
    try {
        int knt = -1, gru = -1, twr = -1, twg = -1;
        QString odmowaKnt;  // the contractor's code is held only by an inactive one
        if (!kntKod.isEmpty()) {
            std::tie(knt, odmowaKnt) = IdKontrahentaWiersza(q, kntKod);
            if (knt < 0) {
                WriteLog("brak kontrahenta! (Kod:" + kntKod + nieDodano);
                Odrzuc("brak kontrahenta " + Quoted(kntKod));
                return false;
            }
        }
        if (!gruKnt.isEmpty()) {
            if (!SzukajGrupyKnt(q, gruKnt)) {
                WriteLog("brak grupy kontrahentów! (Kod:" + gruKnt + nieDodano);
                Odrzuc("brak grupy kontrahentów " + Quoted(gruKnt));
                return false;
            }
            gru = q.AsInteger("Gru_GruID");
        }
        if (!twrKod.isEmpty()) {
            twr = IdTowaruPoKodzie(q, twrKod);
            if (twr < 0) {
                WriteLog("brak towaru! (Kod:" + twrKod + nieDodano);
                Odrzuc("brak towaru " + Quoted(twrKod));
                return false;
            }
        }
        if (!twgKod.isEmpty()) {
            if (!SzukajGrupyTowaru(q, twgKod)) {
                WriteLog("brak towaru! (Kod:" + twgKod + nieDodano);
                Odrzuc("brak grupy towarów " + Quoted(twgKod));
                return false;
            }
            twg = q.AsInteger("TwG_GIDNumer");
        }
        const TypRabatu* def = nullptr;
        for (const TypRabatu& d : kTypy)
            if (d.typ == typ)
                def = &d;
        if (!def) {
            WriteLog("nieznany typ rabatu! (Kod:" + QString::number(typ) + nieDodano);
            Odrzuc("nieznany typ rabatu " + QString::number(typ));
            return false;
        }
        auto id = [&](Klucz k) -> int {
            switch (k) {
            case Klucz::Kontrahent:
                return knt;
            case Klucz::GrupaKnt:
                return gru;
            case Klucz::Towar:
                return twr;
            case Klucz::GrupaTwr:
                return twg;
            default:
                return -1;
            }
        };
        // A key the type needs but the row leaves empty would give a
        // discount for the id -1, which no contractor or goods has.
        for (Klucz k : {def->twr, def->podmiot})
            if (k != Klucz::Brak && id(k) < 0) {
                WriteLog("brak kodu " + NazwaKlucza(k) + " wymaganego przez typ rabatu! (Kod:" +
                         QString::number(typ) + nieDodano);
                Odrzuc("brak kodu " + NazwaKlucza(k) + " wymaganego przez typ rabatu " + QString::number(typ));
                return false;
            }
        const QVariant null(QMetaType::fromType<int>());
        const QVariant twrId = def->twr == Klucz::Brak ? null : QVariant(id(def->twr));
        const QVariant podTyp = def->podTyp ? QVariant(1) : null;
        const QVariant podId = def->podmiot == Klucz::Brak ? null : QVariant(id(def->podmiot));
        const double rabat = def->procent ? double(procent) / 10000.0 : 0.0;
        const double stala = def->procent ? 0.0 : double(cena) / 10000.0;

        // Keys without a value are compared as "no value", so importing the
        // same sheet again updates its discounts instead of adding them twice.
        auto warunek = [](const QString& kol, const QString& par, const QVariant& v) {
            return v.isNull() ? kol + " is null" : kol + "=:" + par;
        };
        // The check's text for each combination of empty keys is made once.
        thread_local QString teksty[8];
        QString& tekst = teksty[(twrId.isNull() ? 1 : 0) | (podTyp.isNull() ? 2 : 0) | (podId.isNull() ? 4 : 0)];
        if (tekst.isEmpty())
            tekst = " select Rab_RabId, Rab_Rabat, Rab_Cena, Rab_Waluta, Rab_Opis from CDN.Rabaty where Rab_Typ=:typ  and " + warunek("Rab_TwrId", "twrid", twrId) +
                    " and " + warunek("Rab_PodmiotTyp", "podtyp", podTyp) + " and " +
                    warunek("Rab_PodmiotId", "podid", podId) + " ";
        TAdoQuery& s = ZapytanieRabatu(sprawdz_, q);
        const int* hs = sprawdz_.h;
        ostatnie = &s;
        s.Close();
        s.SetSQL(tekst);
        s.SetParamAt(hs[Typ], typ);
        if (!twrId.isNull())
            s.SetParamAt(hs[TwrId], twrId);
        if (!podTyp.isNull())
            s.SetParamAt(hs[PodTyp], podTyp);
        if (!podId.isNull())
            s.SetParamAt(hs[PodId], podId);
        s.Open();
        int wiersze = 0;
        TAdoQuery& z = ZapytanieRabatu(zapisz_, q);
        const int* hz = zapisz_.h;
        if (!s.IsEmpty()) {
            static const QString kRabId = QStringLiteral("Rab_RabId");
            const int rabId = s.AsInteger(kRabId);
            const double bylRabat = s.AsFloat("Rab_Rabat"), bylaCena = s.AsFloat("Rab_Cena");
            const QString bylaWaluta = s.AsString("Rab_Waluta");
            // The discount as the row has it already: nothing to write.
            const bool takiSam = std::llround(bylRabat * 10000.0) == std::llround(rabat * 10000.0) &&
                                 std::llround(bylaCena * 10000.0) == std::llround(stala * 10000.0) &&
                                 bylaWaluta == waluta && s.AsString("Rab_Opis") == opis;
            s.Close();
            if (takiSam) {
                WriteLog("rabat już jest taki sam - pomijam");
                los_ = Los::JuzByl;
                powod_ = "rabat o tych samych warunkach jest już w Optimie";
                return true;
            }
            if (!odmowaKnt.isEmpty())
                return OdrzucKontrahenta(odmowaKnt, "Nie dodano rabatu!");
            ostatnie = &z;
            z.SetSQL(QStringLiteral(" update CDN.Rabaty set Rab_Rabat=:rabat,  Rab_Cena=:cena,Rab_Waluta=:waluta,"
                                    "Rab_Opis=:opis  where Rab_RabId=:rabid"));
            z.SetParamAt(hz[Rabat], rabat);
            z.SetParamAt(hz[Cena], stala);
            z.SetParamAt(hz[Waluta], waluta);
            z.SetParamAt(hz[Opis], opis);
            z.SetParamAt(hz[RabId], rabId);
            wiersze = z.ExecSQL();
            // Written, and what the discount held before is gone: the account says so.
            if (wiersze != 0)
                zmiana_ = "zastąpił rabat [" + QString::number(rabId) + "]: rabat " +
                          QString::number(bylRabat, 'f', 2) + "%, cena " + QString::number(bylaCena, 'f', 2) +
                          (bylaWaluta.isEmpty() ? QString() : " " + bylaWaluta);
        } else {
            s.Close();
            if (!odmowaKnt.isEmpty())
                return OdrzucKontrahenta(odmowaKnt, "Nie dodano rabatu!");
            ostatnie = &z;
            z.SetSQL(QStringLiteral(" insert into CDN.Rabaty(Rab_Typ ,Rab_TypCenyNB,Rab_TwrId,Rab_PodmiotTyp, "
                                    "Rab_PodmiotId,Rab_Rabat,Rab_Cena,Rab_Waluta,Rab_RabatISklep,Rab_Opis) values(:typ,"
                                    ":cenanb,:twrid,:podtyp,:podid,:rabat,:cena,:waluta,:rabisklep,:opis)"));
            z.SetParamAt(hz[Typ], typ);
            z.SetParamAt(hz[CenaNB], 1);
            z.SetParamAt(hz[TwrId], twrId);
            z.SetParamAt(hz[PodTyp], podTyp);
            z.SetParamAt(hz[PodId], podId);
            z.SetParamAt(hz[Rabat], rabat);
            z.SetParamAt(hz[Cena], stala);
            z.SetParamAt(hz[Waluta], waluta);
            z.SetParamAt(hz[RabISklep], 0);
            z.SetParamAt(hz[Opis], opis);
            wiersze = z.ExecSQL();
        }
        if (wiersze == 0) {
            WriteLog("NIE dodano rabatu.");
            Odrzuc("rabat nie został zapisany");
        } else {
            los_ = Los::Zapisany;
        }
        return true;
    } catch (...) {
        const QString blad = ExceptionMessage(std::current_exception());
        WriteLog("Błąd dodawania rabatu:" + Quoted(blad) + " SQL:" + ostatnie->SQL());
        if (BiezacyBladZatrzymujePrace())
            throw;
        Odrzuc(blad);
        return false;
    }
}

bool TXls2RabatEngine::ImportujAtrybut(TAdoQuery& q, const QString& atrKod, const QString& twrKod,
                                       const QString& kntKod, const QString& wartosc)
{
    WriteLog(" importuję: " + Quoted(atrKod) + "/" + Quoted(twrKod) + "/" + Quoted(kntKod) + "/" + Quoted(wartosc));
    const QString koniec = ". NIE dodano wartości atrybutu.";
    los_ = Los::Odrzucony;
    powod_.clear();
    zmiana_.clear();
    try {
        // An empty attribute or goods code finds nothing: a value is never
        // stored for the definition or goods -1.
        if (atrKod.isEmpty() || !SzukajDefAtrybutu(q, atrKod, 1)) {
            WriteLog(" brak atrybutu " + Quoted(atrKod) + koniec);
            Odrzuc("brak atrybutu " + Quoted(atrKod));
            return false;
        }
        const int dea = q.AsInteger("DeA_DeAId");
        if (twrKod.isEmpty() || !SzukajTowaruPoKodzie(q, twrKod)) {
            WriteLog(" brak towaru " + Quoted(twrKod) + koniec);
            Odrzuc("brak towaru " + Quoted(twrKod));
            return false;
        }
        const int twr = q.AsInteger("Twr_TwrId");
        int knt = -1;
        QString odmowaKnt;  // the contractor's code is held only by an inactive one
        if (!kntKod.isEmpty()) {
            // A contractor's own value for a contractor the company does not
            // have is no value of the goods for everyone: it is refused,
            // never written over the goods' own value.
            std::tie(knt, odmowaKnt) = IdKontrahentaWiersza(q, kntKod);
            if (knt < 0) {
                WriteLog(" brak kontrahenta " + Quoted(kntKod) + koniec);
                Odrzuc("brak kontrahenta " + Quoted(kntKod));
                return false;
            }
        }
        // The value the goods (for that contractor) hold already: nothing to write.
        const bool jest = knt > 0 ? OpenSql(q, {" select TKA_TKAId from CDN.TwrKntAtrybuty join CDN.TwrAtrybuty on"
                                                " TwA_TwAId = TKA_TwAId where TwA_DeAId=:dea and TwA_TwrId=:twr and"
                                                " TwA_Zalezny=1 and TKA_PodmiotTyp=1 and TKA_PodmiotId=:knt and"
                                                " TKA_WartoscTxt=:w"},
                                            {{"dea", dea}, {"twr", twr}, {"knt", knt}, {"w", wartosc}})
                                  : OpenSql(q, {" select TwA_TwAId from CDN.TwrAtrybuty where TwA_DeAId=:dea and"
                                                " TwA_TwrId=:twr and TwA_Zalezny=0 and TwA_WartoscTxt=:w"},
                                            {{"dea", dea}, {"twr", twr}, {"w", wartosc}});
        if (jest) {
            WriteLog("wartość atrybutu już jest taka sama - pomijam");
            los_ = Los::JuzByl;
            powod_ = "ta sama wartość atrybutu jest już w Optimie";
            return true;
        }
        if (!odmowaKnt.isEmpty())
            return OdrzucKontrahenta(odmowaKnt, "NIE dodano wartości atrybutu.");
        // Another value the row replaces: the account names it.
        const bool ma = knt > 0 ? OpenSql(q, {" select TKA_WartoscTxt as W from CDN.TwrKntAtrybuty join CDN.TwrAtrybuty"
                                              " on TwA_TwAId = TKA_TwAId where TwA_DeAId=:dea and TwA_TwrId=:twr and"
                                              " TwA_Zalezny=1 and TKA_PodmiotTyp=1 and TKA_PodmiotId=:knt"},
                                          {{"dea", dea}, {"twr", twr}, {"knt", knt}})
                                : OpenSql(q, {" select TwA_WartoscTxt as W from CDN.TwrAtrybuty where TwA_DeAId=:dea"
                                              " and TwA_TwrId=:twr and TwA_Zalezny=0"},
                                          {{"dea", dea}, {"twr", twr}});
        const QString byla = ma ? q.AsString("W") : QString();
        q.Close();
        if (!UstawAtrybutTowaru(q, dea, wartosc, twr, knt)) {
            WriteLog("NIE dodano wartości atrybutu.");
            Odrzuc("wartość atrybutu nie została zapisana");
            return false;
        }
        los_ = Los::Zapisany;
        if (ma)
            zmiana_ = "zastąpił wartość atrybutu " + Quoted(byla);
        return true;
    } catch (...) {
        const QString blad = ExceptionMessage(std::current_exception());
        WriteLog("Błąd dodawania wartości atrybutu:" + Quoted(blad) + " SQL:" + q.SQL());
        if (BiezacyBladZatrzymujePrace())
            throw;
        Odrzuc(blad);
        return false;
    }
}

// ---------------------------------------------------------------------------
QString TFrmXLS2Rabat::Filtr()
{
    return "Pliki XLS z rabatami (*.xls);;Pliki XLS z atrybutami (*.xls)";
}

TFrmXLS2Rabat::TFrmXLS2Rabat(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmXLS2Rabat");
    setWindowTitle("Import Rabatów lub Atrybutów z plików XLS");
    setFixedSize(900, 620);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 8, 620, 190);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringList{
        "Program akceptuje pliki .xls po wybraniu filtru typu (rabaty lub atrybuty)",
        "w oknie dialogowym po kliknięciu na \"Importuj\".",
        "Pliki muszą być zgodne z poniższymi wytycznymi:",
        "",
        "Dla rabatów:",
        "  Arkusz nazwany \"Rabaty\", musi zawierać w nagłówku kolejno pola:",
        "  Lp, TypRabatu, KodKontrahenta, GrupaKontrahentow, KodTowaru,",
        "  GrupaTowarow, RabatuProcent, StalaCena, Waluta, Opis",
        "",
        "Dla atrybutów:",
        "  Arkusz nazwany \"AtrybutyElem\", musi zawierać w nagłówku kolejno pola:",
        "  Lp, KodAtrybutu, KodTowaru, KodKontrahenta, Wartosc"}.join('\n'));

    Button2 = new QPushButton("Importuj", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(648, 8, 115, 40);
    Button2->setAutoDefault(false);
    Button1 = new QPushButton("Przerwij", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(777, 8, 115, 40);
    Button1->setAutoDefault(false);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setGeometry(8, 206, 884, 200);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    model_ = new TSheetModel(DBGrid1);
    DBGrid1->setModel(model_);

    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName("Memo2");
    Memo2->setGeometry(8, 414, 884, 170);
    Memo2->setReadOnly(true);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);

    pg = new QProgressBar(this);
    pg->setObjectName("pg");
    pg->setGeometry(8, 592, 884, 18);
    pg->setRange(0, 1);
    pg->setValue(0);

    engine_.Log = [this](const QString& t) { WriteLog(t); };
    engine_.ClearLog = [this] { Memo2->clear(); };
    engine_.OnHeader = [this](const QStringList& h) {
        model_->SetHeader(h);
        for (int i = 0; i < h.size(); ++i)
            DBGrid1->setColumnWidth(i, 110);
    };
    engine_.OnRow = [this](const QStringList& r) { model_->Add(r); };
    engine_.SetProgressMax = [this](int n) { pg->setRange(0, qMax(n, 1)); };
    engine_.SetProgress = [this](int k) { pg->setValue(qMin(k, pg->maximum())); };
    engine_.ProcessEvents = [] { YieldMessages(); };

    PrzyciskImportu(

        Button2, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },

        [this](const QString& l) { WriteLog(l); }, [this] { Button2Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TFrmXLS2Rabat::~TFrmXLS2Rabat() = default;

void TFrmXLS2Rabat::WriteLog(const QString& text)
{
    LogToFile(text);
    Memo2->appendPlainText(text);
}

void TFrmXLS2Rabat::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrmXLS2Rabat::FormShow()
{
    DopiszWersjeDoTytulu(this);
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError&) {
    }
}

void TFrmXLS2Rabat::Button2Click()
{
    if (running_ || !DM)
        return;
    engine_.STOPFLAGA = false;
    int filtr = 1;
    const QString plik = Ui().OpenFileFiltered(this, "Import pliku XLS z rabatami do Comarch Optima", DataDir, Filtr(),
                                               &filtr);
    if (plik.isEmpty())
        return;
    running_ = true;
    Button2->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto log = [this](const QString& l) { WriteLog(l); };
    engine_.Rozliczenie.Wyczysc();
    const bool bezBledu = PrzebiegImportu(
        this, engine_.Rozliczenie,
        [&] {
            engine_.Importuj(plik, filtr == 2 ? TXls2RabatEngine::Rodzaj::Atrybuty : TXls2RabatEngine::Rodzaj::Rabaty,
                             DM->AQ);
        },
        log);
    QApplication::restoreOverrideCursor();
    Button2->setEnabled(true);
    running_ = false;
    // The end box says "Przetwarzanie zakończone." only when every row was
    // booked or found there; otherwise it names what was refused.
    if (bezBledu)
        ZakonczImport(this, engine_.Rozliczenie, log);
}

void TFrmXLS2Rabat::Button1Click()
{
    engine_.STOPFLAGA = true;
}
