#include "twzindexreader.h"

#include "twzcp932table.h"
#include "twzerrors.h"
#include "twzindextext.h"
#include "twztwothreads.h"

#include <atomic>
#include <cstring>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32 && c != '\n' && c != '\r';
}

bool HasByte(quint64 Word, char Byte)
{
    const quint64 x = Word ^ (0x0101010101010101ULL * static_cast<unsigned char>(Byte));
    return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline QByteArrayView TrimBytes(QByteArrayView Line)
{
    qsizetype begin = 0;
    qsizetype end = Line.size();
    while (begin < end && static_cast<unsigned char>(Line[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(Line[end - 1]) <= 32)
        --end;
    return Line.sliced(begin, end - begin);
}

inline std::optional<qint32> ParseIntegerBytes(QByteArrayView s)
{
    if (s.isEmpty())
        return std::nullopt;

    qsizetype hexStart = -1;
    if (s[0] == '$' || s[0] == 'x' || s[0] == 'X')
        hexStart = 1;
    else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        hexStart = 2;

    if (hexStart >= 0) {
        if (hexStart >= s.size())
            return std::nullopt;
        quint64 value = 0;
        for (qsizetype i = hexStart; i < s.size(); ++i) {
            const int digit = HexDigit(s[i]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<quint64>(digit);
            if (value > 0xFFFFFFFFULL)
                return std::nullopt;
        }
        return static_cast<qint32>(static_cast<quint32>(value));
    }

    qsizetype i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    if (i >= s.size())
        return std::nullopt;
    qint64 value = 0;
    const qint64 limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        value = value * 10 + (s[i] - '0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<qint32>(negative ? -value : value);
}

// The slow part of ParseNumberLine, kept out of line.
[[gnu::noinline]] qint32 ParseNumberLineFully(QByteArrayView Line, TwzLineDecoder &Decoder)
{
    const QByteArrayView trimmed = TrimBytes(Line);
    if (const auto value = ParseIntegerBytes(trimmed))
        return *value;
    // Only what the message quotes is decoded: a line of megabytes must not
    // cost its size. A character takes at most four bytes.
    const qsizetype quoted = (TwzConvertError::QuotedCharacters + 1) * 4;
    throw TwzConvertError(Decoder.Decode(trimmed.first(qMin(trimmed.size(), quoted))));
}

inline qint32 ParseNumberLine(QByteArrayView Line, TwzLineDecoder &Decoder)
{
    // Most lines are a few decimal digits alone: nine cannot overflow.
    const qsizetype size = Line.size();
    if (size > 0 && size <= 9) {
        qint32 value = 0;
        qsizetype i = 0;
        for (; i < size; ++i) {
            const unsigned digit = static_cast<unsigned char>(Line[i]) - unsigned('0');
            if (digit > 9)
                break;
            value = value * 10 + static_cast<qint32>(digit);
        }
        if (i == size)
            return value;
    }
    return ParseNumberLineFully(Line, Decoder);
}

// "BinaryCombineData" with case ignored, for a name given as UTF-8. No
// character outside ASCII folds onto one of its letters (only the Kelvin
// sign and the long s fold onto ASCII, to k and s), so a name with one
// never matches.
bool IsHeaderName(QByteArrayView NameUtf8)
{
    static constexpr char folded[] = "binarycombinedata";
    if (NameUtf8.size() != qsizetype(sizeof(folded) - 1))
        return false;
    for (qsizetype i = 0; i < NameUtf8.size(); ++i) {
        const char c = NameUtf8[i];
        if ((c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c) != folded[i])
            return false;
    }
    return true;
}

// Turns trimmed section lines into UTF-8 names, reusing one buffer.
class SectionNames
{
public:
    explicit SectionNames(TwzLineDecoder &Decoder)
        : FDecoder(Decoder), FCp932(Decoder.Encoding() == TwzEncoding::Cp932)
    {
    }

    bool IsCp932() const { return FCp932; }
    // Whether every line about to be read is valid UTF-8, which then passes
    // through untouched. Checked for each window even when a first pass
    // found the whole text valid: the file may have changed since.
    void SetAllValid(bool Valid) { FAllValid = Valid; }
    // Whether the lines about to be read hold no control byte: their names
    // are plain unless converting one says otherwise.
    void SetPlain(bool Plain) { FPlain = Plain; }

    // The name between the brackets of a trimmed line that starts with "[";
    // false when the line, decoded, does not end with "]".
    bool Name(QByteArrayView Trimmed, QByteArrayView &NameUtf8, bool &Plain)
    {
        Plain = false;
        if (FAllValid || (!FCp932 && TwzLineDecoder::IsValidUtf8(Trimmed))) {
            if (Trimmed.back() != ']')
                return false;
            NameUtf8 = Trimmed.sliced(1, Trimmed.size() - 2);
            Plain = FAllValid && FPlain;
            return true;
        }
        if (FCp932) {
            const qsizetype room = TwzCp932Table::MaxUtf8Size(Trimmed.size());
            if (FBuffer.size() < room)
                FBuffer.resize(room);
            char *const begin = FBuffer.data();
            bool marked = true;
            const char *end = TwzCp932Table::Instance().ToUtf8(Trimmed, begin, &marked);
            // "]" in the output is the byte 0x5D read on its own, never the
            // trail byte of a character.
            if (end[-1] != ']')
                return false;
            NameUtf8 = QByteArrayView(begin + 1, end - begin - 2);
            Plain = FPlain && !marked;
            return true;
        }
        // UTF-8 asked for, bytes that are not: the decoder's replacements.
        const QString line = FDecoder.Decode(Trimmed);
        if (!line.endsWith(QLatin1Char(']')))
            return false;
        FBuffer = QStringView(line).sliced(1, line.size() - 2).toUtf8();
        NameUtf8 = FBuffer;
        return true;
    }

private:
    TwzLineDecoder &FDecoder;
    const bool FCp932;
    bool FAllValid = false;
    bool FPlain = false;
    QByteArray FBuffer;
};

// Where the last line of Window starts: after its last CR or LF; 0 if none.
qsizetype LastLineStart(QByteArrayView Window)
{
    for (qsizetype i = Window.size(); i > 0; --i) {
        if (Window[i - 1] == '\n' || Window[i - 1] == '\r')
            return i;
    }
    return 0;
}

// Whether Text holds a byte below 0x20 other than CR and LF, or DEL.
bool HasAsciiControl(QByteArrayView Text)
{
    const char *data = Text.data();
    const qsizetype size = Text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x1F);
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), del = _mm_set1_epi8(0x7F);
    __m128i found = _mm_setzero_si128();
    for (; size - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, below), bytes);
        const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr));
        found = _mm_or_si128(
            found, _mm_or_si128(_mm_andnot_si128(breaks, low), _mm_cmpeq_epi8(bytes, del)));
    }
    if (_mm_movemask_epi8(found))
        return true;
