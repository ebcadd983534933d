#pragma once

#include "twzsystemerror.h"

#include <QtGlobal>

#include <functional>
#include <memory>

// Appends whole files to the data file being written, in bounded memory:
// small files are gathered in one buffer and written together, large ones
// are copied inside the kernel (copy_file_range) where the file systems
// allow, in chunks, so that a stop is noticed soon.
class TwzDataAppender
{
public:
    enum class TwzStatus {
        Appended,
        Changed,    // the file ended before Size bytes: it changed since it was found
        ReadError,  // Error tells why
        WriteError, // the data file refused bytes; Error tells why
        Stopped,    // Continue said no
    };
    struct TwzAppendResult
    {
        TwzStatus Status = TwzStatus::Appended;
        TwzSystemError Error; // for ReadError and WriteError
    };

    // Files up to this size go through the buffer.
    static constexpr qint64 BufferedLimit = 128 << 10;
    static constexpr qint64 BufferSize = 1 << 20;
    static constexpr qint64 KernelChunk = 8 << 20;

    // Out: the data file, open for writing and positioned at Start, its
    // end (0 for a new file); not owned. A failed append cuts the file back
    // to where it was, never below Start.
    explicit TwzDataAppender(int Out, qint64 Start = 0);
    ~TwzDataAppender();
    TwzDataAppender(const TwzDataAppender &) = delete;
    TwzDataAppender &operator=(const TwzDataAppender &) = delete;

    // Called between chunks of a large file with the bytes copied so far;
    // false stops the copy.
    using TwzContinue = std::function<bool(qint64 BytesDone)>;

    // Appends the first Size bytes of In, read from its current position.
    // On anything but Appended, the data file is as it was before the call.
    TwzAppendResult Append(int In, qint64 Size, const TwzContinue &Continue = {});
    // Appends Size bytes read already, after what is buffered, in one
    // write: none or the error (the data file is then as it was before).
    TwzSystemError Write(const char *Data, qint64 Size);
    // Writes what is buffered: none or the error.
    TwzSystemError Flush();
    // Where the data file ends: Start and the bytes appended so far,
    // buffered ones included.
    qint64 Size() const { return FWritten + FUsed; }

    // Off: no copy_file_range, as on systems without it.
    void SetKernelCopy(bool Use) { FKernelCopy = Use; }

private:
    TwzAppendResult CopyLarge(int In, qint64 Size, const TwzContinue &Continue);
    // Back to Length bytes after a failed large copy.
    void CutBack(qint64 Length);

    int FOut;
    std::unique_ptr<char[]> FBuffer;
    qint64 FUsed = 0;    // bytes in the buffer
    qint64 FWritten = 0; // bytes in the file
    bool FKernelCopy = true;
};
