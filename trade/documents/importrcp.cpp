/*
 * Turns a time-clock swipe file into ERP documents, one per card and run of rows, with one
 * position per day of work time. Button1Click reads the window's settings and starts Importuj.
 * ImportujPlik resets the per-run state. WczytajIPolicz loads the file into the clds2 table, sorts
 * it and pairs each entry (operation 0) with its exit (16), using either the same-day quarter-hour
 * rule or the windowed rule capped at the norm. It then writes the pairs back with their source
 * line numbers. PetlaDokumentow calls Dokument for each document and opens a new session every ten
 * documents. UtworzDokumentyPZ fills a TDniKarty with callbacks that DokumentDni uses to skip days
 * already registered, build and save the document, and account for every row in Rozliczenie.
 */
#include "trade/documents/importrcp.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/filldataset.h"
#include "common/lookups.h"
#include "common/podmiotimportu.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "trade/documents/importcontrols.h"
#include "common/memtablemodel.h"
#include "trade/documents/tekstplik.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QTimeEdit>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const QString& PoleWiersza(const QStringList& r, int i)
{
    // An index past the end returns the static empty string, so short rows read as empty fields.
    // The static outlives every caller, so returning a reference to it is valid.
    static const QString pusty;
    return i < r.size() ? r.at(i) : pusty;
}

int LiczbaPola(const QStringList& r, int i, bool* ok)
{
    // The field is trimmed first, so " 7 " reads as 7. An empty or non-numeric field sets *ok to
    // false.
    return PoleWiersza(r, i).trimmed().toInt(ok);
}

// The swipe's moment; invalid when a field is no number or no date.
QDateTime Chwila(const QStringList& r)
{
    bool ok[6];
    const int v[6] = {LiczbaPola(r, RcpRok, &ok[0]),    LiczbaPola(r, RcpMiesiac, &ok[1]),
                      LiczbaPola(r, RcpDzien, &ok[2]),  LiczbaPola(r, RcpGodzina, &ok[3]),
                      LiczbaPola(r, RcpMinuta, &ok[4]), LiczbaPola(r, RcpSekunda, &ok[5])};
    // All six fields must parse. The QDate and QTime checks then reject values such as month 13 or
    // hour 24.
    for (bool b : ok)
        if (!b)
            return QDateTime();
    const QDate d(v[0], v[1], v[2]);
    const QTime t(v[3], v[4], v[5]);
    return d.isValid() && t.isValid() ? QDateTime(d, t) : QDateTime();
}

int Operacja(const QStringList& r)
{
    bool ok = false;
    const int op = LiczbaPola(r, RcpOperacja, &ok);
    // -1 marks an unreadable code. It never equals 0 or 16, so such a row never pairs.
    return ok ? op : -1;
}

void Usun(TOdbicia& rows, const QVector<char>& usuniete)
{
    // Kept rows slide forward in their order and the tail is cut off. usuniete is indexed like
    // rows and must be at least as long.
    int w = 0;
    for (int i = 0; i < rows.size(); ++i)
        if (!usuniete[i]) {
            if (w != i)
                rows[w] = std::move(rows[i]);
            ++w;
        }
    rows.resize(w);
}

void UstawCzas(QStringList& r, const QString& czas)
{
    // Short rows are padded with empty fields so the time lands in the RcpCzas column.
    while (r.size() <= RcpCzas)
        r << QString();
    r[RcpCzas] = czas;
}

}  // namespace

void SortujOdbicia(TOdbicia& rows)
{
    // Keys are computed once per row. Order is by trimmed card (case-insensitive), then year,
    // month, day, hour, minute and operation. An unreadable number becomes LLONG_MIN and sorts
    // first. Seconds are not part of the key.
    struct Klucz {
        QString karta;
        qint64 liczby[6];
    };
    QVector<Klucz> k(rows.size());
    const int pola[6] = {RcpRok, RcpMiesiac, RcpDzien, RcpGodzina, RcpMinuta, RcpOperacja};
    for (int i = 0; i < rows.size(); ++i) {
        k[i].karta = PoleWiersza(rows[i], RcpKarta).trimmed();
        for (int j = 0; j < 6; ++j) {
            bool ok = false;
            const int v = LiczbaPola(rows[i], pola[j], &ok);
            k[i].liczby[j] = ok ? v : LLONG_MIN;
        }
    }
    QVector<int> idx(rows.size());
    for (int i = 0; i < idx.size(); ++i)
        idx[i] = i;
    // A stable sort keeps file order for equal keys. Within the same minute the operation decides,
    // so entry 0 comes before exit 16.
    std::stable_sort(idx.begin(), idx.end(), [&k](int a, int b) {
        const int c = QString::compare(k[a].karta, k[b].karta, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        for (int j = 0; j < 6; ++j)
            if (k[a].liczby[j] != k[b].liczby[j])
                return k[a].liczby[j] < k[b].liczby[j];
        return false;
    });
    TOdbicia out;
    out.reserve(rows.size());
    // The rows are moved out in sorted index order, so no row is copied.
    for (int i : idx)
        out.append(std::move(rows[i]));
    rows = std::move(out);
}

// Pairs only adjacent rows: an entry immediately followed by an exit of the same card on the same
// date. Example: 07:05:00 to 15:20:00 is 29700 s, which gives 8 hours and 15 minutes; 15 falls in
// the 8–22 band, so the time is "8.25".
void LiczCzasAlg1(TOdbicia& rows)
{
    QVector<char> usuniete(rows.size(), 0);
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList& p = rows[i - 1];
        const QStringList& r = rows[i];
        if (PoleWiersza(p, RcpKarta).trimmed() != PoleWiersza(r, RcpKarta).trimmed() || Operacja(p) != 0 ||
            Operacja(r) != 16)
            continue;
        bool ok[12];
        const int pr = LiczbaPola(p, RcpRok, &ok[0]), pm = LiczbaPola(p, RcpMiesiac, &ok[1]),
                  pd = LiczbaPola(p, RcpDzien, &ok[2]);
        const int rr = LiczbaPola(r, RcpRok, &ok[3]), rm = LiczbaPola(r, RcpMiesiac, &ok[4]),
                  rd = LiczbaPola(r, RcpDzien, &ok[5]);
        const qint64 ps = qint64(LiczbaPola(p, RcpGodzina, &ok[6])) * 3600 +
                          qint64(LiczbaPola(p, RcpMinuta, &ok[7])) * 60 + LiczbaPola(p, RcpSekunda, &ok[8]);
        const qint64 rs = qint64(LiczbaPola(r, RcpGodzina, &ok[9])) * 3600 +
                          qint64(LiczbaPola(r, RcpMinuta, &ok[10])) * 60 + LiczbaPola(r, RcpSekunda, &ok[11]);
        // A single unreadable date or time field in either row skips the pair.
        if (std::find(std::begin(ok), std::end(ok), false) != std::end(ok))
            continue;
        if (pr != rr || pm != rm || pd != rd)
            continue;
        const qint64 span = rs - ps;
        qint64 godziny = span / 3600;
        const qint64 minuty = (span - godziny * 3600) / 60;
        QString ulamek;
        // Minute bands: 0–7 gives .0, 8–22 gives .25, 23–37 gives .50 and 38–52 gives .75. From 53
        // on the time rounds up, for example 7 h 55 min becomes "8.0".
        if (minuty <= 7)
            ulamek = "0";
        else if (minuty <= 22)
            ulamek = "25";
        else if (minuty <= 37)
            ulamek = "50";
        else if (minuty <= 52)
            ulamek = "75";
        else {
            ulamek = "0";
            ++godziny;
        }
        // Only an accepted pair removes its entry row, and its exit row carries the time. Unpaired
        // rows stay as they are.
        usuniete[i - 1] = 1;
        UstawCzas(rows[i], QString::number(godziny) + "." + ulamek);
    }
    Usun(rows, usuniete);
}

