/*
 * Keeps the settlement of one cash advance: Wczytaj reads the advance's number, payee, amount,
 * date, currency and id from an ERP object, picks its expense-list file under DataDir/xml and
 * loads it, and Przelicz totals the expenses and sets the direction and balance. Expenses can then
 * be added, changed or removed until Rozliczona reports the advance settled; ZapiszListe and
 * ZamknijListe write the list back whole. UtworzDokument adds a KB record for the balance into
 * today's open report of the advance's account, stamps its number on every expense and saves the
 * list. WypelnijSzablon and DrukujPdf fill an HTML template from this state and print it to PDF.
 * Most steps append a line to DataDir/log.txt through ZapiszLogRozliczki.
 */
#include "cash/advances/rozliczka.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/kurswaluty.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/oledecimal.h"
#include "platform/erp/session.h"
#include "core/outsidefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <cmath>

namespace {

// Rounds half away from zero to four decimals, e.g. 150.123456 gives 1501234.56, rounded to
// 1501235, so 150.1235.
double Round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// An amount as the ERP object hands it over: a number (or the OLE decimal of
// a setter), never a text that is parsed back.
double AmountOf(const QVariant& v)
{
    // The exact type id is checked so that a variant that merely converts to an OLE decimal is not
    // read as one.
    if (v.canConvert<erp::OleDecimal>() && v.typeId() == qMetaTypeId<erp::OleDecimal>())
        return erp::OleDecimalToDouble(v.value<erp::OleDecimal>());
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toDouble();
    default:
        break;
    }
    double d = 0;
    // Text is the last resort and must parse with FmtDot, e.g. "150.50" gives 150.5; anything else
    // throws EConvertError.
    if (v.typeId() == QMetaType::QString && TryStrToFloat(v.toString(), d, FmtDot))
        return d;
    throw QzError("Kwota zaliczki nie jest liczbą: \"" + v.toString() + "\"", "EConvertError");
}

// A QDate becomes midnight of that day; any other value is parsed as ISO text, giving an invalid
// QDateTime when it does not parse.
QDateTime DateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return QDateTime::fromString(v.toString(), Qt::ISODate);
}

}  // namespace

TRozliczka::TRozliczka() = default;

// Built once on the first call from FmtComma, with its separators and date and time formats
// overridden.
const TFormatSettings& TRozliczka::FmtPL()
{
    // Language 1045: decimal comma, no thousands separator in the general form.
    static const TFormatSettings fs = [] {
        TFormatSettings f = FmtComma;
        f.DecimalSeparator = u',';
        f.DateSeparator = u'.';
        f.ShortDateFormat = "dd.MM.yyyy";
        f.LongTimeFormat = "HH:mm:ss";
        return f;
    }();
    return fs;
}

QString TRozliczka::Kwota(double v)
{
    // Money as a person reads it: two decimals after a comma ("150,50", "200,00").
    return KwotaDlaOsoby(v);
}

// Fails without touching value on text that does not parse with FmtPL, is not finite or exceeds
// 1e12 in magnitude; e.g. " 150,505 " gives 150.505.
bool TRozliczka::CzytajKwote(const QString& text, double& value)
{
    double v = 0;
    if (!TryStrToFloat(text.trimmed(), v, FmtPL()) || !std::isfinite(v) || std::fabs(v) > 1e12)
        return false;
    value = Round4(v);
    return true;
}

// E.g. number "KP/12/2025" gives dataDir + "/xml/KP_12_2025.xml"; both slashes are replaced so the
// number cannot reach another folder, and "." or ".." becomes "_".
QString TRozliczka::NazwaPliku(const QString& dataDir, const QString& numer)
{
    QString n = numer;
    n.replace('/', '_');
    // The number names a file in the list folder and nothing else.
    n.replace('\\', '_');
    if (n == "." || n == "..")
        n = "_";
    return dataDir + "/xml/" + n + ".xml";
}

// The default database name, a colon and the advance id, so the same number in two companies gets
// two identities; with no DM only ":" and the id remain.
QString TRozliczka::TozsamoscZaliczki() const
{
    return (DM ? DM->AC.DefaultDatabase() : QString()) + ":" + QString::number(zal_.ID);
}

