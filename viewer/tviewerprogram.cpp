#include "tviewerprogram.h"

#include "tfrmmain.h"
#include "tqtdesktopseam.h"
#include "ttempcopies.h"
#include "twzapplication.h"
#include "twzstopsignals.h"
#include "twztranslations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QUrl>

#include <cstdio>

// Its messages in the language of the window.
static QString Tr(const char *English)
{
    return QCoreApplication::translate("TViewerProgram", English);
}

TViewerProgram::TViewerProgram(TDesktopSeam &Seam) : FSeam(Seam) {}

TViewerProgram::~TViewerProgram() = default;

bool TViewerProgram::ParseArguments(const QStringList &Arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Tr(QT_TRANSLATE_NOOP("TViewerProgram", "Viewer and extractor for .cmb archives.")));
    parser.addPositionalArgument(
        QStringLiteral("INDEX"),
        Tr(QT_TRANSLATE_NOOP("TViewerProgram", "The .cmb index file to open at start.")),
        QStringLiteral("[INDEX]"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    QString error;
    if (!parser.parse(Arguments))
        error = parser.errorText();
    else if (parser.positionalArguments().size() > 1)
        error = Tr(QT_TRANSLATE_NOOP("TViewerProgram", "only one index file can be opened"));
    if (!error.isEmpty()) {
        std::fputs(qPrintable(QStringLiteral("cmbviewer: %1\n%2").arg(error, parser.helpText())),
                   stderr);
        FExitCode = 2;
        return false;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        FExitCode = 0;
        return false;
    }
    if (parser.isSet(version)) {
        std::printf("cmbviewer %s\n", qPrintable(TwzApplication::Version()));
        FExitCode = 0;
        return false;
    }
    // A file manager may hand over a file:// URL; the file is what it names.
    QString index = parser.positionalArguments().value(0);
    if (index.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        QUrl url(index);
        // "localhost" is this machine; any other host is not a file here.
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) {
            std::fputs(
                qPrintable(QStringLiteral("cmbviewer: %1\n")
                               .arg(Tr(QT_TRANSLATE_NOOP("TViewerProgram", "not a local file: %1"))
                                        .arg(index))),
                stderr);
            FExitCode = 2;
            return false;
        }
        index = url.toLocalFile();
    }
    // Absolute, so that the caption names the file wherever it was started from.
    FIndexFile = index.isEmpty() ? QString() : QFileInfo(index).absoluteFilePath();
    return true;
}

TfrmMain *TViewerProgram::Start()
{
    try {
        FMainWindow = std::make_unique<TfrmMain>(FSeam);
    } catch (const std::exception &error) {
        FSeam.ShowError(nullptr, TwzApplication::ErrorDisplayText(error));
        return nullptr;
    }
    WatchStopSignals();
    // Private folders left by runs that were killed; away from the window's
    // thread, as a folder may hold large copies.
    QThreadPool::globalInstance()->start(
        [parent = QDir::tempPath()] { TTempCopies::RemoveStale(parent); });
    FMainWindow->show();
    if (!FIndexFile.isEmpty())
        FMainWindow->OpenIndexFileWhenShown(FIndexFile);
    return FMainWindow.get();
}

void TViewerProgram::WatchStopSignals()
{
    // SIGINT and SIGTERM close the window as Ctrl+W does: work in progress
    // stops at a safe point and the private temporary folder goes with it.
    // The handler only writes to a pipe; the closing happens here, in the
    // event loop.
    TwzStopSignals::Install();
    if (TwzStopSignals::Handle() < 0)
        return;
    FStopNotifier =
        std::make_unique<QSocketNotifier>(TwzStopSignals::Handle(), QSocketNotifier::Read);
    QObject::connect(FStopNotifier.get(), &QSocketNotifier::activated, FMainWindow.get(),
                     [window = FMainWindow.get()] {
                         TwzStopSignals::Drain();
                         window->close();
                     });
}

// Qt aborts with a terse message when it cannot reach a display; say it
// plainly instead, before trying.
static bool DisplayAvailable()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int TViewerProgram::Run(int &Argc, char **Argv)
{
    TQtDesktopSeam seam;
    TViewerProgram program(seam);
    if (!DisplayAvailable()) {
        // --help, --version and usage errors still work without a display.
        QCoreApplication application(Argc, Argv);
        QCoreApplication::setApplicationName(QStringLiteral("cmbviewer"));
        TwzTranslations::Use(TwzTranslations::FromSystem(), {QStringLiteral("cmbviewer")});
        if (!program.ParseArguments(QCoreApplication::arguments()))
            return program.ExitCode();
        std::fputs(qPrintable(QStringLiteral("cmbviewer: %1\n")
                                  .arg(Tr(QT_TRANSLATE_NOOP(
                                      "TViewerProgram",
                                      "no display to open the window on (neither DISPLAY "
                                      "nor WAYLAND_DISPLAY is set)")))),
                   stderr);
        return 1;
    }
    QApplication application(Argc, Argv);
    TwzApplication::Initialise(application);
    if (!program.ParseArguments(QApplication::arguments()))
        return program.ExitCode();
    try {
        if (program.Start())
            QApplication::exec();
    } catch (const std::exception &error) {
        seam.ShowError(nullptr, TwzApplication::ErrorDisplayText(error));
    }
    program.Finish();
    return 0;
}

void TViewerProgram::Finish()
{
    FStopNotifier.reset();
    FMainWindow.reset();
}
