/*
 * The tray icon is made by Update the first time no window is open and a tray exists, and it takes
 * the menu built in the constructor. Later calls only show or hide it. Menu actions and a plain
 * click reach the owner through queued signals. The destructor deletes the icon and the menu
 * because neither has a QObject parent.
 */
#include "app/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace ostrel {

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent)
    , menu_(new QMenu)
{
    // Queued, so each signal arrives only after the menu has finished handling the click.
    connect(menu_->addAction(tr("New")), &QAction::triggered, this, &TrayIcon::NewWindowRequested,
            Qt::QueuedConnection);
    connect(menu_->addAction(tr("Serve Folder...")), &QAction::triggered, this, &TrayIcon::ServeRequested,
            Qt::QueuedConnection);
    connect(menu_->addAction(tr("About Ostrel")), &QAction::triggered, this, &TrayIcon::AboutRequested,
            Qt::QueuedConnection);
    menu_->addSeparator();
    connect(menu_->addAction(tr("Quit")), &QAction::triggered, this, &TrayIcon::QuitRequested, Qt::QueuedConnection);
}

TrayIcon::~TrayIcon()
{
    delete icon_;
    delete menu_;
}

// This override is static, so a value set by one test holds for every TrayIcon until it is reset
// to nullopt.
std::optional<bool> TrayIcon::availableForTests_;

bool TrayIcon::Available()
{
    if (availableForTests_)
        return *availableForTests_;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetAvailableForTests(std::optional<bool> available)
{
    availableForTests_ = available;
}

void TrayIcon::Update(int openWindows)
{
    // An open window or a missing tray hides an existing icon but does not delete it.
    const bool wanted = openWindows == 0 && Available();
    if (!wanted) {
        if (icon_)
            icon_->hide();
        return;
    }
    if (!icon_) {
        icon_ = new QSystemTrayIcon(QApplication::windowIcon());
        icon_->setToolTip(QStringLiteral("Ostrel"));
        icon_->setContextMenu(menu_);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a plain click (Trigger) asks for a window; the menu covers the other
            // activations.
            if (reason == QSystemTrayIcon::Trigger)
                QMetaObject::invokeMethod(this, &TrayIcon::NewWindowRequested, Qt::QueuedConnection);
        });
    }
    icon_->show();
}

bool TrayIcon::IsShown() const
{
    // Available is asked again here, so a tray that has gone away, or a test override of false,
    // counts as not shown even while the icon is visible.
    return icon_ && icon_->isVisible() && Available();
}

}  // namespace ostrel
