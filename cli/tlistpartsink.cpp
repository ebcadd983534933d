/*
 * Keeps one part open for printing while closed parts wait in FHeld in the order they were closed;
 * Hand flushes the oldest and Drop discards them all, and both return the buffers to FFree for
 * Take to reuse. The constructor takes a part at once because Visit always prints into FCurrent.
 */
#include "tlistpartsink.h"

#include "tstdoutwriter.h"

TListPartSink::TListPartSink(TListPrinter::TFormat Format) : FFormat(Format)
{
    FCurrent = Take();
}

TListPartSink::~TListPartSink() = default;

TListPartSink::TPart TListPartSink::Take()
{
    if (!FFree.empty()) {
        TPart part = std::move(FFree.back());
        FFree.pop_back();
        return part;
    }
    TPart part;
    part.Out = std::make_unique<TStdoutWriter>(1, TStdoutWriter::TMode::Holding);
    part.Printer = std::make_unique<TListPrinter>(*part.Out, FFormat);
    return part;
}

void TListPartSink::Visit(const TwzEntryView &Entry)
{
    FCurrent.Printer->Print(Entry);
}

void TListPartSink::Close(bool Keep)
{
    if (!Keep)
        FCurrent.Out->Discard();
    FHeld.push_back(std::move(FCurrent));
    FCurrent = Take();
}

bool TListPartSink::Hand()
{
    TPart part = std::move(FHeld.front());
    FHeld.pop_front();
    const bool written = part.Out->Flush();
    // Only the first write error is kept, so ErrorString reports the earliest failure.
    if (!written && FError.isEmpty())
        FError = part.Out->errorString();
    FFree.push_back(std::move(part));
    return written;
}

void TListPartSink::Drop()
{
    FCurrent.Out->Discard();
    for (TPart &part : FHeld) {
        part.Out->Discard();
        FFree.push_back(std::move(part));
    }
    FHeld.clear();
}
