#pragma once

#include <QByteArray>
#include <QByteArrayView>

class TStdoutWriter;
struct TwzEntryView;

// Writes the entries that `list` shows, in one of its formats:
//   Names  one name per line, control characters escaped;
//   Long   OFFSET<TAB>SIZE<TAB>NAME, escaped the same way;
//   Null   the raw UTF-8 name, ended by NUL (for xargs -0);
//   Json   one array of {"name","offset","size"} objects.
// A name without control characters is copied as it is: listing a million
// entries allocates nothing per entry.
class TListPrinter
{
public:
    enum class TFormat { Names, Long, Null, Json };

    TListPrinter(TStdoutWriter &Out, TFormat Format);

    void Print(const TwzEntryView &Entry);
    // Ends the output: closes the JSON array.
    void Finish();

private:
    void AppendNumber(qint64 Value);
    void AppendEscapedName(QByteArrayView NameUtf8);

    TStdoutWriter &FOut;
    TFormat FFormat;
    qint64 FPrinted = 0;
    // Reused for names that need escaping.
    QByteArray FScratch;
};
