#pragma once

#include "tpreviewcontent.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QSize>

#include <functional>

struct TwzEntryRange;

// Turns an entry's first bytes into what the preview shows: an image, text
// or a hex dump. Reentrant: runs on worker threads.
class TPreviewDecoder
{
    Q_DECLARE_TR_FUNCTIONS(TPreviewDecoder)

public:
    static constexpr qint64 TextLimit = 1 << 20;
    static constexpr qint64 HexLimit = 64 << 10;
    static constexpr qint64 ImageLimit = 64 << 20;
    // The most a decoded picture may take in memory, in MiB.
    static constexpr int ImageAllocationLimit = 256;
    // Text has no NUL (no zero code unit for UTF-16) in its first bytes.
    static constexpr qint64 NulWindow = 8 << 10;
    // Lines longer than this are shown in pieces, so that no line costs much
    // to draw.
    static constexpr int LineLimit = 1024;

    // Reads the entry (at most what is shown) and decodes it. Stop is asked
    // between steps; a stopped load returns kind None.
    static TPreviewContent Load(const TwzEntryRange &Range, TPreviewEncoding Encoding, QSize Box,
                                const std::function<bool()> &Stop = {});

    // The same for bytes already at hand: Bytes are the entry's first bytes
    // (the whole entry when EntrySize is no larger). A picture's decoder
    // asks Stop as it reads, and gives up (kind None) once it says so.
    static TPreviewContent Decode(const QByteArray &Bytes, qint64 EntrySize,
                                  TPreviewEncoding Encoding, QSize Box,
                                  const std::function<bool()> &Stop = {});

    // "png", "jpeg", "bmp", "gif" or "webp" when an installed image plugin
    // recognises the bytes, otherwise empty.
    static QByteArray ImageFormat(const QByteArray &Head);

    // Decodes Bytes as text in Encoding (Auto resolved into Used). False when
    // the bytes hold a NUL early on or are not valid in that encoding. Cut
    // means Bytes stop inside the entry: a character broken there is dropped.
    static bool DecodeText(QByteArrayView Bytes, bool Cut, TPreviewEncoding Encoding, QString &Text,
                           TPreviewEncoding &Used);

    // Offset, 16 bytes in hex and the same as ASCII, one line each.
    static QString HexDump(QByteArrayView Bytes);

    // Whether this system's converters offer the encoding.
    static bool IsAvailable(TPreviewEncoding Encoding);
    static QString EncodingName(TPreviewEncoding Encoding);
};
