#pragma once

#include <QCoreApplication>
#include <QString>

#include <stdexcept>

// Errors that the archive lets pass to its caller. what() is UTF-8 and holds
// the text the user is shown, in the language of the running program; the
// file concerned and the system's reason travel beside it, so no caller has
// to reopen a file to learn why, nor to take them out of the text.
class TwzError : public std::runtime_error
{
public:
    explicit TwzError(const QString &Message, const QString &FileName = QString(),
                      const QString &Reason = QString())
        : std::runtime_error(Message.toStdString()), FFileName(FileName), FReason(Reason)
    {
    }
    QString Message() const { return QString::fromUtf8(what()); }
    // The file the error is about; empty when it concerns none.
    QString FileName() const { return FFileName; }
    // The system's reason ("Permission denied"); empty when there is none.
    QString Reason() const { return FReason; }
    // Set by a caller that knows the file when the thrower did not.
    void SetFileName(const QString &FileName) { FFileName = FileName; }

private:
    QString FFileName;
    QString FReason;

protected:
    // The core's messages, in the language the program speaks.
    static QString Tr(const char *English)
    {
        return QCoreApplication::translate("TwzError", English);
    }
};

// A number line of an index that is not a 32-bit integer. A long line is
// quoted by its first QuotedCharacters characters and "…".
class TwzConvertError : public TwzError
{
public:
    static constexpr qsizetype QuotedCharacters = 200;

    explicit TwzConvertError(const QString &TrimmedLine, const QString &FileName = QString())
        : TwzError(
              Tr(QT_TRANSLATE_NOOP("TwzError", "'%1' is not an integer")).arg(Quote(TrimmedLine)),
              FileName)
    {
    }

    // The line cut to QuotedCharacters characters (a surrogate pair is one).
    static QString Quote(const QString &Line)
    {
        qsizetype units = 0;
        for (qsizetype characters = 0; units < Line.size(); ++characters) {
            if (characters == QuotedCharacters)
                return Line.first(units) + QStringLiteral("…");
            units += Line[units].isHighSurrogate() && units + 1 < Line.size() &&
                             Line[units + 1].isLowSurrogate()
                         ? 2
                         : 1;
        }
        return Line;
    }
};

// A file that exists but cannot be opened for reading.
class TwzFileOpenError : public TwzError
{
public:
    explicit TwzFileOpenError(const QString &FileName, const QString &Reason = QString())
        : TwzError(Tr(QT_TRANSLATE_NOOP("TwzError", "Cannot open file %1")).arg(FileName), FileName,
                   Reason)
    {
    }
};

// A file with no section line at all (empty, binary, a data file opened by
// mistake): not an index. The command-line tool says EnglishText instead.
class TwzNotAnIndexError : public TwzError
{
public:
    static constexpr const char *EnglishText = "not a cmb index";

    explicit TwzNotAnIndexError(const QString &FileName)
        : TwzError(Tr(QT_TRANSLATE_NOOP("TwzError", "%1 is not a cmb index")).arg(FileName),
                   FileName)
    {
    }
};

// A folder that cannot be opened: missing, not a folder, not searchable.
class TwzFolderOpenError : public TwzError
{
public:
    explicit TwzFolderOpenError(const QString &FolderName, const QString &Reason = QString())
        : TwzError(Tr(QT_TRANSLATE_NOOP("TwzError", "Cannot open folder %1")).arg(FolderName),
                   FolderName, Reason)
    {
    }
};

// A file that cannot be created for writing.
class TwzFileCreateError : public TwzError
{
public:
    explicit TwzFileCreateError(const QString &FileName, const QString &Reason = QString())
        : TwzError(Tr(QT_TRANSLATE_NOOP("TwzError", "Cannot create file %1")).arg(FileName),
                   FileName, Reason)
    {
    }
};

// The output stream refused bytes. Reason carries the device's own error text.
class TwzStreamWriteError : public TwzError
{
public:
    explicit TwzStreamWriteError(const QString &Reason = QString())
        : TwzError(Tr(QT_TRANSLATE_NOOP("TwzError", "Error writing to the stream")), QString(),
                   Reason)
    {
    }
};

// Memory ran out while reading an index: a clear error instead of an abort.
// The command-line tool says EnglishText instead.
class TwzOutOfMemoryError : public TwzError
{
public:
    static constexpr const char *EnglishText = "out of memory";

    explicit TwzOutOfMemoryError(const QString &FileName = QString())
        : TwzError(Tr(QT_TRANSLATE_NOOP("TwzError", "Out of memory")), FileName)
    {
    }
};
