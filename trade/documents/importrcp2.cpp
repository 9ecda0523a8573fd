#include "trade/documents/importrcp2.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/orvform.h"
#include "common/dm.h"
#include "common/lookups.h"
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
    std::shared_ptr<erp::BusinessObject> dok;
    int wDokumencie = 0;  // rows read and put on the document, not yet booked
    QString co;
    try {
        auto kontrahenci = sesja->CreateObject("CDN.Kontrahenci");
        if (DebugLevel >= 2)
            WriteLog(" podmioty created");
        const QString poleKnt = cfg.Str_f_KodKontrahenta;
        QString klucz;
        QString eanKnt;
        qint64 kntId = 0;
        if (!ds.HasField(poleKnt)) {
            WriteLog("Brak pola " + Quoted(poleKnt));
            klucz = cfg.StrNIEOKRESLONY;
        } else {
            klucz = ds.AsString(poleKnt).trimmed();
            if (klucz.isEmpty()) {
                WriteLog("Pusty kod kontrahenta! (dodatkowe dane na końcu pliku?)");
                return false;
            }
            kod0 = klucz;
            if (SzukajKntPoKodzie(DM->AQ, klucz)) {
                if (DebugLevel >= 2)
                    WriteLog(" istnieje knt wg Kodu");
                kntId = DM->AQ.AsInteger("Knt_KntId");
                eanKnt = DM->AQ.AsString("Knt_Ean");
            } else {
                WriteLog("Brak kontrahenta: KOD=" + Quoted(klucz));
                kntId = tworca_.KontrahentZastepczy();
                if (kntId > 0)
                    WriteLog("Zmieniam na " + Quoted(cfg.StrNIEOKRESLONY) + ".");
            }
        }
        auto pole = [&](const QString& n) { return ds.HasField(n) ? ds.AsString(n) : QString(); };
        // One document per contractor and day: the day is what a later,
        // longer file adds to, so it is the unit booked once.
        const QString dzienTekst = pole(cfg.Str_f_Data);
        auto naszWiersz = [&] {
            return (ds.HasField(poleKnt) ? ds.AsString(poleKnt).trimmed() : cfg.StrNIEOKRESLONY) == klucz &&
                   pole(cfg.Str_f_Data).trimmed() == dzienTekst.trimmed();
        };
        co = "kontrahent " + Quoted(klucz) + " z dnia " + dzienTekst.trimmed();
        const QString czesc = "kontrahenta " + Quoted(klucz) + " z dnia " + dzienTekst.trimmed();
        auto wierszPliku = [&] { return LiniaPliku(ds); };
        QString numerObcy;
        if (Flaga(cfg.Str_ustaw_numer_obcy)) {
            if (ds.HasField(cfg.Str_f_Data)) {
                numerObcy = eanKnt + "_" + dzienTekst;
                // A file imported again does not make the document twice.
                QString numer;
                if (tworca_.JuzUtworzony(rodzaj, numerObcy, kntId, klucz, &numer)) {
                    while (!ds.Eof() && naszWiersz()) {
                        Rozliczenie.Przeczytano();
                        Rozliczenie.JuzByl(co, "dokument " + numer, wierszPliku());
                        Wiersz();
                        ds.Next();
                    }
                    return true;
                }
            } else {
                WriteLog("Błąd pobierania nr karty (EAN kontrahenta) lub daty");
            }
        }
        int pominiete = 0;
        const QString czescRejestru = numerObcy.isEmpty() ? czesc : QString();
        if (JuzBylWRejestrze(czescRejestru, pominiete, naszWiersz, ds, co))
            return true;
        dok = TTworcaDokumentu::NowyDokument(sesja, rodzaj, typNB,
                                             kntId > 0 ? kontrahenci->ItemWhere({{"Knt_KntId", kntId}}) : nullptr);
        dok->Set("MagazynZrodlowyID", magId);
        if (!numerObcy.isEmpty())
            dok->Set("NumerObcy", numerObcy);
        auto elementy = dok->Children("Elementy");
        bool pierwszy = true;
        while (!ds.Eof() && naszWiersz()) {
            Rozliczenie.Przeczytano();
            const int linia = wierszPliku();
            if (pierwszy) {
                pierwszy = false;
                const QString tekst = pole(cfg.Str_f_Data);
                if (!tekst.isEmpty()) {
                    const QDateTime d = TekstNaDate(tekst);
                    if (d.isValid()) {
                        dok->Set("DataWys", d);
                        dok->Set("DataSprzedazy", d);
                    } else {
                        WriteLog("Błąd przetwarzania ciągu " + Quoted(tekst) +
                                 " na datę: " + Quoted("'" + tekst + "' nie jest poprawną datą") +
                                 " - przyjmuję datę bieżącą dla DataWys i DataSprzedazy");
                        dok->Set("DataWys", QDateTime::currentDateTime());
                        dok->Set("DataSprzedazy", QDateTime::currentDateTime());
                        Rozliczenie.Zmieniono(co, "data " + Quoted(tekst) + " nieczytelna - przyjęto datę bieżącą",
                                              linia);
                    }
                }
            }
            if (!SzukajTowaruPoEan(DM->AQ, eanKnt)) {
                WriteLog("Uwaga: brak w Optimie towaru o kodzie EAN " + Quoted(eanKnt) +
                         " - pozycja NIE zostanie dodana.");
                Rozliczenie.Odrzucono(co, "brak w Optimie towaru o kodzie EAN " + Quoted(eanKnt), linia);
            } else {
                const QString twrKod = DM->AQ.AsString("Twr_Kod");
                const bool usluga = DM->AQ.AsInteger("Twr_Typ") == 0 && DM->AQ.AsInteger("Twr_KosztUslugiTyp") == 1;
                const double koszt = DM->AQ.AsFloat("Twr_KosztUslugi");
                const QString tekst = pole(cfg.Str_f_IloscTowaru).trimmed();
                if (tekst.isEmpty()) {
                    WriteLog("Brak kodu EAN towaru lub ilości: element NIE zostanie dodany.");
                    Rozliczenie.Odrzucono(co, "brak liczby minut", linia);
                } else {
                    bool ok = false;
                    const qint64 minuty = tekst.toLongLong(&ok);
                    if (!ok)
                        throw QzError("'" + tekst + "' nie jest poprawną liczbą całkowitą (wiersz " +
                                          QString::number(linia) + ")",
                                      "EConvertError");
                    if (minuty < 0) {
                        // A negative count is no work time: the row is refused, the others go on.
                        WriteLog("Ujemna liczba minut (" + tekst + ") w wierszu " + QString::number(linia) +
                                 ": element NIE zostanie dodany.");
                        Rozliczenie.Odrzucono(co, "ujemna liczba minut (" + tekst + ")", linia);
                    } else {
                        if (DebugLevel >= 2)
                            WriteLog(" mn = " + QString::number(minuty));
                        const QString czas = MinutyNaGodziny(minuty);
                        if (DebugLevel >= 2) {
                            WriteLog("     = " + QString::number(minuty / 60) + ":" + QString::number(minuty % 60));
                            WriteLog("    mn[2]:" + czas.section('.', 1));
                            WriteLog("    czas:" + czas);
                        }
                        auto el = elementy->AddNew();
                        el->Set("TowarKod", twrKod);
                        el->Set("IloscJM", czas.toDouble());
                        ++wDokumencie;
                        if (usluga) {
                            el->Set("CenaT", koszt);
                            if (DebugLevel >= 2)
                                WriteLog("    koszt usługi:" + QString::number(koszt, 'f', 2));
                        }
                    }
                }
            }
            Wiersz();
            ds.Next();
        }
        if (elementy->Count() == 0) {
            WriteLog("Dokument dla kontrahenta " + Quoted(klucz) +
                     " nie ma żadnej pozycji - dokument NIE zostanie utworzony.");
            sesja->RemoveObject(dok);
            return true;
        }
        dok->Call("PrzeliczAgregaty", {0});
        const int wierszy = wDokumencie;
        wDokumencie = 0;
        if (!ZapiszDokument(sesja, dok, czescRejestru, wierszy, co, [&](QString& gdzie) {
                QString numer;
                if (!tworca_.JuzUtworzony(rodzaj, numerObcy, kntId, klucz, &numer, QDate(), true))
                    return false;
                gdzie = "dokument " + numer + " zaksięgowany w międzyczasie przez inny program";
                return true;
            }))
            return true;
        ++utworzone_;
        tworca_.Utworzony(dok->ID());
        WriteLog("Utworzono dokument: " + dok->Get("NumerPelny").toString());
        return true;
    } catch (const QzError& e) {
        WriteLog("Nie udało się utworzyć dokumentu dla kontrahenta " + Quoted(kod0) + ". Błąd: " + Quoted(e.Message()));
        if (BladZatrzymujePrace(e)) {
            // No later document would escape it: the run stops here, and
            // the rows of this one stay read and not booked.
            if (dok)
                sesja->RemoveObject(dok);
            throw;
        }
        for (int i = 0; i < wDokumencie; ++i)
            Rozliczenie.Odrzucono(co, "dokument nie został utworzony: " + e.Message());
        if (dok)
            sesja->RemoveObject(dok);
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
