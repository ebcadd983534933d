#pragma once

#include <QString>

class TwzCMB;

// What is wrong with a freshly opened archive as a whole, said once in the
// message bar above the list rather than once per entry later. The first of
// these that applies is the one said: the later ones cannot be known or do
// not matter while an earlier one holds.
struct TArchiveNotice
{
    enum class TProblem {
        None,
        NotAnIndex,       // nothing in the file reads as an index
        NoDataFile,       // it has entries but names no data file
        DataFileMissing,  // the data file is not there
        DataFileUnusable, // it is there but cannot be read (Reason says why)
        EntriesOutside,   // this many entries do not lie inside the data file
    };

    TProblem Problem = TProblem::None;
    QString Text; // the sentence for the bar; empty when there is nothing to say

    // Looks at Archive, loaded from IndexFileName, and at its data file now.
    // The data file is opened (never waited on) but not read.
    static TArchiveNotice Of(const TwzCMB &Archive, const QString &IndexFileName);
};
