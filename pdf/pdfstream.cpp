/*
 * Serves bytes from a stack of frames: the base frame holds the outer data, and each Insert pushes
 * a frame that is read to its end before the frame below resumes. vpos_ counts bytes consumed
 * across all frames and reach_ keeps the furthest vpos_ seen, so both must be updated on every
 * move. The inline Read and AtEnd in the header handle the top frame and fall back to ReadSlow and
 * AtEndSlow only when it is exhausted.
 */
#include "pdf/pdfstream.h"

#include <utility>

TPdfStream::TPdfStream(QByteArray data) { frames_.front().data = std::move(data); }

qint64 TPdfStream::Size() const { return frames_.front().data.size(); }

void TPdfStream::Seek(qint64 pos)
{
    // Recorded before moving, so that a seek backwards does not lose the furthest position
    // reached.
    if (vpos_ > reach_)
        reach_ = vpos_;
    Frame& f = frames_.back();
    if (frames_.size() == 1) {
        f.pos = qBound<qint64>(0, pos, f.data.size());
        vpos_ = f.pos;
        return;
    }
    // With inserted pieces only a move inside the piece being read is possible.
    const qint64 target = qBound<qint64>(0, f.pos + (pos - vpos_), f.data.size());
    vpos_ += target - f.pos;
    f.pos = target;
}

bool TPdfStream::AtEndSlow() const
{
    for (const Frame& f : frames_)
        if (f.pos < f.data.size())
            return false;
    return true;
}

void TPdfStream::PopFinished()
{
    // The base frame is never popped, so frames_.back() stays valid even when everything is read.
    while (frames_.size() > 1 && frames_.back().pos >= frames_.back().data.size())
        frames_.pop_back();
}

int TPdfStream::ReadSlow()
{
    PopFinished();
    Frame& f = frames_.back();
    if (f.pos >= f.data.size())
        return -1;
    ++vpos_;
    return static_cast<unsigned char>(f.data[f.pos++]);
}

void TPdfStream::StepBack(qint64 n)
{
    if (vpos_ > reach_)
        reach_ = vpos_;
    Frame& f = frames_.back();
    const qint64 k = qMin(n, f.pos);
    f.pos -= k;
    vpos_ -= k;
}

QByteArray TPdfStream::ReadBytes(qint64 n)
{
    if (frames_.size() == 1) {
        Frame& f = frames_.front();
        // Single frame: one slice copy instead of n calls to Read.
        const qint64 k = qBound<qint64>(0, n, f.data.size() - f.pos);
        QByteArray out = f.data.mid(f.pos, k);
        f.pos += k;
        vpos_ += k;
        return out;
    }
    QByteArray out;
    // Byte by byte, so that reading crosses from a finished frame into the one below it.
    for (qint64 i = 0; i < n; ++i) {
        const int b = Read();
        if (b < 0)
            break;
        out.append(char(b));
    }
    return out;
}

void TPdfStream::Insert(const QByteArray& bytes, qint64 tag)
{
    // No empty frame is pushed, so every inserted frame holds at least one byte when it is
    // created.
    if (bytes.isEmpty())
        return;
    frames_.push_back(Frame{bytes, 0, tag});
}

std::vector<qint64> TPdfStream::ActiveTags() const
{
    std::vector<qint64> tags;
    // Starts at 1 because the base frame has no tag.
    for (size_t i = 1; i < frames_.size(); ++i)
        tags.push_back(frames_[i].tag);
    return tags;
}
