/*
 * Loads a bank statement file, checks it against one ERP cash/bank report and keeps the run's
 * account in Rozliczenie. WczytajDaneRaportu opens the connection held in DM and takes the report
 * id from the list filter. It then fills Ctx, the KP/KW definitions and the bank names from DM's
 * queries, and CzytajNumeracje adds the next numbers. Importuj is each run's entry: it empties the
 * previous run's state, dispatches by file kind, and sorts a QzError into the account or
 * BladZatrzymania. Whatever happened, it always hands the account to OnKoniec. The settings file
 * keeps the home bank and the definition keys between sessions.
 */
#include "cash/bank/razoziz.h"
#include "common/zatrzymanie.h"
#include "platform/db/dberror.h"

#include "core/codepages.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/sysutils_db.h"
#include "common/optimaobj.h"
#include "platform/db/connstr.h"
#include "platform/erp/session.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>

const TMt940Wariant& WariantING()
{
    static const TMt940Wariant w{"ING", u'S', true, false, false, true};
    return w;
}
const TMt940Wariant& WariantPKOBP()
{
    // PKO BP variant: type marker 'N', no stop on code 940, the reference and SIMP id come from
    // "SWRK " of subfield 63, and an error while recording ends the import.
    static const TMt940Wariant w{"PKO BP", u'N', false, true, true, false};
    return w;
}

// Starts from the default fee texts; the window may replace PlatneOperacje later.
TRaZozIz::TRaZozIz() : PlatneOperacje(DomyslnePlatneOperacje())
{
    // The counter-account of Santander's card-payment exports is set per installation.
    SantanderKonto = QSettings().value("RaZozIz/SantanderKonto", "10109000040000000000000000").toString();
}

QStringList TRaZozIz::DomyslnePlatneOperacje()
{
    return {"OPŁATA PRZELEW ZEW.ZDEF.BIEŻĄCY", "OPŁATA-PRZELEW WEWN. ZDEFINIOWANY", "PROWIZJA Z ZAPRZYJAŹNIONEGO ATM",
            "PROWIZJA - WYPŁATA Z ATM KRAJOWEGO", "KAPITALIZACJA ODSETEK-OBCIĄŻENIE", "PROW.OD NIEWYKORZYSTANEGO LIMITU",
            "OPŁATA ZA KARTĘ", "OPŁATA PRZELEW SORBNET WYCHODZĄCY", "ODSETKI - OBCIĄŻENIE",
            "OPŁATA PRZELEW ZEW.DOWOL.BIEŻĄCY", "PROWIZJA ZA ODNOWIENIE DSD", "OPŁATA ZA SPRAWDZENIE SALDA"};
}

void TRaZozIz::LogDebug(const QString& text)
{
    // Nothing is written while the "Debug" box is off. A throw from the log file or the callback
    // is swallowed, so logging never aborts an import.
    if (!Debug)
        return;
    try {
        LogToFile(text);
        if (OnMemo1)
            OnMemo1(text);
    } catch (...) {
    }
}

bool TRaZozIz::IsPlatnaOperacja(const QString& opis) const
{
    // Case-sensitive substring match. Empty texts are skipped, because contains("") would mark
    // every description as a fee.
    for (const QString& t : PlatneOperacje)
        if (!t.isEmpty() && opis.contains(t, Qt::CaseSensitive))
            return true;
    return false;
}

int TRaZozIz::RaportIdZFiltra(const QString& filtr, bool* found, bool* valid, QString* tekst)
{
    // For example, "BZp_BRpID = (42) AND x" leaves reszta " (42) AND x", tekst " (42)" and the
    // result 42. With "BZp_BRpID=4a" the digits are not followed by a blank, ')' or the end, so
    // found is true, valid is false and -1 is returned.
    static const QRegularExpression klucz(QStringLiteral("BZp_BRpID\\s*="), QRegularExpression::CaseInsensitiveOption);
    // At most 9 digits, so toInt cannot overflow an int.
    static const QRegularExpression liczba(QStringLiteral("^[\\s(]*(\\d{1,9})(?=[\\s)]|$)"));
    const QRegularExpressionMatch k = klucz.match(filtr);
    if (found)
        *found = k.hasMatch();
    if (valid)
        *valid = false;
    if (!k.hasMatch())
        return -1;
    const QString reszta = filtr.mid(k.capturedEnd(0));
    if (tekst) {
        const int a = int(reszta.indexOf(QLatin1String(" AND"), 0, Qt::CaseInsensitive));
        *tekst = a >= 0 ? reszta.left(a) : reszta;
    }
    const QRegularExpressionMatch m = liczba.match(reszta);
    if (!m.hasMatch())
        return -1;
    if (valid)
        *valid = true;
    return m.captured(1).toInt();
}

