#pragma once

#include <QBuffer>

#include <functional>

// Bytes in memory read as a device that fails once Stop says so: a picture
// decoder reading from it gives up in the middle instead of finishing work
// nobody wants any more.
class TStoppableBuffer : public QBuffer
{
public:
    TStoppableBuffer(const QByteArray &Bytes, std::function<bool()> Stop);

protected:
    qint64 readData(char *Data, qint64 MaxSize) override;

private:
    std::function<bool()> FStop;
};
