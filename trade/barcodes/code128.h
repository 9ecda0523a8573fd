#pragma once
// Code 128 and GS1-128 symbols: the symbol values of a text (code sets chosen
// on the fly with a digit-pair look-ahead, check symbol by the standard) and
// the bars of those values drawn onto a picture at a module width in pixels.
// Input is 8-bit text in the system's ANSI code page (Windows-1250).
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

// Set A: characters 32..95 -> 0..63, control characters 0..31 -> 64..95.
// Answers false (character untouched) for anything else.
bool Code128SetAValue(int& ch);
// Set B: characters 32..126 -> 0..94.
bool Code128SetBValue(int& ch);
// 0 when no digit pair starts at Position (1-based); else the character is
// replaced by the pair's value and the answer is 1, or 2 when another pair
// follows right after it.
int DigitPairsAhead(const std::vector<int>& data, int position, int& ch);

// The seven element widths (bar, space, ...) of a symbol value 0..106.
const int* Code128Widths(int value);

struct Code128Symbol {
    std::vector<int> values;  // start .. last data value, check, stop; empty when refused
    bool ok = false;          // false: the text holds a character no code set takes
};

// The symbol values of Data. Log gets the report lines ("nic nie
// wygenerowano", the values, "chk err.:" for a refused character), each
// ending in CR LF.
Code128Symbol Code128Encode(const QByteArray& data, bool gs1, bool replaceFnc, QString& log);

struct Code128Drawing {
    int y = 0;              // top of the bars
    bool drawText = true;   // human-readable line below the bars
    double moduleWidth = 1; // pixels per module, fractions allowed
    int height = 50;        // bar height
    int x0 = 0;             // left edge of the symbol (the quiet zone is the caller's)
    bool debug = false;     // red guide lines, 8-bit picture
    QByteArray text;        // human-readable line (8-bit)
    int fontSize = 10;      // points
};

// Draws the values onto a picture of the given size (cleared white; 1 bit per
// pixel, 8 with debug) and answers the symbol width in pixels. With noDraw
// the picture is left alone and only the width is computed.
int DrawCode128Values(QImage& image, QSize size, const std::vector<int>& values, const Code128Drawing& d, bool noDraw);

// The whole routine: encode and draw. Answers the width in pixels from X0 to
// the right edge of the stop pattern, or 0 for a refused text (then nothing
// is drawn and the picture is only cleared). Log is cleared on entry.
int DrawCode128(QImage& image, QSize size, int Y, bool DrawText, double ModuleWidth, int Height, int X0, bool Debug,
                const QByteArray& Text, int FontSize, bool ReplaceFnc, const QByteArray& Data, bool Gs1, bool NoDraw,
                QString& Log);

// Rounding of the drawing: to the nearest integer, halves to the even neighbour.
int RoundEven(double v);
// The line end of the logs and of the printers' commands.
inline constexpr char kCrLf[] = "\r\n";

// Text typed by the user as 8-bit ANSI text; a character the code page cannot
// hold becomes 0x7F, which no code set takes, so the encoder refuses it.
QByteArray ToAnsi8(const QString& text);
QString FromAnsi8(const QByteArray& text);
