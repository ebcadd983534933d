#include "twzinputreader.h"

#include "twzsyscalls.h"

#include <sys/stat.h>

namespace {

// A batch: at most this many bytes and inputs, so that a few buffers keep
// both threads busy and each write of the data file is large.
constexpr qint64 BatchBytes = 1 << 20;
constexpr qsizetype BatchInputs = 256;
// Buffers: the batch being written, and batches being read ahead.
constexpr size_t Slots = 4;

} // namespace

TwzInputReader::TwzInputReader(int Root, const QList<TwzPackInput> &Inputs,
                               const std::atomic<bool> &Stop)
    : FRoot(Root), FInputs(Inputs), FStop(Stop), FOpener(Root)
{
    // Batches by the sizes the walk found; a file read ahead that has grown
    // since may not fit, and is then left to the caller.
    TBatch batch;
    qint64 bytes = 0;
    bool anyBytes = false;
    for (qsizetype i = 0; i < Inputs.size(); ++i) {
        const qint64 size = Inputs[i].Size <= ReadLimit ? Inputs[i].Size : 0;
        if (i > batch.Begin && (bytes + size > BatchBytes || i - batch.Begin >= BatchInputs)) {
            batch.End = i;
            FBatches.push_back(batch);
            batch.Begin = i;
            bytes = 0;
        }
        bytes += size;
        anyBytes = anyBytes || size > 0;
    }
    if (!Inputs.isEmpty()) {
        batch.End = Inputs.size();
        FBatches.push_back(batch);
    }
    FSlots.resize(qMin(Slots, FBatches.size()));
    // Here, where running out of memory can be reported; none where only
    // large files are packed.
    for (TSlot &slot : FSlots) {
        slot.Reads.reserve(BatchInputs);
        if (anyBytes)
            slot.Buffer.reset(new char[BatchBytes]);
    }
    // One batch is read on the caller's thread as it comes.
    if (FBatches.size() > 1)
        FHelper = std::thread(&TwzInputReader::HelperLoop, this);
}

TwzInputReader::~TwzInputReader()
{
    {
        const std::lock_guard lock(FLock);
        FQuit = true;
    }
    FChanged.notify_all();
    if (FHelper.joinable())
        FHelper.join();
}

qsizetype TwzInputReader::ClaimLocked()
{
    if (FNextClaim >= qsizetype(FBatches.size()) ||
        FNextClaim >= FCurrent + qsizetype(FSlots.size()))
        return -1;
    const qsizetype batch = FNextClaim++;
    TSlot &slot = FSlots[size_t(batch) % FSlots.size()];
    slot.Batch = batch;
    slot.Filled = false;
    return batch;
}

void TwzInputReader::HelperLoop()
{
    TwzInputOpener opener(FRoot);
    std::unique_lock lock(FLock);
    for (;;) {
        qsizetype batch = -1;
        FChanged.wait(lock, [&] {
            return FQuit || FStop.load(std::memory_order_relaxed) || (batch = ClaimLocked()) >= 0 ||
                   FNextClaim >= qsizetype(FBatches.size());
        });
        if (batch < 0)
            return;
        lock.unlock();
        Fill(batch, opener);
        lock.lock();
    }
}

void TwzInputReader::Fill(qsizetype Batch, TwzInputOpener &Opener)
{
    const TBatch &batch = FBatches[size_t(Batch)];
    TSlot &slot = FSlots[size_t(Batch) % FSlots.size()];
    slot.Reads.assign(size_t(batch.End - batch.Begin), TwzRead());
    qint64 used = 0;
    for (qsizetype i = batch.Begin; i < batch.End; ++i) {
        // Left unread: the caller stops as well, or has ended.
        if (FStop.load(std::memory_order_relaxed) || FQuit.load(std::memory_order_relaxed))
            break;
        ReadOne(FInputs[i], Opener, slot, used, slot.Reads[size_t(i - batch.Begin)]);
    }
    slot.Reads.back().LastOfBatch = true;
    {
        const std::lock_guard lock(FLock);
        slot.Filled = true;
    }
    FChanged.notify_all();
}

void TwzInputReader::ReadOne(const TwzPackInput &Input, TwzInputOpener &Opener, TSlot &Slot,
                             qint64 &Used, TwzRead &Read)
{
    using TwzState = TwzRead::TwzState;
    if (Input.Size > ReadLimit)
        return;
    const TwzInputOpener::TwzOpened opened = Opener.Open(Input.Path);
    const int in = opened.Handle;
    if (in < 0) {
        Read.Error = opened.Error;
        Read.State = TwzState::OpenFailed;
        return;
    }
    struct stat st;
    const bool regular = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    // No room, or no buffer at all where the walk found nothing to read.
    if (!regular || st.st_size > ReadLimit || Used + st.st_size > BatchBytes ||
        (st.st_size > 0 && !Slot.Buffer)) {
        ::close(in);
        Read.State = regular ? TwzState::NotRead : TwzState::NotRegular;
        return;
    }
    // A file that ends early has shrunk since it was opened; one that grew
    // is taken as it was then.
    Read.Size = st.st_size;
    char *bytes = Slot.Buffer.get() + Used;
    const auto [got, readError] = TwzReadFully(in, bytes, st.st_size);
    if (got < 0) {
        Read.Error = readError;
        Read.State = TwzState::ReadFailed;
    } else if (got < st.st_size) {
        Read.State = TwzState::Shrank;
    } else {
        struct stat after;
        Read.Changed = ::fstat(in, &after) == 0 &&
                       (after.st_size != st.st_size || after.st_mtim.tv_sec != st.st_mtim.tv_sec ||
                        after.st_mtim.tv_nsec != st.st_mtim.tv_nsec);
        Read.State = TwzState::Read;
        Read.Bytes = bytes;
        Used += st.st_size;
    }
    ::close(in);
}

const TwzInputReader::TwzRead &TwzInputReader::Take(qsizetype Index)
{
    std::unique_lock lock(FLock);
    if (Index >= FBatches[size_t(FCurrent)].End) {
        // The batch before is written: its buffer takes another.
        ++FCurrent;
        FChanged.notify_all();
    }
    TSlot &slot = FSlots[size_t(FCurrent) % FSlots.size()];
    while (!(slot.Batch == FCurrent && slot.Filled)) {
        // Read here what nobody reads yet, or wait for the helper.
        if (const qsizetype batch = ClaimLocked(); batch >= 0) {
            lock.unlock();
            Fill(batch, FOpener);
            lock.lock();
            continue;
        }
        FChanged.wait(lock);
    }
    return slot.Reads[size_t(Index - FBatches[size_t(FCurrent)].Begin)];
}
