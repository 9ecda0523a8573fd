/*
 * Writes CRM contacts into the ERP through its session objects, with SQL queries for look-ups. The
 * sender engine runs in two steps: Przygotuj opens a session from the context's login, finds the
 * addressee attribute definition and creates one contact bound to a fixed contractor. After that,
 * each DodajAdresataCrm call adds an addressee attribute to that contact, using the ids Przygotuj
 * kept. The cyclic engine opens the active, buffered occurrences of a date range with
 * OdswiezListe. Uruchom then walks them and makes a task for each from its source contact,
 * skipping occurrences that already have one and counting the successes, errors and skips.
 */
#include "mail_crm/crm.h"

#include "core/log.h"
#include "core/textutils.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "common/writers.h"
#include "platform/erp/session.h"

#include <QDateTime>

namespace {

// The business object behind a variant or pointer, as the collections give it.
std::shared_ptr<erp::Session> AsSession(const erp::ObjectPtr& sesja)
{
    // The cast gives null for any object that is not a session, which becomes a thrown error
    // instead of a null dereference later.
    auto s = std::dynamic_pointer_cast<erp::Session>(sesja);
    if (!s)
        throw QzError("Brak sesji Optimy", "EOleError", "E_POINTER");
    return s;
}

QDate DzienIso(const QString& text)
{
    // Only the exact year-month-day form with two-digit month and day parses; anything else gives
    // an invalid date that callers check.
    return QDate::fromString(text.trimmed(), "yyyy-MM-dd");
}

}  // namespace

QString OpisWiadomosciCrm(const QString& tresc, const QString& odpowiedzi)
{
    // The memo's lines as CR LF text, as the phone application reads them.
    auto crlf = [](const QString& t) { return UjednolicKonceLinii(t, u"\r\n"); };
    QString t = crlf(tresc);
    // Only the first line break becomes a space: "a\r\nb\r\nc" turns into "a b\r\nc", and the
    // replies follow after one more CR LF.
    const int at = int(t.indexOf("\r\n"));
    if (at >= 0)
        t.replace(at, 2, " ");
    return t + "\r\n" + crlf(odpowiedzi);
}

erp::ObjectPtr SesjaZKontekstu(TOptimaObj& ctx)
{
    // A new session is made from the context's login rather than reusing the context's own
    // session.
    const erp::ObjectPtr login = erp::FromVariant(erp::GetProperty(ctx.Sesja(), "Login"));
    return CreateSessionFromLogin(login);
}

// ---------------------------------------------------------------------------
void TCrmSenderEngine::WriteLog(const QString& text) const
{
    if (Log)
        Log(text);
    else
        LogToFile(text);
}

bool TCrmSenderEngine::Przygotuj(TOptimaObj& ctx, const QString& temat, const QString& tresc)
{
    // The ids are reset first, so any failed call leaves both marked unset (-1).
    kontaktId_ = -1;
    deaId_ = -1;
    erp::ObjectPtr sesja;
    try {
        sesja = SesjaZKontekstu(ctx);
        conn_.SetConnectionString(AsSession(sesja)->GetConnection()->ConnectionString());
        // A negative id means no definition was found, which is checked just below.
        deaId_ = PobierzIdDefAtrybutu(ctx.AdoConnectionString(), kAtrybutAdresata, 4);
    } catch (...) {
        WriteLog("err:" + ExceptionMessage(std::current_exception()));
        return false;
    }
    if (deaId_ < 0) {
        // Addressee rows without a definition would be lost to the ERP.
        WriteLog("Uwaga: brak atrybutu \"" + kAtrybutAdresata + "\"");
        WriteLog("Nie utworzono wiadomości: bez definicji atrybutu nie można zapisać adresatów.");
        return false;
    }
    // The contact is bound to the fixed contractor code, not to any addressee.
    kontaktId_ = DodajKontaktCrm(sesja, tresc, temat, kKontrahentNieokreslony);
    if (kontaktId_ < 0) {
        WriteLog("Nie dodano adresatów: nie utworzono kontaktu CRM.");
        return false;
    }
    return true;
}

