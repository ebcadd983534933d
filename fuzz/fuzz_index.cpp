// Arbitrary bytes as an index file: parse them in every encoding, walk them in
// parts as a listing does, then load them from disk, list the entries and
// extract each one.
#include "fuzzsandbox.h"

#include "cmbpartrecorder.h"

#include "twzcmb.h"
#include "twzcp932table.h"
#include "twzindexreader.h"
#include "twzindextext.h"
#include "twzlinedecoder.h"
#include "twzpartedwalk.h"

#include <QFile>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// Entries beyond this size are listed but not copied: the data file line may
// name any file on the machine, and reading gigabytes finds nothing new.
constexpr qint32 LargestCopiedEntry = 1 << 16;

// The plain line-by-line reading of the format: the oracle for the
// reader's faster walk.
struct TReference
{
    QList<TwzCMB::TwzBCDItem> Entries;
    std::optional<QString> DataFileLine;
    bool HasSection = false;
    QString Error;
};

// Lines split one byte at a time, independently of the reader's line finder:
// a NUL ends the text; CR LF, a lone CR and a lone LF each end a line; a final
// break adds no empty line.
QList<QByteArrayView> SplitPlainly(QByteArrayView Bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    for (; i < Bytes.size() && Bytes[i] != '\0'; ++i) {
        if (Bytes[i] != '\r' && Bytes[i] != '\n')
            continue;
        lines.append(Bytes.sliced(start, i - start));
        if (Bytes[i] == '\r' && i + 1 < Bytes.size() && Bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < i)
        lines.append(Bytes.sliced(start, i - start));
    return lines;
}

TReference ReadPlainly(QByteArrayView Bytes, TwzEncoding Encoding)
{
    TReference result;
    const QList<QByteArrayView> lines = SplitPlainly(Bytes);
    TwzLineDecoder decoder(TwzIndexReader::TextBeforeNul(Bytes), Encoding);
    auto number = [&](QByteArrayView Line) {
        const QByteArrayView trimmed = TwzIndexReader::Trim(Line);
        if (const auto value = TwzIndexReader::ParseInteger(trimmed))
            return *value;
        throw TwzConvertError(decoder.Decode(trimmed));
    };
    try {
        for (qsizetype j = 0; j < lines.size(); ++j) {
            const QString line = decoder.Decode(TwzIndexReader::Trim(lines[j]));
            if (line.size() < 2 || !line.startsWith(QLatin1Char('[')) ||
                !line.endsWith(QLatin1Char(']')))
                continue;
            result.HasSection = true;
            const QString name = line.mid(1, line.size() - 2);
            if (name.compare(QStringLiteral("BinaryCombineData"), Qt::CaseInsensitive) == 0) {
                if (j + 1 < lines.size())
                    result.DataFileLine = decoder.Decode(lines[j + 1]);
            } else if (j + 2 < lines.size()) {
                const qint32 offset = number(lines[j + 1]);
                const qint32 size = number(lines[j + 2]);
                result.Entries.append(TwzCMB::TwzBCDItem{name, offset, size});
            }
        }
    } catch (const TwzConvertError &e) {
        result.Error = e.Message();
    }
    return result;
}

void CompareWithReference(QByteArrayView Bytes, TwzEncoding Encoding)
{
    const TReference expected = ReadPlainly(Bytes, Encoding);
    TReference actual;
    try {
        const TwzIndexContent content = TwzIndexReader::Parse(Bytes, Encoding);
        for (qsizetype i = 0; i < content.Entries.Count(); ++i)
            actual.Entries.append(TwzCMB::TwzBCDItem{
                content.Entries.Name(i), content.Entries.Offset(i), content.Entries.Size(i)});
        actual.DataFileLine = content.DataFileLine;
        actual.HasSection = content.HasSection;
    } catch (const TwzConvertError &e) {
        actual.Error = e.Message();
    }
    if (actual.Error != expected.Error)
        abort();
    if (!actual.Error.isEmpty())
        return; // entries before the error are not kept
    if (actual.DataFileLine != expected.DataFileLine || actual.HasSection != expected.HasSection ||
        actual.Entries.size() != expected.Entries.size())
        abort();
    for (qsizetype i = 0; i < actual.Entries.size(); ++i) {
        const auto &a = actual.Entries[i];
        const auto &b = expected.Entries[i];
        if (a.Name != b.Name || a.Offset != b.Offset || a.Size != b.Size)
            abort();
    }
}

// Read through small windows and split in two, the index gives what it
// gives at once.
void CompareWindowed(QByteArrayView Bytes)
{
    auto read = [](TwzIndexText &Text, QList<TwzCMB::TwzBCDItem> &Entries,
                   std::optional<QString> &DataFileLine, qint64 SplitAbove) {
        try {
            const TwzIndexContent content =
                TwzIndexReader::Parse(Text, TwzEncoding::Auto, SplitAbove);
            for (qsizetype i = 0; i < content.Entries.Count(); ++i)
                Entries.append(TwzCMB::TwzBCDItem{
                    content.Entries.Name(i), content.Entries.Offset(i), content.Entries.Size(i)});
            DataFileLine = content.DataFileLine;
            return QString();
        } catch (const TwzConvertError &e) {
            return e.Message();
        }
    };
    TwzIndexText whole(Bytes);
    QList<TwzCMB::TwzBCDItem> expected;
    std::optional<QString> expectedLine;
    const QString expectedError =
        read(whole, expected, expectedLine, std::numeric_limits<qint64>::max());
    // The window size comes from the input, so the fuzzer tries many.
    const qsizetype size = Bytes.isEmpty() ? 1 : 1 + static_cast<unsigned char>(Bytes[0]) % 37;
    TwzIndexText windowed(Bytes, size);
    QList<TwzCMB::TwzBCDItem> actual;
    std::optional<QString> actualLine;
    // Two readers, each with half of the text.
    if (read(windowed, actual, actualLine, 0) != expectedError)
        abort();
    if (!expectedError.isEmpty())
        return;
    if (actualLine != expectedLine || actual.size() != expected.size())
        abort();
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if (actual[i].Name != expected[i].Name || actual[i].Offset != expected[i].Offset ||
            actual[i].Size != expected[i].Size)
            abort();
    }
}

