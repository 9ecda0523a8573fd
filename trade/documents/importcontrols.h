#pragma once
// The controls the sheet and time-clock import windows share: the log memo,
// the grid of the rows read (over the engine's table), the progress bar and
// the hidden document kind RDOK.
#include "common/memtablemodel.h"

#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <tuple>

// Memo1, DBGrid1 (over `dane`), PG, RDOK (hidden, "309000") and the grid's model.
inline std::tuple<QPlainTextEdit*, QTableView*, QProgressBar*, QLineEdit*, TMemTableModel*>
UtworzKontrolkiImportu(QDialog* w, TMemTable& dane)
{
    auto* memo = new QPlainTextEdit(w);
    memo->setObjectName("Memo1");
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* grid = new QTableView(w);
    grid->setObjectName("DBGrid1");
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line a row, as a grid of records shows them.
    grid->setWordWrap(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    auto* pg = new QProgressBar(w);
    pg->setObjectName("PG");
    pg->setValue(0);
    auto* rdok = new QLineEdit("309000", w);
    rdok->setObjectName("RDOK");
    rdok->setVisible(false);
    auto* model = new TMemTableModel(dane, w);
    grid->setModel(model);
    return {memo, grid, pg, rdok, model};
}