#endif
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if ((c < 0x20 && c != '\n' && c != '\r') || c == 0x7F)
            return true;
    }
    return false;
}

// Whether the text from where Text's window starts up to Stop (-1: its
// end) is valid UTF-8, window by window, stopping at the first fault or
// when Given turns false. Ended tells whether the text ends before Stop.
bool ValidUpTo(TwzIndexText &Text, qint64 Stop, const std::atomic<bool> &Given, bool &Ended)
{
    Ended = false;
    for (;;) {
        const QByteArrayView window = Text.Window();
        const qint64 start = Text.WindowStart();
        // Stop begins a line: no character is cut there.
        if (Stop >= 0 && start + window.size() >= Stop)
            return TwzLineDecoder::IsValidUtf8(window.first(Stop - start));
        if (Text.AtEnd()) {
            Ended = true;
            return TwzLineDecoder::IsValidUtf8(window);
        }
        // A character cut by the window's end is checked with the next.
        qsizetype cut = window.size();
        for (qsizetype k = 1; k <= qMin<qsizetype>(3, window.size()); ++k) {
            const auto b = static_cast<unsigned char>(window[window.size() - k]);
            if (b < 0x80)
                break;
            if (b >= 0xC0) {
                if ((b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2) > k)
                    cut = window.size() - k;
                break;
            }
        }
        if (!Given.load(std::memory_order_relaxed) ||
            !TwzLineDecoder::IsValidUtf8(window.first(cut)))
            return false;
        Text.Advance(cut);
    }
}

