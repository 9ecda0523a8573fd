#pragma once
// GS1 application identifiers: the program's master list (formats, whether a
// variable-length element needs FNC1 after it, titles for printing) and the
// split of an element string without separators into its elements.
#include <QString>
#include <QVector>

struct TIZ {
    QString IZ;
    QString Kod;
    QString Nazwa;
    QString Format;
    int FNC1_REQ = 1;
    QString PRINT_PL;
    QString PRINT_EN;
};

class TIZList {
public:
    QVector<TIZ> Items;

    void Add(const QString& aIZ, const QString& aKod, const QString& aNazwa, const QString& aFormat, int aFNC1_REQ,
             const QString& aPRINT_PL, const QString& aPRINT_EN);
    // Index of the first row whose IZ equals the text; -1 when none.
    int Lookup(const QString& iz) const;
    // Appends one row per element found in aStr (digits of a GS1-128 symbol,
    // no parentheses): IZ the AI, Kod the value, the rest copied from the
    // master row. A group separator (GS, 0x1D, as scanners deliver FNC1) ends
    // the element before it and is dropped. A rest that starts with no known
    // AI is dropped.
    void ParseStr(const TIZList& MasterIZList, const QString& aStr);
};

// The process-wide master list (134 rows), built on first use.
const TIZList& MasterIZList();

// The length of the AI ("n4+n6" -> 4) and of the element's data, all its
// components, a variable one at its maximum ("n4+n6" -> 6, "n2+an..20" -> 20,
// "n4+n14+an..16" -> 30); 99 when unreadable.
int Gs1AiLength(const QString& format);
int Gs1DataLength(const QString& format);
