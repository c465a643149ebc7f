#pragma once
// The transfer window: one window sets up, runs, watches and ends one TFTP
// transfer at a time. The user picks Send or Receive, the server, an optional
// password and the local file, and presses Start; the window then samples its
// transfer object ten times a second (it is never called back by it), shows the
// block counter with the bytes, rate and time left, or what the transfer
// waits for, and finally the outcome with its figures, digests and record;
// it asks before a running transfer is stopped or the window closed under it.
//
// State lives in the plain integers below; UpdateControls is the one place
// that derives captions, help tags, visibility, dimming and the title from
// them, and every handler that changes state ends by calling it. Any number
// of these windows may run side by side; they share nothing.
//
// Made with `new TFTP_Wnd` and then shown; it deletes itself when it closes.

#include "engine/TFTP_Base.h"
#include "platform/FolderItem.h"
#include "platform/gui/WindowBase.h"
#include "report/TransferMeter.h"
#include "window/StopQuestion.h"
#include "window/TransferDetailsDialog.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace ostrel {

class ElidedLabel;
class FilenameField;
class IP_Field;
class PushButton_Glue;
class TFTP_BBtn;
class TFTP_Button;
class TFTP_Dropper;
class TextFieldTFTP;
class Timer;
class TypeBBtn;
class ProgressUpdater;

class TFTP_Wnd : public WindowBase {
    Q_OBJECT
public:
    // The content area below the menu bar at the desktop's usual font; it
    // grows for a larger font, longer texts and wrapped lines, and the user
    // does not resize it.
    static constexpr int ContentWidth = 320;
    static constexpr int ContentHeight = 256;

    // TransferStatus: nothing running, or the transfer stage the window last
    // reacted to.
    static constexpr int StatusIdle = 0;
    static constexpr int StatusRunning = TransferStage::Running;
    static constexpr int StatusSucceeded = TransferStage::Succeeded;
    static constexpr int StatusFailed = TransferStage::Failed;

    // TransferType, which is also the index of the Send/Receive buttons.
    static constexpr int DirectionSend = 0;
    static constexpr int DirectionReceive = 1;

    // A transfer that ran longer than this and ends while its window is not
    // the one in front is told by a desktop notice: the user has turned to
    // something else meanwhile.
    static constexpr std::int64_t NoticeAfterMs = 5000;

    // Mode, which is also the index of the Transfer Type menu items.
    static constexpr int ModeBinary = 0;
    static constexpr int ModeText = TFTP_Base::TextMode;

    explicit TFTP_Wnd(QWidget* parent = nullptr);
    ~TFTP_Wnd() override;

    // --- state ---
    // Blocks of 512 bytes in the file chosen for sending, rounded up.
    std::int64_t FileBlocks = 0;
    std::uint64_t FileBytes = 0;
    int TransferStatus = StatusIdle;
    int TransferType = DirectionSend;

    // --- controls ---
    TFTP_Dropper* FileDropper() const { return fileDropper_; }
    TFTP_Button* FileBtn() const { return fileBtn_; }
    FilenameField* FileFld() const { return fileFld_; }
    QFrame* Placard1() const { return placard1_; }
    TFTP_BBtn* TypeBBtn(int index) const { return typeBBtns_.at(static_cast<std::size_t>(index)); }
    QLabel* StaticText1() const { return staticText1_; }
    QLabel* StaticText2() const { return staticText2_; }
    PushButton_Glue* StartBtn() const { return startBtn_; }
    Timer* ProgressUpdater() const;
    QProgressBar* TransferPBar() const { return transferPBar_; }
    QLabel* OutputFld() const { return outputFld_; }
    QFrame* Separator1() const { return separator1_; }
    IP_Field* AddressFld() const { return addressFld_; }
    TextFieldTFTP* PasswordFld() const { return passwordFld_; }
    QLabel* ErrorFld() const { return errorFld_; }
    QLabel* StaticText3() const { return staticText3_; }
    TextFieldTFTP* RemoteFld() const { return remoteFld_; }
    TFTP_Button* RemoteResetBtn() const { return remoteResetBtn_; }
    // Beside the Part's controls: the transfer mode when it is Text, the
    // idle hint, the figures under the progress, and the finished strip's
    // buttons.
    QLabel* ModeFld() const { return modeFld_; }
    QLabel* HintFld() const { return hintFld_; }
    QLabel* MeterFld() const { return meterFld_; }
    TFTP_Button* DetailsBtn() const { return detailsBtn_; }
    TFTP_Button* RunAgainBtn() const { return runAgainBtn_; }
    // The record of the transfer, once it has been opened.
    TransferDetailsDialog* DetailsDialog() const { return detailsDialog_.data(); }

