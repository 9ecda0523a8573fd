#pragma once
// The barcode generator ("Generator kodów Code128/EAN128"): draws a Code 128
// or GS1-128 symbol from a text, saves it as a bitmap, makes bitmaps for a
// list of codes, shows and prints the logistic label's ZPL program and
// previews the label. A developer tool opened from the developer console.
#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The work of the window, without widgets.
class TKod128Engine {
public:
    struct Ustawienia {
        QString dane, podpis;  // Edit1, Edit2
        QString modx = "4", mleft = "25", mtop = "20", bheight = "95", fnt_size = "25";
        bool txtprint = true, gs1 = false, fnc = false, debug = false;
    };
    QSize rozmiarObrazu{675, 165};
    QImage obraz;       // the last drawing
    QString logKodera;  // the encoder's report of the last drawing

    // Draws the symbol; answers the "px.len=" line for the memo (with a note
    // when the text cannot be encoded or the symbol is wider than the picture).
    QString Generuj(const Ustawienia& u);

    // A file name made from data (a code or a batch line): safe characters
    // only, in the data folder, never an existing file (counter suffix).
    static QString NazwaZDanych(const QString& dane);
    // The file a name typed by the user means: without a folder, in DataDir.
    static QString SciezkaPliku(const QString& nazwa);
    bool Zapisz(const QString& sciezka) const;

    // A batch line split at its first comma: data, and the line below (at
    // most 99 characters).
    static void PodzielWiersz(const QString& wiersz, QString& dane, QString& podpis);
};

class TFrmKod128 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmKod128(QWidget* parent = nullptr);

    TKod128Engine& Silnik() { return engine_; }

    QLineEdit *Edit1, *Edit2, *modx, *mleft, *mtop, *bheight, *fnt_size, *nazwa, *nr, *ile;
    QCheckBox *txtprint, *cb_ean, *cbFNC, *dbg, *cb_gen_fname;
    QPushButton *btnGeneruj, *btnZapisz, *btnZPL, *btnPreview, *btnPrint, *Jeden, *btnAddChkDigit, *Button1, *btnFont;
    QLabel* kod;
    QPlainTextEdit *Memo1, *lista;
    QComboBox* cb1;

    void btnGenerujClick();
    void btnZapiszClick();
    void JedenClick();
    void btnZPLClick();
    void btnPrintClick();
    void btnPreviewClick();
    void btnAddChkDigitClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TKod128Engine engine_;
    bool nazwaZDanych_ = false;  // nazwa was made from data, not typed
    QString zapisaneDane_;       // the data nazwa was made from
};

// The label preview ("Podgląd etykiety"), created once per process.
class TLabelPreview : public QDialog {
    Q_OBJECT
public:
    explicit TLabelPreview(QWidget* parent = nullptr);
};
TLabelPreview* LabelPreviewWindow();
