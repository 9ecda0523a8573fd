#include "trade/documents/importrcp2.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/orvform.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/podmiotimportu.h"
#include "common/optimaobj.h"
#include "core/textutils.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "trade/documents/importcontrols.h"
#include "common/memtablemodel.h"
#include "trade/documents/tekstplik.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <cmath>

namespace {

}  // namespace

void TRcp2ImportEngine::Wczytaj(const QStringList& lines)
{
    UstawProfilRCP2(cfg);
    Memo2 = lines;
    QVector<int> numery(Memo2.size());
    for (int i = 0; i < numery.size(); ++i)
        numery[i] = i + 1;
    if (Flaga(cfg.Str_usuwaj_1_linie_danych) && Memo2.size() > 1) {
        Memo2.removeAt(1);
        numery.removeAt(1);
    }
    Wypelnij(Memo2, numery);
    WriteLog("Plik csv (RCP2) został załadowany!");
    clds2.First();
    WriteLog("liczba pól:" + QString::number(clds2.FieldNames().size()));
    if (DebugLevel >= 2)
        WriteLog(" after cols");
    if (OnTabele)
        OnTabele();
}

void TRcp2ImportEngine::Importuj(const QString& path)
{
    ImportujPlik(path, "csv", [this](const QStringList& linie) { Wczytaj(linie); });
}

QString TRcp2ImportEngine::ModulRejestru() const
{
    return QStringLiteral("ImportRCP2");
}