int TCrmSenderEngine::DodajKontaktCrm(const erp::ObjectPtr& sesja, const QString& tresc, const QString& temat,
                                      const QString& akronimKontrahenta)
{
    std::shared_ptr<erp::BusinessObject> kontakt;
    std::shared_ptr<erp::Session> s;
    try {
        if (ProcessEvents)
            ProcessEvents();
        s = AsSession(sesja);
        TAdoConnection c;
        c.SetConnectionString(s->GetConnection()->ConnectionString());
        TAdoQuery q(&c);
        q.SetSQL(QStringList{" select Knt_KntId,Knt_Nazwa1 from CDN.Kontrahenci", "    where Knt_Kod=:kntkod"});
        q.SetParam("kntkod", akronimKontrahenta);
        // The query text is logged before it runs.
        LogToFile(q.SQL());
        q.Open();
        // A contact bound to whichever contractor has id 1 would be wrong data.
        if (q.IsEmpty())
            throw QzError("Nie znaleziono kontrahenta \"" + akronimKontrahenta + "\"", "EDatabaseError");
        const int kntId = q.AsInteger("Knt_KntId");
        WriteLog("kntId=" + QString::number(kntId) + " -> " + q.AsString("Knt_Nazwa1"));
        q.Close();

        kontakt = s->CreateObject("CDN.Kontakty")->AddNew();
        const QDateTime now = QDateTime::currentDateTime();
        kontakt->Set("Bufor", 1);
        kontakt->Set("PodmiotTyp", 1);
        kontakt->Set("PodID", kntId);
        kontakt->Set("DataDok", now);
        kontakt->Set("CzasKontaktu", 0);
        kontakt->Set("Zadanie", 0);
        kontakt->Set("TerminOd", now);
        kontakt->Set("TerminDo", now);
        kontakt->Set("Wykonano", 0);
        kontakt->Set("Temat", temat);
        kontakt->Set("Opis", tresc);
        s->Save();
        // The id is read after Save, once the object has been written.
        const int id = int(kontakt->ID());
        WriteLog("id kontaktu=" + QString::number(id) + " nr kontaktu: " + kontakt->Get("NumerPelny").toString());
        DelayMs(50);
        // The new contact's id is posted to the ERP window between two short pauses.
        PostToOptimaWindow(29095, id);
        DelayMs(50);
        return id;
    } catch (...) {
        WriteLog("err:" + ExceptionMessage(std::current_exception()));
        // Only an object still new (Save did not complete) is removed. A failure while removing is
        // swallowed, so the -1 result stands.
        if (s && kontakt && kontakt->IsNew()) {
            try {
                s->RemoveObject(kontakt);
            } catch (...) {
            }
        }
        return -1;
    }
}

bool TCrmSenderEngine::DodajAdresataCrm(const erp::ObjectPtr&, int kntId)
{
    // q_ is shared with other calls, so it is closed and its parameters cleared before reuse. An
    // unknown id gives an empty code, which is still written as the attribute.
    q_.Close();
    q_.ClearParams();
    q_.SetSQL(QStringList{" select Knt_KntId,Knt_Kod,Knt_Nazwa1 from CDN.Kontrahenci", "    where Knt_KntId=:kntid"});
    q_.SetParam("kntid", kntId);
    q_.Open();
    const QString kod = q_.IsEmpty() ? QString() : q_.AsString("Knt_Kod");
    q_.Close();
    WriteLog(kod);
    // This depends on deaId_ and kontaktId_ set by a successful Przygotuj.
    return DodajAtrybutKontaktu(q_, kAtrybutAdresata, deaId_, kod, kontaktId_);
}

