#pragma once

#include "twzlinedecoder.h"

#include <QByteArray>
#include <QString>

// Writes an index in the one layout the format's writers use: the header
// line, the data file's bare name, an empty line, then per entry its name in
// brackets, the offset and the size in decimal and an empty line. Every line
// ends with CR LF, the last one included.
//
//     TwzIndexWriter writer(TwzEncoding::Cp932);
//     writer.Begin("data.bin");
//     writer.Append("img\\a.png", 0, 120);
//     ... writer.Bytes() ...
class TwzIndexWriter
{
public:
    static const QString HeaderName;

    // CP932, as the Windows programs read it, unless Utf8 is asked for
    // (Auto means CP932 here).
    explicit TwzIndexWriter(TwzEncoding Encoding = TwzEncoding::Cp932);

    TwzEncoding Encoding() const { return FEncoding; }
    // "CP932" or "UTF-8", for messages.
    QString EncodingName() const;

    // Appends the bytes of Text in the index's encoding; false, appending
    // nothing, when the encoding has no form for one of its characters.
    bool Encode(QStringView Text, QByteArray &Bytes) const;
    // Whether Encode would succeed, without encoding.
    bool CanEncode(QStringView Text) const;

    // Starts the index anew with its header and the data file line.
    bool Begin(const QString &DataFileName);
    // One entry; false when its name cannot be encoded.
    bool Append(QStringView Name, qint32 Offset, qint32 Size);

    // The same with the name's bytes (or the data file line) given as
    // they are to stand in the index, for names kept unchanged.
    void BeginRaw(QByteArrayView DataFileLine);
    void AppendRaw(QByteArrayView Name, qint32 Offset, qint32 Size);

    const QByteArray &Bytes() const { return FBytes; }

private:
    void Reserve(qsizetype More);

    TwzEncoding FEncoding;
    QByteArray FBytes;
};