bool TRcp2ImportEngine::ImportRcp2Document(const std::shared_ptr<erp::Session>& sesja, TMemTable& ds, int magId,
                                           int typNB, int rodzaj)
{
    QString kod0;
    try {
        if (DebugLevel >= 2)
            WriteLog(" podmioty created");
        const QString poleKnt = cfg.Str_f_KodKontrahenta;
        TDniKarty o;
        o.nazwa = "kontrahent";
        o.nazwaDla = "kontrahenta";
        QString eanKnt;
        if (!ds.HasField(poleKnt)) {
            WriteLog("Brak pola " + Quoted(poleKnt));
            o.klucz = cfg.StrNIEOKRESLONY;
        } else {
            o.klucz = ds.AsString(poleKnt).trimmed();
            if (o.klucz.isEmpty()) {
                WriteLog("Pusty kod kontrahenta! (dodatkowe dane na końcu pliku?)");
                return false;
            }
            kod0 = o.klucz;
            // By the one rule of every import (common/podmiotimportu.h); a
            // code held only by an inactive contractor refuses the days not
            // booked before (their documents were named by its EAN).
            const TPodmiotImportu p = SzukajPodmiotuImportu(DM->AQ, TDanePodmiotu::PoKodzie(o.klucz));
            if (p.Znaleziony() || p.Odmowiony()) {
                if (DebugLevel >= 2 && p.Znaleziony())
                    WriteLog(" istnieje knt wg Kodu");
                o.kntId = p.Znaleziony() ? p.Id : p.Nieaktywny;
                o.odmowa = p.Odmowa;
                // The contractor's own row, by its id.
                if (DM->AQ.OpenRowById("CDN.Kontrahenci", "Knt_KntId", o.kntId) && !DM->AQ.Eof())
                    eanKnt = DM->AQ.AsString("Knt_Ean");
                DM->AQ.Close();
            } else {
                WriteLog("Brak kontrahenta: KOD=" + Quoted(o.klucz));
                o.kntId = tworca_.KontrahentZastepczy();
                o.naZastepczym = o.kntId > 0;
                if (o.kntId > 0)
                    WriteLog("Zmieniam na " + Quoted(cfg.StrNIEOKRESLONY) + ".");
            }
        }
        auto pole = [&](const QString& n) { return ds.HasField(n) ? ds.AsString(n) : QString(); };
        o.kluczWiersza = [&] { return ds.HasField(poleKnt) ? ds.AsString(poleKnt).trimmed() : cfg.StrNIEOKRESLONY; };
        // The day as the file writes it, the same day however it is written
        // when it reads as a date.
        o.dzienWiersza = [&](QDate& d) {
            const QString tekst = pole(cfg.Str_f_Data).trimmed();
            d = TekstNaDate(tekst).date();
            return d.isValid() ? d.toString(Qt::ISODate) : tekst;
        };
        // Work time is booked on the day the file names, never on another:
        // a row whose date is empty or does not read is refused by it.
        o.powodZlejDaty = [&](const QString& dzien) {
            return dzien.isEmpty() ? "brak daty (pusta kolumna " + Quoted(cfg.Str_f_Data) + ")"
                                   : "data '" + dzien + "' w kolumnie " + Quoted(cfg.Str_f_Data) +
                                         " nie jest poprawną datą";
        };
        const bool numerObcy = Flaga(cfg.Str_ustaw_numer_obcy);
        if (numerObcy && !ds.HasField(cfg.Str_f_Data))
            WriteLog("Błąd pobierania nr karty (EAN kontrahenta) lub daty");
        // A day booked by an earlier version as a document of its own, named
        // by the contractor's EAN and the day as the file wrote it.
        o.dawnyDokument = [&](const QString&, const QDate&) {
            QString numer;
            if (numerObcy && ds.HasField(cfg.Str_f_Data) &&
                tworca_.JuzUtworzony(rodzaj, eanKnt + "_" + pole(cfg.Str_f_Data), o.kntId, o.klucz, &numer, QDate(),
                                     true))
                return numer;
            return QString();
        };
        // A row's minutes that are none, not a whole number or below zero
        // are no work time: the row is refused naming them, the others go on.
        auto powodMinut = [&](const QString& tekst) -> QString {
            if (tekst.isEmpty())
                return QStringLiteral("brak liczby minut");
            bool ok = false;
            const qint64 minuty = tekst.toLongLong(&ok);
            if (!ok)
                return "liczba minut '" + tekst + "' w kolumnie " + Quoted(cfg.Str_f_IloscTowaru) +
                       " nie jest poprawną liczbą całkowitą";
            if (minuty < 0)
                return "ujemna liczba minut (" + tekst + ")";
            return QString();
        };
        // What refused a row when its day was booked refuses it again.
        o.powodOdrzucenia = [&] { return powodMinut(pole(cfg.Str_f_IloscTowaru).trimmed()); };
        o.pozycja = [&](const std::shared_ptr<erp::BusinessObject>& dok, const QString& co) {
            const int linia = LiniaPliku(ds);
            // The row's own value first: minutes that are no work time refuse it
            // whatever its goods.
            const QString tekst = pole(cfg.Str_f_IloscTowaru).trimmed();
            if (const QString powod = powodMinut(tekst); !powod.isEmpty()) {
                bool liczba = false;
                const qint64 m = tekst.toLongLong(&liczba);
                WriteLog(tekst.isEmpty() ? QStringLiteral("Brak kodu EAN towaru lub ilości: element NIE zostanie dodany.")
                         : liczba && m < 0
                             ? "Ujemna liczba minut (" + tekst + ") w wierszu " + QString::number(linia) +
                                   ": element NIE zostanie dodany."
                             : "Wiersz " + QString::number(linia) + ": " + powod + " - element NIE zostanie dodany.");
                Rozliczenie.Odrzucono(co, powod, linia);
                return false;
            }
            if (!SzukajTowaruPoEan(DM->AQ, eanKnt)) {
                WriteLog("Uwaga: brak w Optimie towaru o kodzie EAN " + Quoted(eanKnt) +
                         " - pozycja NIE zostanie dodana.");
                Rozliczenie.Odrzucono(co, "brak w Optimie towaru o kodzie EAN " + Quoted(eanKnt), linia);
                return false;
            }
            const QString twrKod = DM->AQ.AsString("Twr_Kod");
            const bool usluga = DM->AQ.AsInteger("Twr_Typ") == 0 && DM->AQ.AsInteger("Twr_KosztUslugiTyp") == 1;
            const double koszt = DM->AQ.AsFloat("Twr_KosztUslugi");
            const qint64 minuty = tekst.toLongLong();
            if (DebugLevel >= 2)
                WriteLog(" mn = " + QString::number(minuty));
            const QString czas = MinutyNaGodziny(minuty);
            if (DebugLevel >= 2) {
                WriteLog("     = " + QString::number(minuty / 60) + ":" + QString::number(minuty % 60));
                WriteLog("    mn[2]:" + czas.section('.', 1));
                WriteLog("    czas:" + czas);
            }
            auto el = dok->Children("Elementy")->AddNew();
            el->Set("TowarKod", twrKod);
            el->Set("IloscJM", czas.toDouble());
            if (usluga) {
                el->Set("CenaT", koszt);
                if (DebugLevel >= 2)
                    WriteLog("    koszt usługi:" + QString::number(koszt, 'f', 2));
            }
            return true;
        };
        // The contractor's EAN and the first day as the file writes it name
        // the document; it is issued on that day.
        o.naglowek = [&](const std::shared_ptr<erp::BusinessObject>& dok, const QString&, const QDate& data) {
            if (numerObcy && ds.HasField(cfg.Str_f_Data))
                dok->Set("NumerObcy", eanKnt + "_" + pole(cfg.Str_f_Data));
            const QDateTime d = TekstNaDate(pole(cfg.Str_f_Data));
            dok->Set("DataWys", d.isValid() ? d : QDateTime(data, QTime(0, 0)));
            dok->Set("DataSprzedazy", d.isValid() ? d : QDateTime(data, QTime(0, 0)));
        };
        DokumentDni(sesja, ds, rodzaj, typNB, magId, o);
        return true;
    } catch (const QzError& e) {
        WriteLog("Nie udało się utworzyć dokumentu dla kontrahenta " + Quoted(kod0) + ". Błąd: " + Quoted(e.Message()));
        // An error no later document would escape stops the run here; the
        // rows of this one stay read and not booked.
        if (BladZatrzymujePrace(e))
            throw;
        return false;
    }
}

