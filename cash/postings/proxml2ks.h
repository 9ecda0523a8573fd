#pragma once
// Production XML files of Falcon to journal postings, without widgets: the
// "*.xml" files of a watched folder (root "Documents", one "Document" per
// production document) with a zone file of the same name (".csv") in a second
// folder; every file becomes one posting with one line per document of the
// group "PRO", the accounts chosen by document type and zone "1"; the file is
// then moved into the imported or the errors folder. Settings in
// "qz_proxml2ks.xml" in DataDir.
#include "cash/postings/dekret.h"
#include "common/memtable.h"
#include "trade/documents/qzconfig.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

class TProXML2KsEngine {
public:
    TProXML2KsEngine();

    TDekretEngine Dekret;  // the posting builder with the window's callbacks

    // Settings; the window copies its edits in before each run.
    QString konto_nadrzedne = "201-1";  // kept, not used
    QString konto_prod = "243-04";
    QString konto_mag_sur = "243-02";
    QString konto_mag_got = "735";
    QString konto_prod_strefa = "243-99";
    QString konto_mag_sur_strefa = "243-99";
    QString konto_mag_got_strefa = "739";
    QString sciezka_xml;
    QString sciezka_csv;
    QString importedFilesPath = "Imported";
    QString errorsFilesPath = "Errors";
    bool Automat = false;  // the automatic mode is on (the company line is not logged)
    QString SciezkaUstawien() const;  // DataDir + "/qz_proxml2ks.xml"
    void LoadXmlConfig();
    void SaveXmlConfig() const;

    Tqz_config Profil;  // the preset "Import_produkcji_Falcon_z_XML-CSV" (name and grid widths)
    TMemTable clds1;    // the document list: PLIK, POZYCJE
    TMemTable clds2;    // the positions of the current document
    QString plikdoimportu;
    std::function<erp::ObjectPtr()> NowaSesja;
    std::function<void()> OnTabele;  // the tables were recreated or refilled

    // The refresh of the document list (the first document's positions loaded).
    void Odswiez();
    // The positions of the current row of the document list.
    void ZaladujPozycje();
    // The import of the current document, then the move of its file; true
    // when its posting was saved.
    bool Importuj();
    bool dodajDekret_z_FalconXml(const erp::ObjectPtr& rSession, TMemTable& f, qint64 id_Dziennik,
                                 qint64 id_OkresuObr, const QString& weplik);

    static QStringList PolaPozycji();
    // "yyyy-MM-dd" with an optional time after "T" or a blank; invalid: a null date.
    static QDate DataIso(const QString& text);
    // The zone marks of a zone file's lines (Id -> mark, the first of the sorted lines wins).
    static QHash<QString, QString> Strefy(QStringList linie);
    static QString ModulRejestru() { return QStringLiteral("ProXML2KS"); }
    // A production document's own identity in the register: its Id, type,
    // number and day, whatever file, bytes or order it comes in (the zone
    // mark, from another file, is not part of it); what must be the same
    // when it is met again is its amount.
    static TZapisZrodla TozsamoscDokumentu(TMemTable& pozycje, const QString& plik);

private:
    // Files booked (this run or before, as the company database records) whose
    // move failed: left out of the list for the rest of the window's life.
    QSet<QString> pominiete_;
    // What a refresh read of a file's root, kept while the file's size and
    // modification time stay: the automatic mode refreshes the whole folder
    // before every file it takes, and a backlog of files was parsed whole
    // each time.
    struct TNaglowek {
        qint64 rozmiar = -1;
        qint64 zmiana = 0;
        QString korzen;
        int dzieci = 0;
    };
    QHash<QString, TNaglowek> naglowki_;
    // Files the refresh could not read (broken, half-written, no document
    // list): they stay in the folder, and the next import's account names
    // them as not read; the automatic mode names each one once per window.
    QList<QPair<QString, QString>> nieodczytane_;
    QSet<QString> zgloszoneNieodczytane_;
    void NoweTabele();
    void CzytajNaglowek(const QString& plik);
    // The documents of the current file as the register knows them, for the
    // posting being built: the register (none outside an ERP session), the
    // file's bytes, and each document of the group "PRO" not booked before
    // (by its row in the positions, from 1) with its identity. Rows booked
    // before are passed over.
    struct TDokumentyPliku {
        TRejestrImportowPlikow* rejestr = nullptr;
        TTozsamoscPliku plik;
        QHash<int, TZapisZrodla> nowe;
        QSet<int> pominiete;
    };
    TDokumentyPliku dokumenty_;
    // Saves the posting with the records of its file and of its new
    // documents in one unit; `linie` holds the posting line of each new
    // document's row.
    bool ZapiszZDokumentami(const erp::ObjectPtr& sesja, const QString& weplik,
                            const QHash<int, erp::ObjectPtr>& linie);
};
