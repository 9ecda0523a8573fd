#include "trade/documents/importxls.h"
#include "common/zatrzymanie.h"

#include "platform/db/dberror.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/filldataset.h"
#include "common/lookups.h"
#include "common/podmiotimportu.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/db/filetable.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "trade/documents/importcontrols.h"
#include "common/memtablemodel.h"
#include "trade/documents/tekstplik.h"
#include "trade/documents/wybortowaru.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <cmath>
#include <utility>

namespace {

// The row's value of a named column; false when the table has no such column.
bool PoleKolumny(const TMemTable& ds, const QString& name, QString& value)
{
    if (name.isEmpty())
        return false;
    const int i = ds.FieldIndexOf(name);
    if (i < 0)
        return false;
    value = ds.AsStringAt(i);
    return true;
}

// A number as the identity of a document holds it: its amount, whatever
// form the file writes it in ("1,5", "1.50", "1 500,00"); a text that is
// no number stays as it is (its document is refused anyway).
QString LiczbaTresci(const QString& tekst)
{
    double v = 0;
    const QString t = tekst.trimmed();
    if (t.isEmpty() || !TryStrToFloatPl(t, v))
        return t;
    if (v == 0)
        v = 0;  // no "-0"
    return QString::number(v, 'f', 6);
}

void Wyczysc(TProfilXls& c)
{
    c = TProfilXls();
    c.Forma = 35;
}

}  // namespace

void UstawProfilActionCsv(TProfilXls& c)
{
    Wyczysc(c);
    c.Str_orv_ConfigName = "Action_csv";
    c.Str_f_KodKontrahenta = "Dostawca";
    c.StrNIEOKRESLONY = "!NIEOKREŚLONY!";
    c.Str_f_Opis = "Opis";
    c.Str_f_Waluta = "Waluta";
    c.Str_f_Data = "Data";
    c.Str_f_Termin = "Termin";
    c.StrDomTermPlat = "14";
    c.Str_f_KodTowaru = "ID produktu";
    c.Str_f_EAN = "EAN";
    c.Str_f_IloscTowaru = "Ilość";
    c.Str_f_Cena = "Cena";
    c.Str_f_Wartosc = "Wartosc";
    c.Str_f_TENATRYBUT_KOD = "SN";
    c.Str_szerokosci = "110,70,40,100,220,60,30,65,60,50,130,130,150,150";
    c.Str_usuwaj_1_linie_danych = "1";
    c.Str_doklej_opis_do_dok = "0";
    c.Str_doklejaj_opisy_do_poz = "1";
    c.Str_doklejaj_TENATRYBUT_jako_atr1_pozycji = "1";
    c.Str_f_NumerDokumentu = "Numer faktury";
    c.Str_f_ListPrzewozowy = "List przewozowy";
    c.Str_f_Gwarancja = "Gwarancja";
    c.Str_ustaw_numer_obcy = "1";
}

void UstawProfilZamowienia(TProfilXls& c)
{
    Wyczysc(c);
    c.Str_orv_ConfigName = "Import_z_XLS";
    c.Str_f_KodKontrahenta = "KodKontrahenta";
    c.StrNIEOKRESLONY = "!NIEOKREŚLONY!";
    c.Str_f_Opis = "Opis";
    c.Str_f_Waluta = "Waluta";
    c.Str_f_Data = "Data";
    c.Str_f_Termin = "Termin";
    c.StrDomTermPlat = "14";
    c.Str_f_KodTowaru = "KodTowaru";
    c.Str_f_EAN = "EAN";
    c.Str_f_IloscTowaru = "IloscTowaru";
    c.Str_f_Cena = "Cena";
    c.Str_f_Wartosc = "Wartosc";
    c.Str_f_TENATRYBUT_KOD = "SN";
    c.Str_szerokosci = "25,90,75,60,60,45,55,140";
    c.Str_usuwaj_1_linie_danych = "0";
    c.Str_doklej_opis_do_dok = "1";
    c.Str_doklejaj_opisy_do_poz = "0";
    c.Str_doklejaj_TENATRYBUT_jako_atr1_pozycji = "0";
    c.Str_ustaw_numer_obcy = "0";
    c.Str_Nazwa_arkusza = "[Zamowienia$]";
}

void UstawProfilSklepBom(TProfilXls& c)
{
    // The shop's sheet is read as the order sheet is, from its own columns.
    UstawProfilZamowienia(c);
    c.Str_orv_ConfigName = "Import_z_XLS_SKLEP_BOM";
    c.Str_f_KodTowaru = "KT";
    c.Str_f_EAN = "Kod";
    c.Str_f_IloscTowaru = "Stan";
    c.Str_f_Cena = "Cena zakupu";
    c.Str_szerokosci = "25,120,75,60,60,65";
    c.Str_Nazwa_arkusza = "[SKLEP_BOM$]";
}

void UstawProfilPwCsv(TProfilXls& c)
{
    Wyczysc(c);
    c.Str_orv_ConfigName = "PW_csv";
    c.Str_f_KodKontrahenta = "Kontrahent";
    c.Str_f_NazwaOdbiorcy = "Nabywca";
    c.StrNIEOKRESLONY = "!NIEOKREŚLONY!";
    c.Str_f_Data = "Data wystawienia";
    c.StrDomTermPlat = "14";
    c.Str_f_KodTowaru = "Kod";
    c.Str_f_IloscTowaru = "Ilość";
    c.Str_f_Cena = "Cena netto";
    c.Str_f_Wartosc = "Wartość netto";
    c.Str_f_StawkaVat = "VAT";
    c.Str_szerokosci = "110,40,70,70,70,70,240,80,100,70";
    c.Str_usuwaj_1_linie_danych = "1";
    c.Str_doklej_opis_do_dok = "0";
    c.Str_doklejaj_opisy_do_poz = "0";
    c.Str_doklejaj_TENATRYBUT_jako_atr1_pozycji = "0";
    c.Str_ustaw_numer_obcy = "0";
    c.str_f_Magazyn = "Magazyn";
    c.Str_f_Jm = "Jm";
}

QString FiltrPlikowXls()
{
    return QStringLiteral("Faktura z Action S.A. (*.csv);;Zamówienie do dostawcy (*.xls);;"
                          "Vurad UDI (dokument PW) (*.xls);;Przyjęcie 6x magazyn (*.csv)");
}

TXlsImportEngine::TXlsImportEngine() : tworca_(cfg, clds1, clds2, DM->AQ)
{
    tworca_.Log = [this](const QString& s) { WriteLog(s); };
    tworca_.LogProgram = [](const QString& s) { LogToFile(s); };
    tworca_.ProcessEvents = [this] { Pump(); };
}

void TXlsImportEngine::WriteLog(const QString& text)
{
    LogToFile(text);  // held by the open batch's hold
    if (logPaczki_) {
        // Shown when the batch is committed: the memo never tells of a
        // document that a failed commit took back.
        memoPaczki_ << text;
        return;
    }
    if (OnMemo)
        OnMemo(text);
}

void TXlsImportEngine::Pump()
{
    if (OnPump)
        OnPump();
}

void TXlsImportEngine::UstawRodzaj(const QString& rdok)
{
    bool ok = false;
    const int r = rdok.trimmed().toInt(&ok);
    rodzaj_ = ok ? r : 309000;
}

