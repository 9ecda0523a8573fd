/*
 * Builds a label as a list of positioned fields and turns it into a ZPL program and an on-screen
 * preview. The Add methods share the layout state cury, lasty and curCol through Column and Place,
 * so fields must be added top to bottom, with each column-2 field right after the column-1 field
 * whose row it shares. GetZPLCode walks Pola in that order, sending bar code data through
 * Code128Encode and ZplCode128Data and text through FieldData. FormPreview scales the same dot
 * coordinates onto a widget and draws bar codes with DrawCode128, so screen and printer use one
 * encoder.
 */
#include "trade/barcodes/etykieta.h"

#include "trade/barcodes/code128.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cmath>

namespace {

// Masks to the low byte and writes it as an uppercase two-digit escape, e.g. '^' (94) becomes
// "_5E"; under ^FH the printer reads the underscore as the start of such a pair.
QString Hex(int c) { return QStringLiteral("_%1").arg(c & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// Picks the characters the printer would take as a command prefix (^ and ~), the ^FH escape marker
// itself, control characters and DEL.
bool NeedsEscape(QChar c) { return c == '^' || c == '~' || c == '_' || c.unicode() < 32 || c.unicode() == 127; }

// "^FH^FD" with escapes when the data needs them, plain "^FD" otherwise, so
// ordinary labels stay as the printer's own tools write them.
QString FieldData(const QString& text)
{
    // One scan decides the field form: ^FH is written exactly when ZplEscapeText will change
    // something, because without it the printer would print the _XX pairs as text.
    bool esc = false;
    for (QChar c : text)
        esc = esc || NeedsEscape(c);
    return (esc ? QStringLiteral("^FH^FD") : QStringLiteral("^FD")) + ZplEscapeText(text) + "^FS";
}
}  // namespace

// Copies the text character by character, replacing each character NeedsEscape picks with its Hex
// form, so "A^B" becomes "A_5EB"; every escaped character is below 128, so the byte mask in Hex
// loses nothing.
QString ZplEscapeText(const QString& text)
{
    QString out;
    for (QChar c : text)
        out += NeedsEscape(c) ? Hex(c.unicode()) : QString(c);
    return out;
}

QString ZplCode128Data(const std::vector<int>& values)
{
    QString out;
    // An empty value list, as Code128Encode gives for a refused text, yields empty field data.
    if (values.empty())
        return out;
    // The start value picks the first set: 105 is Start C, 103 Start A, and any other value is
    // treated as Start B; set then tracks the active set, so a switch value that matches it is
    // read as data.
    char set = values[0] == 105 ? 'C' : values[0] == 103 ? 'A' : 'B';
    out += set == 'C' ? ">;" : set == 'A' ? ">9" : ">:";
    // Stops before the check and stop values when the list ends in 106, since the printer computes
    // the check itself; a list without a stop value is read to its end.
    const size_t end = values.size() >= 2 && values.back() == 106 ? values.size() - 2 : values.size();
    for (size_t i = 1; i < end; ++i) {
        const int v = values[i];
        // 102 is FNC1 in every set, so it is handled before the set is looked at.
        if (v == 102) {
            out += ">8";
        } else if (v == 99 && set != 'C') {
            out += ">5";
            set = 'C';
        } else if (v == 100 && set != 'B') {
            out += ">6";
            set = 'B';
        } else if (v == 101 && set != 'A') {
            out += ">7";
            set = 'A';
        } else if (set == 'C') {
            // In set C each value is a digit pair, written with a leading zero: 7 becomes "07".
            out += QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
        } else if (v == 97) {
            out += ">3";
        } else if (v == 96) {
            out += ">2";
        } else {
            // Undoes the set mapping: in set A values 0..63 are characters 32..95 and 64..95 are
            // control characters 0..31 (value 65 gives 1, written as _01); in set B value 33 gives
            // 'A'.
            const int c = set == 'A' ? (v < 64 ? v + 32 : v - 64) : v + 32;
            if (c == '>')
                out += "><";
            else if (c == '~')
                out += ">=";
            else if (c == '^' || c == '_' || c < 32)
                out += Hex(c);
            else
                out += QChar(c);
        }
    }
    return out;
}

// Stores the page size in dots, the resolution and the x offset of the second column; layout
// starts at the top with cury 0 and curCol 0.
TEtykietaLogistyczna::TEtykietaLogistyczna(int amaxx, int amaxy, int adpi, int aColOffset)
    : maxx(amaxx), maxy(amaxy), dpi(adpi), ColOffset(aColOffset)
{
}

// 0 means the current column curCol, -1 the one before it, and any other value is taken as given.
int TEtykietaLogistyczna::Column(int aCol) const
{
    if (aCol == 0)
        return curCol;
    if (aCol == -1)
        return curCol - 1;
    return aCol;
}

// Column 2 takes the row top from lasty, shifted right by ColOffset; every other column starts at
// cury, and only column 1 opens a row, saving the old cury in lasty and moving cury down by oY
// plus the height. Trace from DefaultLabel: column 1 with oY 10 and height 35 gets y 10, cury 45;
// the next column-1 field (oY 0, height 22) gets y 45, cury 67; a column-2 field after it (oX 0)
// lands at x 400, y 45. A column-2 field never moves cury, so the row height comes from its
// column-1 partner.
void TEtykietaLogistyczna::Place(TPoleEtykiety& f, int col, int oX, int oY, int height)
{
    if (col == 2) {
        f.x = oX + ColOffset;
        f.y = oY + lasty;
    } else {
        f.x = oX;
        f.y = oY + cury;
    }
    if (col == 1) {
        const int old = cury;
        lasty = old;
        cury = oY + old + height;
    }
}

void TEtykietaLogistyczna::AddTxtField(int aCol, int oX, int oY, int fntX, int fntY, const QString& aNazwa,
                                       const QString& aIZ, const QString& aDane)
{
    // Unlike the captioned and bar code fields, this method does not advance curCol; it only folds
    // a value above 2 back to 1, and its layout height is the font height fntY.
    const int col = Column(aCol);
    TPoleEtykiety f;
    f.Typ = 1;
    f.Nazwa = aNazwa;
    f.IZ = aIZ;
    f.Dane = aDane;
    f.WielkoscCzcionkiX = fntX;
    f.WielkoscCzcionkiY = fntY;
    Place(f, col, oX, oY, fntY);
    Pola.push_back(f);
    if (curCol > 2)
        curCol = 1;
}

void TEtykietaLogistyczna::AddLabeledTxtField(int aCol, int oX, int oY, int lfntX, int lfntY, const QString& aLabel,
                                              int fntX, int fntY, const QString& aNazwa, const QString& aIZ,
                                              const QString& aDane)
{
    const int col = Column(aCol);
    TPoleEtykiety f;
    f.Typ = 1;
    f.Nazwa = aNazwa;
    f.IZ = aIZ;
    f.Dane = aDane;
    f.Etykieta = aLabel;
    f.CzyEtykietaWidoczna = true;
    f.WielkoscCzcionkiEtykietyX = lfntX;
    f.WielkoscCzcionkiEtykietyY = lfntY;
    f.WielkoscCzcionkiX = fntX;
    f.WielkoscCzcionkiY = fntY;
    // Occupies caption height, a 5-dot gap and data height, the same gap GetZPLCode leaves between
    // caption and data.
    Place(f, col, oX, oY, lfntY + fntY + 5);
    Pola.push_back(f);
    // Advances curCol, wrapping from 2 back to 1, so a next field added with column 0 fills the
    // other column.
    curCol = col + 1 > 2 ? 1 : col + 1;
}

void TEtykietaLogistyczna::AddLineField(int aCol, int oX, int oY, int rozX, int rozY, const QString& aNazwa)
{
    TPoleEtykiety f;
    f.Typ = 3;
    f.Nazwa = aNazwa;
    f.Szerokosc = rozX;
    f.Wysokosc = rozY;
    // aCol goes to Place without Column, so 0 or -1 places the line like column 1 without
    // advancing the row.
    Place(f, aCol, oX, oY, rozY);
    Pola.push_back(f);
}

void TEtykietaLogistyczna::AddBarcodeField(int aCol, int oX, int oY, int rozX, int rozY, int lfntX, int lfntY,
                                           const QString& aNazwa, const QString& aDane, const QString& aLabel)
{
    const int col = Column(aCol);
    TPoleEtykiety f;
    f.Typ = 2;
    f.Nazwa = aNazwa;
    f.Dane = aDane;
    f.Etykieta = aLabel;
    f.Szerokosc = rozX;
    f.Wysokosc = rozY;
    f.WielkoscCzcionkiEtykietyX = lfntX;
    f.WielkoscCzcionkiEtykietyY = lfntY;
    // Height is caption font plus bars plus 5, matching the caption GetZPLCode prints 5 dots below
    // the bars.
    Place(f, col, oX, oY, lfntY + rozY + 5);
    Pola.push_back(f);
    curCol = col + 1 > 2 ? 1 : col + 1;
}

bool TEtykietaLogistyczna::NeedsUtf8() const
{
    // polskie_znaki forces UTF-8; otherwise any character above 126 in data or caption does, and
    // Nazwa is not checked since it never reaches the printer.
    if (polskie_znaki)
        return true;
    for (const TPoleEtykiety& f : Pola)
        for (const QString* t : {&f.Dane, &f.Etykieta})
            for (QChar c : *t)
                if (c.unicode() > 126)
                    return true;
    return false;
}

QString TEtykietaLogistyczna::GetZPLCode() const
{
    QString z;
    const QString sp = QString::number(predkosc);
    // A separate setup format before the label: predkosc fills both parameters of ^PR, NeedsUtf8
    // picks the character set, and ^JUS stores these settings in the printer.
    z += "^XA~TA000~JSN^LT0^MNW^MTD^PON^PMN^LH0,0^JMA^PR" + sp + "," + sp + "~SD15^JUS^LRN" +
         (NeedsUtf8() ? "^CI28" : "^CI0") + "^XZ" + kCrLf;
    z += QStringLiteral("^XA") + kCrLf;
    // Thermal transfer (^MTT) or direct thermal (^MTD) media, then page width and length in dots.
    z += (termotransfer ? QStringLiteral("^MTT") : QStringLiteral("^MTD")) + kCrLf;
    z += QStringLiteral("^PW%1^LL%2^LS0").arg(maxx).arg(maxy) + kCrLf;
    for (const TPoleEtykiety& f : Pola) {
        switch (f.Typ) {
        case 1:
            // A visible, non-empty caption goes at the field origin and the data 5 dots below the
            // caption height; otherwise only the data is printed at the origin.
            if (f.CzyEtykietaWidoczna && !f.Etykieta.isEmpty()) {
                z += QStringLiteral("^FO%1,%2^A0N,%3,%4").arg(f.x).arg(f.y).arg(f.WielkoscCzcionkiEtykietyX).arg(
                         f.WielkoscCzcionkiEtykietyY) +
                     FieldData(f.Etykieta) + kCrLf;
                z += QStringLiteral("^FO%1,%2^A0N,%3,%4")
                         .arg(f.x)
                         .arg(f.y + f.WielkoscCzcionkiEtykietyY + 5)
                         .arg(f.WielkoscCzcionkiX)
                         .arg(f.WielkoscCzcionkiY) +
                     FieldData(f.Dane) + kCrLf;
            } else {
                z += QStringLiteral("^FO%1,%2^A0N,%3,%4").arg(f.x).arg(f.y).arg(f.WielkoscCzcionkiX).arg(
                         f.WielkoscCzcionkiY) +
                     FieldData(f.Dane) + kCrLf;
            }
            break;
        case 2: {
            // The printed symbol follows the encoder's own set walk, so it
            // equals the one drawn on screen; data no set takes has no symbol.
            QString log;
            const Code128Symbol sym = Code128Encode(ToAnsi8(f.Dane), true, true, log);
            if (sym.ok) {
                const QString data = ZplCode128Data(sym.values);
                // Module width 2 dots, wide-to-narrow ratio 3, bar height Wysokosc; ^BCN,,N,N then
                // draws without the printer's interpretation line, as the caption below takes its
                // place.
                z += QStringLiteral("^BY2,3,%1").arg(f.Wysokosc) + kCrLf;
                z += QStringLiteral("^FO%1,%2^BCN,,N,N").arg(f.x).arg(f.y) + kCrLf;
                // ZplCode128Data writes an underscore only inside a _XX escape (a literal '_' is
                // itself escaped as _5F), so any '_' in the data means ^FH is needed.
                z += (data.contains('_') ? QStringLiteral("^FH^FD") : QStringLiteral("^FD")) + data + "^FS" + kCrLf;
            }
            // The caption is printed even when the data was refused, 30 dots right of the origin
            // and 5 dots below the bars.
            z += QStringLiteral("^FO%1,%2^A0N,%3,%4")
                     .arg(f.x + 30)
                     .arg(f.y + f.Wysokosc + 5)
                     .arg(f.WielkoscCzcionkiEtykietyX)
                     .arg(f.WielkoscCzcionkiEtykietyY) +
                 FieldData(f.Etykieta) + kCrLf;
            break;
        }
        case 3:
            // With height 0 the box takes its height from the thickness, giving a bar Szerokosc
            // wide and Wysokosc thick.
            z += QStringLiteral("^FO%1,%2^GB%3,0,%4^FS").arg(f.x).arg(f.y).arg(f.Szerokosc).arg(f.Wysokosc) + kCrLf;
            break;
        default:
            break;
        }
    }
    z += QStringLiteral("^PQ1,0,1,Y^XZ") + kCrLf;
    return z;
}

// toUtf8 serves both character sets: under ^CI0 no printed text holds a character above 126, so
// its UTF-8 bytes equal the ASCII ones.
QByteArray TEtykietaLogistyczna::GetZPLBytes() const { return GetZPLCode().toUtf8(); }

void TEtykietaLogistyczna::FormPreview(QWidget* fm) const
{
    // Dots to widget pixels, e.g. 831 dots on a 415-pixel-wide widget gives sx about 0.499, so a
    // field at x 400 appears at pixel 200.
    const double sx = static_cast<double>(fm->width()) / maxx;
    const double sy = static_cast<double>(fm->height()) / maxy;
    const auto label = [&](const QString& name, int x, int y, const QString& text, int fontPx, bool bold) {
        // Each control gets fm as parent, so Qt deletes it with the widget; calling FormPreview
        // again adds another set over the first.
        auto* l = new QLabel(text, fm);
        l->setObjectName(name);
        QFont f = l->font();
        // Clamped to at least 1 pixel so very small scales still give a valid font.
        f.setPixelSize(std::max(1, fontPx));
        f.setBold(bold);
        l->setFont(f);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    for (const TPoleEtykiety& p : Pola) {
        const int x = RoundEven(sx * p.x), y = RoundEven(sy * p.y);
        if (p.Typ == 1) {
            if (p.CzyEtykietaWidoczna && !p.Etykieta.isEmpty()) {
                const int lh = RoundEven(sy * p.WielkoscCzcionkiEtykietyY);
                label(p.Nazwa + "_lbl", x, y, p.Etykieta, lh, false);
                // The data line sits the scaled caption height below the caption and is bold; the
                // 5-dot gap of the printed label is not added here.
                label(p.Nazwa, x, lh + y, p.Dane, RoundEven(sy * p.WielkoscCzcionkiY), true);
            } else {
                label(p.Nazwa, x, y, p.Dane, RoundEven(sy * p.WielkoscCzcionkiY), false);
            }
        } else if (p.Typ == 2) {
            // The picture spans the page width less the field's x offset on both sides (barkod1 at
            // x 80 on 831 dots gets 671 dots, scaled by sx); bar height is the scaled field height
            // less the scaled caption and 5 pixels, so the caption DrawCode128 draws fits inside
            // h.
            const int w = RoundEven(sx * (maxx - 2 * p.x)), h = RoundEven(sy * p.Wysokosc);
            QImage img;
            QString log;
            DrawCode128(img, QSize(w, h), 0, true, 1, h - RoundEven(sy * p.WielkoscCzcionkiEtykietyY) - 5, 0, false,
                        ToAnsi8(p.Etykieta), 10, true, ToAnsi8(p.Dane), true, false, log);
            auto* l = new QLabel(fm);
            l->setObjectName(p.Nazwa);
            l->setGeometry(x, y, w, h);
            l->setPixmap(QPixmap::fromImage(img));
        } else if (p.Typ == 3) {
            // At least 1 pixel high, so an 8-dot line does not vanish at small scales.
            const int w = RoundEven(sx * p.Szerokosc), h = std::max(1, RoundEven(sy * p.Wysokosc));
            QImage img(w, h, QImage::Format_RGB32);
            img.fill(Qt::black);
            auto* l = new QLabel(fm);
            l->setObjectName(p.Nazwa);
            l->setGeometry(x, y, w, h);
            l->setPixmap(QPixmap::fromImage(img));
        }
    }
}

const TEtykietaLogistyczna& DefaultLabel()
{
    // Built once on first call from a lambda and shared afterwards: an 831 x 1246-dot page at 203
    // dpi with the second column 400 dots to the right, fields added in layout order.
    static const TEtykietaLogistyczna label = [] {
        TEtykietaLogistyczna e(831, 1246, 203, 400);
        e.AddTxtField(1, 200, 10, 35, 35, "nazwa_dostawcy", "", "Rodazuru Reroravu V.O.");
        e.AddTxtField(1, 160, 0, 20, 22, "ulica_dostawcy", "", "ul. Militarna 15");
        e.AddTxtField(2, 0, 0, 20, 22, "miasto_dostawcy", "", "01-123 Warszawa");
        e.AddTxtField(1, 160, 0, 20, 22, "tel_dostawcy", "", "tel: 22 555 55 22");
        e.AddTxtField(2, 0, 0, 20, 22, "fax_dostawcy", "", "fax: +48 652 55 44");
        e.AddTxtField(1, 160, 0, 20, 22, "www_dostawcy", "", "www.rodazuru.example.pl");
        e.AddTxtField(2, 0, 0, 20, 22, "email_dostawcy", "", "biuro@rodazuru.example.pl");
        e.AddTxtField(1, 140, 10, 40, 45, "nazwa_prod1", "", "Olej rzepakowy super");
        e.AddTxtField(1, 140, 0, 40, 45, "nazwa_prod2", "", "pierwszego rodzaju");
        e.AddLineField(1, 10, 10, 800, 8, "linia1");
        e.AddLabeledTxtField(1, 25, 10, 20, 20, "GTIN:", 35, 35, "gtin1", "00", "1234567890123");
        e.AddLabeledTxtField(2, 0, 10, 20, 20, "PROD.DATE/DATA PROD.:", 35, 35, "data_produkcji", "00", "01.04.2014");
        e.AddTxtField(2, 200, 30, 35, 35, "data_format1", "", "(dd.mm.rrrr)");
        e.AddLabeledTxtField(1, 25, 10, 20, 20, "BATCH/LOT/SERIA:", 35, 35, "numer_serii", "00", "SN1234567890123");
        e.AddLabeledTxtField(2, 0, 10, 20, 20, "USE BY/ZUZYC DO:", 35, 35, "najlepsze_do", "00", "01.04.2018");
        e.AddTxtField(2, 200, 30, 35, 35, "data_format2", "", "(dd.mm.rrrr)");
        e.AddLabeledTxtField(1, 25, 10, 20, 20, "SSCC:", 35, 35, "sscc", "00", "05900000001000001");
        e.AddLabeledTxtField(2, 0, 10, 20, 20, "PURCHASE FROM/KUPIONO OD:", 35, 35, "kupiono_od", "00", "5909000827691");
        e.AddLineField(1, 10, 10, 800, 8, "linia2");
        // Bar code data holds the element string without parentheses; the caption shows the same
        // elements with their AIs in parentheses.
        e.AddBarcodeField(1, 80, 20, 0, 150, 35, 30, "barkod1", "01452400000000034124567573500000",
                          "(01)45240000000003(412)4567573500000");
        e.AddBarcodeField(1, 80, 40, 0, 150, 35, 30, "barkod2", "175643121056430000000000000000",
                          "(17)564312(10)56430000000000000000");
        e.AddBarcodeField(1, 80, 40, 0, 150, 35, 30, "barkod3", "00743100000000000005", "(00)743100000000000005");
        return e;
    }();
    return label;
}