QString KwotaWyciagu(double v)
{
    // For example, -1234.5 becomes "-1234,50".
    return QString::number(v, 'f', 2).replace(u'.', u',');
}

namespace {

void Dump(TRaZozIz& e, const QString& naglowek, TAdoQuery& q, int poziom = 2)
{
    // Rows are dumped only when the global DebugLevel reaches poziom, and LogDebug still needs the
    // "Debug" box.
    if (DebugLevel < poziom)
        return;
    e.LogDebug(naglowek);
    e.LogDebug(QueryRowsToAnsiText(q));
}

void OtworzZapytanie(TRaZozIz& e, TAdoQuery& q, const QStringList& sql, const QVariantMap& params = {})
{
    // Closes before SetSQL so a query reused from an earlier step can be refilled. Parameters are
    // bound by name, and the SQL is logged from level 2.
    q.Close();
    q.SetSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.SetParam(it.key(), it.value());
    if (DebugLevel >= 2)
        e.LogDebug(q.SQL());
    q.Open();
}

QList<TDefinicjaKB> Definicje(TAdoQuery& q)
{
    QList<TDefinicjaKB> l;
    for (q.First(); !q.Eof(); q.Next())
        l.append({q.AsInteger("DDf_DDfID"), q.AsString("DDf_Symbol"), q.AsString("DDf_Numeracja")});
    // Rewinds so the query's cursor is back on its first row for later readers.
    q.First();
    return l;
}

}  // namespace

void TRaZozIz::CzytajNumeracje()
{
    if (!DM)
        return;
    TAdoQuery& s = DM->AQSel;
    OtworzZapytanie(*this, s, {" select max(bzp_brplp) as maxlp from CDN.BnkZapisy ", "    where ( bzp_brpid=:id)"},
                    {{"id", Ctx.brpId}});
    Dump(*this, "DS6:", s);
    // The next ordinal is one past the report's highest; the next KP (direction 1) and KW
    // (direction -1) numbers are one past the account's highest in that direction.
    Ctx.nextLp = s.AsInteger("maxlp") + 1;
    for (int kier : {1, -1}) {
        OtworzZapytanie(*this, s,
                        {" select max(bzp_numernr) as maxnr from CDN.BnkZapisy ",
                         "    where ( bzp_brAid=:id and Bzp_Kierunek=:kier)"},
                        {{"id", Ctx.braId}, {"kier", kier}});
        Dump(*this, kier == 1 ? "DS7:" : "DS8:", s);
        (kier == 1 ? Ctx.nextKP : Ctx.nextKW) = s.AsInteger("maxnr") + 1;
    }
}

