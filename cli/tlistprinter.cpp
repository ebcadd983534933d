/*
 * Formats entries straight into the writer's buffer, numbers through std::to_chars and names
 * copied or escaped, so nothing is built per entry except escaped JSON names in FScratch. FPrinted
 * drives the JSON punctuation and the Verbose widths only grow, so one printer must see the
 * entries in order, and Finish must follow the last Print.
 */
#include "tlistprinter.h"

#include "tsafetext.h"
#include "tstdoutwriter.h"
#include "twzentrystore.h"

#include <algorithm>
#include <charconv>

TListPrinter::TListPrinter(TStdoutWriter &Out, TFormat Format) : FOut(Out), FFormat(Format) {}

void TListPrinter::AppendNumber(qint64 Value)
{
    // Twenty-four characters hold any qint64 in decimal, at most twenty with the sign, so to_chars
    // cannot run out of room here.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, Value);
    FOut.Append(QByteArrayView(digits, result.ptr - digits));
}

void TListPrinter::AppendColumn(qint64 Value, int &Width)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, Value);
    const int length = int(result.ptr - digits);
    // Widths never shrink: with a width of 10, a twelve-digit offset widens the column to 12 for
    // that line and every later one, while earlier lines stay narrower.
    Width = std::max(Width, length);
    for (int i = length; i < Width; ++i)
        FOut.Append(' ');
    FOut.Append(QByteArrayView(digits, length));
}

void TListPrinter::AppendName(const TwzEntryView &Entry)
{
    if (Entry.NameIsPlain)
        FOut.Append(Entry.NameUtf8);
    else
        FOut.AppendEscaped(Entry.NameUtf8);
}

void TListPrinter::Print(const TwzEntryView &Entry)
{
    const QByteArrayView name = Entry.NameUtf8;
    switch (FFormat) {
    case TFormat::Names:
        AppendName(Entry);
        FOut.Append('\n');
        break;
    case TFormat::Long:
        AppendNumber(Entry.Offset);
        FOut.Append('\t');
        AppendNumber(Entry.Size);
        FOut.Append('\t');
        AppendName(Entry);
        FOut.Append('\n');
        break;
    case TFormat::Verbose:
        AppendColumn(Entry.Offset, FOffsetWidth);
        FOut.Append(' ');
        AppendColumn(Entry.Size, FSizeWidth);
        FOut.Append(' ');
        AppendName(Entry);
        FOut.Append('\n');
        break;
    // Null writes the raw bytes unescaped, since the NUL alone ends each name for xargs -0.
    case TFormat::Null:
        FOut.Append(name);
        FOut.Append('\0');
        break;
    case TFormat::Json:
        if (FPrinted == 0)
            AppendJsonStart();
        FOut.Append(FPrinted == 0 ? QByteArrayView("\n{\"name\":\"") : ",\n{\"name\":\"");
        FScratch.truncate(0);
        TSafeText::AppendJson(name, FScratch);
        FOut.Append(FScratch);
        FOut.Append("\",\"offset\":");
        AppendNumber(Entry.Offset);
        FOut.Append(",\"size\":");
        AppendNumber(Entry.Size);
        FOut.Append('}');
        break;
    }
    ++FPrinted;
}

void TListPrinter::Finish()
{
    if (FFormat != TFormat::Json)
        return;
    // With no entries the header is written here, giving {"version":1,"entries":[]}.
    if (FPrinted == 0)
        AppendJsonStart();
    FOut.Append(FPrinted == 0 ? QByteArrayView("]}\n") : "\n]}\n");
}

void TListPrinter::AppendJsonStart()
{
    FOut.Append("{\"version\":");
    AppendNumber(JsonVersion);
    FOut.Append(",\"entries\":[");
}
