/*
 * Implements the payment-schedule change engine over the data module's shared connection and
 * queries. Pokaz checks that the ERP's filter is a selection table, reconnects DM->AC to the
 * company and opens the selected entries into DM->AQzaznaczenia; LiczbaZaznaczonych and the
 * changes see entries only after that load succeeds. WybierzPodmiot fills DM->AQc1 with one of
 * four payer queries, whose rows the window offers. Both changes go through PozmieniajZaznaczone,
 * which first takes the selected ids, then edits and posts each entry in its own query, reporting
 * through OnMemo, OnMessage and the log.
 */
#include "cash/advances/zmkonpp.h"
#include "core/textutils.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "common/orvform.h"

#include <QDateTime>

namespace {

// Log prefixes indexed by int(TPodmiot), in enum order: Firma, Pracownik, Bank, Urzad. Adding a
// kind needs a prefix here too.
const char* kPrefiks[] = {"WF=", "WP=", "WB=", "WU="};

}  // namespace

void TZmKonPP::Komunikat(const QString& text, const QString& title, bool error)
{
    if (OnMessage)
        OnMessage(text, title, error);
}

// Returns false only when the filter is not a selection, and the window then closes. A failed
// connection or selection read returns true with Zaladowano false, so the window stays open with
// its message and nothing to change.
bool TZmKonPP::Pokaz(TOptimaObj& ctx)
{
    zaladowano_ = false;
    // Only the first nine characters are compared here, in any letter case; ParseOptimaFilter
    // below checks the full shape.
    if (ctx.Filtr().left(9).toUpper() != QLatin1String("RPZ2_GUID")) {
        Komunikat(QStringLiteral("Ten moduł korzysta z obsługi zaznaczeń w postaci tablicy zaznaczeń. Nie włączono "
                                 "obsługi zaznaczeń."),
                  QStringLiteral("Błąd"), true);
        return false;
    }
    // The selection's id is bound as a parameter; a filter of any other
    // shape never reaches the SQL text.
    TOptimaFilter f;
    try {
        f = ParseOptimaFilter(ctx.Filtr());
        if (f.kind != TOptimaFilter::Selection)
            throw QzError("Nieoczekiwana postać filtra zaznaczeń: " + ctx.Filtr(), "EFilterError");
    } catch (const QzError& e) {
        LogToFile(e.Message());
        Komunikat(e.Message(), QStringLiteral("Błąd"), true);
        return false;
    }
    try {
        // Closing first lets the connection string be replaced even when an earlier call left
        // DM->AC open.
        DM->AC.Close();
        DM->AC.SetConnectionString(ctx.AdoConnectionString());
        DM->AC.Open();
    } catch (const QzError& e) {
        const QString t = QStringLiteral("Błąd połączenia z bazą Optimy: \"") + e.Message() + "\"";
        LogToFile(t);
        Komunikat(t, "QZ", true);
        return true;
    }
    try {
        OpenSelection(DM->AQzaznaczenia,
                      "select BnkZdarzenia.* from [CDN].[RptZaznaczenia2]  join cdn.BnkZdarzenia on "
                      "Bzd_Bzdid=RpZ2_GIDNumer ",
                      f.guid);
        zaladowano_ = true;
    } catch (const QzError& e) {
        const QString t = QStringLiteral("Błąd odczytu zaznaczonych płatności: \"") + e.Message() + "\"";
        LogToFile(t);
        Komunikat(t, "QZ", true);
    }
    return true;
}

// Each query yields the four columns WybierzPodmiot reads, with Nazwa built as "code | name". The
// null string after the switch is reached only for a value outside the enum.
QString TZmKonPP::ZapytaniePodmiotow(TPodmiot kind)
{
    switch (kind) {
    case TPodmiot::Firma:
        return "select Knt_KntId as Id, Knt_Kod as Kod, Knt_PodmiotTyp as Typ, Knt_Kod+' | '+Knt_Nazwa1 as Nazwa FROM "
               "[CDN].[kontrahenci] \n where Knt_Nieaktywny=0 order by knt_nazwa1";
    case TPodmiot::Pracownik:
        return "select [PRE_PreId] as Id, Pre_Kod as Kod, Pre_PodmiotTyp as Typ, [PRE_Kod]+' | '+[PRE_Nazwisko]+' "
               "'+[PRE_Imie1] as Nazwa FROM [CDN].[pracetaty] \n order by pre_nazwisko,pre_imie1";
    case TPodmiot::Bank:
        return "select [BNa_BNaId] as Id, Bna_Akronim as Kod, Bna_PodmiotTyp as Typ, [BNa_Akronim]+' | '+[BNa_Nazwa1]+' "
               "'+[BNa_Nazwa2] as Nazwa FROM [CDN].[BnkNazwy] \n order by BNa_nazwa1,BNa_nazwa2";
    case TPodmiot::Urzad:
        return "select [Urz_UrzId] as Id, Urz_Akronim as Kod, Urz_PodmiotTyp as Typ, [Urz_Kod]+' | '+[Urz_Nazwa1]+' "
               "'+[Urz_Nazwa2] as Nazwa FROM [CDN].[urzedy] \n order by urz_nazwa1,urz_nazwa2";
    }
    return QString();
}

