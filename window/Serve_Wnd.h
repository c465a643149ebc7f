#pragma once
// The Serve window: it serves one folder to the devices that pull files
// from this computer or push files to it. The user sets up the folder, the
// address and port, what uploads may do, which clients may use it and how
// many transfers may run at once, and presses Start; the window then looks
// at the server's transfers twice a second (through their snapshots) and
// shows them in a table, newest first, with a status line below.
//
// ServePresenter computes everything shown from the window's state; this
// class keeps the state, runs the server and applies the presenter's value
// to its widgets. The choices are kept between runs (ServeChoicesStore).
//
// Made with `new Serve_Wnd` and then shown; it deletes itself when it
// closes. The interface list and the ways to a low port are seams: the
// system's list and "not available" unless given others.

#include "platform/Backend.h"
#include "platform/TaskLoop.h"
#include "platform/Timer.h"
#include "platform/gui/WindowBase.h"
#include "server/TFTPServer.h"
#include "window/ServeChoices.h"
#include "window/ServeInterfaces.h"
#include "window/ServeJournal.h"
#include "window/ServePortAccess.h"
#include "window/ServePresenter.h"
#include "window/ServeView.h"
#include "window/TransferDetailsDialog.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace ostrel {

class ElidedLabel;
class ServeTableModel;

class Serve_Wnd : public WindowBase {
    Q_OBJECT
public:
    // How often the window looks at the running transfers, and at this
    // computer's interfaces (which change when a cable or Wi-Fi comes).
    static constexpr int PollMs = 500;
    static constexpr int InterfacesPollMs = 5000;

    explicit Serve_Wnd(std::unique_ptr<ServeInterfaces> interfaces = nullptr,
                       std::unique_ptr<ServePortAccess> portAccess = nullptr, QWidget* parent = nullptr);
    ~Serve_Wnd() override;

    // --- controls ---
    QPushButton* FolderBtn() const { return folderBtn_; }
    ElidedLabel* FolderFld() const { return folderFld_; }
    QComboBox* AddressBox() const { return addressBox_; }
    QSpinBox* PortBox() const { return portBox_; }
    QComboBox* UploadsBox() const { return uploadsBox_; }
    QLineEdit* ClientsFld() const { return clientsFld_; }
    QLabel* ClientsProblemFld() const { return clientsProblemFld_; }
    QCheckBox* ListeningPortBox() const { return listeningPortBox_; }
    QSpinBox* OverallBox() const { return overallBox_; }
    QSpinBox* PerClientBox() const { return perClientBox_; }
    QPushButton* StartBtn() const { return startBtn_; }
    QLabel* ProblemFld() const { return problemFld_; }
    QPushButton* HelperBtn() const { return helperBtn_; }
    QPushButton* AdministratorBtn() const { return administratorBtn_; }
    QPushButton* OtherPortBtn() const { return otherPortBtn_; }
    QLabel* DevicesFld() const { return devicesFld_; }
    QLabel* PortNoteFld() const { return portNoteFld_; }
    QTableView* Table() const { return table_; }
    QPushButton* DetailsBtn() const { return detailsBtn_; }
    QPushButton* ClearBtn() const { return clearBtn_; }
    QLabel* DroppedFld() const { return droppedFld_; }
    QLabel* StatusFld() const { return statusFld_; }
    TransferDetailsDialog* DetailsDialog() const { return detailsDialog_.data(); }

    // What the window shows now, as the presenter computed it.
    const ServeView& Shown() const { return shown_; }
    const ServeChoices& Choices() const { return choices_; }
    bool Serving() const { return server_ != nullptr; }

    // --- commands ---
    void ChooseFolder();
    void StartOrStop();
    // The record of the row at `row` of the table (the current one when -1).
    void ShowDetails(int row = -1);
    void ClearFinished();
    // Asks where, and writes the table and the records there; false when
    // nothing was written.
    bool SaveLog();
    void UseHelper();
    void UseAdministrator();
    void UseOtherPort();

    // --- window events ---
    void Event_Open() override;
    void Event_Close() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_EnableMenuItems() override;

private:
    void CreateControls();
    void ArrangeControls();
    void ConnectControls();
    void AddMenuHandlers();
    // Tab goes through the controls in reading order.
    void OrderTabStops();

    // Starts serving, on `boundSocket` when the port helper bound it.
    void Start(int boundSocket = TFTPServer::NoBoundSocket);
    void Stop();
    ServeSettings SettingsFor(const ClientRules& rules) const;
    void TakeSocket(const ServePortAccess::Result& result);
    void ChoicesChanged();
    void Poll();
    void RefreshInterfaces();
    ServePresenter::State CurrentState() const;
    // Runs `task` on this window's thread: the server tells of its
    // transfers on its own loop.
    void OnWindowThread(std::function<void()> task);
    std::vector<ServedTransfer> RunningNow(bool withRecords) const;
    int RunningCount() const;
    // Stops serving (each running transfer's client is told) and lets the
    // server go, on its loop.
    void EndServer();
    // Computes the view and applies it: the one way the widgets change.
    void Refresh();
    void Apply(const ServeView& view);
    bool ConfirmStop();

    ServeChoices choices_;
    ServePresenter::State problemState_;  // problem, attempted, access failure
    std::vector<ServeInterfaces::Address> addresses_;
    std::unique_ptr<ServeInterfaces> interfaces_;
    std::unique_ptr<ServePortAccess> portAccess_;
    // While the administrator's dialog is open, the window does not close.
    bool awaitingAdministrator_ = false;
    // Outlives the server: a stopping server tells it of every transfer.
    ServeJournal journal_;
    // Made, used and destroyed on loop_ only (through Call).
    std::unique_ptr<TFTPServer> server_;
    TaskLoop& loop_ = Backend::Current().TransferLoop();
    // Where the server listens, as it said when it started.
    struct Listening {
        std::string address;
        int port = 0;
    } listening_;
    Timer poll_;
    Timer interfacesPoll_;
    ServeView shown_;

    QPushButton* folderBtn_ = nullptr;
    ElidedLabel* folderFld_ = nullptr;
    QComboBox* addressBox_ = nullptr;
    QSpinBox* portBox_ = nullptr;
    QComboBox* uploadsBox_ = nullptr;
    QLineEdit* clientsFld_ = nullptr;
    QLabel* clientsProblemFld_ = nullptr;
    QCheckBox* listeningPortBox_ = nullptr;
    QLabel* listeningPortNote_ = nullptr;
    QSpinBox* overallBox_ = nullptr;
    QSpinBox* perClientBox_ = nullptr;
    QPushButton* startBtn_ = nullptr;
    QLabel* problemFld_ = nullptr;
    QPushButton* helperBtn_ = nullptr;
    QPushButton* administratorBtn_ = nullptr;
    QPushButton* otherPortBtn_ = nullptr;
    QLabel* devicesFld_ = nullptr;
    QLabel* portNoteFld_ = nullptr;
    QTableView* table_ = nullptr;
    ServeTableModel* model_ = nullptr;
    QPushButton* detailsBtn_ = nullptr;
    QPushButton* clearBtn_ = nullptr;
    QLabel* droppedFld_ = nullptr;
    QLabel* statusFld_ = nullptr;
    QPointer<TransferDetailsDialog> detailsDialog_;
};

}  // namespace ostrel