void LiczCzasAlg2(TOdbicia& rows, int normaMin, int przerwaMin, const QDateTime& koniec, const QDateTime& poczatek,
                  const std::function<void(const QString&)>& log)
{
    const QString fmt = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // The settings line is logged even when there are no rows.
    if (log)
        log("start: " + poczatek.toString(fmt) + "   end:" + koniec.toString(fmt) + " normatyw:" +
            LiczbaPoPolsku(normaMin, "minuta", "minuty", "minut") + " w tym przerwa:" +
            LiczbaPoPolsku(przerwaMin, "minuta", "minuty", "minut"));
    if (rows.isEmpty())
        return;
    // The cap in minutes is the norm minus the break, never below 0. For example 600 − 120 = 480.
    const qint64 limit = qMax(0, normaMin - przerwaMin);
    // Exits must fall before koniec plus one day. A later exit is refused, and an exit after
    // koniec but within that day is cut to koniec at the line below.
    const QDateTime poDobie = koniec.addDays(1);
    QVector<char> usuniete(rows.size(), 0);
    QDateTime poprzedni = Chwila(rows[0]);
    QString kartaPoprz = PoleWiersza(rows[0], RcpKarta).trimmed();
    int opPoprz = Operacja(rows[0]);
    for (int i = 1; i < rows.size(); ++i) {
        // An entry before poczatek counts from poczatek. Only the entry is moved, because
        // poprzedni is overwritten by the current row at the end of each pass.
        if (poprzedni.isValid() && poczatek > poprzedni)
            poprzedni = poczatek;
        const QDateTime t = Chwila(rows[i]);
        const QString karta = PoleWiersza(rows[i], RcpKarta).trimmed();
        const int op = Operacja(rows[i]);
        // Pairing needs the same card, two valid moments, entry code 0 followed by exit code 16,
        // and the exit later than the possibly moved entry.
        if (karta == kartaPoprz && t.isValid() && poprzedni.isValid() && t < poDobie && opPoprz == 0 && op == 16 &&
            t > poprzedni) {
            const QDateTime wyjscie = koniec < t ? koniec : t;
            // Example: entry 06:50 moved to 07:00, exit 15:30 cut to koniec 15:00. That gives
            // 28800 s, which is 480 minutes and exactly the 480 cap.
            const qint64 sekundy = poprzedni.secsTo(wyjscie);
            // This happens when the entry lies at or after koniec, because the cut exit then
            // precedes it.
            if (sekundy <= 0) {
                if (log)
                    log("Karta " + Quoted(karta) + ": wejście " + poprzedni.toString(fmt) + " i wyjście " +
                        t.toString(fmt) +
                        " nie dają dodatniego czasu w zadanym przedziale - para nie zostanie policzona.");
            } else if (sekundy >= 24 * 3600) {
                if (log)
                    log("Karta " + Quoted(karta) + ": między wejściem " + poprzedni.toString(fmt) + " a wyjściem " +
                        t.toString(fmt) + " upłynęła co najmniej doba (brak odbicia?) - para nie zostanie policzona.");
            } else {
                // Seconds are truncated to whole minutes and then capped, so 481.9 minutes counts
                // as 480 under a 480 cap.
                qint64 razem = sekundy / 60;
                if (razem > limit)
                    razem = limit;
                usuniete[i - 1] = 1;
                UstawCzas(rows[i], MinutyNaGodziny(razem));
            }
        }
        // The previous row always advances, so each row is judged only against its immediate
        // predecessor.
        poprzedni = t;
        kartaPoprz = karta;
        opPoprz = op;
    }
    Usun(rows, usuniete);
}

void UstawProfilRCP(Tqz_config& c)
{
    // Starting from a fresh Tqz_config means no setting from an earlier profile survives. The card
    // number column serves as both contractor code and EAN, and the computed "czas" column is the
    // quantity.
    c = Tqz_config();
    c.Str_orv_ConfigName = "Import_z_RCP";
    c.Str_f_KodKontrahenta = "numer_karty";
    c.StrNIEOKRESLONY = "!NIEOKREŚLONY!";
    c.Str_f_Opis = "Opis";
    c.Str_f_Waluta = "Waluta";
    c.Str_f_Data = "Data";
    c.Str_f_Termin = "Termin";
    c.StrDomTermPlat = "14";
    c.Str_f_KodTowaru = "ID produktu";
    c.Str_f_EAN = "numer_karty";
    c.Str_f_IloscTowaru = "czas";
    c.Str_f_Cena = "Cena";
    c.Str_f_Wartosc = "Wartosc";
    c.Str_f_TENATRYBUT_KOD = "SN";
    c.Str_szerokosci = "110,40,40,40,40,40,40,40,60,1";
    c.Str_usuwaj_1_linie_danych = "0";
    c.Str_doklej_opis_do_dok = "0";
    c.Str_doklejaj_opisy_do_poz = "0";
    c.Str_doklejaj_TENATRYBUT_jako_atr1_pozycji = "0";
    c.Str_f_NumerDokumentu = "Numer PZ";
    c.Str_f_ListPrzewozowy = "List przewozowy";
    c.Str_f_Gwarancja = "Gwarancja";
    c.Str_ustaw_numer_obcy = "1";
}

