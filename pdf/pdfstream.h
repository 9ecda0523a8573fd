#pragma once
// The seekable byte stream the PDF reader reads from: the whole file, the text
// of one object taken from an object stream, or a page content.
//
// A page content can have further bytes inserted right after the current
// position (a Form XObject drawn with Do). They are kept as a stack of frames
// that is read before the rest of the outer data, which is the same as
// inserting them into the bytes but costs nothing per insertion. Position()
// of such a stream counts the bytes consumed; Seek() is only meant for a
// stream without inserted frames.
#include <QByteArray>
#include <QtGlobal>
#include <vector>

class TPdfStream {
public:
    TPdfStream() = default;
    explicit TPdfStream(QByteArray data);

    qint64 Size() const;                 // bytes of the outermost data
    qint64 Position() const { return vpos_; }
    void Seek(qint64 pos);               // clamped to 0 .. Size()
    // No byte left in any frame.
    bool AtEnd() const
    {
        const Frame& f = frames_.back();
        return f.pos < f.data.size() ? false : AtEndSlow();
    }
    // Next byte, or -1 at the end (then nothing is consumed).
    int Read()
    {
        Frame& f = frames_.back();
        if (f.pos < f.data.size()) {
            ++vpos_;
            return static_cast<unsigned char>(f.data.constData()[f.pos++]);
        }
        return ReadSlow();
    }
    // Moves back n bytes in the current frame (never before its start).
    void StepBack(qint64 n = 1);
    // Reads up to n bytes.
    QByteArray ReadBytes(qint64 n);
    // Inserts bytes right after the current position; tag identifies the
    // inserted piece (the form object's number) while it is being read.
    void Insert(const QByteArray& bytes, qint64 tag);
    // Tags of the inserted pieces still being read, outermost first.
    std::vector<qint64> ActiveTags() const;
    int Depth() const { return int(frames_.size()) - 1; }
    // The furthest position read since MarkReach (for a stream without
    // inserted frames): a reader that read from the mark reads the same
    // bytes again from a copy of the data up to there.
    void MarkReach() { reach_ = vpos_; }
    qint64 Reach() const { return vpos_ > reach_ ? vpos_ : reach_; }
    const QByteArray& Data() const { return frames_.front().data; }

private:
    struct Frame {
        QByteArray data;
        qint64 pos = 0;
        qint64 tag = 0;
    };
    void PopFinished();
    bool AtEndSlow() const;
    int ReadSlow();
    std::vector<Frame> frames_{Frame{}};
    qint64 vpos_ = 0;
    qint64 reach_ = 0;
};