void TRaZozIz::WczytajDaneRaportu(TOptimaObj* ctx)
{
    if (!ctx)
        return;
    // Ctx is reset first, and Ctx.ok is set only at the end. Any early return or caught QzError
    // leaves ok false.
    Ctx = TRaportKontekst();
    try {
        DM->AC.Close();
        DM->AC.SetConnectionString(ctx->AdoConnectionString());
        // The default database comes from the login's firm, only when the login is an erp::Login
        // that has one.
        if (auto login = std::dynamic_pointer_cast<erp::Login>(ctx->Login()); login && login->GetFirm())
            DM->AC.SetDefaultDatabase(login->GetFirm()->Database());
        DM->AC.Open();
        if (DebugLevel >= 2)
            LogDebug("ACStr:" + MaskConnectionString(ctx->AdoConnectionString()));

        bool found = false, valid = false;
        QString tekst;
        const int id = RaportIdZFiltra(ctx->Filtr(), &found, &valid, &tekst);
        if (found) {
            if (DebugLevel >= 2)
                LogDebug("id tmp=\"" + tekst + "\"");
            // Parentheses are stripped from the logged id text.
            LogDebug("id z filtra=\"" + QString(tekst).remove(u'(').remove(u')').trimmed() + "\"");
        }
        // The records go into the report the list shows, and into no other:
        // without its id read from the filter nothing is imported.
        if (!valid) {
            LogDebug("UWAGA: Import niemożliwy. Nie odczytano identyfikatora raportu z filtra listy: \"" +
                     ctx->Filtr() + "\"");
            if (OnWarning)
                OnWarning("Wystąpił błąd identyfikatora raportu.");
            // Without a valid id the context stays empty and ok stays false.
            return;
        }
        ctx->SetrecID(static_cast<uint32_t>(id));
        const qint64 rec = id;

        OtworzZapytanie(*this, DM->AQ, {" select * from CDN.BnkRaporty ", "    where ( brp_brpid=:id)"}, {{"id", rec}});
        Dump(*this, "DS1:", DM->AQ);
        OtworzZapytanie(*this, DM->AQc1,
                        {"select * FROM [CDN].[DokDefinicje]  where DDf_Nieaktywna=0",
                         "and DDf_Klasa in (201,202) and DDF_KierunekOrg=1"});
        Dump(*this, "DS2:", DM->AQc1);
        DefinicjeKP = Definicje(DM->AQc1);
        OtworzZapytanie(*this, DM->AQc2,
                        {"select * FROM [CDN].[DokDefinicje] where DDf_Nieaktywna=0",
                         "and DDf_Klasa in (201,202) and DDF_KierunekOrg=-1"});
        Dump(*this, "DS3:", DM->AQc2);
        DefinicjeKW = Definicje(DM->AQc2);
        // The first definition is chosen by default; -1 when there is none, so the key reads 0.
        WybranyKP = DefinicjeKP.isEmpty() ? -1 : 0;
        WybranyKW = DefinicjeKW.isEmpty() ? -1 : 0;
        OtworzZapytanie(*this, DM->AQc3, {"select * FROM [CDN].[BnkNazwy]  "});
        Dump(*this, "DS4:", DM->AQc3, 3);
        Banki.clear();
        for (DM->AQc3.First(); !DM->AQc3.Eof(); DM->AQc3.Next())
            Banki.append({DM->AQc3.AsInteger("BNa_BNaId"), DM->AQc3.AsString("BNa_Nazwa1")});

        TAdoQuery& aq = DM->AQ;
        // The definitions and banks are already loaded when a missing report stops the reading.
        if (aq.IsEmpty()) {
            LogDebug("UWAGA: Import niemożliwy. Brak raportów spełniających kryteria: \r\n" + aq.SQL());
            return;
        }
        Ctx.brpId = aq.AsInteger("BRp_BRpID");
        Ctx.braId = aq.AsInteger("BRp_BRaID");
        Ctx.dataDok = aq.AsDateTime("BRp_DataDok").date();
        Ctx.dataZam = aq.AsDateTime("BRp_DataZam").date();
        Ctx.numerPelny = aq.AsString("BRp_NumerPelny");

        OtworzZapytanie(*this, DM->AQB, {" select * from [CDN].[BnkRachunki] ", "    where Bra_Braid=:id"},
                        {{"id", Ctx.braId}});
        Dump(*this, "DS5:", DM->AQB);
        TAdoQuery& b = DM->AQB;
        // Without an account row the account fields keep their reset values, and InnyRachunek
        // later refuses an empty number.
        if (!b.IsEmpty()) {
            Ctx.braSymbol = b.AsString("BRa_Symbol");
            Ctx.braTyp = b.AsInteger("BRa_Typ");
            Ctx.braWaluta = b.AsString("BRa_Waluta");
            Ctx.braRachunekNr = b.AsString("BRa_RachunekNr");
            Ctx.kursNumer = b.AsInteger("BRa_KursNumer");
            Ctx.kursL = b.AsFloat("BRa_KursL");
            Ctx.kursM = b.AsInteger("BRa_KursM");
        }
        LogDebug("Symbol=" + Ctx.braSymbol);
        // The symbol line goes both into the memo and to the window.
        Lista.append("Symbol=" + Ctx.braSymbol);
        if (OnListaLine)
            OnListaLine("Symbol=" + Ctx.braSymbol);

        // Needs Ctx.brpId and Ctx.braId, which are set just above.
        CzytajNumeracje();
        OtworzZapytanie(*this, DM->AQA, {" select * from CDN.BnkZapisy ", "    where ( bzp_brpid=:id)"},
                        {{"id", Ctx.brpId}});
        Dump(*this, "DS9:", DM->AQA);
        // AQA stays open on the report's existing records.
        Ctx.ok = true;
    } catch (const QzError& e) {
        LogDebug("Błąd pobierania danych: " + e.Message());
    }
}