void UstawProfilRCP2(Tqz_config& c)
{
    // The same reset-then-set pattern as UstawProfilRCP, but with separate contractor, date and
    // minutes columns and three column widths.
    c = Tqz_config();
    c.Str_orv_ConfigName = "ImportRCP2";
    c.Str_f_KodKontrahenta = "Kod_Kontrahenta";
    c.StrNIEOKRESLONY = "!NIEOKREŚLONY!";
    c.Str_f_Opis = "Opis";
    c.Str_f_Waluta = "Waluta";
    c.Str_f_Data = "Data_Dok";
    c.Str_f_Termin = "Termin";
    c.StrDomTermPlat = "14";
    c.Str_f_IloscTowaru = "Min_Pracy";
    c.Str_f_Cena = "Cena";
    c.Str_f_Wartosc = "Wartosc";
    c.Str_f_TENATRYBUT_KOD = "SN";
    c.Str_szerokosci = "110,110,110";
    c.Str_usuwaj_1_linie_danych = "0";
    c.Str_doklej_opis_do_dok = "0";
    c.Str_doklejaj_opisy_do_poz = "0";
    c.Str_doklejaj_TENATRYBUT_jako_atr1_pozycji = "0";
    c.Str_f_NumerDokumentu = "Numer PZ";
    c.Str_f_ListPrzewozowy = "List przewozowy";
    c.Str_f_Gwarancja = "Gwarancja";
    c.Str_ustaw_numer_obcy = "1";
}

// The document builder works over cfg and clds2 (passed as both datasets) with DM->AQ. Its
// messages go to the window through WriteLog and to the program log.
TRcpEngineBase::TRcpEngineBase() : tworca_(cfg, clds2, clds2, DM->AQ)
{
    tworca_.Log = [this](const QString& s) { WriteLog(s); };
    tworca_.LogProgram = [](const QString& s) { LogToFile(s); };
}

void TRcpEngineBase::WriteLog(const QString& text)
{
    // The log file always gets the text; the memo gets it only while a window is attached.
    LogToFile(text);
    if (OnMemo)
        OnMemo(text);
}

void TRcpEngineBase::Pump()
{
    if (OnPump)
        OnPump();
}

void TRcpEngineBase::Wiersz()
{
    // Each settled row lets the window process events and moves the progress bar on.
    Pump();
    ++wierszeZrobione_;
    if (OnProgress)
        OnProgress(wierszeZrobione_, wierszeRazem_);
}

void TRcpEngineBase::UstawRodzaj(const QString& rdok)
{
    bool ok = false;
    const int r = rdok.trimmed().toInt(&ok);
    // A non-numeric kind, for example "abc", falls back to 307000.
    rodzaj_ = ok ? r : 307000;
}

void TRcpEngineBase::UstawMagazynZFiltra(const QString& filtr)
{
    magId_ = MagazynZFiltra(filtr);
    WriteLog("Id magazynu:" + QString::number(magId_));
}

std::shared_ptr<erp::Login> TRcpEngineBase::Login() const
{
    // The stored login_ wins. Otherwise OptimaObj's login is used when it is an erp::Login. Having
    // neither raises QzError, which stops the run.
    std::shared_ptr<erp::Login> login = login_;
    if (!login && OptimaObj)
        login = std::dynamic_pointer_cast<erp::Login>(OptimaObj->Login());
    if (!login)
        throw QzError("Brak sesji Optimy: nie można otworzyć sesji importu", "EOleException");
    return login;
}

void TRcpEngineBase::Wypelnij(const QStringList& linie, QVector<int> numery)
{
    QStringList lines = linie;
    // When numbers are not supplied for every line, lines are numbered 1, 2, 3 in order.
    if (numery.size() != lines.size()) {
        numery.resize(lines.size());
        for (int i = 0; i < numery.size(); ++i)
            numery[i] = i + 1;
    }
    // Empty lines are removed together with their numbers, so the two lists stay aligned.
    if (const int puste = UsunPusteLinie(lines, u';', numery))
        WriteLog("Pominięto puste wiersze pliku: " + QString::number(puste) + ".");
    // Record k of the table is line k + 1 of the text (the first is the header).
    linieZrodla_ = numery.mid(1);
    // Over-long fields are only reported here; the message tells the user that the first 255
    // characters were kept.
    FillDataSetFromText(clds2, lines, ";", [this](int line, const QString& field, int len) {
        WriteLog("Uwaga: wartość pola " + Quoted(field) + " w wierszu " + QString::number(line + 1) + " ma " +
                 LiczbaPoPolsku(len, "znak", "znaki", "znaków") + " - zapamiętano pierwsze 255.");
    });
}

int TRcpEngineBase::LiniaPliku(const TMemTable& ds) const
{
    const int id = ds.RowId();
    // A record without a known source line maps to 0.
    return id >= 0 && id < linieZrodla_.size() ? linieZrodla_[id] : 0;
}

void TRcpEngineBase::PetlaDokumentow()
{
    // Creating the session through Login() raises QzError when no session is available, before any
    // row is read.
    auto sesja = Login()->CreateSession();
    clds2.First();
    wierszeRazem_ = clds2.RecordCount();
    wierszeZrobione_ = 0;
    // With the code column missing, the blank-code test below is skipped and the loop still runs.
    const bool brak = !clds2.HasField(cfg.Str_f_KodKontrahenta);
    if (brak)
        WriteLog("Brak pola " + Quoted(cfg.Str_f_KodKontrahenta));
    // A stop before the end leaves rows unread: the user is told how many.
    auto nieWczytane = [this] {
        if (!clds2.Eof()) {
            WriteLog("Uwaga: import zatrzymany w wierszu " + QString::number(clds2.RecNo()) + " - nie wczytano " +
                     LiczbaPoPolsku(clds2.RecordCount() - clds2.RecNo() + 1, "wiersza", "wierszy", "wierszy") +
                     " pliku.");
            Nieosiagniete(clds2, "import zatrzymany wcześniej (pusty kod kontrahenta lub błąd dokumentu)");
        }
    };
    // An empty table or a blank first code produces no document. Any rows present are accounted as
    // not reached.
    if (clds2.Eof() || (!brak && clds2.AsString(cfg.Str_f_KodKontrahenta).trimmed().isEmpty())) {
        nieWczytane();
        return;
    }
    int licznik = 0;
    bool dalej = true;
    while (dalej && !clds2.Eof()) {
        // A false result from Dokument ends the loop, and nieWczytane then accounts the rows left.
        dalej = Dokument(sesja);
        Pump();
        ++licznik;
        if (STOPFLAGA) {
            // The person's "Przerwij" is told as ever; a window the program
            // closed says why. Then how far the run got, never the whole file.
            const QString przerwano = STOPFLAGA.UstawionaWOknie()
                                          ? "Przerwano na życzenie użytkownika na pozycji " + QString::number(licznik)
                                          : TekstPrzerwania();
            KoniecPrzerwanego(przerwano, wierszeZrobione_, wierszeRazem_, "wierszy pliku",
                              "Utworzono " + LiczbaPoPolsku(utworzone_, "dokument", "dokumenty", "dokumentów") + ".",
                              [this](const QString& l) { WriteLog(l); }, "wiersza pliku");
            Rozliczenie.Przerwano();
            return;
        }
        // After documents 10, 20 and so on the session is saved and replaced, so work done so far
        // is stored in batches of ten.
        if (licznik % 10 == 0) {
            sesja->Save();
            sesja = Login()->CreateSession();
            WriteLog("    nowa sesja...");
        }
    }
    nieWczytane();
}

