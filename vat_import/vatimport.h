#pragma once
// The work every VAT register importer shares, without widgets: the log, the
// stop flag, the importer's own ERP session with its collections and the rule
// by which it is renewed, the contractor resolution with the fall-back
// contractor, the payment form through the map, and what happens after a
// document fails. Each importer adds the reading of its source.
#include "common/zatrzymanie.h"
#include "common/importyplikow.h"
#include "common/podmiotimportu.h"
#include "common/rozliczenie.h"
#include "vat_import/vatpattern.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace erp {
class Login;
class Session;
class Collection;
class BusinessObject;
}  // namespace erp

// What a VAT document is, whatever file brought it: the register, the
// contractor's tax id (compared in its normal form), the number, the issue
// date and the gross total. Two suppliers' equal numbers stay apart, and a
// longer or changed file finds the documents it booked before.
struct TTozsamoscDokVat {
    QString Rejestr;
    QString Nip;
    QString Numer;
    QDate DataWys;
    double Brutto = 0;
    // Not empty where the tax id cannot tell the parties apart (the stores
    // of one chain share one): the code of the document's contractor. An
    // entry of another contractor is then another document; one on the
    // contractor without data still matches by the rest of the key.
    QString KodPodmiotu = QString();
};

// What the register holds under a document's key (register, number, issue
// date, tax id): the entry of the same gross, or else one of another gross
// (the document changed since it was booked: never booked beside it). The
// tax id is the one the entry keeps (its contractor's when it keeps none;
// an entry of the contractor without data keeps the one its source named,
// ZapiszDokument); an entry that keeps none at all (booked so before) is
// told apart by the rest of the key alone.
struct TZapisVatWRejestrze {
    qint64 Id = 0;             // 0: nothing of that key
    bool InneBrutto = false;   // the entry found has another gross
    double Brutto = 0;         // the gross of the entry found
    QDateTime Kiedy;           // when it was entered
};
class TAdoQuery;
// `typ` 0 looks in entries of every type, 1 or 2 in those of that type.
TZapisVatWRejestrze SzukajZapisuVat(TAdoQuery& q, const TTozsamoscDokVat& d, int typ = 0);
// The reason a document met again with another gross is refused, naming
// both amounts; `gdzie` says where the entry is ("w rejestrze ...").
QString PowodInnegoBrutto(const TTozsamoscDokVat& d, const TZapisVatWRejestrze& z, const QString& gdzie);

class TVatImportEngine {
public:
    TVatImportEngine(TRegulaOdnowy renewal, TPoBledzie afterFailure);
    virtual ~TVatImportEngine();

    // Where the engine reports; a window binds them to its controls.
    std::function<void(const QString&)> OnMemo;       // one line into the window's log memo
    std::function<void(int, int)> OnProgress;         // position, maximum
    std::function<void()> OnPump;                     // pending window events
    bool LogToProgramLog = true;
    // The documents saved between two renewals of the session go to the
    // database in one transaction, committed at the renewal, at the end of
    // the run (also a stopped or failed one) and when the engine is released;
    // each document's Save stays a unit of its own inside it. The lines
    // logged meanwhile are held and written (program log and memo) once that
    // commit succeeded, so a process ended at any moment never leaves a
    // document or contractor logged as imported that the database lacks.
    // Only for importers that write through their session alone: a
    // data-module writer run meanwhile would find the batch open.
    bool SaveInBatches = false;
    // With SaveInBatches: how many documents (counted by the calls of
    // OdnowWgReguly, one per document) one batch spans. A renewal inside the
    // batch keeps the renewed sessions until the commit; the first renewal
    // at or past this count commits. (Counted by the index the rule is asked
    // with, a batch spanned as many documents as the source has records per
    // document fewer: 20 of an EPP file's, none at all of a Falcon pass,
    // which asks with 0.) Each commit writes every page the batch changed
    // (the register's leaves and its indexes' leaves again and again), so
    // a batch of a few documents spends more on its commits than on its
    // inserts; a batch of a few hundred holds the company's write lock for
    // a few hundredths of a second.
    static constexpr int DomyslnieDokumentowNaPaczke = 200;
    int DokumentowNaPaczke = DomyslnieDokumentowNaPaczke;