// Auto chooses UTF-8 only if the whole text is valid. A text in Shift-JIS
// shows it in its first window; a longer valid one is checked in two
// halves by two threads. The second half counts only if the text reaches
// it, so only the second thread gives up early, once the first found a
// fault.
TwzEncoding ResolveAuto(TwzIndexText &Text)
{
    const std::atomic<bool> goOn = true;
    bool valid = true, ended = false;
    const QByteArrayView first = Text.Window();
    const qint64 size = Text.SizeHint();
    const qint64 half =
        Text.AtEnd() || size <= TwzIndexReader::DefaultSplit ? -1 : Text.LineStartAfter(size / 2);
    if (half <= first.size() || !TwzLineDecoder::IsValidUtf8(first.first(LastLineStart(first)))) {
        valid = ValidUpTo(Text, -1, goOn, ended);
    } else {
        const std::unique_ptr<TwzIndexText> rest = Text.ReaderAt(half);
        std::atomic<bool> firstValid = true;
        bool restValid = true, restEnded = false;
        TwzOnTwoThreads([&] { firstValid = ValidUpTo(Text, half, goOn, ended); },
                        [&] { restValid = ValidUpTo(*rest, -1, firstValid, restEnded); });
        valid = firstValid && (ended || restValid);
    }
    Text.Rewind();
    return valid ? TwzEncoding::Utf8 : TwzEncoding::Cp932;
}

// Where the line that starts at Start ends, and where the line after it
// starts. False when the window ends before that is known.
struct LineEnds
{
    qsizetype End;
    qsizetype Next;
};

inline bool FindLine(QByteArrayView Window, bool AtEnd, qsizetype Start, LineEnds &Line)
{
    const char *data = Window.data();
    const qsizetype size = Window.size();
    qsizetype i = Start;
#if defined(__SSE2__)
    // Sixteen bytes at a time while none of them is CR or LF.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (size - i >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const unsigned hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
        if (hits) {
            i += __builtin_ctz(hits);
            break;
        }
        i += 16;
    }
#endif
    // Eight bytes at a time while none of them is CR or LF.
    while (size - i >= 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        if (HasByte(word, '\n') || HasByte(word, '\r'))
            break;
        i += 8;
    }
    while (i < size && data[i] != '\n' && data[i] != '\r')
        ++i;
    if (i == size) {
        Line = LineEnds{size, size};
        return AtEnd;
    }
    if (data[i] == '\n') {
        Line = LineEnds{i, i + 1};
        return true;
    }
    // After a CR, an LF belongs to the same break.
    if (i + 1 == size) {
        Line = LineEnds{i, size};
        return AtEnd;
    }
    Line = LineEnds{i, data[i + 1] == '\n' ? i + 2 : i + 1};
    return true;
}

// FindLine for a line that should hold a number. The usual one, one to
// nine digits ended by CR or LF, is read while it is found: Parsed, with
// its Value. Any other goes to FindLine and is parsed later.
inline bool FindNumberLine(QByteArrayView Window, bool AtEnd, qsizetype Start, LineEnds &Line,
                           qint32 &Value, bool &Parsed)
{
    const char *data = Window.data();
    const qsizetype size = Window.size();
    const qsizetype most = qMin(size, Start + 9);
    qsizetype i = Start;
    qint32 value = 0;
    for (; i < most; ++i) {
        const unsigned digit = static_cast<unsigned char>(data[i]) - unsigned('0');
        if (digit > 9)
            break;
        value = value * 10 + static_cast<qint32>(digit);
    }
    Parsed = false;
    if (i > Start && i + 1 < size && (data[i] == '\n' || data[i] == '\r')) {
        // After a CR, an LF belongs to the same break.
        Line = LineEnds{i, data[i] == '\r' && data[i + 1] == '\n' ? i + 2 : i + 1};
        Value = value;
        Parsed = true;
        return true;
    }
    return FindLine(Window, AtEnd, Start, Line);
}

