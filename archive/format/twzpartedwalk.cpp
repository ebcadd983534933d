#include "twzpartedwalk.h"

#include "twzindextext.h"
#include "twztwothreads.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace {

// What the two threads share: which part is taken next, whose turn it is
// to be handed, and what each part gave. A thread walks ahead of the turn,
// holding up to MostHeld parts, so that neither waits for the other while
// it is busy or off its core; a part is handed by the thread that walked it.
class TwzParts
{
public:
    static constexpr int MostHeld = 2;

    TwzParts(TwzIndexText &Text, TwzEncoding Resolved, std::vector<qint64> &&Starts)
        : FText(Text), FResolved(Resolved), FStarts(std::move(Starts)), FParts(FStarts.size())
    {
        FContent.Encoding = Resolved;
    }

    void Work(TwzPartedWalk::TwzSink &Sink)
    {
        int held = 0;
        std::unique_ptr<TwzIndexText> reader; // this thread's, for the parts after the first
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            HandOwn(Sink, held, lock);
            if (FEnded)
                break;
            if (FNext >= FStarts.size() || held >= MostHeld) {
                if (held == 0)
                    return; // nothing left to walk or hand
                FChanged.wait(lock, [&] { return FEnded || AtTurn(Sink); });
                continue;
            }
            const size_t part = FNext++;
            lock.unlock();
            Walk(Sink, part, reader);
            lock.lock();
            ++held;
            FChanged.notify_all();
        }
        lock.unlock();
        Sink.Drop();
    }

    TwzIndexContent Result()
    {
        if (FFailed)
            std::rethrow_exception(FFailed);
        return std::move(FContent);
    }

private:
    struct TwzPart
    {
        const TwzPartedWalk::TwzSink *Owner = nullptr; // set once walked
        bool Reached = false;
        std::exception_ptr Failed;
        TwzIndexContent Content;
    };

    // Whether the part whose turn it is was walked by Sink.
    bool AtTurn(const TwzPartedWalk::TwzSink &Sink) const
    {
        return FTurn < FParts.size() && FParts[FTurn].Owner == &Sink;
    }

    void Walk(TwzPartedWalk::TwzSink &Sink, size_t Part, std::unique_ptr<TwzIndexText> &Reader)
    {
        TwzPart result;
        try {
            // The first part is read by the caller's reader; the others
            // by the thread's own, from their first line on.
            const qint64 stop = Part + 1 < FStarts.size() ? FStarts[Part + 1] : -1;
            if (Part > 0 && !Reader)
                Reader = FText.ReaderAt(FStarts[Part], stop);
            else if (Part > 0)
                Reader->Restart(FStarts[Part], stop);
            result.Content = TwzIndexReader::WalkPart(
                Part > 0 ? *Reader : FText, FResolved, stop,
                [&Sink](const TwzEntryView &Entry) { Sink.Visit(Entry); }, result.Reached);
        } catch (...) {
            result.Failed = std::current_exception();
        }
        // A failed part is held empty: it counts when its turn comes.
        Sink.Close(!result.Failed);
        result.Owner = &Sink;
        const std::lock_guard<std::mutex> lock(FLock);
        FParts[Part] = std::move(result);
    }

    // Hands Sink's parts while it is their turn.
    void HandOwn(TwzPartedWalk::TwzSink &Sink, int &Held, std::unique_lock<std::mutex> &Lock)
    {
        while (!FEnded && AtTurn(Sink)) {
            TwzPart &part = FParts[FTurn];
            if (part.Failed) {
                FFailed = part.Failed;
                End();
                return;
            }
            FContent.HasSection = FContent.HasSection || part.Content.HasSection;
            if (part.Content.DataFileLine) {
                FContent.DataFileLine = std::move(part.Content.DataFileLine);
                FContent.DataFileLineRaw = std::move(part.Content.DataFileLineRaw);
            }
            // Handed without the lock: the other thread goes on meanwhile,
            // and the turn stays here until it is done.
            Lock.unlock();
            const bool goOn = Sink.Hand();
            Lock.lock();
            --Held;
            // A part that did not reach the next one met the text's end.
            if (!goOn || (!part.Reached && FTurn + 1 < FParts.size()))
                End();
            ++FTurn;
            FChanged.notify_all();
        }
    }

    void End()
    {
        FEnded = true;
        FChanged.notify_all();
    }

    TwzIndexText &FText;
    const TwzEncoding FResolved;
    const std::vector<qint64> FStarts;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TwzPart> FParts;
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
            First.Close(false);
            First.Drop();
            throw;
        }
        First.Close(true);
        First.Hand();
        return content;
    }
    TwzParts parts(Text, resolved, std::move(starts));
    TwzOnTwoThreads([&] { parts.Work(First); }, [&] { parts.Work(Second); });
    return parts.Result();
}
