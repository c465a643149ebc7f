#include "window/TFTP_Wnd.h"

#include "controls/FilenameField.h"
#include "controls/IP_Field.h"
#include "controls/PushButton_Glue.h"
#include "controls/TFTP_Button.h"
#include "controls/TFTP_Dropper.h"
#include "controls/TextFieldTFTP.h"
#include "engine/TFTP_Writer.h"
#include "platform/Backend.h"
#include "platform/gui/DesktopNotifier.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/WindowList.h"
#include "report/TransferReport.h"
#include "shell/FileTypes.h"
#include "shell/General_Methods.h"
#include "shell/Window_Methods.h"
#include "window/ProgressUpdater.h"
#include "window/TFTP_Wnd_Menus.h"
#include "window/TFTP_Wnd_Texts.h"
#include "window/TransferPresenter.h"
#include "window/TypeBBtn.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QShortcut>

namespace ostrel {

namespace {

using Texts = TFTP_Wnd_Texts;
using State = TransferWindowState;
using Menus = TFTP_Wnd_Menus;

QString DecodedName(const std::string& name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

}  // namespace

TFTP_Wnd::TFTP_Wnd(QWidget* parent)
    : WindowBase(parent)
    , view_(*this)
    , progressUpdater_(std::make_unique<ostrel::ProgressUpdater>(*this))
{
    setWindowTitle(Texts::CreationTitle());
    // No maximise or minimise button, and a hint that the size is fixed, so
    // that no window manager offers to resize it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The window takes the size of its content area and menu bar, and keeps it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ConnectControls();
    AddMenuHandlers();
    // The menu bar takes the focus while a menu opened from the keyboard is
    // up; the Edit menu still serves the control the user was in.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this && !qobject_cast<QMenuBar*>(now))
            editingFocus_ = now;
    });
    // F10 opens the menu bar's first menu, as on the desktops Ostrel runs on.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        if (QMenuBar* bar = qobject_cast<QMenuBar*>(menuWidget()); bar && !bar->actions().isEmpty())
            bar->setActiveAction(bar->actions().constFirst());
    });
}

TFTP_Wnd::~TFTP_Wnd() = default;

// --- building ---

void TFTP_Wnd::ConnectControls()
{
    connect(view_.fileDropper, &TFTP_Dropper::Opened, this, [this] { FileDropper_Open(); });
    // The drop is handled once the drag has ended: a message shown from
    // inside the drop would hold the file manager that the drag came from.
    connect(view_.fileDropper, &TFTP_Dropper::DropObject, this, [this](const std::vector<FolderItemPtr>& items) {
        QMetaObject::invokeMethod(
            this, [this, items] { FileDropper_DropObject(items); }, Qt::QueuedConnection);
    });
    connect(view_.fileBtn, &QPushButton::clicked, this, [this] { FileBtn_Action(); });
    for (TFTP_BBtn* button : view_.typeBBtns) {
        auto* type = static_cast<ostrel::TypeBBtn*>(button);
        connect(type, &QPushButton::clicked, this, [this, type] { TypeBBtn_Action(type); });
    }
    connect(view_.startBtn, &QPushButton::clicked, this, [this] { StartBtn_Action(); });
    connect(view_.detailsBtn, &QPushButton::clicked, this, [this] { ShowDetails(); });
    connect(view_.runAgainBtn, &QPushButton::clicked, this, [this] { StartTransfer(); });
    connect(view_.remoteResetBtn, &QPushButton::clicked, this, [this] { RemoteResetBtn_Action(); });
    for (TextFieldPlus* field :
         std::initializer_list<TextFieldPlus*>{view_.addressFld, view_.passwordFld, view_.remoteFld}) {
        // Each field selects its text as it takes the focus: typing replaces it.
        connect(field->Events(), &TextEvents::GotFocus, this,
                [field] { field->SetSelection(0, static_cast<int>(field->Text().size())); });
        connect(field->Events(), &TextEvents::TextChange, this, [this] {
            TakeTypedTexts();
            UpdateControls();
        });
    }
    // Only the user's own edits (typing, pasting) end the link to the local file.
    connect(view_.remoteFld, &QLineEdit::textEdited, this, [this] { RemoteFld_TextEdited(); });
}

