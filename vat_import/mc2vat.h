#pragma once
// MC invoice files ("inv*.001") into the ERP's VAT register: the file is
// converted into VAT_R lines completed with the ERP's contractor data (found
// by the contractor's EAN), then the lines of the chosen register go through
// the VAT_R import in its MC variant.
#include "vat_import/mc_format.h"
#include "vat_import/vatr2vat.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TMcImport : public TVatRImport {
public:
    TMcImport();

    // Boxes the conversion shows (error boxes when `blad`, else information).
    std::function<void(const QString& tekst, bool blad)> OnKomunikat;

    // Converts one file into VAT_R lines, one per invoice. `kodRej` goes
    // into field 2, `rokSymbol` (the fiscal year's symbol) into field 5.
    // True when the conversion ran to its end and its lines may be imported;
    // `rejestry` receives the source register codes of the lines.
    bool ConvertMcFile(const QString& folder, const QString& plik, const QString& kodRej, const QString& rokSymbol,
                       QStringList& rejestry);

    // The converted lines: built from the invoices and their contractors'
    // data when asked for, so a large file is not held twice.
    int LiczbaLinii() const override { return linie_; }
    bool PustaLinia(int) const override { return false; }
    TVatRLinia Linia(int i) const override;
    // The text of a line as the file form writes it (quoted fields in quotes), for the log.
    static QString TekstLinii(const TVatRLinia& f);

protected:
    // The invoices and lines the conversion refused are records of the run:
    // read and refused, each with its reason.
    void NaPoczatkuPrzebiegu() override;

private:
    QList<TRozliczenieImportu::Pozycja> odrzucone_;  // refused by the conversion
    QList<TRozliczenieImportu::Pozycja> powtorzone_;  // invoices the file repeats: there once
    QList<TzapisVAT> faktury_;
    QList<TKntMc> kontrahenci_;  // the contractor of each converted invoice
    int linie_ = 0;
    QString kodRej_, rok_;
};

// The window's settings, kept in "qz_mc2vat_cfg.xml" in DataDir.
struct TMcUstawienia {
    QString konto_nadrzedne = "201";
    QString konto_zamkniecia = "243-04";
    QString ostatni_folder = "./";
    QString nazwa_uzytkownika = "sa";
    QString haslo_uzytkownika;
    QString nazwa_serwera = "NAZWASERWERA\\CDN_OPTIMA";
    QString nazwa_bazy = "CDN_nazwabazy";
    QString kod_rejestru;
    bool blokada_reimportu = true;

    static QString Sciezka();
    // Missing file or keys leave the defaults.
    void Wczytaj(const QString& path = Sciezka());
    // Writes the keys named (all when empty) over the file's others; the file
    // is the user's alone and the password is stored scrambled.
    bool Zapisz(const QStringList& klucze = {}, const QString& path = Sciezka()) const;
    // The SQL Server connection string of the settings, values quoted.
    QString ConnectionString() const;
};

class TFrmMC2Vat : public TVatImportForm {
    Q_OBJECT
public:
    explicit TFrmMC2Vat(QWidget* parent = nullptr);

    QComboBox* lkRokObrach = nullptr;
    QLabel* LblRok = nullptr;
    QPushButton* WybierzPlik = nullptr;
    QPushButton* BtnStop = nullptr;      // the pattern's "Przerwij"
    QComboBox* cb_rej_pliku = nullptr;
    QLineEdit* ed_wyb_plik = nullptr;
    QLineEdit* konto_nadrzedne = nullptr;
    QLineEdit* konto_zamkniecia = nullptr;
    QLineEdit* nazwa_serwera = nullptr;
    QLineEdit* nazwa_bazy = nullptr;
    QLineEdit* nazwa_uzytkownika = nullptr;
    QLineEdit* haslo_uzytkownika = nullptr;
    QCheckBox* cb_blok2import = nullptr;
    QPushButton* AdvSmoothButton2 = nullptr;  // "Zamknij"
    QPushButton* ZapiszUstawienia = nullptr;  // "Zapisz ustawienia" (Button1 of the settings panel)

    TMcImport& Engine() { return static_cast<TMcImport&>(Silnik()); }

    void PokazUstawienia();        // Ctrl+Shift+U
    void UkryjUstawienia();        // "Zamknij"
    void ZapiszUstawieniaClick();
    void WybierzPlikClick();
    void Button2Click();           // "Importuj"
    bool Polaczono() const { return polaczono_; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool Polacz(QString& blad);
    void UstawieniaDoKontrolek(const TMcUstawienia& u);
    TMcUstawienia UstawieniaZKontrolek() const;
    void Info(const QString& tekst, bool blad);
    bool shown_ = false;
    bool polaczono_ = false;
    bool skonwertowano_ = false;
    int typ_ = 0;
    QString folder_;
};