    TFlagaStopu STOPFLAGA;  // "Przerwij", and the program closing the window (common/zatrzymanie.h)

    // The account of the run: every document read ends booked (counted once
    // its batch committed), already there, refused or not reached. Cleared
    // by NowyPrzebieg; the window ends the run with it (ZakonczImport).
    TRozliczenieImportu Rozliczenie;
    // The line (record) of the source the document being imported starts
    // on, counted from the file's first line; named when it is refused.
    int WierszDokumentu = 0;
    // A run begins: the account cleared, the source (when given) identified
    // by its content and looked up in the register of imported sources
    // (its earlier import logged). A source that cannot be read is counted
    // as unreadable and false returned.
    bool NowyPrzebieg(const QString& zrodlo = QString(), const QString& modul = QString());
    // True when the register already holds the document (logged "... już
    // zaimportowany ... - pomijam" and counted as already there), or holds
    // it under the same key with another gross (logged and refused, naming
    // both amounts: a document is never booked twice under one number). The check
    // runs inside the transaction the document's insert will use: with
    // SaveInBatches the batch is begun here, so that no other writer can
    // book the same document between the check and the insert.
    bool JuzZaimportowany(const TTozsamoscDokVat& d);
    // With SaveInBatches: begins the unit the next document is checked and
    // booked in (the company's write lock taken now), for an importer that
    // looks up or creates the document's contractor before its check.
    void ZacznijJednostke();
    // With SaveInBatches: ends the document's unit at once (its entry
    // committed) for an importer that writes more of the document on a
    // connection of its own afterwards. False when the commit failed: the
    // document is counted back as not booked, and an error that stops the
    // run is thrown on.
    bool ZatwierdzDokument();
    // A document that could not be read or booked: refused in the account
    // with the reason (logged as the account's line at the end).
    void OdrzucDokument(const QString& numer, const QString& powod);
    // The register of sources gets the run's source in the unit of its last
    // documents (called before the last commit; nothing when the run had no
    // source or the source is recorded already).
    void ZapiszZrodlo();

    void WriteLog(const QString& text);
    // A line for the window's memo only (not the program log).
    void MemoOnly(const QString& text);
    void Pump();
    void Progress(int position, int maximum);

    // The login the run's sessions come from: the context's, taken once per run.
    void SetLogin(std::shared_ptr<erp::Login> login) { login_ = std::move(login); }
    // Takes the login of the context's ERP session; throws QzError when there is none.
    void TakeLoginFromContext();

    // A new session from the login with the three collections of the pattern
    // (the previous session's batch committed first).
    void OdnowSesje();
    // Commits what the session saved in its open batch and writes the lines
    // held for it; throws QzError when the commit fails (the held lines are
    // then written marked as withdrawn).
    void ZatwierdzPaczke();
    // Runs an import's pass over its documents and commits the batch after
    // it, also when the pass throws: what the run saved before the error is
    // kept (a commit failing then is logged and the pass's own error goes on).
    void PrzebiegWPaczce(const std::function<void()>& przebieg);
    // The collections of entries and contractors created anew on the same session.
    void NoweKolekcje();
    // Applies the renewal rule before the document with this 0-based index:
    // Save on the session, then OdnowSesje. True when it renewed.
    bool OdnowWgReguly(int indeks, const QString& logLine = QString());

    // Saves the session holding the entry after the last check of its rate
    // lines: a line whose rate contradicts its amounts (SprzecznaStawka)
    // throws QzError naming it, and nothing is saved.
    // The document counts as booked once its unit (the open batch, or the
    // Save itself without batches) committed. An entry whose contractor
    // keeps no tax id ("!NIEOKREŚLONY!") keeps the one its identity was
    // asked with (JuzZaimportowany), so that a later run, also one that
    // finds that contractor in the company, asks for what was written.
    void ZapiszDokument(const std::shared_ptr<erp::BusinessObject>& oVat);
    // The tax id rule of ZapiszDokument alone, for an importer that saves
    // the entry through a unit of its own (called before that save).
    void ZachowajNipWpisu(const std::shared_ptr<erp::BusinessObject>& oVat);
    // The same count for an entry an importer saved through a unit of its
    // own (with what it saves along with the entry).
    void Zaksiegowany(const std::shared_ptr<erp::BusinessObject>& oVat);
    static void SprawdzElementy(const std::shared_ptr<erp::BusinessObject>& oVat);

