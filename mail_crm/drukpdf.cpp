/*
 * Prints one ERP document to a PDF file and reports the outcome as a status text, together with
 * small lookups used around that step. DrukujDokumentPdf builds the target path from the
 * document's type and issue date and saves an archived electronic copy there if either archive
 * table holds one. It then runs the ERP print through a format object and a variable dictionary,
 * which replaces that file. Prints are serialized through one lock. FolderRodzaju and NazwaRodzaju
 * read the type table, and BazaKonfigZFirmy reads one system value from the company database.
 */
#include "mail_crm/drukpdf.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "common/dm.h"
#include "common/sysutils_db.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/printengine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace {

struct Rodzaj {
    int typ;
    const char* folder;
    const char* nazwa;
};
// Maps a document type code to its subfolder and its name; for a code not listed, the lookups
// below return an empty string.
constexpr Rodzaj kRodzaje[] = {
    {301, "fz/", "FakturaZak"},     {302, "fa/", "FakturaSpr"},  {303, "pw/", "PrzyjeciaWew"},
    {304, "rw/", "RozchodyWew"},    {306, "wz/", "WydanieZew"},  {307, "pz/", "PrzyjecieZew"},
    {308, "ro/", "RezerwacjaOdb"},  {309, "zd/", "Zamowienie"},  {312, "mm/", "PrzesuniecieMM"},
    {317, "pwp/", "PrzyjWewProd"},  {320, "fpf/", "FakturaPro"},
};

// Shared by the existence lookup and the content query; both bind the two named parameters.
const QString kArchCondition = " where WdKE_ObjId=:WdKE_ObjId and WdKE_ObjType=:WdKE_ObjType ";

// Answers whether at least one row exists; the guard closes the query on every way out, a throw
// included, so callers always get it back closed.
bool ArchLookup(TAdoQuery& q, const QString& table, int docId, int docType)
{
    struct CloseAtEnd {
        TAdoQuery& q;
        ~CloseAtEnd() { q.Close(); }
    } closer{q};
    q.Close();
    q.SetSQL(QStringList{" SELECT WdKE_WdKEId,WdKE_ProcId,WdKE_ObjType,WdKE_ObjId from " + table + " ", kArchCondition,
                         " order by WdKE_WdKEId"});
    q.SetParam("WdKE_ObjId", docId);
    q.SetParam("WdKE_ObjType", docType);
    q.Open();
    // IsEmpty is read before the guard's destructor closes the query.
    return !q.IsEmpty();
}

// The dictionary's variable: "name=[value]" in the log.
void DodajZmienna(const QVariant& session, const QVariant& dict, const QString& name, const QString& value)
{
    // Each variable is a new session object carrying its name and value, added to the dictionary
    // under the same name.
    const QVariant z = erp::CallMethod(session, "CreateObject", {QString("CDN.ZmiennaDyn")});
    erp::SetProperty(z, "Nazwa", name);
    erp::SetProperty(z, "Wartosc", value);
    erp::CallMethod(dict, "Add", {name, z});
    LogToFile(name + "=[" + value + "]");
    LogToFile("dodano par:" + erp::GetProperty(dict, "Count").toString());
}

void SetMember(const QVariant& fmt, int position, const QVariant& v)
{
    // The member name for a position comes from erp::WydrFormatMember, so the positions used in
    // DrukujDokumentPdf are passed as they stand.
    erp::SetProperty(fmt, erp::WydrFormatMember(position), v);
}

QVariant GetMember(const QVariant& fmt, int position)
{
    return erp::GetProperty(fmt, erp::WydrFormatMember(position));
}

}  // namespace

// For example, 302 gives "fa/"; the trailing slash lets the result be joined straight into a path.
QString FolderRodzaju(int typ)
{
    for (const Rodzaj& r : kRodzaje)
        if (r.typ == typ)
            return QString::fromLatin1(r.folder);
    return QString();
}

// Same table: 320 gives "FakturaPro", and an unlisted code gives an empty string.
QString NazwaRodzaju(int typ)
{
    for (const Rodzaj& r : kRodzaje)
        if (r.typ == typ)
            return QString::fromLatin1(r.nazwa);
    return QString();
}

