/*
 * Imports approved sale (WZ) and return (ZW) documents from a Falcon PostgreSQL database into the
 * ERP's VAT register, and keeps the import's connection settings in a line-per-value text file.
 * FalconSql builds the SQL texts. TFalconImport opens a named connection, caches prepared
 * statements and copies each result into a TFalconZbior held in memory. Odswiez reads the document
 * list into aq1. UstawBiezacy then fills aq2 (line groups), aq3 (contractor), aq4 (corrected
 * document) and aq6 (goods' codes) for the current row, mostly from a read-ahead window that one
 * query per kind fills for a slice of the list. ImportujVatClick loops over rows and calls
 * ImportujDokument, which finds or adds the contractor, builds and checks the entry, passes over
 * duplicates, saves it and then adds the JPK_V7 codes; Polacz and Odswiez must run before it.
 */
#include "vat_import/falcon2vat.h"

#include "core/datyczas.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/scramble.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/sqlcall.h"
#include "common/writers.h"
#include "platform/db/adodataset.h"
#include "platform/erp/session.h"
#include "vat_import/mc_format.h"
#include "vat_import/vatr_format.h"
#include "core/outsidefile.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringBuilder>
#include <QUuid>
#include <algorithm>
#include <cmath>

// ------------------------------------------------------------------ SQL texts

namespace FalconSql {
// Document headers of the listed warehouses, approved and not cancelled, sale or return only; for
// a return the left join gives the sale it corrects as do_f. Callers must replace %CONDITION%
// before use (empty, a date or number filter, or a list of numbers). The order by numrec keeps row
// positions stable, which the read-ahead windows rely on.
QStringList fa_sql()
{
    return {"SELECT fak.numrec as fak_id, fak.numer, fak.nr_rach as trn_numer,fak.dop, fak.data, ",
            "fak.data_o,data_p,data_utw, cast (trim(czas) as time) as czas,fak.typ,fakflow.id1 as do_f,",
            " fak.ilpoz,fak.f_plat, fak.tplat as termin_plat, fak.netto,fak.vat,wal_netto,",
            " wal_vat,fak.zapl, fak.lastmod, fak.kl as knt_id, fak.kl1 as plat_id,fak.kom as komentarz, ",
            "fak.exp, mg.nazwa as magazyn,is_split_payment",
            "FROM fak ",
            " inner join mg on fak.mg=mg.symbol",
            " left join fakflow on fak.numer=fakflow.id2 and fak.typ='ZW'",
            " where trim(mg.symbol) in ('01','10','60','61','80') and fak.anul=false and fak.zatw='+' and ",
            "fak.typ in ",
            "('WZ','ZW') ",
            " %CONDITION%",
            " order by fak.numrec"};
}
// With lista the query serves a whole window: it adds num_fak as klucz and filters by the array
// parameter fak_numery; without it, one document by fak_numer. Lines are grouped by rate,
// production, goods type, the tr and odpady marks and the eco-zone flag. wart_vat is worked from
// the group's net sum at the rate and cast to two decimals, while suma_vat sums the lines' own
// VAT: two lines of 50.00 at 23 give wart_vat 23.00 whatever each line stored.
QStringList poz_sql(bool lista)
{
    // A line without its net leaves its group's sum empty (a sum would pass
    // it over and book the others' net alone): the document is refused.
    return {QString(lista ? "select poz.num_fak as klucz, " : "select  ") +
                "case when count(*) <> count(poz.wart_net) then null else sum(poz.wart_net) end as wart_net,"
                " poz.vat as stawka_vat,",
            "case when poz.vat>0 then ",
            "  cast((case when count(*) <> count(poz.wart_net) then null else sum(poz.wart_net) end*(poz.vat/100))"
            " as decimal(10,2)) ",
            "else 0",
            "end as wart_vat,produkcja,towar.typ,",
            "case ",
            "  trim(towar.symbol)",
            " when '511' then 1",
            " when '512' then 1",
            " when '513' then 1",
            " when '514' then 1",
            " else 0 ",
            "end as tr, sum(poz.wart_vat) as suma_vat,",
            "case ",
            "  trim(towar.symbol)",
            " when 'Y-07 02 80' then 1",
            " when 'Y-17 04 04' then 1",
            " when 'Y-17 04 05' then 1",
            " else 0 ",
            "end as odpady,towar.is_rozl_strefa_eko",
            " from poz",
            "inner join towar on towar.numer=poz.towar",
            lista ? " where num_fak = any(:fak_numery)" : " where num_fak=:fak_numer",
            QString(lista ? "group by poz.num_fak," : "group by ") + "poz.vat,produkcja,towar.typ,tr,odpady,towar.is_rozl_strefa_eko",
            "order by stawka_vat"};
}
QStringList zw_sql(bool lista)
{
    return {QString(lista ? "select num_fak as klucz, " : "select ") +
                "case when count(*) <> count(wart_net) then null else -sum(wart_net*fc) end as wart_net, stawka_vat, ",
            "case when stawka_vat>0 then",
            "  cast((-sum(wart_net*(stawka_vat/100)*fc)) as decimal(10,2))",
            " else 0 ",
            " end as wart_vat,produkcja,typ,tr,-sum(wart_vat*fc) as suma_vat,odpady,is_rozl_strefa_eko",
            "  from ( ",
            QString(lista ? "         select  poz.num_fak, " : "         select  ") + "case  mod(poz.lp,2) when 0 then -1 else 1 end as fc, poz.wart_net, ",
            "         poz.vat as stawka_vat,poz.wart_vat, produkcja, towar.typ,",
            "         case trim(towar.symbol)",
            "              when '511' then 1",
            "              when '512' then 1",
            "              when '513' then 1",
            "              when '514' then 1",
            "              else 0",
            "         end as tr,",
            "         case trim(towar.symbol)",
            "              when 'Y-07 02 80' then 1",
            "              when 'Y-17 04 04' then 1",
            "              when 'Y-17 04 05' then 1",
            "              else 0 ",
            "         end as odpady,towar.is_rozl_strefa_eko ",
            "from poz",
            "inner join towar on towar.numer=poz.towar",
            lista ? " where num_fak = any(:fak_numery)" : " where num_fak=:fak_numer",
            " order by poz.lp",
            ") x",
            QString(lista ? "group by num_fak," : "group by ") + "stawka_vat,produkcja,typ,tr,odpady,is_rozl_strefa_eko"};
}
// One contractor by custom.numer, or a window's contractors by the knt_ids array. Free-text and
// numeric columns are cast to varchar so they arrive as text, and jpk is the dictionary value the
// contractor's jpkpp_list points to.
QStringList knt_sql(bool lista)
{
    return {QString(lista ? "select custom.numer as klucz, " : "select ") + "custom.numrec, custom.numer as knt_id,num_plat, skr as knt_kod, kod as kodp, nazwa, nazwa2, "
            "miasto, ulica, tel, email,",
            "cast(nip_kraj as varchar) as nip_kraj, cast (nip as varchar) as nip, fk, cast (custom.opis as varchar) "
            "as opis,",
            " cast (memo as varchar) as memo,konto_num as konto_bnk,fplat,tplat, waluta, ue,adr_kor_id,adr_wys_id,",
            "  cast(dic.value as varchar) as jpk",
            " from custom",
            " left join dic on dic.id=custom.jpkpp_list",
            lista ? " where numer = any(:knt_ids)" : " where numer=:knt_id"};
}
// Distinct JPK_V7 code ids of one document's goods, leaving out goods with an empty id.
// ImportujDokument uses it only for a row whose number text is empty; other rows take this answer
// from KodyTowarow.
QStringList jpk_sql()
{
    return {"select distinct cast(towar.jpk_gtu_dic_id as varchar) as jpk_id,dicid,cast",
            "(dic.value as varchar) as jpk",
            " from poz",
            "inner join towar on towar.numer=poz.towar",
            " left join dic on dic.id=towar.jpk_gtu_dic_id",
            " where num_fak=:fak_numer and trim(cast( towar.jpk_gtu_dic_id as varchar))<>'' ",
            "group by cast(towar.jpk_gtu_dic_id as varchar),dicid,cast(dic.value as varchar)"};
}
// Every good of the documents, with its code id and dictionary value. The left joins keep goods
// without a code, and the list ends with the where clause, so a caller can append a further
// and-condition (the non-empty id filter when only JPK goods are wanted).
QStringList jpk_sql2(bool lista)
{
    return {QString(lista ? "select distinct poz.num_fak as klucz, " : "select distinct ") + "towar.numer,towar.symbol, cast(towar.jpk_gtu_dic_id as varchar) as jpk_id, dicid, "
            "cast(dic.value as varchar) as jpk",
            " from poz",
            "left join towar on towar.numer=poz.towar",
            " left join dic on dic.id=towar.jpk_gtu_dic_id",
            lista ? " where num_fak = any(:fak_numery)" : " where num_fak=:fak_numer"};
}

// Builds a PostgreSQL array literal bound as a single parameter for = any(...). Each value is put
// in double quotes, with backslash and quote escaped by a backslash: {"12","7"} for 12 and 7, and
// {} for an empty list.
QString TablicaPg(const QStringList& wartosci)
{
    // Made in one buffer: a window's numbers are thousands of short texts.
    qsizetype n = 2;
    for (const QString& w : wartosci)
        n += w.size() + 3;
    QString t;
    t.reserve(n);
    t += u'{';
    for (qsizetype i = 0; i < wartosci.size(); ++i) {
        if (i > 0)
            t += u',';
        t += u'"';
        for (const QChar c : wartosci[i]) {
            if (c == u'\\' || c == u'"')
                t += u'\\';
            t += c;
        }
        t += u'"';
    }
    t += u'}';
    return t;
}
}  // namespace FalconSql

