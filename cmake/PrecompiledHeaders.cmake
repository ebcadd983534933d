# Precompiled headers for a faster first build: most of a file's compile time
# here is parsing Qt's and the standard library's headers, again for every
# file. Only the release build uses them (the scripts that build a program to
# run); the development build goes without, so that a file that forgets an
# include of its own fails there, and ccache keeps working.
option(CMBVIEWER_PRECOMPILE_HEADERS "Precompile the common Qt and C++ headers" OFF)

function(cmbviewer_precompile_headers target)
    if(NOT CMBVIEWER_PRECOMPILE_HEADERS)
        return()
    endif()
    set(core_headers
        <algorithm> <atomic> <functional> <memory> <string> <vector>
        <QByteArray> <QByteArrayView> <QCoreApplication> <QFile> <QFileInfo>
        <QHash> <QList> <QString> <QStringList>)
    if(ARGN STREQUAL "WIDGETS")
        target_precompile_headers(${target} PRIVATE ${core_headers}
            <QtWidgets/QApplication> <QtWidgets/QMainWindow> <QtWidgets/QMessageBox>
            <QtWidgets/QTreeView> <QtWidgets/QHeaderView> <QtWidgets/QMenu>
            <QtWidgets/QLabel> <QtWidgets/QStatusBar> <QtWidgets/QStyle>
            <QtCore/QAbstractItemModel> <QtCore/QTimer> <QtCore/QLocale>
            <QtCore/QDir> <QtCore/QUrl> <QtCore/QMimeData> <QtGui/QPainter>
            <QtGui/QImage>)
    elseif(ARGN STREQUAL "CLI")
        target_precompile_headers(${target} PRIVATE ${core_headers} <QCommandLineParser>)
    else()
        target_precompile_headers(${target} PRIVATE ${core_headers})
    endif()
endfunction()