// Examines every section line of a window whose two following lines are
// there too (or are known not to exist); returns where the next window has
// to start for the rest. Each line counts for itself, including those a
// section has just consumed. Only a line whose first non-blank byte is "["
// can be a section, and "[" is never a CP932 lead byte, so the walk jumps
// from one such line to the next instead of splitting every line.
//
// Stop, when not negative, is where the next reader's part of the text
// begins (a line start): the sections from there on are left to it, and -1
// is returned once every section before it has been examined.
qsizetype WalkWindow(QByteArrayView Window, bool AtEnd, qsizetype Stop, TwzLineDecoder &Decoder,
                     SectionNames &Names, TwzIndexContent &Content,
                     const TwzIndexReader::TwzEntryVisitor &Visit)
{
    TwzEntryView entry;
    const char *data = Window.data();
    const qsizetype size = Window.size();
    // No line that starts before Stop reaches it: a "[" from there on
    // begins a line of the next part.
    const qsizetype limit = Stop >= 0 && Stop < size ? Stop : size;
    qsizetype from = 0;
    while (from < limit) {
        const void *hit = std::memchr(data + from, '[', static_cast<size_t>(limit - from));
        if (!hit)
            break;
        const qsizetype bracket = static_cast<const char *>(hit) - data;
        from = bracket + 1;
        qsizetype lineStart = bracket;
        while (lineStart > 0 && IsBlank(data[lineStart - 1]))
            --lineStart;
        if (lineStart > 0 && data[lineStart - 1] != '\n' && data[lineStart - 1] != '\r')
            continue; // not the first non-blank byte of its line

        // The line and the two after it, as far as the text has them.
        LineEnds line{}, next1{}, next2{};
        qint32 number1 = 0, number2 = 0;
        bool parsed1 = false, parsed2 = false;
        if (!FindLine(Window, AtEnd, lineStart, line))
            return lineStart;
        const bool has1 = line.Next < size;
        if (has1 ? !FindNumberLine(Window, AtEnd, line.Next, next1, number1, parsed1) : !AtEnd)
            return lineStart;
        const bool has2 = has1 && next1.Next < size;
        if (has2 ? !FindNumberLine(Window, AtEnd, next1.Next, next2, number2, parsed2)
                 : has1 && !AtEnd)
            return lineStart;

        from = line.End;
        const QByteArrayView trimmed = TrimBytes(Window.sliced(lineStart, line.End - lineStart));
        if (trimmed.size() < 2 || !Names.Name(trimmed, entry.NameUtf8, entry.NameIsPlain))
            continue;
        entry.NameRaw = trimmed.sliced(1, trimmed.size() - 2);
        Content.HasSection = true;
        const auto lineAt = [&](qsizetype Start, const LineEnds &Ends) {
            return Window.sliced(Start, Ends.End - Start);
        };
        if (IsHeaderName(entry.NameUtf8)) {
            if (has1) {
                Content.DataFileLine = Decoder.Decode(lineAt(line.Next, next1));
                Content.DataFileLineRaw = lineAt(line.Next, next1).toByteArray();
            }
        } else if (has2) {
            entry.Offset = parsed1 ? number1 : ParseNumberLine(lineAt(line.Next, next1), Decoder);
            entry.Size = parsed2 ? number2 : ParseNumberLine(lineAt(next1.Next, next2), Decoder);
            Visit(entry);
            // A number line holds no "[": the next section is further on.
            from = next2.End;
        }
    }
    if (Stop >= 0 && Stop <= size)
        return -1;
    return AtEnd ? size : LastLineStart(Window);
}

// Walks the text to its end, or with Stop (not negative) up to that place
// in the text; Reached tells whether the text went that far.
TwzIndexContent WalkText(TwzIndexText &Text, TwzEncoding Resolved, qint64 Stop,
                         const TwzIndexReader::TwzEntryVisitor &Visit, bool *Reached = nullptr,
                         bool Screen = true)
{
    TwzLineDecoder decoder(Resolved);
    SectionNames names(decoder);
    TwzIndexContent content;
    content.Encoding = decoder.Encoding();
    for (;;) {
        const QByteArrayView window = Text.Window();
        const bool atEnd = Text.AtEnd();
        // Names of a window that is valid UTF-8 pass through as they are.
        // When screened, a window without control bytes has plain names;
        // in Shift-JIS, a byte below 0x80 is always a character of its own.
        // A name line that starts before Stop ends before it (Stop starts a
        // line): what lies beyond is the next reader's to check.
        qsizetype checked = atEnd ? window.size() : LastLineStart(window);
        if (Stop >= 0)
            checked = qMin<qint64>(checked, qMax<qint64>(Stop - Text.WindowStart(), 0));
        const QByteArrayView lines = window.first(checked);
        if (names.IsCp932()) {
            names.SetPlain(Screen && !HasAsciiControl(lines));
        } else {
            bool control = true;
            const bool valid = Screen ? TwzLineDecoder::IsValidUtf8(lines, control)
                                      : TwzLineDecoder::IsValidUtf8(lines);
            names.SetAllValid(valid);
            names.SetPlain(valid && !control);
        }
        const qsizetype stop = Stop < 0 ? -1 : qMax<qint64>(Stop - Text.WindowStart(), 0);
        const qsizetype keep = WalkWindow(window, atEnd, stop, decoder, names, content, Visit);
        if (keep < 0) {
            if (Reached)
                *Reached = true;
            return content;
        }
        if (atEnd)
            return content;
        Text.Advance(keep);
    }
}
} // namespace