void TRcpEngineBase::Nieosiagniete(TMemTable& ds, const QString& powod)
{
    // Every row from the cursor to the end is counted read and refused with its file line. The
    // cursor is left at Eof.
    for (; !ds.Eof(); ds.Next()) {
        Rozliczenie.Przeczytano();
        Rozliczenie.Odrzucono("wiersz " + QString::number(ds.RecNo()) + " (" +
                                  (ds.HasField(cfg.Str_f_KodKontrahenta) ? ds.AsString(cfg.Str_f_KodKontrahenta).trimmed()
                                                                         : QString()) + ")",
                              powod, LiniaPliku(ds));
    }
}

TTozsamoscPliku TRcpEngineBase::ZrodloDnia(int rodzaj, const QString& karta, const QString& dzien)
{
    // The key has the form "kind|card|day". A later run of the same day passes a day text with a
    // "#n" suffix, so it gets a key of its own.
    return TozsamoscZrodla(QString::number(rodzaj) + "|" + karta + "|" + dzien);
}

void TRcpEngineBase::DokumentDni(const std::shared_ptr<erp::Session>& sesja, TMemTable& ds, int rodzaj, int typNB,
                                 int magId, const TDniKarty& o)
{
    // A row belongs to this document while its key equals o.klucz, so one call covers one
    // contiguous run of rows.
    auto naszWiersz = [&] { return o.kluczWiersza() == o.klucz; };
    // The card's days in the order of its rows, asked of the register at once.
    QStringList dni;
    QList<QDate> daty;
    QList<int> pierwsze;  // the record of each day's first row
    const int start = ds.RecNo();
    // This first pass only collects the days; the cursor goes back to start after the register
    // checks.
    for (; !ds.Eof() && naszWiersz(); ds.Next()) {
        QDate d;
        const QString dzien = o.dzienWiersza(d);
        if (!dni.contains(dzien)) {
            dni << dzien;
            daty << d;
            pierwsze << ds.RecNo();
        }
    }
    // A day met again in a later run of the card's rows (a file not ordered
    // by card) is a source of its own: numbered as it comes, as a rerun numbers it.
    QList<TTozsamoscPliku> zrodla;
    QList<int> wystapienie;
    for (const QString& d : dni) {
        // wystapieniaDni_ lives for the whole run and is cleared in ImportujPlik. A second run of
        // day "D" for the same card is therefore registered as "D #2".
        const int n = ++wystapieniaDni_[QString::number(rodzaj) + "|" + o.klucz + "|" + d];
        wystapienie << n;
        zrodla << ZrodloDnia(rodzaj, o.klucz, n > 1 ? d + " #" + QString::number(n) : d);
    }
    // One register query covers every day of the run. A non-empty entry means that day is already
    // booked.
    QStringList gdzie = rejestr_.Wpisy(zrodla);
    for (int i = 0; i < dni.size(); ++i) {
        // The older-document search runs only for free days, on the first occurrence, with a valid
        // date when tylkoDaty, and only when the callback exists.
        if (!gdzie[i].isEmpty() || (o.tylkoDaty && !daty[i].isValid()) || !o.dawnyDokument || wystapienie[i] > 1)
            continue;
        // A day an earlier version booked as a document of its own (asked on the day's first row).
        ds.MoveTo(pierwsze[i]);
        const QString numer = o.dawnyDokument(dni[i], daty[i]);
        if (!numer.isEmpty())
            gdzie[i] = "zaimportowany wcześniej (dokument " + numer + ")";
    }
    // The cursor is restored so the booking loop starts from the card's first row.
    ds.MoveTo(start);
    for (int i = 0; i < dni.size(); ++i)
        if (!gdzie[i].isEmpty())
            WriteLog("Dzień " + dni[i] + " " + o.nazwaDla + " " + Quoted(o.klucz) + " już " + gdzie[i] + " - pomijam.");

    std::shared_ptr<erp::BusinessObject> dok;
    std::shared_ptr<erp::BusinessObject::Lines> elementy;
    QStringList noweDni;             // the days that have a position, in order
    QList<QPair<int, int>> naDok;    // the rows on the document: line of the file, day
    QSet<QString> zleDni;
    bool naglowek = false;
    bool otwarty = false;  // the current row read and not yet settled
    bool zapisany = false;  // the document committed and accounted
    bool odmowaZapisana = false;  // the contractor's refusal is in the log
    QString co;
    int linia = 0;
    try {
        while (!ds.Eof() && naszWiersz()) {
            Rozliczenie.Przeczytano();
            otwarty = true;
            QDate data;
            const QString dzien = o.dzienWiersza(data);
            // Every day of this run was collected in the first pass, so i is always a valid index.
            const int i = int(dni.indexOf(dzien));
            co = o.nazwa + " " + Quoted(o.klucz) + " z dnia " + dzien;
            linia = LiniaPliku(ds);
            if (o.tylkoDaty && !data.isValid()) {
                // Work time is never booked on a day the file does not name.
                Rozliczenie.Odrzucono(co,
                                      o.powodZlejDaty ? o.powodZlejDaty(dzien)
                                                      : "data odbicia " + Quoted(dzien) + " nie jest poprawną datą",
                                      linia);
                // The log line is written once per bad day text; every row of that day is still
                // refused on its own.
                if (!zleDni.contains(dzien)) {
                    zleDni.insert(dzien);
                    WriteLog("Błąd przetwarzania ciągu " + Quoted(dzien) + " na datę - odbicia " + o.nazwaDla + " " +
                             Quoted(o.klucz) + " z tego dnia NIE zostaną zaimportowane.");
                }
            } else if (!gdzie[i].isEmpty()) {
                // Booked before: except a row that was refused then for what it holds.
                const QString powod = o.powodOdrzucenia ? o.powodOdrzucenia() : QString();
                // A booked day's row that would fail today anyway is refused with that reason.
                // Only rows that would pass are marked as already booked.
                if (!powod.isEmpty())
                    Rozliczenie.Odrzucono(co, powod, linia);
                else
                    Rozliczenie.JuzByl(co, gdzie[i], linia);
            } else if (!o.odmowa.isEmpty()) {
                // A refused contractor is logged once per document, but each of its rows is
                // refused separately.
                if (!odmowaZapisana) {
                    odmowaZapisana = true;
                    WriteLog("Odbicia " + o.nazwaDla + " " + Quoted(o.klucz) + " NIE zostaną zaimportowane: " +
                             o.odmowa + ".");
                }
                Rozliczenie.Odrzucono(co, o.odmowa, linia);
            } else {
                // The document is created on the first row that reaches this point, so a card
                // whose rows are all refused creates nothing. When kntId is not above 0 no
                // contractor object is passed.
                if (!dok) {
                    dok = TTworcaDokumentu::NowyDokument(
                        sesja, rodzaj, typNB,
                        o.kntId > 0 ? sesja->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_KntId", o.kntId}})
                                    : nullptr);
                    if (o.naZastepczym)
                        TTworcaDokumentu::ZachowajStronePliku(dok, QString(), o.klucz);
                    dok->Set("MagazynZrodlowyID", magId);
                    elementy = dok->Children("Elementy");
                }
                // pozycja accounts any row it refuses itself. The header is set from the first
                // accepted row's day.
                if (o.pozycja(dok, co)) {
                    naDok.append({linia, i});
                    if (!noweDni.contains(dzien))
                        noweDni << dzien;
                    if (!naglowek) {
                        naglowek = true;
                        o.naglowek(dok, dzien, data);
                    }
                }
            }
            // The row is marked settled before moving on, so an error in Wiersz or Next is not
            // charged to it in the catch below.
            otwarty = false;
            Wiersz();
            ds.Next();
        }
        // No row reached the document stage, so there is nothing to save or remove.
        if (!dok)
            return;
        // Every row was refused by pozycja, so the empty document is dropped from the session.
        if (elementy->Count() == 0) {
            WriteLog("Dokument dla " + o.nazwaDla + " " + Quoted(o.klucz) +
                     " nie ma żadnej pozycji - dokument NIE zostanie utworzony.");
            sesja->RemoveObject(dok);
            return;
        }
        // Totals are recomputed before the days are registered against the document.
        dok->Call("PrzeliczAgregaty", {0});
        QList<TTozsamoscPliku> zapis;
        // Only days that got a position are registered; skipped days stay free for a later import.
        for (const QString& d : noweDni)
            zapis << zrodla[dni.indexOf(d)];
        QStringList inny;
        // On failure, inny holds for each new day where another program booked it. Rows of those
        // days count as already booked, and the rest are refused.
        if (!rejestr_.ZapiszZrodla(zapis, sesja, dok, inny)) {
            // Another program booked some of these days while this one built
            // the document: those are there, once; the others wait for a rerun.
            WriteLog("Część dni (" + noweDni.join(", ") + ") " + o.nazwaDla + " " + Quoted(o.klucz) +
                     " zaksięgował w międzyczasie inny program - dokument NIE zostanie utworzony.");
            sesja->RemoveObject(dok);
            for (const auto& [l, i] : naDok) {
                const QString g = inny.value(int(noweDni.indexOf(dni[i])));
                const QString c = o.nazwa + " " + Quoted(o.klucz) + " z dnia " + dni[i];
                if (!g.isEmpty())
                    Rozliczenie.JuzByl(c, g, l);
                else
                    Rozliczenie.Odrzucono(c,
                                          "inny program zaksięgował w międzyczasie inne dni tej karty - dokument nie "
                                          "został zapisany; ponowny import zaksięguje ten dzień",
                                          l);
            }
            return;
        }
        // This is set as soon as the document is stored, so the catch rethrows without removing it
        // or accounting its rows twice.
        zapisany = true;
        Rozliczenie.Zaksiegowano(int(naDok.size()));
        ++utworzone_;
        tworca_.Utworzony(dok->ID());
        WriteLog("Utworzono dokument: " + dok->Get("NumerPelny").toString());
    } catch (const QzError& e) {
        if (zapisany)
            throw;
        // Any error before storing removes the unsaved document. Unless the error stops the whole
        // run, its accepted rows and any open row are refused. The error is always rethrown.
        if (dok)
            sesja->RemoveObject(dok);
        if (!BladZatrzymujePrace(e)) {
            for (const auto& [l, i] : naDok)
                Rozliczenie.Odrzucono(o.nazwa + " " + Quoted(o.klucz) + " z dnia " + dni[i],
                                      "dokument nie został utworzony: " + e.Message(), l);
            if (otwarty)
                Rozliczenie.Odrzucono(co, e.Message(), linia);
        }
        throw;
    }
}

