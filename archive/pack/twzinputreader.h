#pragma once

#include "twzinputopener.h"
#include "twzinputwalker.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reads the small files to pack ahead of the writing: runs of neighbouring
// inputs (batches) are opened and read into a few buffers of bounded size by
// a helper thread and by the caller's, while the caller writes the data file
// from the batches before, in order. Nothing is decided here: each input's
// outcome is handed over as found, and whatever is not read ahead (a large
// file, one that grew past its batch's room) is left to the caller.
class TwzInputReader
{
public:
    // What became of one input.
    struct TwzRead
    {
        enum class TwzState {
            NotRead,    // left to the caller
            Read,       // Size bytes at Bytes
            OpenFailed, // Error tells why (IsLink(): a link)
            NotRegular, // not a regular file now
            ReadFailed, // Error tells why
            Shrank,     // ended before the size it had when opened
        };
        TwzState State = TwzState::NotRead;
        TwzSystemError Error;
        qint64 Size = 0;             // when opened
        bool Changed = false;        // written to while it was read
        const char *Bytes = nullptr; // valid until an input of the next batch is taken
        bool LastOfBatch = false;    // the next input's bytes lie in another buffer
    };

    // Files up to this size are read ahead.
    static constexpr qint64 ReadLimit = 128 << 10;

    // Root: the folder the inputs' paths are below (not owned); Inputs and
    // Stop must outlive this object. Stop ends the reading soon.
    TwzInputReader(int Root, const QList<TwzPackInput> &Inputs, const std::atomic<bool> &Stop);
    ~TwzInputReader();
    TwzInputReader(const TwzInputReader &) = delete;
    TwzInputReader &operator=(const TwzInputReader &) = delete;

    // The outcome for input Index; called for 0, 1, 2... in turn. Reads on
    // this thread while the helper is busy, or waits for it.
    const TwzRead &Take(qsizetype Index);

private:
    struct TBatch
    {
        qsizetype Begin = 0;
        qsizetype End = 0;
    };
    struct TSlot
    {
        std::unique_ptr<char[]> Buffer;
        std::vector<TwzRead> Reads;
        qsizetype Batch = -1; // the batch it holds or is being filled with
        bool Filled = false;
    };

    // Takes the next batch to fill, if a buffer is free: its number or -1.
    qsizetype ClaimLocked();
    // Reads the batch into its slot (FLock not held), then marks it filled.
    void Fill(qsizetype Batch, TwzInputOpener &Opener);
    void ReadOne(const TwzPackInput &Input, TwzInputOpener &Opener, TSlot &Slot, qint64 &Used,
                 TwzRead &Read);
    void HelperLoop();

    const int FRoot;
    const QList<TwzPackInput> &FInputs;
    const std::atomic<bool> &FStop;
    TwzInputOpener FOpener; // the caller's
    std::vector<TBatch> FBatches;
    std::vector<TSlot> FSlots;
    std::mutex FLock;
    std::condition_variable FChanged;
    qsizetype FNextClaim = 0;
    qsizetype FCurrent = 0;         // the batch being taken; those before are done
    std::atomic<bool> FQuit{false}; // the caller is done: no more reading
    std::thread FHelper;
};
