#pragma once
// The logistic label: positioned fields (texts, captioned texts, GS1-128 bar
// codes, lines) on a page measured in printer dots, written as a ZPL II
// program for a label printer and previewed on a window.
#include <QByteArray>
#include <QString>
#include <QVector>

class QWidget;

struct TPoleEtykiety {
    int Typ = 1;  // 1 text, 2 bar code, 3 line
    QString Nazwa;
    QString Etykieta;
    bool CzyEtykietaWidoczna = false;
    int WielkoscCzcionkiEtykietyX = 0, WielkoscCzcionkiEtykietyY = 0;
    int OffsetAfter = 0;
    QString IZ;
    QString Format;
    QString Dane;
    int ZrodloDanych = 0;
    QString PoleBD;
    bool CzyMaSumeKontrolna = false, CzyWymagane = false;
    int x = 0, y = 0;
    int Szerokosc = 0, Wysokosc = 0;
    int WielkoscCzcionkiX = 0, WielkoscCzcionkiY = 0;
    bool HRI = false;
};

class TEtykietaLogistyczna {
public:
    TEtykietaLogistyczna(int amaxx, int amaxy, int adpi, int aColOffset);

    int maxx, maxy, dpi;
    QVector<TPoleEtykiety> Pola;
    int lasty = 0, cury = 0, curCol = 0;
    int ColOffset;
    bool polskie_znaki = false;
    bool termotransfer = false;
    bool alt_format = false;
    int modLen = 0;
    int predkosc = 0;

    void AddTxtField(int aCol, int oX, int oY, int fntX, int fntY, const QString& aNazwa, const QString& aIZ,
                     const QString& aDane);
    void AddLabeledTxtField(int aCol, int oX, int oY, int lfntX, int lfntY, const QString& aLabel, int fntX, int fntY,
                            const QString& aNazwa, const QString& aIZ, const QString& aDane);
    void AddLineField(int aCol, int oX, int oY, int rozX, int rozY, const QString& aNazwa);
    void AddBarcodeField(int aCol, int oX, int oY, int rozX, int rozY, int lfntX, int lfntY, const QString& aNazwa,
                         const QString& aDane, const QString& aLabel);

    // The ZPL program, lines ending in CR LF. Field data is written with ^FH
    // and hex escapes wherever it holds "^", "~", "_" or control bytes, so no
    // label data can end the format or command the printer; texts with
    // non-ASCII letters switch the program to ^CI28 (UTF-8).
    QString GetZPLCode() const;
    // The program as the printer takes it: UTF-8 under ^CI28, else ASCII.
    QByteArray GetZPLBytes() const;
    // Adds the preview controls to fm, scaled to its client area.
    void FormPreview(QWidget* fm) const;

private:
    int Column(int aCol) const;
    void Place(TPoleEtykiety& f, int col, int oX, int oY, int height);
    bool NeedsUtf8() const;
};

// The label built at start-up with sample data of a supplier's logistic unit.
const TEtykietaLogistyczna& DefaultLabel();

// The ^FD contents of a Code 128 field in ZPL's manual mode that encodes the
// given symbol values (start .. last data value; check and stop ignored)
// exactly: start and switch codes as invocation codes, ">" as "><", "~" as
// ">=", "^", "_" and control characters as ^FH hex escapes.
QString ZplCode128Data(const std::vector<int>& values);
// Text for a ^FH^FD field: "^", "~", "_" and control characters as _XX.
QString ZplEscapeText(const QString& text);
