#pragma once

#include <QByteArray>
#include <QByteArrayView>

class TStdoutWriter;
class TwzNameTree;

// Writes an archive's folder tree for `list --tree`: each folder as
// "name/  (N entries, B bytes)", its sub-folders and then its entries
// indented two spaces below it; an unsafe name at the top, whole, marked.
// Control characters are escaped as `list` escapes them. Walks without
// recursion, so that a name of a hundred thousand folders prints too.
class TTreePrinter
{
public:
    explicit TTreePrinter(TStdoutWriter &Out) : FOut(Out) {}

    void Print(const TwzNameTree &Tree);

private:
    void Indent(int Depth);
    void AppendNumber(qint64 Value);

    TStdoutWriter &FOut;
};