    // --- control events ---
    void FileDropper_DropObject(const std::vector<FolderItemPtr>& items);
    void FileDropper_Open();
    void FileBtn_Action();
    void TypeBBtn_Action(ostrel::TypeBBtn* button);
    void StartBtn_Action();
    void ProgressUpdater_Action();
    void AddressFld_GotFocus();
    void AddressFld_TextChange();
    void PasswordFld_GotFocus();
    void RemoteFld_GotFocus();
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

    // --- the rest of the controller ---
    void UpdateControls();
    void DimControls(bool dim);
    bool ConfirmAbort();
    void UpdateProgressThermo();
    // What the transfer ran with, for the outcome's help tag.
    QString NegotiationSummary() const;
    // Takes an existing file (not a folder) as the file to send; anything
    // else leaves the earlier choice, and a file that is not a regular one
    // (a FIFO, a device, a socket) is refused with the engine's message.
    // Also used for files dropped and documents handed to the application.
    void SetSendFile(FolderItemPtr f);
    void DestroyTFTPObject();
    // Starts the transfer the window is set up for; also Run Again.
    void StartTransfer();
    // Whether the ended transfer can run again as it was set up.
    bool CanRunAgain() const;
    // Opens the record of the transfer (or brings it forward, up to date).
    void ShowDetails();
    // The window's name without its state: the direction and the local
    // file ("TFTP Send: fw.bin").
    QString TitleName() const;

    // Whether the name on the server still follows the local file (until
    // the user types in it, or after the reset).
    bool RemoteFollowsLocal() const { return remoteFollowsLocal_; }

protected:
    int Mode = ModeBinary;
    // Whether Start asks the server for larger blocks and a window (a
    // request with a password never does); a new window takes the choice of
    // the window in front.
    bool NegotiateOptions = false;
    std::shared_ptr<TFTP_Base> TFTPObject;

    void CleanOptionsMenu();
    // While a menu opened from the keyboard holds the focus in the menu bar:
    // the editing commands enabled for the control that had it before.
    void EnableForEditingFocus();

    // Return and Enter press the default button, as they would in a dialog.
    void keyPressEvent(QKeyEvent* event) override;
    // What Return and Enter press: Start while a transfer is set up or runs;
    // after a success Run Again; after a failure Details, until the set-up
    // changes. Never a button that closes the window.
    QPushButton* DefaultButton() const;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void AddMenuHandlers();
    // Tab goes through the controls in reading order.
    void OrderTabStops();

    // Registers a control under its name (kept as its objectName).
    template <typename ControlType> ControlType* Place(const QString& name, ControlType* control, int index = -1);
    // Lays the controls out with Qt's layouts, in the window's arrangement.
    void ArrangeControls();

