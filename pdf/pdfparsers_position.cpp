// Parsers that read text runs by anchor, order and position: GetEntra,
// WsMWroc (one accounting note per page) and N3Net.
#include "pdf/pdfparser.h"
#include "pdf/pdfparser_p.h"

#include "core/textutils.h"

#include <QRegularExpression>

using namespace pdfparse;

// --- GetEntra ------------------------------------------------------------------

TTextDocument TPDFParserGetEntra::GetDocument(TPDFimp& imp, int pageNo) const
{
    TTextDocument doc;
    const TPDFel* p = pageNo <= imp.PagesCount ? imp.PageContent(pageNo) : nullptr;
    if (!p)
        return doc;
    TTextDocHeader& h = doc.hdr;
    TTextItem t = GetTextItem(p, 1);
    h.data_wys = With(t, NormalizeDateStr(t.s));
    t = GetTextItem(p, 3);
    h.data_sprz = With(t, NormalizeDateStr(t.s));

    const TTextItem s1 = Below(p, FindTextItem(p, QStringLiteral("Sprzedawca:")), 60, 1400);
    const TTextItem s2 = Below(p, s1, 60, 1400);
    const TTextItem s3 = Below(p, s2, 60, 1400);
    h.sprz_nazwa = s1;
    h.sprz_adres = With(s2, s2.s + ", " + s3.s);
    t = Below(p, s3, 60, 1400);
    h.sprz_nip = With(t, NoDash(From(t.s, 5)));

    const TTextItem b1 = Below(p, FindTextItem(p, QStringLiteral("Nabywca:")), 60, 5100);
    const TTextItem b2 = Below(p, b1, 60, 1700);
    const TTextItem b3 = Below(p, b2, 60, 1700);
    const TTextItem b4 = Below(p, b3, 60, 1700);
    h.nab_nazwa = With(b1, b1.s + " " + b2.s);
    h.nab_adres = With(b3, b3.s + ", " + b4.s);
    t = Below(p, b4, 60, 1700);
    h.nab_nip = With(t, t.s.mid(5, 10));

    h.uwagi = Below(p, FindTextItem(p, QStringLiteral("Adres punktu poboru:")), 60, 1600);
    h.nr_dok = GetTextItem(p, 11);
    h.sprz_nrkonta = After(p, FindTextItem(p, QStringLiteral("Nr rachunku:")));
    h.rodz_plat = TextOnly(QStringLiteral("przelew"));
    // The due date reads "do dd.mm.yyyy"; only that shape is rebuilt by
    // character positions, any other goes through the date normaliser.
    t = After(p, FindTextItem(p, QStringLiteral("Termin płatności:")));
    static const QRegularExpression doDate(QStringLiteral("^do \\d\\d\\.\\d\\d\\.\\d{4}$"));
    if (doDate.match(t.s).hasMatch())
        h.data_plat = With(t, t.s.mid(9, 4) + "-" + t.s.mid(6, 2) + "-" + t.s.mid(3, 2));
    else
        h.data_plat = With(t, NormalizeDateStr(t.s.trimmed()));

    const TTextItem lp = FindTextItem(p, QStringLiteral("LP."));
    const qint64 cols[8] = {
        FindTextItem(p, QStringLiteral("Nazwa towaru lub usługi")).x, FindTextItem(p, QStringLiteral("Zużycie ")).x,
        FindTextItem(p, QStringLiteral("Cena**")).x,                  FindTextItem(p, QStringLiteral("Netto")).x,
        FindTextItem(p, QStringLiteral("Stawka")).x,                  FindTextItem(p, QStringLiteral("Podatek ")).x,
        FindTextItem(p, QStringLiteral("Brutto")).x,                  0,
    };
    const auto row = [&](const TTextItem& mark) {
        TPozDok r;
        r << mark;
        for (int c = 0; c < 6; ++c)
            r << Band(p, cols[c], cols[c + 1], mark.y);
        r << Band(p, cols[6], cols[6] + 7000, mark.y);
        doc.poz << r;
    };
    // Each row marker "n." below the one before it opens a row, from "1."
    // under the header on: an invoice of more rows than two keeps them all
    // (its entry without the later rows would lack part of its amounts).
    TTextItem nad = lp;
    for (int n = 1;; ++n) {
        const TTextItem r = FindTextItem(p, QString::number(n) + u'.');
        if (r.idx <= 0 || r.y >= nad.y)
            break;
        row(r);
        nad = r;
    }
    return doc;
}

// --- WsMWroc ---------------------------------------------------------------------

