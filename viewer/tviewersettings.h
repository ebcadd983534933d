#pragma once

#include "tlanguage.h"
#include "twzlinedecoder.h"
#include "twzsystemerror.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantHash>

#include <memory>

// The window's choices kept between runs, under the desktop's config folder
// (cmbViewer/cmbViewer.conf). A missing or unreadable file, or a value of
// the wrong kind, reads as the default: settings never stop the program.
// Only a regular file (or none yet) is read and written: anything else at
// that place (a FIFO, a link to a device) is left alone, and the choices of
// this run are kept in memory only.
class TViewerSettings
{
public:
    static constexpr int MaxRecentFiles = 8;

    TViewerSettings();
    ~TViewerSettings();
    TViewerSettings(const TViewerSettings &) = delete;
    TViewerSettings &operator=(const TViewerSettings &) = delete;

    // Where the settings live: $XDG_CONFIG_HOME (else ~/.config)
    // /cmbViewer/cmbViewer.conf. Tests point XDG_CONFIG_HOME elsewhere.
    static QString FileName();

    // Why the settings file is left alone, for the user, in the language of
    // the moment; empty when it is used.
    QString Problem() const;

    QByteArray Geometry() const;
    void SetGeometry(const QByteArray &Geometry);

    bool Details() const;
    void SetDetails(bool On);

    // The entries as a tree of folders; the flat list until chosen.
    bool FolderTree() const;
    void SetFolderTree(bool On);

    bool FilterShown() const;
    QString FilterText() const;
    void SetFilter(bool Shown, const QString &Text);

    // The preview pane beside the list, and the splitter's state while shown.
    bool Preview() const;
    void SetPreview(bool On);
    QByteArray PreviewSplitter() const;
    void SetPreviewSplitter(const QByteArray &State);

    // How index names are decoded; Auto unless chosen otherwise.
    TwzEncoding IndexEncoding() const;
    void SetIndexEncoding(TwzEncoding Encoding);

    // The language chosen in the menu; Automatic follows the desktop.
    TLanguage::TChoice Language() const;
    void SetLanguage(TLanguage::TChoice Choice);

    // The folder last written to; empty when none or gone.
    QString WriteOutFolder() const;
    void SetWriteOutFolder(const QString &Folder);

    // The indexes opened last, newest first, at most MaxRecentFiles.
    QStringList RecentFiles() const;
    void AddRecentFile(const QString &FileName);

private:
    // Why the file is left alone, as facts, so that Problem() can say it in
    // another language later: the system's error, else the file's kind.
    struct TUnusable
    {
        bool Is = false;
        TwzSystemError Error;
        unsigned Mode = 0;
    };
    static TUnusable Unusable(const QString &Path);

    bool Flag(const QString &Key) const;
    QVariant Value(const QString &Key) const;
    void SetValue(const QString &Key, const QVariant &Value);
    void Remove(const QString &Key);

    // Null while the file is left alone; FMemory holds the values then.
    std::unique_ptr<QSettings> FStore;
    QVariantHash FMemory;
    QString FPath;
    TUnusable FUnusable;
};