    // The party of a document as the company holds it now, by the shared
    // rule of common/podmiotimportu.h; a refusal (a key held only by an
    // inactive contractor) throws QzError with its reason: the document is
    // refused. Without the data module nothing is found.
    TPodmiotImportu PodmiotWFirmie(const TDanePodmiotu& d);
    // Whether a contractor is not to be added for that tax id (in any form):
    // the company holds one, or the tax id is refused (held only by an
    // inactive contractor; Podmiot then refuses the document). The importers
    // ask it before they add one.
    bool PodmiotZnany(const QString& nip);
    // The ERP contractor for a tax id, by the same rule (so what decided to
    // add a contractor is what books the entry); the contractor
    // "!NIEOKREŚLONY!" for an empty tax id or one no contractor holds. A
    // refused tax id, or one whose contractor could not be added (NieDodano)
    // throws QzError with the reason: the document is refused.
    std::shared_ptr<erp::BusinessObject> Podmiot(const QString& nip);
    // The contractor of these tax ids (as the file and the contractor write
    // them) could not be added, for this reason: Podmiot refuses the document.
    void NieDodano(const QStringList& nipy, const QString& powod);
    // The ERP contractor of that code by the same rule, else "!NIEOKREŚLONY!" (logged).
    std::shared_ptr<erp::BusinessObject> PodmiotPoKodzie(const QString& kod);
    // The ERP payment form for a source payment name through the map.
    std::shared_ptr<erp::BusinessObject> FormaPlatnosci(const QString& zrodlowa, const TMapaPlatnosci& mapa);

    // After a document failed: logs the failure line, takes the failed objects
    // out of the session so that no later Save writes them, then follows the
    // importer's rule (new collections or a new session). Called while an
    // error that stops the run is handled (platform/db/dberror.h: a busy
    // company, a full disk), it rethrows that error instead: the run ends.
    // `dalszeLinie` follow the failure line (the document's data).
    void PoBledzieDokumentu(const QString& numer, const QString& opis,
                            const QList<std::shared_ptr<erp::BusinessObject>>& nieudane,
                            const QString& wciecie = QString(), const QStringList& dalszeLinie = {});
    // Set when the rule StopPrzyBledziePolaczenia stopped the run (the
    // connection to the company database was lost); cleared by the importer.
    bool PrzerwanoPrzezBladPolaczenia = false;
    static bool BladPolaczenia(const QString& opis);

    // Creates a contractor on a collection and saves it through the session
    // that holds the collection (the importers' shared form). False on any
    // error, nothing logged.
    bool DodajKnt(const std::shared_ptr<erp::Collection>& ListaPodmiotow, const QString& akronim,
                  const QString& Nazwa, const QString& nip, const QString& ulica, const QString& Dom,
                  const QString& Lokal, const QString& Kodp, const QString& Miasto, const QString& telefon,
                  const QString& tel2, const QString& email);
    // The same with the address's post office given apart from the city.
    bool DodajKnt(const std::shared_ptr<erp::Collection>& ListaPodmiotow, const QString& akronim,
                  const QString& Nazwa, const QString& nip, const QString& ulica, const QString& Dom,
                  const QString& Lokal, const QString& Kodp, const QString& Miasto, const QString& poczta,
                  const QString& telefon, const QString& tel2, const QString& email);

    // Creating a missing contractor inside the import: `wypelnij` sets the
    // code, names, address and tax id on the new contractor and returns the
    // country prefix of the tax id (it may strip the prefix from `nip`).
    // Saved at once on the importer's session with "Dodano kontrahenta". A
    // tax id or code another contractor holds (PrzeszkodaNowegoKontrahenta)
    // adds nothing and is logged. On a failed save the failure line is
    // logged (and `poBledzie` called), the contractor is removed, the session
    // is restored and renewed. Either way Podmiot then refuses the document
    // with the Polish reason (never booked on "!NIEOKREŚLONY!"). An empty tax id
    // creates nothing; one that is no tax id (NipKontrahentaPoprawny) throws
    // QzError naming it: the document is refused, no junk contractor is
    // made. True when the contractor was saved. Under the rule
    // StopPrzyBledziePolaczenia a lost connection sets the stop flag instead
    // (and PrzerwanoPrzezBladPolaczenia): the importer ends at once.
    using TWypelnijKnt = std::function<QString(const std::shared_ptr<erp::BusinessObject>&, QString& nip)>;
    bool UtworzKontrahenta(const QString& nazwa, const QString& kod, QString& nip, const TWypelnijKnt& wypelnij,
                           const QString& przedZapisem = QString(),
                           const std::function<void()>& poBledzie = nullptr);