int TRaZozIz::KluczKP() const
{
    // Returns 0 when no valid choice is made, as when the list is empty.
    return WybranyKP >= 0 && WybranyKP < DefinicjeKP.size() ? DefinicjeKP[WybranyKP].id : 0;
}
int TRaZozIz::KluczKW() const
{
    return WybranyKW >= 0 && WybranyKW < DefinicjeKW.size() ? DefinicjeKW[WybranyKW].id : 0;
}
void TRaZozIz::WybierzKP(int ddfId)
{
    // Unless a later equal id follows, the chosen index is the last with that id; an unknown id
    // leaves -1.
    WybranyKP = -1;
    for (int i = 0; i < DefinicjeKP.size(); ++i)
        if (DefinicjeKP[i].id == ddfId)
            WybranyKP = i;
}
void TRaZozIz::WybierzKW(int ddfId)
{
    WybranyKW = -1;
    for (int i = 0; i < DefinicjeKW.size(); ++i)
        if (DefinicjeKW[i].id == ddfId)
            WybranyKW = i;
}

void TRaZozIz::WczytajUstawienia()
{
    QFile f(DataDir + "/qz_razoziz.cfg");
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QStringList l = Linie(QString::fromUtf8(f.readAll()));
    // A missing file, or one of fewer than three lines, leaves the current choices unchanged.
    if (l.size() <= 2)
        return;
    // A line that is not a number reads as 0.
    BankId = l[0].trimmed().toInt();
    WybierzKP(l[1].trimmed().toInt());
    WybierzKW(l[2].trimmed().toInt());
}

void TRaZozIz::ZapiszUstawienia()
{
    // An empty choice is written as 0, which reads back as no choice.
    QSaveFile f(DataDir + "/qz_razoziz.cfg");
    // QSaveFile replaces the old file only on a complete commit. Either failure throws a QzError
    // of class "EFCreateError".
    if (!f.open(QIODevice::WriteOnly))
        throw QzError("Nie można zapisać pliku qz_razoziz.cfg: " + FileErrorText(f), "EFCreateError");
    // For example, BankId 5, KP key 12 and no KW give "5\r\n12\r\n0\r\n".
    f.write(QString("%1\r\n%2\r\n%3\r\n").arg(BankId).arg(KluczKP()).arg(KluczKW()).toUtf8());
    if (!f.commit())
        throw QzError("Nie można zapisać pliku qz_razoziz.cfg: " + FileErrorText(f), "EFCreateError");
}

QStringList TRaZozIz::Linie(const QString& text)
{
    return LinieTekstu(text);
}

QStringList TRaZozIz::WczytajCsv(const QByteArray& bytes)
{
    return Linie(DecodeTextAuto(bytes, RowWindows1250));
}

QString TRaZozIz::TekstMt940(const QByteArray& bytes)
{
    // A bank that writes its statement in UTF-8 (with or without a mark) is
    // read as such: valid UTF-8 does not occur in CP852 bank text.
    return DecodeTextAuto(bytes, [](QByteArrayView b) {
        // CP852 Polish letters are remapped to their Windows-1250 codes, and the bytes are then
        // decoded as Windows-1250.
        return DecodeCodePage(ConvertPolishChars(b, RowCP852, RowWindows1250), RowWindows1250);
    });
}

QStringList TRaZozIz::WczytajMt940(const QByteArray& bytes)
{
    return Linie(TekstMt940(bytes));
}

bool TRaZozIz::ZaladujPlik(const QString& plik, QByteArray& bytes)
{
    OutsideFile f(plik);
    try {
        // An open failure is logged only with "Debug" on but is always put in the account.
        if (!f.open(QIODevice::ReadOnly)) {
            LogDebug("Nie można odczytać pliku: " + plik + " (" + f.errorString() + ")");
            Rozliczenie.NieOdczytano(plik, "nie można odczytać pliku (" + f.errorString() + ")");
            return false;
        }
        bytes = ReadOutsideFile(f, OutsideFiles::BankStatement);
    } catch (const QzError& e) {
        // Said whatever the "Debug" box: the user has to know why nothing was imported.
        LogToFile(e.Message());
        if (OnMemo1)
            OnMemo1(e.Message());
        Rozliczenie.NieOdczytano(plik, e.Message());
        // The end box names it; without one, a box of its own.
        if (!OnKoniec && OnWarning)
            OnWarning(e.Message());
        return false;
    }
    return true;
}

