#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;

// A bar above the list that tells what is wrong with what is shown: an
// icon, the text and a button that closes it. Hidden while it has nothing
// to say; the window goes on working either way.
class TMessageBar : public QFrame
{
    Q_OBJECT

public:
    enum class TKind { Information, Warning };

    explicit TMessageBar(QWidget *Parent = nullptr);

    // Shows Text; an empty text hides the bar.
    void ShowMessage(TKind Kind, const QString &Text);
    void Clear() { ShowMessage(TKind::Information, QString()); }

    QString Text() const { return FFullText; }
    TKind Kind() const { return FKind; }

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    // One line whatever the window's width, so that the bar never takes the
    // list's room: cut in the middle where it does not fit, whole in the
    // tooltip.
    void FitText();

    QLabel *FIcon = nullptr;
    QLabel *FText = nullptr;
    QToolButton *FClose = nullptr;
    QString FFullText;
    TKind FKind = TKind::Information;
};
