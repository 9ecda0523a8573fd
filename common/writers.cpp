/*
 * Writes the ERP's records in two ways: a contractor goes through the ERP's session objects, while
 * relations, attributes, JPK_V7 codes and the modification stamp go in as parameterised SQL
 * through PrepareSql, OpenSql and ExecSql. Each statement replaces the query's SQL and closes it,
 * so a value read from one statement is copied out before the next runs. Writers given a
 * connection string open a PrivateQuery per call and mostly delegate to the query form.
 * DodajAtrybutDokumentu joins both: it checks document and definition, writes by SQL, then saves
 * the session and stamps the document.
 */
#include "common/writers.h"

#include "common/conversions.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "platform/db/adoconnection.h"
#include "common/sqlcall.h"
#include "platform/db/adodataset.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/session.h"

#include <QSqlDatabase>

namespace {

// Runs work in one transaction on the query's connection unless the caller
// already has one open there (then the caller's transaction decides).
template <class F>
bool InTransaction(TAdoQuery& q, F&& work)
{
    // Without a connection or a valid database the work still runs, only with no transaction of
    // its own.
    TAdoConnection* c = q.Connection();
    QSqlDatabase db = c ? c->Database() : QSqlDatabase();
    // transaction() answers false when a transaction cannot be begun here, such as one already
    // open; own then stays false and only the caller's commit or rollback decides what the work
    // wrote.
    const bool own = db.isValid() && db.transaction();
    try {
        const bool ok = work();
        // A false answer from the work undoes its own transaction just as an error does, so a
        // half-done insert is not kept.
        if (own) {
            if (ok)
                db.commit();
            else
                db.rollback();
        }
        return ok;
    } catch (...) {
        if (own)
            db.rollback();
        throw;
    }
}

QVariant IdOrNull(int id)
{
    // 0 becomes a null of type Int rather than an untyped null, so the parameter is bound as a
    // typed null; 17 stays 17.
    return id == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(id);
}

// The id returned by an "insert ...; SELECT SCOPE_IDENTITY() AS SCOPE_ID_COLUMN" batch, or 0.
qint64 ReturnedId(TAdoQuery& q)
{
    // No row back from the batch gives 0, which UstawAtrybutTowaru treats as a failed insert.
    if (q.IsEmpty())
        return 0;
    q.First();
    return q.Value("SCOPE_ID_COLUMN").toLongLong();
}

}  // namespace

QVariant NowyKontrahent(const QVariant& kontrahenci, const TNowyKontrahent& k)
{
    // AddNew gets one empty variant argument; the object comes back unsaved and every property
    // below is set on it through erp::SetProperty.
    const QVariant knt = erp::CallMethod(kontrahenci, "AddNew", {QVariant()});
    erp::SetProperty(knt, "Akronim", k.kod);
    erp::SetProperty(knt, "Nazwa1", k.nazwa);
    erp::SetProperty(knt, "NipE", k.nip);
    if (!k.ean.isEmpty())
        erp::SetProperty(knt, "EAN", k.ean);
    // The check ignores case, so "pl" also leaves KrajISO, Export and NIPKraj untouched; "DE" with
    // ue sets Export 3, "US" without it sets 1.
    if (!k.kraj.isEmpty() && k.kraj.toUpper() != "PL") {
        erp::SetProperty(knt, "KrajISO", k.kraj);
        erp::SetProperty(knt, "Export", k.ue ? 3 : 1);
        erp::SetProperty(erp::GetProperty(knt, "NumerNIP"), "NIPKraj", k.kraj);
    }
    // Address fields sit on the Adres sub-object, fetched once and written field by field; empty
    // values are written too, unlike EAN.
    const QVariant adres = erp::GetProperty(knt, "Adres");
    erp::SetProperty(adres, "Ulica", k.ulica);
    erp::SetProperty(adres, "NrDomu", k.nrDomu);
    erp::SetProperty(adres, "NrLokalu", k.nrLokalu);
    erp::SetProperty(adres, "KodPocztowy", k.kodPocztowy);
    erp::SetProperty(adres, "Miasto", k.miasto);
    erp::SetProperty(adres, "Poczta", k.poczta);
    erp::SetProperty(knt, "Telefon", k.telefon);
    erp::SetProperty(knt, "Telefon2", k.telefon2);
    erp::SetProperty(knt, "Email", k.email);
    return knt;
}

