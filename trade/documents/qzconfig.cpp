/*
 * Fills Tqz_config column-name profiles: a standard XML-import preset, client presets built from
 * it or from a shared client base, and the choice between them from the company tax ids read from
 * qz_host.ini. WybierzProfilXml is the entry point: it sets Forma 35, applies the standard preset,
 * then overlays the Dranesk or Kelvo preset when the own NIP equals that client's. It also parses
 * comma-separated column-width lists and applies them to a table view.
 */
#include "trade/documents/qzconfig.h"

#include "core/globals.h"

#include <QHeaderView>
#include <QSettings>
#include <QTableView>

// Resets every field except Forma, which is kept so that the check at the end can see it.
void UstawProfilStandardowy(Tqz_config& c)
{
    const int forma = c.Forma;
    c = Tqz_config();
    c.Forma = forma;
    c.Str_orv_ConfigName = "Standardowy_Import_z_XML";
    c.Str_f_KodKontrahenta = "KOD";
    c.Str_f_KodOdbiorcy = "OKOD";
    c.StrNIEOKRESLONY = "!NIEOKREŚLONY!";
    c.Str_f_NIP = "NIP";
    c.Str_f_Opis = "OPIS_DOK";
    c.Str_f_Waluta = "WALUTA";
    c.Str_f_Data = "DATA_WYSTAWIENIA";
    c.Str_f_FormaPlatnosci = "PLATNOSC_FORMA";
    c.Str_f_Termin = "PLATNOSC_TERMIN";
    c.StrDomTermPlat = "14";
    c.Str_f_KodTowaru = "KodTowaru";
    c.Str_f_EAN = "EAN";
    c.Str_f_IloscTowaru = "ILOSC";
    c.Str_f_Cena = "CENA_NETTO";
    c.Str_f_Wartosc = "Wartosc";
    c.Str_f_NumerDokumentu = "NUMER_PELNY";
    // A comma-separated list of column widths, read by ZastosujSzerokosci.
    c.Str_szerokosci = "90,90,90,80,80,70,80,90,90,90,90,90,90,90,90,90,90,70,80,90,90,90,90,90,90,90,90,90,90";
    c.Str_usuwaj_1_linie_danych = "0";
    c.Str_doklej_opis_do_dok = "1";
    c.Str_doklejaj_opisy_do_poz = "0";
    c.Str_doklejaj_TENATRYBUT_jako_atr1_pozycji = "0";
    c.Str_f_TENATRYBUT_KOD = "SN";
    c.Str_ustaw_numer_obcy = "1";
    c.Str_ustawiaj_fap = "0";
    // Only forms from 35 on get the str_atr_kud attribute name.
    if (forma >= 35)
        c.str_atr_kud = "___KUD";
}

namespace {
// What the clients' presets share: their files name the date and due-date
// columns "Data" and "Termin", keep the first data row, and set no foreign
// number.
void UstawProfilKlienta(Tqz_config& c)
{
    // Sets only the listed fields and does not reset the rest, so a client preset keeps whatever
    // the caller had set before, such as the standard preset in WybierzProfilXml.
    c.Str_f_KodKontrahenta = "KOD";
    c.StrNIEOKRESLONY = "!NIEOKREŚLONY!";
    c.Str_f_NIP = "NIP";
    c.Str_f_Opis = "OPIS_DOK";
    c.Str_f_Waluta = "WALUTA";
    c.Str_f_Data = "Data";
    c.Str_f_FormaPlatnosci = "PLATNOSC_FORMA";
    c.Str_f_Termin = "Termin";
    c.StrDomTermPlat = "14";
    c.Str_f_KodTowaru = "KodTowaru";
    c.Str_f_EAN = "EAN";
    c.Str_f_IloscTowaru = "ILOSC";
    c.Str_f_Cena = "CENA_NETTO";
    c.Str_f_Wartosc = "Wartosc";
    c.Str_szerokosci = "25,90,75,60,60,45,55,140,100,100,90,90,90,90,90,70,80,90,90,90,90,90,90,90,90,90,90";
    c.Str_usuwaj_1_linie_danych = "0";
    c.Str_doklej_opis_do_dok = "1";
    c.Str_doklejaj_opisy_do_poz = "0";
    c.Str_ustaw_numer_obcy = "0";
    c.Str_Nazwa_arkusza = "";
}
}  // namespace

void UstawProfilDranesk(Tqz_config& c)
{
    UstawProfilKlienta(c);
    c.Str_orv_ConfigName = "Dranesk_Import_z_XML";
    c.Str_f_KodOdbiorcy = "";
    c.Str_f_NumerDokumentu = "NUMER_PELNY";
    c.Str_ustawiaj_kod_magazynu = "1";
    c.str_f_Magazyn = "MAGAZYN_ZRODLOWY";
    c.Str_doklejaj_ATRYBUTDOK_do_dokumentu = "1";
    c.Str_f_ATRYBUTDOK_KOD = "WAGA";
    c.Str_doklejaj_TENATRYBUT_jako_atr1_pozycji = "1";
    c.Str_f_TENATRYBUT_KOD = "STANOWISKO";
    c.Str_pobieraj_wartosc_TENATRYBUT_z_opisu_towaru = "1";
    c.Str_pobieraj_opis_kategorii_z_numeru_pelnego = "1";
    c.Str_ustawiaj_fap = "0";
}

