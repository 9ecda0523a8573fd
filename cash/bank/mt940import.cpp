// MT940 statements (ING and PKO BP, SIMP variant) into cash/bank records of
// the open report, through the ERP's record objects in a session of the
// import's own.
#include "cash/bank/razoziz.h"
#include "common/podmiotimportu.h"
#include "common/zatrzymanie.h"
#include "platform/db/dberror.h"

#include "core/log.h"
#include "core/logjednostki.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/importyplikow.h"
#include "common/kurswaluty.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/session.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

const QChar kKropka(0x02D9);  // what a byte 0xFF of the file becomes
// The names of a text cut at a NUL, for its log line.
const QString kNadawca = QStringLiteral("nadawca/odbiorca");
const QString kOpis = QStringLiteral("opis");
const QString kWyciag = QStringLiteral("wyciąg MT940");

QDate Yymmdd(const QString& t, bool* ok)
{
    try {
        const QDate d = DateFromYYMMDD(t);
        *ok = d.isValid();
        return d;
    } catch (const QzError&) {
        *ok = false;
        return QDate();
    }
}

QString Oczysc(QString s)
{
    s.replace(kKropka, u' ');
    s.replace(QLatin1String("  "), QLatin1String(" "));
    return s;
}

// The subfields of the codes joined by blanks (an absent one as an empty
// text), trimmed: one text made, no list of the parts.
QString Laczone(const TmtLine& l, std::initializer_list<QStringView> kody)
{
    QString v;
    bool pierwszy = true;
    for (const QStringView k : kody) {
        if (!pierwszy)
            v += u' ';
        pierwszy = false;
        for (const TmtLine& s : l.subfields)
            if (s.cmd == k) {
                v += s.data;
                break;
            }
    }
    return v.trimmed();
}

// A mark some banks group the thousands of an amount with: a no-break blank
// (the byte 0xFF of a CP852 file, which reads as "˙"; U+00A0 in a UTF-8
// file; its narrow and figure forms).
bool ZnakGrupy(QChar c)
{
    return c == kKropka || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2007);
}

// The amount without its thousands' marks, when they stand where grouping
// puts them: the whole part in groups of three digits, the first of one to
// three ("1 234 567,89"). Anything else is left as it is, for the strict
// reading to refuse.
QString BezGrupowania(QStringView t)
{
    if (std::none_of(t.cbegin(), t.cend(), ZnakGrupy))
        return t.toString();
    const qsizetype przecinek = t.indexOf(u',');
    const qsizetype calosc = przecinek < 0 ? t.size() : przecinek;
    QString out;
    out.reserve(t.size());
    qsizetype grupa = 0;
    bool pierwsza = true;
    for (qsizetype i = 0; i < calosc; ++i) {
        if (ZnakGrupy(t[i])) {
            if (grupa == 0 || (pierwsza ? grupa > 3 : grupa != 3))
                return t.toString();
            pierwsza = false;
            grupa = 0;
            continue;
        }
        if (t[i] < u'0' || t[i] > u'9')
            return t.toString();
        ++grupa;
        out += t[i];
    }
    if (!pierwsza && grupa != 3)
        return t.toString();
    out += t.sliced(calosc);
    return out;
}

// An MT940 amount: digits, one decimal comma and at most two digits after it
// ("1234," is 1234), its thousands grouped or not ("1 234,56"); nothing
// else, so that a letter in place of a digit ("1O0,00") is no amount at all
// rather than the digits before it.
bool KwotaMt(QStringView surowa, double& v)
{
    const QString bez = BezGrupowania(surowa);
    const QStringView t(bez);
    const qsizetype przecinek = t.indexOf(u',');
    if (przecinek < 1 || t.size() - przecinek - 1 > 2)
        return false;
    qint64 grosze = 0;
    int poPrzecinku = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (i == przecinek)
            continue;
        if (t[i] < u'0' || t[i] > u'9' || grosze > 99999999999999LL)
            return false;
        grosze = grosze * 10 + (t[i].unicode() - u'0');
        if (i > przecinek)
            ++poPrzecinku;
    }
    for (; poPrzecinku < 2; ++poPrzecinku)
        grosze *= 10;
    v = double(grosze) / 100.0;
    return true;
}

