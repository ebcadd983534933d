#include "twzpartedwalk.h"

#include "twzindextext.h"
#include "twztwothreads.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

namespace {

// What the two threads share: which part is taken next, whose turn it is
// to be handed, and what each part gave. A thread walks ahead of the turn,
// holding up to MostHeld parts, so that neither waits for the other while
// it is busy or off its core; a part is handed by the thread that walked it.
// With the encoding to be found, both first check the parts' bytes, part
// by part, in the same run of the threads: a thread that starts late, or
// is slowed, takes fewer parts, and no thread is started twice.
class TwzParts
{
public:
    static constexpr int MostHeld = 2;

    // Encoding Auto: the parts are checked first.
    TwzParts(TwzIndexText &Text, TwzEncoding Encoding, std::vector<qint64> &&Starts)
        : FText(Text), FResolved(Encoding), FStarts(std::move(Starts)), FParts(FStarts.size()),
          FChecks(Encoding == TwzEncoding::Auto ? FStarts.size() : 0)
    {
    }

    void Work(TwzPartedWalk::TwzSink &Sink)
    {
        std::unique_ptr<TwzIndexText> reader; // this thread's, for the parts after the first
        if (!Check(reader))
            return;
        int held = 0;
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
        FContent.Encoding = FResolved;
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

    // What checking a part's bytes found.
    struct TwzCheck
    {
        bool Valid = true;
        bool Ended = false; // the text ends in this part
    };

    // This thread's reader, at Part, reading up to the next part.
    void ReaderFor(size_t Part, std::unique_ptr<TwzIndexText> &Reader) const
    {
        const qint64 stop = Part + 1 < FStarts.size() ? FStarts[Part + 1] : -1;
        if (!Reader)
            Reader = FText.ReaderAt(FStarts[Part], stop);
        else
            Reader->Restart(FStarts[Part], stop);
    }

    // Auto: UTF-8 only if every part up to where the text ends is valid
    // UTF-8. Parts are taken in order; none after a faulty one is begun,
    // and one being checked is given up. Returns once the encoding is
    // known, false when a read failed (kept for Result).
    bool Check(std::unique_ptr<TwzIndexText> &Reader)
    {
        if (FChecks.empty())
            return true;
        std::atomic<bool> goOn = true;
        std::unique_lock<std::mutex> lock(FLock);
        while (!FFailed && FNextCheck < FChecks.size() && FNextCheck < FFirstFault) {
            const size_t part = FNextCheck++;
            FChecking.push_back({part, &goOn});
            lock.unlock();
            TwzCheck found;
            std::exception_ptr failed;
            try {
                ReaderFor(part, Reader);
                found.Valid = TwzIndexReader::IsUtf8Part(
                    *Reader, part + 1 < FStarts.size() ? FStarts[part + 1] : -1, goOn, found.Ended);
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
            std::erase_if(FChecking, [&](const TwzChecking &C) { return C.Part == part; });
            if (failed && !FFailed) {
                FFailed = failed;
            } else if (goOn) {
                FChecks[part] = found;
                // A fault ends the checks of the parts after it.
                if (!found.Valid && part < FFirstFault) {
                    FFirstFault = part;
                    for (const TwzChecking &other : FChecking)
                        if (other.Part > part)
                            other.GoOn->store(false);
                }
            }
            goOn = true;
        }
        // Both threads go on once every part that counts is checked.
        FChanged.notify_all();
        FChanged.wait(lock, [&] { return FFailed || FChecking.empty(); });
        if (FFailed) {
            FEnded = true;
            return false;
        }
        if (!FResolvedKnown) {
            FResolved = TwzEncoding::Utf8;
            for (const TwzCheck &check : FChecks) {
                if (!check.Valid) {
                    FResolved = TwzEncoding::Cp932;
                    break;
                }
                if (check.Ended)
                    break;
            }
            FResolvedKnown = true;
        }
        return true;
    }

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
            if (Part > 0)
                ReaderFor(Part, Reader);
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

    // A part being checked, and how to give its check up.
    struct TwzChecking
    {
        size_t Part;
        std::atomic<bool> *GoOn;
    };

    TwzIndexText &FText;
    TwzEncoding FResolved; // set by the checks when Auto, before any walk
    bool FResolvedKnown = false;
    const std::vector<qint64> FStarts;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TwzPart> FParts;
    size_t FNext = 0;
    size_t FTurn = 0;
    bool FEnded = false;
    std::exception_ptr FFailed;
    TwzIndexContent FContent;
    std::vector<TwzCheck> FChecks; // Auto only: a check per part
    std::vector<TwzChecking> FChecking;
    size_t FNextCheck = 0;
    size_t FFirstFault = SIZE_MAX;
};

} // namespace

TwzIndexContent TwzPartedWalk::Walk(TwzIndexText &Text, TwzEncoding Encoding, TwzSink &First,
                                    TwzSink &Second, qint64 PartSize)
{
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
                Text, Encoding, [&First](const TwzEntryView &Entry) { First.Visit(Entry); });
        } catch (...) {
            First.Close(false);
            First.Drop();
            throw;
        }
        First.Close(true);
        First.Hand();
        return content;
    }
    TwzParts parts(Text, Encoding, std::move(starts));
    TwzOnTwoThreads([&] { parts.Work(First); }, [&] { parts.Work(Second); });
    return parts.Result();
}