void TFTP_Wnd::AddMenuHandlers()
{
    auto add = [this](const char* item, auto handler) { AddMenuHandler(QString::fromLatin1(item), handler); };
    add(Menus::FileClose, [this](int) { return _FileClose_Action(); });
    add(Menus::TransferType, [this](int index) { return _OptionsTransferType_Action(index); });
    add(Menus::FasterTransfer, [this](int) { return _OptionsFasterTransfer_Action(); });
    add(Menus::RunAgain, [this](int) { return _FileRunAgain_Action(); });
    add(Menus::Details, [this](int) { return _FileDetails_Action(); });
}

Timer* TFTP_Wnd::ProgressUpdater() const
{
    return progressUpdater_.get();
}

// --- the Start button and the poll ---

void TFTP_Wnd::StartBtn_Action()
{
    switch (TransferPresenter::StartActionOf(state_)) {
    case TransferPresenter::StartAction::Start:
        StartTransfer();
        break;
    case TransferPresenter::StartAction::Stop:
        StopOnRequest();
        break;
    case TransferPresenter::StartAction::Close:
        close();
        break;
    }
}

void TFTP_Wnd::StopOnRequest()
{
    const bool stop = ConfirmAbort();
    // The transfer may have ended while the question was open: then its
    // outcome is shown (at once, if no poll has seen it yet), and there is
    // nothing left to stop.
    if (const auto transfer = transfer_.Snapshot(); transfer && TransferStage::HasEnded(transfer->stage)) {
        if (state_.status == State::StatusRunning)
            ProgressUpdater_Action();
        return;
    }
    if (!stop || state_.status != State::StatusRunning)
        return;
    transfer_.Stop();
    state_.status = State::StatusIdle;
    UpdateControls();
}

void TFTP_Wnd::StartTransfer()
{
    const TransferHandle::Order order = TransferHandle::OrderOf(state_, file_);
    started_ = QDateTime::currentDateTime();
    state_.ranAs = state_.setUp;
    startedMs_ = Backend::Current().NowMs();
    meter_.Restart(startedMs_);
    transfer_.Start(order);
    state_.status = State::StatusRunning;
    progressUpdater_->SetMode(Timer::ModeMultiple);
    UpdateControls();
}

void TFTP_Wnd::ProgressUpdater_Action()
{
    const std::optional<TransferSnapshot> transfer = transfer_.Snapshot();
    if (transfer && transfer->stage == TransferStage::Succeeded) {
        ShowOutcome(State::StatusSucceeded);
    } else if (transfer && transfer->stage == TransferStage::Failed) {
        ShowOutcome(State::StatusFailed);
    } else {
        // New while the server's name is looked up, then running.
        if (transfer)
            meter_.Sample(Backend::Current().NowMs(), transfer->bytesMoved);
        // Ten times a second: the wrapped texts are fitted only when theirs change.
        Show(transfer ? &*transfer : nullptr, false);
    }
}

void TFTP_Wnd::ShowOutcome(int status)
{
    progressUpdater_->SetMode(Timer::ModeOff);
    state_.status = status;
    const std::optional<TransferSnapshot> transfer = transfer_.Snapshot();
    Show(transfer ? &*transfer : nullptr);
    // A Stop question still open has nothing left to stop.
    stopQuestion_.Dismiss();
    if (transfer)
        NoticeEnd(*transfer);
}

void TFTP_Wnd::NoticeEnd(const TransferSnapshot& transfer)
{
    const bool stopped = transfer.origin == FailureOrigin::StoppedByUser;
    const bool ranLong = Backend::Current().NowMs() - startedMs_ > NoticeAfterMs;
    if (stopped || !ranLong || InFront() || !view_.Shown())
        return;
    DesktopNotifier::Post(Texts::NoticeSummary(state_.status == State::StatusSucceeded),
                          TransferPresenter::NoticeBody(state_, *view_.Shown()), [window = QPointer<TFTP_Wnd>(this)] {
                              if (window)
                                  window->BringToFront();
                          });
}

bool TFTP_Wnd::InFront() const
{
    // The record or a question of this window in front counts as the window.
    for (const QWidget* active = QApplication::activeWindow(); active;
         active = active->parentWidget() ? active->parentWidget()->window() : nullptr) {
        if (active == this)
            return true;
    }
    return false;
}

