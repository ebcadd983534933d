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

    auto *Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(6, 4, 4, 4);
    Layout->addWidget(FIcon, 0, Qt::AlignVCenter);
    Layout->addWidget(FText, 1);
    Layout->addWidget(FClose, 0, Qt::AlignVCenter);

    connect(FClose, &QToolButton::clicked, this, &TMessageBar::Clear);
    hide();
}

void TMessageBar::ShowMessage(TKind Kind, const QString &Text)
{
    FKind = Kind;
    FFullText = Text;
    const int Size = style()->pixelMetric(QStyle::PM_SmallIconSize);
    const QStyle::StandardPixmap Icon =
        Kind == TKind::Warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    FIcon->setPixmap(style()->standardIcon(Icon).pixmap(Size));
    // A tint of the kind's colour, as the desktop's own message bars have.
    QPalette Tinted = parentWidget() ? parentWidget()->palette() : palette();
    const QColor Tint =
        Kind == TKind::Warning ? QColor(0xf6, 0x74, 0x00) : QColor(0x3d, 0xae, 0xe9);
    QColor Background = Tinted.color(QPalette::Window);
    Background.setRgb((Background.red() * 4 + Tint.red()) / 5,
                      (Background.green() * 4 + Tint.green()) / 5,
                      (Background.blue() * 4 + Tint.blue()) / 5);
    Tinted.setColor(QPalette::Window, Background);
    setPalette(Tinted);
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
    const QString Shown =
        FText->fontMetrics().elidedText(FFullText, Qt::ElideMiddle, FText->width());
    FText->setText(Shown);
    FText->setToolTip(Shown == FFullText ? QString() : FFullText);
}
