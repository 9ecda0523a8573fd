#pragma once
// The cash-advance settlement window: the advance in the upper group, the
// expense list and the settling record in the lower one. The engine keeps
// the list, computes and writes; the window shows it and takes the user's
// entries (the grid's last, empty row adds an expense).
#include "cash/advances/rozliczka.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TFrmRozliczka : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRozliczka(QWidget* parent = nullptr);
    ~TFrmRozliczka() override;

    TRozliczka& Engine() { return engine_; }

    QLabel* rzn = nullptr;
    QLineEdit* zaliczkobiorca = nullptr;
    QLineEdit* dokumentzaliczki = nullptr;
    QLabel* lblKwota = nullptr;
    QLineEdit* kwotazaliczki = nullptr;
    QLineEdit* dzienZaliczki = nullptr;
    QTableWidget* dbg = nullptr;
    QAction* Usutenwiersz1 = nullptr;
    QLabel* razemLbl = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLineEdit* dokumentzwrotu = nullptr;
    QLabel* lblDoWyp = nullptr;
    QLineEdit* dowyplaty = nullptr;
    QComboBox* dbKP = nullptr;
    QComboBox* dbKW = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // Shows the printout (default: the PDF in the desktop's viewer); tests replace it.
    std::function<void(const QString& pdfPath)> OnPodglad;
    // Where the last printout was written.
    QString OstatniWydruk() const { return ostatniWydruk_; }

    void WczytajDaneRaportu();
    void Button2Click();
    void GotowoscUtworz();
    void Button3Click();
    void Button1Click();
    void Usutenwiersz1Click();
    void PrzeliczRozliczenie();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void PokazListe();
    void KomorkaZmieniona(int row, int column);
    void Zamknij();
    TRozliczka engine_;  // before the controls it is wired to
    bool shown_ = false;
    bool closed_ = false;
    bool filling_ = false;
    QString ostatniWydruk_;
};
