/*
 * Holds two payroll engines and their helpers. TDod4PracEngine imports a comma-separated file of
 * allowance amounts. Importuj first asks the import registry whether the file's content was booked
 * before, Sprawdz then checks every line and resolves its employee and allowance, and Zapisz
 * inserts or updates the month's entries in CDN.DodatkiHist inside one unit with the registry
 * record. PrzeniesPlik then moves the file into a "zaimportowane" folder. TKipMemoEngine saves and
 * restores the payout categories of one selected employee on an open payroll list through a
 * per-employee text file in an escaped "|" format. It works on DM's shared queries, so calls go
 * Pokaz, WybierzListe, then Zapamietaj or Przywroc.
 */
#include "mail_crm/payroll.h"
#include "common/zatrzymanie.h"
#include "platform/db/dberror.h"

#include "core/codepages.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "common/importyplikow.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "platform/erp/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace {

// The lines of a text (CR LF, LF or CR), without the empty one after a last line end.
QStringList TextLines(const QString& text)
{
    return LinieTekstu(text);
}

// A text file of another program (or of an older version), decoded by the
// program's one rule for files that declare no encoding.
bool ReadTextFile(const QString& path, QStringList& lines)
{
    OutsideFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = ReadOutsideFile(f, OutsideFiles::Other);
    // A read error after a successful open counts as a failure, so a half-read file is never
    // decoded into lines.
    if (f.error() != QFileDevice::NoError)
        return false;
    lines = TextLines(DecodeTextAuto(bytes));
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
const QList<int> kRodzajeDodatkow = {52,  68,  246, 248, 249, 264, 266, 272, 278, 279, 280, 281, 288,
                                     289, 290, 291, 292, 293, 298, 315, 316, 318, 319, 320, 321, 322};

// Builds a query for the payout types whose ids are in kRodzajeDodatkow, sorted by name. The ids
// come from the constant list as numbers, so they are joined straight into the "in" list instead
// of being bound as parameters.
QString RodzajeDodatkowSql()
{
    QStringList ids;
    for (int id : kRodzajeDodatkow)
        ids << QString::number(id);
    return "select top 100 TWP_TwpId, TWP_Nazwa, TWP_Skrot, TWP_RodzajFIS, TWP_Nieaktywny from [CDN].[TypWyplata]"
           " where TWP_TwpId in (" + ids.join(',') + ") order by TWP_Nazwa";
}

// Returns the last millisecond of d's month; a day in February of a leap year gives the 29th at
// 23:59:59.999. An invalid date gives a null QDateTime.
QDateTime KoniecMiesiaca(const QDate& d)
{
    if (!d.isValid())
        return QDateTime();
    return QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), QTime(23, 59, 59, 999));
}

// Parses a Polish-style number and stores it as whole units of 1/10000, so 12.345 becomes 123450.
// A text that does not parse, or a value of 1e14 or more in magnitude, is refused and out is left
// as it was.
bool CzytajKwote(const QString& text, TCurrency& out)
{
    double v = 0;
    // The amount columns hold 15 digits, 4 of them decimals.
    if (!TryStrToFloatPl(text, v) || std::fabs(v) >= 1e14)
        return false;
    // Rounds instead of truncating: 1234.56 * 10000 can come out a hair below 12345600 in binary,
    // and truncation would then lose one unit.
    out = TCurrency(std::llround(v * 10000.0));
    return true;
}

