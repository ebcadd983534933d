#pragma once

#include "twzregularfile.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

// The text of an index file, its bytes up to the first NUL, served as a
// window that moves through it: a million entries need no buffer the size of
// the file, and an index of a few lines followed by gigabytes of zeros costs
// a few lines. Read with read(), not mapped: a file cut short by another
// program while it is read must be an error, not a crash.
class TwzIndexText
{
public:
    static constexpr qsizetype DefaultWindow = 1 << 18;

    // WindowSize: bytes read at a time; a window grows only for a line
    // longer than it.
    explicit TwzIndexText(qsizetype WindowSize = DefaultWindow);
    // Bytes already in memory, served the same way.
    explicit TwzIndexText(QByteArrayView Bytes, qsizetype WindowSize = -1);
    ~TwzIndexText();
    TwzIndexText(const TwzIndexText &) = delete;
    TwzIndexText &operator=(const TwzIndexText &) = delete;

    // Opens the file and reads the first window. False when no file of that
    // name exists. Throws TwzFileOpenError with the system's reason when it
    // cannot be opened or read, and TwzOutOfMemoryError when a line does not
    // fit in memory (also from Advance and Rewind).
    bool Open(const QString &FileName);

    // The bytes held now. The first is the text's first byte or follows
    // the byte before Keep of the last Advance.
    QByteArrayView Window() const { return QByteArrayView(FData, FLength); }
    // Where the window starts in the text.
    qint64 WindowStart() const { return FStart; }
    // Whether the window ends where the text ends.
    bool AtEnd() const { return FAtEnd; }

    // Drops the bytes before Keep and reads what follows the window. When
    // nothing is dropped, the window grows, so the text always moves on.
    void Advance(qsizetype Keep);
    // Back to the first window, for a second pass. Reads again only when
    // the text did not fit in one window.
    void Rewind();

    // The size of the text as it was when opened: a hint only.
    qint64 SizeHint() const;
    // A second reader of the same text (the same open file), for another
    // thread: it starts at the first line that begins after an LF at or
    // beyond About, if one is found soon after it. Null otherwise.
    std::unique_ptr<TwzIndexText> SplitOff(qint64 About) const;
    // The parts of SplitOff: where the first line that begins after an LF
    // at or beyond About starts (-1: none soon after it, or a NUL first),
    // and a reader that starts at Start, which must be such a place.
    qint64 LineStartAfter(qint64 About) const;
    // Ends: where the part this reader serves ends (-1: the text's end);
    // beyond it, it reads a few lines at a time, for the last sections.
    std::unique_ptr<TwzIndexText> ReaderAt(qint64 Start, qint64 Ends = -1) const;
    // Moves a reader made by ReaderAt to Start, another such place, keeping
    // its buffer: a reader per thread serves part after part.
    void Restart(qint64 Start, qint64 Ends = -1);

    // The largest number of bytes held at once, for measuring.
    qsizetype Capacity() const { return FCapacity; }

private:
    void Fill();
    void Grow();

    TwzRegularFile FFile;
    const TwzRegularFile *FReadFrom = &FFile; // shared by a reader split off
    QString FFileName;
    QByteArrayView FSource; // when reading from memory
    bool FFromMemory = false;
    // Whether the text in memory is served whole, and where it ends: fixed,
    // so that readers of other parts are made while this one moves on.
    bool FWhole = false;
    qint64 FMemoryEnd = 0;
    qsizetype FWindowSize;
    char *FBuffer = nullptr;
    const char *FData = nullptr; // the window: FBuffer, or the bytes in memory
    qsizetype FLength = 0;
    qsizetype FCapacity = 0;
    qint64 FStart = 0;
    bool FAtEnd = false;
    qint64 FEnds = -1; // the part's end, see ReaderAt
};
