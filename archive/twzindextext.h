#pragma once

#include <QByteArrayView>
#include <QString>

// The text of an index file: its bytes up to the first NUL. Reading stops at
// that NUL, so an index of a few lines followed by gigabytes of zeros costs
// a few lines. Read with read(), not mapped: a file cut short by another
// program while it is read must be an error, not a crash.
class TwzIndexText
{
public:
    TwzIndexText() = default;
    ~TwzIndexText();
    TwzIndexText(const TwzIndexText &) = delete;
    TwzIndexText &operator=(const TwzIndexText &) = delete;

    // False when no file of that name exists. Throws TwzFileOpenError with
    // the system's reason when it cannot be opened or read, and
    // TwzOutOfMemoryError when its text does not fit in memory.
    bool Read(const QString &FileName);

    QByteArrayView Text() const { return QByteArrayView(FBuffer, FLength); }
    // Bytes held, to show that reading stopped at the NUL.
    qsizetype Capacity() const { return FCapacity; }

private:
    char *FBuffer = nullptr;
    qsizetype FLength = 0;
    qsizetype FCapacity = 0;
};