// Appends one timestamped CRLF line; when the file cannot be opened the line is dropped without an
// error.
void TRozliczka::ZapiszLogRozliczki(const QString& text)
{
    QFile f(DataDir + "/log.txt");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write((QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz ") + LogLineText(text) + "\r\n").toUtf8());
}

void TRozliczka::Wczytaj(const QVariant& dokHaMag)
{
    ZapiszLogRozliczki("btn2click1");
    TZaliczka z;
    z.NumerPelny = erp::GetProperty(dokHaMag, "NumerPelny").toString();
    z.Zaliczkobiorca = erp::GetProperty(dokHaMag, "Nazwa2").toString() + " " +
                       erp::GetProperty(dokHaMag, "Nazwa1").toString();
    // AmountOf can throw here; zal_ is only assigned after every read, so a failing read leaves
    // the previous advance in place.
    z.Kwota = Round4(AmountOf(erp::GetProperty(dokHaMag, "Kwota")));
    z.DataDok = DateOf(erp::GetProperty(dokHaMag, "DataDok"));
    z.Waluta = erp::GetProperty(erp::GetProperty(dokHaMag, "Waluta"), "Symbol").toString();
    z.ID = erp::GetProperty(dokHaMag, "ID").toLongLong();
    zal_ = z;

    ZapiszLogRozliczki("cds<>nil");
    ZapiszLogRozliczki("cds1");
    // The list and its flags are reset before the file is looked at, so a failed read leaves an
    // empty list rather than the previous advance's.
    wydatki_.clear();
    dokumentZwrotu_.clear();
    zmieniona_ = false;
    plikNieczytelny_ = false;
    plik_ = NazwaPliku(DataDir, z.NumerPelny);
    const QString folder = QFileInfo(plik_).absolutePath();
    // A folder that cannot be made is only logged; the file then counts as absent below.
    if (!QDir().mkpath(folder))
        ZapiszLogRozliczki("Nie udało się utworzyć folderu: " + folder);
    ZapiszLogRozliczki("cds2:sciezka1=" + plik_);
    ZapiszLogRozliczki("cds3");
    // The list of the number belongs to the advance it names; another advance
    // of that number (in another company or register) keeps its list in a
    // file of its own, named after its id too, and is never shown as settled
    // by another's record. A list written without a name stays the number's.
    for (int proba = 0; proba < 2; ++proba) {
        OutsideFile f(plik_);
        if (!f.exists())
            break;
        QString czyja;
        try {
            if (f.open(QIODevice::ReadOnly))
                RozliczkaPakiet::Czytaj(f.readAll(), &czyja);
        } catch (const QzError&) {
            czyja.clear();  // read again below, where its error is reported
        }
        // Stops on the second pass, on a list that names no owner, or on one owned by this
        // advance; e.g. "FV_1.xml" owned by "db:7" while loading id 9 moves plik_ to "FV_1_9.xml".
        if (proba > 0 || czyja.isEmpty() || czyja == TozsamoscZaliczki())
            break;
        ZapiszLogRozliczki("Lista " + plik_ + " należy do innej zaliczki o tym numerze (" + czyja + ")");
        plik_ = NazwaPliku(DataDir, z.NumerPelny + "_" + QString::number(z.ID));
    }
    OutsideFile f(plik_);
    // No file means an empty list and no error.
    if (f.exists()) {
        ZapiszLogRozliczki("cds4");
        try {
            if (!f.open(QIODevice::ReadOnly))
                throw QzError("Nie można otworzyć pliku " + plik_ + ": " + f.errorString(), "EFOpenError");
            wydatki_ = RozliczkaPakiet::Czytaj(f.readAll());
            ZapiszLogRozliczki("cds5");
            // The first expense's nrdok is taken as the settling document, since UtworzDokument
            // stamps the same number on every expense.
            if (!wydatki_.isEmpty() && !wydatki_.first().nrdok.isEmpty()) {
                dokumentZwrotu_ = wydatki_.first().nrdok;
                ZapiszLogRozliczki("cds5a");
            }
        } catch (const QzError& e) {
            ZapiszLogRozliczki("cds.e:" + e.Message());
            wydatki_.clear();
            // Marks the file unreadable so that ZamknijListe does not overwrite it unless the user
            // changes the list.
            plikNieczytelny_ = true;
            throw QzError("Nie udało się wczytać listy wydatków z pliku " + plik_ + ": " + e.Message(), "EDBClient");
        }
    }
    ZapiszLogRozliczki("cds6");
    Przelicz();
}

// Renumbers lp as 1..n and skips non-finite amounts; e.g. advance 200 with expenses 150.50 gives
// direction 1 and 49.5, with expenses 230 direction -1 and 30; equal totals give 1 and 0.
void TRozliczka::Przelicz()
{
    ZapiszLogRozliczki("pzw1");
    double razem = 0;
    for (int i = 0; i < wydatki_.size(); ++i) {
        if (wydatki_[i].lp != i + 1)
            wydatki_[i].lp = i + 1;
        if (std::isfinite(wydatki_[i].Kwota))
            razem += wydatki_[i].Kwota;
    }
    razem_ = Round4(razem);
    ZapiszLogRozliczki("pzw2");
    if (razem_ > zal_.Kwota) {
        kierunek_ = -1;
        dowyplaty_ = Round4(razem_ - zal_.Kwota);
    } else {
        kierunek_ = 1;
        dowyplaty_ = Round4(zal_.Kwota - razem_);
    }
    ZapiszLogRozliczki("pzw3");
}

// Follows kierunek_ as set by Przelicz: -1 is a payout to the payee, anything else a return.
QString TRozliczka::EtykietaDoWyplaty() const
{
    return kierunek_ < 0 ? QStringLiteral("DO WYPŁATY:") : QStringLiteral("DO ZWROTU:");
}

// The KW/KP choice here matches the definition symbol UtworzDokument picks for the same direction.
QString TRozliczka::PrzyciskUtworz() const
{
    return kierunek_ < 0 ? QStringLiteral("Utwórz KW") : QStringLiteral("Utwórz KP");
}

QString TRozliczka::RazemTekst() const
{
    return QStringLiteral("Łącznie: ") + Kwota(razem_) + QStringLiteral(" zł");
}

// The new expense is numbered after the last one and kept only in memory until ZapiszListe or
// ZamknijListe writes it.
void TRozliczka::DodajWydatek(const QString& opis, double kwota)
{
    if (Rozliczona())
        throw QzError("Zaliczka jest już rozliczona dokumentem " + dokumentZwrotu_, "EDatabaseError");
    ZapiszLogRozliczki("newrec");
    TWydatek w;
    w.lp = int(wydatki_.size()) + 1;
    ZapiszLogRozliczki("beforepost");
    // Descriptions are cut to 200 characters and amounts rounded to four decimals, the same in
    // ZmienWydatek.
    w.OpisDokumentu = opis.left(200);
    w.Kwota = Round4(kwota);
    wydatki_ << w;
    zmieniona_ = true;
    ZapiszLogRozliczki("cds.afterpost");
}

void TRozliczka::ZmienWydatek(int index, const QString& opis, double kwota)
{
    if (Rozliczona())
        throw QzError("Zaliczka jest już rozliczona dokumentem " + dokumentZwrotu_, "EDatabaseError");
    // An index outside the list is ignored without an error.
    if (index < 0 || index >= wydatki_.size())
        return;
    ZapiszLogRozliczki("beforepost");
    wydatki_[index].OpisDokumentu = opis.left(200);
    wydatki_[index].Kwota = Round4(kwota);
    zmieniona_ = true;
    ZapiszLogRozliczki("cds.afterpost");
}

void TRozliczka::UsunWydatek(int index)
{
    if (Rozliczona())
        throw QzError("Zaliczka jest już rozliczona dokumentem " + dokumentZwrotu_, "EDatabaseError");
    if (index < 0 || index >= wydatki_.size())
        return;
    // Later expenses keep their lp until Przelicz renumbers them.
    wydatki_.removeAt(index);
    zmieniona_ = true;
}

void TRozliczka::ZapiszListe()
{
    // Before Wczytaj has chosen a file there is nothing to write to.
    if (plik_.isEmpty())
        return;
    QDir().mkpath(QFileInfo(plik_).absolutePath());
    // The file is replaced whole or not at all.
    QSaveFile f(plik_);
    if (!f.open(QIODevice::WriteOnly))
        throw QzError("Nie można zapisać pliku " + plik_ + ": " + FileErrorText(f), "EFCreateError");
    // The identity is written with the list so a later Wczytaj can tell whose list the file holds.
    f.write(RozliczkaPakiet::Zapisz(wydatki_, TozsamoscZaliczki()));
    if (!f.commit())
        throw QzError("Nie można zapisać pliku " + plik_ + ": " + FileErrorText(f), "EFCreateError");
    zmieniona_ = false;
    plikNieczytelny_ = false;
}

void TRozliczka::ZamknijListe()
{
    // Without a chosen file there is nothing to close.
    if (plik_.isEmpty())
        return;
    // A file that could not be read is kept as it is unless the user changed the list.
    if (zmieniona_ || (!QFile::exists(plik_) && !plikNieczytelny_))
        ZapiszListe();
}

// Fails with EAbort on an empty list and refuses a settled advance before any ERP object is
// touched.
QString TRozliczka::UtworzDokument(const QVariant& sesjaV, const QString& symbolKP, const QString& symbolKW)
{
    if (wydatki_.isEmpty())
        throw QzError("...Nie ma z czego tworzyć dokumentu...", "EAbort");
    if (Rozliczona())
        throw QzError("Zaliczka jest już rozliczona dokumentem " + dokumentZwrotu_, "EDatabaseError");
    auto sesja = erp::SessionOf(sesjaV);
    if (!sesja)
        throw QzError("Brak sesji Optimy", "EOleError", "E_POINTER");
    // Direction -1 takes the KW definition symbol, otherwise the KP one; a blank symbol is
    // refused.
    const QString symbol = kierunek_ < 0 ? symbolKW : symbolKP;
    if (symbol.trimmed().isEmpty())
        throw QzError(kierunek_ < 0 ? QStringLiteral("Nie wybrano definicji KW.") : QStringLiteral("Nie wybrano definicji KP."),
                      "EAbort");

    auto zapisy = sesja->CreateObject("CDN.ZapisyKB");
    std::shared_ptr<erp::BusinessObject> zal;
    try {
        // Each lookup error is logged and rethrown with the original error class kept.
        zal = zapisy->ItemWhere({{"BZp_BZpID", zal_.ID}});
    } catch (const QzError& e) {
        const QString t =
            "Nie udało się pobrać informacji o zapisie dla BZp_BZpID=" + Quoted(QString::number(zal_.ID)) +
            ". Opis: " + Quoted(e.Message());
        ZapiszLogRozliczki(t);
        throw QzError(t, e.ClassName());
    }
    std::shared_ptr<erp::BusinessObject> rach;
    qint64 braId = 0;
    try {
        const QVariant r = zal->Get("Rachunek");
        // An advance record with no account gives braId 0.
        braId = erp::FromVariant(r) ? erp::GetProperty(r, "ID").toLongLong() : 0;
        rach = sesja->CreateObject("CDN.Rachunki")->ItemWhere({{"BRa_BRaID", braId}});
    } catch (const QzError& e) {
        const QString t = "Nie udało się pobrać informacji o rachunku dla Bra_Braid=" + Quoted(QString::number(braId)) +
                          ". Opis: " + Quoted(e.Message());
        ZapiszLogRozliczki(t);
        throw QzError(t, e.ClassName());
    }

    std::shared_ptr<erp::BusinessObject> zapis;
    try {
        // The record joins the register's open report of today.
        const QDate dzis = QDate::currentDate();
        std::shared_ptr<erp::BusinessObject> raport;
        auto raporty = sesja->CreateObject("CDN.RaportyKB", "BRp_BRaID=" + QString::number(braId));
        const int n = raporty->Count();
        // Among the account's reports that are not closed and whose open-to-close dates span
        // today, the one opened latest wins.
        for (int i = 0; i < n; ++i) {
            auto r = raporty->Item(i);
            const QDate od = r->Get("DataOtw").toDateTime().date();
            const QDate doo = r->Get("DataZam").toDateTime().date();
            if (r->Get("Zamkniety").toInt() == 0 && od <= dzis && doo >= dzis &&
                (!raport || raport->Get("DataOtw").toDateTime() < r->Get("DataOtw").toDateTime()))
                raport = r;
        }
        if (!raport)
            throw QzError("Brak otwartego raportu rachunku " + rach->Get("Symbol").toString() + " na dzień " +
                              dzis.toString("dd.MM.yyyy"),
                          "EOleException");

        zapis = zapisy->AddNew();
        zapis->Set("Stan", 1);
        erp::SetProperty(zapis->Get("Waluta"), "Symbol", zal_.Waluta);
        zapis->Set("Kierunek", kierunek_);
        zapis->Set("Rachunek", erp::ToVariant(rach));
        zapis->Set("DefinicjaDokumentu",
                   erp::ToVariant(sesja->CreateObject("CDN.DefinicjeDokumentow")->ItemWhere({{"DDf_Symbol", symbol}})));
        zapis->Set("Podmiot", zal->Get("Podmiot"));
        // The amount is always the non-negative balance; the direction travels separately in
        // Kierunek.
        zapis->Set("Kwota", dowyplaty_);
        // The record settles the advance in its currency: at the advance's
        // rate, of its type and date, its PLN amount at that rate; an advance
        // that keeps no rate (or an account in another currency) refuses it.
        TKursWaluty kurs;
        // KursRejestru returns a non-empty text when the advance's rate cannot be used for this
        // account and currency.
        const QString bez = KursRejestru("Zaliczka " + zal_.NumerPelny + " na rachunku " + rach->Get("Symbol").toString(),
                                         rach->Get("Waluta").toString(), zal_.Waluta, zal->Get("KursNumer").toInt(),
                                         zal->Get("KursL").toDouble(), zal->Get("KursM").toInt(),
                                         zal->Get("DataKur").toDateTime().date(), kurs);
        if (!bez.isEmpty())
            throw QzError(bez, "EOleException");
        // For a foreign currency the rate is copied from the advance and the PLN amount is signed
        // by direction, negative for KW.
        if (!kurs.Systemowa()) {
            zapis->Set("KursL", kurs.kursL);
            zapis->Set("KursM", kurs.kursM);
            zapis->Set("KursNumer", kurs.typ);
            zapis->Set("DataKur", zal->Get("DataKur"));
            const double sys = kurs.NaPln(dowyplaty_);
            zapis->Set("KwotaKierunkowaSys", kierunek_ < 0 ? -sys : sys);
        }
        zapis->Set("RaportKB", erp::ToVariant(raport));
        zapis->Set("DataDok", QDateTime(dzis, QTime(0, 0)));
        sesja->Save();
        sesja->Resync();
    } catch (const QzError& e) {
        // The half-built record is removed from the session before the wrapped error is thrown.
        if (zapis)
            sesja->RemoveObject(zapis);
        const QString t = "Nie udało się dodać zapisu KB. Opis: " + Quoted(e.Message());
        ZapiszLogRozliczki(t);
        throw QzError(t, e.ClassName());
    }
    // The number is read after Save and Resync; a record that came back without one is an error.
    const QString numer = zapis->Get("NumerPelny").toString();
    if (numer.isEmpty())
        throw QzError("Zapis KB został dodany bez numeru", "EOleException");
    LogToFile("Rozliczka: zaliczka " + zal_.NumerPelny + " rozliczona dokumentem " + numer);

    dokumentZwrotu_ = numer;
    // Every expense carries the number so the saved list reads as settled on the next Wczytaj.
    for (int i = 0; i < wydatki_.size(); ++i) {
        ZapiszLogRozliczki("recno=" + QString::number(i + 1) + "  " + wydatki_[i].OpisDokumentu);
        wydatki_[i].nrdok = numer;
    }
    zmieniona_ = true;
    ZapiszListe();
    ZapiszLogRozliczki("aftersavetofile");
    return numer;
}

// Two ids, KP on the first line and KW on the second; a missing file, line or non-number leaves -1
// in its place.
QPair<qint64, qint64> TRozliczka::CzytajDefDok()
{
    QPair<qint64, qint64> r{-1, -1};
    QFile f(DataDir + "/defdok.txt");
    if (!f.open(QIODevice::ReadOnly))
        return r;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    bool ok = false;
    const qint64 kp = lines.value(0).trimmed().toLongLong(&ok);
    if (ok)
        r.first = kp;
    const qint64 kw = lines.value(1).trimmed().toLongLong(&ok);
    if (ok)
        r.second = kw;
    return r;
}

// A file that cannot be opened is skipped without an error; the CRLF endings are trimmed by
// CzytajDefDok.
void TRozliczka::ZapiszDefDok(qint64 kp, qint64 kw)
{
    QSaveFile f(DataDir + "/defdok.txt");
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QString("%1\r\n%2\r\n").arg(kp).arg(kw).toUtf8());
    f.commit();
    ZapiszLogRozliczki("aftersavesettings");
}

QString TRozliczka::DomyslnySzablon()
{
    return QStringLiteral(
        "<html><body style=\"font-family: sans-serif; font-size: 10pt\">"
        "<h2 align=\"center\">ROZLICZENIE ZALICZKI Nr: [rzl]</h2>"
        "<table width=\"100%\" cellpadding=\"3\">"
        "<tr><td>Zaliczkę pobrał:</td><td><b>[zaliczkobiorca]</b></td></tr>"
        "<tr><td>Wypłacono dnia:</td><td>[Data]</td></tr>"
        "<tr><td>Kwota zaliczki:</td><td>[kwotazaliczki] zł</td></tr>"
        "</table><p>Zestawienie wydatków:</p>"
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
        "<tr><th width=\"6%\">lp</th><th>Opis dokumentu</th><th width=\"20%\">Kwota</th></tr>"
        "<!--ds--><tr><td align=\"right\">[ds.\"lp\"]</td><td>[ds.\"OpisDokumentu\"]</td>"
        "<td align=\"right\">[ds.\"Kwota\"]</td></tr><!--/ds-->"
        "<tr><td></td><td align=\"right\"><b>Razem:</b></td><td align=\"right\"><b>[razem]</b></td></tr>"
        "</table><p>[lbldozwrotu] <b>[dozwrotu] zł</b></p>"
        "<p>Dokument rozliczenia: <b>[dokumentzwrotu]</b></p>"
        "<br><br><table width=\"100%\"><tr><td align=\"center\">..............................<br>zaliczkobiorca</td>"
        "<td align=\"center\">..............................<br>zatwierdził</td></tr></table>"
        "</body></html>");
}

// Missing markers, or an end marker before the start, leave the template untouched there.
QString TRozliczka::WypelnijSzablon(const QString& szablon) const
{
    QString s = szablon;
    // The dataset "ds": the band between the markers repeats once per expense.
    const QString start = "<!--ds-->";
    const QString stop = "<!--/ds-->";
    const int a = int(s.indexOf(start));
    const int b = a >= 0 ? int(s.indexOf(stop, a + start.size())) : -1;
    if (a >= 0 && b > a) {
        const QString band = s.mid(a + start.size(), b - a - start.size());
        QString rows;
        for (const TWydatek& w : wydatki_) {
            QString r = band;
            r.replace("[ds.\"lp\"]", QString::number(w.lp));
            // Text fields are HTML-escaped and amounts go through Kwota, so "150.5" prints as
            // "150,50".
            r.replace("[ds.\"OpisDokumentu\"]", w.OpisDokumentu.toHtmlEscaped());
            r.replace("[ds.\"Kwota\"]", Kwota(w.Kwota));
            r.replace("[ds.\"nrdok\"]", w.nrdok.toHtmlEscaped());
            rows += r;
        }
        // Scalar tags are replaced after the band is expanded, so one used inside the band is
        // filled in every row too.
        s = s.left(a) + rows + s.mid(b + stop.size());
    }
    // Before settlement dokumentZwrotu_ is empty, so its tag prints as nothing.
    const QList<QPair<QString, QString>> vars = {
        {"rzl", zal_.NumerPelny},
        {"Data", zal_.DataDok.toString("dd.MM.yyyy HH:mm:ss")},
        {"zaliczkobiorca", zal_.Zaliczkobiorca},
        {"kwotazaliczki", Kwota(zal_.Kwota)},
        {"lbldozwrotu", EtykietaDoWyplaty()},
        {"dozwrotu", Kwota(dowyplaty_)},
        {"razem", Kwota(razem_)},
        {"dokumentzwrotu", dokumentZwrotu_},
    };
    for (const auto& v : vars)
        s.replace("[" + v.first + "]", v.second.toHtmlEscaped());
    return s;
}

void TRozliczka::DrukujPdf(const QString& pdfPath) const
{
    QString szablon;
    QFile t(DataDir + "/rozliczka1.html");
    if (t.open(QIODevice::ReadOnly))
        szablon = QString::fromUtf8(t.readAll());
    // A missing or blank rozliczka1.html falls back to DomyslnySzablon.
    if (szablon.trimmed().isEmpty())
        szablon = DomyslnySzablon();
    ZapiszLogRozliczki("preparing....");
    QTextDocument doc;
    doc.setHtml(WypelnijSzablon(szablon));
    QDir().mkpath(QFileInfo(pdfPath).absolutePath());
    {
        QPdfWriter pdf(pdfPath);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        pdf.setTitle("Rozliczenie zaliczki " + zal_.NumerPelny);
        QFont f = doc.defaultFont();
        f.setPointSizeF(10);
        doc.setDefaultFont(f);
        doc.print(&pdf);
    }
    // An empty or absent output file after printing is reported as a failed write.
    if (QFileInfo(pdfPath).size() <= 0)
        throw QzError("Nie udało się zapisać wydruku do pliku " + pdfPath, "EFCreateError");
    ZapiszLogRozliczki("prepared!");
}