TFrmImportRCP2::TFrmImportRCP2(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmImportRCP2");
    setWindowTitle("Import z pliku CSV (RCP2) jako dokumentów PZ");
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    Button1 = named(new QPushButton("Importuj", this), "Button1");
    btnStop = named(new QPushButton("Przerwij", this), "btnStop");
    std::tie(Memo1, DBGrid1, PG, RDOK, model_) = UtworzKontrolkiImportu(this, engine_.clds2);
    auto* g = new QGridLayout(this);
    g->addWidget(Button1, 0, 0);
    g->addWidget(btnStop, 0, 1);
    g->addWidget(DBGrid1, 1, 0, 1, 3);
    g->addWidget(Memo1, 2, 0, 1, 3);
    g->addWidget(PG, 3, 0, 1, 3);
    g->setColumnStretch(2, 1);
    g->setRowStretch(1, 3);
    g->setRowStretch(2, 2);
    resize(760, 560);

    PodlaczOknoRcp(this, engine_, Memo1, PG, model_, DBGrid1);
    PrzyciskImportu(
        Button1, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { Button1Click(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { engine_.STOPFLAGA = 1; });
    DopiszWersjeDoTytulu(this);
}

TFrmImportRCP2::~TFrmImportRCP2()
{
    OdlaczOknoRcp(engine_);
}

void TFrmImportRCP2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    PokazOknoRcp(this, engine_);
}

void TFrmImportRCP2::Button1Click()
{
    engine_.STOPFLAGA = 0;
    const QString path = Ui().OpenFile(this, "Otwórz", QString(), "Plik RCP2 (*.csv)");
    if (path.isEmpty())
        return;
    engine_.UstawRodzaj(RDOK->text());
    Memo1->clear();
    Button1->setEnabled(false);
    ImportujWOknie(this, engine_, [&] { engine_.Importuj(path); });
    Button1->setEnabled(true);
}
