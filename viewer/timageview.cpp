/*
 * Draws one picture centred in the widget, shrunk to fit with its aspect ratio kept and never
 * enlarged: SetImage stores it and asks for a repaint, and paintEvent draws it into the rectangle
 * ImageRect computes.
 */
#include "timageview.h"

#include <QPainter>

TImageView::TImageView(QWidget *Parent) : QWidget(Parent)
{
    setMinimumSize(16, 16);
}

void TImageView::SetImage(const QImage &Image)
{
    FImage = Image;
    update();
}

QRect TImageView::ImageRect() const
{
    if (FImage.isNull())
        return QRect();
    // The picture comes in device pixels; it fits the widget in logical ones.
    const qreal ratio = devicePixelRatioF();
    QSizeF shown = QSizeF(FImage.size()) / ratio;
    // Example: an 800x600 picture at ratio 2 shows as 400x300; in a 200x200 widget it is scaled to
    // 200x150 and placed at (0, 25).
    if (shown.width() > width() || shown.height() > height())
        shown = shown.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QSize whole = shown.toSize();
    return QRect(QPoint((width() - whole.width()) / 2, (height() - whole.height()) / 2), whole);
}

void TImageView::paintEvent(QPaintEvent *)
{
    if (FImage.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(ImageRect(), FImage);
}
