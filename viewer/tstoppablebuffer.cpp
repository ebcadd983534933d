/*
 * Checks Stop before each read: once it answers true, every read fails with -1 and the error
 * "stopped".
 */
#include "tstoppablebuffer.h"

TStoppableBuffer::TStoppableBuffer(const QByteArray &Bytes, std::function<bool()> Stop)
    : FStop(std::move(Stop))
{
    setData(Bytes);
    open(QIODevice::ReadOnly);
}

qint64 TStoppableBuffer::readData(char *Data, qint64 MaxSize)
{
    if (FStop && FStop()) {
        setErrorString(QStringLiteral("stopped"));
        return -1;
    }
    return QBuffer::readData(Data, MaxSize);
}