bool DodajKnt(const QVariant& kontrahenci, const QString& kod, const QString& nazwa, const QString& nip,
              const QString& kraj, const QString& ulica, const QString& nrDomu, const QString& nrLokalu,
              const QString& kodPocztowy, const QString& miasto, const QString& telefon, const QString& telefon2,
              const QString& email, bool ue, const QString& ean)
{
    QVariant knt;
    try {
        // The city is passed in both the miasto and poczta places of the struct, so the new
        // contractor's Poczta takes the city.
        knt = NowyKontrahent(kontrahenci, {kod, nazwa, nip, kraj, ulica, nrDomu, nrLokalu, kodPocztowy, miasto, miasto,
                                           telefon, telefon2, email, ean, ue});
        // Resync re-reads what the session loaded; the new contractor stays
        // pending and the Save that follows writes it.
        erp::CallMethod(erp::GetProperty(knt, "Session"), "Resync");
        erp::CallMethod(erp::GetProperty(knt, "Session"), "Save");
        return true;
    } catch (...) {
        const ErrorInfo e = DescribeException(std::current_exception());
        LogToFile("(DodajKnt) Błąd przy dodawaniu kontrahenta \"" + nazwa + "\" (nip: " + kraj + " " + nip +
                  ") Kod: \"" + kod + "\" opis błędu: \"" + e.message + "\"");
        // Cleanup only when NowyKontrahent returned an object: it is removed from the collection's
        // session so a later Save of that session does not write it; a failure here is only logged
        // and the answer stays false.
        try {
            if (erp::FromVariant(knt))
                erp::CallMethod(erp::GetProperty(kontrahenci, "Session"), "RemoveObject", {knt});
        } catch (...) {
            LogToFile("(DodajKnt) Nie udało się usunąć kontrahenta z sesji: " +
                      DescribeException(std::current_exception()).message);
        }
        return false;
    }
}

bool DodajRelacjeDok(TAdoQuery& q, int parentId, int dokumentTyp, int dokumentId)
{
    // One relation row with the parent type fixed at 750 and the flag 0; true when the insert
    // touched a row.
    return ExecSql(q,
                {" insert into CDN.DokRelacje", " ( DoR_ParentTyp,DoR_ParentId,DoR_DokumentTyp,DoR_DokumentId,DoR_Flaga )",
                 " values (750,:parentid,:dokumenttyp,:dokumentid,0)"},
                {{"parentid", parentId}, {"dokumenttyp", dokumentTyp}, {"dokumentid", dokumentId}});
}

bool DodajAtrybutDok(TAdoQuery& q, const QString& kod, int deaId, const QString& wartosc, int trnId)
{
    // An empty code returns before any statement, so the query keeps its previous SQL and
    // parameters.
    if (kod.isEmpty())
        return false;
    return ExecSql(q,
                {" insert into CDN.DokAtrybuty", " ( DaT_WartoscTxt", " ,DaT_Kod", " ,DaT_DeAId", " ,DaT_TrNId",
                 " ) values (", " :wartosc", " ,:kod", " ,:deaid", " ,:dokid", " )"},
                {{"wartosc", wartosc}, {"kod", kod}, {"deaid", deaId}, {"dokid", trnId}});
}