// ------------------------------------------------------------------ helpers

namespace {

// The place of a column by its name: the exact name first, any case as a
// fallback. The import asks by ASCII literals (UTF-8 views): those are
// compared as Latin-1, which is a plain comparison with the name's UTF-16.
int MiejsceKolumny(const QStringList& kolumny, QAnyStringView kolumna)
{
    // The first exact match wins, then the first match ignoring case; -1 when no column has the
    // name.
    auto szukaj = [&kolumny](auto nazwa) {
        for (int i = 0; i < kolumny.size(); ++i)
            if (kolumny[i] == nazwa)
                return i;
        for (int i = 0; i < kolumny.size(); ++i)
            if (kolumny[i].compare(nazwa, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // The view may hold Latin-1, UTF-8 or UTF-16 text; visit calls the lambda with the concrete
    // view type.
    return kolumna.visit([&](auto v) {
        if constexpr (std::is_same_v<decltype(v), QUtf8StringView>) {
            bool ascii = true;
            for (const char c : v)
                ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            // Pure ASCII bytes read the same as Latin-1, so no conversion is made; any byte of
            // 0x80 or more needs a real UTF-8 decode to compare by characters.
            if (ascii)
                return szukaj(QLatin1StringView(v.data(), v.size()));
            return szukaj(QString(v.toString()));
        } else {
            return szukaj(v);
        }
    });
}

}  // namespace

// Past the last row the value is null rather than an error, but an unknown column name always
// throws, so a misspelt name is not read as an empty value.
QVariant TFalconZbior::Wartosc(QAnyStringView kolumna) const
{
    if (Eof())
        return QVariant();
    const int i = MiejsceKolumny(Kolumny, kolumna);
    if (i < 0)
        throw QzError("Pole '" + kolumna.toString() + "' nie istnieje", "EDatabaseError");
    return Wiersze[Pozycja].value(i);
}

// Texts used in logs and comparisons: null gives an empty string, a bool gives "True" or "False",
// and a date gives yyyy-MM-dd; any other type uses QVariant's conversion.
QString TFalconZbior::Tekst(QAnyStringView kolumna) const
{
    const QVariant v = Wartosc(kolumna);
    // Most columns are texts already: taken as they are, not converted.
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(u"yyyy-MM-dd");
    return v.toString();
}

// Reads the exp field by position: the first character N (any case) means net mode, characters 1-3
// are the currency and characters 4-13 the rate text. A field with no currency returns at once,
// with no net mode and no rate read.
TZnakWaluty CzytajExp(const QString& exp)
{
    TZnakWaluty z;
    z.Waluta = exp.mid(1, 3).trimmed();
    if (z.Waluta.isEmpty())
        return z;
    z.Netto = exp.left(1).compare("N", Qt::CaseInsensitive) == 0;
    z.KursTekst = exp.mid(4, 10).trimmed();
    try {
        // The parsed rate is held in ten-thousandths, so 43215 becomes 4.3215; zero, a negative
        // rate or a text that fails to parse leaves KursPoprawny false with the message in Blad.
        const TCurrency k = CurrencyFromDotText(z.KursTekst);
        if (k <= 0)
            throw QzError("'" + z.KursTekst + "' nie jest poprawnym kursem", "EConvertError");
        z.Kurs = double(k) / 10000.0;
        z.KursPoprawny = true;
    } catch (const QzError& e) {
        z.Blad = e.Message();
    }
    return z;
}

// Joins cells with commas, quoting a cell that has a space, comma or quote, with quotes doubled,
// or that is empty among several cells: ["a b", "c"] gives "a b",c with the first cell in quotes.
// RozbijCommaText reads the result back.
QString ZlozCommaText(const QStringList& komorki)
{
    QStringList out;
    for (const QString& k : komorki) {
        if (k.contains(' ') || k.contains(',') || k.contains('"') || (k.isEmpty() && komorki.size() > 1))
            out << '"' + QString(k).replace("\"", "\"\"") + '"';
        else
            out << k;
    }
    return out.join(',');
}

// Splits a comma text: a quoted cell runs to its closing quote (with "" as a literal quote), and
// an unquoted cell ends at a comma or at any character up to space, so a b gives two cells. Blank
// or empty text gives an empty list; "a b",,c, gives a b, an empty cell, c and an empty cell,
// because a comma at the very end adds a final empty cell.
QStringList RozbijCommaText(const QString& t)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto blank = [](QChar c) { return c.unicode() <= ' '; };
    while (i < n && blank(t[i]))
        ++i;
    while (i < n) {
        QString cell;
        if (t[i] == u'"') {
            ++i;
            while (i < n) {
                if (t[i] == u'"') {
                    if (i + 1 < n && t[i + 1] == u'"') {
                        cell += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += t[i++];
            }
        } else {
            while (i < n && t[i] != u',' && !blank(t[i]))
                cell += t[i++];
        }
        out << cell;
        while (i < n && blank(t[i]))
            ++i;
        if (i < n && t[i] == u',') {
            ++i;
            while (i < n && blank(t[i]))
                ++i;
            if (i == n)
                out << QString();
        }
    }
    return out;
}

// ------------------------------------------------------------------ settings

QString TFalconUstawienia::Sciezka()
{
    // The configuration file lives in the application's data folder.
    return DataDir + "/falcon2vat_cfg.txt";
}

// Six rows, one for each register row as ImportujDokument numbers them (0-2 sale, 3-5 return);
// each text holds five comma-separated category codes.
const std::array<const char*, 6>& TFalconUstawienia::DomyslneKategorie()
{
    static const std::array<const char*, 6> d = {
        "730-1,703-1,700-1,702-1,760-5",   "730-3,703-3,700-3,702-3,760-05", "730-2,703-2,700-2,702-2,760-05",
        "730-1,703-1,700-1,702-1,760-05", "730-3,703-3,700-3,702-3,760-05", "730-2,703-2,700-2,702-2,760-05"};
    return d;
}

// The same grid for lines marked is_rozl_strefa_eko; only the first row differs from
// DomyslneKategorie, by a leading asterisk.
const std::array<const char*, 6>& TFalconUstawienia::DomyslneKategorieStrefa()
{
    static const std::array<const char*, 6> d = {
        "*730-1,703-1,700-1,702-1,760-5", "730-3,703-3,700-3,702-3,760-05", "730-2,703-2,700-2,702-2,760-05",
        "730-1,703-1,700-1,702-1,760-05", "730-3,703-3,700-3,702-3,760-05", "730-2,703-2,700-2,702-2,760-05"};
    return d;
}

// Line layout: 0 server, 1 database, 2 user, 3 scrambled password, 4-9 registers, 10-15
// categories, 16-21 eco-zone categories. Lines past the end of a short file read as empty. An
// empty file returns false with blad left unchanged, and a lone CR stays inside its line.
bool TFalconUstawienia::Wczytaj(QString& blad, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        blad = "Nie można otworzyć pliku \"" + path + "\": " + FileErrorText(f);
        return false;
    }
    const QStringList l = LinieTekstu(QString::fromUtf8(f.readAll()), SamotneCR::ZostajeWLinii);
    if (l.isEmpty())
        return false;
    auto line = [&l](int i) { return i < l.size() ? l[i] : QString(); };
    serwer = line(0);
    baza = line(1);
    uzytkownik = line(2);
    haslo = line(3).isEmpty() ? QString() : UnscrambleStr(line(3));
    for (int i = 0; i < 6; ++i) {
        rejestry[i] = line(4 + i);
        kategorie[i] = line(10 + i);
        kategorieStrefa[i] = line(16 + i);
    }
    return true;
}

// Writes the same 22 lines in the order Wczytaj reads them, each ending in CRLF. A write failure
// throws EFCreateError, so the only value it returns is true.
bool TFalconUstawienia::Zapisz(const QString& path) const
{
    // An empty password is stored as an empty line, matching Wczytaj, which unscrambles only a
    // non-empty line.
    QStringList l = {serwer, baza, uzytkownik, haslo.isEmpty() ? QString() : ScrambleStr(haslo)};
    for (const QString& r : rejestry)
        l << r;
    for (const QString& k : kategorie)
        l << k;
    for (const QString& k : kategorieStrefa)
        l << k;
    // It holds the database password.
    QString blad;
    if (!WriteOwnerOnlyFile(path, (l.join("\r\n") + "\r\n").toUtf8(), &blad))
        throw QzError("Nie można zapisać pliku \"" + path + "\": " + blad, "EFCreateError");
    return true;
}

// ------------------------------------------------------------------ engine

TFalconImport::TFalconImport()
    : TVatImportEngine(TRegulaOdnowy::Co16Przejsc, TPoBledzie::OdnowSesje),
      connName_("falcon-" + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // The documents of a renewal period go in one transaction (a commit per
    // document and per JPK_V7 code was most of the run's time). The JPK_V7
    // codes' writers use the same connection of this thread to the company
    // file, so they join that transaction; the log lines wait for its commit.
    SaveInBatches = true;
}

TFalconImport::~TFalconImport()
{
    // Drops the cached statements and the named connection of this instance.
    Rozlacz();
}

// The prepared statements are cleared first because each keeps the connection in use. The database
// handle lives in an inner scope so it is gone before removeDatabase, which would otherwise find
// the connection still referenced. The contractor cache is cleared because it came from this
// connection's database.
void TFalconImport::Rozlacz()
{
    przygotowane_.clear();
    kontrahenci_.clear();
    if (QSqlDatabase::contains(connName_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connName_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connName_);
    }
}

bool TFalconImport::Polaczono() const
{
    // The false argument only looks the connection up; it does not try to open it.
    return QSqlDatabase::contains(connName_) && QSqlDatabase::database(connName_, false).isOpen();
}

// Any earlier connection of this instance is dropped first. On failure the handle is released
// before the name is removed, so the next Polacz can register the name again, and EPgError carries
// the driver's text.
void TFalconImport::Polacz(const QString& serwer, const QString& baza, const QString& uzytkownik,
                           const QString& haslo)
{
    Rozlacz();
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connName_);
    // Each value is its own field: no text of one can change another.
    db.setHostName(serwer);
    db.setDatabaseName(baza);
    db.setUserName(uzytkownik);
    db.setPassword(haslo);
    db.setConnectOptions("connect_timeout=10");
    if (!db.open()) {
        // The driver's own text is English: a Polish sentence says first what failed.
        const QString m = "Nie udało się połączyć z bazą Falcon: " + db.lastError().text().trimmed();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connName_);
        throw QzError(m, "EPgError");
    }
}

// Statements are cached by their full SQL text and reused with new bound values. The whole result
// is copied into the returned set, so the set stays valid after the statement runs again.
// Zapytania counts each execution.
TFalconZbior TFalconImport::Otworz(const QStringList& sql, const QHash<QString, QVariant>& parametry)
{
    TFalconZbior z;
    if (!Polaczono())
        throw QzError(QStringLiteral("Brak połączenia z bazą Falcon - ustaw połączenie (przycisk „Konfiguruj”, "
                                     "potem „Zapisz konfigurację”)."),
                      "EPgError");
    const QString tekst = sql.join('\n');
    auto it = przygotowane_.find(tekst);
    if (it == przygotowane_.end()) {
        QSqlQuery nowe(QSqlDatabase::database(connName_, false));
        // Not forward-only, so size() can report the row count used to reserve space.
        nowe.setForwardOnly(false);
        if (!nowe.prepare(tekst))
            throw QzError("Błąd odczytu z bazy Falcon: " + nowe.lastError().text().trimmed(), "EPgError");
        it = przygotowane_.insert(tekst, nowe);
    }
    QSqlQuery& q = *it;
    for (auto p = parametry.cbegin(); p != parametry.cend(); ++p)
        q.bindValue(":" + p.key(), p.value());
    ++Zapytania;
    if (!q.exec()) {
        const QString blad = q.lastError().text().trimmed();
        // A statement the server dropped (a lost connection) is prepared anew next time.
        przygotowane_.erase(it);
        throw QzError("Błąd odczytu z bazy Falcon: " + blad, "EPgError");
    }
    const QSqlRecord r = q.record();
    const int kolumny = r.count();
    for (int i = 0; i < kolumny; ++i)
        z.Kolumny << r.fieldName(i);
    // size() is -1 when the driver cannot tell; space is reserved only for a positive count.
    if (q.size() > 0)
        z.Wiersze.reserve(q.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(kolumny);
        for (int i = 0; i < kolumny; ++i)
            row.emplaceBack(q.value(i));
        z.Wiersze.emplaceBack(std::move(row));
    }
    // Releases the result so the cached statement can be executed again.
    q.finish();
    z.Otwarty = true;
    return z;
}

// A window query that failed stores its message, and each document that asks for its part gets the
// error here, so the failure stays with the documents that need the data. An unknown key gives an
// open set with the columns and no rows.
TFalconZbior TFalconImport::TZbiory::Dla(const QString& klucz) const
{
    if (!blad.isEmpty())
        throw QzError(blad, "EPgError");
    TFalconZbior z;
    z.Kolumny = kolumny;
    z.Wiersze = wiersze.value(klucz);
    z.Otwarty = true;
    return z;
}

// Runs one query for all numbers and splits the rows by the trimmed value of the key column; a
// null key files rows under an empty key. Rows keep the query's order within each document. Errors
// are kept in blad instead of thrown, so later reads fail per document through Dla.
TFalconImport::TZbiory TFalconImport::OtworzListe(const QStringList& sql, const QString& parametr,
                                                  const QStringList& numery, const QString& klucz)
{
    TZbiory z;
    try {
        TFalconZbior r = Otworz(sql, {{parametr, FalconSql::TablicaPg(numery)}});
        const int k = r.Kolumny.indexOf(klucz);
        if (k < 0)
            throw QzError("Pole '" + klucz + "' nie istnieje", "EDatabaseError");
        // Only the added column klucz is removed, so each document's part has exactly the columns
        // of the single-document query; a real column used as key (numer for corrected documents)
        // stays.
        const bool dodany = klucz == QLatin1String("klucz");
        z.kolumny = r.Kolumny;
        if (dodany)
            z.kolumny.removeAt(k);
        for (QVariantList& w : r.Wiersze) {
            const QVariant v = w.value(k);
            const QString numer = v.isNull() ? QString() : v.toString().trimmed();
            if (dodany)
                w.removeAt(k);
            z.wiersze[numer] << std::move(w);
        }
    } catch (const QzError& e) {
        z.blad = e.Message();
    }
    return z;
}

// Works out, per document, what jpk_sql would give from the rows jpk_sql2 already returned: goods
// with a non-empty code id, each (id, dicid, jpk) triple once, stably sorted by the texts of id,
// then dicid, then jpk. A document with no codes gets no entry, so Dla returns it an empty set.
TFalconImport::TZbiory TFalconImport::KodyTowarow(const TZbiory& towary)
{
    TZbiory z;
    z.blad = towary.blad;
    z.kolumny = {QStringLiteral("jpk_id"), QStringLiteral("dicid"), QStringLiteral("jpk")};
    const qsizetype id = towary.kolumny.indexOf(z.kolumny[0]);
    const qsizetype dic = towary.kolumny.indexOf(z.kolumny[1]);
    const qsizetype jpk = towary.kolumny.indexOf(z.kolumny[2]);
    // An earlier error of the goods' query is kept as it is; missing columns are reported only
    // when there is no earlier error.
    if (z.blad.isEmpty() && (id < 0 || dic < 0 || jpk < 0))
        z.blad = QStringLiteral("Błąd odczytu z bazy Falcon: brak kolumn kodów JPK");
    if (!z.blad.isEmpty())
        return z;
    for (auto it = towary.wiersze.cbegin(); it != towary.wiersze.cend(); ++it) {
        // As the codes' query: goods with a code (its id not empty), each
        // code once, ordered by the code's id so that one id's rows follow
        // each other.
        QList<QVariantList> kody;
        for (const QVariantList& w : it.value()) {
            const QVariant v = w.value(id);
            if (v.isNull() || v.toString().trimmed().isEmpty())
                continue;
            QVariantList kod{v, w.value(dic), w.value(jpk)};
            if (!kody.contains(kod))
                kody << std::move(kod);
        }
        std::stable_sort(kody.begin(), kody.end(), [](const QVariantList& a, const QVariantList& b) {
            for (int i = 0; i < 3; ++i) {
                const int c = QString::compare(a[i].toString(), b[i].toString());
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
        if (!kody.isEmpty())
            z.wiersze.insert(it.key(), kody);
    }
    return z;
}

// Covers rows from wiersz up to kOkno further, stopping at the list's end. okno_.tylkoJpk records
// the setting the goods' query used, so Zawiera can refuse a window made with another one.
void TFalconImport::WczytajOkno(int wiersz)
{
    // The lines, codes, contractors and corrected documents of the next
    // documents of the list by one query each (a round trip to the server per
    // document and question was half the run's time). A document's rows are
    // the same the query over that document alone gives, in the same order.
    okno_ = TOkno();
    okno_.od = wiersz;
    okno_.doWiersza = std::min<int>(wiersz + kOkno, aq1.Liczba());
    okno_.tylkoJpk = TylkoJpk;
    struct TPowrot {
        TFalconZbior& z;
        int pozycja;
        ~TPowrot() { z.Pozycja = pozycja; }
    } powrot{aq1, aq1.Pozycja};
    QStringList wz, zw, wszystkie, kontrahenci, korekty;
    for (aq1.Pozycja = okno_.od; aq1.Pozycja < okno_.doWiersza; ++aq1.Pozycja) {
        const QString numer = aq1.Tekst("numer").trimmed();
        // Rows without a number are left out; UstawBiezacy reads those with their own queries.
        if (numer.isEmpty())
            continue;
        const bool sprzedaz = aq1.Tekst("typ").trimmed().toUpper() == "WZ";
        (sprzedaz ? wz : zw) << numer;
        wszystkie << numer;
        const QString knt = aq1.Tekst("knt_id");
        // Only contractors not cached already and not yet listed in this window are asked for.
        if (!knt.trimmed().isEmpty() && !kontrahenci_.contains(knt) && !kontrahenci.contains(knt))
            kontrahenci << knt;
        const QString doF = aq1.Tekst("do_f").trimmed();
        // Only returns with a corrected document name one, and only those are read as corrections.
        if (!sprzedaz && !doF.isEmpty())
            korekty << doF;
    }
    aq1.Pozycja = powrot.pozycja;
    wszystkie.removeDuplicates();
    wz.removeDuplicates();
    zw.removeDuplicates();
    korekty.removeDuplicates();
    if (!wz.isEmpty())
        okno_.wz = OtworzListe(FalconSql::poz_sql(true), "fak_numery", wz);
    if (!zw.isEmpty())
        okno_.zw = OtworzListe(FalconSql::zw_sql(true), "fak_numery", zw);
    if (!wszystkie.isEmpty()) {
        QStringList s6 = FalconSql::jpk_sql2(true);
        if (okno_.tylkoJpk)
            s6 << " and trim(cast( towar.jpk_gtu_dic_id as varchar))<>''";
        okno_.jpk2 = OtworzListe(s6, "fak_numery", wszystkie);
        // The codes' query asks the same rows again (a round trip and a scan
        // of the lines per read-ahead): its answer is taken from these.
        okno_.jpk = KodyTowarow(okno_.jpk2);
    }
    if (!korekty.isEmpty()) {
        QStringList sql = FalconSql::fa_sql();
        for (QString& l : sql)
            l.replace("%CONDITION%", " and fak.numer = any(:dok_numery) ");
        okno_.korekty = OtworzListe(sql, "dok_numery", korekty, "numer");
    }
    if (!kontrahenci.isEmpty()) {
        // A contractor the query does not give is none (as its own query
        // would say); after a failed query each is asked for alone.
        const TZbiory k = OtworzListe(FalconSql::knt_sql(true), "knt_ids", kontrahenci);
        // After a failed query nothing is cached, so UstawBiezacy asks for each contractor alone.
        // A contractor missing from the answer is cached as an empty set.
        if (k.blad.isEmpty())
            for (const QString& knt : kontrahenci)
                kontrahenci_.insert(knt, k.Dla(knt.trimmed()));
    }
}

// Reloads the document list and drops the window and both caches, since they describe the previous
// list. The date must be in yyyy-MM-dd form; an invalid date is logged and returns false without a
// query. Filters go in as bound parameters and are added to the condition in place of the
// placeholder. The first row is then made current, which loads the first window.
bool TFalconImport::Odswiez(const QString& edata, const QString& enumer)
{
    aq1.Zamknij();
    okno_ = TOkno();
    kontrahenci_.clear();
    kodyJpk_.clear();
    QString warunek;
    QHash<QString, QVariant> p;
    if (!edata.isEmpty()) {
        const QDate d = QDate::fromString(edata.trimmed(), "yyyy-MM-dd");
        if (!d.isValid()) {
            WriteLog("Nieprawidłowa data do importu: \"" + edata + "\" (oczekiwana postać DD.MM.RRRR).");
            return false;
        }
        warunek += " and fak.data=:dok_data ";
        p.insert("dok_data", d);
    }
    if (!enumer.isEmpty()) {
        warunek += " and fak.numer=:dok_numer ";
        p.insert("dok_numer", enumer);
    }
    QStringList sql = FalconSql::fa_sql();
    for (QString& l : sql)
        l.replace("%CONDITION%", warunek);
    aq1 = Otworz(sql, p);
    WriteLog("Liczba elementów do importu:" + QString::number(aq1.Liczba()));
    UstawBiezacy(0);
    return true;
}

// Makes a row current: each per-document set is closed first, so nothing of the previous row
// survives if this row does not reopen it. Past the end it only notifies. A row with a number
// takes its data from the window, reloading the window when the row lies outside it or the JPK
// setting changed; a row without a number runs single queries.
void TFalconImport::UstawBiezacy(int wiersz)
{
    aq1.Pozycja = wiersz;
    aq2.Zamknij();
    aq3.Zamknij();
    // Closed unless this row reopens it: a return without its sale must not
    // show (or take) the sale of the row before.
    aq4.Zamknij();
    aq6.Zamknij();
    if (aq1.Eof()) {
        if (OnBiezacy)
            OnBiezacy(wiersz);
        return;
    }
    const QString typ = aq1.Tekst("typ").trimmed().toUpper();
    const QVariant numer = aq1.Wartosc("numer");
    const QString numerTekst = aq1.Tekst("numer").trimmed();
    if (!numerTekst.isEmpty() && !okno_.Zawiera(wiersz, TylkoJpk))
        WczytajOkno(wiersz);
    if (numerTekst.isEmpty())
        aq2 = Otworz(typ == "WZ" ? FalconSql::poz_sql() : FalconSql::zw_sql(), {{"fak_numer", numer}});
    else
        aq2 = (typ == "WZ" ? okno_.wz : okno_.zw).Dla(numerTekst);
    // A contractor is read once per run: documents of one customer follow
    // each other, and the list was read at one moment anyway.
    const QString knt = aq1.Tekst("knt_id");
    // Found or not, the answer is cached, an empty one included, so each contractor is asked once
    // per list.
    if (auto k = kontrahenci_.constFind(knt); k != kontrahenci_.cend()) {
        aq3 = *k;
    } else {
        aq3 = Otworz(FalconSql::knt_sql(), {{"knt_id", aq1.Wartosc("knt_id")}});
        kontrahenci_.insert(knt, aq3);
    }
    const QString doF = aq1.Tekst("do_f").trimmed();
    // Only a return that names a corrected document gets aq4; otherwise aq4 stays closed.
    if (typ != "WZ" && !doF.isEmpty()) {
        WriteLog("prv:" + doF);
        if (numerTekst.isEmpty()) {
            QStringList sql = FalconSql::fa_sql();
            for (QString& l : sql)
                l.replace("%CONDITION%", " and fak.numer=:dok_numer ");
            aq4 = Otworz(sql, {{"dok_numer", aq1.Wartosc("do_f")}});
        } else {
            aq4 = okno_.korekty.Dla(doF);
        }
    }
    if (numerTekst.isEmpty()) {
        QStringList s6 = FalconSql::jpk_sql2();
        if (TylkoJpk)
            s6 << " and trim(cast( towar.jpk_gtu_dic_id as varchar))<>''";
        aq6 = Otworz(s6, {{"fak_numer", numer}});
    } else {
        aq6 = okno_.jpk2.Dla(numerTekst);
    }
    if (OnBiezacy)
        OnBiezacy(wiersz);
}

// With automat it imports from the current row to the end of the list; without it, only the
// current document. Progress counts documents when automatic and the current document's lines
// (ilpoz) otherwise. The JPK code cache is cleared so codes are read as they are at this run's
// start.
void TFalconImport::ImportujVatClick(bool automat)
{
    if (aq1.Eof())
        return;
    TakeLoginFromContext();
    kodyJpk_.clear();  // the codes as they are at this run's start
    automat_ = automat;
    STOPFLAGA = 0;
    // The documents of the Falcon database are told apart by their identity
    // in the register (no file to register as a whole).
    NowyPrzebieg();
    Odnowa().Reset();
    OdnowSesje();
    const int max = automat ? aq1.Liczba() : aq1.Wartosc("ilpoz").toInt();
    Progress(0, max);
    if (automat)
        WriteLog("Uruchomiono import wielokrotny.");
    int zrobione = 0;
    // The JPK_V7 codes are written by one query on this thread's connection
    // to the company for the whole run (its statements prepared once).
    firma_ = std::make_unique<PrivateQuery>(ConnStrFirmy);
    // The guard frees the company query when the run leaves by any path, a thrown error included.
    struct TKoniec {
        std::unique_ptr<PrivateQuery>& q;
        ~TKoniec() { q.reset(); }
    } koniec{firma_};
    // What the pass saved is committed when it ends, also when stopped or failed.
    PrzebiegWPaczce([&] {
        // Each pass applies the renewal rule and lets the interface work before checking the stop
        // flag, so a stop takes effect before the next document.
        for (;;) {
            OdnowWgReguly(0);
            Pump();
            if (STOPFLAGA == 1) {
                WriteLog(VatLog::Przerwano());
                Rozliczenie.Przerwano();
                return;
            }
            Rozliczenie.Przeczytano();
            // WierszDokumentu is the current row counted from 1.
            WierszDokumentu = aq1.Pozycja + 1;
            ImportujDokument();
            ++zrobione;
            // Moving on before the end check means aq1.Eof() is true once the last document is
            // done.
            UstawBiezacy(aq1.Pozycja + 1);
            if (automat)
                Progress(zrobione, max);
            if (!automat || aq1.Eof()) {
                Progress(max, max);
                WriteLog(VatLog::Zakonczono());
                return;
            }
        }
    });
}

namespace {

// Converts an amount to ten-thousandths, rounding half away from zero: 12.345 gives 123450.
TCurrency Waluta4(double v)
{
    return static_cast<TCurrency>(std::llround(v * 10000.0));
}

// A whole number of a field (0 and a log line for anything else).
int CalkowitaPola(const TFalconZbior& z, QAnyStringView pole, const char* nazwa, TVatImportEngine& e)
{
    try {
        const QVariant v = z.Wartosc(pole);
        if (v.isNull())
            return 0;
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? 1 : 0;
        if (v.typeId() == QMetaType::Int)
            return v.toInt();
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw QzError("'" + v.toString() + "' nie jest liczbą całkowitą", "EConvertError");
        return n;
    } catch (const QzError& ex) {
        e.WriteLog(u"Błąd w polu " % QLatin1StringView(nazwa) % u" !!! [" % ex.Message() % u']');
        return 0;
    }
}

}  // namespace

// The key joins kind and code, so one code text of two kinds is cached twice. A code not found
// (negative id) is not cached and is looked up again on its next use.
int TFalconImport::KodJpkV7(const QString& kod, int rodzaj)
{
    // The company's JPK_V7 codes do not change during a run: each is looked
    // up once (every document names the same few).
    const QString klucz = QString::number(rodzaj) + "|" + kod;
    if (auto it = kodyJpk_.constFind(klucz); it != kodyJpk_.cend())
        return *it;
    const int id = SzukajKoduJpkV7(ConnStrFirmy, kod, rodzaj);
    if (id >= 0)
        kodyJpk_.insert(klucz, id);
    return id;
}

void TFalconImport::ImportujDokument()
{
    // trn_numer/dop is the entry's document number; it is used in logs, in the duplicate check and
    // in error reports.
    const QString numerDok = aq1.Tekst("trn_numer").trimmed() + "/" + aq1.Tekst("dop").trimmed();
    std::shared_ptr<erp::BusinessObject> oVat;
    try {
        // 1-2. The contractor.
        const QString kntId = aq3.Tekst("knt_id").trimmed();
        const QString nipKraj = aq3.Tekst("nip_kraj").trimmed().toUpper();
        const bool ue = aq3.Wartosc("ue").toBool();
        QString nip = aq3.Tekst("nip").trimmed();
        nip.remove('-').remove(' ');
        WriteLog(u"id:\"" % kntId % u"\"" % u"/nipkraj:\"" % nipKraj % u"\"" % u"/ue:\"" % (ue ? "True" : "False") % u"\"" %
                 u"/nip\"" % nip % u"\"" % u"/nazwa:\"" % aq3.Tekst("nazwa").trimmed() % u"\"");
        QString kod;
        auto znaleziono = [&](const char* jak) {
            kod = DM->AQ.AsString("Knt_Kod");
            WriteLog(u"Znaleziono kontrahenta w Optimie (Kod:\"" % kod % u"\",Ean:\"" % DM->AQ.AsString("Knt_Ean") %
                     u"\",nip:\"" % DM->AQ.AsString("Knt_NipPelny") % u"\",Export:\"" %
                     DM->AQ.AsString("Knt_Export") % u"\", ) po " % jak);
        };
        // The shared rule: the EAN first, then the tax id. A party refused
        // (held only by an inactive contractor, a code another holds, a
        // contractor that could not be saved) refuses the document once its
        // identity says it is not booked already.
        QString odmowaPodmiotu;
        // The search uses the tax id with the Falcon contractor id as EAN; SzukajPodmiotuImportu
        // decides the order.
        TDanePodmiotu strona = TDanePodmiotu::PoNip(nip);
        strona.Ean = kntId;
        if (const TPodmiotImportu p = SzukajPodmiotuImportu(DM->AQ, strona); p.Znaleziony()) {
            // The found row is opened in DM->AQ so that znaleziono can read its code.
            DM->AQ.OpenRowById("CDN.Kontrahenci", "Knt_KntId", p.Id);
            znaleziono(p.Klucz == QLatin1String("EAN") ? "EANie" : "NIPie");
        } else if (p.Odmowiony()) {
            odmowaPodmiotu = p.Odmowa;
        } else {
            WriteLog(u"  Brak w Optimie kontrahenta o numerze EAN: \"" % kntId % u"\" (NIP: " % nip % u")");
            WriteLog(u"  Brak w Optimie kontrahenta o numerze NIP: \"" % nip % u"\" (ean: " % kntId % u")");
            // A new contractor is made with code EAN plus the Falcon id, once nothing blocks that
            // code or tax id; a block or a failed add becomes a refusal.
            if (const QString przeszkoda = PrzeszkodaNowegoKontrahenta(DM->AQ, "EAN" + kntId, nip); !przeszkoda.isEmpty())
                odmowaPodmiotu = przeszkoda;
            else if (!::DodajKnt(erp::ToVariant(Kontrahenci), "EAN" + kntId, aq3.Tekst("nazwa").trimmed(), nip,
                                 nipKraj, aq3.Tekst("ulica").trimmed(), QString(), QString(),
                                 aq3.Tekst("kodp").trimmed(), aq3.Tekst("miasto").trimmed(),
                                 aq3.Tekst("tel").trimmed(), QString(), aq3.Tekst("email").trimmed(), ue, kntId))
                odmowaPodmiotu = "nie udało się dodać kontrahenta " + OpisKontrahenta("EAN" + kntId, nip) +
                                 " - dokument odrzucono";
            else {
                WriteLog(u"  Dodano kontrahenta  (nip: " % nip % u" kod: EAN" % kntId % u")");
                kod = "EAN" + kntId;
            }
        }
        // The refusal is only logged here and thrown after the duplicate check, so a document
        // already booked is passed over quietly instead of failing.
        if (!odmowaPodmiotu.isEmpty())
            WriteLog("  " + odmowaPodmiotu);

        // 3-4. Header values and the currency mark.
        const QString typ = aq1.Tekst("typ").trimmed().toUpper();
        const QDate data = aq1.Wartosc("data").toDate();
        // The issue date is the entry's own: a document without one is
        // refused by the column's name, never booked undated.
        if (!data.isValid())
            throw QzError("Błąd: pole data jest puste - dokument odrzucono.", "EConvertError");
        QDate dataO = aq1.Wartosc("data_o").toDate();
        if (aq1.Wartosc("data_o").isNull()) {
            // A document without an operation date uses its issue date as the operation date.
            dataO = data;
            WriteLog(QStringLiteral("Pusta data operacji - przyjmuję datę wystawienia jako datę operacji."));
        }
        const TZnakWaluty w = CzytajExp(aq1.Tekst("exp"));
        if (!w.Waluta.isEmpty()) {
            if (w.KursPoprawny)
                WriteLog(u"Konwersja(\"" % aq1.Tekst("exp") % u"\"," % w.Waluta % u"," % w.KursTekst %
                         u"): " % ShortNumber(w.Kurs));
            else {
                WriteLog(u"Błąd konwersji kursu/i/lub waluty (\"" % aq1.Tekst("exp") % u"\"," % w.Waluta % u"," %
                         w.KursTekst % u"): " % w.Blad);
                // A rate carried over from another document would price this one wrongly.
                throw QzError("Dokument w walucie " + w.Waluta + " bez poprawnego kursu", "EConvertError");
            }
        }

        // 5-6. The entry, its register and category row.
        oVat = RejestryVat->AddNew();
        WriteLog(QStringLiteral("oVat"));
        if (w.Netto)
            oVat->Set("TrybNettoVAT", 1);
        const bool kraj = nipKraj.isEmpty() || nipKraj == "PL";
        // Register row: 0-2 for a sale, 3-5 for a return, each as domestic (no country or PL), EU,
        // or other foreign. A return from a DE contractor marked EU gives 3 + 1 = 4, so
        // Rejestry[4] is used, and the error text names register 5.
        const int wiersz = (typ == "WZ" ? 0 : 3) + (kraj ? 0 : ue ? 1 : 2);
        const QString rejestr = Rejestry[wiersz];
        if (rejestr.trimmed().isEmpty())
            throw QzError("Nie wybrano rejestru VAT nr " + QString::number(wiersz + 1) +
                              " w konfiguracji - dokument nie został zaimportowany.",
                          "EVatImportError");
        oVat->Set("Rejestr", rejestr);
        oVat->Set("Typ", TypRejestru);
        WriteLog(u"      Rejestr: \"" % rejestr % u"\", typ" % u" = \"" % oVat->Get("Typ").toString() % u"\"");

        // 7-8. Correction and dates.
        if (typ != "WZ") {
            // An empty text when the corrected document was not found or the return names none.
            const QString korektaDo = aq4.Otwarty && !aq4.Pusty()
                                          ? aq4.Tekst("trn_numer").trimmed() + "/" + aq4.Tekst("dop").trimmed()
                                          : QString();
            WriteLog(u"      Dokument typu korekta do:\"" % korektaDo % u"\"");
            oVat->Set("Korekta", 1);
            oVat->Set("KorektaDo", korektaDo);
        }
        oVat->Set("DataWys", data);
        WriteLog(u"      strDATA_WYSTAWIENIA = \"" % TekstDaty(data) % u"\"");
        oVat->Set("DataOpe", dataO);
        WriteLog(u"      strDATA_SPRZEDAZY = \"" % TekstDaty(dataO) % u"\"");
        oVat->Set("DataZap", data);

        // 9. The contractor, and its export kind.
        std::shared_ptr<erp::BusinessObject> podmiot = PodmiotPoKodzie(kod);
        oVat->Set("Podmiot", erp::ToVariant(podmiot));
        oVat->Set("Export", podmiot->Get("Export").toInt());

        // 10. Currency.
        if (!w.Waluta.isEmpty()) {
            // The same currency, rate (KursL at a multiplier of 1) and rate type are set for the
            // entry and for its VAT. A failure is only logged, and the entry goes on without the
            // currency data.
            try {
                auto waluty = Sesja->CreateObject("CDN.waluty");
                auto typy = Sesja->CreateObject("CDN.TypyKursowWalut");
                const auto wal = waluty->ItemWhere({{"WNa_Symbol", w.Waluta}});
                const auto typKursu = typy->ItemWhere({{"WKu_Symbol", QStringLiteral("<-->")}});
                oVat->Set("Waluta", erp::ToVariant(wal));
                oVat->Set("WalutaDoVAT", erp::ToVariant(wal));
                oVat->Set("TypKursuWaluty", erp::ToVariant(typKursu));
                oVat->Set("DataKur", data);
                oVat->Set("KursL", w.Kurs);
                oVat->Set("KursM", 1);
                oVat->Set("DataKurDoVAT", data);
                oVat->Set("TypKursuWalutyDoVAT", erp::ToVariant(typKursu));
                oVat->Set("KursLDoVAT", w.Kurs);
                oVat->Set("KursMDoVAT", 1);
            } catch (const QzError& e) {
                WriteLog(u"Błąd przypisywania waluty lub kursu:" % e.Message());
            }
        }

        // 11-13. Number, payment form, due date.
        oVat->Set("Dokument", numerDok);
        QString platnosc = aq1.Tekst("f_plat").trimmed();
        if (platnosc.isEmpty())
            platnosc = "<BRAK>";
        oVat->Set("FormaPlatnosci", erp::ToVariant(FormaPlatnosci(platnosc, Mapa)));
        const QString termin = aq1.Tekst("termin_plat").trimmed();
        // The term is a number of days counted from the operation date: 14 gives the operation
        // date plus 14 days.
        if (!termin.isEmpty()) {
            bool dniOk = false;
            const int dni = termin.toInt(&dniOk);
            // A term that is no number of days is no due date on the issue day.
            if (!dniOk)
                throw QzError("Błąd: nieprawidłowy termin płatności \"" + termin + "\"", "EVatImportError");
            const QDate t = dataO.addDays(dni);
            oVat->Set("Termin", t);
            WriteLog(u"      strTERMIN. = \"" % termin % u"\", oVat.Termin=" % TekstDaty(t));
        }
        WriteLog(u"      Kw.Netto Dokumentu: \"" % aq1.Tekst("netto") % u"\"");
        oVat->Set("ImportAppID", "qzptx");
        if (w.Netto)
            oVat->Set("TrybNettoVAT", 1);
        WriteLog(QStringLiteral("     Pozycje:"));

        // 15. The elements, one per line group.
        if (aq2.Pusty())
            throw QzError("Dokument nie ma pozycji", "EVatImportError");
        const QVariant elementy = oVat->Get("Elementy");
        auto kategorie = Sesja->CreateObject("CDN.Kategorie");
        int grupy = 0;
        TCurrency sumaNetto = 0;  // the lines' net in the entry's currency, for the gross check
        for (aq2.Pozycja = 0; !aq2.Eof(); ++aq2.Pozycja) {
            Pump();
            QString stawkaTekst = aq2.Tekst("stawka_vat").trimmed();
            QString status = "opodatkowana";
            // Rate -2 becomes rate 0 with the status nie podlega.
            if (stawkaTekst == "-2" || stawkaTekst == "-2.00") {
                stawkaTekst = "0";
                status = "nie podlega";
            }
            QString rodzaj = "towary";
            const QVariant el = erp::CallMethod(elementy, "AddNew");
            const QString klasa = aq2.Tekst("typ").trimmed().toUpper();
            const int tr = CalkowitaPola(aq2, "tr", "tr", *this);
            const int produkcja = CalkowitaPola(aq2, "produkcja", "produkcja", *this);
            const int odpady = CalkowitaPola(aq2, "odpady", "odpady", *this);
            const bool strefa = aq2.Wartosc("is_rozl_strefa_eko").toBool();
            // The grid row follows the register row, and the eco-zone flag selects which grid.
            const auto& siatka = strefa ? KategorieStrefa[wiersz] : Kategorie[wiersz];
            QString kat;
            // Services take column 3 when tr is 1 and column 1 otherwise. Goods take column 0, or
            // column 2 for production, and column 4 for waste, which wins over production.
            if (klasa == "U") {
                rodzaj = "usługi";
                kat = tr == 1 ? siatka[3] : siatka[1];
            } else if (klasa == "T") {
                kat = siatka[0];
                if (produkcja == 1)
                    kat = siatka[2];
                if (odpady == 1)
                    kat = siatka[4];
            } else {
                // No column of the grids belongs to such goods.
                WriteLog(u"   Nieznana klasa towaru \"" % klasa % u"\" - pozycja bez kategorii");
            }
            const TRodzajIFlaga rf = UstawRodzajIFlageVat(rodzaj, status, [this](const QString& l) { WriteLog(l); });
            if (rf.RodzajZakupu)
                erp::SetProperty(el, "RodzajZakupu", rf.RodzajZakupu);
            const int typEl = erp::GetProperty(el, "Typ").toInt();
            if (!kat.isEmpty()) {
                try {
                    // The category is set only when SzukajKategorii finds it for the element's
                    // type; a lookup error leaves the element without one and is only logged.
                    if (SzukajKategorii(DM->AQ, kat, typEl))
                        erp::SetProperty(el, "Kategoria",
                                         erp::ToVariant(kategorie->ItemWhere({{"Kat_KodSzczegol", kat}})));
                    else
                        WriteLog(u"   Nie znaleziono w systemie kategorii \"" % kat % u"\" typ=" %
                                 QString::number(typEl));
                } catch (const QzError& e) {
                    WriteLog(u"   Nie udało się przypisać kategorii pozycji: \"" % kat % u"\" typ=" %
                             QString::number(typEl) % u" err:\"" % e.Message() % u"\"");
                }
            }
            // A rate text that is no rate fails the document, not 0 %; a
            // rate written as a word ("zw", "np") carries its own status.
            const TStawkaIFlaga sf = CzytajStawkeVat(stawkaTekst);
            const double stawka = sf.Stawka;
            erp::SetProperty(el, "Stawka", stawka);
            // The rate's own flag is used unless it is 2; then the flag worked out from kind and
            // status applies.
            erp::SetProperty(el, "Flaga", sf.Flaga != 2 ? sf.Flaga : rf.Flaga);
            const TCurrency netSys = KwotaPola(QStringLiteral("wart_net"), aq2.Tekst("wart_net"));
            const TCurrency vatSys = KwotaPola(QStringLiteral("wart_vat"), aq2.Tekst("wart_vat"));
            TCurrency net = netSys, vat = vatSys;
            if (!w.Waluta.isEmpty() && w.Netto) {
                // The register holds whole grosze: an amount worked out at
                // the rate is rounded to the grosz, half away from zero (the
                // header's totals then put the rounding on the first line).
                auto grosze = [](double v) { return static_cast<TCurrency>(std::llround(v * 100.0)) * 100; };
                // In net mode the Falcon amounts are PLN and are divided by the rate into the
                // currency: 430.00 PLN at 4.3 gives 100.00, held as 1000000.
                net = grosze(double(netSys) / 10000.0 / w.Kurs);
                vat = grosze(double(vatSys) / 10000.0 / w.Kurs);
            }
            // Without the net mode a foreign document's lines are in its
            // currency: the element takes its PLN amounts at the entry's rate
            // itself, as for every other entry in a currency. Written here
            // they would be the currency amounts stored as PLN.
            const bool walutaBezNetto = !w.Waluta.isEmpty() && !w.Netto;
            if (!walutaBezNetto)
                erp::SetProperty(el, "NettoSys", KwotaErp(netSys));
            erp::SetProperty(el, "Netto", KwotaErp(net));
            // The sum uses the net as the element stores it after rounding, for the first-line
            // correction below.
            sumaNetto += Waluta4(erp::GetProperty(el, "Netto").toDouble());
            if (!walutaBezNetto)
                erp::SetProperty(el, "VATSys", KwotaErp(vatSys));
            erp::SetProperty(el, "VAT", KwotaErp(vat));
            WriteLog(u"    Dodano Element:  STAWKA_VAT = \"" % stawkaTekst % u"\"," % u"  STATUS_VAT = \"" % status %
                     u"\", " % u"  Kat:\"" % kat % u"\" [" % klasa % u"," % QString::number(tr) % u"," %
                     QString::number(produkcja) % u"," % QString::number(odpady) % u"," % (strefa ? u"-1" : u"0") %
                     u"]," % u" Kw.Netto Pozycji: \"" % aq2.Tekst("wart_net") % u"\"" % u" NETTO = \"" %
                     ShortNumber(double(net) / 10000.0) % u"\"" % u" VAT = \"" %
                     ShortNumber(erp::GetProperty(el, "VAT").toDouble()) % u"\" ");
            ++grupy;
            if (!automat_)
                Progress(grupy, aq1.Wartosc("ilpoz").toInt());
        }
        if (w.Netto)
            oVat->Set("TrybNettoVAT", 1);

        // 17. The gross against Falcon's.
        const QString poleNetto = w.Netto ? QStringLiteral("wal_netto") : QStringLiteral("netto");
        const QString poleVat = w.Netto ? QStringLiteral("wal_vat") : QStringLiteral("vat");
        const TCurrency oczekiwaneNetto = KwotaPola(poleNetto, aq1.Tekst(poleNetto));
        const TCurrency oczekiwane = oczekiwaneNetto + KwotaPola(poleVat, aq1.Tekst(poleVat));
        const TCurrency optima = Waluta4(oVat->Get("RazemBruttoWal").toDouble());
        const TCurrency roznica = oczekiwane - optima;
        if (std::llabs(roznica) >= 100) {
            const QString tekst = "Uwaga: różnica kwoty BruttoWal: " + TekstKwotyMinDwaMiejsca(roznica);
            const QString oba =
                " Falcon:" + TekstKwotyMinDwaMiejsca(oczekiwane) + " Optima:" + TekstKwotyMinDwaMiejsca(optima);
            // Rounding of the line groups moves into the first line; more
            // than that means the amounts themselves disagree.
            if (std::llabs(roznica) > 100LL * grupy)
                throw QzError("Różnica kwoty brutto większa niż zaokrąglenia pozycji:" + oba, "EVatImportError");
            oVat->Set("KategoriaOpis", tekst);
            WriteLog(tekst % oba);
            // The first line takes the rounding of the net and of the VAT
            // each where Falcon's header has it, so that its gross stays its
            // net plus its VAT (a gross raised alone is a line the ERP never
            // holds); in PLN its system amounts follow.
            const TCurrency roznicaNetto = oczekiwaneNetto - sumaNetto;
            const TCurrency roznicaVat = roznica - roznicaNetto;
            const QVariant pierwszy = erp::CallMethod(elementy, "Item", {0});
            auto dodaj = [&](const char* pole, TCurrency o) {
                if (o != 0)
                    erp::SetProperty(pierwszy, pole,
                                     KwotaErp(Waluta4(erp::GetProperty(pierwszy, pole).toDouble()) + o));
            };
            dodaj("Netto", roznicaNetto);
            dodaj("VAT", roznicaVat);
            // The system amounts follow only in PLN documents; in a currency the element works
            // them out from the rate.
            if (w.Waluta.isEmpty()) {
                dodaj("NettoSys", roznicaNetto);
                dodaj("VATSys", roznicaVat);
            }
        }
        if (aq1.Wartosc("is_split_payment").toBool()) {
            oVat->Set("SplitPay", 1);
            WriteLog(QStringLiteral("  Zastosowano SplitPayment"));
        }

        // A document booked before (an earlier run, another workstation) is
        // passed over by its identity, checked in the batch its insert uses.
        // A contractor that could not be made leaves the entry on the one
        // without data: it keeps the tax id Falcon names.
        QString nipDok = podmiot->Get("NipE").toString();
        if (NormalizujNip(nipDok).isEmpty())
            nipDok = nip;
        // The identity is register, tax id, number, issue date and gross. A match takes the
        // unsaved entry out of the session and returns without an error.
        if (JuzZaimportowany({rejestr, nipDok, numerDok, data,
                              oVat->Get("RazemBrutto").toDouble()})) {
            Sesja->RemoveObject(oVat);
            return;
        }
        if (!odmowaPodmiotu.isEmpty())
            throw QzError(odmowaPodmiotu, "EVatImportError");
        // 19. Saved: from here on the entry stays, whatever the codes do.
        ZapiszDokument(oVat);
        WriteLog(u"    Importowano zapis: " % oVat->Get("NumerPelny").toString());
        // The saved entry's id is what the JPK_V7 code rows are attached to.
        const int vanId = int(oVat->ID());

        // For split payment the MPP procedure is removed from the entry's codes after saving; a
        // code that is missing or a removal that fails only leaves the log line out.
        if (oVat->Get("SplitPay").toInt() == 1) {
            WriteLog(QStringLiteral("    Usuwam procedurę MPP z JPKV7"));
            const int mpp = KodJpkV7("MPP", 2);
            if (mpp >= 0 && UsunKodJpkV7Dok(firma_->q, vanId, 2, mpp, 0))
                WriteLog(QStringLiteral("    Usunięto procedurę MPP z JPKV7"));
        }
        // A positive number becomes a GTU code of kind 1 with two digits ("7" gives GTU_07). Any
        // other non-empty text that is not 0 is taken as a procedure code of kind 2, and empty or
        // 0 is passed over. A code unknown to the company is only logged.
        auto dodajKod = [&](const QString& jpk, bool knt) {
            bool ok = false;
            const int n = jpk.trimmed().toInt(&ok);
            if (ok && n > 0) {
                const QString code = "GTU_" + QString::number(n).rightJustified(2, '0');
                WriteLog((knt ? u"    Dodaję GTU JPKV7(knt): \"" : u"    Dodaję GTU JPKV7: \"") % code % u'"');
                const int id = KodJpkV7(code, 1);
                if (id < 0)
                    WriteLog(u"    Brak w Optimie kodu JPKV7 \"" % code % u"\"");
                else if (DodajKodJpkV7Dok(firma_->q, vanId, 2, id, 0))
                    WriteLog(knt ? QStringLiteral("    GTU JPKV7(knt) dodano!") : QStringLiteral("    GTU JPKV7 dodano!"));
            } else if (!jpk.trimmed().isEmpty() && !(ok && n == 0)) {
                WriteLog(u"    Dodaję procedurę JPKV7: \"" % jpk % u"\"");
                const int id = KodJpkV7(jpk, 2);
                if (id < 0)
                    WriteLog(u"    Brak w Optimie kodu JPKV7 \"" % jpk % u"\"");
                else if (DodajKodJpkV7Dok(firma_->q, vanId, 2, id, 0))
                    WriteLog(QStringLiteral("    Procedurę JPKV7 dodano!"));
            }
        };
        // 21. The goods' codes.
        WriteLog(QStringLiteral("     Atrybuty JPK:"));
        // The entry is already saved, so errors in the codes are logged and never refuse the
        // document.
        try {
            const QString numer = aq1.Tekst("numer").trimmed();
            if (numer.isEmpty()) {
                aq5 = Otworz(FalconSql::jpk_sql(), {{"fak_numer", aq1.Wartosc("numer")}});
            } else {
                // The window is reloaded only when it no longer covers the current row or was made
                // with another JPK setting.
                if (!okno_.Zawiera(aq1.Pozycja, okno_.tylkoJpk))
                    WczytajOkno(aq1.Pozycja);
                aq5 = okno_.jpk.Dla(numer);
            }
            QString poprzedni = "xxx";
            // Rows are ordered by code id, so a repeated id follows its first row; only the first
            // row of each id is used.
            for (aq5.Pozycja = 0; !aq5.Eof(); ++aq5.Pozycja) {
                const QString id = aq5.Tekst("jpk_id");
                if (id == poprzedni)
                    continue;
                poprzedni = id;
                WriteLog(u"    raw: \"" % id % u"\"/\"" % aq5.Tekst("dicid") % u"\"/\"" % aq5.Tekst("jpk") % u"\"");
                dodajKod(aq5.Tekst("jpk").trimmed(), false);
            }
        } catch (const QzError& e) {
            WriteLog(u"   Nie udało się przypisać kategorii JPK: \"" % e.Message());
        }
        // 22. The contractor's code.
        WriteLog(QStringLiteral("     Atrybuty JPK(knt):"));
        try {
            // The contractor's code is upper-cased and passes through the same rules as the goods'
            // codes.
            const QString jpk = aq3.Tekst("jpk").trimmed().toUpper();
            WriteLog(u"    jpk(knt): \"" % jpk % u"\"");
            dodajKod(jpk, true);
        } catch (const QzError& e) {
            WriteLog(u"   Nie udało się przypisać kategorii JPK: \"" % e.Message());
        }
    } catch (const QzError& e) {
        // Every refusal ends here with the document number and the entry; oVat is still null when
        // the error came before AddNew.
        PoBledzieDokumentu(numerDok, e.Message(), {oVat}, "  ");
    }
}