void TFTP_Wnd::ShowDetails()
{
    const std::optional<TransferSnapshot> transfer = transfer_.Snapshot(true);
    if (!transfer)
        return;
    if (!detailsDialog_)
        detailsDialog_ = new TransferDetailsDialog(this);
    TransferReport::Heading heading = TransferPresenter::RecordHeading(state_, *transfer);
    heading.started = started_;
    detailsDialog_->SetText(TransferPresenter::RecordTitle(state_), TransferReport::RecordText(*transfer, heading));
    detailsDialog_->show();
    detailsDialog_->raise();
    detailsDialog_->activateWindow();
}

bool TFTP_Wnd::ConfirmAbort()
{
    // Named by the window's title and the file, as Close All may ask about
    // several windows in turn.
    return stopQuestion_.Ask(this, NumberedTitleName(), TransferPresenter::ShownFile(state_));
}

// --- bringing the window in line ---

void TFTP_Wnd::UpdateControls()
{
    const std::optional<TransferSnapshot> transfer = transfer_.Snapshot();
    Show(transfer ? &*transfer : nullptr);
}

void TFTP_Wnd::Show(const TransferSnapshot* transfer, bool refit)
{
    state_.titleNumber = TitleNumber();
    view_.Apply(TransferPresenter::Present(state_, transfer, meter_), refit);
}

QString TFTP_Wnd::NumberedTitleName() const
{
    return TransferPresenter::NumberedTitleName(state_);
}

int TFTP_Wnd::TitleNumber() const
{
    // Counted among the windows opened before this one, so that a number
    // once given stays while those windows do.
    const QString name = TransferPresenter::TitleName(state_);
    int number = 1;
    for (const QPointer<WindowBase>& window : Window_Methods::WindowArray) {
        if (window == this)
            break;
        if (const auto* other = qobject_cast<const TFTP_Wnd*>(window.data());
            other && TransferPresenter::TitleName(other->State()) == name)
            ++number;
    }
    return number;
}

// --- choosing the file ---

void TFTP_Wnd::SetSendFile(FolderItemPtr f)
{
    if (!f || !f->Exists() || f->Directory())
        return;
    // A FIFO, a device or a socket is refused before anything opens it:
    // opening one here could hold every window until a writer comes.
    if (!f->RegularFile()) {
        General_Methods::QuickMessageDialog(tr(TFTP_Writer::NotRegularText));
        return;
    }
    // A window handed a file before it is first shown must not lose it when
    // the label opens.
    FileFld()->Open();
    const std::uint64_t bytes = f->Length();
    TakeFile(std::move(f), bytes);
    UpdateControls();
}

void TFTP_Wnd::TakeFile(FolderItemPtr file, std::uint64_t bytes)
{
    State::SetUp& setUp = state_.setUp;
    setUp.fileName = file ? file->Name() : std::string();
    setUp.localName = DecodedName(setUp.fileName);
    setUp.localPath = file ? DecodedName(file->Path().string()) : QString();
    state_.shownName = file ? FilenameField::DisplayName(setUp.fileName) : QString();
    state_.fileBytes = bytes;
    FileFld()->SetFile(file);
    file_ = std::move(file);
    if (state_.remoteFollowsLocal)
        RemoteFld()->setText(setUp.localName);
}

void TFTP_Wnd::FileBtn_Action()
{
    if (state_.setUp.direction == State::DirectionSend) {
        SetSendFile(Dialogs::GetOpenFolderItem(FileTypes::AllFiles().NameFilter()));
        return;
    }
    // Every file first: the file to replace is as often firmware as text.
    const QString filters = FileTypes::NameFilters({&FileTypes::AllFiles(), &FileTypes::TextPlain()});
    if (FolderItemPtr chosen = Dialogs::GetSaveFolderItem(filters, TransferPresenter::ProposedSaveName(state_)))
        TakeFile(std::move(chosen), 0);
    UpdateControls();
}

void TFTP_Wnd::TypeBBtn_Action(ostrel::TypeBBtn* button)
{
    if (button->Value())
        return;
    state_.setUp.direction = button->Index();
    TakeFile(nullptr, 0);
    for (TFTP_BBtn* each : view_.typeBBtns)
        each->SetValue(each == button);
    UpdateControls();
}