bool DodajAtrybutKontaktu(TAdoQuery& q, const QString& kod, int deaId, const QString& wartosc, int crkId)
{
    if (kod.isEmpty())
        return false;
    // Same row shape and table as DodajAtrybutDok, but tied to a contact through DaT_CrKId instead
    // of a document.
    return ExecSql(q,
                {" insert into CDN.DokAtrybuty", " ( DaT_WartoscTxt", " ,DaT_Kod", " ,DaT_DeAId", " ,DaT_CrKId",
                 " ) values (", " :wartosc", " ,:kod", " ,:deaid", " ,:crkid", " )"},
                {{"wartosc", wartosc}, {"kod", kod}, {"deaid", deaId}, {"crkid", crkId}});
}

bool UstawAtrybutTwrKnt(TAdoQuery& q, int twaId, int kntId, const QString& wartosc)
{
    // No row for this attribute and contractor (subject type 1) means an insert with subject type
    // 1; otherwise the found row's value is replaced.
    if (!OpenSql(q, {" SELECT * FROM CDN.TwrKntAtrybuty ", " where TKA_PodmiotTyp=1 and TKA_TWaId=:twaid",
                  " and TKA_PodmiotId=:kntid"},
              {{"twaid", twaId}, {"kntid", kntId}}))
        return ExecSql(q,
                    {" insert into CDN.TwrKntAtrybuty(TKA_TwAid,TKA_PodmiotTyp,TKA_PodmiotId,TKA_WartoscTxt)",
                     " values(:twaid,:knttyp,:kntid,:wartosc)"},
                    {{"twaid", twaId}, {"knttyp", 1}, {"kntid", kntId}, {"wartosc", wartosc}});
    q.First();
    // The id is copied out before ExecSql, whose PrepareSql closes this same query and so drops
    // the row read here.
    const QVariant tkaId = q.Value("TKA_TKAId");
    return ExecSql(q, {" update CDN.TwrKntAtrybuty set Tka_WartoscTxt=:wartosc ", " where TKA_TKAId=:tkaid"},
                {{"wartosc", wartosc}, {"tkaid", tkaId}});
}

bool UstawAtrybutTowaru(TAdoQuery& q, int deaId, const QString& wartosc, int twrId, int kntId)
{
    // Any positive contractor id makes the attribute contractor-dependent: the lookup and the new
    // row carry Zalezny 1, and the value itself goes to TwrKntAtrybuty.
    const bool zalezny = kntId > 0;
    // The lookup, the insert and the contractor's value run in one transaction, so a new dependent
    // row whose contractor value fails is rolled back with it unless the caller's transaction is
    // open.
    return InTransaction(q, [&]() -> bool {
        if (!OpenSql(q, {" select * from CDN.TwrAtrybuty ", " where Twa_deaid=:deaid", " and Twa_twrid=:twrid",
                      " and Twa_Zalezny=:zalezny"},
                  {{"deaid", deaId}, {"twrid", twrId}, {"zalezny", zalezny ? 1 : 0}})) {
            // A dependent row stores empty text, its value living only in the TwrKntAtrybuty row;
            // every Czy flag is written as 0.
            PrepareSql(q,
                    {" insert into CDN.TwrAtrybuty(Twa_deaid,Twa_twrid,TwA_Zalezny,Twa_Wartosctxt,  "
                     "TwA_CzyKopiowac,TwA_CzyKod,TwA_CzyPrzenosic,TwA_CzyDrukowac,  "
                     "TwA_CzyObowiazkowySerwis,TwA_CzyObowiazkowyDostawy,TwA_CzyPrzenosicNaDostawy)",
                     " values(:deaid,:twrid,:zalezny,:wartosc,0,0,0,0,0,0,0);  SELECT SCOPE_IDENTITY() AS "
                     "SCOPE_ID_COLUMN"},
                    {{"deaid", deaId}, {"twrid", twrId}, {"zalezny", zalezny ? 1 : 0},
                     {"wartosc", zalezny ? QString("") : wartosc}});
            // Open, not ExecSql: the batch ends in a select of the new id, which ReturnedId reads
            // from the opened result.
            q.Open();
            const qint64 id = ReturnedId(q);
            // No id back counts as failure and, through InTransaction, undoes the insert.
            if (id <= 0)
                return false;
            return zalezny ? UstawAtrybutTwrKnt(q, int(id), kntId, wartosc) : true;
        }
        q.First();
        // Read before the next statement replaces the query's SQL and closes its row.
        const int twaId = q.Value("TwA_TwAId").toInt();
        if (zalezny)
            return UstawAtrybutTwrKnt(q, twaId, kntId, wartosc);
        return ExecSql(q, {" update CDN.TwrAtrybuty set Twa_Wartosctxt=:wartosc ", " where TwA_TwAId=:twaid"},
                    {{"wartosc", wartosc}, {"twaid", twaId}});
    });
}

