#include "window/TFTP_Wnd.h"

#include "controls/FilenameField.h"
#include "controls/IP_Field.h"
#include "controls/PushButton_Glue.h"
#include "controls/TFTP_Button.h"
#include "controls/TFTP_Dimmer.h"
#include "controls/TFTP_Dropper.h"
#include "controls/TextFieldTFTP.h"
#include "engine/TFTP_Writer.h"
#include "platform/Backend.h"
#include "platform/gui/DesktopNotifier.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/MenuBarModel.h"
#include "platform/gui/MenuItem.h"
#include "platform/gui/ScreenText.h"
#include "platform/gui/StandardEditing.h"
#include "platform/gui/WindowList.h"
#include "report/TransferReport.h"
#include "shell/FileTypes.h"
#include "shell/General_Methods.h"
#include "shell/Window_Methods.h"
#include "window/ElidedLabel.h"
#include "window/ProgressUpdater.h"
#include "window/TFTP_Wnd_Layout.h"
#include "window/TFTP_Wnd_Texts.h"
#include "window/TransferPresenter.h"
#include "window/TypeBBtn.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QShortcut>
#include <QTextDocument>

namespace ostrel {

namespace {

using Texts = TFTP_Wnd_Texts;
using State = TransferWindowState;

// The window's items in the application's menu bar, by their names there.
constexpr const char* FileCloseItem = "FileClose";
constexpr const char* TransferTypeItem = "OptionsTransferType";
constexpr const char* FasterTransferItem = "OptionsFasterTransfer";
constexpr const char* RunAgainItem = "FileRunAgain";
constexpr const char* DetailsItem = "FileDetails";

// The help tag is also what a screen reader gives as the description.
void SetHelp(QWidget* control, const QString& help)
{
    control->setToolTip(help);
    control->setAccessibleDescription(help);
}

MenuItem* ItemNamed(const char* name, int index = 0)
{
    MenuBarModel* model = MenuBarModel::Instance();
    return model ? model->Item(QString::fromLatin1(name), index) : nullptr;
}

QString DecodedName(const std::string& name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

}  // namespace

TFTP_Wnd::TFTP_Wnd(QWidget* parent)
    : WindowBase(parent)
{
    setWindowTitle(Texts::CreationTitle());
    // No maximise or minimise button, and a hint that the size is fixed, so
    // that no window manager offers to resize it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The window takes the size of its content area and menu bar, and keeps it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    CreateControls();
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

template <typename ControlType> ControlType* TFTP_Wnd::Place(const char* name, ControlType* control, int index)
{
    AddControl(QString::fromLatin1(name), control, index);
    return control;
}

void TFTP_Wnd::CreateControls()
{
    CreateSetUpControls();
    CreateStripControls();
    DescribeControls();
    ConnectControls();
    TFTP_Wnd_Layout::Arrange(*this);
    TFTP_Wnd_Layout::OrderTabStops(*this);
    progressUpdater_ = std::make_unique<ostrel::ProgressUpdater>(*this);
}

void TFTP_Wnd::CreateSetUpControls()
{
    fileDropper_ = Place("FileDropper", new TFTP_Dropper);
    fileDropper_->setFocusPolicy(Qt::NoFocus);
    fileBtn_ = Place("FileBtn", new TFTP_Button(Texts::FileCaption(), fileDropper_));
    fileFld_ = Place("FileFld", new FilenameField(Texts::NoFile(), fileDropper_));
    fileFld_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fileFld_->setTextInteractionFlags(Qt::NoTextInteraction);

    placard1_ = Place("Placard1", new QFrame);
    placard1_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    for (int index : {State::DirectionSend, State::DirectionReceive}) {
        auto* button = new ostrel::TypeBBtn(index, Texts::DirectionCaption(index), placard1_);
        button->SetValue(index == state_.setUp.direction);
        typeBBtns_.at(static_cast<std::size_t>(index)) = Place("TypeBBtn", button, index);
    }

    staticText1_ = Place("StaticText1", new QLabel(Texts::AddressLabel()));
    addressFld_ = Place("AddressFld", new IP_Field);
    // A placeholder, not text: Start waits until an address is typed.
    addressFld_->setPlaceholderText(Texts::AddressPlaceholder());
    staticText2_ = Place("StaticText2", new QLabel(Texts::PasswordLabel()));
    passwordFld_ = Place("PasswordFld", new TextFieldTFTP);
    passwordFld_->setEchoMode(QLineEdit::Password);
    staticText3_ = Place("StaticText3", new QLabel(Texts::RemoteLabel()));
    remoteFld_ = Place("RemoteFld", new TextFieldTFTP);
    remoteResetBtn_ = Place("RemoteResetBtn", new TFTP_Button(Texts::RemoteResetCaption()));
    staticText1_->setBuddy(addressFld_);
    staticText2_->setBuddy(passwordFld_);
    staticText3_->setBuddy(remoteFld_);
    separator1_ = Place("Separator1", new QFrame);
    separator1_->setFrameStyle(QFrame::HLine | QFrame::Sunken);
}

void TFTP_Wnd::CreateStripControls()
{
    startBtn_ = Place("StartBtn", new PushButton_Glue(Texts::StartCaption()));
    transferPBar_ = Place("TransferPBar", new QProgressBar);
    transferPBar_->setTextVisible(false);
    modeFld_ = Place("ModeFld", new QLabel(Texts::TextModeCaption()));
    modeFld_->setAlignment(Qt::AlignCenter);
    modeFld_->setAutoFillBackground(true);
    modeFld_->setBackgroundRole(QPalette::Highlight);
    modeFld_->setForegroundRole(QPalette::HighlightedText);
    detailsBtn_ = Place("DetailsBtn", new TFTP_Button(Texts::DetailsCaption()));
    runAgainBtn_ = Place("RunAgainBtn", new TFTP_Button(Texts::RunAgainCaption()));

    // One-line status texts cut what does not fit; the outcome and the hint
    // wrap, so that every word of a reason is read in the window.
    outputFld_ = Place("OutputFld", new ElidedLabel);
    meterFld_ = Place("MeterFld", new ElidedLabel);
    meterFld_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel* line : {outputFld_, meterFld_})
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    errorFld_ = Place("ErrorFld", new QLabel);
    hintFld_ = Place("HintFld", new QLabel);
    for (QLabel* wrapped : {errorFld_, hintFld_}) {
        wrapped->setTextFormat(Qt::PlainText);
        wrapped->setWordWrap(true);
        wrapped->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // Shown by the first UpdateControls as the state calls for.
    for (QWidget* strip : std::initializer_list<QWidget*>{transferPBar_, outputFld_, errorFld_, meterFld_, modeFld_,
                                                          detailsBtn_, runAgainBtn_})
        strip->hide();
}

void TFTP_Wnd::DescribeControls()
{
    for (const Texts::Described& described : Texts::Descriptions()) {
        QWidget* control = Control(QString::fromLatin1(described.control), described.index);
        if (!described.name.isEmpty())
            control->setAccessibleName(described.name);
        if (described.tip)
            control->setToolTip(described.description);
        control->setAccessibleDescription(described.description);
    }
}

void TFTP_Wnd::ConnectControls()
{
    connect(fileDropper_, &TFTP_Dropper::Opened, this, [this] { FileDropper_Open(); });
    // The drop is handled once the drag has ended: a message shown from
    // inside the drop would hold the file manager that the drag came from.
    connect(fileDropper_, &TFTP_Dropper::DropObject, this, [this](const std::vector<FolderItemPtr>& items) {
        QMetaObject::invokeMethod(
            this, [this, items] { FileDropper_DropObject(items); }, Qt::QueuedConnection);
    });
    connect(fileBtn_, &QPushButton::clicked, this, [this] { FileBtn_Action(); });
    for (TFTP_BBtn* button : typeBBtns_) {
        auto* type = static_cast<ostrel::TypeBBtn*>(button);
        connect(type, &QPushButton::clicked, this, [this, type] { TypeBBtn_Action(type); });
    }
    connect(startBtn_, &QPushButton::clicked, this, [this] { StartBtn_Action(); });
    connect(detailsBtn_, &QPushButton::clicked, this, [this] { ShowDetails(); });
    connect(runAgainBtn_, &QPushButton::clicked, this, [this] { StartTransfer(); });
    connect(remoteResetBtn_, &QPushButton::clicked, this, [this] { RemoteResetBtn_Action(); });
    for (TextFieldPlus* field : std::initializer_list<TextFieldPlus*>{addressFld_, passwordFld_, remoteFld_}) {
        // Each field selects its text as it takes the focus: typing replaces it.
        connect(field->Events(), &TextEvents::GotFocus, this,
                [field] { field->SetSelection(0, static_cast<int>(field->Text().size())); });
        connect(field->Events(), &TextEvents::TextChange, this, [this] {
            TakeTypedTexts();
            UpdateControls();
        });
    }
    // Only the user's own edits (typing, pasting) end the link to the local file.
    connect(remoteFld_, &QLineEdit::textEdited, this, [this] { RemoteFld_TextEdited(); });
}

void TFTP_Wnd::AddMenuHandlers()
{
    auto add = [this](const char* item, auto handler) { AddMenuHandler(QString::fromLatin1(item), handler); };
    add(FileCloseItem, [this](int) { return _FileClose_Action(); });
    add(TransferTypeItem, [this](int index) { return _OptionsTransferType_Action(index); });
    add(FasterTransferItem, [this](int) { return _OptionsFasterTransfer_Action(); });
    add(RunAgainItem, [this](int) { return _FileRunAgain_Action(); });
    add(DetailsItem, [this](int) { return _FileDetails_Action(); });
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
    const State::SetUp& setUp = state_.setUp;
    TransferHandle::Order order;
    order.send = setUp.direction == State::DirectionSend;
    order.file = file_;
    order.address = setUp.address.toStdString();
    order.password = setUp.password.toStdString();
    order.remoteName = RemoteNameToSend();
    order.mode = setUp.mode;
    order.negotiate = setUp.negotiate;
    started_ = QDateTime::currentDateTime();
    state_.ranAs = setUp;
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
    if (stopped || !ranLong || InFront() || !shown_)
        return;
    QStringList lines;
    for (const QString& line : {NumberedTitleName(), shown_->outcome.text, shown_->meter.text}) {
        if (!line.isEmpty())
            lines << ScreenText::OneLine(line);
    }
    DesktopNotifier::Post(Texts::NoticeSummary(state_.status == State::StatusSucceeded), lines.join(QLatin1Char('\n')),
                          [window = QPointer<TFTP_Wnd>(this)] {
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
    // The transfer as it ran, whatever the window is set up for since.
    const State::SetUp& ran = state_.ranAs ? *state_.ranAs : state_.setUp;
    TransferReport::Heading heading;
    heading.started = started_;
    heading.send = ran.direction == State::DirectionSend;
    heading.localPath = ran.localPath;
    heading.mode = Texts::ModeName(ran.mode);
    heading.outcome = TransferPresenter::RecordOutcome(state_, *transfer);
    detailsDialog_->SetText(Texts::DetailsTitle().arg(ran.localName), TransferReport::RecordText(*transfer, heading));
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
    Apply(TransferPresenter::Present(state_, transfer, meter_), refit);
}

void TFTP_Wnd::Apply(const TransferView& view, bool refit)
{
    if (!shown_ || shown_->dimmed != view.dimmed)
        DimControls(view.dimmed);
    for (const auto& [button, look] : {std::pair<QPushButton*, const TransferView::Button&>{startBtn_, view.start},
                                       {detailsBtn_, view.details},
                                       {runAgainBtn_, view.runAgain}}) {
        button->setText(look.caption);
        SetHelp(button, look.help);
        button->setEnabled(look.enabled);
        button->setVisible(look.visible);
        button->setDefault(button == DefaultButton(view.byDefault));
    }
    remoteResetBtn_->setEnabled(view.remoteResetEnabled);
    SetHelp(fileDropper_, view.dropperHelp);
    modeFld_->setVisible(view.modeShown);
    ApplyStrip(view);
    if (view.title != windowTitle())
        setWindowTitle(view.title);
    refit = refit || !shown_ || shown_->outcome != view.outcome || shown_->hint != view.hint;
    shown_ = view;
    if (refit)
        TFTP_Wnd_Layout::FitWrappedTexts(*this);
}

void TFTP_Wnd::ApplyStrip(const TransferView& view)
{
    transferPBar_->setVisible(view.bar.visible);
    transferPBar_->setRange(0, view.bar.maximum);
    transferPBar_->setValue(view.bar.value);
    SetStatusText(outputFld_, view.progress.text, Texts::ProgressName());
    outputFld_->setVisible(view.progress.visible);
    SetStatusText(errorFld_, view.outcome.text, Texts::OutcomeName());
    errorFld_->setVisible(view.outcome.visible);
    // The outcome's help carries untrusted text (a server's reason, a file's
    // name): its tool tip is mark-up made from the plain text.
    const bool told = !view.outcomeHelp.isEmpty();
    errorFld_->setToolTip(told ? Qt::convertFromPlainText(view.outcomeHelp) : QString());
    errorFld_->setAccessibleDescription(told ? view.outcomeHelp : Texts::OutcomeHelp());
    SetStatusText(meterFld_, view.meter.text, Texts::MeterName());
    meterFld_->setVisible(view.meter.visible);
    hintFld_->setText(view.hint.text);
    hintFld_->setVisible(view.hint.visible);
}

void TFTP_Wnd::SetStatusText(QLabel* label, const QString& text, const QString& emptyName)
{
    // Only a change is announced: the poll comes ten times a second, the
    // text changes far less often, and at the end of a transfer not at all.
    if (label->text() == text)
        return;
    label->setText(text);
    // A screen reader reads the line by its text, and by what it is for
    // while it has none; it is told that the name changed.
    label->setAccessibleName(text.isEmpty() ? emptyName : text);
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void TFTP_Wnd::DimControls(bool dim)
{
    for (const ControlEntry& entry : Controls()) {
        if (auto* dimmer = dynamic_cast<TFTP_Dimmer*>(entry.widget.data()))
            dimmer->DimMe(dim);
    }
}

QPushButton* TFTP_Wnd::DefaultButton(TransferView::Default which) const
{
    switch (which) {
    case TransferView::Default::RunAgain:
        return runAgainBtn_;
    case TransferView::Default::Details:
        return detailsBtn_;
    case TransferView::Default::Start:
        break;
    }
    return startBtn_;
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
    for (TFTP_BBtn* each : typeBBtns_)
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

std::string TFTP_Wnd::RemoteNameToSend() const
{
    if (state_.remoteFollowsLocal)
        return {};
    return state_.setUp.remote.trimmed().toUtf8().toStdString();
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
    CleanOptionsMenu();
    progressUpdater_->SetMode(Timer::ModeOff);
    transfer_.Release();
}

void TFTP_Wnd::Event_Deactivate()
{
    CleanOptionsMenu();
}

void TFTP_Wnd::EnableForEditingFocus()
{
    MenuBarModel* model = MenuBarModel::Instance();
    if (!model || !editingFocus_ || !qobject_cast<QMenuBar*>(MenuBarModel::FocusedControl()))
        return;
    StandardEditing::EnableItems(*model, editingFocus_);
    if (auto* control = dynamic_cast<MenuCommandTarget*>(editingFocus_.data()))
        control->EnableMenuItems();
}

void TFTP_Wnd::Event_EnableMenuItems()
{
    EnableForEditingFocus();
    const TransferView::Menu menu = shown_ ? shown_->menu : TransferView::Menu{};
    if (MenuItem* close = ItemNamed(FileCloseItem))
        close->SetEnabled(true);
    for (int index : {State::ModeBinary, State::ModeText}) {
        if (MenuItem* type = ItemNamed(TransferTypeItem, index)) {
            type->SetEnabled(true);
            type->SetChecked(index == state_.setUp.mode);
        }
    }
    if (MenuItem* again = ItemNamed(RunAgainItem))
        again->SetEnabled(menu.runAgain);
    if (MenuItem* details = ItemNamed(DetailsItem))
        details->SetEnabled(menu.details);
    if (MenuItem* faster = ItemNamed(FasterTransferItem)) {
        faster->SetEnabled(menu.faster);
        faster->SetChecked(state_.setUp.negotiate);
    }
}

void TFTP_Wnd::CleanOptionsMenu()
{
    if (MenuItem* type = ItemNamed(TransferTypeItem, state_.setUp.mode))
        type->SetChecked(false);
    if (MenuItem* faster = ItemNamed(FasterTransferItem))
        faster->SetChecked(false);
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
    QPushButton* button = DefaultButton(shown_ ? shown_->byDefault : TransferView::Default::Start);
    if (isReturn && plain && button->isEnabled() && button->isVisible()) {
        button->click();
        event->accept();
        return;
    }
    WindowBase::keyPressEvent(event);
}

}  // namespace ostrel