void TXlsImportEngine::WczytajArkusz(const QString& path)
{
    auto t = TFileTable::OpenXls(path, cfg.Str_Nazwa_arkusza, true);
    WriteLog("Pierwszy dataset:" + Quoted(cfg.Str_Nazwa_arkusza));
    clds1.Close();
    clds1.ClearFieldDefs();
    // A sheet cell is as long as the workbook holds it.
    for (const QString& f : t->FieldNames())
        clds1.AddFieldDef(f, 1 << 20);
    clds1.CreateDataSet();
    QStringList cells;
    while (t->Next(cells)) {
        clds1.Append();
        for (int i = 0; i < t->FieldNames().size() && i < cells.size(); ++i)
            clds1.SetValue(t->FieldNames().at(i), cells.at(i));
        clds1.Post();
    }
    clds1.First();
    pokazana_ = &clds1;
}

void TXlsImportEngine::WczytajCsv(const QString& path, int filterIndex)
{
    WczytajLinieCsv(DekodujLinie(CzytajPlikCaly(path)), filterIndex);
}

void TXlsImportEngine::WczytajLinieCsv(const QStringList& lines, int filterIndex)
{
    // The lines are needed only until the table holds their cells.
    QStringList linie = lines;
    QVector<int> numery(linie.size());
    for (int i = 0; i < numery.size(); ++i)
        numery[i] = i + 1;
    if (Flaga(cfg.Str_usuwaj_1_linie_danych) && linie.size() > 1) {
        linie.removeAt(1);
        numery.removeAt(1);
    }
    const QChar sep = filterIndex == 4 ? u';' : u',';
    if (const int puste = UsunPusteLinie(linie, sep, numery))
        WriteLog("Pominięto puste wiersze pliku: " + QString::number(puste) + ".");
    // Record k of the table is line k + 1 of the text (the first is the header).
    linieZrodla_ = numery.mid(1);
    FillDataSetFromText(clds2, linie, QString(sep), [this](int line, const QString& field, int len) {
        WriteLog("Uwaga: wartość pola " + Quoted(field) + " w wierszu " + QString::number(line + 1) + " ma " +
                 LiczbaPoPolsku(len, "znak", "znaki", "znaków") + " - zapamiętano pierwsze 255.");
    });
    WriteLog("Local CSV loaded!");
    if (sortujMagKnt) {
        QStringList klucz;
        for (const QString& f : {cfg.str_f_Magazyn, cfg.Str_f_KodKontrahenta, cfg.Str_f_NazwaOdbiorcy})
            if (!f.isEmpty() && clds2.HasField(f))
                klucz << f;
        clds2.SetIndexFieldNames(klucz.join(';'));
    }
    clds2.First();
    pokazana_ = &clds2;
}

QString TXlsImportEngine::WierszTresci(const TMemTable& ds, QString* jakWPliku)
{
    auto pole = [&](const QString& n) {
        QString v;
        PoleKolumny(ds, n, v);
        return v.trimmed();
    };
    if (jakWPliku)
        jakWPliku->clear();
    const QString ilosc = pole(cfg.Str_f_IloscTowaru);
    double il = 0;
    if (ilosc.isEmpty() || (TryStrToFloatPl(ilosc, il) && il == 0))
        return QString();
    // The goods as the import finds them (without asking anybody): by the
    // EAN first, then the code, then the EAN as a PLU.
    const QString kodPliku = pole(cfg.Str_f_KodTowaru);
    QString kod = kodPliku;
    const QString ean = cfg.Str_f_EAN.isEmpty() ? QString() : pole(cfg.Str_f_EAN);
    try {
        if (!ean.isEmpty() && SzukajTowaruPoEan(DM->AQ, ean))
            kod = DM->AQ.AsString("Twr_Kod");
        else if (kod.isEmpty() && !ean.isEmpty() && SzukajTowaruPoPlu(DM->AQ, ean))
            kod = DM->AQ.AsString("Twr_Kod");
    } catch (const QzError&) {
    }
    const QString towar = kod.isEmpty() ? "EAN " + ean : kod;
    QString stawka = cfg.Str_f_StawkaVat.isEmpty() ? QString() : pole(cfg.Str_f_StawkaVat);
    stawka = stawka.remove('%').trimmed();
    const QStringList reszta = {LiczbaTresci(ilosc), LiczbaTresci(pole(cfg.Str_f_Cena)),
                                LiczbaTresci(pole(cfg.Str_f_Wartosc)), LiczbaTresci(stawka),
                                cfg.Str_f_Jm.isEmpty() ? QString() : pole(cfg.Str_f_Jm)};
    // The goods as the file names them: a row of goods named by an EAN the
    // company no longer gives them is still the row booked then.
    if (jakWPliku && !ean.isEmpty())
        *jakWPliku = (QStringList{"kod " + kodPliku, "EAN " + ean} + reszta).join('|');
    return (QStringList{towar} + reszta).join('|');
}

QString TXlsImportEngine::TrescDokumentu(int rodzaj, const QString& knt, const QString& mag, const QString& odbiorca,
                                         const QDate& dzien, QStringList wiersze)
{
    wiersze.removeAll(QString());
    wiersze.sort();
    return "rodzaju " + QString::number(rodzaj) + " kontrahenta " + Quoted(knt) + " magazyn " + Quoted(mag) +
           " odbiorca " + Quoted(odbiorca) + " z dnia " +
           (dzien.isValid() ? dzien.toString(Qt::ISODate) : QStringLiteral("-")) + ": " + wiersze.join("; ");
}

QString TXlsImportEngine::TekstRekordu(QString tekst, const QString& pole, const TMemTable& ds)
{
    const int linia = LiniaPliku(ds);
    const QString zmiana = RegulaNul({{pole, &tekst, false}}, "wiersz " + QString::number(linia));
    if (!zmiana.isEmpty())
        Rozliczenie.Zmieniono("wiersz", zmiana, linia);
    return tekst;
}

int TXlsImportEngine::LiniaPliku(const TMemTable& ds) const
{
    const int id = ds.RowId();
    if (id < 0)
        return 0;
    if (&ds == &clds1)
        return id + 2;  // the sheet's first row holds the column names
    return id < linieZrodla_.size() ? linieZrodla_[id] : 0;
}

