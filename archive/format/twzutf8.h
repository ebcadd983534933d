#pragma once

#include <QByteArrayView>
#include <QString>

// UTF-8 bytes as text, every character kept. QString::fromUtf8 drops a
// leading byte-order mark, which in an entry or file name is a character
// of the name like any other.
inline QString TwzFromUtf8(QByteArrayView Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QChar(0xFEFF) + QString::fromUtf8(Bytes.sliced(3));
    return QString::fromUtf8(Bytes);
}