bool TRcpImportEngine::SprawdzPrzerwe()
{
    // Clearing the stop flag here lets a new run start after an earlier stop. Only algorithm 2
    // checks the break, so 120 against a 120 norm is refused.
    STOPFLAGA = 0;
    if (!algorytm1 && przerwaMin >= maxCzasMin) {
        WriteLog("Czas przerwy musi być krótszy niż łączny czas pracy!");
        return false;
    }
    return true;
}

void TRcpImportEngine::WczytajIPolicz(const QStringList& plik)
{
    UstawProfilRCP(cfg);
    Memo2 = plik;
    Memo2.prepend(QString::fromLatin1(kNaglowekRcp));
    // The file has no header of its own: the one put before it is line 0,
    // the file's lines keep their numbers.
    QVector<int> numery(Memo2.size());
    for (int i = 0; i < numery.size(); ++i)
        numery[i] = i;
    // The optional drop of the first data line also drops its number, so the rest keep their file
    // lines.
    if (Flaga(cfg.Str_usuwaj_1_linie_danych) && Memo2.size() > 1) {
        Memo2.removeAt(1);
        numery.removeAt(1);
    }
    Wypelnij(Memo2, numery);
    WriteLog("Local RCP file loaded!");
    // The records as the table holds them, ordered, paired, written back;
    // each carries its line of the file after its fields (a pair is the
    // exit's line, which holds the pair's time).
    TOdbicia rows;
    const QStringList pola = clds2.FieldNames();
    rows.reserve(clds2.RecordCount());
    for (clds2.First(); !clds2.Eof(); clds2.Next()) {
        QStringList r;
        for (const QString& f : pola)
            r << clds2.AsString(f);
        // Each record's file line travels as one extra trailing field, so sorting and pairing
        // carry it along.
        r << QString::number(LiniaPliku(clds2));
        rows << r;
    }
    SortujOdbicia(rows);
    WriteLog(" after idx");
    WriteLog("liczba pól:" + QString::number(pola.size()));
    WriteLog(" after cols");
    if (algorytm1) {
        WriteLog(" algo 1");
        LiczCzasAlg1(rows);
    } else {
        WriteLog(" algo 2");
        LiczCzasAlg2(rows, maxCzasMin, przerwaMin, koniec, poczatek, [this](const QString& s) { WriteLog(s); });
    }
    // The table is refilled with the computed rows. linieZrodla_ is rebuilt in the new row order
    // from the trailing field, so a pair points to its exit's line.
    clds2.EmptyDataSet();
    linieZrodla_.clear();
    for (const QStringList& r : rows) {
        clds2.Append();
        for (int i = 0; i < pola.size() && i < r.size(); ++i)
            clds2.SetValue(pola.at(i), r.at(i));
        clds2.Post();
        linieZrodla_ << (r.size() > pola.size() ? r.at(pola.size()).toInt() : 0);
    }
    clds2.First();
    // The cursor is put back on the first row and the grid model is reset.
    if (OnTabele)
        OnTabele();
}