void TXlsImportEngine::Importuj(const QString& path, int filterIndex)
{
    Rozliczenie.Wyczysc();
    linieZrodla_.clear();
    tresci_.clear();
    utworzone_ = 0;
    tworca_.NowyPrzebieg();
    const QString ext = "." + QFileInfo(path).suffix().toLower();
    clds1.Close();
    pokazana_ = nullptr;
    enum class Tryb { Nic, Arkusz, Csv } tryb = Tryb::Nic;
    int przerwanoOd = 0;  // the file's line a stopped run did not reach
    int nieWczytano = 0;
    try {
        if (ext == ".xls") {
            if (filterIndex == 2)
                UstawProfilZamowienia(cfg);
            else if (filterIndex == 3)
                UstawProfilSklepBom(cfg);
            WczytajArkusz(path);
            tryb = Tryb::Arkusz;
        } else if (ext == ".csv") {
            if (filterIndex == 1)
                UstawProfilActionCsv(cfg);
            else if (filterIndex == 4)
                UstawProfilPwCsv(cfg);
            WczytajCsv(path, filterIndex);
            tryb = Tryb::Csv;
        }
    } catch (const QzError& e) {
        // A file that cannot be read or a sheet that cannot be opened: no document.
        WriteLog("Błąd odczytu pliku " + Quoted(path) + ": " + e.Message());
        Rozliczenie.NieOdczytano("plik " + Quoted(path), e.Message());
        if (OnTabele)
            OnTabele();
        WriteLog("Przetwarzanie zakończone.");
        return;
    }
    if (OnTabele)
        OnTabele();

    const bool importuj = tryb == Tryb::Arkusz || (tryb == Tryb::Csv && (filterIndex == 1 || filterIndex == 4));
    if (importuj) {
        std::shared_ptr<erp::Login> login = login_;
        if (!login && OptimaObj)
            login = std::dynamic_pointer_cast<erp::Login>(OptimaObj->Login());
        if (!login)
            throw QzError("Brak sesji Optimy: nie można otworzyć sesji importu", "EOleException");
        auto sesja = login->CreateSession();
        rejestr_.Otworz(login->ConnectionString(), "Import_z_XLS", path);
        TMemTable& ds = tryb == Tryb::Arkusz ? clds1 : clds2;
        // The documents go to the database kDokumentowNaPaczke at a time, one
        // transaction each (a commit per document was a tenth of the run);
        // each document is still a unit of its own, undone alone when it
        // fails. A document counts as booked, and the batch's log lines are
        // written, once the batch is committed, so a killed run logs nothing
        // the database lacks. The batch is committed before the goods
        // dialog (which may add goods through another connection, and a
        // person takes their time) and however the run ends.
        constexpr int kDokumentowNaPaczke = 20;
        sesjaPaczki_ = sesja;
        logPaczki_.emplace();
        sesja->BeginBatch();
        if (DopasujTowarOkno)
            tworca_.DopasujTowar = [this](const TTowarZrodlowy& z, QString& kod) {
                ZatwierdzPaczke();
                return DopasujTowarOkno(z, kod);
            };
        else
            tworca_.DopasujTowar = nullptr;
        struct Koniec {
            TXlsImportEngine& e;
            ~Koniec()
            {
                // Left by an error: what the batch saved is committed with
                // its lines (those of the document the error stopped among
                // them: they tell of its failure), or refused and its lines
                // written as withdrawn.
                if (e.sesjaPaczki_) {
                    try {
                        e.ZatwierdzPaczke();
                    } catch (const QzError&) {
                    }
                }
                e.logPaczki_.reset();
                e.sesjaPaczki_.reset();
                if (e.OnMemo)
                    for (const QString& l : std::exchange(e.memoPaczki_, {}))
                        e.OnMemo(l);
            }
        } koniec{*this};
        ds.First();
        wierszeRazem_ = ds.RecordCount();
        wierszeZrobione_ = 0;
        const bool brakKolumny = !ds.HasField(cfg.Str_f_KodKontrahenta);
        if (brakKolumny)
            WriteLog("Brak pola " + Quoted(cfg.Str_f_KodKontrahenta));
        const bool start = !ds.Eof() && (brakKolumny || !ds.AsString(cfg.Str_f_KodKontrahenta).trimmed().isEmpty());
        bool dalej = true;
        // An error that stops the run leaves the register as a normal end does.
        struct Zamknij {
            TRejestrDokumentowPliku& r;
            ~Zamknij() { r.Zamknij(); }
        } zamknij{rejestr_};
        STOPFLAGA = 0;
        while (start && dalej && !ds.Eof() && !STOPFLAGA) {
            if (tryb == Tryb::Csv && filterIndex == 4) {
                // Rows without a quantity are left out before a document starts; zero is
                // compared as a number ("0.000" too), other text goes on to the position test.
                QString il;
                double v = -1;
                PoleKolumny(ds, cfg.Str_f_IloscTowaru, il);
                il = il.trimmed();
                if (il.isEmpty() || (TryStrToFloatPl(il, v) && v == 0)) {
                    Rozliczenie.Przeczytano();
                    Rozliczenie.Odrzucono("wiersz bez ilości", "ilość pusta lub zero - wiersz pominięty",
                                          LiniaPliku(ds));
                    ds.Next();
                    ++wierszeZrobione_;
                    continue;
                }
            }
            dalej = ImportDocument(sesja, ds, rodzaj_, TypNB());
            if (wPaczce_.size() >= kDokumentowNaPaczke)
                ZatwierdzPaczke();
            Pump();
        }
        // A stopped run (its window closed) leaves the rest unread, and says
        // from which line of the file.
        if (STOPFLAGA && !ds.Eof()) {
            przerwanoOd = LiniaPliku(ds);
            nieWczytano = ds.RecordCount() - ds.RecNo() + 1;
        }
        // A stop before the end leaves rows unread: the user is told how many.
        else if (!ds.Eof()) {
            const int zostalo = ds.RecordCount() - ds.RecNo() + 1;
            WriteLog("Uwaga: import zatrzymany w wierszu " + QString::number(LiniaPliku(ds)) + " - nie wczytano " +
                     LiczbaPoPolsku(zostalo, "wiersza", "wierszy", "wierszy") + " pliku.");
            for (; !ds.Eof(); ds.Next()) {
                Rozliczenie.Przeczytano();
                Rozliczenie.Odrzucono("wiersz", "import zatrzymany wcześniej (pusty kod kontrahenta lub błąd dokumentu)",
                                      LiniaPliku(ds));
            }
        }
        ZatwierdzPaczke();
        logPaczki_.reset();  // nothing in it: the commit wrote the batch's lines
        sesjaPaczki_.reset();
        if (przerwanoOd > 0) {
            WriteLog(TekstPrzerwania());
            WriteLog("Przetworzono " + QString::number(wierszeZrobione_) + " z " +
                     LiczbaPoPolsku(wierszeRazem_, "wiersza", "wierszy", "wierszy") + " pliku; nie wczytano " +
                     LiczbaPoPolsku(nieWczytano, "wiersza", "wierszy", "wierszy") + " od wiersza " +
                     QString::number(przerwanoOd) + ".");
            Rozliczenie.Przerwano();
            return;
        }
    } else if (tryb == Tryb::Csv) {
        // A CSV file under a sheet filter is shown, not imported.
        Rozliczenie.NieOdczytano("plik " + Quoted(path),
                                 "typ pliku nie pasuje do wybranego rodzaju - nic nie zaimportowano");
    }
    if (OnProgress)
        OnProgress(wierszeRazem_, wierszeRazem_);
    WriteLog("Przetwarzanie zakończone.");
}

void TXlsImportEngine::ZatwierdzPaczke()
{
    if (!sesjaPaczki_)
        return;
    const QList<TDokumentPaczki> zapisane = std::exchange(wPaczce_, {});
    const QStringList memo = std::exchange(memoPaczki_, {});
    try {
        sesjaPaczki_->CommitBatch();
    } catch (const QzError& e) {
        // Rolled back: none of the batch's documents is in the database.
        logPaczki_.reset();  // its lines written as withdrawn
        if (OnMemo) {
            OnMemo("Nie udało się zatwierdzić zapisanych dokumentów - poniższe zmiany wycofano. Błąd: " +
                   Quoted(e.Message()));
            for (const QString& l : memo)
                OnMemo("(wycofano) " + l);
        }
        LogToFile("Nie udało się zatwierdzić zapisanych dokumentów - zmiany wycofano. Błąd: " + Quoted(e.Message()));
        for (const TDokumentPaczki& d : zapisane)
            for (int i = 0; i < d.wierszy; ++i)
                Rozliczenie.Odrzucono(d.co, "nie udało się zatwierdzić zapisu: " + e.Message(), d.linia);
        logPaczki_.emplace();
        throw;
    }
    logPaczki_->Zatwierdz();
    logPaczki_.emplace();
    for (const TDokumentPaczki& d : zapisane) {
        Rozliczenie.Zaksiegowano(d.wierszy);
        ++utworzone_;
    }
    if (OnMemo)
        for (const QString& l : memo)
            OnMemo(l);
}

