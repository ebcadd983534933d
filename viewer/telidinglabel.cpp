/*
 * Eliding is decided by one test: the text's width in the current font against the width of the
 * contents rect. Painting, the shown text and the automatic tooltip all follow that test, so what
 * is painted and when the tooltip appears always agree.
 */
#include "telidinglabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

QSize TElidingLabel::minimumSizeHint() const
{
    // Any width will do: the text gives way, not the widgets beside it.
    return QSize(0, QLabel::minimumSizeHint().height());
}

bool TElidingLabel::Elided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QString TElidingLabel::ShownText() const
{
    return Elided() ? fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width())
                    : text();
}

void TElidingLabel::paintEvent(QPaintEvent *Event)
{
    // Text that fits is painted by QLabel itself, with its usual alignment and formatting.
    if (!Elided()) {
        QLabel::paintEvent(Event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

bool TElidingLabel::event(QEvent *Event)
{
    // The automatic tooltip applies only when none was set; a tooltip given with setToolTip is
    // left to QLabel.
    if (Event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(Event);
        if (Elided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // The event is handled in both cases, so a tooltip left from an earlier, longer text is
        // hidden once the text fits.
        return true;
    }
    return QLabel::event(Event);
}
