#pragma once

#include "tlistprinter.h"
#include "tstdoutwriter.h"
#include "twzpartedwalk.h"

// One thread's share of a listing made on two threads: the entries of each
// part it walks, printed ahead of their turn and written out at it.
class TListPartSink : public TwzPartedWalk::TwzSink
{
public:
    explicit TListPartSink(TListPrinter::TFormat Format) : FPrinter(FOut, Format) {}

    void Visit(const TwzEntryView &Entry) override { FPrinter.Print(Entry); }
    bool Hand() override { return FOut.Flush(); }
    void Drop() override { FOut.Discard(); }

    const TStdoutWriter &Out() const { return FOut; }
    // Whether each entry prints alone: columns and JSON separators depend
    // on the entries before, which another thread may be printing.
    static bool Fits(TListPrinter::TFormat Format)
    {
        using TFormat = TListPrinter::TFormat;
        return Format == TFormat::Names || Format == TFormat::Long || Format == TFormat::Null;
    }

private:
    TStdoutWriter FOut{1, TStdoutWriter::TMode::Holding};
    TListPrinter FPrinter;
};
