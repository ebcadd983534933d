#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QStringEncoder>

#include <memory>

// Standard output as a sequential device with one large buffer, so that
// listing a million names costs a few hundred writes, not a million. It
// never seeks, so it also serves pipes and terminals.
class TStdoutWriter : public QIODevice
{
    Q_OBJECT

public:
    static constexpr qsizetype BufferSize = 1 << 20;

    // Holding: nothing is written before Flush(); the buffer grows to hold
    // everything, for output made ahead of its turn.
    enum class TMode { Streaming, Holding };

    explicit TStdoutWriter(int Handle = 1, TMode Mode = TMode::Streaming);
    ~TStdoutWriter() override;

    // Buffered; a failure shows in Flush() and Failed().
    void Append(QByteArrayView Bytes);
    void Append(char Byte);
    // Text as UTF-8, encoded straight into the buffer.
    void AppendUtf8(QStringView Text);
    // A name for the terminal: control characters escaped (see TSafeText).
    void AppendEscaped(QByteArrayView Utf8);
    // Writes out what is buffered. False once a write has failed.
    bool Flush();
    // Forgets what is buffered.
    void Discard() { FUsed = 0; }
    bool Failed() const { return FFailed; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *Data, qint64 Size) override;

private:
    bool WriteOut(const char *Data, qint64 Size);
    // Makes room for Size more bytes: writes out what is buffered, or, when
    // holding, grows the buffer.
    void MakeRoom(qsizetype Size);

    int FHandle;
    const bool FHolding;
    // A plain buffer: a million short appends cost no container calls.
    std::unique_ptr<char[]> FBuffer;
    qsizetype FCapacity = BufferSize;
    qsizetype FUsed = 0;
    QStringEncoder FUtf8{QStringEncoder::Utf8};
    bool FFailed = false;
    QByteArray FScratch; // reused for the names that need escaping
};
