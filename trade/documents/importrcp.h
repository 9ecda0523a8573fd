#pragma once
// Time-clock files into receiving documents (window "Import z pliku RCP jako
// dokumentów PZ"): card swipes paired into worked hours by one of two
// algorithms, one PZ document per card whose shifts are positions of the
// goods item standing for the card. The work-time CSV import (RCP2) shares
// the import loop.
#include "common/zatrzymanie.h"
#include "common/importyplikow.h"
#include "common/rozliczenie.h"
#include "trade/documents/utworzdok.h"

#include <QDateTime>
#include <QHash>
#include <QDialog>
#include <QVector>

class QDateEdit;
class QTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class TMemTableModel;
namespace erp {
class Login;
}

// The header the import puts before the lines of a time-clock file.
inline const char* kNaglowekRcp = "numer_karty;rok;miesiac;dzien;godzina;minuta;sekunda;operacja;czas";

// One swipe: the nine fields of the header above, as text.
enum TPoleRcp { RcpKarta, RcpRok, RcpMiesiac, RcpDzien, RcpGodzina, RcpMinuta, RcpSekunda, RcpOperacja, RcpCzas };
using TOdbicia = QVector<QStringList>;

// Orders swipes by card (trimmed text), then year, month, day, hour, minute
// and operation read as numbers (text that is no number sorts first), keeping
// the file's order among equal ones.
void SortujOdbicia(TOdbicia& rows);
// Same-day pairs in quarter hours: the exit row gets "h.f" in czas and its entry row goes.
void LiczCzasAlg1(TOdbicia& rows);
// Pairs within the window [start, end], capped at norm - break minutes. A
// pair whose clipped span is not positive, or is a day or more (a missed
// swipe), counts nothing and is reported through `log`.
void LiczCzasAlg2(TOdbicia& rows, int normaMin, int przerwaMin, const QDateTime& koniec, const QDateTime& poczatek,
                  const std::function<void(const QString&)>& log);

void UstawProfilRCP(Tqz_config& c);
void UstawProfilRCP2(Tqz_config& c);

// The import loop the two time-clock windows share: kind, price mode,
// warehouse of the calling list, stop flag, sessions renewed every 10
// documents, one document per run of rows of one key.
class TRcpEngineBase {
public:
    TRcpEngineBase();
    virtual ~TRcpEngineBase() = default;

    std::function<void(const QString&)> OnMemo;
    std::function<void()> OnPump;
    std::function<void(int, int)> OnProgress;
    std::function<void()> OnTabele;
    // The run ended (finished, stopped or failed): the window shows its account.
    std::function<void()> OnKoniec;
    std::function<void()> OnZamknij;  // the import ended: the window closes

    void WriteLog(const QString& text);
    void Pump();
    void SetLogin(std::shared_ptr<erp::Login> l) { login_ = std::move(l); }

    // RDOK: the kind (307000 when it is no number).
    void UstawRodzaj(const QString& rdok);
    int Rodzaj() const { return rodzaj_; }
    int TypNB() const { return rodzaj_ == 305000 ? 2 : 1; }
    // Show: the warehouse id from the list filter, logged.
    void UstawMagazynZFiltra(const QString& filtr);
    int MagazynId() const { return magId_; }

    TFlagaStopu STOPFLAGA;
    Tqz_config cfg;
    TMemTable clds2;
    QStringList Memo2;
    int Utworzone() const { return utworzone_; }
    // The account of the last run: its records are the rows of the file as
    // imported (a shift after pairing), each booked with its document,
    // already there, or refused with the reason.
    TRozliczenieImportu Rozliczenie;

protected:
    // One document from the current row on; false stops the import.
    virtual bool Dokument(const std::shared_ptr<erp::Session>& sesja) = 0;
    // The loop over the loaded table (step "import" of both windows).
    void PetlaDokumentow();
    // A run over one picked file: a file of the window's kind (by its
    // extension) is read whole, loaded by `wczytaj` and imported; any other
    // file only ends the run. A file that cannot be read is logged.
    // True when the run ended as a whole (the window then closes).
    bool ImportujPlik(const QString& path, const QString& rozszerzenie,
                      const std::function<void(const QStringList&)>& wczytaj);
    // Fills clds2 from the text's lines (the first a header); `numery`: the
    // line of the file each line was (empty: as they come).
    void Wypelnij(const QStringList& lines, QVector<int> numery = {});
    // The line of the file the current record of `ds` came from (0: unknown).
    int LiniaPliku(const TMemTable& ds) const;
    QVector<int> linieZrodla_;
    std::shared_ptr<erp::Login> Login() const;
    TTworcaDokumentu tworca_;
    std::shared_ptr<erp::Login> login_;
    int rodzaj_ = 307000;
    int magId_ = 1;
    int utworzone_ = 0;
    int wierszeRazem_ = 0;
    int wierszeZrobione_ = 0;
    void Wiersz();  // one row done: progress and pending events
    // The documents of the file in the register of imported sources.
    TRejestrDokumentowPliku rejestr_;
    // What a time-clock window tells the shared document routine (DokumentDni)
    // about its rows. One document gathers the rows of one card (contractor
    // of the work-time file): each day's rows are its positions, and each day
    // is a source of its own in the register of imported sources, so that a
    // longer file books only the days not booked before.
    struct TDniKarty {
        QString klucz;          // the card (contractor code) of the document
        qint64 kntId = 0;       // its contractor (0: none)
        bool naZastepczym = false;  // that contractor is the catch-all: the document keeps the card as its party
        // The card's contractor refused (held only by an inactive one; kntId
        // is then that one): the rows of a day not booked before are refused
        // with it, those of a day booked before are already there.
        QString odmowa;
        QString nazwa;          // "karta" or "kontrahent", for the account's names
        QString nazwaDla;       // "karty" or "kontrahenta", for the log
        bool tylkoDaty = true;  // a day that is no date refuses its rows (else they go on)
        // Why a row whose day is no date is refused, naming the field and the
        // value as the file writes them; unset: the swipe's date.
        std::function<QString(const QString& dzien)> powodZlejDaty;
        // The current row's key (trimmed), and its day: the day's key (ISO
        // date when it reads as one), with `data` set when it does.
        std::function<QString()> kluczWiersza;
        std::function<QString(QDate& data)> dzienWiersza;
        // A document an earlier version made for the day (by its own foreign
        // number): its full number, or empty.
        std::function<QString(const QString& dzien, const QDate& data)> dawnyDokument;
        // The current row's position on the document (true: added), or its refusal in the account.
        std::function<bool(const std::shared_ptr<erp::BusinessObject>& dok, const QString& co)> pozycja;
        // The reason the current row's own content refuses it whatever the
        // database holds (a day booked before does not make it booked); empty: none.
        std::function<QString()> powodOdrzucenia;
        // The head from the row of the first position (foreign number, dates).
        std::function<void(const std::shared_ptr<erp::BusinessObject>& dok, const QString& dzien, const QDate& data)>
            naglowek;
    };
    // One document from the current row on, over the rows of one card: the
    // rows of the days booked before count as already there (or refused
    // again, for what they hold), those of new days become its positions. An
    // error is thrown on after the rows it leaves unbooked are refused.
    void DokumentDni(const std::shared_ptr<erp::Session>& sesja, TMemTable& ds, int rodzaj, int typNB, int magId,
                     const TDniKarty& o);
    // The register's source for one day of a card in documents of a kind.
    static TTozsamoscPliku ZrodloDnia(int rodzaj, const QString& karta, const QString& dzien);
    QHash<QString, int> wystapieniaDni_;  // the run's days by kind, card and day: how often met
    // Rows the run did not reach after a stop for an error: read and refused.
    void Nieosiagniete(TMemTable& ds, const QString& powod);
    virtual QString ModulRejestru() const { return QStringLiteral("Import_z_RCP"); }
};