// ---------------------------------------------------------------------------
// The range's last day counts whole: the occurrences before the next midnight.
const QStringList TCrmCykliczneEngine::s1 = {
    "SELECT [CRC_CRCId],[CRC_CRKId],[CRC_TerminOd],[CRC_TerminDo],[CRC_Aktywny],[CRC_Bufor], [CRC_CrKWylaczonyId]",
    "  FROM [CDN].[CrmKontaktyCykl] where CRC_TerminOd >= :startdate AND CRC_TerminOd < :enddate and CRC_Aktywny=1 "
    "and CRC_Bufor=1 and CRC_CrKWylaczonyId is NULL",
    " order by CRC_TerminOd, CRC_CRCId"};
const QString TCrmCykliczneEngine::s2 = "SELECT * FROM [CDN].[CrmKontakty] where crk_crkid=:kontaktid";

void TCrmCykliczneEngine::WriteLog(const QString& text) const
{
    if (Log)
        Log(text);
    else
        LogToFile(text);
}

void TCrmCykliczneEngine::SetConnectionString(const QString& connStr)
{
    // Every dataset is closed before the connection changes, so none keeps rows from the old
    // database.
    acyk_.Close();
    akon_.Close();
    q_.Close();
    conn_.SetConnectionString(connStr);
}

int TCrmCykliczneEngine::OdswiezListe(const QString& sdata, const QString& edata)
{
    sdata_ = sdata;
    edata_ = edata;
    acyk_.Close();
    akon_.Close();
    const QDate od = DzienIso(sdata);
    const QDate doDnia = DzienIso(edata);
    if (!od.isValid() || !doDnia.isValid()) {
        WriteLog("Błąd: niepoprawna data zakresu: " + sdata + " - " + edata + " (oczekiwano RRRR-MM-DD)");
        if (SetProgressMax)
            SetProgressMax(0);
        return -1;
    }
    acyk_.ClearParams();
    acyk_.SetSQL(s1);
    // The end bound is exclusive midnight after the last day: a range whose start and end are the
    // same day covers its full 24 hours.
    acyk_.SetParam("startdate", QDateTime(od, QTime(0, 0)));
    acyk_.SetParam("enddate", QDateTime(doDnia.addDays(1), QTime(0, 0)));
    acyk_.Open();
    const int n = acyk_.RecordCount();
    if (SetProgressMax)
        SetProgressMax(n);
    if (SetProgress)
        SetProgress(0);
    // The source contact of the first occurrence is loaded so it can be shown before the run.
    if (n > 0)
        OdswiezKontaktZrodlowy(acyk_.AsInteger("CRC_CRKId"));
    return n;
}

void TCrmCykliczneEngine::OdswiezKontaktZrodlowy(int kontaktId)
{
    akon_.Close();
    akon_.ClearParams();
    akon_.SetSQL(s2);
    akon_.SetParam("kontaktid", kontaktId);
    akon_.Open();
}

QString TCrmCykliczneEngine::Uruchom(const erp::ObjectPtr& sesja)
{
    STOPFLAGA = false;
    ok_ = 0;
    errors_ = 0;
    skipped_ = 0;
    // A list that was never opened counts as 0 and the loop below does not run.
    const int n = acyk_.Active() ? acyk_.RecordCount() : 0;
    if (acyk_.Active())
        acyk_.First();
    WriteLog("Rozpoczęto przetwarzanie " + LiczbaPoPolsku(n, "elementu", "elementów", "elementów") +
             ". Zakres dat: " + sdata_ + " - " + edata_);
    int pos = 0;
    // The stop flag is checked between records, so the record under way is finished first.
    while (acyk_.Active() && !acyk_.Eof() && !STOPFLAGA) {
        OdswiezKontaktZrodlowy(acyk_.AsInteger("CRC_CRKId"));
        DodajKontaktCrmAq(sesja);
        acyk_.Next();
        if (SetProgress)
            SetProgress(++pos);
        if (ProcessEvents)
            ProcessEvents();
    }
    QString wynik =
        "Przetworzono " + LiczbaPoPolsku(ok_, "element", "elementy", "elementów") + ". Liczba błędów: " +
        QString::number(errors_);
    // A stopped run (its Stop, or its window closed by the program when a
    // later call from the ERP ended) says how far it got.
    if (STOPFLAGA && pos < n) {
        const QString przerwano =
            STOPFLAGA.UstawionaWOknie() ? QStringLiteral("Przerwano na żądanie użytkownika") : TekstPrzerwania();
        // The message reports pos processed out of n occurrences, together with the counts
        // gathered so far.
        return KoniecPrzerwanego(przerwano, pos, n, "wystąpień", wynik, [this](const QString& l) { WriteLog(l); },
                                 "wystąpienia");
    }
    WriteLog(wynik);
    return wynik;
}

