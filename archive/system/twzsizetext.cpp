/*
 * Formats byte counts three ways: scaled binary units with one decimal, a locale-grouped exact
 * count, or the largest of MiB and KiB that divides the count evenly.
 */
#include "twzsizetext.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

QString BytesText()
{
    return QCoreApplication::translate("TwzSizeText", "%1 bytes");
}

} // namespace

QString TwzSizeText::Of(qint64 Bytes)
{
    if (Bytes < 1024)
        return BytesText().arg(Bytes);
    static const char *const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = double(Bytes) / 1024;
    int unit = 0;
    // A value that would be shown as "1024.0" goes up a unit.
    while (value >= 1023.95 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

QString TwzSizeText::Bytes(qint64 Count)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions({});
    return BytesText().arg(locale.toString(Count));
}

QString TwzSizeText::Exact(qint64 Count)
{
    if (Count >= (1 << 20) && Count % (1 << 20) == 0)
        return QStringLiteral("%1 MiB").arg(Count >> 20);
    if (Count >= (1 << 10) && Count % (1 << 10) == 0)
        return QStringLiteral("%1 KiB").arg(Count >> 10);
    return Bytes(Count);
}