QList<TZmKonPP::TPozycja> TZmKonPP::WybierzPodmiot(TPodmiot kind)
{
    // Exceptions from Open are not caught here; the window's Wybierz reports them and leaves its
    // list empty.
    TAdoQuery& q = DM->AQc1;
    q.Close();
    q.ClearParams();
    const QString sql = ZapytaniePodmiotow(kind);
    q.SetSQL(sql);
    LogToFile(QString::fromLatin1(kPrefiks[int(kind)]) + sql);
    q.Open();
    QList<TPozycja> out;
    for (q.First(); !q.Eof(); q.Next()) {
        TPozycja p;
        p.Id = q.Value("Id").toLongLong();
        p.Kod = q.AsString("Kod");
        p.Typ = q.AsInteger("Typ");
        p.Nazwa = q.AsString("Nazwa");
        out << p;
    }
    // Rewinds the shared query, so any other reader of DM->AQc1 starts from its first row.
    q.First();
    return out;
}

int TZmKonPP::LiczbaZaznaczonych() const
{
    // Zero when the selection is not open, e.g. after Pokaz failed to connect.
    return DM->AQzaznaczenia.Active() ? DM->AQzaznaczenia.RecordCount() : 0;
}

int TZmKonPP::PozmieniajKontrahentow(const TPozycja& podmiot)
{
    // Both the id and the type are set, so the payer's kind changes together with the payer.
    return PozmieniajZaznaczone([&podmiot](TAdoQuery& z) {
        z.SetValue("BzD_PodmiotID", podmiot.Id);
        z.SetValue("Bzd_PodmiotTyp", podmiot.Typ);
        return podmiot.Kod;
    });
}

int TZmKonPP::PozmieniajDaty(const QDate& data)
{
    return PozmieniajZaznaczone([&data](TAdoQuery& z) {
        // Answers the replaced date as yyyy-MM-dd HH:mm:ss, or empty text when the field held no
        // valid date.
        const QDateTime poprzednia = z.AsDateTime("BzD_DataReal");
        // The date alone: midnight of the chosen day.
        z.SetValue("BzD_DataReal", QDateTime(data, QTime(0, 0)));
        return poprzednia.isValid() ? poprzednia.toString("yyyy-MM-dd HH:mm:ss") : QString();
    });
}

int TZmKonPP::PozmieniajZaznaczone(const std::function<QString(TAdoQuery&)>& zmien)
{
    // The selected entries are taken before the first change: the selection
    // query is the data module's, and a later call from the ERP served
    // between two entries opens it again on its own selection, which would
    // end this loop without a word of the stop.
    QList<qint64> ids;
    TAdoQuery& zaznaczenia = DM->AQzaznaczenia;
    if (zaznaczenia.Active())
        for (zaznaczenia.First(); !zaznaczenia.Eof(); zaznaczenia.Next())
            ids << zaznaczenia.Value("BZd_BZdID").toLongLong();
    // zrobione counts the entries attempted, failed ones included; zmienione counts only those
    // posted.
    const int wszystkie = int(ids.size());
    int zmienione = 0;
    int zrobione = 0;
    bool przerwano = false;
    LogToFile("reccnt=" + QString::number(wszystkie));
    // A query of its own on the shared connection, so the edits never move DM->AQzaznaczenia.
    TAdoQuery z(&DM->AC);
    for (const qint64 id : ids) {
        // The flag is checked only before an entry, so the entry in progress finishes. With ten
        // entries and the flag set during the third, three are attempted, and 3 done of 10 goes to
        // the stop text.
        if (STOPFLAGA) {
            przerwano = true;
            break;
        }
        ++zrobione;
        try {
            if (!z.OpenRowById("CDN.BnkZdarzenia", "BZd_BZdID", id))
                throw QzError("Nie odnaleziono płatności o identyfikatorze " + QString::number(id) +
                                  " (usunięta w Optimie po zaznaczeniu?)",
                              "EDatabaseError");
            z.Edit();
            const QString po = zmien(z);
            z.Post();
            ++zmienione;
            const QString t = z.AsString("Bzd_NumerObcy") + " (" + z.AsString("Bzd_NumerPelny") + ") ---> " + po;
            if (OnMemo)
                OnMemo(t);
            LogToFile(t);
        } catch (const QzError& e) {
            // A failed entry is cancelled and reported, and the loop goes on to the next id;
            // entries posted earlier stay posted.
            if (z.Active())
                z.Cancel();
            const QString t = QStringLiteral("Błąd podczas zamiany:\"") + e.Message() + "\"";
            LogToFile(t);
            Komunikat(t, "QZ", true);
        }
        // Handling events here is what lets a later call from the ERP set STOPFLAGA during the
        // run.
        if (ProcessEvents)
            ProcessEvents();
    }
    // Each entry was posted on its own: a stopped change names the entries
    // it reached, never the whole selection.
    if (przerwano && zrobione < wszystkie) {
        const QString tekst = KoniecPrzerwanego(TekstPrzerwania(), zrobione, wszystkie, QStringLiteral("wpisów"),
                                                "Zmieniono " + LiczbaPoPolsku(zmienione, "wpis", "wpisy", "wpisów") + ".",
                                                [this](const QString& l) {
                                                    LogToFile(l);
                                                    if (OnMemo)
                                                        OnMemo(l);
                                                },
                                                QStringLiteral("wpisu"));
        Komunikat(tekst);
        return zmienione;
    }
    LogToFile(QStringLiteral("Przetwarzanie zakończone."));
    Komunikat(QStringLiteral("Przetwarzanie zakończone."));
    return zmienione;
}
