#pragma once
// The window of the Falcon import (the engine is in falcon2vat.h).
#include "vat_import/falcon2vat.h"
#include "vat_import/vatimport_form.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TFrmFalcon2Vat : public TVatImportForm {
    Q_OBJECT
public:
    explicit TFrmFalcon2Vat(QWidget* parent = nullptr);

    QPushButton* Odswiez_dokumenty_btn = nullptr;
    QLineEdit* edata = nullptr;
    QLineEdit* enumer = nullptr;
    QPushButton* Importuj_dok = nullptr;
    QCheckBox* cbAutomat = nullptr;
    QCheckBox* ck_jpkonly = nullptr;
    QPushButton* btnZmienTowar = nullptr;
    QPushButton* Zapisz_Konfiguracje = nullptr;
    QTableWidget* dbg1 = nullptr;
    QTableWidget* dbg2 = nullptr;
    QTableWidget* DBGrid1 = nullptr;
    QTableWidget* DBGrid2 = nullptr;
    QTableWidget* DBGrid3 = nullptr;
    QGroupBox* gb_zmien = nullptr;
    QLineEdit* eserwer = nullptr;
    QLineEdit* ebaza = nullptr;
    QLineEdit* euser = nullptr;
    QLineEdit* epwd = nullptr;
    std::array<QComboBox*, 6> lkRej{};   // lkRejVatKraj ... lkRejVatPozaUniKor
    QTableWidget* sgkats = nullptr;
    QTableWidget* sgkatsStrefa = nullptr;
    // The query texts, shown for diagnosis by a double click on the log.
    QPlainTextEdit* fa_sql = nullptr;
    QPlainTextEdit* poz_sql = nullptr;

    TFalconImport& Engine() { return static_cast<TFalconImport&>(Silnik()); }

    void Odswiez_dokumenty_btnClick();
    void ImportujVatClick();
    void Zapisz_KonfiguracjeClick();
    bool UstawPozycjeListy(QComboBox* lista, const QString& wartosc, bool loguj = true);
    static void UstawWierszSiatki(QTableWidget* siatka, int wiersz, const QString& tekst, const QString& domyslny);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // False when there is no settings file (the show then says what to set)
    // or it could not be read.
    bool WczytajKonfiguracje(TFalconUstawienia& u);
    static QString PoradaUstawien(const QString& path);
    // Connects with the settings of the panel; a failure is logged with what to check.
    void PolaczZFalconem();
    void PokazBiezacy();
    void DoUstawien();
    bool shown_ = false;
    bool laduje_ = true;
};