bool TRcpEngineBase::ImportujPlik(const QString& path, const QString& rozszerzenie,
                                  const std::function<void(const QStringList&)>& wczytaj)
{
    // All per-run state is reset here, including the day-occurrence counts that number repeated
    // days.
    utworzone_ = 0;
    Rozliczenie.Wyczysc();
    tworca_.NowyPrzebieg();
    wystapieniaDni_.clear();
    auto koniec = [this] {
        rejestr_.Zamknij();
        if (OnKoniec)
            OnKoniec();
    };
    // The suffix is lowercased before comparing, so rozszerzenie must be given in lowercase. A
    // wrong type is accounted as unread and the run still ends normally.
    if (QFileInfo(path).suffix().toLower() == rozszerzenie) {
        try {
            // A read error ends the run with false before the register is opened.
            wczytaj(DekodujLinie(CzytajPlikCaly(path)));
        } catch (const QzError& e) {
            WriteLog("Błąd odczytu pliku " + Quoted(path) + ": " + e.Message());
            Rozliczenie.NieOdczytano("plik " + Quoted(path), e.Message());
            koniec();
            return false;
        }
        rejestr_.Otworz(Login()->ConnectionString(), ModulRejestru(), path);
        try {
            PetlaDokumentow();
        } catch (...) {
            // An error that stops the run: the window says what was not booked.
            rejestr_.Zamknij();
            throw;
        }
        // A stopped run returns false without OnZamknij, so the window stays open to show the
        // account.
        if (STOPFLAGA) {
            koniec();
            return false;
        }
    } else {
        Rozliczenie.NieOdczytano("plik " + Quoted(path), "to nie jest plik *." + rozszerzenie);
    }
    WriteLog("Przetwarzanie zakończone..");
    koniec();
    // OnZamknij runs only after OnKoniec, so the account is shown before the window closes.
    if (OnZamknij)
        OnZamknij();
    return true;
}

void TRcpImportEngine::Importuj(const QString& path)
{
    ImportujPlik(path, "rcp", [this](const QStringList& linie) { WczytajIPolicz(linie); });
}

QString TRcpImportEngine::NumerObcyDnia(const QString& karta, const QDate& dzien)
{
    // The current foreign number is the card and the date in yyyy-MM-dd form.
    return karta + "_" + dzien.toString("yyyy-MM-dd");
}

QStringList TRcpImportEngine::DawneNumeryDnia(const QString& karta, const QDate& dzien, const QStringList& teksty)
{
    // The first old form writes the date without zero padding, so month 3 and day 5 end in "35".
    // The second joins the row's raw texts. It is added only when it differs from the first.
    QStringList n{karta + "_" + QString::number(dzien.year()) + QString::number(dzien.month()) +
                  QString::number(dzien.day())};
    const QString zPliku = karta + "_" + teksty.join(QString());
    if (!n.contains(zPliku))
        n << zPliku;
    return n;
}

