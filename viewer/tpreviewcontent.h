#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// The text encodings the preview offers; Auto picks UTF-8 when the bytes are
// valid UTF-8 (or UTF-16LE after its byte-order mark), otherwise Shift_JIS.
enum class TPreviewEncoding { Auto, ShiftJis, Utf8, Utf16Le, EucJp };

// What the preview shows for one entry, made off the window's thread.
struct TPreviewContent
{
    enum class TKind { None, Image, Text, Binary, Error };

    TKind Kind = TKind::None;
    qint64 EntrySize = 0;
    // Image: scaled down to the box asked for; its own size and format.
    QImage Image;
    QSize PixelSize;
    QByteArray Format;
    // Text and Binary: the lines to show (the hex dump for Binary), each
    // starting at one of LineStarts.
    QString Text;
    QList<qsizetype> LineStarts;
    int LongestLine = 0; // in characters
    // Text: the encoding it was decoded with (never Auto).
    TPreviewEncoding Encoding = TPreviewEncoding::Auto;
    // How many bytes of the entry are shown: less than EntrySize when cut.
    qint64 Shown = 0;
    // Error: why the entry cannot be read. Binary: why an image could not be
    // shown as one, or empty.
    QString Reason;
};
