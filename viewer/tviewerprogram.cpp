#include "tviewerprogram.h"

#include "tfrmmain.h"
#include "tqtdesktopseam.h"
#include "ttempcopies.h"
#include "twzapplication.h"
#include "twzstopsignals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QUrl>

#include <cstdio>

TViewerProgram::TViewerProgram(TDesktopSeam &Seam) : FSeam(Seam) {}

TViewerProgram::~TViewerProgram() = default;

bool TViewerProgram::ParseArguments(const QStringList &Arguments)
{
    QCommandLineParser Parser;
    Parser.setApplicationDescription(QStringLiteral("Viewer and extractor for .cmb archives."));
    Parser.addPositionalArgument(QStringLiteral("INDEX"),
                                 QStringLiteral("The .cmb index file to open at start."),
                                 QStringLiteral("[INDEX]"));
    const QCommandLineOption Help = Parser.addHelpOption();
    const QCommandLineOption Version = Parser.addVersionOption();

    QString Error;
    if (!Parser.parse(Arguments))
        Error = Parser.errorText();
    else if (Parser.positionalArguments().size() > 1)
        Error = QStringLiteral("only one index file can be opened");
    if (!Error.isEmpty()) {
        std::fprintf(stderr, "cmbviewer: %s\n%s", qPrintable(Error), qPrintable(Parser.helpText()));
        FExitCode = 2;
        return false;
    }
    if (Parser.isSet(Help)) {
        std::fputs(qPrintable(Parser.helpText()), stdout);
        FExitCode = 0;
        return false;
    }
    if (Parser.isSet(Version)) {
        std::printf("cmbviewer %s\n", qPrintable(TwzApplication::Version()));
        FExitCode = 0;
        return false;
    }
    // A file manager may hand over a file:// URL; the file is what it names.
    QString Index = Parser.positionalArguments().value(0);
    if (Index.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        QUrl Url(Index);
        // "localhost" is this machine; any other host is not a file here.
        if (Url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            Url.setHost(QString());
        if (!Url.isValid() || !Url.isLocalFile() || !Url.host().isEmpty()) {
            std::fprintf(stderr, "cmbviewer: not a local file: %s\n", qPrintable(Index));
            FExitCode = 2;
            return false;
        }
        Index = Url.toLocalFile();
    }
    // Absolute, so that the caption names the file wherever it was started from.
    FIndexFile = Index.isEmpty() ? QString() : QFileInfo(Index).absoluteFilePath();
    return true;
}

TfrmMain *TViewerProgram::Start()
{
    try {
        FMainWindow = std::make_unique<TfrmMain>(FSeam);
    } catch (const std::exception &Error) {
        FSeam.ShowError(nullptr, TwzApplication::ErrorDisplayText(Error));
        return nullptr;
    }
    WatchStopSignals();
    // Private folders left by runs that were killed; away from the window's
    // thread, as a folder may hold large copies.
    QThreadPool::globalInstance()->start(
        [Parent = QDir::tempPath()] { TTempCopies::RemoveStale(Parent); });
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
                     [Window = FMainWindow.get()] {
                         TwzStopSignals::Drain();
                         Window->close();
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
    TQtDesktopSeam Seam;
    TViewerProgram Program(Seam);
    if (!DisplayAvailable()) {
        // --help, --version and usage errors still work without a display.
        QCoreApplication Application(Argc, Argv);
        QCoreApplication::setApplicationName(QStringLiteral("cmbviewer"));
        if (!Program.ParseArguments(QCoreApplication::arguments()))
            return Program.ExitCode();
        std::fputs("cmbviewer: no display to open the window on "
                   "(neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 1;
    }
    QApplication Application(Argc, Argv);
    TwzApplication::Initialise(Application);
    if (!Program.ParseArguments(QApplication::arguments()))
        return Program.ExitCode();
    try {
        if (Program.Start())
            QApplication::exec();
    } catch (const std::exception &Error) {
        Seam.ShowError(nullptr, TwzApplication::ErrorDisplayText(Error));
    }
    Program.Finish();
    return 0;
}

void TViewerProgram::Finish()
{
    FStopNotifier.reset();
    FMainWindow.reset();
}
