/*
 * Shows read-only lines kept as one string plus the offset where each line starts, and paints only
 * the lines in view. The vertical scroll bar counts lines, so its value is the first line drawn;
 * the horizontal one counts pixels. SetLines resets both and UpdateScrollBars sizes them.
 * paintEvent widens the horizontal range whenever it measures a line wider than any seen before.
 */
#include "tlinesview.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

TLinesView::TLinesView(QWidget *Parent) : QAbstractScrollArea(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void TLinesView::SetLines(const QString &Text, const QList<qsizetype> &Starts, int Longest)
{
    FText = Text;
    FStarts = Starts;
    FLongest = Longest;
    FWidest = 0;
    // A new text opens at its first line and left edge.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

QString TLinesView::Line(qsizetype Index) const
{
    const qsizetype start = FStarts.at(Index);
    // The last line runs to the end of the text, and trailing "\r" and "\n" are then dropped, so
    // "ab\r\n" shows as "ab".
    const qsizetype end = Index + 1 < FStarts.size() ? FStarts.at(Index + 1) : FText.size();
    QStringView line = QStringView(FText).sliced(start, end - start);
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line.toString();
}

void TLinesView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    const qsizetype first = verticalScrollBar()->value();
    // Example: a 100-pixel viewport with 16-pixel lines draws up to 100 / 16 + 2 = 8 lines, which
    // covers the partly shown line at the bottom.
    const qsizetype visible = viewport()->height() / lineHeight + 2;
    const int x = 4 - horizontalScrollBar()->value();
    int y = metrics.ascent();
    int widest = FWidest;
    for (qsizetype i = first; i < FStarts.size() && i < first + visible; ++i) {
        const QString line = Line(i);
        painter.drawText(x, y, line);
        widest = qMax(widest, metrics.horizontalAdvance(line));
        y += lineHeight;
    }
    // Only a wider line changes the range, so scrolling back over lines already measured does not
    // reset the scroll bars on every paint.
    if (widest > FWidest) {
        FWidest = widest;
        UpdateScrollBars();
    }
}

void TLinesView::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollBars();
}

void TLinesView::changeEvent(QEvent *Event)
{
    QAbstractScrollArea::changeEvent(Event);
    if (Event->type() == QEvent::FontChange)
        UpdateScrollBars();
}

void TLinesView::UpdateScrollBars()
{
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = qMax(1, metrics.lineSpacing());
    const int page = qMax(1, viewport()->height() / lineHeight);
    QScrollBar *vertical = verticalScrollBar();
    // Example: 100 lines with a 20-line page give a range of 0 to 80, so the last page ends on the
    // last line.
    vertical->setRange(0, qMax<qsizetype>(0, FStarts.size() - page));
    vertical->setPageStep(page);
    vertical->setSingleStep(1);
    // Lines are measured only when drawn; until the widest is seen, the
    // longest one in characters, at an average width, stands for it.
    const int width = qMax(FWidest, FLongest * metrics.averageCharWidth()) + 8;
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, qMax(0, width - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(metrics.averageCharWidth() * 4);
}
