#pragma once

#include <QImage>
#include <QWidget>

// A picture centred in the widget, scaled down to fit and never up.
class TImageView : public QWidget
{
    Q_OBJECT

public:
    explicit TImageView(QWidget *Parent = nullptr);

    void SetImage(const QImage &Image);
    const QImage &Image() const { return FImage; }
    // Where the picture is drawn in widget coordinates.
    QRect ImageRect() const;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QImage FImage;
};