// What the two time-clock windows share about their engine: its memo,
// progress, grid and end go to the window's controls (undone by
// OdlaczOknoRcp before the engine goes); on show the window comes to the
// front, connects to the company of the calling list and takes the list's
// warehouse.
void PodlaczOknoRcp(QDialog* w, TRcpEngineBase& e, QPlainTextEdit* memo, QProgressBar* pg, TMemTableModel* model,
                    QTableView* grid);
void OdlaczOknoRcp(TRcpEngineBase& e);
// Runs the window's import; an error the engine throws ends in the log and a warning box.
void ImportujWOknie(QDialog* w, TRcpEngineBase& e, const std::function<void()>& import);
void PokazOknoRcp(QDialog* w, TRcpEngineBase& e);

class TRcpImportEngine : public TRcpEngineBase {
public:
    // Settings the window copies in.
    bool algorytm1 = false;  // rb1; otherwise algorithm 2
    QDateTime poczatek;      // d_pocz with the time of g_pocz
    QDateTime koniec;        // d_kon with the time of g_kon
    int maxCzasMin = 600;    // maxczas
    int przerwaMin = 120;    // czasprzerwy

    // Step 1 of the import: with algorithm 2 the break must be shorter than the maximum.
    bool SprawdzPrzerwe();
    // The import of a chosen file (the open dialog answered).
    void Importuj(const QString& path);
    // The foreign number of a card's document: the card and its first day
    // ("00012345_2025-01-11": one reading only). An earlier version wrote a
    // document per day under it, so it names that day's document too.
    static QString NumerObcyDnia(const QString& karta, const QDate& dzien);
    // The numbers an earlier version wrote for a day (card, "_", year,
    // month and day run together): a day among them is recognised only by
    // the date the document was issued on.
    static QStringList DawneNumeryDnia(const QString& karta, const QDate& dzien, const QStringList& teksty);
    // Loads the lines of a time-clock file into clds2 (header added) and pairs them.
    void WczytajIPolicz(const QStringList& lines);
    bool UtworzDokumentyPZ(const std::shared_ptr<erp::Session>& sesja, TMemTable& ds, int magId, int typNB, int rodzaj);

protected:
    bool Dokument(const std::shared_ptr<erp::Session>& sesja) override
    {
        return UtworzDokumentyPZ(sesja, clds2, magId_, TypNB(), rodzaj_);
    }
};

class TFrmImport_z_RCP : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImport_z_RCP(QWidget* parent = nullptr);
    ~TFrmImport_z_RCP() override;

    QPushButton* Button1 = nullptr;
    QPushButton* btnStop = nullptr;
    QRadioButton* rb1 = nullptr;
    QRadioButton* rb2 = nullptr;
    QDateEdit* d_pocz = nullptr;
    QDateEdit* d_kon = nullptr;
    QTimeEdit* g_pocz = nullptr;
    QTimeEdit* g_kon = nullptr;
    QTimeEdit* maxczas = nullptr;
    QTimeEdit* czasprzerwy = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QProgressBar* PG = nullptr;
    QLineEdit* RDOK = nullptr;

    TRcpImportEngine& Engine() { return engine_; }
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TRcpImportEngine engine_;
    TMemTableModel* model_ = nullptr;
};
