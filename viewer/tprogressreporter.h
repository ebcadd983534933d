#pragma once

#include <QtGlobal>

class QString;
class QWidget;

// Feedback for long work on the window's thread: how far it has got, and
// whether the user asked to stop. Report is called often (after every item
// and while a large item is copied); an implementation keeps that cheap and
// keeps the window responsive at its own pace.
class TProgressReporter
{
public:
    virtual ~TProgressReporter() = default;

    // Items finished and bytes copied so far. False once the user has asked
    // to stop.
    virtual bool Report(qint64 ItemsDone, qint64 BytesDone) = 0;

    // The bytes the work copies in all, when known: the display then moves
    // with the bytes as well as the items, so that one large item moves it.
    // -1: the work copies none, and no bytes are shown.
    virtual void SetByteCount(qint64 Bytes) { Q_UNUSED(Bytes); }
    // The items in all, once known to work that first finds them (made
    // with -1: the display counts the items found, with no end shown).
    virtual void SetItemCount(qint64 Items) { Q_UNUSED(Items); }
    // The item being worked on, shown beside the counts.
    virtual void SetCurrentItem(const QString &Name) { Q_UNUSED(Name); }
    // What the work is, shown in place of the counts: for work that has
    // nothing to count.
    virtual void SetLabel(const QString &Text) { Q_UNUSED(Text); }

    // The window that messages shown meanwhile belong to: the progress
    // display while it is on screen, otherwise null (the caller's window).
    virtual QWidget *MessageOwner() const = 0;
};
