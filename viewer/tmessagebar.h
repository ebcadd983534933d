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

    QString Text() const;
    TKind Kind() const { return FKind; }

private:
    QLabel *FIcon = nullptr;
    QLabel *FText = nullptr;
    QToolButton *FClose = nullptr;
    TKind FKind = TKind::Information;
};
