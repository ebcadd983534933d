#pragma once

#include <QString>

// Byte counts as text, the same in the window, the preview and cmbtool;
// "bytes" follows the language of the running program.
class TwzSizeText
{
public:
    // As people read a size: "512 bytes", "1.9 KiB", "3.0 GiB". Binary
    // units with one decimal and a point in every language, as the grouped
    // counts beside it read the same everywhere.
    static QString Of(qint64 Bytes);
    // The count itself, grouped as the user's locale groups: "12,345 bytes".
    static QString Bytes(qint64 Count);
    // An exact amount in the largest unit that divides it: "64 KiB",
    // "4 MiB", else as Bytes.
    static QString Exact(qint64 Count);
};