bool TRcpImportEngine::UtworzDokumentyPZ(const std::shared_ptr<erp::Session>& sesja, TMemTable& ds, int magId,
                                         int typNB, int rodzaj)
{
    QString karta0;
    try {
        TDniKarty o;
        o.nazwa = "karta";
        o.nazwaDla = "karty";
        // With the code column missing, every row shares the placeholder key and no contractor
        // lookup is made.
        if (!ds.HasField(cfg.Str_f_KodKontrahenta)) {
            WriteLog("Brak pola " + Quoted(cfg.Str_f_KodKontrahenta));
            o.klucz = cfg.StrNIEOKRESLONY;
        } else {
            o.klucz = ds.AsString(cfg.Str_f_KodKontrahenta).trimmed();
            if (o.klucz.isEmpty()) {
                WriteLog("Pusty kod kontrahenta! (dodatkowe dane na końcu pliku?)");
                // A blank code creates nothing and leaves the rows unread for the caller to
                // account.
                return false;
            }
            karta0 = o.klucz;
            // The card is the contractor's EAN or its KOD_DODATKOWY, by the
            // one rule of every import (common/podmiotimportu.h).
            TDanePodmiotu karta;
            karta.Ean = karta.Atrybut = o.klucz;
            karta.AtrybutKod = QStringLiteral("KOD_DODATKOWY");
            // The same record is searched both by EAN and by the KOD_DODATKOWY attribute. The
            // search can find it, refuse it, or find nothing.
            const TPodmiotImportu p = SzukajPodmiotuImportu(DM->AQ, karta);
            if (p.Znaleziony()) {
                WriteLog(" istnieje knt wg Ean lub Atr");
                o.kntId = p.Id;
            } else if (p.Odmowiony()) {
                // With odmowa set, DokumentDni refuses every row of this card.
                o.kntId = p.Nieaktywny;
                o.odmowa = p.Odmowa;
            } else {
                WriteLog("Brak kontrahenta: EAN=" + Quoted(o.klucz));
                o.kntId = tworca_.KontrahentZastepczy();
                // naZastepczym is true only when a substitute contractor exists, so its file-side
                // data is kept on the document.
                o.naZastepczym = o.kntId > 0;
                if (o.kntId > 0)
                    WriteLog("Zmieniam na " + Quoted(cfg.StrNIEOKRESLONY) + ".");
            }
        }
        // A missing column reads as empty text. The lambdas below capture ds and o by reference,
        // so they are valid only during the DokumentDni call.
        auto pole = [&](const QString& n) { return ds.HasField(n) ? ds.AsString(n) : QString(); };
        o.kluczWiersza = [&] {
            return ds.HasField(cfg.Str_f_KodKontrahenta) ? ds.AsString(cfg.Str_f_KodKontrahenta).trimmed()
                                                         : cfg.StrNIEOKRESLONY;
        };
        // A valid date yields ISO text. Otherwise the raw "rok-miesiac-dzien" texts are used, so
        // rows with the same bad date group together.
        o.dzienWiersza = [&](QDate& d) {
            bool ok[3];
            const int y = pole("rok").trimmed().toInt(&ok[0]);
            const int m = pole("miesiac").trimmed().toInt(&ok[1]);
            const int dd = pole("dzien").trimmed().toInt(&ok[2]);
            d = ok[0] && ok[1] && ok[2] ? QDate(y, m, dd) : QDate();
            return d.isValid() ? d.toString(Qt::ISODate)
                               : pole("rok").trimmed() + "-" + pole("miesiac").trimmed() + "-" + pole("dzien").trimmed();
        };
        const bool numerObcy = Flaga(cfg.Str_ustaw_numer_obcy);
        // A day booked by an earlier version as a document of its own: by
        // its number when it is the day's, else by the date it was issued on.
        o.dawnyDokument = [&](const QString&, const QDate& dzien) {
            QString numer;
            if (!numerObcy)
                return numer;
            for (const QString& n : QStringList{NumerObcyDnia(o.klucz, dzien)} +
                                        DawneNumeryDnia(o.klucz, dzien, {pole("rok"), pole("miesiac"), pole("dzien")}))
                if (tworca_.JuzUtworzony(rodzaj, n, o.kntId, o.klucz, &numer, dzien, true))
                    return numer;
            return QString();
        };
        // A swipe without work time: its time that does not read is named
        // (it could be paired with none), else it had no pair.
        auto bezCzasu = [&]() -> QString {
            // The first time field that does not parse is named, and an empty one is described as
            // missing.
            for (const char* p : {"godzina", "minuta", "sekunda"}) {
                const QString t = pole(QString::fromLatin1(p)).trimmed();
                bool ok = false;
                (void)t.toInt(&ok);
                if (!ok)
                    return t.isEmpty() ? "brak wartości w kolumnie " + Quoted(QString::fromLatin1(p)) +
                                             " (odbicie bez czasu pracy)"
                                       : "wartość '" + t + "' w kolumnie " + Quoted(QString::fromLatin1(p)) +
                                             " nie jest poprawną liczbą całkowitą (odbicie bez czasu pracy)";
            }
            return QStringLiteral("odbicie bez pary wejście-wyjście (brak czasu pracy)");
        };
        auto powodCzasu = [&]() -> QString {
            // An empty time points to bezCzasu. An unparsable one is named. A valid one returns
            // empty, which lets a booked row count as already booked.
            const QString czas = pole(cfg.Str_f_IloscTowaru).trimmed();
            double il = 0;
            if (czas.isEmpty())
                return bezCzasu();
            if (!TryStrToFloatPl(czas, il))
                return "czas pracy '" + czas + "' w kolumnie " + Quoted(cfg.Str_f_IloscTowaru) +
                       " nie jest poprawną liczbą";
            return QString();
        };
        o.powodOdrzucenia = powodCzasu;
        o.pozycja = [&](const std::shared_ptr<erp::BusinessObject>& dok, const QString& co) {
            QString kod = pole(cfg.Str_f_KodTowaru);
            const QString ean = pole(cfg.Str_f_EAN).trimmed();
            try {
                // An error while mapping the EAN is ignored, and the code from the column stays.
                tworca_.KodZEan(ean, kod);
            } catch (const QzError&) {
            }
            const QString czas = pole(cfg.Str_f_IloscTowaru);
            const QString odbicie =
                co + ", " + pole("godzina").trimmed() + ":" + pole("minuta").trimmed().rightJustified(2, u'0');
            // A position is added only when the item exists and the time parses under
            // TryStrToFloatPl. Every other case refuses the row here and returns false.
            if (!kod.isEmpty() && SzukajTowaruPoKodzie(DM->AQ, kod)) {
                double il = 0;
                if (!czas.isEmpty() && TryStrToFloatPl(czas, il)) {
                    auto el = dok->Children("Elementy")->AddNew();
                    el->Set("TowarKod", kod);
                    el->Set("IloscJM", il);
                    return true;
                }
                WriteLog("Brak kodu lub ilości: element NIE zostanie dodany.");
                Rozliczenie.Odrzucono(odbicie, powodCzasu(), LiniaPliku(ds));
                return false;
            }
            WriteLog("Uwaga: brak w Optimie towaru o EAN " + Quoted(ean) + " i kodzie " + Quoted(kod) +
                     " - pozycja NIE zostanie dodana.");
            Rozliczenie.Odrzucono(odbicie, "brak w Optimie towaru o EAN " + Quoted(ean) + " i kodzie " + Quoted(kod),
                                  LiniaPliku(ds));
            return false;
        };
        // The card and its first day name the document; it is issued on that day.
        o.naglowek = [&](const std::shared_ptr<erp::BusinessObject>& dok, const QString&, const QDate& dzien) {
            // When foreign numbers are enabled, the document number uses the first accepted day's
            // date, and both document dates are set to midnight of that day.
            if (numerObcy)
                dok->Set("NumerObcy", NumerObcyDnia(o.klucz, dzien));
            dok->Set("DataWys", QDateTime(dzien, QTime(0, 0)));
            dok->Set("DataSprzedazy", QDateTime(dzien, QTime(0, 0)));
        };
        // This call consumes the card's rows and leaves the cursor on the next card.
        DokumentDni(sesja, ds, rodzaj, typNB, magId, o);
        return true;
    } catch (const QzError& e) {
        WriteLog("Nie udało się utworzyć dokumentu dla kontrahenta " + Quoted(karta0) +
                 ". Błąd: " + Quoted(e.Message()));
        // An error no later document would escape stops the run here; the
        // rows of this one stay read and not booked.
        if (BladZatrzymujePrace(e))
            throw;
        return false;
    }
}

namespace {

int Minuty(const QTime& t)
{
    // Seconds are dropped; 10:00 gives 600.
    return t.hour() * 60 + t.minute();
}

}  // namespace

