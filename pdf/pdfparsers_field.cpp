// Parsers that read text fields (the runs of one text block joined by "|")
// and their parts: Play, Kmd and TauronMulti.
#include "pdf/pdfparser.h"
#include "pdf/pdfparser_p.h"

#include "core/textutils.h"

#include <cmath>

using namespace pdfparse;

namespace {

// A page number above PagesCount gives a null page, so each parser below returns an empty
// document. Only that upper bound is tested here; any other number goes to PageContent unchanged.
const TPDFel* PageOf(TPDFimp& imp, int pageNo) { return pageNo <= imp.PagesCount ? imp.PageContent(pageNo) : nullptr; }

} // namespace

// --- Play -----------------------------------------------------------------------

TTextDocument TPDFParserPlay::GetDocument(TPDFimp& imp, int pageNo) const
{
    TTextDocument doc;
    const TPDFel* p = PageOf(imp, pageNo);
    if (!p)
        return doc;
    // part(f, n) passes field f's "|"-joined text and n straight to getSubField; the parsers use n
    // = 0 for the first part.
    const auto part = [&imp](const TTextItem& f, int n) { return imp.getSubField(f.s, n); };
    TTextDocHeader& h = doc.hdr;
    const TTextItem d = FindTextFieldContaining(p, QStringLiteral("Data wystawienia|"));
    // The issue date is part 5 of the field that contains "Data wystawienia|". The sale date below
    // copies it, since this layout prints only one date.
    h.data_wys = With(d, NormalizeDateStr(part(d, 5)));
    h.data_sprz = h.data_wys;
    const TTextItem s = FindTextFieldPrefix(p, QStringLiteral("SPRZEDAWCA"));
    h.sprz_nazwa = With(s, part(s, 1));
    h.sprz_adres = With(s, part(s, 2) + ", " + part(s, 3));
    // Part 4 starts with "NIP: ", five characters, so reading from the 6th keeps the number; its
    // dashes are dropped, e.g. "NIP: 12-34" gives "1234".
    h.sprz_nip = With(s, NoDash(From(part(s, 4), 6)));

    // The buyer block is the field right after the one that reads "NABYWCA".
    const TTextItem b = GetTextField(p, FindTextField(p, QStringLiteral("NABYWCA")).idx + 1);
    QString p0 = part(b, 0), p1 = part(b, 1), p2 = part(b, 2), p3 = part(b, 3), p4 = part(b, 4);
    QString nip;
    // A fifth part means the buyer's name took two lines (parts 0 and 1). Otherwise the name is
    // one line and the address and NIP each sit one part earlier.
    if (!p4.isEmpty()) {
        h.nab_nazwa = With(b, (p0 + " " + p1).trimmed());
        h.nab_adres = With(b, p2 + ", " + p3);
        nip = p4;
    } else {
        h.nab_nazwa = With(b, p0.trimmed());
        h.nab_adres = With(b, p1 + ", " + p2);
        nip = p3;
    }
    h.nab_nip = With(b, NoDash(From(nip, 6)));

    // The notes come from the same field as the issue date, part 7.
    h.uwagi = With(d, part(d, 7));
    const TTextItem nr = FindTextFieldPrefix(p, QStringLiteral("Numer faktury"));
    h.nr_dok = With(nr, part(nr, 1));
    const TTextItem k = FindTextFieldPrefix(p, QStringLiteral("Numer konta bankowego"));
    h.sprz_nrkonta = With(k, NoBlanks(part(k, 1)));
    h.rodz_plat = With(k, part(k, 3));
    const TTextItem t = FindTextFieldContaining(p, QStringLiteral("TERMIN PŁATNOŚCI:"));
    h.data_plat = With(t, NormalizeDateStr(part(t, 3)));

    static const QString head =
        QStringLiteral("FAKTURA VAT|NAZWA TOWARU LUB USŁUGI|NETTO (ZŁ)|STAWKA VAT|VAT (ZŁ)|BRUTTO (ZŁ)|");
    const TTextItem r = FindTextFieldPrefix(p, head);
    // The rows follow the column heads in the same field, five parts per row.
    QString rest = r.s.mid(head.size());
    for (int n = 0;;) {
        // The loop advances only through getSubFieldAndDeleteIt(rest, 4) below. It ends on the
        // first pass whose gross part is empty.
        const QString name = imp.getSubField(rest, 0), net = imp.getSubField(rest, 1), rate = imp.getSubField(rest, 2),
                      vat = imp.getSubField(rest, 3), gross = imp.getSubField(rest, 4);
        imp.getSubFieldAndDeleteIt(rest, 4);
        // A row missing any of its five parts is skipped and takes no number. The quantity is 1,
        // so the unit price and the net value are the same printed net.
        if (!name.isEmpty() && !net.isEmpty() && !rate.isEmpty() && !vat.isEmpty() && !gross.isEmpty()) {
            TPozDok row;
            row << With(r, QString::number(++n)) << With(r, name) << With(r, QStringLiteral("1")) << With(r, net)
                << With(r, net) << With(r, rate) << With(r, vat) << With(r, gross);
            doc.poz << row;
        }
        if (gross.isEmpty())
            break;
    }
    return doc;
}