void TFTP_Wnd::FileDropper_Open()
{
    FileDropper()->AcceptFileDrop([](const FolderItem& item) { return FileTypes::AllFiles().Matches(item.Path()); });
    FileDropper()->AcceptFileDrop([](const FolderItem& item) { return FileTypes::TextPlain().Matches(item.Path()); });
}

void TFTP_Wnd::FileDropper_DropObject(const std::vector<FolderItemPtr>& items)
{
    if (state_.status == State::StatusRunning)
        return;
    if (state_.setUp.direction == State::DirectionReceive) {
        General_Methods::QuickMessageDialog(Texts::DropInReceiveMode());
        return;
    }
    for (const FolderItemPtr& item : items) {
        if (!item)
            continue;
        if (!item->Directory()) {
            SetSendFile(item);
            return;
        }
        General_Methods::QuickMessageDialog(Texts::DropFolder());
    }
}

// --- the text fields ---

void TFTP_Wnd::TakeTypedTexts()
{
    state_.setUp.address = AddressFld()->Text();
    state_.setUp.password = PasswordFld()->Text();
    state_.setUp.remote = RemoteFld()->Text();
}

void TFTP_Wnd::RemoteFld_TextEdited()
{
    state_.remoteFollowsLocal = false;
    UpdateControls();
}

void TFTP_Wnd::RemoteResetBtn_Action()
{
    if (!file_)
        return;
    state_.remoteFollowsLocal = true;
    RemoteFld()->setText(state_.setUp.localName);
    UpdateControls();
}

// --- window events ---

void TFTP_Wnd::Event_Open()
{
    // The choice of the transfer window in front of the others.
    for (WindowBase* window : WindowList::Windows()) {
        if (const auto* other = dynamic_cast<const TFTP_Wnd*>(window); other && other != this) {
            state_.setUp.negotiate = other->State().setUp.negotiate;
            // The server too, as people send to one device after another;
            // never the password.
            AddressFld()->setText(other->State().setUp.address);
            break;
        }
    }
    Window_Methods::RegisterWindow(this);
    FileDropper()->Open();
    FileFld()->Open();
    UpdateControls();
    // Typing in a new window goes to the server's address.
    AddressFld()->setFocus(Qt::OtherFocusReason);
}

bool TFTP_Wnd::Event_CancelClose(bool appQuitting)
{
    // Whatever starts the close, a running transfer gets the same question.
    Q_UNUSED(appQuitting);
    bool refuse = false;
    if (state_.status == State::StatusRunning) {
        if (ConfirmAbort())
            transfer_.StopAndRelease();
        else
            refuse = true;
    }
    Window_Methods::WindowCloseWithOption();
    return refuse;
}

void TFTP_Wnd::Event_Close()
{
    Window_Methods::UnregisterWindow(this);
    Menus::Clean(state_.setUp.mode);
    progressUpdater_->SetMode(Timer::ModeOff);
    transfer_.Release();
}

void TFTP_Wnd::Event_Deactivate()
{
    Menus::Clean(state_.setUp.mode);
}

void TFTP_Wnd::Event_EnableMenuItems()
{
    Menus::EnableForEditing(editingFocus_);
    Menus::Enable(view_.Shown() ? view_.Shown()->menu : TransferView::Menu{}, state_.setUp.mode,
                  state_.setUp.negotiate);
}

// --- menu commands ---

bool TFTP_Wnd::_FileClose_Action()
{
    close();
    return false;
}

bool TFTP_Wnd::_OptionsTransferType_Action(int index)
{
    state_.setUp.mode = index;
    UpdateControls();
    return false;
}

bool TFTP_Wnd::_FileRunAgain_Action()
{
    if (TransferPresenter::CanRunAgain(state_))
        StartTransfer();
    return false;
}

bool TFTP_Wnd::_FileDetails_Action()
{
    ShowDetails();
    return false;
}

bool TFTP_Wnd::_OptionsFasterTransfer_Action()
{
    state_.setUp.negotiate = !state_.setUp.negotiate;
    UpdateControls();
    return false;
}

// --- keys ---

void TFTP_Wnd::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const std::optional<TransferView>& shown = view_.Shown();
    if (isReturn && plain && shown && shown->DefaultLook().enabled && shown->DefaultLook().visible) {
        view_.DefaultButton(shown->byDefault)->click();
        event->accept();
        return;
    }
    WindowBase::keyPressEvent(event);
}

}  // namespace ostrel