bool TXlsImportEngine::ImportDocument(const std::shared_ptr<erp::Session>& sesja, TMemTable& ds, int rodzaj, int typNB)
{
    WriteLog("doddok rec(" + QString::number(ds.RecNo()) + ")");
    TOdczytDokumentu odczyt(tworca_);
    QString kodPierwszego;
    int wDokumencie = 0;  // rows read and put on the document, not yet booked
    // The file's line of the row read and neither put on the document nor
    // refused yet (0: none): an error there refuses it with the document.
    int otwarty = 0;
    // The row under the cursor was read by this document: an error moves
    // past it, so the rows after it are not read as this one again.
    bool przeczytany = false;
    const int liniaPierwszego = LiniaPliku(ds);
    QString co;
    std::shared_ptr<erp::BusinessObject> dok;
    auto porzuc = [&] {
        if (dok && sesja)
            sesja->RemoveObject(dok);
    };
    try {
        auto kontrahenci = sesja->CreateObject("CDN.Kontrahenci");
        // Contractor.
        QString kluczKnt;
        qint64 kntId = 0;
        bool naZastepczym = false;
        QString odmowaPodmiotu;
        QString v;
        if (!PoleKolumny(ds, cfg.Str_f_KodKontrahenta, v)) {
            WriteLog("Brak pola " + Quoted(cfg.Str_f_KodKontrahenta));
            kluczKnt = cfg.StrNIEOKRESLONY;
        } else {
            kluczKnt = v.trimmed();
            if (kluczKnt.isEmpty()) {
                WriteLog("Pusty kod kontrahenta! (dodatkowe dane na końcu pliku?)");
                return false;
            }
            kodPierwszego = kluczKnt;
            // The one rule of every import (common/podmiotimportu.h): a code
            // held only by an inactive contractor refuses the document once
            // its identity says it was not booked (on that contractor) before.
            const TPodmiotImportu p = SzukajPodmiotuImportu(DM->AQ, TDanePodmiotu::PoKodzie(kluczKnt));
            if (p.Znaleziony()) {
                kntId = p.Id;
            } else if (p.Odmowiony()) {
                odmowaPodmiotu = p.Odmowa;
                kntId = p.Nieaktywny;
            } else {
                WriteLog("Brak kontrahenta: " + Quoted(kluczKnt));
                kntId = tworca_.KontrahentZastepczy();
                naZastepczym = kntId > 0;
                if (kntId > 0)
                    WriteLog("Zmieniam na " + Quoted(cfg.StrNIEOKRESLONY) + ".");
            }
        }
        std::shared_ptr<erp::BusinessObject> knt;
        if (kntId > 0)
            knt = kontrahenci->ItemWhere({{"Knt_KntId", kntId}});

        // Head.
        dok = TTworcaDokumentu::NowyDokument(sesja, rodzaj, typNB, knt);
        // The file names its party by the code only: the document keeps it.
        if (naZastepczym)
            TTworcaDokumentu::ZachowajStronePliku(dok, QString(), kluczKnt);
        if (!cfg.Str_f_NazwaOdbiorcy.isEmpty() && !ds.HasField(cfg.Str_f_NazwaOdbiorcy))
            WriteLog("Brak pola " + Quoted(cfg.Str_f_NazwaOdbiorcy));
        // Warehouse.
        QString kluczMag;
        if (!cfg.str_f_Magazyn.isEmpty()) {
            QString sym;
            if (!PoleKolumny(ds, cfg.str_f_Magazyn, sym)) {
                WriteLog("Brak pola " + Quoted(cfg.str_f_Magazyn));
            } else {
                kluczMag = sym.trimmed();
                if (!kluczMag.isEmpty()) {
                    if (SzukajMagazynu(DM->AQ, kluczMag))
                        dok->Set("MagazynZrodlowyID", DM->AQ.AsInteger("Mag_MagId"));
                    else
                        WriteLog("Brak magazynu " + Quoted(kluczMag) + " wybrano domyślny.");
                }
            }
        }
        // Rows of one contractor that name different document numbers are
        // different documents: one number must not swallow another's lines
        // (unless the user asked to consolidate the contractor's rows).
        QString numerDok;
        const bool poNumerze =
            !sortujMagKnt && !cfg.Str_f_NumerDokumentu.isEmpty() && PoleKolumny(ds, cfg.Str_f_NumerDokumentu, numerDok);
        numerDok = numerDok.trimmed();
        // The issue date is every row's: without a number to tell documents
        // apart, their day does (rows of one contractor written next to
        // each other but dated on two days are two documents; consolidating
        // the contractor's rows is the user's choice to join them). A row
        // whose date is empty or does not read belongs to no day: it is
        // refused by name, alone, wherever it stands among its contractor's
        // rows, and it does not end the document around it (so the rows of a
        // document are the same set in whatever order a file writes them).
        // Under a number the number tells the document; its rows name one
        // date (a row may leave it empty), or the document is refused.
        // (A file without the date column at all is dated today, as it
        // always was, and the log says so.)
        const bool zDatami = !cfg.Str_f_Data.isEmpty() && ds.HasField(cfg.Str_f_Data);
        const bool poDniu = !poNumerze && !sortujMagKnt && zDatami;
        const int kolumnaDaty = zDatami ? ds.FieldIndexOf(cfg.Str_f_Data) : -1;
        auto dzienWiersza = [&](QString* tekst = nullptr) {
            const QString t = kolumnaDaty >= 0 ? ds.AsStringAt(kolumnaDaty).trimmed() : QString();
            if (tekst)
                *tekst = t;
            const QDateTime d = TekstNaDate(t);
            return d.isValid() ? d.date() : QDate();
        };
        // Why the current row has no day (empty: it has one).
        auto bezDaty = [&]() -> QString {
            QString t;
            if (dzienWiersza(&t).isValid())
                return QString();
            if (kolumnaDaty < 0)
                return "brak kolumny " + Quoted(cfg.Str_f_Data) + " - dokument bez daty wystawienia";
            if (t.isEmpty())
                return "brak daty wystawienia (pusta kolumna " + Quoted(cfg.Str_f_Data) + ")";
            return "data wystawienia '" + t + "' nie jest poprawną datą";
        };
        auto tenSamKntMag = [&] {
            QString k;
            const QString knt = PoleKolumny(ds, cfg.Str_f_KodKontrahenta, k) ? k.trimmed() : cfg.StrNIEOKRESLONY;
            QString m;
            const QString mag =
                !cfg.str_f_Magazyn.isEmpty() && PoleKolumny(ds, cfg.str_f_Magazyn, m) ? m.trimmed() : QString();
            return knt == kluczKnt && mag == kluczMag;
        };
        QDate dzienDok;  // without a number: the day of the document's first dated row
        QDateTime dataWys;  // the date and time of its first dated row
        if (poDniu) {
            const int start = ds.RecNo();
            QString t;
            while (!ds.Eof() && tenSamKntMag() && !(dzienDok = dzienWiersza(&t)).isValid())
                ds.Next();
            if (dzienDok.isValid())
                dataWys = TekstNaDate(t);
            ds.MoveTo(start);
        }
        auto naszWiersz = [&] {
            if (!tenSamKntMag())
                return false;
            if (poNumerze) {
                QString n;
                PoleKolumny(ds, cfg.Str_f_NumerDokumentu, n);
                if (n.trimmed() != numerDok)
                    return false;
            }
            if (poDniu && dzienDok.isValid()) {
                const QDate d = dzienWiersza();
                return !d.isValid() || d == dzienDok;
            }
            return true;
        };
        // A row of this document without its day: refused alone, by name.
        auto odrzucBezDaty = [&](const QString& coWiersza) {
            if (!poDniu)
                return false;
            const QString powod = bezDaty();
            if (powod.isEmpty())
                return false;
            Rozliczenie.Przeczytano();
            const int linia = LiniaPliku(ds);
            WriteLog("Wiersz " + QString::number(linia) + " odrzucony: " + powod + ".");
            Rozliczenie.Odrzucono(coWiersza, powod, linia);
            ++wierszeZrobione_;
            if (OnProgress)
                OnProgress(wierszeZrobione_, wierszeRazem_);
            ds.Next();
            return true;
        };

        co = "dokument kontrahenta " + Quoted(kluczKnt) + (numerDok.isEmpty() ? QString() : " nr " + Quoted(numerDok));
        // The part of the file this document is: its first line names it
        // (the same bytes give the same lines).
        const QString czesc = "kontrahenta " + Quoted(kluczKnt) +
                              (kluczMag.isEmpty() ? QString() : " magazyn " + Quoted(kluczMag)) +
                              (numerDok.isEmpty() ? QString() : " nr " + Quoted(numerDok)) + " od wiersza " +
                              QString::number(liniaPierwszego);
        auto pominDokument = [&](const QString& gdzie) {
            porzuc();
            while (!ds.Eof() && naszWiersz()) {
                if (odrzucBezDaty(co))
                    continue;
                Rozliczenie.Przeczytano();
                // A row its document left out for its empty or zero quantity
                // was never booked: refused again, with its reason.
                QString il, kod;
                PoleKolumny(ds, cfg.Str_f_IloscTowaru, il);
                double v = -1;
                il = il.trimmed();
                if (il.isEmpty() || (TryStrToFloatPl(il, v) && v == 0)) {
                    PoleKolumny(ds, cfg.Str_f_KodTowaru, kod);
                    Rozliczenie.Odrzucono(co + ", towar " + Quoted(kod), "ilość pusta lub zero", LiniaPliku(ds));
                } else {
                    Rozliczenie.JuzByl(co, gdzie, LiniaPliku(ds));
                }
                ++wierszeZrobione_;
                if (OnProgress)
                    OnProgress(wierszeZrobione_, wierszeRazem_);
                ds.Next();
            }
            return true;
        };
        // The one rule for a NUL: a document number or a contractor code cut
        // at it could name another document, so the document is refused
        // with every row of it. So is a document in a foreign currency: it
        // is converted at a rate given with its type and date, which these
        // layouts do not carry, and the ERP's placeholder rate 1 would book
        // its amounts in the currency as złoty. So is a document whose rows
        // do not name one issue date.
        QDate dzien = dzienDok;
        try {
            RegulaNul({{cfg.Str_f_NumerDokumentu, &numerDok, true}, {cfg.Str_f_KodKontrahenta, &kluczKnt, true}},
                      "wiersz " + QString::number(liniaPierwszego));
            QString waluta;
            if (!cfg.Str_f_Waluta.isEmpty() && PoleKolumny(ds, cfg.Str_f_Waluta, waluta)) {
                waluta = waluta.trimmed();
                if (!waluta.isEmpty() && waluta.compare(QLatin1String("PLN"), Qt::CaseInsensitive) != 0)
                    throw QzError("dokument w walucie " + Quoted(waluta) +
                                      " bez kursu waluty: plik nie podaje kursu, jego typu ani daty",
                                  "EConvertError");
            }
            if (zDatami && !poDniu) {
                // Under a number (or consolidated): the dates of all its rows.
                const int start = ds.RecNo();
                QList<QDate> dni;
                QString zla;
                while (!ds.Eof() && naszWiersz() && zla.isEmpty()) {
                    QString t;
                    const QDate d = dzienWiersza(&t);
                    if (d.isValid() && dni.isEmpty())
                        dataWys = TekstNaDate(t);
                    if (d.isValid() && !dni.contains(d))
                        dni << d;
                    else if (!d.isValid() && (!t.isEmpty() || kolumnaDaty < 0))
                        zla = bezDaty() + " (wiersz " + QString::number(LiniaPliku(ds)) + ")";
                    ds.Next();
                }
                ds.MoveTo(start);
                if (!zla.isEmpty())
                    throw QzError(zla, "EConvertError");
                if (dni.isEmpty())
                    throw QzError("brak daty wystawienia w wierszach dokumentu (kolumna " + Quoted(cfg.Str_f_Data) + ")",
                                  "EConvertError");
                if (poNumerze && dni.size() > 1) {
                    QStringList d;
                    for (const QDate& x : dni)
                        d << x.toString(Qt::ISODate);
                    throw QzError("numer " + Quoted(numerDok) + " ma w pliku " + QString::number(dni.size()) +
                                      " daty wystawienia: " + d.join(" i ") + " - nie wiadomo, którą przyjąć",
                                  "EConvertError");
                }
                dzien = dni.first();
            }
        } catch (const QzError& e) {
            WriteLog("Dokument " + czesc + " odrzucony: " + e.Message());
            porzuc();
            while (!ds.Eof() && naszWiersz()) {
                if (odrzucBezDaty(co))
                    continue;
                Rozliczenie.Przeczytano();
                Rozliczenie.Odrzucono(co, e.Message(), LiniaPliku(ds));
                ++wierszeZrobione_;
                if (OnProgress)
                    OnProgress(wierszeZrobione_, wierszeRazem_);
                ds.Next();
            }
            return true;
        }
        // Rows of a contractor none of which has a day: each refused by name.
        if (poDniu && !dzienDok.isValid()) {
            porzuc();
            while (!ds.Eof() && naszWiersz())
                odrzucBezDaty(co);
            return true;
        }
        // The same file imported again: the documents it made before are not made twice.
        QString numerObcy;
        if (!cfg.Str_f_NumerDokumentu.isEmpty() && Flaga(cfg.Str_ustaw_numer_obcy))
            PoleKolumny(ds, cfg.Str_f_NumerDokumentu, numerObcy);
        // A number padded with blanks (an export that writes ", " between
        // fields) is the same number: kept and looked up without them.
        numerObcy = numerObcy.trimmed();
        // A number is its party's (kept on the document when that is the
        // catch-all contractor) and its day's: a supplier's number that comes
        // again on another day is another document.
        const QString stronaPliku = naZastepczym ? kluczKnt : QString();
        QString numerByl;
        if (tworca_.JuzUtworzony(rodzaj, numerObcy, kntId, kluczKnt, &numerByl, dzien, false, stronaPliku))
            return pominDokument("dokument " + numerByl);
        // A document with its own foreign number is known by it in the
        // database; one without (PW and sheet profiles) by its own content
        // (TrescDokumentu: the n-th document of that content in the file,
        // as one file may hold two alike), whatever bytes carry it. Parts
        // of files an earlier version recorded still count.
        const QString czescRejestru = numerObcy.trimmed().isEmpty() ? czesc : QString();
        // The recipient the document's rows name (a file writes it on each
        // row or on the first): the first of them in order of their names,
        // whichever row comes first.
        QStringList odbiorcy;
        if (!cfg.Str_f_NazwaOdbiorcy.isEmpty()) {
            const int start = ds.RecNo();
            while (!ds.Eof() && naszWiersz()) {
                QString nazwa;
                PoleKolumny(ds, cfg.Str_f_NazwaOdbiorcy, nazwa);
                if (!nazwa.trimmed().isEmpty() && !odbiorcy.contains(nazwa) && (!poDniu || bezDaty().isEmpty()))
                    odbiorcy << nazwa;
                ds.Next();
            }
            ds.MoveTo(start);
            odbiorcy.sort();
            if (!odbiorcy.isEmpty() && knt)
                erp::SetProperty(dok->Get("Odbiorca"), "Nazwa1",
                                 TekstRekordu(odbiorcy.first(), cfg.Str_f_NazwaOdbiorcy, ds));
        }
        // Its content as the file names its goods as well, when a row names
        // them by an EAN: once the goods' EAN changed in the company, the
        // content as the company finds the goods is no longer the one
        // booked, the content as the file names them still is.
        QString tresc, trescPliku;
        if (!czescRejestru.isEmpty()) {
            const int start = ds.RecNo();
            QStringList wiersze, wierszePliku;
            bool poEan = false;
            while (!ds.Eof() && naszWiersz()) {
                if (!poDniu || bezDaty().isEmpty()) {
                    QString jakWPliku;
                    wiersze << WierszTresci(ds, &jakWPliku);
                    poEan = poEan || !jakWPliku.isEmpty();
                    wierszePliku << (jakWPliku.isEmpty() ? wiersze.last() : jakWPliku);
                }
                ds.Next();
            }
            ds.MoveTo(start);
            QStringList nazwy;
            for (const QString& o : std::as_const(odbiorcy))
                nazwy << o.trimmed();
            tresc = TrescDokumentu(rodzaj, kluczKnt, kluczMag, nazwy.join(", "), dzien, wiersze);
            tresc += " #" + QString::number(++tresci_[tresc]);
            if (poEan) {
                trescPliku = "jak w pliku: " + TrescDokumentu(rodzaj, kluczKnt, kluczMag, nazwy.join(", "), dzien,
                                                             wierszePliku);
                trescPliku += " #" + QString::number(++tresci_[trescPliku]);
            }
        }
        {
            QString komunikat, gdzie;
            if (rejestr_.JuzByl(czescRejestru, komunikat, gdzie) || rejestr_.JuzBylaTresc(tresc, czesc, komunikat, gdzie) ||
                rejestr_.JuzBylaTresc(trescPliku, czesc, komunikat, gdzie)) {
                WriteLog(komunikat);
                return pominDokument(gdzie);
            }
        }
        // The party refused: once neither identity knows the document.
        if (!odmowaPodmiotu.isEmpty()) {
            WriteLog("Dokument " + czesc + " odrzucony: " + odmowaPodmiotu);
            porzuc();
            while (!ds.Eof() && naszWiersz()) {
                if (odrzucBezDaty(co))
                    continue;
                Rozliczenie.Przeczytano();
                Rozliczenie.Odrzucono(co, odmowaPodmiotu, LiniaPliku(ds));
                ++wierszeZrobione_;
                if (OnProgress)
                    OnProgress(wierszeZrobione_, wierszeRazem_);
                ds.Next();
            }
            return true;
        }

        auto elementy = dok->Children("Elementy");
        bool pierwszy = true;
        bool pominDialog = false;
        int odrzucone = 0;
        // Rows whose numbers do not read: the document is not made with a
        // position missing or priced at zero.
        QStringList bledne;
        while (!ds.Eof() && naszWiersz()) {
            if (odrzucBezDaty(co))
                continue;
            Rozliczenie.Przeczytano();
            const int linia = LiniaPliku(ds);
            otwarty = linia;
            przeczytany = true;
            if (pierwszy) {
                pierwszy = false;
                QString w;
                if (!cfg.Str_f_NumerDokumentu.isEmpty()) {
                    if (!PoleKolumny(ds, cfg.Str_f_NumerDokumentu, w))
                        WriteLog("Brak pola " + Quoted(cfg.Str_f_NumerDokumentu));
                    else if (!w.isEmpty() && Flaga(cfg.Str_ustaw_numer_obcy))
                        dok->Set("NumerObcy", w.trimmed());
                }
                if (!cfg.Str_f_Opis.isEmpty()) {
                    if (!PoleKolumny(ds, cfg.Str_f_Opis, w))
                        WriteLog("Brak pola " + Quoted(cfg.Str_f_Opis));
                    else if (!w.isEmpty() && Flaga(cfg.Str_doklej_opis_do_dok))
                        dok->Set("Uwagi", TekstRekordu(w, cfg.Str_f_Opis, ds));
                }
                if (cfg.Str_f_Waluta.isEmpty()) {
                    dok->Set("WalutaSymbol", "PLN");
                } else if (!PoleKolumny(ds, cfg.Str_f_Waluta, w)) {
                    dok->Set("WalutaSymbol", "PLN");
                    WriteLog("Brak pola " + Quoted(cfg.Str_f_Waluta) + " - przyjmuję " + Quoted("PLN"));
                } else if (!w.isEmpty()) {
                    dok->Set("WalutaSymbol", w.trimmed());
                }
                // The document's day as its rows name it (checked above):
                // never today's in place of a date the file lacks.
                if (zDatami) {
                    dok->Set("DataWys", dataWys);
                    dok->Set("DataSprzedazy", dataWys);
                } else if (!cfg.Str_f_Data.isEmpty()) {
                    dok->Set("DataWys", QDateTime::currentDateTime());
                    dok->Set("DataSprzedazy", QDateTime::currentDateTime());
                    WriteLog("Brak pola " + Quoted(cfg.Str_f_Data) + " - przyjmuję datę bieżącą");
                }
                if (!cfg.Str_f_Termin.isEmpty()) {
                    bool okD = false;
                    int dni = cfg.StrDomTermPlat.trimmed().toInt(&okD);
                    if (!okD)
                        dni = 30;
                    QDateTime sprzedaz = dok->Get("DataSprzedazy").toDateTime();
                    if (!sprzedaz.isValid())
                        sprzedaz = QDateTime::currentDateTime();
                    if (!PoleKolumny(ds, cfg.Str_f_Termin, w)) {
                        WriteLog("Brak pola " + Quoted(cfg.Str_f_Termin) + " - przyjmuję " + cfg.StrDomTermPlat +
                                 " dni");
                        dok->Set("Termin", sprzedaz.addDays(dni));
                    } else if (w.isEmpty()) {
                        dok->Set("Termin", sprzedaz.addDays(dni));
                    } else {
                        const QDateTime t = TekstNaDate(w.trimmed());
                        if (!t.isValid())
                            throw QzError("termin płatności (kolumna " + Quoted(cfg.Str_f_Termin) + "): '" +
                                              w.trimmed() + "' nie jest poprawną datą",
                                          "EConvertError");
                        dok->Set("Termin", t);
                    }
                }
            }

            // Goods of the row.
            QString kod, ean;
            PoleKolumny(ds, cfg.Str_f_KodTowaru, kod);
            if (!cfg.Str_f_EAN.isEmpty())
                PoleKolumny(ds, cfg.Str_f_EAN, ean);
            kod = kod.trimmed();
            ean = ean.trimmed();
            // The goods of a code found here are not looked up again below
            // (nothing runs between the two that could change them).
            bool jestKod = false;
            try {
                tworca_.KodZEan(ean, kod);
                if (!kod.isEmpty() && !(jestKod = JestTowarOKodzie(DM->AQ, kod))) {
                    TTowarZrodlowy z;
                    z.szukany = kod;
                    tworca_.DopasujTowarDialogiem(z, kod, pominDialog, false);
                } else if (kod.isEmpty() && !ean.isEmpty() && !SzukajTowaruPoEan(DM->AQ, ean)) {
                    if (SzukajTowaruPoPlu(DM->AQ, ean)) {
                        kod = DM->AQ.AsString("Twr_Kod");
                    } else {
                        TTowarZrodlowy z;
                        z.szukany = ean;
                        z.poEan = true;
                        z.ean = ean;
                        tworca_.DopasujTowarDialogiem(z, kod, pominDialog, false);
                    }
                }
            } catch (const QzError&) {
            }
            QString ilosc, cena;
            PoleKolumny(ds, cfg.Str_f_IloscTowaru, ilosc);
            ilosc = ilosc.trimmed();
            PoleKolumny(ds, cfg.Str_f_Cena, cena);
            cena = cena.trimmed();
            // The row's name is made only for a message that needs it.
            bool odrzucony = false;
            bool dodany = false;
            auto blednyWiersz = [&](const QString& opis) {
                WriteLog(opis + " (wiersz " + QString::number(linia) + ", towar " + Quoted(kod) + ")");
                if (!bledne.contains(QString::number(linia)))
                    bledne << QString::number(linia);
                if (!odrzucony) {
                    odrzucony = true;
                    if (dodany)
                        --wDokumencie;  // the row is refused here, not with its document
                    Rozliczenie.Odrzucono(co + ", towar " + Quoted(kod), opis, linia);
                    otwarty = 0;
                }
            };
            double il = 0;
            // The number decides, not its text: "0.000" is a zero quantity as
            // well. One that does not read exactly is an error.
            QString bladIlosci;
            const bool iloscLiczba = !ilosc.isEmpty() && LiczbaDokladna(ilosc, 4, il, bladIlosci);
            const bool iloscOk = iloscLiczba && il != 0;
            const bool znany = jestKod || (!kod.isEmpty() && JestTowarOKodzie(DM->AQ, kod));
            if (znany && !iloscOk) {
                WriteLog("Problem z pozycją: (E:" + Quoted(ean) + "/K:" + Quoted(kod) + "), ilością (" +
                         CommaToDot(ilosc) + ") lub wartością (" + CommaToDot(cena) +
                         "): element NIE zostanie dodany.");
                ++odrzucone;
                // An empty or zero quantity leaves the row out; a quantity that is no number is an error.
                if (!ilosc.isEmpty() && !iloscLiczba)
                    blednyWiersz("Błąd ilości: " + bladIlosci);
                else
                    Rozliczenie.Odrzucono(co + ", towar " + Quoted(kod), "ilość pusta lub zero", linia);
                otwarty = 0;
            } else if (const QString bladLiczby = [&] {
                           // A row whose numbers do not read refuses its
                           // document whatever its goods: once its goods are
                           // not found (another EAN now) it is not left out
                           // with the rest booked.
                           QString blad, t;
                           double v = 0;
                           if (!ilosc.isEmpty() && !iloscLiczba)
                               return "Błąd ilości: " + bladIlosci;
                           if (!cena.isEmpty() && !LiczbaDokladna(cena, 4, v, blad))
                               return "Błąd przypisania ceny:" + blad;
                           if (!cfg.Str_f_StawkaVat.isEmpty() && PoleKolumny(ds, cfg.Str_f_StawkaVat, t) &&
                               !(t = t.trimmed().remove('%').trimmed()).isEmpty() && !LiczbaDokladna(t, 2, v, blad))
                               return "Błąd przypisania stawki VAT:" + blad;
                           if (!cfg.Str_f_Wartosc.isEmpty() && PoleKolumny(ds, cfg.Str_f_Wartosc, t) &&
                               !(t = t.trimmed()).isEmpty() && !LiczbaDokladna(t, 2, v, blad))
                               return "Błąd przypisania wartości:" + blad;
                           return QString();
                       }();
                       !znany && !bladLiczby.isEmpty()) {
                ++odrzucone;
                blednyWiersz(bladLiczby);
                otwarty = 0;
            } else if (!znany) {
                WriteLog("Uwaga: brak w Optimie towaru o EAN " + Quoted(ean) + " i kodzie " + Quoted(kod) +
                         " - pozycja NIE zostanie dodana.");
                Rozliczenie.Odrzucono(co, "brak w Optimie towaru o EAN " + Quoted(ean) + " i kodzie " + Quoted(kod),
                                      linia);
                ++odrzucone;
                otwarty = 0;
            } else {
                ++wDokumencie;
                dodany = true;
                otwarty = 0;
                auto el = elementy->AddNew();
                el->Set("TowarKod", kod);
                // An empty price leaves the goods' own; one that does not
                // read exactly refuses the row (never the goods' price in its place).
                if (!cena.isEmpty()) {
                    double c = 0;
                    QString blad;
                    if (!LiczbaDokladna(cena, 4, c, blad)) {
                        blednyWiersz("Błąd przypisania ceny:" + blad);
                    } else {
                        el->Set("CenaT", c);
                        if (DebugLevel >= 2)
                            WriteLog("   cena:" + Quoted(cena) + ", przypisana: " + el->Get("CenaT").toString());
                    }
                }
                if (!cfg.Str_f_StawkaVat.isEmpty()) {
                    QString s;
                    if (!PoleKolumny(ds, cfg.Str_f_StawkaVat, s)) {
                        WriteLog("Brak pola " + Quoted(cfg.Str_f_StawkaVat));
                    } else {
                        s = s.trimmed().remove('%').trimmed();
                        double st = 0;
                        QString blad;
                        if (s.isEmpty())
                            ;
                        else if (LiczbaDokladna(s, 2, st, blad))
                            el->Set("Stawka", st);
                        else
                            blednyWiersz("Błąd przypisania stawki VAT:" + blad);
                    }
                }
                if (!cfg.Str_f_Jm.isEmpty()) {
                    QString jm;
                    if (!PoleKolumny(ds, cfg.Str_f_Jm, jm))
                        WriteLog("Brak pola " + Quoted(cfg.Str_f_Jm));
                    else if (!jm.trimmed().isEmpty())
                        el->Set("JM", jm.trimmed());
                }
                el->Set("IloscJM", il);
                if (!cfg.Str_f_Wartosc.isEmpty()) {
                    QString w;
                    if (!PoleKolumny(ds, cfg.Str_f_Wartosc, w)) {
                        WriteLog("Błąd przypisania wartości:Pole '" + cfg.Str_f_Wartosc + "' nie istnieje");
                    } else {
                        w = w.trimmed();
                        double wart = 0;
                        QString blad;
                        if (w.isEmpty())
                            ;
                        else if (!LiczbaDokladna(w, 2, wart, blad))
                            blednyWiersz("Błąd przypisania wartości:" + blad);
                        else
                            el->Set(typNB == 2 ? QStringLiteral("WartoscBruttoWal") : QStringLiteral("WartoscNettoWal"),
                                    wart);
                        if (DebugLevel >= 2)
                            WriteLog("   Wart.NettoWal: " + el->Get("WartoscNettoWal").toString() +
                                     " Wart.BruttoWal: " + el->Get("WartoscBruttoWal").toString());
                    }
                }
                if (!cfg.Str_f_Opis.isEmpty()) {
                    QString o;
                    if (!PoleKolumny(ds, cfg.Str_f_Opis, o))
                        WriteLog("Brak pola " + Quoted(cfg.Str_f_Opis));
                    else if (!o.trimmed().isEmpty() && Flaga(cfg.Str_doklejaj_opisy_do_poz))
                        el->Set("TowarOpis", TekstRekordu(o.trimmed(), cfg.Str_f_Opis, ds));
                }
                if (!cfg.Str_f_TENATRYBUT_KOD.isEmpty()) {
                    const QString a = cfg.Str_f_TENATRYBUT_KOD;
                    try {
                        QString wart;
                        if (!PoleKolumny(ds, a, wart))
                            throw QzError("brak pola", "EDatabaseError");
                        wart = wart.trimmed();
                        if (!wart.isEmpty() && wart != "brak SN" && Flaga(cfg.Str_doklejaj_TENATRYBUT_jako_atr1_pozycji) &&
                            !tworca_.DodajAtrybutPozycji(el, dok->Get("TypDokumentu"), a, wart))
                            WriteLog("Nie zdefiniowano w Optimie atrybutu towaru o nazwie " + Quoted(a));
                    } catch (const QzError&) {
                        WriteLog("Brak pola " + Quoted(a) + " lub nie zdefiniowano w Optimie atrybutu " + Quoted(a) +
                                 " ");
                    }
                }
            }
            Pump();
            ++wierszeZrobione_;
            if (OnProgress)
                OnProgress(wierszeZrobione_, wierszeRazem_);
            ds.Next();
            przeczytany = false;
        }
        if (!bledne.isEmpty()) {
            WriteLog("Dokument dla kontrahenta " + Quoted(kluczKnt) +
                     " NIE zostanie utworzony - błędne wiersze: " + bledne.join(", ") + ".");
            for (int i = 0; i < wDokumencie; ++i)
                Rozliczenie.Odrzucono(co, "dokument nie został utworzony - błędne wiersze pliku: " + bledne.join(", "),
                                      liniaPierwszego);
            wDokumencie = 0;
            porzuc();
            return true;
        }
        if (elementy->Count() == 0) {
            WriteLog("Dokument dla kontrahenta " + Quoted(kluczKnt) + " nie ma żadnej pozycji (odrzucono wierszy: " +
                     QString::number(odrzucone) + ") - dokument NIE zostanie utworzony.");
            porzuc();
            return true;
        }
        dok->Call("PrzeliczAgregaty", {0});
        odczyt.Zakoncz();
        QString gdzie;
        const bool zapisany = rejestr_.Zapisz(
            czescRejestru, sesja, dok, gdzie,
            [&](QString& gdzieJest) {
                QString numer;
                if (!tworca_.JuzUtworzony(rodzaj, numerObcy, kntId, kluczKnt, &numer, dzien, true, stronaPliku))
                    return false;
                gdzieJest = "dokument " + numer + " zaksięgowany w międzyczasie przez inny program";
                return true;
            },
            tresc, trescPliku);
        if (!zapisany) {
            // Another program booked it while this one built it: there, once.
            WriteLog("Dokument " + czesc + " zaksięgował w międzyczasie inny program (" + gdzie + ") - pomijam.");
            sesja->RemoveObject(dok);
            for (int i = 0; i < wDokumencie; ++i)
                Rozliczenie.JuzByl(co, gdzie, liniaPierwszego);
            return true;
        }
        if (sesjaPaczki_) {
            wPaczce_.append({co, wDokumencie, liniaPierwszego});
        } else {
            Rozliczenie.Zaksiegowano(wDokumencie);
            ++utworzone_;
        }
        wDokumencie = 0;
        tworca_.Utworzony(dok->ID());
        WriteLog("Utworzono dokument: " + dok->Get("NumerPelny").toString());
        return true;
    } catch (const QzError& e) {
        WriteLog("Nie udało się utworzyć dokumentu dla kontrahenta " + Quoted(kodPierwszego) +
                 ". Błąd: " + Quoted(e.Message()));
        if (BladZatrzymujePrace(e)) {
            // No later document would escape it: the run stops here, and
            // the rows of this one stay read and not booked.
            porzuc();
            throw;
        }
        for (int i = 0; i < wDokumencie; ++i)
            Rozliczenie.Odrzucono(co, "dokument nie został utworzony: " + e.Message(), liniaPierwszego);
        // The row the error met (a date that does not read) is refused with
        // it, once: the run goes on after it.
        if (otwarty > 0)
            Rozliczenie.Odrzucono(co, "dokument nie został utworzony: " + e.Message(), otwarty);
        if (przeczytany) {
            ++wierszeZrobione_;
            ds.Next();
        }
        porzuc();
        return false;
    }
}