bool OznaczZmianeDok(const QString& connStr, int trnId)
{
    // A connection of its own for one statement; true when the document with that id exists and
    // got the database's current time as its modification stamp.
    PrivateQuery p(connStr);
    return ExecSql(p.q, {"update CDN.TRaNag set Trn_TS_Mod=CURRENT_TIMESTAMP where trn_trnId=:id "}, {{"id", trnId}});
}

bool DodajAtrybutDokSql(const QString& connStr, int trnId, int srzId, const QString& kod, int deaId,
                        const QString& wartosc)
{
    PrivateQuery p(connStr);
    return DodajAtrybutDokSql(p.q, trnId, srzId, kod, deaId, wartosc);
}

bool DodajAtrybutDokSql(TAdoQuery& q, int trnId, int srzId, const QString& kod, int deaId, const QString& wartosc)
{
    // OpenSql, not ExecSql: the answer is true when the trailing select returned a row, not an
    // affected-row count.
    return OpenSql(q,
                {" insert into CDN.DokAtrybuty (DAt_TRNid,DAt_SrZId,DAt_Kod,DAt_DeAId,DAt_WartoscTxt) ",
                 " values (:TrNid,:SrZId,:Kod,:DeAId,:WartoscTxt); SELECT SCOPE_IDENTITY() AS SCOPE_ID_COLUMN "},
                {{"TrNid", IdOrNull(trnId)},
                 {"SrZId", IdOrNull(srzId)},
                 {"Kod", kod},
                 {"DeAId", deaId},
                 {"WartoscTxt", wartosc}});
}

bool UstawAtrybutDokSql(const QString& connStr, int trnId, const QString& kod, int deaId, const QString& wartosc)
{
    // On the connection's own terms: inside a unit the caller holds (the
    // company's connection is shared per file), without one of its own.
    PrivateQuery p(connStr);
    TAdoQuery& q = p.q;
    // Ordered by id, so the row kept is the oldest one.
    if (!OpenSql(q, {" select DAt_DAtId from CDN.DokAtrybuty ", " where DAt_TrNId=:trnid and DAt_DeAId=:deaid order by DAt_DAtId"},
                 {{"trnid", trnId}, {"deaid", deaId}})) {
        q.Close();
        // No attribute of that definition yet: inserted with no position (srzId 0 is written as
        // NULL) on the same private connection.
        return DodajAtrybutDokSql(q, trnId, 0, kod, deaId, wartosc);
    }
    // Copied out before the close and the statements that replace the query.
    const QVariant datId = q.Value("DAt_DAtId");
    q.Close();
    // Rows an older version added beside the first go: one value per
    // document and definition, as the ERP keeps it.
    ExecSql(q, {" delete from CDN.DokAtrybuty ", " where DAt_TrNId=:trnid and DAt_DeAId=:deaid and DAt_DAtId<>:datid"},
            {{"trnid", trnId}, {"deaid", deaId}, {"datid", datId}});
    // The answer is true once both statements ran, whatever counts they report; their database
    // errors still reach the caller.
    ExecSql(q, {" update CDN.DokAtrybuty set DAt_WartoscTxt=:wartosc, DAt_Kod=:kod ", " where DAt_DAtId=:datid"},
            {{"wartosc", wartosc}, {"kod", kod}, {"datid", datId}});
    return true;
}