// --- Kmd --------------------------------------------------------------------------

namespace {

// To 0.01, halves away from zero (a product of two printed amounts).
double RoundCents(double v)
{
    const double c = v * 100.0;
    // Adding 1e-7 before rounding turns a product meant to be 267.5 cents but computed a hair
    // below into 268, i.e. 2.68.
    return std::round(c + (c >= 0 ? 1e-7 : -1e-7)) / 100.0;
}

} // namespace

TTextDocument TPDFParserKmd::GetDocument(TPDFimp& imp, int pageNo) const
{
    TTextDocument doc;
    const TPDFel* p = PageOf(imp, pageNo);
    if (!p)
        return doc;
    const auto part = [&imp](const TTextItem& f, int n) { return imp.getSubField(f.s, n); };
    TTextDocHeader& h = doc.hdr;
    // Fields 1 and 2 sit at fixed places: the issue date is part 1 of field 1, the sale date part
    // 0 of field 2.
    const TTextItem f1 = GetTextField(p, 1), f2 = GetTextField(p, 2);
    h.data_wys = With(f1, NormalizeDateStr(part(f1, 1)));
    h.data_sprz = With(f2, NormalizeDateStr(part(f2, 0)));
    const TTextItem due = FindTextFieldContaining(p, QStringLiteral("Termin płatności/ Due date  :"));
    h.data_plat = With(due, NormalizeDateStr(part(due, 0)));
    const TTextItem w = FindTextFieldPrefix(p, QStringLiteral("Wystawca/ Issuer:"));
    h.sprz_nazwa = With(w, part(w, 1));
    h.sprz_adres = With(w, part(w, 2) + ", " + part(w, 3));
    const TTextItem sn = FindTextFieldContaining(p, QStringLiteral("NIP/VAT ID:"));
    h.sprz_nip = With(sn, From(part(sn, 0), 3));
    const TTextItem rc = FindTextFieldPrefix(p, QStringLiteral("Odbiorca / Recipient :"));
    // Parts 1 and 2 are joined with no blank between them.
    h.nab_nazwa = With(rc, part(rc, 1) + part(rc, 2));
    h.nab_adres = With(rc, part(rc, 3) + ", " + part(rc, 4));
    const TTextItem bn = FindTextFieldContaining(p, QStringLiteral("NIP/VAT ID :"));
    h.nab_nip = With(bn, part(bn, 0));
    h.nr_dok = GetTextItem(p, 0);
    const TTextItem acc =
        FindTextFieldContaining(p, QStringLiteral("Nr rachunku beneficjenta / Beneficiary's account number :"));
    // Blanks are removed first, then the first two characters are dropped.
    h.sprz_nrkonta = With(acc, From(NoBlanks(part(acc, 0)), 3));
    h.rodz_plat = TextOnly(QStringLiteral("przelew"));

    const TTextItem n = FindTextItem(p, QStringLiteral("Nazwa (rodzaj) towaru lub "));
    const TTextItem pd = FindTextItem(p, QStringLiteral("Product or service description"));
    // Each column head is searched near the one before it, within the given x and y distances. A
    // head found in the wrong place shifts every band read below.
    const TTextItem q = FindTextItemNear(p, QStringLiteral("Quantity"), n.x, n.y, 16000, 5900);
    const TTextItem c = FindTextItemNear(p, QStringLiteral("Cena "), n.x, n.y, 24000, 500);
    const TTextItem v = FindTextItemNear(p, QStringLiteral("Stawka VAT/ "), c.x, c.y, 12000, 5700);
    const TTextItem a = FindTextItemNear(p, QStringLiteral("Kwota VAT/"), v.x, v.y, 6700, 5800);
    const TTextItem g = FindTextItemNear(p, QStringLiteral("Wartość "), a.x, a.y, 7300, 6000);
    // Descriptions are read from 1400 left of the English header up to the quantity column. The
    // first search reaches 43800 down; later ones reach 10000.
    const qint64 left = pd.x - 1400;
    qint64 y = pd.y, depth = 43800;
    for (int no = 1;; ++no) {
        const TTextItem r = FindTextItemInColumnBelow(p, left, q.x, y, depth);
        // Run index 0 also stops the loop, not only a missing run.
        if (r.idx <= 0)
            break;
        const TTextItem d = Band(p, left, q.x, r.y, 150);
        // The run after the description's first line is taken as its second line and appended with
        // no blank between.
        const TTextItem next = GetTextItem(p, d.idx + 1);
        // The search goes on below the row's last line; a line that lies
        // no lower than where this search started cannot lead on.
        const qint64 searchY = y;
        y = next.y < searchY ? next.y : r.y;
        depth = 10000;
        TPozDok row;
        row << TextOnly(QString::number(no)) << With(d, d.s + next.s) << TextOnly(QStringLiteral("1"));
        // The amounts are read at y as just moved, with a tolerance of 1500, between consecutive
        // column heads. The gross band reaches 9000 past its head.
        const TTextItem net = Band(p, c.x, v.x, y, 1500);
        row << net << net << Band(p, v.x, a.x, y, 1500) << Band(p, a.x, g.x, y, 1500) << Band(p, g.x, g.x + 9000, y, 1500);
        // With no printed VAT, the VAT and the gross are computed from the net and the rate. The
        // rate defaults to 23 and the net to 0 when unreadable. Example: net "1 000,00" and "23%"
        // give 230 and 1230, written with FmtDot and then turned to commas.
        if (row[6].s.trimmed().isEmpty()) {
            QString rateText = row[5].s;
            if (rateText.contains(QLatin1Char('%')))
                rateText = rateText.left(rateText.indexOf(QLatin1Char('%')));
            const double rate = StrToFloatDef(rateText.trimmed(), 23, FmtDot);
            QString netText = NoBlanks(row[4].s.trimmed());
            netText.replace(QLatin1Char(','), QLatin1Char('.'));
            const double netValue = StrToFloatDef(netText, 0, FmtDot);
            row[6].s = FloatToStr(RoundCents(netValue * rate / 100.0), FmtDot);
            row[7].s = FloatToStr(RoundCents(netValue * (1 + rate / 100.0)), FmtDot);
            for (int cell : {5, 6, 7})
                row[cell].s.replace(QLatin1Char('.'), QLatin1Char(','));
        }
        doc.poz << row;
    }
    return doc;
}

