#pragma once

// A listing's sink for tests and fuzzers of the walk in parts: each part's
// entries as text, handed in the order of the index.

#include "twzindexreader.h"
#include "twzpartedwalk.h"

#include <QByteArray>
#include <QList>

#include <algorithm>

namespace CmbPartRecorder {

// Marks, in a description, a name wrongly said to be plain.
inline constexpr char WronglyPlain[] = "|plain, with a control character|";

// One entry as a line. A name said to be plain goes to a terminal as it is:
// it must hold no control character. Which names are said to be plain
// depends on where the windows fall, so only a wrong one shows.
inline QByteArray Describe(const TwzEntryView &Entry)
{
    const bool wrong =
        Entry.NameIsPlain && std::any_of(Entry.NameUtf8.begin(), Entry.NameUtf8.end(), [](char C) {
            return static_cast<unsigned char>(C) < 0x20 || C == 0x7F;
        });
    return Entry.NameUtf8.toByteArray() + (wrong ? WronglyPlain : "|") +
           QByteArray::number(Entry.Offset) + '|' + QByteArray::number(Entry.Size) + '\n';
}

// Each part's entries, kept until the part is handed.
class TRecorder : public TwzPartedWalk::TwzSink
{
public:
    explicit TRecorder(QByteArray &Handed) : FHanded(Handed) {}
    void Visit(const TwzEntryView &Entry) override { FPart += Describe(Entry); }
    void Close(bool Keep) override
    {
        FHeld.append(Keep ? FPart : QByteArray());
        FPart.clear();
    }
    bool Hand() override
    {
        FHanded += FHeld.takeFirst();
        return true;
    }
    void Drop() override
    {
        FPart.clear();
        FHeld.clear();
    }

private:
    QByteArray &FHanded;
    QByteArray FPart;
    QList<QByteArray> FHeld;
};

} // namespace CmbPartRecorder