bool DodajKodJpkV7Dok(TAdoQuery& q, int vanId, int parentTyp, int kv7Id, int status)
{
    // True when the row went in (the new id itself is not wanted).
    return ExecSql(q,
                {" insert into CDN.DokKodyJPKV7 (DKV7_ParentTyp,DKV7_ParentID,DKV7_KV7ID,DKV7_Status) ",
                 " values (:vatyp,:vanid,:v7kodid,:status)"},
                {{"vatyp", parentTyp}, {"vanid", vanId}, {"v7kodid", kv7Id}, {"status", status}});
}

bool DodajKodJpkV7Dok(const QString& connStr, int vanId, int parentTyp, int kv7Id, int status)
{
    PrivateQuery p(connStr);
    return DodajKodJpkV7Dok(p.q, vanId, parentTyp, kv7Id, status);
}

bool UsunKodJpkV7Dok(const QString& connStr, int vanId, int parentTyp, int kv7Id, int status)
{
    PrivateQuery p(connStr);
    return UsunKodJpkV7Dok(p.q, vanId, parentTyp, kv7Id, status);
}

bool UsunKodJpkV7Dok(TAdoQuery& q, int vanId, int parentTyp, int kv7Id, int status)
{
    // Removes only rows matching all four values: parent type, entry id, code id and status.
    return ExecSql(q,
                {" delete from CDN.DokKodyJPKV7 ",
                 " where DKV7_ParentTyp=:vatyp and DKV7_ParentID=:vanid and DKV7_KV7ID=:v7kodid and DKV7_Status=:status"},
                {{"vatyp", parentTyp}, {"vanid", vanId}, {"v7kodid", kv7Id}, {"status", status}});
}

bool DodajAtrybutDokumentu(const QVariant& sesja, int trnId, int deaId, const QString& kod, const QString& wartosc,
                           QString& status)
{
    // Cleared first, so each path leaves only its own text.
    status.clear();
    if (!erp::FromVariant(sesja)) {
        status = "012 Session does not exists.";
        return false;
    }
    // The company database: the completed string, else the one the ERP
    // handed over, else the session's own connection.
    QString connStr = CompanyConnStr;
    // OptimaObj is asked only when the completed string is empty and the object exists; the
    // session's connection is the last resort, and an error reading it leaves the string empty.
    if (connStr.isEmpty() && OptimaObj)
        connStr = OptimaObj->AdoConnectionString();
    if (connStr.isEmpty()) {
        try {
            connStr = erp::GetProperty(erp::GetProperty(sesja, "Connection"), "ConnectionString").toString();
        } catch (const QzError&) {
        }
    }
    const QString id = QString::number(trnId);
    try {
        // A document SzukajDokHaMag does not find ends with 011 before anything is written.
        if (!SzukajDokHaMag(connStr, trnId)) {
            status = "011 Can't find record: Trn_TrNID[" + id + "] does not exists.";
            return false;
        }
        // The document is taken into the session through a CDN.DokumentyHaMag collection by its
        // Trn_TrNID; an Item that throws ends in the 008 catch below.
        const QVariant dokumenty = erp::CallMethod(sesja, "CreateObject", {"CDN.DokumentyHaMag", QVariant()});
        erp::CallMethod(dokumenty, "Item", {"Trn_TrNID=" + id});
        int format = 0;
        // The definition is looked up by code; its id comes back as the answer, its format through
        // format, and both are logged.
        const int found = PobierzDefAtrybutu(connStr, kod, 4, format);
        LogToFile(" id_def_atr[" + kod + "]=" + QString::number(found) + " format:" + QString::number(format));
        if (found < 0) {
            status = "034 Can't find attribute def. for: \"" + kod + "\"";
            return false;
        }
        // deaId 0 accepts whatever was found; a nonzero one must match it, so deaId 12 with
        // definition 15 found gives 034.
        if (deaId != 0 && deaId != found) {
            status = "034 Passed Def. Id does not match found attribute def. ID for: \"" + kod + "\"";
            return false;
        }
        QString value = wartosc;
        // Dates (format 4) go through DAOD; other formats are stored as given.
        if (format == 4) {
            value = DAOD(wartosc);
            if (value.isEmpty()) {
                // A date that cannot be read is not stored as an empty value.
                status = "020 Can't add attribute: " + kod + "=\"" + wartosc + "\"";
                return false;
            }
        }
        // Only after the SQL write succeeds is the session saved and the document's modification
        // stamp set.
        if (UstawAtrybutDokSql(connStr, trnId, kod, found, value)) {
            erp::CallMethod(sesja, "Save");
            OznaczZmianeDok(connStr, trnId);
            status = "000 Attribute \"" + kod + "\" added for TrN_TrNiD[" + id + "]";
            return true;
        }
        // Reached only when the insert path's select returned no row, since the update path always
        // answers true.
        status = "020 Can't add attribute: " + kod + "=\"" + value + "\"";
        return false;
    } catch (...) {
        // Any exception, QzError or not, becomes 008 with its class name and message, so the
        // caller gets a status rather than an error.
        const ErrorInfo e = DescribeException(std::current_exception());
        status = "008 Error adding Attribute: " + e.className + ": " + e.message;
        return false;
    }
}

