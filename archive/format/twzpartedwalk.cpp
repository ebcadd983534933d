#include "twzpartedwalk.h"

#include "twzindextext.h"
#include "twztwothreads.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace {

// What the two threads share: which part is taken next, whose turn it is
// to be handed, and what the handed parts said.
class TwzParts
{
public:
    TwzParts(TwzIndexText &Text, TwzEncoding Resolved, std::vector<qint64> &&Starts)
        : FText(Text), FResolved(Resolved), FStarts(std::move(Starts))
    {
        FContent.Encoding = Resolved;
    }

    // Takes parts and walks them with Sink until none is left or the walk
    // has ended.
    void Work(TwzPartedWalk::TwzSink &Sink)
    {
        for (;;) {
            size_t part;
            {
                const std::lock_guard<std::mutex> lock(FLock);
                if (FEnded || FNext >= FStarts.size())
                    return;
                part = FNext++;
            }
            TwzIndexContent content;
            bool reached = false;
            std::exception_ptr failed;
            try {
                // The first part is read by the caller's reader; the others
                // each by their own, from their first line on.
                std::unique_ptr<TwzIndexText> own =
                    part == 0 ? nullptr : FText.ReaderAt(FStarts[part]);
                const qint64 stop = part + 1 < FStarts.size() ? FStarts[part + 1] : -1;
                content = TwzIndexReader::WalkPart(
                    own ? *own : FText, FResolved, stop,
                    [&Sink](const TwzEntryView &Entry) { Sink.Visit(Entry); }, reached);
            } catch (...) {
                failed = std::current_exception();
            }
            std::unique_lock<std::mutex> lock(FLock);
            FTurned.wait(lock, [&] { return FTurn == part || FEnded; });
            if (FEnded || failed) {
                Sink.Drop();
                // A failure counts unless a part before ended the text or failed.
                if (!FEnded)
                    FFailed = failed;
                End();
                return;
            }
            FContent.HasSection = FContent.HasSection || content.HasSection;
            if (content.DataFileLine) {
                FContent.DataFileLine = std::move(content.DataFileLine);
                FContent.DataFileLineRaw = std::move(content.DataFileLineRaw);
            }
            // Handed without the lock, so that the other thread takes its
            // next part meanwhile; the turn stays here until it is done.
            lock.unlock();
            const bool goOn = Sink.Hand();
            lock.lock();
            // A part that did not reach the next one met the text's end.
            if (!goOn || (!reached && part + 1 < FStarts.size()))
                End();
            ++FTurn;
            FTurned.notify_all();
        }
    }

    TwzIndexContent Result()
    {
        if (FFailed)
            std::rethrow_exception(FFailed);
        return std::move(FContent);
    }

private:
    void End()
    {
        FEnded = true;
        FTurned.notify_all();
    }

    TwzIndexText &FText;
    const TwzEncoding FResolved;
    const std::vector<qint64> FStarts;
    std::mutex FLock;
    std::condition_variable FTurned;
    size_t FNext = 0;
    size_t FTurn = 0;
    bool FEnded = false;
    std::exception_ptr FFailed;
    TwzIndexContent FContent;
};

} // namespace

TwzIndexContent TwzPartedWalk::Walk(TwzIndexText &Text, TwzEncoding Encoding, TwzSink &First,
                                    TwzSink &Second, qint64 PartSize)
{
    const TwzEncoding resolved = TwzIndexReader::Resolve(Text, Encoding);
    // The parts start at line starts about PartSize apart. A NUL ends the
    // text early: the part that meets it ends the walk.
    std::vector<qint64> starts{0};
    const qint64 size = Text.AtEnd() ? Text.Window().size() : Text.SizeHint();
    for (qint64 about = PartSize; about < size;) {
        const qint64 start = Text.LineStartAfter(about);
        if (start > starts.back())
            starts.push_back(start);
        about = qMax(about, starts.back()) + PartSize;
    }
    if (starts.size() < 2) {
        TwzIndexContent content;
        try {
            content = TwzIndexReader::Walk(
                Text, resolved, [&First](const TwzEntryView &Entry) { First.Visit(Entry); });
        } catch (...) {
            First.Drop();
            throw;
        }
        First.Hand();
        return content;
    }
    TwzParts parts(Text, resolved, std::move(starts));
    TwzOnTwoThreads([&] { parts.Work(First); }, [&] { parts.Work(Second); });
    return parts.Result();
}
