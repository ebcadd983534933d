#pragma once

#include "twzindexreader.h"

class TwzIndexText;

// Walks a large index on two threads, part by part, and hands each part's
// entries over in the order of the text: a listing runs on both cores and
// still comes out in index order, holding only the part each thread is on.
class TwzPartedWalk
{
public:
    // What one thread does with the parts it walks: Visit sees a part's
    // entries on that thread, then Close ends the part, which the sink holds
    // (emptied when Keep is false: the part failed). A sink holds a few
    // parts at most. Hand gives out the oldest part held: it runs in text
    // order, after the parts before were handed, and returns false to stop
    // the walk (the output is gone). Drop forgets every part held.
    class TwzSink
    {
    public:
        virtual ~TwzSink() = default;
        virtual void Visit(const TwzEntryView &Entry) = 0;
        virtual void Close(bool Keep) = 0;
        virtual bool Hand() = 0;
        virtual void Drop() = 0;
    };

    static constexpr qint64 DefaultPartSize = 1 << 20;

    // Walks Text as TwzIndexReader::Walk does (entries are not kept). A text
    // of fewer than two parts is walked on this thread with First alone.
    // Throws what the walk of the first failing part in text order throws;
    // the parts before it have been handed.
    static TwzIndexContent Walk(TwzIndexText &Text, TwzEncoding Encoding, TwzSink &First,
                                TwzSink &Second, qint64 PartSize = DefaultPartSize);
};