// --- TauronMulti -------------------------------------------------------------------

namespace {

// Table rows of seven fields from field f on; drop: descriptions that are totals.
void TauronRows(TPDFimp&, const TPDFel* p, int f, const QStringList& drop, TListaPozDok& rows)
{
    // Fields come seven per row; the loop stops at the first field that, without its dots, is no
    // whole number above 0 ("3." reads as 3).
    for (;; f += 7) {
        TTextItem first = GetTextField(p, f);
        first.s.remove(QLatin1Char('.'));
        if (first.idx <= 0 || !WholeAbove0(first.s))
            break;
        TPozDok row(10);
        row[0] = first;
        row[1] = GetTextField(p, f + 1);
        // The printed order is number, description, net, rate, VAT, gross, quantity; cells 8 and 9
        // stay empty.
        row[4] = GetTextField(p, f + 2);
        row[5] = GetTextField(p, f + 3);
        row[6] = GetTextField(p, f + 4);
        row[7] = GetTextField(p, f + 5);
        row[2] = GetTextField(p, f + 6);
        for (int c : {4, 6, 7})
            row[c].s = NoBlanks(row[c].s);
        // A quantity that reads as 0 or as no number counts as 1, so the unit
        // price is the net value.
        if (row[2].s == QStringLiteral("0"))
            row[2].s = QStringLiteral("1");
        double net = 0, qty = 1;
        if (!ReadInvoiceAmount(row[4].s, net))
            net = 0;
        if (!ReadInvoiceAmount(row[2].s, qty) || qty == 0)
            qty = 1;
        // The unit price is the net over the quantity, rounded to cents: a net of 100,00 over 3
        // gives 3333.33 cents, then 3333, written "33,33".
        row[3] = With(row[4], FloatToStr(std::nearbyint(net * 100.0 / qty) / 100.0, FmtComma));
        // A dropped total still uses its seven fields, so the next row keeps its place.
        if (drop.contains(row[1].s))
            continue;
        rows << row;
    }
}

} // namespace