TFrmImport_z_XLS::TFrmImport_z_XLS(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmImport_z_XLS");
    setWindowTitle("Import dokumentu z arkusza XLS lub pliku CSV");
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    Button1 = named(new QPushButton("Importuj", this), "Button1");
    Label2 = named(new QLabel("Podczas wskazywania pliku źródłowego należy najpierw wybrać jego typ.", this), "Label2");
    cb_sort_mag_knt = named(new QCheckBox("Konsolidacja: magazyn, kontrahent, odbiorca ", this), "cb_sort_mag_knt");
    cb_sort_mag_knt->setToolTip(
        "Uwaga po zaznaczeniu tej opcji pozycje są odpowiednio sortowane i ich kolejność ulegnie zmianie.");
    std::tie(Memo1, DBGrid1, PG, RDOK, model_) = UtworzKontrolkiImportu(this, engine_.clds2);

    auto* g = new QGridLayout(this);
    g->addWidget(Button1, 0, 0);
    g->addWidget(Label2, 0, 1);
    g->addWidget(cb_sort_mag_knt, 0, 2);
    g->addWidget(DBGrid1, 1, 0, 1, 3);
    g->addWidget(Memo1, 2, 0, 1, 3);
    g->addWidget(PG, 3, 0, 1, 3);
    g->setRowStretch(1, 3);
    g->setRowStretch(2, 2);
    resize(900, 600);

    engine_.OnMemo = [this](const QString& s) { Memo1->appendPlainText(s); };
    engine_.OnPump = [] { QApplication::processEvents(); };
    engine_.OnProgress = [this](int pos, int max) {
        PG->setMaximum(qMax(1, max));
        PG->setValue(qMin(pos, qMax(1, max)));
    };
    engine_.OnTabele = [this] {
        TMemTable* t = engine_.Pokazana();
        delete model_;
        model_ = new TMemTableModel(t ? *t : engine_.clds2, this);
        DBGrid1->setModel(model_);
        if (t)
            ZastosujSzerokosci(DBGrid1, engine_.cfg.Str_szerokosci);
    };
    engine_.DopasujTowarOkno = [this](const TTowarZrodlowy& z, QString& kod) { return DopasujTowarOknem(this, z, kod); };
    PrzyciskImportu(
        Button1, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { Button1Click(); });
    DopiszWersjeDoTytulu(this);
}

