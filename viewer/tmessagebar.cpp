/*
 * A one-line notice bar made of an icon, the text and a close button. ShowMessage records the kind
 * and the full text, picks the icon, tints the background toward the kind's colour and shows the
 * bar only for a non-empty text. FitText then elides the text to the label's width, and
 * resizeEvent repeats this whenever the width changes. The close button calls Clear, which hides
 * the bar.
 */
#include "tmessagebar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

TMessageBar::TMessageBar(QWidget *Parent) : QFrame(Parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // One line above the list: the list, not the bar, takes a taller window.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    FIcon = new QLabel(this);
    FIcon->setObjectName(QStringLiteral("lblMessageIcon"));
    FText = new QLabel(this);
    FText->setObjectName(QStringLiteral("lblMessage"));
    FText->setTextFormat(Qt::PlainText);
    // Its width is what the window leaves; the text fits itself to it.
    FText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("btnCloseMessage"));
    FClose->setAutoRaise(true);
    FClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    FClose->setToolTip(QCoreApplication::translate("TMessageBar", "Close"));
    FClose->setFocusPolicy(Qt::NoFocus);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 4, 4);
    layout->addWidget(FIcon, 0, Qt::AlignVCenter);
    layout->addWidget(FText, 1);
    layout->addWidget(FClose, 0, Qt::AlignVCenter);

    connect(FClose, &QToolButton::clicked, this, &TMessageBar::Clear);
    // Starts hidden, and the first non-empty ShowMessage shows it.
    hide();
}

void TMessageBar::ShowMessage(TKind Kind, const QString &Text)
{
    FKind = Kind;
    FFullText = Text;
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
    const QStyle::StandardPixmap icon =
        Kind == TKind::Warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    FIcon->setPixmap(style()->standardIcon(icon).pixmap(size));
    // A tint of the kind's colour, as the desktop's own message bars have.
    QPalette tinted = parentWidget() ? parentWidget()->palette() : palette();
    const QColor tint =
        Kind == TKind::Warning ? QColor(0xf6, 0x74, 0x00) : QColor(0x3d, 0xae, 0xe9);
    QColor background = tinted.color(QPalette::Window);
    // Each channel is four parts background to one part tint; for example, a green channel of 255
    // under the warning tint becomes (255 * 4 + 0x74) / 5 = 227.
    background.setRgb((background.red() * 4 + tint.red()) / 5,
                      (background.green() * 4 + tint.green()) / 5,
                      (background.blue() * 4 + tint.blue()) / 5);
    tinted.setColor(QPalette::Window, background);
    setPalette(tinted);
    setVisible(!Text.isEmpty());
    FitText();
}

void TMessageBar::resizeEvent(QResizeEvent *Event)
{
    QFrame::resizeEvent(Event);
    FitText();
}

void TMessageBar::FitText()
{
    const QString shown =
        FText->fontMetrics().elidedText(FFullText, Qt::ElideMiddle, FText->width());
    FText->setText(shown);
    // The tooltip holds the full text only when eliding has cut something.
    FText->setToolTip(shown == FFullText ? QString() : FFullText);
}