// Walked in parts on two threads, as a listing walks it, through small
// windows, the index gives what a walk in one go gives.
void CompareParted(QByteArrayView Bytes)
{
    QByteArray expected;
    bool expectedFailed = false;
    try {
        TwzIndexReader::Walk(Bytes, TwzEncoding::Auto, [&](const TwzEntryView &Entry) {
            expected += CmbPartRecorder::Describe(Entry);
        });
    } catch (const TwzConvertError &) {
        expectedFailed = true;
    }
    // Window and part sizes come from the input, so the fuzzer tries many.
    const qsizetype window = Bytes.size() < 2 ? 1 : 1 + static_cast<unsigned char>(Bytes[1]) % 61;
    const qint64 part = Bytes.size() < 3 ? 1 : 1 + static_cast<unsigned char>(Bytes[2]) % 97;
    TwzIndexText text(Bytes, window);
    QByteArray handed;
    CmbPartRecorder::TRecorder first(handed), second(handed);
    bool failed = false;
    try {
        TwzPartedWalk::Walk(text, TwzEncoding::Auto, first, second, part);
    } catch (const TwzConvertError &) {
        failed = true;
    }
    // After a failure, what was handed comes before it.
    if (failed != expectedFailed || (failed ? !expected.startsWith(handed) : handed != expected) ||
        handed.contains(CmbPartRecorder::WronglyPlain))
        abort();
}

void WriteFile(const QString &Path, QByteArrayView Bytes)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(Bytes.data(), Bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size));
    for (TwzEncoding encoding : {TwzEncoding::Auto, TwzEncoding::Cp932, TwzEncoding::Utf8})
        CompareWithReference(bytes, encoding);
    CompareWindowed(bytes);
    CompareParted(bytes);
    // The wide check's screen for bytes a terminal must not see agrees with
    // the plain one, byte by byte.
    bool control = false;
    if (TwzLineDecoder::IsValidUtf8(bytes, control) &&
        control != TwzLineDecoder::MayHoldControl(bytes))
        abort();

    // The table decoder must agree with the system's converter wherever it
    // claims to know the bytes, but where Windows is followed instead: the
    // three control characters that the converter's IBM table swaps (0x1A,
    // 0x1C, 0x7F) and the single bytes with no character (0x80, 0xA0, 0xFD
    // to 0xFF; they may also be trail bytes, so any occurrence is left out).
    // Its UTF-8 output is the same text.
    static QStringDecoder cp932("windows-31j", QStringDecoder::Flag::Stateless |
                                                   QStringDecoder::Flag::ConvertInitialBom);
    const TwzCp932Table &table = TwzCp932Table::Instance();
    QString fromTable;
    const bool known = table.Decode(bytes, fromTable);
    bool windowsOwn = false;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        windowsOwn = windowsOwn || b == 0x1a || b == 0x1c || b == 0x7f || b == 0x80 || b == 0xa0 ||
                     b >= 0xfd;
    }
    if (known && !windowsOwn && fromTable != cp932.decode(bytes))
        abort();
    QByteArray utf8(TwzCp932Table::MaxUtf8Size(bytes.size()), '\0');
    utf8.truncate(table.ToUtf8(bytes, utf8.data()) - utf8.data());
    if (utf8 != fromTable.toUtf8())
        abort();

    static const QString folder = TFuzzSandbox::Folder();
    static const QString indexPath = folder + QStringLiteral("/index.cmb");
    static bool dataWritten = false;
    if (!dataWritten) {
        QByteArray data(4096, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 7);
        WriteFile(folder + QStringLiteral("/data.bin"), data);
        dataWritten = true;
    }
    WriteFile(indexPath, bytes);

    TwzCMB archive;
    try {
        if (!archive.LoadIndex(indexPath))
            abort(); // it was just written
    } catch (const TwzError &) {
        return 0;
    }
    QStringList names;
    if (archive.GetItemNames(names) != names.size())
        abort();
    for (const TwzCMB::TwzBCDItem &item : archive.Items()) {
        if (item.Size > LargestCopiedEntry)
            continue;
        TDiscardDevice sink;
        try {
            archive.ExtractItem(sink, item.Name);
        } catch (const TwzStreamWriteError &) {
            abort(); // the sink never refuses
        }
    }
    return 0;
}