// Answers an empty string when the query does not return exactly one row or throws; both cases are
// logged.
QString BazaKonfigZFirmy(TAdoConnection& connection)
{
    try {
        TAdoQuery q(&connection);
        const QString sql = " SELECT SYS_Wartosc FROM [CDN].[SystemCDN] where SYS_ID=1002 ";
        LogToFile(sql);
        q.SetSQL(sql);
        q.Open();
        const int n = q.RecordCount();
        if (n != 1) {
            LogToFile("Uwaga na info o bazie konfiguracyjnej. Liczba rekordów: " + QString::number(n));
            return QString();
        }
        return q.AsString("SYS_Wartosc");
    } catch (...) {
        LogToFile("Błąd pobierania nazwy bazy konfiguracyjnej.");
        return QString();
    }
}

// A failed lookup counts as no copy, and its error is logged.
bool CzyIstWydrArch(TAdoQuery& query, int docId, int docType)
{
    try {
        return ArchLookup(query, "cdn.WdrKopieElektroniczne", docId, docType);
    } catch (...) {
        LogToFile("Arch Chk Err:" + DescribeException(std::current_exception()).message);
        return false;
    }
}

// The same lookup in the other database's table; errors count as no copy, with no log line.
bool CzyIstWydrArch2(TAdoQuery& query, int docId, int docType)
{
    try {
        return ArchLookup(query, "cdn_wydruki.dbo.WdrKopieElektroniczne", docId, docType);
    } catch (...) {
        return false;
    }
}

