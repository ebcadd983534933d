/*
 * Shows the About box: the form built from its designer source, OK closing it as accepted, then
 * the application's icon, title and short version filled in and the box centred on its screen.
 */
#include "tfrmabout.h"

#include "twzapplication.h"
#include "ui_about.h"

#include <QPushButton>
#include <QScreen>

TfrmAbout::TfrmAbout(QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::frmAbout>())
{
    ui->setupUi(this);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Only after setupUi, since it fills labels that setupUi creates.
    FormCreate();
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::FormCreate()
{
    const QIcon icon = TwzApplication::Icon();
    setWindowIcon(icon);
    ui->imgIcon->setPixmap(icon.pixmap(32, 32));
    ui->lblProductName->setText(TwzApplication::Title());
    ui->lblVersion->setText(QStringLiteral("version %1").arg(TwzApplication::ShortVersion()));

    // Centred on the screen, as a fixed-size box.
    if (const QScreen *shownOn = screen())
        move(shownOn->availableGeometry().center() - rect().center());
}
