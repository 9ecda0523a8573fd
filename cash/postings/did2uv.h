#pragma once
// Production TXT files to journal postings, without widgets: every data row
// of a comma-separated daily export (a header row of column names first) is
// one production document and becomes one posting with one line between a
// production account and a store account ("RWS" raw-material issue, any
// other type a receipt of finished goods). All postings of a file are saved
// together. Settings in "qz_did2uv.xml" in DataDir; a copy of the input (its
// path, then its lines) in "dek_Did2Uv.hd" in DataDir.
#include "cash/postings/dekret.h"

#include <QString>
#include <QStringList>
#include <functional>

class TDid2Uv {
public:
    TDid2Uv();

    TDekretEngine Dekret;  // the posting builder with the window's callbacks
    std::function<void(const QString&)> OnError;  // an error box
    std::function<void(const QString&)> OnPlik;   // the name of the file being imported

    // Settings; the window copies its edits in before each run.
    QString konto_nadrzedne = "201-1";  // kept, not used
    QString konto_prod = "243-04";
    QString konto_mag_sur = "243-02";
    QString konto_mag_got = "735";
    QString ostatni_folder = ".\\";
    QString SciezkaUstawien() const;  // DataDir + "/qz_did2uv.xml"
    void WczytajUst();
    void ZapiszUst() const;

    QStringList M2;  // the copy being written: the input path, then the file's lines
    std::function<erp::ObjectPtr()> NowaSesja;

    // One file of a folder: copy and import; true when its postings were saved.
    bool PrzetwarzajPlik(const QString& Katalog, const QString& Nazwa);
    // Every "*.txt" of the folder in name order; -1 and the error box when there is none.
    // Answers the number of files saved; NieudanePliki counts the others.
    int PrzetwarzajKatalog(const QString& folder);
    int NieudanePliki = 0;
    // A picked file: its name must have "_" as 7th and 12th character.
    bool PrzetwarzajWybrany(const QString& plik);
    // The import of M2 (empties it).
    bool ImportujM2();
    // One data row of a production file as a posting: document number, date,
    // order number and its one line between the accounts of the row's type.
    struct TDokProdukcji {
        QString numer;
        QDate data;
        QString zlecenie;
        bool rws = false;  // a raw-material issue ("RWS"), else a receipt of finished goods
        TZapisDekretu zapis;
    };
    // The data rows of a file (row 0 the header row; empty rows at the end are
    // no rows), read by column name. False (logged) when a row has too few
    // fields; a date or an amount that cannot be read is QzConvertError.
    // `wiersz`, when given, gets the file line of each document.
    bool CzytajWiersze(QStringList wiersze, QList<TDokProdukcji>& doki, QList<int>* wiersz = nullptr) const;
    // The postings of the lines (0 document name, 1 journal id, 2 year id,
    // 3 the header row, then the data rows). `zrodlo` is the file's identity:
    // with it, every row is a record of its own in the account and in the
    // register of imported sources (its document number and date), so that
    // a longer or changed file books only its new documents and a file booked
    // before books nothing.
    bool UtworzDekrety(const erp::ObjectPtr& sesja, const QStringList& m1, const TTozsamoscPliku& zrodlo = {});
    static QString ModulRejestru() { return QStringLiteral("Did2Uv"); }
    // The identity of a production document in the register: its kind,
    // number and date (an issue and a receipt of one number and day are two
    // documents).
    static QString KluczDokumentu(const TDokProdukcji& d);
    // The identity earlier versions recorded: number and date alone.
    static QString KluczDokumentuDawny(const TDokProdukcji& d);

private:
    // What the register knows of the documents doki[ktore[i]] (tozsamosci
    // their records, as KluczDokumentu numbered them), with the records of
    // earlier versions. `zastepowane` as StanyZapisow gives it.
    QList<TStanZapisu> StanyDokumentow(TRejestrImportowPlikow& rejestr, const QList<TDokProdukcji>& doki,
                                       const QList<int>& ktore, const QList<TZapisZrodla>& tozsamosci,
                                       QList<qint64>* zastepowane = nullptr) const;
};
