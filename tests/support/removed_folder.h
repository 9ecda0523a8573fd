#pragma once
// A folder (the company's) removed part way through a run, at a record
// boundary: right after the window's memo shows the Nth line that begins
// with a given text (a document's "imported" line), never after a time.
#include <QDir>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <memory>

class RemoveFolderAtLine {
public:
    RemoveFolderAtLine(QPlainTextEdit* memo, QString folder, QString lineStart, int n)
        : state_(std::make_shared<State>())
    {
        state_->folder = std::move(folder);
        state_->lineStart = std::move(lineStart);
        state_->n = n;
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, s = state_] {
            if (s->removed)
                return;
            const int blocks = memo->blockCount();
            if (blocks < s->next)
                s->next = 0;  // the memo was cleared
            for (; s->next < blocks; ++s->next) {
                const QString line = memo->document()->findBlockByNumber(s->next).text();
                if (line.isEmpty() && s->next == blocks - 1)
                    break;  // the last block is still being written
                if (line.startsWith(s->lineStart) && ++s->seen == s->n) {
                    s->removed = QDir(s->folder).removeRecursively();
                    s->linesBefore = s->next + 1;
                    return;
                }
            }
        });
    }
    // Whether the folder was removed, and how many memo lines there were then.
    bool removed() const { return state_->removed; }
    int linesBefore() const { return state_->linesBefore; }

private:
    struct State {
        QString folder;
        QString lineStart;
        int n = 0;
        int seen = 0;
        int next = 0;
        int linesBefore = 0;
        bool removed = false;
    };
    std::shared_ptr<State> state_;
};
