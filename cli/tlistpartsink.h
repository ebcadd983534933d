#pragma once

#include "tlistprinter.h"
#include "twzpartedwalk.h"

#include <deque>
#include <memory>
#include <vector>

class TStdoutWriter;

// One thread's share of a listing made on two threads: the entries of each
// part it walks, printed ahead of their turn into a buffer of that part's
// own and written out at it. Buffers are reused from part to part.
class TListPartSink : public TwzPartedWalk::TwzSink
{
public:
    explicit TListPartSink(TListPrinter::TFormat Format);
    ~TListPartSink() override;

    void Visit(const TwzEntryView &Entry) override;
    void Close(bool Keep) override;
    bool Hand() override;
    void Drop() override;

    // Whether writing to standard output failed, and why.
    bool Failed() const { return !FError.isEmpty(); }
    QString ErrorString() const { return FError; }

    // Whether each entry prints alone: columns and JSON separators depend
    // on the entries before, which another thread may be printing.
    static bool Fits(TListPrinter::TFormat Format)
    {
        using TFormat = TListPrinter::TFormat;
        return Format == TFormat::Names || Format == TFormat::Long || Format == TFormat::Null;
    }

private:
    struct TPart
    {
        std::unique_ptr<TStdoutWriter> Out;
        std::unique_ptr<TListPrinter> Printer;
    };

    TPart Take();

    TListPrinter::TFormat FFormat;
    TPart FCurrent;
    std::deque<TPart> FHeld;
    std::vector<TPart> FFree;
    QString FError;
};
