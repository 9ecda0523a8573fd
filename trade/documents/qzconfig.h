#pragma once
// The column profile of a document import (which field of the source tables
// holds which item of the document, and the import's option flags), its
// presets, the grid-width rule, and the settings of this installation that
// choose presets and fill in fixed texts (qz_host.ini in DataDir).
#include <QString>
#include <QStringList>

class QTableView;

struct Tqz_config {
    // How many settings the importer's form carries: 34, 35 or 36.
    int Forma = 35;

    QString Str_orv_ConfigName;
    QString Str_f_KodKontrahenta;
    QString Str_f_KodOdbiorcy;
    QString StrNIEOKRESLONY;
    QString Str_f_NIP;
    QString Str_f_Opis;
    QString Str_f_Waluta;
    QString Str_f_Data;
    QString Str_f_FormaPlatnosci;
    QString Str_f_Termin;
    QString StrDomTermPlat;
    QString Str_f_KodTowaru;
    QString Str_f_EAN;
    QString Str_f_IloscTowaru;
    QString Str_f_Cena;
    QString Str_f_Wartosc;
    QString Str_f_NumerDokumentu;
    QString Str_f_ListPrzewozowy;
    QString Str_f_Gwarancja;
    QString Str_ustawiaj_kod_magazynu;
    QString str_f_Magazyn;
    QString Str_szerokosci;
    QString Str_szerokosci2;
    QString Str_usuwaj_1_linie_danych;
    QString Str_doklej_opis_do_dok;
    QString Str_doklejaj_ATRYBUTDOK_do_dokumentu;
    QString Str_f_ATRYBUTDOK_KOD;
    QString Str_doklejaj_opisy_do_poz;
    QString Str_doklejaj_TENATRYBUT_jako_atr1_pozycji;
    QString Str_f_TENATRYBUT_KOD;
    QString Str_pobieraj_wartosc_TENATRYBUT_z_opisu_towaru;
    QString Str_pobieraj_opis_kategorii_z_numeru_pelnego;
    QString Str_ustaw_numer_obcy;
    QString Str_Nazwa_arkusza;
    QString Str_ustawiaj_fap;
    QString str_atr_kud;
};

// A flag is on only when its text is exactly "1".
inline bool Flaga(const QString& s)
{
    return s == QLatin1String("1");
}

void UstawProfilStandardowy(Tqz_config& c);
void UstawProfilDranesk(Tqz_config& c);
void UstawProfilKelvo(Tqz_config& c);
void UstawProfilPetraxWZ(Tqz_config& c);
// The production postings window: its name and positions-grid widths.
void UstawProfilFalconXml(Tqz_config& c);

// The values of this installation that the document importers need and no
// source gives: the own company's tax id, the tax ids that choose the client
// presets, the XML namespaces and the distributor's fixed texts. They live in
// DataDir + "/qz_host.ini", section [Dokumenty]; all empty by default.
struct TUstawieniaDokumentow {
    QString NipFirmy;
    QString NipDranesk;
    QString NipKelvo;
    QString NsOptima;     // ERP document export namespace (path "/optima/dokument")
    QString NsInvoice;    // B2B invoice namespace (path "/schemas/InvoiceData")
    QString NsOrder;      // B2B order namespace (path "/schemas/Order")
    QString DystrybutorUlica;
    QString DystrybutorNip;
    QString DystrybutorMiasto;

    static TUstawieniaDokumentow Wczytaj();
};

// The preset choice of the XML document import window: standard, then the
// client presets whose tax id equals the own company's.
void WybierzProfilXml(Tqz_config& c, const TUstawieniaDokumentow& u);

// The widths of a comma list applied to the columns in order: an entry that
// is not a whole number above 0 leaves its column as it is.
QList<int> SzerokosciZListy(const QString& lista, const QList<int>& obecne);
void ZastosujSzerokosci(QTableView* grid, const QString& lista);