void UstawProfilKelvo(Tqz_config& c)
{
    UstawProfilKlienta(c);
    c.Str_orv_ConfigName = "Kelvo_Import_z_XML";
    c.Str_f_KodOdbiorcy = "OKOD";
    c.Str_f_NumerDokumentu = "numer_dok";
    c.Str_doklejaj_TENATRYBUT_jako_atr1_pozycji = "0";
    c.Str_f_TENATRYBUT_KOD = "SN";
    c.Str_ustawiaj_fap = "1";
}

void UstawProfilPetraxWZ(Tqz_config& c)
{
    // Forma is set before the reset, which preserves it; 36 is at least 35, so str_atr_kud is set
    // too.
    c.Forma = 36;
    UstawProfilStandardowy(c);
    c.Str_orv_ConfigName = "Petrax_WZ_Import_z_XML";
    c.Str_f_Wartosc = "WARTOSC_NETTO";
    c.Str_szerokosci = "120,130,1,120,1,1,1,1,1,1,1,1,1,1,1,1,1,280,1,1,1,1,1,1,110,110,110,1,1,1,90,1";
    c.Str_szerokosci2 = "120,1,1,1,1,80,80,80,80,70,70,120,120,80";
    c.Str_doklej_opis_do_dok = "0";
    c.Str_f_TENATRYBUT_KOD = "KOSZT_TONY";
    c.Str_ustaw_numer_obcy = "0";
}

void UstawProfilFalconXml(Tqz_config& c)
{
    // Keeps the caller's Forma, so str_atr_kud depends on it.
    UstawProfilStandardowy(c);
    c.Str_orv_ConfigName = "Import_produkcji_Falcon_z_XML-CSV";
    c.Str_szerokosci2 = "64,40,41,95,70,70,80,90,115,48,111,47,71,131,49,340";
}

TUstawieniaDokumentow TUstawieniaDokumentow::Wczytaj()
{
    // Missing keys are read as empty strings.
    QSettings s(DataDir + "/qz_host.ini", QSettings::IniFormat);
    s.beginGroup("Dokumenty");
    TUstawieniaDokumentow u;
    u.NipFirmy = s.value("NipFirmy").toString();
    u.NipDranesk = s.value("NipDranesk").toString();
    u.NipKelvo = s.value("NipKelvo").toString();
    u.NsOptima = s.value("NamespaceOptima").toString();
    u.NsInvoice = s.value("NamespaceInvoice").toString();
    u.NsOrder = s.value("NamespaceOrder").toString();
    u.DystrybutorUlica = s.value("DystrybutorUlica").toString();
    u.DystrybutorNip = s.value("DystrybutorNip").toString();
    u.DystrybutorMiasto = s.value("DystrybutorMiasto").toString();
    return u;
}

void WybierzProfilXml(Tqz_config& c, const TUstawieniaDokumentow& u)
{
    c.Forma = 35;
    UstawProfilStandardowy(c);
    // An empty own tax id chooses no client preset.
    if (!u.NipFirmy.isEmpty() && u.NipFirmy == u.NipDranesk)
        UstawProfilDranesk(c);
    // Checked after Dranesk, so if both NIPs match, Kelvo overwrites the fields it sets, while
    // Dranesk-only fields such as str_f_Magazyn stay.
    if (!u.NipFirmy.isEmpty() && u.NipFirmy == u.NipKelvo)
        UstawProfilKelvo(c);
}

QList<int> SzerokosciZListy(const QString& lista, const QList<int>& obecne)
{
    // For example, "100,x,0,50" over {80,80,80} gives {100,80,80}: non-numbers and values of 0 or
    // less keep the current width, and extra entries are ignored.
    QList<int> out = obecne;
    const QStringList e = lista.split(',');
    for (int i = 0; i < out.size() && i < e.size(); ++i) {
        bool ok = false;
        const int w = e[i].toInt(&ok);
        if (ok && w > 0)
            out[i] = w;
    }
    return out;
}

void ZastosujSzerokosci(QTableView* grid, const QString& lista)
{
    // Does nothing without a grid or a model.
    if (!grid || !grid->model())
        return;
    QList<int> w;
    const int n = grid->model()->columnCount();
    for (int i = 0; i < n; ++i)
        w << grid->columnWidth(i);
    const QList<int> nowe = SzerokosciZListy(lista, w);
    // Only columns whose width changes are set.
    for (int i = 0; i < n; ++i)
        if (nowe[i] != w[i])
            grid->setColumnWidth(i, nowe[i]);
}
