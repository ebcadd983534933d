#pragma once

#include "twzentrystore.h"
#include "twzlinedecoder.h"

class TwzIndexText;

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// What an index says: its entries in file order and the data file line of the
// last header section that is followed by a line.
struct TwzIndexContent
{
    TwzEntryStore Entries;
    std::optional<QString> DataFileLine;
    QByteArray DataFileLineRaw; // its bytes as they stand
    // Whether the text has any section line: a file with none (empty,
    // binary, a data file opened by mistake) is not an index at all.
    bool HasSection = false;
    TwzEncoding Encoding = TwzEncoding::Auto; // as resolved
};

// The index file's syntax: line splitting, trimming, sections and numbers.
class TwzIndexReader
{
public:
    // Called for each entry in file order. The name lives only for the call:
    // copy what is kept.
    using TwzEntryVisitor = std::function<void(const TwzEntryView &Entry)>;

    // Throws TwzConvertError on a number line that is not a 32-bit integer,
    // quoting at most its first characters. Names come out as UTF-8: CP932
    // is converted by table, valid UTF-8 is passed through untouched.
    static TwzIndexContent Parse(QByteArrayView Bytes, TwzEncoding Encoding);
    // The same without keeping the entries: Content.Entries stays empty.
    static TwzIndexContent Walk(QByteArrayView Bytes, TwzEncoding Encoding,
                                const TwzEntryVisitor &Visit);
    // The same for a text read window by window. Auto takes a first pass
    // that only checks the bytes. A text of more than SplitAbove bytes is
    // read in two halves by two threads.
    static constexpr qint64 DefaultSplit = 4 << 20;
    static TwzIndexContent Parse(TwzIndexText &Text, TwzEncoding Encoding,
                                 qint64 SplitAbove = DefaultSplit);
    static TwzIndexContent Walk(TwzIndexText &Text, TwzEncoding Encoding,
                                const TwzEntryVisitor &Visit);

    // Whether the text from Text's window up to Stop (a line start; -1:
    // its end) is valid UTF-8, for a caller that resolves Auto part by
    // part. Ended tells whether the text ends before Stop. Gives up (false)
    // once GoOn turns false.
    static bool IsUtf8Part(TwzIndexText &Text, qint64 Stop, const std::atomic<bool> &GoOn,
                           bool &Ended);
    // One part of a text, for a caller that splits it: Text starts at a
    // line start, and the walk stops before the sections from Stop (a line
    // start; -1: none) on, which belong to the next part. Reached tells
    // whether the text went that far. Resolved is not Auto.
    static TwzIndexContent WalkPart(TwzIndexText &Text, TwzEncoding Resolved, qint64 Stop,
                                    const TwzEntryVisitor &Visit, bool &Reached);

    // Lines end at CR LF, lone CR or lone LF; a NUL ends the text; a final
    // break adds no empty line.
    static QList<QByteArrayView> SplitLines(QByteArrayView Bytes);
    // Removes every byte of value 32 or less from both ends.
    static QByteArrayView Trim(QByteArrayView Line);
    // Decimal with sign, or hexadecimal after $, x, X, 0x or 0X (two's complement).
    static std::optional<qint32> ParseInteger(QByteArrayView Trimmed);
    // The text up to the first NUL.
    static QByteArrayView TextBeforeNul(QByteArrayView Bytes);
};