void TRaZozIz::NowyPrzebieg()
{
    // Must run at the start of each run, before any header check or reading.
    Rozliczenie.Wyczysc();
    powod_.clear();
    usuniete_ = 0;
}

int TRaZozIz::Stop(const QString& powod)
{
    LogDebug(powod);
    powod_ = powod;
    // Returns 0 so a header check can end with return Stop(...) as its accepted count.
    return 0;
}

void TRaZozIz::Niepowodzenie(const QString& plik, const QString& powod)
{
    if (OnShowLog)
        OnShowLog();
    // The given reason wins over the kept powod_; with both empty, the account gets the generic
    // text.
    const QString p = !powod.isEmpty() ? powod : powod_;
    Rozliczenie.NieOdczytano(plik, p.isEmpty() ? QStringLiteral("Import się nie powiódł, wystąpił błąd...") : p);
    // The end box names the reason; without one, the failure box.
    if (!OnKoniec && OnWarning)
        OnWarning("Import się nie powiódł, wystąpił błąd...");
}

void TRaZozIz::RozliczWyciag(const QVector<Wynik>& wyniki, const std::function<QString(int)>& co,
                             const std::function<int(int)>& wiersz)
{
    for (int i = 0; i < int(wyniki.size()); ++i) {
        const Wynik& x = wyniki[i];
        // Booked operations are logged by their lp; the others are named through co(i) and
        // wiersz(i), with i their index in wyniki.
        if (x.los == Los::Zaksiegowana) {
            LogDebug("Zaimportowano zapis: " + QString::number(x.lp));
            Rozliczenie.Zaksiegowano();
        } else if (x.los == Los::JuzByla) {
            Rozliczenie.JuzByl(co(i), x.powod, wiersz(i));
        } else {
            Rozliczenie.Odrzucono(co(i), x.powod, wiersz(i));
        }
    }
}

QString TRaZozIz::InnyRachunek(const QString& rachunekWyciagu) const
{
    const QString wyciag = CyfryRachunku(rachunekWyciagu);
    const QString raport = CyfryRachunku(Ctx.braRachunekNr);
    // A report account without a number stops the import rather than accepting any statement.
    if (raport.isEmpty())
        return "rachunek raportu nie ma numeru - nie można sprawdzić, czy wyciąg (" + wyciag +
               ") jest wyciągiem tego rachunku. Import przerwany, nic nie zaksięgowano.";
    if (wyciag != raport)
        return "wyciąg dla innego rachunku (" + wyciag + ") niż rachunek raportu (" + raport +
               "). Import przerwany, nic nie zaksięgowano.";
    return QString();
}

bool TRaZozIz::Importuj(TRodzajPliku rodzaj, const QString& plik)
{
    NowyPrzebieg();
    // Each run starts with no stopping error.
    BladZatrzymania.clear();
    bool ok = false;
    try {
        switch (rodzaj) {
        case TRodzajPliku::MBiznes: ok = ImportMBiznes(plik); break;
        case TRodzajPliku::IngMt940: ok = ImportMt940(plik, WariantING()); break;
        case TRodzajPliku::MultiPlus: ok = ImportMultiPlus(plik); break;
        case TRodzajPliku::PkoMt940: ok = ImportMt940(plik, WariantPKOBP()); break;
        case TRodzajPliku::IngOwi1: ok = SprawdzOwi1(plik); break;
        case TRodzajPliku::Santander: ok = ImportSantander(plik); break;
        }
    } catch (const QzError& e) {
        // A user stop (class "EAbort") is marked as interrupted in the account.
        if (e.ClassName() == QLatin1String("EAbort")) {
            LogDebug(TekstPrzerwania());
            Rozliczenie.Przerwano();
        } else if (BladZatrzymujePrace(e)) {
            // What was read and not booked is named by the end box.
            LogDebug("Błąd importu: " + e.Message());
            BladZatrzymania = e.Message();
        } else {
            // Said whatever the "Debug" box, in the account's lines and box.
            Rozliczenie.NieOdczytano(plik, e.Message());
        }
        // Any exception makes the run unsuccessful, whatever the action returned.
        ok = false;
    }
    // Runs after a success, a failure or a caught error alike.
    if (OnKoniec)
        OnKoniec(Rozliczenie);
    return ok;
}
