#pragma once

#include <QLabel>

// A one-line label that shows a text too long for its width with "…" in
// the middle, so that both the start of an entry's name and its extension
// stay visible; the whole text is its tooltip then. text() is the whole text.
class TElidingLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;
    // The text as painted now.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    bool Elided() const;
};
