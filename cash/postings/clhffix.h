#pragma once
// The hotel-system conversion without widgets: CLHF invoice files and GL
// ledger files of Fidelio become posting files ("dek_clhf.hd", "dek_gl.hd" in
// DataDir) that are imported at once as one journal posting each; a posting
// file the user picks is imported as it is. Settings in "ustawienia.xml" in
// DataDir, the GL account dictionary in "slownik.txt" in DataDir.
#include "cash/postings/dekret.h"
#include "cash/postings/fidelio.h"

#include <QString>
#include <QStringList>
#include <functional>

class TClhfFix {
public:
    TClhfFix();

    // The posting builder; its callbacks are the window's log, information
    // box, progress and event pump.
    TDekretEngine Dekret;
    std::function<void(const QString&)> OnError;  // an error box
    std::function<void(const QString&)> OnPlik;   // the name of the file being converted

    // Settings (the window copies its edits in before a run).
    QString konto_nadrzedne = "201";
    bool konto_glowne = false;
    QString konto_zamknieciaCL = "243-04";
    QString konto_zamknieciaGL = "243-02";
    QString konto_zamknieciaHD = "735";
    QString ostatni_folder = ".\\";
    QString SciezkaUstawien() const;  // DataDir + "/ustawienia.xml"
    void WczytajUst();
    void ZapiszUst() const;           // QzError when it cannot be written

    static QString SciezkaSlownika();  // DataDir + "/slownik.txt"

    // The posting file being written (handed to the import, which empties it).
    QStringList M2;

    // A new ERP session from the login of the call's context (tests replace it).
    std::function<erp::ObjectPtr()> NowaSesja;

    // Convert one file of the folder and import it; true when a posting was
    // saved. Conversion errors of dates and amounts are QzConvertError.
    bool PrzetwarzajPlikCL(const QString& Katalog, const QString& Nazwa);
    bool PrzetwarzajPlikGL(const QString& Katalog, const QString& Nazwa);
    // Every "clhf*.txt" of the folder in name order; the number of files
    // converted into a saved posting; -1 (and the error box) when there is none.
    int PrzetwarzajKatalog(const QString& folder);
    // One picked file: "CL..." or "GL..." by its name; false and the error box otherwise.
    bool PrzetwarzajPlik(const QString& plik);
    // The import of the lines in M2 (empties it).
    bool ImportujM2();
    // The import of a posting file the user picked.
    bool ImportujPlikHd(const QString& plik);

    // Module names of the register of imported sources.
    static QString ModulCL() { return QStringLiteral("CLHF"); }
    static QString ModulGL() { return QStringLiteral("GL"); }
    static QString ModulHD() { return QStringLiteral("DekretHD"); }

private:
    // One source file: read, asked against the register (the same content
    // booked before, under any name, is skipped and said so), imported by
    // `import` with its record in the posting's unit, and accounted.
    bool Zrodlo(const QString& sciezka, const QString& modul, const std::function<bool()>& import);
    bool KonwertujCL(const QString& Katalog, const QString& Nazwa);
    bool KonwertujGL(const QString& Katalog, const QString& Nazwa);
    void Przygotuj();
    qint64 KontoNadrzedneId(QString& filtr);
    // The identities of the posting lines of M2 (each invoice or ledger
    // entry a record of its own), handed to the import with M2.
    TZapisyPliku zapisyM2_;
};