TTextDocument TPDFParserWsMWroc::GetDocument(TPDFimp& imp, int pageNo) const
{
    TTextDocument doc;
    const TPDFel* p = pageNo <= imp.PagesCount ? imp.PageContent(pageNo) : nullptr;
    if (!p)
        return doc;
    TTextDocHeader& h = doc.hdr;
    const TTextItem w = FindTextItemPrefix(p, QStringLiteral("Wspólnota Mieszkaniowa"));
    h.sprz_nazwa = w;
    h.sprz_adres = Below(p, w, 120, 2300);
    const TTextItem l = Below(p, h.sprz_adres, 120, 2300);
    h.sprz_nip = Right(p, l, 4600, 120);

    // The buyer: the page's first run, its address in the two lines below
    // it and the tax id below those ("NIP: " and ten characters).
    const TTextItem n0 = GetTextItem(p, 0);
    h.nab_nazwa = n0;
    const TTextItem a1 = Below(p, n0, 150, 4000);
    const TTextItem a2 = Below(p, a1, 150, 1600);
    h.nab_adres = With(a1, a1.s + " " + a2.s);
    const TTextItem nn = Below(p, a2, 120, 1600);
    h.nab_nip = With(nn, nn.s.mid(5, 10));

    const TTextItem pay = FindTextItemPrefix(p, QStringLiteral("Należność płatna w terminie do dnia"));
    const QString due = pay.s.mid(37, 10).trimmed();
    h.data_plat = due.isEmpty() ? Right(p, pay, 19500, 120) : With(pay, due);

    h.uwagi = Right(p, FindTextItem(p, QStringLiteral("Dotyczy obiektów:")), 13500, 150);
    h.nr_dok = Right(p, FindTextItem(p, QStringLiteral("NOTA KSIĘGOWA NR")), 21000, 420);
    const TTextItem u = Right(p, h.nr_dok, 15300, 150);
    h.data_wys = Right(p, u, 6000, 150);
    h.data_sprz = h.data_wys;
    const TTextItem acc = Below(p, FindTextItemPrefix(p, QStringLiteral("przelewem na konto:")), 16000, 2500);
    h.sprz_nrkonta = With(acc, NoBlanks(acc.s));
    h.rodz_plat = TextOnly(QStringLiteral("przelew"));

    // One row: the charged amount is the gross; the note is not subject to
    // VAT, so the net equals the gross and the VAT is 0. An amount printed
    // with thousands blanks is read as such; one that is no number at all is
    // passed on as printed, so the import rejects the note instead of
    // entering it with 0.
    const TTextItem k = Right(p, FindTextItemPrefix(p, QStringLiteral("Obciążyliśmy")), 300, 6500);
    double gross = 0;
    const QString net = ReadInvoiceAmount(k.s, gross) ? CurrencyText(gross) : k.s;
    TPozDok r;
    r << With(k, QStringLiteral("1.")) << Right(p, k, 13500, 120) << With(k, QStringLiteral("1")) << With(k, net)
      << With(k, net) << With(k, QStringLiteral("-2")) << With(k, QStringLiteral("0")) << k;
    doc.poz << r;
    return doc;
}

// --- N3Net ------------------------------------------------------------------------

TTextDocument TPDFParserN3Net::GetDocument(TPDFimp& imp, int pageNo) const
{
    TTextDocument doc;
    const TPDFel* p = pageNo <= imp.PagesCount ? imp.PageContent(pageNo) : nullptr;
    if (!p)
        return doc;
    TTextDocHeader& h = doc.hdr;
    h.data_wys = After(p, FindTextItem(p, QStringLiteral("Data wystawienia:")));
    h.data_sprz = After(p, FindTextItem(p, QStringLiteral("Data sprzedaży:")));
    const TTextItem n1 = After(p, FindTextItem(p, QStringLiteral("Sprzedawca:")));
    const TTextItem n2 = After(p, n1), n3 = After(p, n2);
    h.sprz_nazwa = n1;
    h.sprz_adres = With(n2, n2.s + ", " + n3.s);
    TTextItem t = After(p, n3);
    h.sprz_nip = With(t, NoDash(From(t.s, 6)));
    const TTextItem m1 = After(p, FindTextItemPrefix(p, QStringLiteral("Nabywca")));
    const TTextItem m2 = After(p, m1), m3 = After(p, m2);
    h.nab_nazwa = m1;
    h.nab_adres = With(m2, m2.s + ", " + m3.s);
    t = After(p, m3);
    h.nab_nip = With(t, NoDash(From(t.s, 6)));
    h.uwagi = After(p, FindTextItem(p, QStringLiteral("Tytuł przelewu:")), 2);
    t = FindTextItemPrefix(p, QStringLiteral("Faktura VAT nr:"));
    h.nr_dok = With(t, From(t.s, 17));
    t = After(p, FindTextItem(p, QStringLiteral("Numer konta bankowego:")), 2);
    h.sprz_nrkonta = With(t, NoBlanks(t.s));
    h.rodz_plat = TextOnly(QStringLiteral("przelew"));
    t = FindTextItemPrefix(p, QStringLiteral("Termin płatności:"));
    h.data_plat = With(t, t.s.mid(18, 10));

    for (int k = 30; WholeAbove0(GetTextItem(p, k).s); k += 9) {
        TPozDok r;
        r << GetTextItem(p, k) << GetTextItem(p, k + 1) << GetTextItem(p, k + 2);
        for (int c = 4; c <= 8; ++c)
            r << GetTextItem(p, k + c);
        for (int c : {3, 4, 6, 7}) {
            r[c].s.remove(QStringLiteral(" PLN"));
            r[c].s.replace(QLatin1Char('.'), QLatin1Char(','));
        }
        r[5].s.remove(QStringLiteral(" %"));
        if (r[1].s.left(21) == QStringLiteral("Abonament za TV SMART"))
            continue;
        doc.poz << r;
    }
    return doc;
}