erp::OleDecimal CurrToDecimal(TCurrency value)
{
    erp::OleDecimal d;
    d.wReserved = 0;
    // Scale 4 matches the currency's ten-thousandths: -12345 (that is -1.2345) gives sign 128,
    // Hi32 0 and Lo64 12345.
    d.scale = 4;
    d.sign = value < 0 ? 128 : 0;
    d.Hi32 = 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative amount yields 2^63
    // instead of overflowing a signed negation.
    d.Lo64 = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    return d;
}

QVariant KwotaErp(TCurrency value)
{
    return QVariant::fromValue(CurrToDecimal(value));
}

TCurrency DecimalToCurr(const erp::OleDecimal& d)
{
    // Scales above 28 are outside the OLE decimal's range and are refused before any arithmetic.
    if (d.scale > 28)
        throw QzError("Nieprawidłowa skala liczby dziesiętnej", "EOverflow");
    // The 96-bit mantissa (Hi32 above Lo64) fits in 128 bits with room left to multiply by 10^4.
    unsigned __int128 m = (unsigned __int128)d.Hi32 << 64 | d.Lo64;
    // Scale 2 with mantissa 150 (1.50) is multiplied by ten twice, giving 15000.
    if (d.scale <= 4) {
        for (int i = d.scale; i < 4; ++i)
            m *= 10;
    } else {
        // Down to ten-thousandths, half to even as the system's conversion rounds.
        unsigned __int128 div = 1;
        for (int i = 4; i < d.scale; ++i)
            div *= 10;
        const unsigned __int128 q = m / div;
        const unsigned __int128 r = m % div;
        m = q;
        // Scale 6, mantissa 1234565: q 12345, r 65, 130 > 100, so 12346; 1234550 is a tie with q
        // odd, so 12346; 1234450 is a tie with q even and stays 12344.
        if (r * 2 > div || (r * 2 == div && (q & 1)))
            ++m;
    }
    const bool neg = d.sign & 0x80;
    // A negative value may reach 2^63, a positive one only INT64_MAX; anything larger throws
    // EOverflow.
    const unsigned __int128 limit = neg ? (unsigned __int128)INT64_MAX + 1 : (unsigned __int128)INT64_MAX;
    if (m > limit)
        throw QzError("Przepełnienie przy zamianie na walutę", "EOverflow");
    // 2^63 is returned as INT64_MIN directly, since negating it as a signed value would overflow.
    if (neg)
        return m == (unsigned __int128)INT64_MAX + 1 ? INT64_MIN : -TCurrency(m);
    return TCurrency(m);
}
