#pragma once
// The controls the sheet and time-clock import windows share: the log memo,
// the grid of the rows read (over the engine's table), the progress bar and
// the hidden document kind RDOK.
#include "trade/memtablemodel.h"

#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>

struct TKontrolkiImportu {
    QPlainTextEdit* memo = nullptr;
    QTableView* grid = nullptr;
    QProgressBar* pg = nullptr;
    QLineEdit* rdok = nullptr;
    TMemTableModel* model = nullptr;
};

inline TKontrolkiImportu UtworzKontrolkiImportu(QDialog* w, TMemTable& dane)
{
    TKontrolkiImportu k;
    k.memo = new QPlainTextEdit(w);
    k.memo->setObjectName("Memo1");
    k.memo->setReadOnly(true);
    k.memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    k.grid = new QTableView(w);
    k.grid->setObjectName("DBGrid1");
    k.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line a row, as a grid of records shows them.
    k.grid->setWordWrap(false);
    k.grid->verticalHeader()->setDefaultSectionSize(k.grid->fontMetrics().height() + 6);
    k.pg = new QProgressBar(w);
    k.pg->setObjectName("PG");
    k.pg->setValue(0);
    k.rdok = new QLineEdit("309000", w);
    k.rdok->setObjectName("RDOK");
    k.rdok->setVisible(false);
    k.model = new TMemTableModel(dane, w);
    k.grid->setModel(k.model);
    return k;
}
