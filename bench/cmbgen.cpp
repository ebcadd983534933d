// Writes benchmark data: an archive of COUNT entries with sizes in
// [MIN, MAX] bytes, names spread over nested folders, and optionally the same
// files as a plain folder tree (for tar and cp to work on).
//
//   cmb-bench-gen [--tree] [--layout grouped|interleaved] [--no-data] [--utf8]
//                 OUTDIR COUNT MIN MAX
//
// OUTDIR/archive.cmb (CP932, CR LF, as Japanese Windows writes it) and
// OUTDIR/archive.bin; with --tree also OUTDIR/tree/... and OUTDIR/tree.list,
// the files' paths in entry order (for tar -T, so that tar meets the files in
// the archive's order); with --no-data the data file stays empty (enough for
// listing and opening an index); with --utf8 the same Japanese names are
// written in UTF-8. --layout spreads the entries over 500 folders, taking
// them in turn (interleaved) or filling one after another (grouped); without
// it about a hundred files share a folder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringEncoder>

#include <cstdio>
#include <random>

namespace {

enum class TLayout { Hundreds, Grouped, Interleaved };

constexpr qint64 LayoutFolders = 500;

QString EntryName(qint64 Index, qint64 Count, TLayout Layout)
{
    // Two levels deep: hundreds of files per folder by default, or one of
    // 500 folders (10 x 50).
    qint64 folder = Index / 100;
    qint64 width = 100;
    if (Layout != TLayout::Hundreds) {
        width = 50;
        folder = Layout == TLayout::Interleaved ? Index % LayoutFolders
                                                : Index * LayoutFolders / qMax<qint64>(Count, 1);
    }
    return QStringLiteral("フォルダ%1\\sub%2\\ファイル%3.dat")
        .arg(folder / width, 3, 10, QLatin1Char('0'))
        .arg(folder % width, 2, 10, QLatin1Char('0'))
        .arg(Index, 7, 10, QLatin1Char('0'));
}

bool WriteAll(QFile &File, const QByteArray &Bytes)
{
    return File.write(Bytes) == Bytes.size();
}

int Fail(const QString &Message)
{
    std::fprintf(stderr, "cmb-bench-gen: %s\n", qPrintable(Message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool tree = args.removeAll(QStringLiteral("--tree")) > 0;
    const bool noData = args.removeAll(QStringLiteral("--no-data")) > 0;
    const bool utf8 = args.removeAll(QStringLiteral("--utf8")) > 0;
    TLayout layout = TLayout::Hundreds;
    if (const qsizetype at = args.indexOf(QStringLiteral("--layout")); at >= 0) {
        const QString value = args.value(at + 1);
        if (value == QLatin1String("grouped"))
            layout = TLayout::Grouped;
        else if (value == QLatin1String("interleaved"))
            layout = TLayout::Interleaved;
        else
            return Fail(QStringLiteral("--layout takes grouped or interleaved"));
        args.remove(at, 2);
    }
    if (args.size() != 4)
        return Fail(QStringLiteral("usage: cmb-bench-gen [--tree] [--layout grouped|interleaved] "
                                   "[--no-data] [--utf8] OUTDIR COUNT MIN MAX"));
    const QString out = args[0];
    const qint64 count = args[1].toLongLong();
    const qint64 minSize = args[2].toLongLong();
    const qint64 maxSize = args[3].toLongLong();
    if (count < 0 || minSize < 0 || maxSize < minSize || maxSize > 0x7fffffff)
        return Fail(QStringLiteral("bad COUNT, MIN or MAX"));
    if (!QDir().mkpath(out))
        return Fail(QStringLiteral("cannot create %1").arg(out));

    QFile index(out + QStringLiteral("/archive.cmb"));
    QFile data(out + QStringLiteral("/archive.bin"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !data.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Fail(QStringLiteral("cannot write into %1").arg(out));

    QStringEncoder cp932(utf8 ? "UTF-8" : "windows-31j");
    std::mt19937_64 random(20261211);
    std::uniform_int_distribution<qint64> sizes(minSize, maxSize);
    QByteArray block(1 << 20, '\0');
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(random());

    QFile list(out + QStringLiteral("/tree.list"));
    if (tree && !list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Fail(QStringLiteral("cannot write into %1").arg(out));
    QSet<QString> folders;

    QByteArray text = "[BinaryCombineData]\r\narchive.bin\r\n\r\n";
    qint64 offset = 0;
    for (qint64 i = 0; i < count; ++i) {
        const QString name = EntryName(i, count, layout);
        const qint64 size = sizes(random);
        if (offset + size > 0x7fffffff)
            return Fail(QStringLiteral("the data file would pass 2 GiB"));
        text += '[' + QByteArray(cp932.encode(name)) + "]\r\n" + QByteArray::number(offset) +
                "\r\n" + QByteArray::number(size) + "\r\n\r\n";
        if (text.size() > (8 << 20)) {
            if (!WriteAll(index, text))
                return Fail(index.errorString());
            text.clear();
        }
        if (noData)
            continue;

        // Content: a slice of the random block, shifted per entry.
        QFile file;
        if (tree) {
            QString relative = name;
            relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (!WriteAll(list, "./" + relative.toUtf8() + '\n'))
                return Fail(list.errorString());
            const QString path = out + QStringLiteral("/tree/") + relative;
            const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
            if (!folders.contains(folder)) {
                if (!QDir().mkpath(folder))
                    return Fail(QStringLiteral("cannot create %1").arg(folder));
                folders.insert(folder);
            }
            file.setFileName(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return Fail(file.errorString());
        }
        qint64 left = size;
        qint64 start = i % 4096;
        while (left > 0) {
            const qint64 n = qMin<qint64>(left, block.size() - start);
            const QByteArrayView piece(block.constData() + start, n);
            if (data.write(piece.data(), n) != n || (tree && file.write(piece.data(), n) != n))
                return Fail(QStringLiteral("write error"));
            left -= n;
            start = 0;
        }
        offset += size;
    }
    if (!WriteAll(index, text))
        return Fail(index.errorString());
    return 0;
}