void DrukujDokumentPdf(const QVariant& session, const QString& baseFolder, int docId, int printSource, int printId,
                       QString& status)
{
    // Cleared first, and every path below sets it anew: it begins with 000 on success, 097 when
    // the file is missing afterwards, and 031 after an error.
    status.clear();
    LogToFile(QString("DrukujDokumentPdf docid:%1 zrodlo:%2 wydruk:%3").arg(docId).arg(printSource).arg(printId));
    // The working directory is saved here and set back after the print, on success and on error.
    const QString wd = QDir::currentPath();
    LogToFile("WD:" + wd);

    static std::recursive_mutex fallbackLock;  // a process without a data module still prints one at a time
    // With a data module its PrintLock is used, otherwise a recursive lock local to this function;
    // either way one print at a time runs through here.
    std::lock_guard guard(DM ? DM->PrintLock : fallbackLock);
    try {
        // A private query on the company database. Without the completed
        // connection string (the ERP's own string carried the password) the
        // data module's connection serves, so those printouts still run.
        TAdoConnection conn;
        conn.SetConnectionString(!CompanyConnStr.isEmpty() ? CompanyConnStr
                                 : DM                      ? DM->AC.ConnectionString()
                                                           : QString());
        // The default database is copied only together with the data module's connection string.
        if (DM && CompanyConnStr.isEmpty())
            conn.SetDefaultDatabase(DM->AC.DefaultDatabase());
        TAdoQuery q(&conn);
        try {
            const QVariant coll = erp::CallMethod(session, "CreateObject", {QString("CDN.DokumentyHaMag")});
            // The document is found in the collection by its TRN_TRNID.
            const QVariant dok = erp::CallMethod(coll, "Item", {"TRN_TRNID=" + QString::number(docId)});
            const int typ = erp::GetProperty(dok, "TypDokumentu").toInt();
            const QDate dataWys = erp::GetProperty(dok, "DataWys").toDateTime().date();

            QString path = baseFolder;
            // Example: base "out", type 302, month 3 and docId 15 give "out/fa/<year>/03/15.pdf";
            // the month is padded to two digits.
            if (!path.isEmpty() && !path.endsWith('/'))
                path += '/';
            path += FolderRodzaju(typ) + QString::number(dataWys.year()) + "/" +
                    QString("%1").arg(dataWys.month(), 2, 10, QChar('0')) + "/";
            // The whole path at once: a base folder whose parent is missing is made too.
            if (!QDir().mkpath(path))
                throw QzError("Nie można utworzyć folderu: " + path, "EInOutError");
            path += QString::number(docId) + ".pdf";
            LogToFile("path:" + path);

            try {
                // Both tables are checked; the second table's copy is read only when the first has
                // none.
                const bool w1 = CzyIstWydrArch(q, docId, typ);
                const bool w2 = CzyIstWydrArch2(q, docId, typ);
                if (w1 || w2) {
                    LogToFile("                  mamy wydruk w ARCHIWUM!");
                    const QString table =
                        !w1 && w2 ? " cdn_wydruki.dbo.WdrKopieElektroniczne" : " cdn.WdrKopieElektroniczne";
                    q.Close();
                    q.SetSQL(QStringList{" SELECT WdKE_WdKEId,WdKE_ProcId,WdKE_ObjType,WdKE_ObjId, "
                                         "WdKE_PrnContent,WdKE_PrnContentLen from " + table + " ",
                                         kArchCondition, " order by WdKE_WdKEId"});
                    q.SetParam("WdKE_ObjId", docId);
                    q.SetParam("WdKE_ObjType", typ);
                    q.Open();
                    // Only the first row, the one with the lowest WdKE_WdKEId, is written out.
                    q.First();
                    SaveBlobToFile(q, "WdKE_PrnContent", path);
                    q.Close();
                    // The printout below replaces the copy in any case, so a
                    // copy that could not be written out only goes to the log.
                    if (!QFileInfo::exists(path))
                        LogToFile(" Save from Arch Err:" + QString("097 Printout archive error - file missing."));
                }
            } catch (...) {
                // Archive errors are only logged, and the print still goes ahead.
                q.Close();
                LogToFile(" Save from Arch Err:" + DescribeException(std::current_exception()).message);
            }

            // The dictionary is handed to the print call; IDENTYFIKATOR carries the document id.
            const QVariant dict = erp::CallMethod(session, "CreateObject", {QString("CDNLib.Dictionary")});
            DodajZmienna(session, dict, "IDENTYFIKATOR", QString::number(docId));
            LogToFile("id wydruku:" + QString::number(printId));

            // For these print ids of source 1 the dictionary also gets Lista_PZ, filled from the
            // database function when it returns a row.
            if (printSource == 1 && (printId == 22 || printId == 25 || printId == 26 || printId == 27 || printId == 30)) {
                q.Close();
                q.SetSQL(" SELECT dbo.orv_lista_pow_PZ(:id,301,307) as lista");
                q.SetParam("id", docId);
                q.Open();
                if (!q.IsEmpty())
                    DodajZmienna(session, dict, "Lista_PZ", q.AsString("lista"));
                q.Close();
            }

            const QVariant fmt = erp::CallMethod(session, "CreateObject", {QString("CDN.WydrFormat")});
            // The format is filled by member position: the document object, the print source and
            // id, a filter on the document id, the type name when known, and the output path.
            // Member 22 receives member 19's current value, and the remaining numbers are passed
            // as they stand.
            SetMember(fmt, 82, dok);
            SetMember(fmt, 50, 2);
            SetMember(fmt, 12, printSource);
            SetMember(fmt, 16, printId);
            SetMember(fmt, 20, "trn_trnID=" + QString::number(docId));
            SetMember(fmt, 22, GetMember(fmt, 19).toString());
            const QString kind = NazwaRodzaju(typ);
            if (!kind.isEmpty())
                SetMember(fmt, 52, kind);
            LogToFile("NRIO:" + GetMember(fmt, 51).toString());
            SetMember(fmt, 26, 4);
            SetMember(fmt, 24, 0);
            SetMember(fmt, 56, 2);
            SetMember(fmt, 58, path);
            SetMember(fmt, 39, 0);
            SetMember(fmt, 41, 0);
            SetMember(fmt, 30, 1);

            // Removing any older file, the archive copy included, lets the existence check after
            // the print show whether this print wrote it.
            if (QFileInfo::exists(path)) {
                LogToFile("plik istnieje - usuwam: " + path);
                QFile::remove(path);
            }
            // Two calls run the print, logged as WczytajDane and Wydruk; the second takes the
            // dictionary.
            erp::CallMethod(fmt, erp::WydrFormatMember(85));
            LogToFile("after WczytajDane");
            erp::CallMethod(fmt, erp::WydrFormatMember(87), {dict});
            LogToFile("after Wydruk");
            QDir::setCurrent(wd);

            status = QFileInfo::exists(path) ? "000 Printout created at " + path
                                             : "097 Printout archive error - file missing.";
        } catch (...) {
            // The working directory is set back here too, since the throw skips the restore after
            // the print.
            QDir::setCurrent(wd);
            const ErrorInfo e = DescribeException(std::current_exception());
            // The status names the exception's class and message; a failed mkpath's QzError also
            // ends up here.
            status = "031 Print error for docid[" + QString::number(docId) + "] desc:" + e.className + " + " + e.message;
            LogToFile("   exception:" + status);
        }
        q.Close();
    } catch (...) {
        // Reached when the connection or the query cannot be set up at all.
        const ErrorInfo e = DescribeException(std::current_exception());
        status = "031 Print error for docid[" + QString::number(docId) + "] desc:" + e.className + " + " + e.message;
        LogToFile("   exception:" + status);
    }
    // Logged while the lock is still held; the guard releases it when the function returns.
    LogToFile("   critsection.exit");
}