void PodlaczOknoRcp(QDialog* w, TRcpEngineBase& e, QPlainTextEdit* memo, QProgressBar* pg, TMemTableModel* model,
                    QTableView* grid)
{
    e.OnMemo = [memo](const QString& s) { memo->appendPlainText(s); };
    e.OnPump = [] { QApplication::processEvents(); };
    e.OnProgress = [pg](int pos, int max) {
        // The maximum is at least 1, because a QProgressBar with maximum 0 shows a busy indicator
        // instead of progress.
        pg->setMaximum(qMax(1, max));
        pg->setValue(qMin(pos, qMax(1, max)));
    };
    // These callbacks hold the engine by reference. OdlaczOknoRcp must clear them before the
    // widgets they use are destroyed.
    e.OnTabele = [model, grid, &e] {
        model->Reset();
        ZastosujSzerokosci(grid, e.cfg.Str_szerokosci);
    };
    e.OnKoniec = [w, &e] { ZakonczImport(w, e.Rozliczenie, [&e](const QString& l) { e.WriteLog(l); }); };
    e.OnZamknij = [w] { w->accept(); };
}

void ImportujWOknie(QDialog* w, TRcpEngineBase& e, const std::function<void()>& import)
{
    // A run that ends by itself shows its account through OnKoniec.
    PrzebiegImportu(w, e.Rozliczenie, import, [&e](const QString& l) { e.WriteLog(l); });
}

void OdlaczOknoRcp(TRcpEngineBase& e)
{
    // Clearing every callback means later engine calls only write the log file.
    e.OnMemo = nullptr;
    e.OnPump = nullptr;
    e.OnProgress = nullptr;
    e.OnTabele = nullptr;
    e.OnKoniec = nullptr;
    e.OnZamknij = nullptr;
}

void PokazOknoRcp(QDialog* w, TRcpEngineBase& e)
{
    UstawNaPierwszymPlanie(w);
    if (OptimaObj) {
        // When Optima is present, the shared connection is reopened on Optima's connection string
        // before the warehouse is read from the filter.
        DM->AC.Close();
        DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
        DM->AC.Open();
        e.WriteLog("AC.connected!");
    }
    e.UstawMagazynZFiltra(OptimaObj ? OptimaObj->Filtr() : QString());
}

TFrmImport_z_RCP::TFrmImport_z_RCP(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmImport_z_RCP");
    setWindowTitle("Import z pliku RCP jako dokumentów PZ");
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    Button1 = named(new QPushButton("Importuj", this), "Button1");
    btnStop = named(new QPushButton("Przerwij", this), "btnStop");
    rb1 = named(new QRadioButton("Algorytm 1: Liczenie czasu w tym samym dniu, kwantowanie do 15 minut", this), "rb1");
    rb2 = named(new QRadioButton("Algorytm 2: Liczenie czasu w zadanym przedziale, ograniczenie do normatywu", this),
                "rb2");
    // Algorithm 2 is preselected.
    rb2->setChecked(true);
    d_pocz = named(new QDateEdit(QDate::currentDate(), this), "d_pocz");
    d_kon = named(new QDateEdit(QDate::currentDate(), this), "d_kon");
    for (QDateEdit* d : {d_pocz, d_kon}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd.MM.yyyy");
    }
    g_pocz = named(new QTimeEdit(QTime(7, 0), this), "g_pocz");
    g_kon = named(new QTimeEdit(QTime(15, 0), this), "g_kon");
    maxczas = named(new QTimeEdit(QTime(10, 0), this), "maxczas");
    czasprzerwy = named(new QTimeEdit(QTime(2, 0), this), "czasprzerwy");
    for (QTimeEdit* t : {g_pocz, g_kon, maxczas, czasprzerwy})
        t->setDisplayFormat("HH:mm");
    // The grid's model is built over engine_.clds2, so a table refill only needs a model reset.
    std::tie(Memo1, DBGrid1, PG, RDOK, model_) = UtworzKontrolkiImportu(this, engine_.clds2);

    auto* g = new QGridLayout(this);
    g->addWidget(rb1, 0, 0, 1, 4);
    g->addWidget(rb2, 1, 0, 1, 4);
    g->addWidget(new QLabel("Początek okresu:", this), 2, 0);
    g->addWidget(d_pocz, 2, 1);
    g->addWidget(g_pocz, 2, 2);
    g->addWidget(new QLabel("Koniec okresu:", this), 3, 0);
    g->addWidget(d_kon, 3, 1);
    g->addWidget(g_kon, 3, 2);
    g->addWidget(new QLabel("Max czas pracy brutto:", this), 4, 0);
    g->addWidget(maxczas, 4, 1);
    g->addWidget(new QLabel("w tym przerwa:", this), 4, 2);
    g->addWidget(czasprzerwy, 4, 3);
    g->addWidget(Button1, 5, 0);
    g->addWidget(btnStop, 5, 1);
    g->addWidget(DBGrid1, 6, 0, 1, 5);
    g->addWidget(Memo1, 7, 0, 1, 5);
    g->addWidget(PG, 8, 0, 1, 5);
    g->setColumnStretch(4, 1);
    g->setRowStretch(6, 3);
    g->setRowStretch(7, 2);
    resize(820, 640);

    PodlaczOknoRcp(this, engine_, Memo1, PG, model_, DBGrid1);
    PrzyciskImportu(
        Button1, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { Button1Click(); });
    // This sets the flag that PetlaDokumentow checks after each document.
    connect(btnStop, &QPushButton::clicked, this, [this] { engine_.STOPFLAGA = 1; });
    DopiszWersjeDoTytulu(this);
}

TFrmImport_z_RCP::~TFrmImport_z_RCP()
{
    // The callbacks are cleared before the child widgets are destroyed.
    OdlaczOknoRcp(engine_);
}

void TFrmImport_z_RCP::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    PokazOknoRcp(this, engine_);
    // Every show reconnects and resets both dates to today, but keeps the time fields.
    d_pocz->setDate(QDate::currentDate());
    d_kon->setDate(QDate::currentDate());
}

void TFrmImport_z_RCP::Button1Click()
{
    engine_.algorytm1 = rb1->isChecked();
    // The settings are read and checked before the file dialog opens, so an invalid break never
    // asks for a file.
    engine_.maxCzasMin = Minuty(maxczas->time());
    engine_.przerwaMin = Minuty(czasprzerwy->time());
    if (!engine_.SprawdzPrzerwe())
        return;
    const QString path = Ui().OpenFile(this, "Otwórz", QString(), "Plik RCP (*.rcp)");
    if (path.isEmpty())
        return;
    // The hidden RDOK field supplies the document kind. Its default "309000" applies unless the
    // field is changed.
    engine_.UstawRodzaj(RDOK->text());
    Memo1->clear();
    engine_.poczatek = QDateTime(d_pocz->date(), g_pocz->time());
    engine_.koniec = QDateTime(d_kon->date(), g_kon->time());
    Button1->setEnabled(false);
    // The run is synchronous; the button stays disabled until ImportujWOknie returns, and
    // capturing path by reference is valid for that time.
    ImportujWOknie(this, engine_, [&] { engine_.Importuj(path); });
    Button1->setEnabled(true);
}