QByteArrayView TwzIndexReader::TextBeforeNul(QByteArrayView Bytes)
{
    if (Bytes.isEmpty()) // an empty view may have no data pointer for memchr
        return Bytes;
    const void *nul = std::memchr(Bytes.data(), '\0', static_cast<size_t>(Bytes.size()));
    return nul ? Bytes.first(static_cast<const char *>(nul) - Bytes.data()) : Bytes;
}

QList<QByteArrayView> TwzIndexReader::SplitLines(QByteArrayView Bytes)
{
    QList<QByteArrayView> lines;
    const QByteArrayView text = TextBeforeNul(Bytes);
    LineEnds line{};
    for (qsizetype start = 0; start < text.size(); start = line.Next) {
        FindLine(text, true, start, line);
        lines.append(text.sliced(start, line.End - start));
    }
    return lines;
}

QByteArrayView TwzIndexReader::Trim(QByteArrayView Line)
{
    return TrimBytes(Line);
}

std::optional<qint32> TwzIndexReader::ParseInteger(QByteArrayView Trimmed)
{
    return ParseIntegerBytes(Trimmed);
}

TwzIndexContent TwzIndexReader::Parse(QByteArrayView Bytes, TwzEncoding Encoding)
{
    TwzIndexText text(Bytes);
    return Parse(text, Encoding);
}

TwzIndexContent TwzIndexReader::Walk(QByteArrayView Bytes, TwzEncoding Encoding,
                                     const TwzEntryVisitor &Visit)
{
    TwzIndexText text(Bytes);
    return Walk(text, Encoding, Visit);
}

TwzIndexContent TwzIndexReader::Parse(TwzIndexText &Text, TwzEncoding Encoding, qint64 SplitAbove)
{
    const TwzEncoding resolved = Encoding == TwzEncoding::Auto ? ResolveAuto(Text) : Encoding;
    const std::unique_ptr<TwzIndexText> tail =
        Text.SizeHint() > SplitAbove ? Text.SplitOff(Text.SizeHint() / 2) : nullptr;
    TwzEntryStore head;
    const auto append = [](TwzEntryStore &Store) {
        return [&Store](const TwzEntryView &Entry) { Store.Append(Entry); };
    };
    TwzIndexContent content;
    if (!tail) {
        content = WalkText(Text, resolved, -1, append(head), nullptr, false);
    } else {
        // Each half on its own thread. The second half counts only if the
        // first reached it: a NUL or the end of the file may come first.
        TwzEntryStore rest;
        TwzIndexContent restContent;
        std::exception_ptr restFailed;
        bool reached = false;
        const qint64 split = tail->WindowStart();
        TwzOnTwoThreads(
            [&] { content = WalkText(Text, resolved, split, append(head), &reached, false); },
            [&] {
                try {
                    restContent = WalkText(*tail, resolved, -1, append(rest), nullptr, false);
                } catch (...) {
                    restFailed = std::current_exception();
                }
            });
        if (reached) {
            if (restFailed)
                std::rethrow_exception(restFailed);
            head.Append(rest);
            content.HasSection = content.HasSection || restContent.HasSection;
            if (restContent.DataFileLine) {
                content.DataFileLine = restContent.DataFileLine;
                content.DataFileLineRaw = restContent.DataFileLineRaw;
            }
        }
    }
    head.Squeeze();
    content.Entries = std::move(head);
    return content;
}

TwzIndexContent TwzIndexReader::Walk(TwzIndexText &Text, TwzEncoding Encoding,
                                     const TwzEntryVisitor &Visit)
{
    return WalkText(Text, Encoding == TwzEncoding::Auto ? ResolveAuto(Text) : Encoding, -1, Visit);
}

bool TwzIndexReader::IsUtf8Part(TwzIndexText &Text, qint64 Stop, const std::atomic<bool> &GoOn,
                                bool &Ended)
{
    return ValidUpTo(Text, Stop, GoOn, Ended);
}

TwzIndexContent TwzIndexReader::WalkPart(TwzIndexText &Text, TwzEncoding Resolved, qint64 Stop,
                                         const TwzEntryVisitor &Visit, bool &Reached)
{
    Reached = false;
    return WalkText(Text, Resolved, Stop, Visit, &Reached);
}