    void ShowOutcome(const QString& text, int status);
    // Tells the ended transfer's outcome on the desktop, if it ran long
    // enough, ended on its own (not by Stop) and the user is elsewhere; the
    // notice's Show raises the window.
    void NoticeEnd(int status);
    // Whether the window, or a dialog of its own, is the active window.
    bool InFront() const;
    // Shows `text` in a status line and gives it to screen readers, which
    // are told of the change.
    static void SetStatusText(QLabel* label, const QString& text, const QString& emptyName);
    bool StartCanBeEnabled() const;
    void SetBarMaximum(std::int64_t blocks);
    void SetBarValue(std::int64_t block);
    // Blocks sent, or received, by the running transfer.
    std::int64_t BlocksMoved() const;
    static std::int64_t BlocksFor(std::uint64_t bytes, int blockSize = TFTP_Base::DataBlockSize);
    // The local file's name as shown to the user; empty without a file.
    QString LocalName() const;
    QString LocalPath() const;
    // Puts the local file's name in the name on the server, if it follows.
    void FollowLocalName();
    // What the request is to carry: empty (the local file's own bytes) while
    // the name follows the local file, else the typed name in UTF-8.
    std::string RemoteNameToSend() const;
    // The outcome's help tag: the names where they differ, then the options,
    // then the digests after a success.
    QString OutcomeHelpText(int status) const;
    // Whether blocks moved or options were agreed: what the help tag may
    // describe.
    bool TransferTookPlace() const;
    // While the server has not answered: what the transfer waits for.
    void ShowWaiting();
    // The line under the block counter: the figures, or what the transfer
    // waits for while it repeats or finishes.
    QString MeterText() const;
    // The idle strip's hint: what Start will do, or what is still missing.
    QString HintText() const;
    // The steps missing before Start can be pressed, as sentences; none
    // when it can.
    QStringList MissingSteps() const;
    // Why the typed address cannot be used (empty, a bad port), or empty.
    QString AddressProblem() const;
    QString ModeName() const;
    // What the window is set up to transfer, to tell whether it changed
    // since the last Start.
    QStringList SetUp() const;
    // The title: the state's mark (and how far a running transfer is, when
    // known) before the name, numbered where an earlier window has the same.
    void UpdateTitle();
    QString NumberedTitleName() const;
    std::optional<int> PercentDone() const;
    // Grows the strip, and with it the window, to the lines its wrapped
    // texts need, so that none is cut.
    void FitStrip();

    // The controls, made in this order; each is owned by its Qt parent.
    TFTP_Dropper* fileDropper_ = nullptr;
    TFTP_Button* fileBtn_ = nullptr;
    FilenameField* fileFld_ = nullptr;
    QFrame* placard1_ = nullptr;
    std::array<TFTP_BBtn*, 2> typeBBtns_{};  // by TransferType
    QLabel* staticText1_ = nullptr;
    QLabel* staticText2_ = nullptr;
    PushButton_Glue* startBtn_ = nullptr;
    QProgressBar* transferPBar_ = nullptr;
    QLabel* outputFld_ = nullptr;
    QFrame* separator1_ = nullptr;
    IP_Field* addressFld_ = nullptr;
    TextFieldTFTP* passwordFld_ = nullptr;
    QLabel* errorFld_ = nullptr;
    QLabel* staticText3_ = nullptr;
    TextFieldTFTP* remoteFld_ = nullptr;
    TFTP_Button* remoteResetBtn_ = nullptr;
    QLabel* modeFld_ = nullptr;
    QLabel* hintFld_ = nullptr;
    QLabel* meterFld_ = nullptr;
    TFTP_Button* detailsBtn_ = nullptr;
    TFTP_Button* runAgainBtn_ = nullptr;

    TransferMeter meter_;
    QStringList setUpAtStart_;
    // The control of this window that last had the focus, other than the
    // menu bar.
    QPointer<QWidget> editingFocus_;
    StopQuestion stopQuestion_;
    QDateTime started_;
    // On the backend's clock, which the simulation runs in virtual time.
    std::int64_t startedMs_ = 0;
    QPointer<TransferDetailsDialog> detailsDialog_;
    bool remoteFollowsLocal_ = true;
    std::unique_ptr<ostrel::ProgressUpdater> progressUpdater_;
    // Blocks per step of the bar, for files with more blocks than it counts.
    std::int64_t blocksPerBarStep_ = 1;
};

}  // namespace ostrel