TFrmImport_z_XLS::~TFrmImport_z_XLS()
{
    engine_.OnMemo = nullptr;
    engine_.OnPump = nullptr;
    engine_.OnProgress = nullptr;
    engine_.OnTabele = nullptr;
    engine_.DopasujTowarOkno = nullptr;
    // The grid reads the engine's tables: it lets go of them before the
    // engine, a member, is destroyed ahead of the window's children.
    DBGrid1->setModel(nullptr);
    delete model_;
    model_ = nullptr;
}

void TFrmImport_z_XLS::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    UstawNaPierwszymPlanie(this);
    // The company connection of the context, when the data module has none open.
    if (!DM->AC.Connected() && OptimaObj) {
        DM->AC.Close();
        DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
        DM->AC.Open();
        engine_.WriteLog("AC.connected!");
    }
}

void TFrmImport_z_XLS::Button1Click()
{
    int filtr = 1;
    const QString path = Ui().OpenFileFiltered(this, "Otwórz", QString(), FiltrPlikowXls(), &filtr);
    if (path.isEmpty())
        return;
    engine_.UstawRodzaj(RDOK->text());
    engine_.sortujMagKnt = cb_sort_mag_knt->isChecked();
    Memo1->clear();
    PG->setValue(0);
    Button1->setEnabled(false);
    auto log = [this](const QString& l) { engine_.WriteLog(l); };
    const bool bezBledu = PrzebiegImportu(this, engine_.Rozliczenie, [&] { engine_.Importuj(path, filtr); }, log);
    Button1->setEnabled(true);
    if (bezBledu)
        ZakonczImport(this, engine_.Rozliczenie, log);
}
