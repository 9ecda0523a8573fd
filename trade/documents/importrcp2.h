#pragma once
// Work-time CSV files (RCP2: worked minutes per contractor and date) into
// receiving documents (window "Import z pliku CSV (RCP2) jako dokumentów
// PZ"): one PZ per run of rows of one contractor, each row a position of the
// goods item carrying the contractor's EAN, minutes as hours and hundredths.
#include "trade/documents/importrcp.h"

class TRcp2ImportEngine : public TRcpEngineBase {
public:
    // The import of a chosen file (the open dialog answered).
    void Importuj(const QString& path);
    // Loads the lines of a work-time file into clds2.
    void Wczytaj(const QStringList& lines);
    bool ImportRcp2Document(const std::shared_ptr<erp::Session>& sesja, TMemTable& ds, int magId, int typNB,
                            int rodzaj);

protected:
    QString ModulRejestru() const override;
    bool Dokument(const std::shared_ptr<erp::Session>& sesja) override
    {
        return ImportRcp2Document(sesja, clds2, magId_, TypNB(), rodzaj_);
    }
};

class TFrmImportRCP2 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImportRCP2(QWidget* parent = nullptr);
    ~TFrmImportRCP2() override;

    QPushButton* Button1 = nullptr;
    QPushButton* btnStop = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QProgressBar* PG = nullptr;
    QLineEdit* RDOK = nullptr;

    TRcp2ImportEngine& Engine() { return engine_; }
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TRcp2ImportEngine engine_;
    TMemTableModel* model_ = nullptr;
};
