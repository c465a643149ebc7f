#pragma once
// Ostrel's icon in the desktop's system tray, shown while no window is open
// so that a running Ostrel without windows can still be reached: its menu
// offers New, About and Quit, and a click on the icon is New. On a desktop
// without a tray it never shows (and Ostrel quits with its last window).

#include <QObject>

#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace ostrel {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a tray to show the icon in.
    static bool Available();
    // Tests stand in for the desktop's answer; nullopt asks the desktop again.
    static void SetAvailableForTests(std::optional<bool> available);
    // Shows the icon while no window is open, where a tray exists.
    void Update(int openWindows);
    // True while the icon is shown in a tray that exists.
    bool IsShown() const;

    QMenu* Menu() const { return menu_; }

signals:
    // Emitted from the event loop, after the menu or the icon has finished
    // handling the click: the commands open windows and may quit, which must
    // not happen inside that handling.
    void NewWindowRequested();
    void ServeRequested();
    void AboutRequested();
    void QuitRequested();

private:
    static std::optional<bool> availableForTests_;

    QMenu* menu_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace ostrel