TTextDocument TPDFParserTauronMulti::GetDocument(TPDFimp& imp, int pageNo) const
{
    TTextDocument doc;
    const TPDFel* p = PageOf(imp, pageNo);
    if (!p)
        return doc;
    const auto part = [&imp](const TTextItem& f, int n) { return imp.getSubField(f.s, n); };
    if (pageNo >= 2) {
        // Annex pages give a "zał" row only when both the supply point field and, within 15 fields
        // after it, the address label are found.
        const TTextItem d = FindTextField(p, QStringLiteral("Nr punktu poboru:"));
        if (d.idx >= 0) {
            const TTextItem e = GetTextField(p, d.idx + 1);
            const TTextItem a = FindTextFieldInWindow(p, e.idx, 15, QStringLiteral("Adres punktu poboru:"));
            if (a.idx >= 0) {
                const QString addr = GetTextField(p, a.idx + 1).s.mid(4);
                const qsizetype comma = addr.indexOf(QLatin1Char(','));
                const QString before = comma < 0 ? addr : addr.left(comma);
                const QString after = comma < 0 ? QString() : addr.mid(comma + 1);
                TPozDok row(10);
                row[0] = TextOnly(QStringLiteral("zał"));
                row[8] = With(e, e.s.mid(5));
                // The address, from its 5th character, is split at the first comma. The part after
                // it loses 8 characters and goes before the street: "Long St 1, 00-000 Town" gives
                // "Town,Long St 1".
                row[9] = TextOnly(after.mid(8) + "," + before);
                doc.poz << row;
            }
        }
        const TTextItem anchor = FindTextField(p, QStringLiteral("Nr punktu poboru|PPE"));
        // Annex rows are read only when the field before the table head is "Lp". They start 6
        // fields after the head, and "Ogółem:" totals are left out.
        if (anchor.idx >= 1 && GetTextField(p, anchor.idx - 1).s == QStringLiteral("Lp"))
            TauronRows(imp, p, anchor.idx + 6, {QStringLiteral("Ogółem:")}, doc.poz);
        return doc;
    }

    TTextDocHeader& h = doc.hdr;
    const TTextItem u = FindTextItemPrefix(p, QStringLiteral("Za okres od"));
    // Reading from the 12th character drops the 11-character prefix "Za okres od".
    h.uwagi = With(u, From(u.s, 12));
    const TTextItem dw = After(p, FindTextItem(p, QStringLiteral("Data wystawienia:")));
    h.data_wys = With(dw, NormalizeDateStr(dw.s));
    h.data_sprz = h.data_wys;
    const TTextItem s = FindTextFieldPrefix(p, QStringLiteral("Sprzedawca:"));
    h.sprz_nazwa = With(s, part(s, 1));
    h.sprz_adres = With(s, part(s, 2));
    h.sprz_nip = With(s, NoDash(From(part(s, 3), 6)));
    const TTextItem b = FindTextFieldPrefix(p, QStringLiteral("Nabywca:"));
    h.nab_nazwa = With(b, part(b, 1) + " " + part(b, 2));
    h.nab_adres = With(b, part(b, 3) + ", " + part(b, 4));
    h.nab_nip = With(b, NoDash(From(part(b, 5), 6)));
    const TTextItem f = FindTextFieldPrefix(p, QStringLiteral("FAKTURA VAT|\u00a0NR|"));
    h.nr_dok = With(f, part(f, 2).trimmed());
    // The seller's account is part 9 of the same seller field, with its blanks removed.
    h.sprz_nrkonta = With(s, NoBlanks(part(s, 9)));
    h.rodz_plat = TextOnly(QStringLiteral("przelew"));
    const TTextItem tp = After(p, FindTextItem(p, QStringLiteral("Termin płatności:")));
    h.data_plat = With(tp, NormalizeDateStr(tp.s));

    // The page 1 table starts 7 fields after "Lp:", without the settlement and amount-due lines.
    TauronRows(imp, p, FindTextField(p, QStringLiteral("Lp:")).idx + 7,
               {QStringLiteral("Wynik rozliczenia ( 1 + 2 )"), QStringLiteral("Do zapłaty")}, doc.poz);
    return doc;
}
