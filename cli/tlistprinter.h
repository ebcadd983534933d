#pragma once

#include <QByteArray>
#include <QByteArrayView>

class TStdoutWriter;
struct TwzEntryView;

// Writes the entries that `list` shows, in one of its formats:
//   Names  one name per line, control characters escaped;
//   Long     OFFSET<TAB>SIZE<TAB>NAME, escaped the same way;
//   Verbose  OFFSET SIZE NAME in columns, for people, as tar -tv is;
//   Null     the raw UTF-8 name, ended by NUL (for xargs -0);
//   Json     {"version":1,"entries":[{"name","offset","size"}...]}.
// A name without control characters is copied as it is: listing a million
// entries allocates nothing per entry.
class TListPrinter
{
public:
    enum class TFormat { Names, Long, Verbose, Null, Json };
    // The version of the JSON layout; raised when a change could break a
    // reader, not when members are added.
    static constexpr int JsonVersion = 1;

    TListPrinter(TStdoutWriter &Out, TFormat Format);

    void Print(const TwzEntryView &Entry);
    // Ends the output: closes the JSON array.
    void Finish();

private:
    // The name, its control characters escaped.
    void AppendName(const TwzEntryView &Entry);
    void AppendNumber(qint64 Value);
    // Value right-aligned in a column of Width, which grows to fit it.
    void AppendColumn(qint64 Value, int &Width);
    void AppendJsonStart();

    TStdoutWriter &FOut;
    TFormat FFormat;
    qint64 FPrinted = 0;
    // Verbose columns, as wide as the widest number so far.
    int FOffsetWidth = 10;
    int FSizeWidth = 10;
    // Reused for names that need escaping.
    QByteArray FScratch;
};
