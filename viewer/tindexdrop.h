#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

// What of a drop onto the window is an index to open.
class TIndexDrop
{
public:
    // The local files and folders dropped, in order; others are left out.
    static QStringList LocalFiles(const QMimeData *Data);

    // The first local index among the dropped URLs: a .cmb file, or a file
    // whose content starts like one. Empty when there is none.
    static QString IndexFile(const QMimeData *Data);

    // True when the file starts as an index does: a section line among its
    // first lines. Lets an index be dropped whatever its name.
    static bool LooksLikeIndex(const QString &FileName);
};