    // The skip rule of the importers that can start at a given document:
    // while SkipToDoc is set and the number differs, the document is passed
    // over ("Pomijam dokument" logged, true returned); the matching document
    // clears SkipToDoc and is imported.
    QString SkipToDoc;
    bool PominDokument(const QString& numer);
    // At the end of the documents: true (and "Nie ma więcej dokumentów."
    // logged) when the run was still skipping.
    bool KoniecPodczasPomijania();

    // The ERP category with that detailed code, from "CDN.Kategorie" of the
    // importer's session (bound code); throws QzError when there is none.
    std::shared_ptr<erp::BusinessObject> Kategoria(const QString& kodSzczegol);
    // Whether a category of that detailed code exists for the register type.
    static bool JestKategoria(const QString& kodSzczegol, int typ);

    std::shared_ptr<erp::Session> Sesja;
    std::shared_ptr<erp::Collection> RejestryVat;
    std::shared_ptr<erp::Collection> Kontrahenci;
    std::shared_ptr<erp::Collection> FormyPlatnosciKol;

    TOdnowaSesji& Odnowa() { return odnowa_; }

protected:
    // Called before the session is let go at a renewal: an importer drops
    // what it keeps of the session's objects. A session lives as long as an
    // object read from it, and a session released commits the batch open
    // then: released later, in the middle of the next document, it would
    // cut the batch short.
    virtual void PuscObiektySesji() {}

public:
    TPoBledzie RegulaPoBledzie() const { return poBledzie_; }

private:
    void Wypisz(const QStringList& lines);
    void NowaSesja();
    QStringList wstrzymane_;  // lines of the open batch
    int ksiegowaneWPaczce_ = 0;  // documents saved in the open batch
    QList<qint64> zrodloIdy_;    // entries of the run's source (booked or found)
    // The identity the document being imported was asked with (found
    // nowhere); written with its entry by ZapiszDokument.
    std::optional<TTozsamoscDokVat> pytana_;
    TTozsamoscPliku zrodlo_;
    QString modul_;
    // The sessions renewed inside the open batch: released after its commit
    // (a session let go commits the open batch).
    QList<std::shared_ptr<erp::Session>> sesjePaczki_;
    int dokumentowPaczki_ = 0;  // documents the renewal rule was asked about since the batch began
    // Contractors and payment forms taken during the session's life, kept so
    // that the session hands out the same objects again instead of reading
    // their rows anew for every document.
    QList<std::shared_ptr<erp::BusinessObject>> trzymane_;
    // The contractor the current document was to get and did not (NieDodano).
    struct {
        QStringList nipy;
        QString powod;
    } nieDodany_;
    std::shared_ptr<erp::BusinessObject> Trzymaj(std::shared_ptr<erp::BusinessObject> o);
    std::shared_ptr<erp::Login> login_;
    TOdnowaSesji odnowa_;
    TPoBledzie poBledzie_;
};

// Whether a source's tax id has the form of one and can make a contractor:
// 8 to 12 digits, or a two-letter country followed by 2 to 12 letters and
// digits, at least one a digit ("PL 123-456-32-18", "DE123456789"); blanks
// and dashes between them are allowed, nothing else. The check digit is not
// asked: the exports name their parties with ids a person typed, and such a
// party is the party the document is about.
bool NipKontrahentaPoprawny(const QString& nip);

// Sets a new contractor's tax id when it is longer than two characters: one
// beginning with a digit goes into NipE; otherwise its first two characters
// are the country prefix, set with the rest through NumerNIP.UstawNIP(prefix,
// rest, 0), and `nip` continues without the prefix. Returns the prefix.
QString UstawNipKontrahenta(const std::shared_ptr<erp::BusinessObject>& knt, QString& nip);
