#pragma once
// The transfer window: one window sets up, runs, watches and ends one TFTP
// transfer at a time. The user picks Send or Receive, the server, an optional
// password and the local file, and presses Start; the window then samples its
// transfer ten times a second (it is never called back by it), shows the
// block counter with the bytes, rate and time left, or what the transfer
// waits for, and finally the outcome with its figures, digests and record;
// it asks before a running transfer is stopped or the window closed under it.
//
// The window holds its state (TransferWindowState) and its transfer
// (TransferHandle, read only as snapshots); every handler that changes
// either ends by calling UpdateControls, which has TransferPresenter compute
// what the window shows and applies it. The texts are in TFTP_Wnd_Texts,
// the arrangement in TFTP_Wnd_Layout. Any number of these windows may run
// side by side; they share nothing.
//
// Made with `new TFTP_Wnd` and then shown; it deletes itself when it closes.

#include "platform/FolderItem.h"
#include "platform/gui/WindowBase.h"
#include "report/TransferMeter.h"
#include "window/StopQuestion.h"
#include "window/TFTP_Wnd_View.h"
#include "window/TransferDetailsDialog.h"
#include "window/TransferHandle.h"
#include "window/TransferView.h"
#include "window/TransferWindowState.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

// The widgets' classes are declared with the form (TFTP_Wnd_View).
class Timer;
class TypeBBtn;
class ProgressUpdater;

class TFTP_Wnd : public WindowBase {
    Q_OBJECT
public:
    // A transfer that ran longer than this and ends while its window is not
    // the one in front is told by a desktop notice: the user has turned to
    // something else meanwhile.
    static constexpr std::int64_t NoticeAfterMs = 5000;

    explicit TFTP_Wnd(QWidget* parent = nullptr);
    ~TFTP_Wnd() override;

    const TransferWindowState& State() const { return state_; }

    // --- controls ---
    TFTP_Dropper* FileDropper() const { return view_.fileDropper; }
    TFTP_Button* FileBtn() const { return view_.fileBtn; }
    FilenameField* FileFld() const { return view_.fileFld; }
    QFrame* Placard1() const { return view_.placard1; }
    TFTP_BBtn* TypeBBtn(int index) const { return view_.typeBBtns.at(static_cast<std::size_t>(index)); }
    QLabel* StaticText1() const { return view_.staticText1; }
    QLabel* StaticText2() const { return view_.staticText2; }
    PushButton_Glue* StartBtn() const { return view_.startBtn; }
    Timer* ProgressUpdater() const;
    QProgressBar* TransferPBar() const { return view_.transferPBar; }
    QLabel* OutputFld() const { return view_.outputFld; }
    QFrame* Separator1() const { return view_.separator1; }
    IP_Field* AddressFld() const { return view_.addressFld; }
    TextFieldTFTP* PasswordFld() const { return view_.passwordFld; }
    QLabel* ErrorFld() const { return view_.errorFld; }
    QLabel* StaticText3() const { return view_.staticText3; }
    TextFieldTFTP* RemoteFld() const { return view_.remoteFld; }
    TFTP_Button* RemoteResetBtn() const { return view_.remoteResetBtn; }
    // Beside the set-up's controls: the transfer mode when it is Text, the
    // idle hint, the figures under the progress, and the finished strip's
    // buttons.
    QLabel* ModeFld() const { return view_.modeFld; }
    QLabel* HintFld() const { return view_.hintFld; }
    QLabel* MeterFld() const { return view_.meterFld; }
    TFTP_Button* DetailsBtn() const { return view_.detailsBtn; }
    TFTP_Button* RunAgainBtn() const { return view_.runAgainBtn; }
    // The record of the transfer, once it has been opened.
    TransferDetailsDialog* DetailsDialog() const { return detailsDialog_.data(); }

    // --- control events ---
    void FileDropper_DropObject(const std::vector<FolderItemPtr>& items);
    void FileDropper_Open();
    void FileBtn_Action();
    void TypeBBtn_Action(ostrel::TypeBBtn* button);
    void StartBtn_Action();
    void ProgressUpdater_Action();
    void RemoteFld_TextEdited();
    void RemoteResetBtn_Action();

    // --- window events ---
    void Event_Open() override;
    void Event_Close() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_Deactivate() override;
    void Event_EnableMenuItems() override;

    // --- menu commands ---
    bool _FileClose_Action();
    bool _OptionsTransferType_Action(int index);
    bool _OptionsFasterTransfer_Action();
    bool _FileRunAgain_Action();
    bool _FileDetails_Action();

    // Shows what the state and the transfer call for.
    void UpdateControls();
    // Takes an existing file (not a folder) as the file to send; anything
    // else leaves the earlier choice, and a file that is not a regular one
    // (a FIFO, a device, a socket) is refused with the engine's message.
    // Also used for files dropped and documents handed to the application.
    void SetSendFile(FolderItemPtr f);
    // Starts the transfer the window is set up for; also Run Again.
    void StartTransfer();
    // Opens the record of the transfer (or brings it forward, up to date).
    void ShowDetails();

    // Whether the name on the server still follows the local file (until
    // the user types in it, or after the reset).
    bool RemoteFollowsLocal() const { return state_.remoteFollowsLocal; }

protected:
    TransferWindowState state_;
    TransferHandle transfer_;
    TFTP_Wnd_View view_;

    // Return and Enter press the default button, as they would in a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ConnectControls();
    void AddMenuHandlers();

    // Has the presenter compute what the window shows, and applies it.
    void Show(const TransferSnapshot* transfer, bool refit = true);
    QString NumberedTitleName() const;

    void StopOnRequest();
    void ShowOutcome(int status);
    // Tells the ended transfer's outcome on the desktop, if it ran long
    // enough, ended on its own (not by Stop) and the user is elsewhere; the
    // notice's Show raises the window.
    void NoticeEnd(const TransferSnapshot& transfer);
    // Whether the window, or a dialog of its own, is the active window.
    bool InFront() const;
    bool ConfirmAbort();

    // Takes `file` as the local file (null: none), the name on the server
    // following it where it does.
    void TakeFile(FolderItemPtr file, std::uint64_t bytes);
    // The field's texts, as the user edits them.
    void TakeTypedTexts();
    // Counts this window among the earlier ones of the same name.
    int TitleNumber() const;

    // The local file, as chosen; its label shows it.
    FolderItemPtr file_;
    TransferMeter meter_;
    // The control of this window that last had the focus, other than the
    // menu bar.
    QPointer<QWidget> editingFocus_;
    StopQuestion stopQuestion_;
    QDateTime started_;
    // On the backend's clock, which the simulation runs in virtual time.
    std::int64_t startedMs_ = 0;
    QPointer<TransferDetailsDialog> detailsDialog_;
    std::unique_ptr<ostrel::ProgressUpdater> progressUpdater_;
};

}  // namespace ostrel