// Reads fields 1 to 4 of a line as employee code, allowance name, date and amount; field 0 is not
// read. On failure blad holds the reason, and out may already hold the fields read before it.
bool CzytajLinieDodatku(const QString& line, TLiniaDodatku& out, QString& blad)
{
    TSplitFields f;
    SplitDelimited(line, ",", f, true);
    // Reset first so that nothing of an earlier line survives in out.
    out = TLiniaDodatku();
    out.kod = f[1];
    out.nazwa = f[2];
    const QString dataText = f[3];
    // Only a text of exactly 10 characters is tried. Any other length gives an invalid date, and
    // the line is refused.
    out.data = dataText.size() == 10 ? QDate::fromString(dataText, "yyyy-MM-dd") : QDate();
    if (!out.data.isValid()) {
        blad = Quoted(dataText) + " nie jest poprawną datą (RRRR-MM-DD)";
        return false;
    }
    // The month end becomes the validity end of the history entry that Zapisz writes.
    out.koniec = KoniecMiesiaca(out.data);
    if (!CzytajKwote(f[4], out.kwota)) {
        blad = Quoted(f[4]) + " nie jest poprawną kwotą";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
void TDod4PracEngine::WriteLog(const QString& text) const
{
    if (Log)
        Log(text);
    else
        LogToFile(text);
}

// The query is closed first so that it does not stay open on the old connection once the
// connection string changes.
void TDod4PracEngine::SetConnectionString(const QString& connStr)
{
    q_.Close();
    conn_.SetConnectionString(connStr);
}

// Returns the file's lines, or throws a QzError of kind EFOpenError when the file cannot be opened
// or read.
QStringList TDod4PracEngine::WczytajPlik(const QString& path)
{
    QStringList lines;
    if (!ReadTextFile(path, lines))
        throw QzError("Nie można odczytać pliku: " + path, "EFOpenError");
    return lines;
}

// Books one file and moves it, recording each line's fate in Rozliczenie. It returns Zakonczono,
// Przerwano or Blad, and it never lets an exception out.
TDod4PracEngine::Wynik TDod4PracEngine::Importuj(const QString& path, const QStringList& lines)
{
    // Per-run state is cleared so that the result and the end box describe this file only.
    przeniesiono_.clear();
    BladZatrzymania.clear();
    Rozliczenie.Wyczysc();
    // A header-only file gives 0 and an empty list gives -1; the loops below then run no times.
    const int wierszy = int(lines.size()) - 1;  // line 0 is the header
    if (wierszy > 0)
        Rozliczenie.Przeczytano(wierszy);
    // The file goes in whole or not at all: a line that fails refuses every line.
    // The failing line is named first: the end box names only the first
    // refusals, and the cause must be among them however far down it lies.
    auto odrzucWszystkie = [&](const QString& powod) {
        const int zly = zlyWiersz_ >= 2 && zlyWiersz_ <= wierszy + 1 ? zlyWiersz_ : 0;
        if (zly > 0)
            Rozliczenie.Odrzucono("wiersz " + QString::number(zly), powod, zly);
        for (int i = 1; i <= wierszy; ++i)
            if (i + 1 != zly)
                Rozliczenie.Odrzucono("wiersz " + QString::number(i + 1),
                                      zly == 0 ? powod
                                               : "plik importowany jest w całości, a wiersz " + QString::number(zly) +
                                                     " jest błędny",
                                      i + 1);
    };
    // Cleared so that a failure before Sprawdz reaches any line names no line.
    zlyWiersz_ = 0;
    try {
        TSplitFields naglowek;
        // The header's field count is only logged here; Sprawdz counts it again for its own check.
        const int pola = SplitDelimited(lines.value(0), ",", naglowek, true);
        WriteLog("Liczba pól: " + QString::number(pola));
        if (SetProgressMax)
            SetProgressMax(int(lines.size()));
        QList<Pozycja> pozycje;
        Wynik wynik = Wynik::Zakonczono;
        // A file booked before (its move failed, or a crash came between the
        // commit and the move, or the same file again under another name) is
        // not booked again: the company database records it by its content,
        // in the same unit as its lines.
        TRejestrImportowPlikow rejestr(conn_, QStringLiteral("Dod4Prac"));
        const TTozsamoscPliku tozsamosc = TozsamoscPliku(path);
        QString komunikat;
        auto juzByl = [&](const QString& kom) {
            WriteLog(kom);
            for (int i = 1; i <= wierszy; ++i)
                Rozliczenie.JuzByl("wiersz " + QString::number(i + 1), kom, i + 1);
        };
        if (rejestr.Sprawdz(path, tozsamosc, QString(), komunikat)) {
            // Its lines are in the database already: only the move is done now.
            juzByl(komunikat);
            PrzeniesPlik(path);
            // The result rests on the move alone, because przeniesiono_ is set only by a rename
            // that succeeded.
            return przeniesiono_.isEmpty() ? Wynik::Blad : Wynik::Zakonczono;
        }
        if (!Sprawdz(lines, pozycje, wynik)) {
            // Sprawdz returns false only with Przerwano. When the stop flag is set, this is a
            // stop. Otherwise it is an allowance mismatch or a missing allowance, and every line
            // is refused with powodPrzerwania_.
            if (wynik == Wynik::Przerwano && STOPFLAGA)
                Rozliczenie.Przerwano();
            else
                odrzucWszystkie(powodPrzerwania_);
            return wynik;
        }
        int operatorId = 0;
        // The operator is looked up only when there is something to book; without a session login
        // it stays 0.
        if (!pozycje.isEmpty()) {
            auto s = std::dynamic_pointer_cast<erp::Session>(sesja_);
            if (s && s->GetLogin())
                operatorId = s->GetLogin()->OperatorID();
        }
        // Lines written one by one would leave half a file imported when one
        // fails; the whole file goes in as one unit, with its record, and the
        // record is asked again inside it (another program may have booked
        // the same file meanwhile).
        TZapisane zapisane;
        bool przerwano = false;
        // The first lambda books the lines and returns false when the stop flag was set during
        // Zapisz. The second gives the record's description. The third lists the CDN.DodatkiHist
        // ids that Zapisz collected.
        const bool zapisano = rejestr.ZapiszRazem(
            tozsamosc, QString(),
            [&] {
                zapisane = Zapisz(pozycje, operatorId);
                przerwano = STOPFLAGA;
                return !przerwano;
            },
            [&] { return LiczbaPoPolsku(pozycje.size(), "wiersz", "wiersze", "wierszy") + " dodatku " + Quoted(twpNazwa_); },
            [&] {
                QList<TObiektImportu> o;
                for (qint64 id : zapisane.dohIds)
                    o.append({"CDN.DodatkiHist", "DOH_DohId", id});
                return o;
            });
        // A stop is handled before the !zapisano case so that it is reported as an interruption
        // and the file is not moved.
        if (przerwano) {
            WriteLog(STOPFLAGA.UstawionaWOknie() ? QStringLiteral("Przerwano na żądanie użytkownika...") : TekstPrzerwania());
            Rozliczenie.Przerwano();
            return Wynik::Przerwano;
        }
        if (!zapisano) {
            // Booked by another program between the check and the unit.
            if (rejestr.Sprawdz(path, tozsamosc, QString(), komunikat))
                juzByl(komunikat);
            PrzeniesPlik(path);
            return przeniesiono_.isEmpty() ? Wynik::Blad : Wynik::Zakonczono;
        }
        for (const auto& j : zapisane.juzByly)
            Rozliczenie.JuzByl(j.first, j.second);
        // Lines whose month entry already matched count as already there, not as booked: 10 lines
        // with 3 unchanged give 7 booked.
        Rozliczenie.Zaksiegowano(int(pozycje.size()) - int(zapisane.juzByly.size()));
        for (const auto& z : zapisane.zmienione)
            Rozliczenie.Zmieniono(z.first, z.second);
        WriteLog("Przetwarzanie zakończone");
        if (SetProgress)
            SetProgress(int(lines.size()));
        PrzeniesPlik(path);
        return Wynik::Zakonczono;
    } catch (...) {
        const QString blad = ExceptionMessage(std::current_exception());
        WriteLog("Błąd: " + blad);
        // A full disk or a company held by another program: the lines read
        // are not booked (the file is one unit), and the end box says why.
        if (BiezacyBladZatrzymujePrace()) {
            BladZatrzymania = blad;
            return Wynik::Blad;
        }
        // Lines are refused here only when nothing has been counted yet, so no line is counted
        // twice in the end box.
        if (Rozliczenie.Zaksiegowane() == 0 && Rozliczenie.JuzBylo() == 0 && Rozliczenie.Odrzucone() == 0)
            odrzucWszystkie(blad);
        return Wynik::Blad;
    }
}

// Checks every data line and resolves its employee and allowance ids into pozycje without writing
// anything. It returns false with wynik set to Przerwano on a stop, a different allowance or a
// missing allowance. It throws a QzError on a malformed line or an unknown employee code.
bool TDod4PracEngine::Sprawdz(const QStringList& lines, QList<Pozycja>& pozycje, Wynik& wynik)
{
    TSplitFields naglowek;
    const int polaNaglowka = SplitDelimited(lines.value(0), ",", naglowek, true);
    std::shared_ptr<erp::Collection> pracownicy;
    // The session is needed only when there are data lines, so a header-only file passes without
    // one.
    if (lines.size() > 1) {
        auto s = std::dynamic_pointer_cast<erp::Session>(sesja_);
        if (!s)
            throw QzError("Brak sesji Optimy", "EOleError", "E_POINTER");
        pracownicy = s->CreateObject("CDN.Pracownicy");
    }
    for (int i = 1; i < lines.size(); ++i) {
        if (ProcessEvents)
            ProcessEvents();
        if (STOPFLAGA) {
            WriteLog(STOPFLAGA.UstawionaWOknie() ? QStringLiteral("Przerwano na żądanie użytkownika...") : TekstPrzerwania());
            wynik = Wynik::Przerwano;
            return false;
        }
        if (SetProgress)
            SetProgress(i + 1);
        // Set before any check of the line so that an exception from here on names this line as
        // the failing one in Importuj.
        zlyWiersz_ = i + 1;
        Pozycja p;
        p.wiersz = i + 1;
        QString blad;
        // More fields than the header names: an unquoted decimal comma ("1234,56")
        // would otherwise book only the whole part of the amount.
        TSplitFields pola;
        const int n = SplitDelimited(lines[i], ",", pola, true);
        if (n > polaNaglowka)
            throw QzError("wiersz " + QString::number(i + 1) + " ma " + LiczbaPoPolsku(n, "pole", "pola", "pól") + ", a nagłówek " +
                              QString::number(polaNaglowka) + " (" + Quoted(lines[i]) +
                              "); kwotę z przecinkiem dziesiętnym należy ująć w cudzysłów lub zapisać z kropką",
                          "EConvertError");
        if (!CzytajLinieDodatku(lines[i], p.linia, blad))
            throw QzError("wiersz " + QString::number(i + 1) + ": " + blad, "EConvertError");
        // The allowance name must equal the chosen one exactly, character for character.
        if (p.linia.nazwa != twpNazwa_) {
            WriteLog("Błąd: Dodatek w pliku niezgodny z: " + Quoted(twpNazwa_));
            powodPrzerwania_ = "dodatek " + Quoted(p.linia.nazwa) + " niezgodny z wybranym " + Quoted(twpNazwa_);
            wynik = Wynik::Przerwano;
            return false;
        }
        // The code is a value of the file: looked for as it is, never as condition text.
        std::shared_ptr<erp::BusinessObject> pracownik;
        // Any QzError from the lookup is reported as an employee code that was not found.
        try {
            pracownik = pracownicy->ItemWhere({{"PRA_Kod", p.linia.kod}});
        } catch (const QzError&) {
            throw QzError("wiersz " + QString::number(i + 1) + ": nie znaleziono pracownika o kodzie "
                              + Quoted(p.linia.kod),
                          "EOleException");
        }
        p.praId = int(pracownik->ID());
        p.etykieta = pracownik->Get("NazwiskoImie").toString();
        WriteLog("p.kod:" + p.etykieta);
        q_.Close();
        q_.ClearParams();
        // When the employee has several allowances of that name, the newest one (highest
        // DOD_DodId) is taken.
        q_.SetSQL("select * from CDN.Dodatki where DOD_Nazwa=:dnazwa and DOD_Praid=:praid order by dod_dodid desc");
        q_.SetParam("dnazwa", twpNazwa_);
        q_.SetParam("praid", p.praId);
        q_.Open();
        if (q_.IsEmpty()) {
            q_.Close();
            WriteLog("Nie znaleziono dodatku " + Quoted(twpNazwa_) + " dla pracownika " + Quoted(p.etykieta));
            powodPrzerwania_ = "nie znaleziono dodatku " + Quoted(twpNazwa_) + " dla pracownika " + Quoted(p.etykieta);
            wynik = Wynik::Przerwano;
            return false;
        }
        p.dodId = q_.AsInteger("DOD_DodId");
        q_.Close();
        WriteLog("d.id:" + QString::number(p.dodId));
        pozycje << p;
    }
    // Cleared once all lines pass, so that a later failure during booking does not blame the last
    // line.
    zlyWiersz_ = 0;
    return true;
}

// Books each position as an update of the month's existing history entry or as a new entry. It
// collects the ids it touched, the lines already matching and the entries it replaced. When the
// stop flag is set, it returns what was done so far.
TDod4PracEngine::TZapisane TDod4PracEngine::Zapisz(const QList<Pozycja>& pozycje, int operatorId)
{
    TZapisane wynik;
    for (const Pozycja& p : pozycje) {
        if (ProcessEvents)
            ProcessEvents();
        if (STOPFLAGA)
            return wynik;
        const QDateTime od(p.linia.data, QTime(0, 0));
        // Converts back from 1/10000 units, so 123450 gives 12.345.
        const double kwota = double(p.linia.kwota) / 10000.0;
        const QDateTime now = QDateTime::currentDateTime();
        q_.Close();
        q_.ClearParams();
        // The month's entry, wherever in the month it starts: a second line of
        // the employee for the month updates it instead of overlapping it.
        q_.SetSQL("select * from CDN.DodatkiHist where DOH_DodId=:dodid and DOH_TwpId=:twpid and DOH_WaznyOd>=:waznyod"
                  " and DOH_WaznyOd<=:waznydo order by doh_dohid desc");
        q_.SetParam("dodid", p.dodId);
        q_.SetParam("twpid", twpId_);
        // The window runs from the first to the last moment of the line's month, so a line dated
        // the 15th finds an entry starting on the 1st or the 28th of that month.
        q_.SetParam("waznyod", QDateTime(QDate(p.linia.data.year(), p.linia.data.month(), 1), QTime(0, 0)));
        q_.SetParam("waznydo", p.linia.koniec);
        q_.Open();
        if (!q_.IsEmpty()) {
            const int dohId = q_.AsInteger("DOH_DohId");
            // Only the first 10 characters are kept, to compare them with the line's date in
            // yyyy-MM-dd form.
            const QString bylOd = q_.AsString("DOH_WaznyOd").left(10);
            // Scaled and rounded as in CzytajKwote so that both amounts compare as whole units.
            const qint64 bylaKwota = std::llround(q_.Value("DOH_Wartosc1").toDouble() * 10000.0);
            // The month's entry as the line has it already: nothing to book.
            const bool taSama = bylOd == od.date().toString("yyyy-MM-dd") && bylaKwota == qint64(p.linia.kwota);
            q_.Close();
            // The id is recorded whether or not the entry changes, so the registry record links to
            // it either way.
            wynik.dohIds << dohId;
            const QString co = "wiersz " + QString::number(p.wiersz) + " (" + p.etykieta + ")";
            if (taSama) {
                const QString gdzie = "dodatek " + Quoted(twpNazwa_) + " od " + od.date().toString("yyyy-MM-dd") +
                                      " w tej kwocie jest już w historii dodatków [" + QString::number(dohId) + "]";
                WriteLog("Pomijam " + co + ": " + gdzie);
                wynik.juzByly.append({co, gdzie});
                continue;
            }
            WriteLog("Aktualizuję historię dodatku " + Quoted(twpNazwa_) + " [" + QString::number(dohId)
                     + "] dla pracownika " + Quoted(p.etykieta));
            q_.ClearParams();
            q_.SetSQL("update CDN.DodatkiHist set DOH_WaznyOd=:waznyod,DOH_WaznyDo=:waznydo,DOH_Wartosc1=:kwota,"
                      " DOH_TS_Mod=:tszal1,DOH_OpeModId=:opemod where DOH_DohId=:dohid ");
            q_.SetParam("waznyod", od);
            q_.SetParam("waznydo", p.linia.koniec);
            q_.SetParam("kwota", kwota);
            q_.SetParam("tszal1", now);
            q_.SetParam("opemod", operatorId);
            q_.SetParam("dohid", dohId);
            if (q_.ExecSQL() == 0)
                WriteLog("Błąd aktualizacji historii.");
            // Booked, and what the month's entry held before is gone: the account says so.
            wynik.zmienione.append({co, "zastąpił wpis historii dodatku [" + QString::number(dohId) + "] od " + bylOd +
                                            " w kwocie " + QString::number(double(bylaKwota) / 10000.0, 'f', 2) +
                                            " (teraz od " + od.date().toString("yyyy-MM-dd") + " w kwocie " +
                                            QString::number(kwota, 'f', 2) + ")"});
        } else {
            q_.Close();
            WriteLog("Dodaję historię dodatku " + Quoted(twpNazwa_) + " dla pracownika " + Quoted(p.etykieta));
            q_.ClearParams();
            // A new entry runs from the line's date to the month end; the other columns get the
            // constant values written in the statement.
            q_.SetSQL("insert INTO CDN.DodatkiHist (DOH_DodId,DOH_TwpId,DOH_Nazwa,DOH_WaznyOd,DOH_WaznyDo,DOH_Wartosc1,"
                      " DOH_OkresOd,DOH_OkresDo,DOH_Wartosc2,DOH_PozyczkaNr,DOH_Opis,DOH_TS_Zal,DOH_TS_Mod,DOH_OpeZalId,"
                      "DOH_OpeModId) values (:dodid,:twpid,:dnazwa,:waznyod,:waznydo, :kwota,  '1900-01-01 00:00:00.000',"
                      "'2999-12-31 00:00:00.000' ,0 ,0 ,'',:tszal1,:tszal2,:opezal,:opemod)");
            q_.SetParam("dodid", p.dodId);
            q_.SetParam("twpid", twpId_);
            q_.SetParam("dnazwa", twpNazwa_);
            q_.SetParam("waznyod", od);
            q_.SetParam("waznydo", p.linia.koniec);
            q_.SetParam("kwota", kwota);
            q_.SetParam("tszal1", now);
            q_.SetParam("tszal2", now);
            q_.SetParam("opezal", operatorId);
            q_.SetParam("opemod", operatorId);
            if (q_.ExecSQL() == 0)
                WriteLog("Błąd dodawania historii.");
            q_.Close();
            q_.ClearParams();
            // The new id is read back by allowance, type and exact start, newest first, because
            // the insert itself gives no id back.
            q_.SetSQL("select DOH_DohId from CDN.DodatkiHist where DOH_DodId=:dodid and DOH_TwpId=:twpid"
                      " and DOH_WaznyOd=:waznyod order by DOH_DohId desc");
            q_.SetParam("dodid", p.dodId);
            q_.SetParam("twpid", twpId_);
            q_.SetParam("waznyod", od);
            q_.Open();
            if (!q_.IsEmpty())
                wynik.dohIds << q_.AsInteger("DOH_DohId");
            q_.Close();
        }
    }
    return wynik;
}

// Moves the file into a "zaimportowane" folder beside it. przeniesiono_ is set only when the
// rename succeeds, and Importuj takes its result from that.
void TDod4PracEngine::PrzeniesPlik(const QString& path)
{
    const QFileInfo fi(path);
    const QString folder = fi.absolutePath() + "/zaimportowane";
    // A file of the same name imported before stays; this one gets the time of its move.
    QString target = folder + "/" + fi.fileName();
    // If the folder cannot be created, the target name is left unchanged.
    if (QDir().mkpath(folder) && QFileInfo::exists(target)) {
        const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss");
        const QString suffix = fi.suffix().isEmpty() ? QString() : "." + fi.suffix();
        const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
        // With the stamp, report.csv becomes report_<stamp>.csv, then report_<stamp>_2.csv and so
        // on while those names are taken. A name without a suffix keeps its whole name as the
        // base.
        target = folder + "/" + base + "_" + stamp + suffix;
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = folder + "/" + base + "_" + stamp + "_" + QString::number(n) + suffix;
    }
    if (QFile::rename(path, target)) {
        przeniesiono_ = target;
        WriteLog("Przeniesiono plik do katalogu: " + folder);
    } else {
        WriteLog("Błąd: nie udało się przenieść pliku do katalogu: " + folder);
    }
}

// ---------------------------------------------------------------------------
namespace {

// The memo separates its fields by "|"; a "|", a backslash or a line break
// inside a text is written behind a backslash, so that every text comes back
// as it was.
QString KipMemoPole(const QString& t)
{
    // Escapes one field: a|b\c becomes a\|b\\c, and a CR LF pair becomes the four characters \r\n.
    QString out;
    out.reserve(t.size());
    for (QChar c : t) {
        // The backslash goes before a backslash or bar itself; CR and LF are replaced below
        // instead.
        if (c == u'\\' || c == u'|')
            out += u'\\';
        if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

}  // namespace

// Joins the five escaped fields in the order lplId, nazwa, praId, katId, katOpis, which is the
// order CzytajKipMemo reads them back in.
QString KipMemoTekst(const TKipMemoLinia& l)
{
    return QStringList{KipMemoPole(l.lplId), KipMemoPole(l.nazwa), KipMemoPole(l.praId), KipMemoPole(l.katId),
                       KipMemoPole(l.katOpis)}
        .join('|');
}

// Returns the number of fields found, and 0 for a blank line. out always gets five fields, with
// missing ones empty.
int CzytajKipMemo(const QString& line, TKipMemoLinia& out)
{
    // Split at the bars that no backslash escapes; a backslash before anything
    // but "\\", "|", "r" or "n" is kept as it is, so the files of earlier
    // versions, written without escapes, read as before.
    QStringList f{QString()};
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A backslash at the very end of the line is kept as a plain character.
        if (c == u'\\' && i + 1 < line.size()) {
            const QChar d = line.at(i + 1);
            if (d == u'\\' || d == u'|') {
                f.last() += d;
                ++i;
                continue;
            }
            if (d == u'r' || d == u'n') {
                f.last() += d == u'r' ? u'\r' : u'\n';
                ++i;
                continue;
            }
        }
        if (c == u'|')
            f << QString();
        else
            f.last() += c;
    }
    // An earlier version wrote a description holding "|" as it was: the last
    // field takes the rest of the line back.
    if (f.size() > 5) {
        // Six fields a|b|c|d|e|f give e|f back as the description.
        QStringList reszta = f.mid(4);
        f = f.mid(0, 4);
        f << reszta.join('|');
    }
    // Counted after the merge above, so n is at most 5; a line of only spaces counts as 0.
    const int n = line.trimmed().isEmpty() ? 0 : int(f.size());
    while (f.size() < 5)
        f << QString();
    // Ids are numbers (blanks around them mean nothing); the texts are kept exactly.
    out = TKipMemoLinia{f[0].trimmed(), f[1], f[2].trimmed(), f[3].trimmed(), f[4]};
    return n;
}

// One file per employee id in the data folder; id 42 gives kipm_42.txt.
QString KipMemoPlik(int praId)
{
    return DataDir + "/kipm_" + QString::number(praId) + ".txt";
}

void TKipMemoEngine::WriteLog(const QString& text) const
{
    if (Log)
        Log(text);
    else
        LogToFile(text);
}

void TKipMemoEngine::Pokazuj(const QString& text, bool blad) const
{
    if (Show)
        Show(text, blad);
}

// Checks that the context's filter is a selection table and connects DM->AC to the company
// database. It then opens the open payroll lists in AQc1 and the selection in AQzaznaczenia. Only
// a selection of exactly one row gives Gotowe.
TKipMemoEngine::Start TKipMemoEngine::Pokaz(TOptimaObj& ctx)
{
    const QString brak = "Ten moduł korzysta z obsługi zaznaczeń w postaci tablicy zaznaczeń. Nie włączono obsługi "
                         "zaznaczeń.";
    // A quick prefix test comes first; the parse below must also yield a Selection filter.
    if (ctx.Filtr().left(9).toUpper() != "RPZ2_GUID") {
        Pokazuj(brak, true);
        return Start::BrakZaznaczen;
    }
    TOptimaFilter filtr;
    try {
        filtr = ParseOptimaFilter(ctx.Filtr());
    } catch (...) {
        WriteLog("Błąd interpretacji filtra");
    }
    if (filtr.kind != TOptimaFilter::Selection) {
        Pokazuj(brak, true);
        return Start::BrakZaznaczen;
    }
    guid_ = filtr.guid;
    try {
        DM->AC.Close();
        DM->AC.SetConnectionString(ctx.AdoConnectionString());
        DM->AC.Open();
    } catch (...) {
        WriteAndShow("Błąd połączenia z bazą Optimy: " + Quoted(ExceptionMessage(std::current_exception())), true);
        return Start::BladPolaczenia;
    }
    DM->AQc1.Close();
    DM->AQc1.ClearParams();
    // Lists with no closing mark are the ones offered; AQc1 is left open after this call.
    DM->AQc1.SetSQL("select * FROM [CDN].[ListyPlac]  where Lpl_Zamknieta is null  order by LPL_LplId");
    WriteLog("q0=" + DM->AQc1.SQL());
    DM->AQc1.Open();
    OpenSelection(DM->AQzaznaczenia, "select * from [CDN].[RptZaznaczenia2] ", guid_);
    if (DM->AQzaznaczenia.RecordCount() != 1) {
        WriteAndShow("Moduł pracuje tylko z pojedynczym zaznaczonym wierszem.", true);
        return Start::NieJedenWiersz;
    }
    return Start::Gotowe;
}

// Loads every payout element of the selected employee on the chosen open list into AQzaznaczenia,
// one row per element. It then reads the employee's code and whether a memo file with lines
// exists.
TKipMemoEngine::Lista TKipMemoEngine::WybierzListe(int lplId)
{
    lplId_ = lplId;
    // Cleared first so that an empty list never reports a stored file.
    maZapamietane_ = false;
    TAdoQuery& z = DM->AQzaznaczenia;
    z.Close();
    z.ClearParams();
    z.SetSQL("select Wyplaty.*,WypElementy.* FROM [CDN].[Wyplaty]  inner join [CDN].[RptZaznaczenia2] on "
             "Wpl_PraID=RpZ2_GIDNumer  inner join [CDN].[ListyPlac] on Lpl_LplID=Wpl_LplID  inner join "
             "cdn.[WypElementy] on WPL_WplId=WPE_WplId  where Lpl_Zamknieta is null  and RpZ2_GUID = :RpZ2_GUID"
             "   and Lpl_LplID= :lplid order by WPL_WplId, WPE_WpeId");
    z.SetParam("RpZ2_GUID", guid_);
    z.SetParam("lplid", lplId);
    WriteLog("q=" + z.SQL());
    z.Open();
    if (z.IsEmpty()) {
        WriteAndShow("Brak wypłat dla pracownika.", false);
        return Lista::BrakWyplat;
    }
    z.First();
    // The employee id comes from the first row, since all rows join the one selected row that
    // Pokaz checked.
    praId_ = z.AsInteger("WPL_PraID");
    praKod_.clear();
    DM->AQ.Close();
    DM->AQ.ClearParams();
    DM->AQ.SetSQL("select * from [CDN].[PracKod]  where PRA_PraId=:praid");
    DM->AQ.SetParam("praid", praId_);
    DM->AQ.Open();
    if (!DM->AQ.IsEmpty())
        praKod_ = DM->AQ.AsString("PRA_Kod");
    QStringList lines;
    try {
        // A missing or unreadable file, or one with no lines, means there is nothing to restore.
        maZapamietane_ = ReadTextFile(KipMemoPlik(praId_), lines) && !lines.isEmpty();
    } catch (...) {
        maZapamietane_ = false;
    }
    return Lista::Wybrana;
}

// Writes one memo line per row of AQzaznaczenia, holding its payout's list, name, employee and
// category, to the employee's file. QSaveFile replaces the old file only on commit, so a failed
// write leaves the old one as it was.
bool TKipMemoEngine::Zapamietaj()
{
    TAdoQuery& z = DM->AQzaznaczenia;
    // Needs WybierzListe to have filled the query first.
    if (!z.Active() || z.IsEmpty())
        return false;
    QStringList lines;
    int praId = 0;
    for (z.First(); !z.Eof(); z.Next()) {
        TKipMemoLinia l{z.AsString("WPL_LplID"), z.AsString("WPE_Nazwa"), z.AsString("WPL_PraID"),
                        z.AsString("WPL_KatID"), z.AsString("WPL_KategoriaOpis")};
        lines << KipMemoTekst(l);
        // After the loop, praId holds the last row's employee, and that id names the file.
        praId = z.AsInteger("WPL_PraID");
    }
    // Rewound so that the query is back on its first row, as WybierzListe left it.
    z.First();
    QSaveFile f(KipMemoPlik(praId));
    // Lines end with CR LF, including the last, and the text is written as UTF-8.
    QString text = lines.join("\r\n") + "\r\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        WriteAndShow("Błąd: nie można zapisać pliku " + KipMemoPlik(praId), true);
        return false;
    }
    WriteAndShow("Zapamiętano kategorie wypłat.", false);
    return true;
}

// Returns -1 when the file cannot be read, -2 when it has no lines and 0 when the list is closed.
// Otherwise it returns the number of payouts updated, which can also be 0.
int TKipMemoEngine::Przywroc()
{
    QStringList lines;
    bool read = false;
    try {
        read = ReadTextFile(KipMemoPlik(praId_), lines);
    } catch (...) {
        read = false;
    }
    if (!read) {
        WriteAndShow("Nie można odczytać zapamiętanych kategorii wypłat.", true);
        return -1;
    }
    if (lines.isEmpty())
        return -2;
    // Categories belong to a list still being worked on: a list closed since
    // the window opened is left as it is.
    {
        TAdoQuery& q = DM->AQ;
        q.Close();
        q.ClearParams();
        q.SetSQL("select Lpl_Zamknieta from [CDN].[ListyPlac] where LPL_LplId=:lplid");
        q.SetParam("lplid", lplId_);
        q.Open();
        // A list that no longer exists counts as closed.
        const bool otwarta = !q.IsEmpty() && q.IsNull("Lpl_Zamknieta");
        q.Close();
        if (!otwarta) {
            WriteAndShow("Lista płac jest zamknięta - nie przywrócono kategorii wypłat.", true);
            return 0;
        }
    }
    int zapisane = 0;
    // Lines of this list that found no payout, or more than one, are left
    // as they are; the end box names them, so that a restore that put back
    // less than it was asked is never taken for a whole one.
    QStringList pominiete;
    int listy = 0;
    TAdoQuery& z = DM->AQzaznaczenia;
    for (const QString& line : lines) {
        TKipMemoLinia l;
        // The field count is not used; a damaged line is caught by the id checks below.
        CzytajKipMemo(line, l);
        WriteLog("sz.:[" + l.lplId + "|" + l.nazwa + "|" + l.praId + "]");
        // okK starts true so that an empty category id is valid and clears the category below.
        bool okL = false, okP = false, okK = true;
        const int lpl = l.lplId.toInt(&okL);
        const int pra = l.praId.toInt(&okP);
        if (!l.katId.isEmpty())
            l.katId.toInt(&okK);
        if (!okL || !okP || !okK) {
            WriteLog("Pominięto wiersz z niepoprawnym identyfikatorem: [" + line + "]");
            pominiete << Quoted(l.nazwa) + " (niepoprawny wiersz pliku)";
            continue;
        }
        // Lines of other lists are skipped without being named, and they are not counted in listy.
        if (lpl != lplId_) {
            WriteLog("Pominięto wiersz innej listy płac: " + l.lplId);
            continue;
        }
        ++listy;
        z.Close();
        z.ClearParams();
        z.SetSQL("select Wyplaty.* FROM [CDN].[Wyplaty]   inner join [CDN].[ListyPlac] on Lpl_LplID=Wpl_LplID "
                 " inner join cdn.[WypElementy] on WPL_WplId=WPE_WplId  where Lpl_LplID=:lplid and WPE_Nazwa=:nazwa"
                 " and WPL_PraID=:praid and Lpl_Zamknieta is null");
        z.SetParam("lplid", lpl);
        z.SetParam("nazwa", l.nazwa);
        z.SetParam("praid", pra);
        z.SetUniqueTable("CDN.Wyplaty");
        WriteLog("q=" + z.SQL());
        z.Open();
        WriteLog("reccnt=" + QString::number(z.RecordCount()));
        // Only a single exact match is edited; several matches cannot tell which payout the line
        // meant.
        if (z.RecordCount() != 1) {
            pominiete << Quoted(l.nazwa) +
                             (z.RecordCount() == 0 ? QString(" (nie ma jej już w wypłacie)")
                                                   : " (występuje " + QString::number(z.RecordCount()) +
                                                         " razy: w kilku wypłatach pracownika na liście lub pod "
                                                         "powtórzoną nazwą)");
            continue;
        }
        WriteLog("znaleziono=" + z.AsString("WPL_WplID"));
        try {
            z.Edit();
            // An empty category id writes a null.
            z.SetValue("WPL_KatID", l.katId.isEmpty() ? QVariant() : QVariant(l.katId.toInt()));
            z.SetValue("WPL_KategoriaOpis", l.katOpis);
            z.Post();
            WriteLog("przywrócono");
            ++zapisane;
        } catch (...) {
            // A failed post is cancelled and reported, and the loop goes on with the next line.
            z.Cancel();
            WriteAndShow("Błąd podczas przywracania:" + Quoted(ExceptionMessage(std::current_exception())), true);
        }
    }
    if (pominiete.isEmpty()) {
        WriteAndShow("Przetwarzanie zakończone.", false);
    } else {
        // Counted before duplicates are removed, and the total is at least this count because
        // invalid lines are not in listy. With 3 invalid lines and 1 restored, the box says 3 of
        // 3.
        const int ile = int(pominiete.size());
        pominiete.removeDuplicates();
        WriteAndShow("Przetwarzanie zakończone.\nNie przywrócono kategorii " + QString::number(ile) + " z " +
                         QString::number(qMax(listy, ile)) +
                         " zapamiętanych pozycji: " + pominiete.join(", ") + ".",
                     true);
    }
    return zapisane;
}
