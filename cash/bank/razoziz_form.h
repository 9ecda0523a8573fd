#pragma once
// The bank statement window: the file choice enables the import of its kind;
// the engine does the work and reports into the memos and the progress bar.
#include "cash/bank/razoziz.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <QStringList>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

// The file memo's lines: the loaded statement file and the lines the imports
// add to it, shown from the texts the engine holds (shared, not copied; a
// text may hold several lines, split at LF). A statement of tens of
// megabytes put into an edit box's document would take many times its size;
// here a line takes two numbers.
class TLinieListy : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void Wyczysc();
    // The lines of a text after those shown.
    void Dopisz(const QString& tekst);
    // The lines of the texts in place of those shown.
    void Ustaw(const QStringList& teksty);
    bool Pusta() const { return od_.empty(); }
    // Line i as shown.
    QString Linia(qsizetype i) const;

private:
    void Indeksuj(qsizetype od);
    QStringList teksty_;
    std::vector<qint32> tekst_;  // the text of each line
    std::vector<qint32> od_;     // where the line starts in its text
};

class TFrmRaZozIz : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRaZozIz(QWidget* parent = nullptr);

    TRaZozIz& Engine() { return engine_; }

    QTabWidget* Strony = nullptr;
    QComboBox* dbBANK = nullptr;
    QComboBox* dbKP = nullptr;
    QComboBox* dbKW = nullptr;
    QCheckBox* cb_blokuj_daty = nullptr;
    QPlainTextEdit* PlatneOperacje = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* plik = nullptr;
    QPushButton* Importuj = nullptr;
    QPushButton* ImpINGMT940 = nullptr;
    QPushButton* ImportMPbtn = nullptr;
    QPushButton* ImpMT940pkobp = nullptr;
    QPushButton* ImpINGsta = nullptr;
    QPushButton* ImpSantanderEuro = nullptr;
    QPushButton* Przerwij = nullptr;
    QListView* lista = nullptr;  // the file memo (its lines in listaLinii)
    TLinieListy* listaLinii = nullptr;
    QProgressBar* pg = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QCheckBox* debug = nullptr;

    void Button1Click();
    void ImportujClick(TRodzajPliku rodzaj);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void WypelnijListy();
    void KopiujUstawienia();
    QList<QPushButton*> Przyciski() const;
    TRaZozIz engine_;  // before the controls it is wired to
    bool shown_ = false;
};