int TCrmCykliczneEngine::DodajKontaktCrmAq(const erp::ObjectPtr& sesja)
{
    std::shared_ptr<erp::Session> s;
    std::shared_ptr<erp::BusinessObject> kontakt;
    try {
        if (ProcessEvents)
            ProcessEvents();
        const int crcId = acyk_.AsInteger("CRC_CRCId");
        // An occurrence split off before keeps its task; a second copy would
        // double the user's work list.
        q_.Close();
        q_.ClearParams();
        // A task made from this occurrence carries its id in CyklParentId (set below), so a rerun
        // finds it here and skips it.
        q_.SetSQL("select CRK_NumerPelny from CDN.CrmKontakty where CRK_CyklParentId = :crcid");
        q_.SetParam("crcid", crcId);
        q_.Open();
        if (!q_.IsEmpty()) {
            WriteLog("Pominięto wystąpienie " + QString::number(crcId) + ": zadanie już istnieje ("
                     + q_.AsString("CRK_NumerPelny") + ")");
            q_.Close();
            ++skipped_;
            return -1;
        }
        q_.Close();
        // akon_ was refreshed for this occurrence by the caller; an empty result means the source
        // contact is gone.
        if (!akon_.Active() || akon_.IsEmpty())
            throw QzError("Nie znaleziono kontaktu źródłowego " + acyk_.AsString("CRC_CRKId"), "EDatabaseError");
        s = AsSession(sesja);
        kontakt = s->CreateObject("CDN.Kontakty")->AddNew();
        const QDateTime termin = acyk_.AsDateTime("CRC_TerminOd");
        kontakt->Set("Bufor", 1);
        kontakt->Set("PodmiotTyp", akon_.AsInteger("CRK_PodmiotTyp"));
        kontakt->Set("PodID", akon_.AsInteger("CRK_PodId"));
        kontakt->Set("DataDok", QDateTime::currentDateTime());
        kontakt->Set("CzasKontaktu", 0);
        // The source's subject, description and party are copied, but the new contact is marked as
        // a task with the occurrence's start time as both ends of its term.
        kontakt->Set("Zadanie", 1);
        kontakt->Set("TerminOd", termin);
        kontakt->Set("TerminDo", termin);
        kontakt->Set("Wykonano", 0);
        kontakt->Set("Temat", akon_.AsString("CRK_Temat"));
        kontakt->Set("Opis", akon_.AsString("CRK_Opis"));
        kontakt->Set("CyklParentId", crcId);
        s->Save();
        WriteLog("Dodano zadanie: " + kontakt->Get("NumerPelny").toString() + " (do: " + akon_.AsString("CRK_NumerPelny")
                 + ")");
        ++ok_;
        return int(kontakt->ID());
    } catch (...) {
        WriteLog("err:" + ExceptionMessage(std::current_exception()));
        // As in DodajKontaktCrm, only an unsaved object is removed, and the occurrence counts as
        // an error.
        if (s && kontakt && kontakt->IsNew()) {
            try {
                s->RemoveObject(kontakt);
            } catch (...) {
            }
        }
        ++errors_;
        return -1;
    }
}
