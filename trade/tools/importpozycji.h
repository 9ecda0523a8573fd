#pragma once
// The positions window ("QZ:murvek - Import/eksport pozycji dokumentu"):
// positions from the clipboard, the data field, a CSV/TXT file, an XLS sheet
// or the data collector into the open document, and the document's
// positions to the clipboard. The work is done by TImportPozycjiEngine.
#include "trade/tools/pozycje.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TFrmImportPozycji : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImportPozycji(QWidget* parent = nullptr);

    QGroupBox* gb_imp = nullptr;
    QPushButton* btnImportzXLS = nullptr;
    QPushButton* ImpCsvbtn = nullptr;
    QPushButton* DodajPozycje = nullptr;
    QPushButton* btnImportZeSchowka = nullptr;
    QPushButton* btnKolektor = nullptr;
    QCheckBox* cb_cecha = nullptr;
    QLineEdit* n_cechy = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* n_kuk = nullptr;
    QLineEdit* rs232read_name = nullptr;
    QCheckBox* cb_kumuluj = nullptr;
    QCheckBox* cb_often = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* btnEksport = nullptr;
    QRadioButton *rb_eanilosc, *rb_kodilosc, *rb_kic, *rb_kic_n;
    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* pg = nullptr;
    QPlainTextEdit* mlog = nullptr;
    QPushButton* Button2 = nullptr;

    TImportPozycjiEngine& Engine() { return engine_; }

    void btnImportZeSchowkaClick();
    void DodajPozycjeClick();
    void ImpCsvbtnClick();
    void btnKolektorClick();
    void btnImportzXLSClick();
    void btnEksportClick();
    void Button2Click();

protected:
    void done(int r) override;

private:
    void Ustawienia();
    QStringList Linie() const;
    // Runs a positions run and ends it with its account.
    void Przebieg(const std::function<bool()>& f);
    TImportPozycjiEngine engine_;
};