// A balance line's data (":60F:", ":62F:"): the mark ("C" credit, "D"
// debit), the date yymmdd, the currency (three capital letters), the
// amount. False when any of them cannot be read: a balance without its
// currency is unreadable, not a balance of another amount.
bool Saldo(const QString& s, QDate& data, QString& waluta, double& kwota)
{
    if (s.isEmpty() || (s[0] != u'C' && s[0] != u'D'))
        return false;
    bool ok = false;
    data = Yymmdd(s.mid(1, 6), &ok);
    if (!ok)
        return false;
    const QString w = s.mid(7, 3);
    if (w.size() != 3 || !std::all_of(w.cbegin(), w.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
        return false;
    waluta = w;
    if (!KwotaMt(QStringView(s).mid(10).trimmed(), kwota))
        return false;
    if (s[0] != u'C')
        kwota = -kwota;
    return true;
}

// A line of a SWIFT message as its statement text: the framing bytes of a
// transmission (SOH before a message, ETX after it) dropped, the envelope's
// blocks read past: "{1:...}{2:...}{4:" opens the text block (its text may
// follow on the same line), "-}" closes it and the trailer blocks ("{5:...}")
// follow. False for a line that holds nothing of the statement.
bool BezKoperty(QString& t)
{
    qsizetype od = 0, doo = t.size();
    while (od < doo && (t[od] == QChar(0x01) || t[od] == QChar(0x03)))
        ++od;
    while (doo > od && (t[doo - 1] == QChar(0x01) || t[doo - 1] == QChar(0x03)))
        --doo;
    if (od > 0 || doo < t.size())
        t = t.mid(od, doo - od);
    if (t.startsWith(u'{')) {
        const qsizetype b4 = t.indexOf(QLatin1String("{4:"));
        if (b4 < 0)
            return false;
        t = t.mid(b4 + 3);
        return !t.trimmed().isEmpty();
    }
    return !t.startsWith(QLatin1String("-}"));
}

qint64 Grosze(double v)
{
    return std::llround(v * 100.0);
}

// What a person reads of an operation: its place in the statement, day and amount.
QString CoOperacji(const TmtWyciag& s, int i)
{
    const TmtOperacja& op = s.Operacje[i];
    return "operacja " + QString::number(i + 1) + " " +
           (s.numer_wyciagu.isEmpty() ? QStringLiteral("wyciągu") : "wyciągu " + s.numer_wyciagu) + " (" +
           (op.data_ksiegowania.isValid() ? op.data_ksiegowania.toString("yyyy-MM-dd") + ", " : QString()) +
           KwotaWyciagu(op.kwota_transakcji) + ")";
}

// The part of the file the register knows a statement by: its number and account.
QString CzescWyciagu(const TmtWyciag& s)
{
    return "wyciąg " + s.numer_wyciagu + " rachunku " + CyfryRachunku(s.nr_naszego_rach);
}

// The parts of the file's statements, one per statement. Some banks number
// every statement of a file alike (":28C:0"): a statement is then known by
// its number and account with its own opening day and balances, and by its
// line when even they repeat. The first statement of a number keeps the
// part of number and account alone, the one the register holds of files
// booked before.
QStringList CzesciWyciagow(const QList<const TmtWyciag*>& wyciagi)
{
    QStringList czesci;
    QSet<QString> uzyte;
    for (const TmtWyciag* w : wyciagi) {
        const TmtWyciag& s = *w;
        QString c = CzescWyciagu(s);
        if (uzyte.contains(c))
            c += " z dnia " + s.data_ksiegowania.toString("yyyy-MM-dd") + ", saldo " + KwotaWyciagu(s.saldo_poczatkowe) +
                 " - " + KwotaWyciagu(s.saldo_koncowe);
        if (uzyte.contains(c))
            c += ", wiersz " + QString::number(s.wiersz);
        uzyte.insert(c);
        czesci << c;
    }
    return czesci;
}

}  // namespace

TTozsamoscBnk TozsamoscMt940(const TmtWyciag& s, const TmtOperacja& op, qint64 saldoPo, const QString& tytul,
                             const QString& nazwy, const QString& konto)
{
    TTozsamoscBnk t;
    t.rodzaj = QStringLiteral("MT940");
    t.rachunek = CyfryRachunku(s.nr_naszego_rach);
    t.dzien = op.data_ksiegowania;
    t.grosze = Grosze(op.kwota_transakcji);
    // "NONREF" (and SWIFT's "NOTPROVIDED") is the bank's word for no reference.
    const QString ref = op.numer_id_transakcji.trimmed();
    if (!ref.isEmpty() && ref.compare(QLatin1String("NONREF"), Qt::CaseInsensitive) != 0 &&
        ref.compare(QLatin1String("NOTPROVIDED"), Qt::CaseInsensitive) != 0)
        t.referencja = ref;
    t.maSaldo = true;
    t.saldoPo = saldoPo;
    t.teksty = {op.kod_operacji, tytul, nazwy, CyfryRachunku(konto), op.id_simp.trimmed()};
    return t;
}

QString TmtWyciag::Nazwa() const
{
    return numer_wyciagu.isEmpty() ? "wyciąg z wiersza " + QString::number(wiersz) : "wyciąg " + numer_wyciagu;
}


void TRaZozIz::CzytajPole61(const QString& dane, [[maybe_unused]] const TMt940Wariant& w, TmtOperacja& op) const
{
    // A no-break blank (the byte 0xFF of PKO BP's files among them) is read
    // only where it groups the thousands of the amount (KwotaMt): one
    // elsewhere ("1˙23,45") makes the operation unreadable, never a smaller
    // amount.
    const QString& d = dane;
    auto blad = [&](const QString& t) {
        const_cast<TRaZozIz*>(this)->LogDebug(t);
        if (op.czytelna)
            op.blad = t;
        op.czytelna = false;
    };
    // The funds code and the type marker are capital letters.
    auto litera = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    auto cyfry = [](QStringView t) {
        for (QChar c : t)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
    bool ok = false;
    op.data_waluty = Yymmdd(d.mid(0, 6), &ok);
    if (!ok)
        blad("Nie udało się pobrać poprawnej daty waluty: \"" + d.mid(0, 6) + "\"");
    // The booking day (month and day) may follow; without it the operation
    // is booked on its value date. It has no year of its own: it is the
    // value date's year, moved by one when the two days lie more than half a
    // year apart (a booking on 2 January of an operation valued on 31 December).
    qsizetype p = 6;
    if (d.size() >= 10 && cyfry(QStringView(d).mid(6, 4))) {
        const QString mmdd = d.mid(6, 4);
        p = 10;
        const int rokBazowy = op.data_waluty.isValid() ? op.data_waluty.year()
                              : Wyciagi.isEmpty()      ? QDate::currentDate().year()
                                                       : Wyciagi.last().data_ksiegowania.year();
        const QString szesc = QString::number(rokBazowy % 100).rightJustified(2, u'0') + mmdd;
        op.data_ksiegowania = Yymmdd(szesc, &ok);
        if (ok && op.data_waluty.isValid()) {
            const qint64 roznica = op.data_waluty.daysTo(op.data_ksiegowania);
            if (roznica > 183)
                op.data_ksiegowania = op.data_ksiegowania.addYears(-1);
            else if (roznica < -183)
                op.data_ksiegowania = op.data_ksiegowania.addYears(1);
        }
        if (!ok)
            blad("Nie udało się pobrać poprawnej daty księgowania: \"" + szesc + "\"");
    } else {
        op.data_ksiegowania = op.data_waluty;
    }
    // The mark: C credit, D debit, RC a debit reversing a credit, RD a
    // credit reversing a debit; then the funds code's letter, when given.
    int znak = 0;
    if (QStringView(d).mid(p, 2) == QLatin1String("RC")) {
        znak = -1;
        p += 2;
    } else if (QStringView(d).mid(p, 2) == QLatin1String("RD")) {
        znak = 1;
        p += 2;
    } else if (p < d.size() && (d[p] == u'C' || d[p] == u'D')) {
        znak = d[p] == u'C' ? 1 : -1;
        ++p;
    } else {
        blad("Nie udało się odczytać znaku operacji (C, D, RC lub RD): \"" + d.mid(p, 2) + "\"");
    }
    if (znak != 0 && p < d.size() && litera(d[p]))
        ++p;
    // The amount (digits and one decimal comma) and right after it the
    // transaction type's mark: S, N or F, then a three-character type code.
    // Anything else in their place makes the line unreadable, so that a
    // letter among the digits ("1O0,00") never books the digits before it.
    qsizetype m = p;
    while (m < d.size() && ((d[m] >= u'0' && d[m] <= u'9') || d[m] == u',' || ZnakGrupy(d[m])))
        ++m;
    auto znacznik = [](QChar c) { return c == u'S' || c == u'N' || c == u'F'; };
    double kwota = 0;
    if (znak != 0) {
        if (!KwotaMt(QStringView(d).mid(p, m - p), kwota)) {
            // Shown as the file has it: up to the mark, when one follows.
            qsizetype e = p;
            while (e < d.size() && e < p + 20 && !znacznik(d[e]))
                ++e;
            blad("Nie udało się pobrać poprawnej kwoty księgowania: \"" + d.mid(p, e - p) + "\"");
        } else if (m >= d.size() || !znacznik(d[m])) {
            blad("Brak znacznika typu transakcji (S, N lub F) po kwocie \"" + d.mid(p, m - p) + "\": \"" +
                 d.mid(m, 4) + "\"");
        } else if (const QString kod = d.mid(m + 1, 3);
                   kod.size() != 3 || !std::all_of(kod.cbegin(), kod.cend(), [&litera](QChar c) {
                       return litera(c) || (c >= u'0' && c <= u'9');
                   })) {
            blad("Nie udało się odczytać kodu typu transakcji po znaczniku " + QString(d[m]) + ": \"" + kod + "\"");
        }
    }
    op.kwota_transakcji = znak < 0 ? -kwota : kwota;
    if (m < d.size()) {
        op.kod_operacji = d.mid(m + 1, 3);
        const int r = int(d.indexOf(QLatin1String("//")));
        op.numer_id_transakcji = r >= 0 ? d.mid(m + 4, qMax(qsizetype(0), r - (m + 4))) : d.mid(m + 4, 99);
        op.id_simp = r >= 0 ? d.mid(r + 2, 99) : QString();
    }
}

TmtLines TmtOperacja::Linie86() const
{
    TmtLines linie;
    if (od86 < 0)
        return linie;
    // The lines as the reading took them: a :86: line sets the operation's
    // line, a line without a tag adds its subfields, any other is passed over.
    TLinieTekstu czytane(QStringView(zrodlo86).sliced(od86, do86 - od86));
    for (QStringView v; czytane.Nastepna(v);) {
        QString tekst = v.toString();
        if (!BezKoperty(tekst) || tekst.isEmpty())
            continue;
        TmtLine l;
        ParseMtLine(l, tekst);
        if (l.cmd == QLatin1String("86"))
            linie = {std::move(l)};
        else if (l.cmd.isEmpty() && !linie.isEmpty())
            linie.last().subfields.append(std::move(l.subfields));
    }
    return linie;
}

bool TRaZozIz::CzytajMt940(const TMt940Wariant& w, int przesuniecie)
{
    Wyciagi.clear();
    // The memo as one text (the import holds the file as one; a memo of
    // lines is joined): the operations keep where their lines are in it,
    // not copies of them.
    const QString tekstPliku = Lista.size() == 1 ? Lista.first() : Lista.join(u'\n');
    // Progress by characters: the lines are not counted ahead.
    const int n = int(qMin<qsizetype>(tekstPliku.size(), INT_MAX));
    if (OnProgress)
        OnProgress(0, n);
    static const char* const kNaglowek[3] = {"25", "28C", "60F"};
    static const char* const kBrak[3] = {"Brak numeru konta firmy Użytkownika", "Brak numeru wyciągu",
                                         "Brak salda początkowego oraz waluty"};
    int naglowek = 0;      // the header line expected next (1-3); 4: the operations
    // A header line missing: the statement's lines are passed over up to the
    // next ":20:". (A balance that cannot be read refuses the statement too,
    // but its operations are still read, each to be named as refused.)
    bool bezNaglowka = false;
    auto nowy = [&](const TmtLine& l, int wiersz) {
        Wyciagi.append(TmtWyciag());
        TmtWyciag& s = Wyciagi.last();
        s.wiersz = wiersz;
        s.mtLines.append(l);
        naglowek = 1;
        bezNaglowka = false;
    };
    TLinieTekstu linie(tekstPliku);
    QStringView linia;
    QString kodPoprzedni;
    for (int i = 0; linie.Nastepna(linia); ++i) {
        const qsizetype pozycja = linia.data() - tekstPliku.data();
        // Progress and the stop button, not on every line of a long file.
        if ((i & 255) == 0) {
            if (OnProgress)
                OnProgress(int(qMin<qsizetype>(pozycja, n)), n);
            if (OnPump)
                OnPump();
            if (STOPFLAGA)
                throw QzError("Przerwano import.", "EAbort");
        }
        QString tekst = linia.toString();
        if (!BezKoperty(tekst) || tekst.isEmpty())
            continue;
        const int wiersz = i + 1 + przesuniecie;
        TmtLine l;
        ParseMtLine(l, tekst);
        const QString& tag = l.cmd;
        // A line read before the first ":20:" (the first line of a file
        // without its ":20:") opened a statement of nothing: the ":20:" is
        // where the statement starts.
        if (tag == QLatin1String("20") && !Wyciagi.isEmpty() && naglowek == 1 &&
            Wyciagi.last().mtLines.size() == 1 && Wyciagi.last().mtLines.first().cmd != QLatin1String("20"))
            Wyciagi.removeLast();
        if (Wyciagi.isEmpty()) {
            // The file's first line opens the first statement, whatever it holds.
            if (tag != QLatin1String("20") || l.data != QLatin1String("MT940")) {
                LogDebug("Brak nagłówka MT940.");
                if (OnWarning)
                    OnWarning("Brak poprawnego nagłówka MT940.");
            }
            nowy(l, wiersz);
            continue;
        }
        if (tag == QLatin1String("20")) {
            nowy(l, wiersz);
            continue;
        }
        TmtWyciag& s = Wyciagi.last();
        if (s.maSaldoKoncowe || bezNaglowka)
            continue;  // after a statement's end (":64:", "-") or in a broken one: up to the next ":20:"
        if (naglowek <= 3) {
            const bool dobry = tag == QLatin1String(kNaglowek[naglowek - 1]) ||
                               (naglowek == 3 && tag == QLatin1String("60M"));
            if (!dobry) {
                LogDebug(kBrak[naglowek - 1]);
                if (Wyciagi.size() == 1) {
                    powod_ = kBrak[naglowek - 1];
                    return false;
                }
                s.blad = kBrak[naglowek - 1];
                s.wierszBledu = wiersz;
                bezNaglowka = true;
                continue;
            }
            if (naglowek == 1) {
                s.nr_naszego_rach = l.data;
            } else if (naglowek == 2) {
                s.numer_wyciagu = l.data;
            } else if (!Saldo(l.data, s.data_ksiegowania, s.waluta, s.saldo_poczatkowe)) {
                s.blad = "Nie udało się odczytać salda początkowego: \"" + l.data + "\"";
                s.wierszBledu = wiersz;
            }
            s.mtLines.append(std::move(l));
            ++naglowek;
            continue;
        }
        if (tag == QLatin1String("61")) {
            TmtOperacja op;
            op.wiersz = wiersz;
            CzytajPole61(l.data, w, op);
            // The operations of a statement share a few type codes: one text
            // of each, not one per operation.
            if (op.kod_operacji == kodPoprzedni)
                op.kod_operacji = kodPoprzedni;
            else
                kodPoprzedni = op.kod_operacji;
            // ING: type 940 ends what is booked of the statement; the
            // operations from it on are still read, so that the statement's
            // balance is checked whole and each of them is named as not booked.
            if (w.kod940Konczy && s.koniec < 0 && op.czytelna && op.kod_operacji == QLatin1String("940")) {
                s.koniec = int(s.Operacje.size());
                s.wierszKonca = wiersz;
            }
            s.Operacje.append(std::move(op));
            continue;
        }
        if (tag == QLatin1String("62F") || tag == QLatin1String("62M")) {
            QDate d;
            QString waluta;
            s.maSaldoKoncowe = true;
            if (!s.blad.isEmpty()) {
                // The first fault of the statement is the one it is refused for.
            } else if (!Saldo(l.data, d, waluta, s.saldo_koncowe)) {
                s.blad = "Nie udało się odczytać salda końcowego: \"" + l.data + "\"";
                s.wierszBledu = wiersz;
            } else if (waluta != s.waluta) {
                s.blad = "Waluta salda końcowego (" + waluta + ") inna niż salda początkowego (" + s.waluta + ")";
                s.wierszBledu = wiersz;
            }
            continue;
        }
        if (s.Operacje.isEmpty())
            continue;
        TmtOperacja& op = s.Operacje.last();
        const bool dalej86 = tag.isEmpty() && op.od86 >= 0;
        if (tag != QLatin1String("86") && !dalej86)
            continue;
        // Each line adds its own subfields: a continuation's are appended, a
        // further :86: line replaces the operation's (Linie86 reads them so
        // again); only what the line added is looked at (a long description
        // stays linear to read).
        if (!dalej86) {
            op.zrodlo86 = tekstPliku;
            op.od86 = pozycja;
            op.ma63 = false;
        }
        op.do86 = pozycja + linia.size();
        if (w.swrkZPola63 && !op.ma63) {
            const TmtSubfields& sub = l.subfields;
            for (qsizetype k = 0; k < sub.size(); ++k) {
                if (sub[k].cmd != QLatin1String("63"))
                    continue;
                // The first subfield 63 counts: "SWRK ", the 16-character
                // transaction number, then the SIMP identifier.
                op.ma63 = true;
                const QString& v = sub[k].data;
                const int p = int(v.indexOf(QLatin1String("SWRK ")));
                if (p >= 0) {
                    op.numer_id_transakcji = v.mid(p + 5, 16);
                    op.id_simp = v.mid(p + 5 + 16, 15).trimmed();
                }
                break;
            }
        }
    }
    if (OnProgress)
        OnProgress(n, n);
    // A statement whose header the file ends before is refused for the
    // header line it lacks (not for an account of no number).
    for (TmtWyciag& s : Wyciagi) {
        const int czytane = int(s.mtLines.size());
        if (!s.blad.isEmpty() || czytane > 3)
            continue;
        LogDebug(kBrak[czytane - 1]);
        if (Wyciagi.size() == 1) {
            powod_ = kBrak[czytane - 1];
            return false;
        }
        s.blad = kBrak[czytane - 1];
        s.wierszBledu = s.wiersz;
    }
    return !Wyciagi.isEmpty();
}

QString TRaZozIz::BladWyciagu(const TmtWyciag& s, int* wiersz, int* operacja)
{
    if (wiersz)
        *wiersz = s.wierszBledu;
    if (operacja)
        *operacja = -1;
    if (!s.blad.isEmpty())
        return s.blad;
    for (int i = 0; i < s.Operacje.size(); ++i)
        if (!s.Operacje[i].czytelna) {
            if (wiersz)
                *wiersz = s.Operacje[i].wiersz;
            if (operacja)
                *operacja = i;
            return "operacja " + QString::number(i + 1) + " (wiersz " + QString::number(s.Operacje[i].wiersz) +
                   ") nie daje się odczytać: " + s.Operacje[i].blad;
        }
    if (!s.maSaldoKoncowe)
        return QStringLiteral("brak salda końcowego (:62F:) - wyciąg jest niepełny");
    qint64 suma = 0;
    for (const TmtOperacja& op : s.Operacje)
        suma += Grosze(op.kwota_transakcji);
    if (Grosze(s.saldo_poczatkowe) + suma != Grosze(s.saldo_koncowe))
        return "wyciąg się nie bilansuje: saldo początkowe " + KwotaWyciagu(s.saldo_poczatkowe) + " + operacje " +
               KwotaWyciagu(double(suma) / 100.0) + " = " +
               KwotaWyciagu(double(Grosze(s.saldo_poczatkowe) + suma) / 100.0) + ", a saldo końcowe " +
               KwotaWyciagu(s.saldo_koncowe);
    return QString();
}

bool TRaZozIz::WczytajPlikMt940(const QString& plik, int& przesuniecie)
{
    przesuniecie = 0;
    QString tekst;
    {
        // The bytes go as soon as they are decoded: the reading holds the
        // text alone.
        QByteArray b;
        if (!ZaladujPlik(plik, b))
            return false;
        tekst = TekstMt940(b);
    }
    // The memo shows the lines as the lines of a list would show them:
    // every line end written as LF, in place (a line never grows), none
    // after the last line; an empty first line is neither shown nor read.
    QChar* const d = tekst.data();
    qsizetype w = 0;
    TLinieTekstu linie(tekst);
    bool zKoncem = false;
    for (QStringView l; linie.Nastepna(l, &zKoncem);) {
        std::memmove(d + w, l.data(), size_t(l.size()) * sizeof(QChar));
        w += l.size();
        if (zKoncem)
            d[w++] = u'\n';
    }
    tekst.truncate(w > 0 && d[w - 1] == u'\n' ? w - 1 : w);
    tekst.squeeze();  // the decoder's room to grow is given back
    if (tekst.startsWith(u'\n')) {
        tekst.remove(0, 1);
        przesuniecie = 1;
    }
    Lista.clear();
    if (!tekst.isEmpty())
        Lista.append(std::move(tekst));
    return true;
}

bool TRaZozIz::ImportMt940(const QString& plik, const TMt940Wariant& w)
{
    NowyPrzebieg();
    int przesuniecie = 0;
    if (!WczytajPlikMt940(plik, przesuniecie))
        return false;
    if (!Ctx.ok) {
        LogDebug("UWAGA: Import niemożliwy. Brak raportu.");
        Rozliczenie.NieOdczytano(plik, "brak raportu kasowo-bankowego, do którego można importować");
        return false;
    }
    if (!CzytajMt940(w, przesuniecie)) {
        Rozliczenie.NieOdczytano(plik, powod_.isEmpty() ? QStringLiteral("plik nie zawiera wyciągu MT940") : powod_);
        if (OnShowLog)
            OnShowLog();
        return false;
    }
    // Every statement of the file is of the report's currency and account,
    // or nothing of the file is booked.
    for (const TmtWyciag& s : Wyciagi) {
        if (!s.waluta.isEmpty() && s.waluta != Ctx.WalutaRaportu()) {
            const QString t = "UWAGA: Waluta na wyciągu (" + s.waluta + ") inna niż w raporcie (" + Ctx.WalutaRaportu() + ").";
            LogDebug(t);
            Niepowodzenie(plik, s.Nazwa() + ": " + t);
            return false;
        }
        if (s.blad.isEmpty() || !s.nr_naszego_rach.isEmpty()) {
            const QString inny = InnyRachunek(s.nr_naszego_rach);
            if (!inny.isEmpty()) {
                LogDebug("UWAGA: Wyciąg dla innego konta niż w raporcie.");
                Niepowodzenie(plik, s.Nazwa() + ": " + inny);
                return false;
            }
        }
    }

    // A currency account's records take its rate: an account that keeps
    // none refuses the file before anything of it is booked.
    TKursWaluty kurs;
    if (const QString bez = KursRachunku(DM->AC, Ctx.braId, Ctx.WalutaRaportu(), Ctx.dataDok, kurs); !bez.isEmpty()) {
        LogDebug(bez);
        int operacji = 0;
        for (const TmtWyciag& s : Wyciagi) {
            Rozliczenie.Przeczytano(int(s.Operacje.size()));
            operacji += int(s.Operacje.size());
            for (int i = 0; i < s.Operacje.size(); ++i)
                Rozliczenie.Odrzucono(CoOperacji(s, i), bez, s.Operacje[i].wiersz);
        }
        if (operacji == 0)
            Rozliczenie.NieOdczytano(plik, bez);
        if (OnShowLog)
            OnShowLog();
        if (!OnKoniec && OnWarning)
            OnWarning(bez);
        return false;
    }

    std::shared_ptr<erp::Session> sesja;
    std::shared_ptr<erp::BusinessObject> raport;
    std::shared_ptr<erp::Collection> zapisy, kontrahenci, rachunki, definicje;
    // Taken once per reading: the report's account, the KP definition, the catch-all contractor.
    std::shared_ptr<erp::BusinessObject> rachunek, definicja, definicjaKW, nieokreslony;
    const TDefinicjaKB kp = WybranyKP >= 0 ? DefinicjeKP.value(WybranyKP) : TDefinicjaKB();
    const TDefinicjaKB kw = WybranyKW >= 0 ? DefinicjeKW.value(WybranyKW) : TDefinicjaKB();
    // The report's dates, read once: the records of the statement do not move them.
    QDate od, do_;
    // The look-ups' own queries: their texts and parameters stay from
    // operation to operation, only the SIMP id or the account changes.
    TAdoQuery simp(&DM->AC), konta(&DM->AC);
    TZapisyRaportu wRaporcie;

    auto otworz = [&] {
        if (sesja)
            return;
        sesja = std::dynamic_pointer_cast<erp::Session>(CreateSessionFromLogin(OptimaObj ? OptimaObj->Login() : nullptr));
        if (!sesja)
            throw QzError("Brak sesji ERP.");
        if (OptimaObj)
            if (auto own = erp::SessionOf(OptimaObj->Sesja()))
                own->GetLogin()->PushBackConnection(erp::ToVariant(sesja->GetConnection()), 0);
        raport = sesja->CreateObject("CDN.RaportyKB")->ItemWhere({{"BRp_BRpID", Ctx.brpId}});
        if (w.logiDebug)
            LogDebug("ix3:" + raport->Get("NumerPelny").toString());
        zapisy = sesja->CreateObject("CDN.ZapisyKB");
        kontrahenci = sesja->CreateObject("CDN.Kontrahenci");
        rachunki = sesja->CreateObject("CDN.Rachunki");
        definicje = sesja->CreateObject("CDN.DefinicjeDokumentow");
        if (w.logiDebug)
            LogDebug("ix7: defdok");
        rachunek = rachunki->ItemWhere({{"BRa_BRaID", raport->Column("BRp_BRaID")}});
        definicja = definicje->ItemWhere({{"DDf_DDfID", kp.id}});
        try {
            definicjaKW = definicje->ItemWhere({{"DDf_DDfID", kw.id}});
        } catch (const QzError&) {
            definicjaKW.reset();  // needed only by a payment out, which then fails
        }
        // The contractor without data, as every import finds it.
        nieokreslony = kontrahenci->ItemWhere({{"Knt_KntId", IdKontrahentaBezDanych(simp)}});
        od = raport->Get("DataOtw").toDate();
        do_ = raport->Get("DataZam").toDate();
    };

    auto zapisz = [&](const TmtWyciag& s, const TmtOperacja& op, qint64 saldoPo, Wynik& wynik) {
        const TmtLines mtLines = op.Linie86();
        if (!mtLines.isEmpty())
            LogMtLine(mtLines.first());
        const int k86 = FindMtTag(mtLines, "86");
        const TmtLine l86 = k86 >= 0 ? mtLines[k86] : TmtLine();
        QString konto;
        if (op.kod_operacji == "020" || op.kod_operacji == "034" || op.kod_operacji == "059")
            konto = GetMtSubfield(l86, "29");
        if (konto.isEmpty())
            konto = GetMtSubfield(l86, "38");
        if (op.data_ksiegowania < od || op.data_ksiegowania > do_) {
            const QString t = "Operacja z dnia " + DateToStr(op.data_ksiegowania, FmtDot) +
                              " wykonana poza zakresem raportu: " + DateToStr(od, FmtDot) + " - " +
                              DateToStr(do_, FmtDot) + " NIE zostanie zaimportowana.";
            LogDebug(t);
            Lista.append(t);
            if (OnListaLine)
                OnListaLine(t);
            wynik.powod = "data księgowania poza zakresem raportu " + DateToStr(od, FmtDot) + " - " + DateToStr(do_, FmtDot);
            return;
        }
        // What the file says of the operation, whoever the payer turns out to be.
        const QString tytulPliku =
            Oczysc(Laczone(l86, {u"20", u"21", u"22", u"23", u"24", u"25", u"26", u"27", u"28"})).trimmed();
        const QString nazwyPliku = Oczysc(Laczone(l86, {u"32", u"33", u"62", u"63"}));
        const QString tozsamosc = TozsamoscMt940(s, op, saldoPo, tytulPliku, nazwyPliku, konto).Tekst();
        try {
            sesja->SaveState();
            auto z = zapisy->AddNew();
            // The names as literals: no text is made for them on every record.
            z->Set("Rachunek", erp::ToVariant(rachunek));
            z->Set("RaportKB", erp::ToVariant(raport));
            // A payment in is a KP, a payment out a KW: its definition names and numbers it.
            if (op.kwota_transakcji < 0 && !definicjaKW)
                throw QzError("Brak definicji dokumentu KW dla wypłaty z rachunku");
            z->Set("DefinicjaDokumentu", erp::ToVariant(op.kwota_transakcji >= 0 ? definicja : definicjaKW));
            z->Set("KwotaKierunkowa", op.kwota_transakcji);
            // A record of a currency account carries the account's rate, and
            // its system amount is the amount at that rate: the amount itself
            // would book euro as złoty.
            if (!kurs.Systemowa()) {
                z->Set("KursNumer", kurs.typ);
                z->Set("KursL", kurs.kursL);
                z->Set("KursM", kurs.kursM);
            }
            z->Set("KwotaKierunkowaSys", kurs.NaPln(op.kwota_transakcji));
            z->Call(QStringLiteral("UstawDomyslnaDefinicjeDokumentu"), {op.kwota_transakcji >= 0 ? 1 : -1});
            z->Set("DataDok", op.data_ksiegowania);
            z->Set("DataKur", op.data_waluty);
            std::shared_ptr<erp::BusinessObject> knt;
            int iban = 0, lp = 0;
            QString nazwa;
            bool poSimp = false;
            // The rule of every import (common/podmiotimportu.h): the SIMP
            // id, else the account. A key held only by an inactive contractor
            // refuses the operation naming it, once its identity (on that
            // contractor) says it was not booked before.
            QString odmowa;
            auto przyjmij = [&](const TPodmiotImportu& p) {
                if (!p.Znaleziony() && !p.Odmowiony())
                    return false;
                odmowa = p.Odmowa;
                knt = kontrahenci->ItemWhere({{"Knt_KntId", p.Znaleziony() ? p.Id : p.Nieaktywny}});
                return true;
            };
            TDanePodmiotu danePoSimp, danePoKoncie;
            danePoSimp.Simp = op.id_simp;
            danePoKoncie.Rachunek = konto;
            if (przyjmij(SzukajPodmiotuImportu(simp, danePoSimp))) {
                poSimp = true;
                if (Debug)  // the texts are made only for a log that shows them
                    LogDebug("Knt SIMP found: " + knt->Get("Akronim").toString() + "|" + knt->Column("Knt_Nazwa1").toString() + "|");
            } else if (przyjmij(SzukajPodmiotuImportu(konta, danePoKoncie))) {
                // The account's row of that contractor: its IBAN flag and
                // the number of its payment scheme.
                if (SzukajPodmiotuPoRachunku(konta, konto))
                    for (; !konta.Eof(); konta.Next())
                        if (konta.Value("PodmiotID").toLongLong() == knt->ID()) {
                            iban = konta.AsInteger("IBAN");
                            lp = konta.AsInteger("RachunekLp");
                            break;
                        }
                if (Debug)  // the texts are made only for a log that shows them
                    LogDebug("Knt Bnk found: " + knt->Get("Akronim").toString() + "|" + knt->Column("Knt_Nazwa1").toString() + "|");
            } else if (SzukajPodmiotuPoRachunku(konta, konto)) {
                // A payment scheme of the account names a contractor the
                // company does not hold: the operation fails on it, as before.
                knt = kontrahenci->ItemWhere({{"Knt_KntId", konta.AsInteger("PodmiotID")}});
            } else {
                knt = nieokreslony;
                nazwa = CutAtNul(nazwyPliku, kNadawca, kWyciag);
            }
            z->Set("Podmiot", erp::ToVariant(knt));
            const bool ogolny =
                knt == nieokreslony || knt->Get("Akronim").toString() == QStringLiteral("!NIEOKREŚLONY!");
            if (ogolny) {
                z->Set("Nazwa1", nazwa.mid(0, 50));
                z->Set("Nazwa2", nazwa.mid(50, 50));
                z->Set("Nazwa3", nazwa.mid(100, 50));
            }
            QString opis = tytulPliku;
            if (!konto.isEmpty()) {
                if (!ogolny) {
                    z->Set("IBAN", iban);
                    z->Set("RachunekNr", konto);
                    z->Set("PodmiotRachunekLp", lp);
                    z->Set("KontoPrzeciwstawne", knt->Get(op.kwota_transakcji >= 0 ? "KontoOdb" : "KontoDost"));
                } else {
                    opis += " Konto:" + konto;
                }
            } else if (ogolny && !op.id_simp.isEmpty()) {
                opis += " SIMP:" + op.id_simp;
            }
            // The same operation recorded before (the statement picked again):
            // skipped, as the report's records identify it.
            opis = CutAtNul(opis, kOpis, kWyciag);
            // Who the party is when there is no account (the names as the
            // record keeps them, three parts of 50): the same whether the
            // payer is found now or was not when it was booked.
            const QString kto = ogolny  ? nazwa.left(150)
                                : poSimp ? TZapisyRaportu::KtoSimp(op.id_simp.trimmed())
                                         : TZapisyRaportu::KtoPodmiot(1, knt->ID());
            const QString kontoZapisu = ogolny ? QString() : konto;
            if (wRaporcie.JuzJest(tozsamosc, op.data_ksiegowania, op.kwota_transakcji, kontoZapisu, opis, kto)) {
                LogDebug(TZapisyRaportu::Pominieto(op.data_ksiegowania, op.kwota_transakcji, konto, opis));
                sesja->RestoreState(0);
                wynik.los = Los::JuzByla;
                wynik.powod = "jest już zapisana w raporcie " + Ctx.numerPelny;
                return;
            }
            if (!odmowa.isEmpty()) {
                LogDebug(odmowa);
                sesja->RestoreState(0);
                wynik.powod = odmowa;
                return;
            }
            z->Set("Opis", opis);
            z->Set("Tozsamosc", tozsamosc);
            // A contractor found by its SIMP id with no account in the file:
            // the id is kept on the record, so that the operation stays known
            // by it when the id is later taken off the contractor.
            if (poSimp && kontoZapisu.isEmpty())
                z->Set("NumerObcy", kto);
            if (Debug)  // the texts are made only for a log that shows them
                LogDebug("Zapisuję...|" + knt->Get("Akronim").toString() + "|" + knt->Column("Knt_Nazwa1").toString() + "|");
            sesja->Save();
            wRaporcie.Zaksiegowana(tozsamosc);
            wynik.los = Los::Zaksiegowana;
            wynik.lp = z->Get("Lp").toInt();
            wynik.id = z->ID();
        } catch (const QzError& e) {
            sesja->RestoreState(0);
            // A full disk or a busy company ends the statement's unit (SQLite
            // may have rolled it back already): no later operation may go in
            // on its own.
            if (w.bladKonczy || e.ClassName() == QLatin1String("EAbort") || BladZatrzymujePrace(e))
                throw;
            LogDebug("Błąd dodawania zapisu: \"" + e.Message() + "\"");
            wynik.powod = "błąd zapisu: " + e.Message();
        }
    };

    const TTozsamoscPliku tozsamosc = TozsamoscPliku(plik);
    TRejestrImportowPlikow rejestr(DM->AC, QStringLiteral("RaZozIz"));
    // Only the statements that reach the register are named in it.
    QList<const TmtWyciag*> doRejestru;
    for (const TmtWyciag& s : Wyciagi)
        if (!s.Operacje.isEmpty() && BladWyciagu(s, nullptr, nullptr).isEmpty())
            doRejestru << &s;
    const QStringList czesci = CzesciWyciagow(doRejestru);
    int nrWRejestrze = 0;
    for (const TmtWyciag& s : Wyciagi) {
        const int ile = int(s.Operacje.size());
        Rozliczenie.Przeczytano(ile);
        int wierszBledu = 0, zla = -1;
        const QString blad = BladWyciagu(s, &wierszBledu, &zla);
        if (!blad.isEmpty()) {
            // Refused whole, before anything of it is booked: the operation
            // at fault named first, then the others of the statement.
            LogDebug(s.Nazwa() + " odrzucony w całości, nic z niego nie zaksięgowano: " + blad);
            if (ile == 0)
                Rozliczenie.NieOdczytano(s.Nazwa() + " (wiersz " + QString::number(wierszBledu ? wierszBledu : s.wiersz) + ")", blad);
            if (zla >= 0)
                Rozliczenie.Odrzucono(CoOperacji(s, zla), s.Nazwa() + " odrzucony w całości: " + blad, s.Operacje[zla].wiersz);
            for (int i = 0; i < ile; ++i)
                if (i != zla)
                    Rozliczenie.Odrzucono(CoOperacji(s, i), s.Nazwa() + " odrzucony w całości: " + blad, s.Operacje[i].wiersz);
            continue;
        }
        if (ile == 0)
            continue;
        const QString czesc = czesci.value(nrWRejestrze++);
        QString komunikat;
        if (rejestr.Sprawdz(plik, tozsamosc, czesc, komunikat)) {
            LogDebug(komunikat);
            for (int i = 0; i < ile; ++i)
                Rozliczenie.JuzByl(CoOperacji(s, i), komunikat, s.Operacje[i].wiersz);
            continue;
        }

        // One statement is one transaction: an error that ends the import leaves nothing of it.
        // Its log lines (the statement's lines, one block per operation) are
        // written in one write when it ends: a write of their own for every
        // operation cost more than the rest of the operation's reading. None of
        // them names a record as imported (those lines follow the commit), so a
        // statement that failed has them written as they were logged.
        QVector<Wynik> wyniki(ile);
        int zapisane = 0;  // operations recorded
        bool wRejestrze = false;
        TLogJednostki logWyciagu;
        TJednostkaPracy jednostka(DM->AC);
        try {
            // Asked again inside the unit: another program may have booked it meanwhile.
            wRejestrze = rejestr.Zaimportowany(tozsamosc, czesc);
            if (!wRejestrze) {
                wRaporcie.Wczytaj(Ctx.brpId);
                // The session opens with the first operation to record.
                otworz();
                const QString koniec = s.koniec < 0 ? QString()
                                       : "wyciąg kończy się na operacji typu 940 (wiersz " +
                                             QString::number(s.wierszKonca) +
                                             "): ta i dalsze operacje wyciągu nie są importowane";
                if (s.koniec >= 0)
                    LogDebug(s.Nazwa() + ": " + koniec);
                // The balance after each operation, as the statement makes it.
                qint64 saldo = Grosze(s.saldo_poczatkowe);
                for (int i = 0; i < ile; ++i) {
                    if (OnPump)
                        OnPump();
                    if (STOPFLAGA)
                        throw QzError("Przerwano import.", "EAbort");
                    saldo += Grosze(s.Operacje[i].kwota_transakcji);
                    if (s.koniec >= 0 && i >= s.koniec) {
                        wyniki[i].powod = koniec;
                        continue;
                    }
                    zapisz(s, s.Operacje[i], saldo, wyniki[i]);
                    if (wyniki[i].los == Los::Zaksiegowana)
                        ++zapisane;
                }
            }
            if (zapisane == 0) {
                jednostka.Wycofaj();
            } else {
                // The source is remembered only when every operation of it is
                // in the report: one refused now may be booked by a later run.
                const bool calosc = std::all_of(wyniki.cbegin(), wyniki.cend(),
                                                [](const Wynik& x) { return x.los != Los::Odrzucona; });
                if (calosc) {
                    // The records' ids as their saves gave them: a query for
                    // them by position read the whole report's records again.
                    QList<TObiektImportu> obiekty;
                    obiekty.reserve(zapisane);
                    for (const Wynik& w : std::as_const(wyniki))
                        if (w.los == Los::Zaksiegowana)
                            obiekty.append({QStringLiteral("CDN.BnkZapisy"), QStringLiteral("BZp_BZpID"), w.id});
                    rejestr.Zapisz(tozsamosc, czesc,
                                   LiczbaPoPolsku(zapisane, "zapis", "zapisy", "zapisów") + " w raporcie " + Ctx.numerPelny, obiekty);
                }
                jednostka.Zatwierdz();
            }
            logWyciagu.Zatwierdz();
        } catch (const QzError& e) {
            jednostka.WycofajPoBledzie();
            logWyciagu.Zatwierdz();
            // A full disk or a company held by another program: no later
            // statement would fare better, the run ends here.
            if (BladZatrzymujePrace(e))
                throw;
            if (e.ClassName() == QLatin1String("EAbort")) {
                LogDebug(TekstPrzerwania());
                Rozliczenie.Przerwano();
                return false;
            }
            LogDebug("Błąd importu: " + e.Message());
            LogDebug("Nie zapisano żadnego zapisu z tego wyciągu.");
            for (int i = 0; i < ile; ++i)
                Rozliczenie.Odrzucono(CoOperacji(s, i),
                                      "błąd zapisu: " + e.Message() + " - nic z " + s.Nazwa() + " nie zaksięgowano",
                                      s.Operacje[i].wiersz);
            Niepowodzenie(plik);
            return false;
        }
        if (wRejestrze) {
            rejestr.Sprawdz(plik, tozsamosc, czesc, komunikat);
            LogDebug(komunikat);
            for (int i = 0; i < ile; ++i)
                Rozliczenie.JuzByl(CoOperacji(s, i), komunikat, s.Operacje[i].wiersz);
            continue;
        }
        // Named only once the statement is in the database.
        RozliczWyciag(
            wyniki, [&](int i) { return CoOperacji(s, i); }, [&](int i) { return s.Operacje[i].wiersz; });
        LogDebug("Zaimportowano zapisów: " + QString::number(zapisane));
    }
    return true;
}
