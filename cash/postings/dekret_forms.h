#pragma once
// The three posting windows of the journal list: the hotel-system conversion
// (TFrmCLHFFix), the production TXT import (TFrmDid2Uv) and the production
// XML import with its watched folder (TProXML2Ks). Each holds its engine,
// copies its edits into it before a run and shows its log and progress.
#include "cash/postings/clhffix.h"
#include "cash/postings/did2uv.h"
#include "cash/postings/proxml2ks.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class TMemTableModel;

// The accounting year and journal lookups: the journals of the year picked;
// the journal list is enabled once a year is picked.
class TWyborDziennika : public QWidget {
    Q_OBJECT
public:
    explicit TWyborDziennika(QWidget* parent = nullptr);
    QComboBox* lkRokObrach = nullptr;
    QComboBox* lkDzienniki = nullptr;
    // Opens the data module's years, journals, accounts and contractors and
    // fills the years; QzError when the database cannot be read.
    void Wczytaj();
    qint64 OObId() const;
    qint64 DziId() const;
    // Picks a year and a journal by their symbols (for a person: the two lists).
    bool Wybierz(const QString& rok, const QString& dziennik);
    // Keeps the year and journal chosen as the window's last choice.
    void Zapamietaj() const;
signals:
    void dziennikWybrany(bool wybrany);

private:
    void lkRokObrachCloseUp();
};

// Shared parts of the three windows: the log memo, progress bar and
// "Przerwij", bound to the window's posting builder.
class TFrmDekretBase : public QDialog {
    Q_OBJECT
public:
    // `dekret` may still be unconstructed here (a member of the subclass): it is
    // only remembered; the subclass calls Podlacz once it exists.
    TFrmDekretBase(TDekretEngine& dekret, QWidget* parent);
    TWyborDziennika* Wybor = nullptr;
    QPlainTextEdit* mlog = nullptr;
    QProgressBar* pg = nullptr;
    QPushButton* Przerwij = nullptr;
    QLabel* lblPlik = nullptr;

protected:
    // Runs a command: clears the stop flag, enables "Przerwij", copies the
    // lookups into the builder, catches errors (shown and logged). Returns
    // the command's result (false on an error).
    bool Uruchom(const std::function<bool()>& polecenie);
    // Runs an import: as Uruchom, with the builder's account cleared before
    // and the run ended by it (its lines in the log, the end box; an error
    // that stopped the import is in the account, not a box of its own).
    // `automat`: a tick of the automatic mode, whose box comes only when
    // something was refused.
    bool UruchomImport(const std::function<bool()>& polecenie, bool automat = false);
    void BladOkno(const QString& text);
    // After a run: a run that saved everything closes the window; any other
    // stays open with a box (unless a box told the reason already or the
    // user stopped the run).
    void ZamknijPoSukcesie(bool ok);
    // On close: the settings written by `zapisz` (busy cursor; a failure is
    // shown as "Błąd zapisu ustawień" and the window closes all the same).
    void ZapiszUstawieniaOkna(const std::function<void()>& zapisz);
    void Otworz();  // the show step shared by the windows
    void Podlacz();  // binds the builder's callbacks to the controls
    TDekretEngine& dekret_;
    bool shown_ = false;
    bool bladPokazany_ = false;  // a box of this run told the user of a failure
    bool importuje_ = false;     // an import runs: its failures go into its account
    QString bladZatrzymania_;    // the error that stopped the import part way (full disk, busy company)
};

class TFrmCLHFFix : public TFrmDekretBase {
    Q_OBJECT
public:
    explicit TFrmCLHFFix(QWidget* parent = nullptr);
    TClhfFix& Engine() { return engine_; }

    QLineEdit* konto_nadrzedne = nullptr;
    QCheckBox* konto_root = nullptr;
    QLineEdit* konto_zamknieciaCL = nullptr;
    QLineEdit* konto_zamknieciaGL = nullptr;
    QLineEdit* konto_zamknieciaHD = nullptr;
    QPushButton* WybierzKatalog = nullptr;
    QPushButton* WybierzPlik = nullptr;
    QPushButton* impDekHdBtn = nullptr;

    void WybierzKatalogClick();
    void WybierzPlikClick();
    void impDekHdBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void KopiujUstawienia();
    TClhfFix engine_;
};

class TFrmDid2Uv : public TFrmDekretBase {
    Q_OBJECT
public:
    explicit TFrmDid2Uv(QWidget* parent = nullptr);
    TDid2Uv& Engine() { return engine_; }

    QLineEdit* konto_mag_sur = nullptr;
    QLineEdit* konto_mag_got = nullptr;
    QLineEdit* konto_prod = nullptr;
    QLineEdit* konto_nadrzedne = nullptr;  // hidden
    QPushButton* WybierzKatalog = nullptr;
    QPushButton* WybierzPlik = nullptr;
    QPushButton* impDekHdBtn = nullptr;    // hidden

    void WybierzKatalogClick();
    void WybierzPlikClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void KopiujUstawienia();
    TDid2Uv engine_;
};

class TProXML2Ks : public TFrmDekretBase {
    Q_OBJECT
public:
    explicit TProXML2Ks(QWidget* parent = nullptr);
    ~TProXML2Ks() override;
    TProXML2KsEngine& Engine() { return engine_; }

    QLineEdit* sciezkaxml = nullptr;
    QPushButton* imgSetXmlPath = nullptr;
    QLineEdit* sciezkacsv = nullptr;
    QPushButton* imgSetCsvPath = nullptr;
    QLineEdit* importedFilesPath = nullptr;
    QLineEdit* errorsFilesPath = nullptr;
    QLineEdit* plikdoimportu = nullptr;
    QLineEdit* konto_mag_sur = nullptr;
    QLineEdit* konto_mag_sur_strefa = nullptr;
    QLineEdit* konto_mag_got = nullptr;
    QLineEdit* konto_mag_got_strefa = nullptr;
    QLineEdit* konto_prod = nullptr;
    QLineEdit* konto_prod_strefa = nullptr;
    QLineEdit* konto_nadrzedne = nullptr;  // hidden
    QLineEdit* RDOK = nullptr;             // hidden, "309000"
    QPushButton* Odswiez_dokumenty_btn = nullptr;
    QPushButton* Importuj_dok = nullptr;
    QCheckBox* cbAutomat = nullptr;
    QPushButton* btnLog = nullptr;
    QTableView* dbg1 = nullptr;
    QTableView* dbg2 = nullptr;
    QTimer* AkcjaImport = nullptr;  // 10 s

    void Odswiez_dokumenty_btnClick();
    void Importuj_dokClick();
    void AkcjaImportTimer();
    void cbAutomatClick();
    void imgSetXmlPathClick();
    void imgSetCsvPathClick();
    void dbg1CellClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void KopiujUstawienia();
    void PokazTabele();
    TProXML2KsEngine engine_;
    TMemTableModel* m1_ = nullptr;
    TMemTableModel* m2_ = nullptr;
};
