/*
 * Runs one Serve window. Choices are loaded from ServeChoicesStore, edited through the controls
 * and saved on every change. The TFTP server is created, queried and destroyed only inside
 * loop_.Call, and the window reads the results once Call returns. The server's start and finish
 * callbacks move to the window thread through OnWindowThread and go into journal_. Every change
 * ends in Refresh: CurrentState gathers problemState_, choices_, the listening address, interfaces
 * and journal into a State, ServePresenter::Present turns it into a ServeView, and Apply writes
 * that view to the widgets with their signals blocked. poll_ runs while serving; interfacesPoll_
 * runs while the window is open.
 */
#include "window/Serve_Wnd.h"

#include "platform/Backend.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/MenuBarModel.h"
#include "platform/gui/MenuItem.h"
#include "server/FileDescriptor.h"
#include "shell/Window_Methods.h"
#include "window/ElidedLabel.h"
#include "window/ServeChoicesStore.h"
#include "window/ServeTableModel.h"
#include "window/Serve_Texts.h"
#include "window/TFTP_Wnd_Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <utility>

namespace ostrel {

namespace {
// Menu item names, used both to enable items and to register their handlers.
constexpr const char* FileCloseItem = "FileClose";
constexpr const char* DetailsItem = "FileDetails";
constexpr const char* SaveLogItem = "FileSaveLog";
// The number of upload policies. It holds only while Replace is the last enumerator and the
// enumerators count up from 0, because combo box indices are used as policy values.
constexpr int UploadPolicies = static_cast<int>(UploadPolicy::Replace) + 1;
constexpr int TableMinimumHeight = 160;
// What the columns are made wide enough for at first; the outcome takes
// the rest.
constexpr std::pair<int, const char*> ColumnSamples[] = {
    {ServeView::TimeColumn, "00:00:00"},     {ServeView::ClientColumn, "[2001:db8:ffff::ffff]:65535"},
    {ServeView::DirectionColumn, "Request"}, {ServeView::NameColumn, "firmware-image.bin"},
    {ServeView::SizeColumn, "1,000.0 MB"},   {ServeView::ProgressColumn, "Progress"},
    {ServeView::RateColumn, "1,000.0 MB/s"},
};
// Added to each sample's text width to leave room for cell margins.
constexpr int CellPadding = 16;
// Room for the table's columns at first; the user may resize.
constexpr QSize InitialSize(760, 600);

void SetEnabled(const char* name, bool enabled)
{
    // With no menu bar model, or no item of that name, nothing changes.
    if (MenuBarModel* model = MenuBarModel::Instance()) {
        if (MenuItem* item = model->Item(QLatin1String(name)))
            item->SetEnabled(enabled);
    }
}

// Sets a label's text, and tells screen readers when it changed.
void ShowText(QLabel* label, const QString& text)
{
    // The text is set only when it differs, so periodic refreshes do not re-announce unchanged
    // text. The label is shown exactly when it has text.
    if (label->text() != text) {
        label->setText(text);
        label->setAccessibleDescription(text);
    }
    label->setVisible(!text.isEmpty());
}

template <typename Control> Control* Named(Control* control, const QString& accessibleName)
{
    // Returns the control so it can be created and named in one expression.
    control->setAccessibleName(accessibleName);
    return control;
}

// A caption without its mnemonic, for screen readers and tool tips.
QString Plain(QString caption)
{
    // Removes every '&' and every ':'. For example, "&Listen on:" becomes "Listen on".
    return caption.remove(QLatin1Char('&')).remove(QLatin1Char(':'));
}
}  // namespace

Serve_Wnd::Serve_Wnd(std::unique_ptr<ServeInterfaces> interfaces, std::unique_ptr<ServePortAccess> portAccess,
                     QWidget* parent)
    : WindowBase(parent)
    , choices_(ServeChoicesStore::Load())
    , interfaces_(interfaces ? std::move(interfaces) : std::make_unique<ServeInterfaces>())
    , portAccess_(portAccess ? std::move(portAccess) : std::make_unique<ServePortAccess>())
{
    // The server's listening socket, once it opens, is what makes its loop
    // busy; a window that serves nothing must not.
    loop_.SettleClaim();
    // Controls must exist before they are laid out, connected and put in tab order, since those
    // steps use the member pointers.
    CreateControls();
    ArrangeControls();
    ConnectControls();
    OrderTabStops();
    AddMenuHandlers();
    poll_.SetPeriod(PollMs);
    poll_.Action = [this] { Poll(); };
    interfacesPoll_.SetPeriod(InterfacesPollMs);
    interfacesPoll_.Action = [this] { RefreshInterfaces(); };
    // Addresses are read before the first Refresh so that the first view already offers them.
    // Afterwards only RefreshInterfaces updates them.
    addresses_ = interfaces_->Addresses();
    Refresh();
    // The window opens at no less than 760 by 600, or larger if the layout needs it.
    resize(sizeHint().expandedTo(InitialSize));
}

Serve_Wnd::~Serve_Wnd()
{
    // Both timers are stopped before the server ends, so no Poll or interface refresh runs during
    // teardown.
    poll_.SetMode(Timer::ModeOff);
    interfacesPoll_.SetMode(Timer::ModeOff);
    EndServer();
}

// --- controls ---

void Serve_Wnd::CreateControls()
{
    folderFld_ = Named(new ElidedLabel, Plain(Serve_Texts::FolderLabel()));
    folderFld_->SetElideMode(Qt::ElideMiddle);
    folderBtn_ = Named(new QPushButton(Serve_Texts::ChooseFolder()), Plain(Serve_Texts::FolderLabel()));
    addressBox_ = Named(new QComboBox, Plain(Serve_Texts::AddressLabel()));
    portBox_ = Named(new QSpinBox, Plain(Serve_Texts::PortLabel()));
    // Port 0 is outside the range, so the spin box always holds a concrete port.
    portBox_->setRange(1, ServeChoices::LastPort);
    uploadsBox_ = Named(new QComboBox, Plain(Serve_Texts::UploadsLabel()));
    // Items are added in enum order, so an item's index equals its UploadPolicy value; the uploads
    // handler and Apply both depend on this.
    for (int policy = 0; policy < UploadPolicies; ++policy)
        uploadsBox_->addItem(Serve_Texts::UploadChoice(policy));
    clientsFld_ = Named(new QLineEdit, Plain(Serve_Texts::ClientsLabel()));
    clientsFld_->setPlaceholderText(Serve_Texts::ClientsPlaceholder());
    clientsProblemFld_ = new QLabel;
    // Plain text, because the problem line quotes whatever the user typed.
    clientsProblemFld_->setTextFormat(Qt::PlainText);
    clientsProblemFld_->setWordWrap(true);
    listeningPortBox_ = new QCheckBox(Serve_Texts::ListeningPortChoice());
    listeningPortNote_ = new QLabel(Serve_Texts::ListeningPortExplanation());
    listeningPortNote_->setTextFormat(Qt::PlainText);
    // Screen readers hear the note's explanation together with the check box.
    listeningPortBox_->setAccessibleDescription(listeningPortNote_->text());
    // Both limit boxes get the row label in their names, e.g. "Transfers at once Overall" once
    // Plain strips the ':' and '&'.
    overallBox_ =
        Named(new QSpinBox, Plain(Serve_Texts::LimitsLabel() + QLatin1Char(' ') + Serve_Texts::OverallLimit()));
    overallBox_->setRange(1, ServeChoices::MostTransfers);
    perClientBox_ =
        Named(new QSpinBox, Plain(Serve_Texts::LimitsLabel() + QLatin1Char(' ') + Serve_Texts::PerClientLimit()));
    perClientBox_->setRange(1, ServeChoices::MostTransfers);
    startBtn_ = new QPushButton;
    problemFld_ = new QLabel;
    problemFld_->setTextFormat(Qt::PlainText);
    problemFld_->setWordWrap(true);
    // The problem text can be selected so it can be copied, such as the ss command in the
    // port-in-use message.
    problemFld_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    helperBtn_ = new QPushButton(Serve_Texts::HelperCaption());
    administratorBtn_ = new QPushButton(Serve_Texts::AdministratorCaption());
    otherPortBtn_ = new QPushButton(Serve_Texts::OtherPortCaption(ServeChoices::UnprivilegedPort));
    devicesFld_ = Named(new QLabel, Plain(Serve_Texts::DevicesLabel()));
    devicesFld_->setTextFormat(Qt::PlainText);
    devicesFld_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Strong focus puts the devices list in the tab order, so keyboard users can reach and select
    // the addresses.
    devicesFld_->setFocusPolicy(Qt::StrongFocus);
    portNoteFld_ = new QLabel;
    portNoteFld_->setTextFormat(Qt::PlainText);
    portNoteFld_->setWordWrap(true);
    model_ = new ServeTableModel(this);
    table_ = Named(new QTableView, Serve_Texts::TableName());
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of moving between cells, following OrderTabStops.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // One line a row; a cell's tool tip holds what does not fit.
    table_->setWordWrap(false);
    // Each listed column is sized from its sample in the table's font. The Outcome column is not
    // listed and takes the remaining width through setStretchLastSection.
    for (const auto& [column, widest] : ColumnSamples)
        table_->setColumnWidth(column, table_->fontMetrics().horizontalAdvance(QLatin1String(widest)) + CellPadding);
    table_->setMinimumHeight(TableMinimumHeight);
    detailsBtn_ = new QPushButton(Serve_Texts::DetailsCaption());
    clearBtn_ = new QPushButton(Serve_Texts::ClearCaption());
    droppedFld_ = new QLabel;
    droppedFld_->setTextFormat(Qt::PlainText);
    statusFld_ = Named(new QLabel, Serve_Texts::StatusName());
    statusFld_->setTextFormat(Qt::PlainText);
}

void Serve_Wnd::ArrangeControls()
{
    auto* area = new QWidget(this);
    setCentralWidget(area);
    auto* form = new QFormLayout;
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderFld_, 1);
    folderRow->addWidget(folderBtn_);
    form->addRow(Serve_Texts::FolderLabel(), folderRow);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(addressBox_, 1);
    auto* portLabel = new QLabel(Serve_Texts::PortLabel());
    portLabel->setBuddy(portBox_);
    addressRow->addWidget(portLabel);
    addressRow->addWidget(portBox_);
    auto* addressLabel = new QLabel(Serve_Texts::AddressLabel());
    addressLabel->setBuddy(addressBox_);
    form->addRow(addressLabel, addressRow);
    auto* uploadsLabel = new QLabel(Serve_Texts::UploadsLabel());
    uploadsLabel->setBuddy(uploadsBox_);
    form->addRow(uploadsLabel, uploadsBox_);
    auto* clientsLabel = new QLabel(Serve_Texts::ClientsLabel());
    clientsLabel->setBuddy(clientsFld_);
    // A hidden problem line takes no room: it shares the field's row.
    auto* clientsColumn = new QVBoxLayout;
    clientsColumn->addWidget(clientsFld_);
    clientsColumn->addWidget(clientsProblemFld_);
    form->addRow(clientsLabel, clientsColumn);
    auto* limitsRow = new QHBoxLayout;
    auto* overallLabel = new QLabel(Serve_Texts::OverallLimit());
    overallLabel->setBuddy(overallBox_);
    auto* perClientLabel = new QLabel(Serve_Texts::PerClientLimit());
    perClientLabel->setBuddy(perClientBox_);
    limitsRow->addWidget(overallLabel);
    limitsRow->addWidget(overallBox_);
    limitsRow->addWidget(perClientLabel);
    limitsRow->addWidget(perClientBox_);
    limitsRow->addStretch(1);
    form->addRow(Serve_Texts::LimitsLabel(), limitsRow);
    auto* listeningColumn = new QVBoxLayout;
    listeningColumn->setSpacing(0);
    listeningColumn->addWidget(listeningPortBox_);
    listeningColumn->addWidget(listeningPortNote_);
    // An empty label, so the check box and its note line up with the fields above.
    form->addRow(QString(), listeningColumn);

    auto* startRow = new QHBoxLayout;
    startRow->addStretch(1);
    startRow->addWidget(startBtn_);
    auto* waysRow = new QHBoxLayout;
    waysRow->addWidget(helperBtn_);
    waysRow->addWidget(administratorBtn_);
    waysRow->addWidget(otherPortBtn_);
    waysRow->addStretch(1);
    auto* devicesRow = new QHBoxLayout;
    devicesRow->addWidget(new QLabel(Serve_Texts::DevicesLabel()), 0, Qt::AlignTop);
    devicesRow->addWidget(devicesFld_, 1);
    auto* tableButtons = new QHBoxLayout;
    tableButtons->addWidget(droppedFld_);
    tableButtons->addStretch(1);
    tableButtons->addWidget(detailsBtn_);
    tableButtons->addWidget(clearBtn_);

    // Passing `area` makes this layout the central widget's layout.
    auto* column = new QVBoxLayout(area);
    column->addLayout(form);
    column->addLayout(startRow);
    column->addWidget(problemFld_);
    column->addLayout(waysRow);
    column->addLayout(devicesRow);
    column->addWidget(portNoteFld_);
    // The table gets stretch 1, so it takes all extra height when the window grows.
    column->addWidget(table_, 1);
    column->addLayout(tableButtons);
    column->addWidget(statusFld_);

    const std::pair<const char*, QWidget*> controls[] = {
        {"FolderFld", folderFld_},
        {"FolderBtn", folderBtn_},
        {"AddressBox", addressBox_},
        {"PortBox", portBox_},
        {"UploadsBox", uploadsBox_},
        {"ClientsFld", clientsFld_},
        {"ClientsProblemFld", clientsProblemFld_},
        {"OverallBox", overallBox_},
        {"PerClientBox", perClientBox_},
        {"ListeningPortBox", listeningPortBox_},
        {"StartBtn", startBtn_},
        {"ProblemFld", problemFld_},
        {"HelperBtn", helperBtn_},
        {"AdministratorBtn", administratorBtn_},
        {"OtherPortBtn", otherPortBtn_},
        {"DevicesFld", devicesFld_},
        {"PortNoteFld", portNoteFld_},
        {"Table", table_},
        {"DetailsBtn", detailsBtn_},
        {"ClearBtn", clearBtn_},
        {"DroppedFld", droppedFld_},
        {"StatusFld", statusFld_},
    };
    for (const auto& [name, control] : controls)
        AddControl(QLatin1String(name), control);
}

void Serve_Wnd::OrderTabStops()
{
    // Only focusable controls are listed. Read-only labels other than the devices list are left
    // out.
    const QWidget* order[] = {folderBtn_,  addressBox_, portBox_,          uploadsBox_,
                              clientsFld_, overallBox_, perClientBox_,     listeningPortBox_,
                              startBtn_,   helperBtn_,  administratorBtn_, otherPortBtn_,
                              devicesFld_, table_,      detailsBtn_,       clearBtn_};
    // setTabOrder chains each pair in turn, so focus moves through the array from first to last.
    for (std::size_t at = 1; at < std::size(order); ++at)
        setTabOrder(const_cast<QWidget*>(order[at - 1]), const_cast<QWidget*>(order[at]));
}

void Serve_Wnd::ConnectControls()
{
    connect(folderBtn_, &QPushButton::clicked, this, &Serve_Wnd::ChooseFolder);
    connect(startBtn_, &QPushButton::clicked, this, &Serve_Wnd::StartOrStop);
    connect(helperBtn_, &QPushButton::clicked, this, &Serve_Wnd::UseHelper);
    connect(administratorBtn_, &QPushButton::clicked, this, &Serve_Wnd::UseAdministrator);
    connect(otherPortBtn_, &QPushButton::clicked, this, &Serve_Wnd::UseOtherPort);
    connect(detailsBtn_, &QPushButton::clicked, this, [this] { ShowDetails(); });
    connect(clearBtn_, &QPushButton::clicked, this, &Serve_Wnd::ClearFinished);
    // Enter or a double-click on a row.
    connect(table_, &QTableView::activated, this, [this](const QModelIndex& index) { ShowDetails(index.row()); });
    connect(addressBox_, &QComboBox::activated, this, [this](int index) {
        // Apply fills the box and shown_.addresses from the same view, so an item's index maps to
        // its address. An index outside the list leaves the address as it was.
        if (index >= 0 && static_cast<std::size_t>(index) < shown_.addresses.size())
            choices_.address = shown_.addresses[static_cast<std::size_t>(index)].address;
        ChoicesChanged();
    });
    // valueChanged also fires when Apply calls setValue. Apply blocks these signals so a refresh
    // does not feed back into the choices.
    connect(portBox_, &QSpinBox::valueChanged, this, [this](int port) {
        choices_.port = port;
        ChoicesChanged();
    });
    connect(uploadsBox_, &QComboBox::activated, this, [this](int index) {
        // The index is a policy value because the items were added in enum order.
        choices_.uploads = static_cast<UploadPolicy>(index);
        ChoicesChanged();
    });
    // textEdited fires only on user edits, not on Apply's setText, so refreshing does not write
    // the field back into the choices.
    connect(clientsFld_, &QLineEdit::textEdited, this, [this](const QString& text) {
        choices_.clients = text;
        ChoicesChanged();
    });
    connect(listeningPortBox_, &QCheckBox::toggled, this, [this](bool on) {
        choices_.answerFromListeningPort = on;
        ChoicesChanged();
    });
    connect(overallBox_, &QSpinBox::valueChanged, this, [this](int count) {
        choices_.maxTransfers = count;
        ChoicesChanged();
    });
    connect(perClientBox_, &QSpinBox::valueChanged, this, [this](int count) {
        choices_.maxPerClient = count;
        ChoicesChanged();
    });
}

void Serve_Wnd::AddMenuHandlers()
{
    AddMenuHandler(QLatin1String(FileCloseItem), [this](int) {
        close();
        return true;
    });
    AddMenuHandler(QLatin1String(DetailsItem), [this](int) {
        ShowDetails();
        return true;
    });
    AddMenuHandler(QLatin1String(SaveLogItem), [this](int) {
        SaveLog();
        return true;
    });
}

// --- commands ---

void Serve_Wnd::ChooseFolder()
{
    // A cancelled dialog leaves the folder as it was. decodeName is the counterpart of encodeName
    // in SettingsFor.
    if (const FolderItemPtr folder = Dialogs::GetFolderItem(choices_.folder)) {
        choices_.folder = QFile::decodeName(folder->Path().string().c_str());
        ChoicesChanged();
    }
}

void Serve_Wnd::StartOrStop()
{
    if (server_) {
        // With no transfers running, Stop needs no confirmation.
        if (RunningCount() == 0 || ConfirmStop())
            Stop();
    } else {
        Start();
    }
}

void Serve_Wnd::Start(int boundSocket)
{
    // Each attempt clears any earlier problem and access failure and records the choices it is
    // made with. The ways past a refusal later reuse these recorded choices.
    problemState_ = ServePresenter::State();
    problemState_.attempted = choices_;
    const std::optional<ClientRules> rules = ServePresenter::ClientRulesFrom(choices_.clients);
    // With no folder or an unreadable client list nothing starts. Refresh then shows the problem,
    // computed from the choices.
    if (choices_.folder.isEmpty() || !rules) {
        // A socket passed in goes to a FileDescriptor that ends at this return instead of to a
        // server.
        const FileDescriptor unused(boundSocket);
        Refresh();
        return;
    }
    // The server is made, runs and ends on the transfer loop (the I/O
    // thread); the window hears of its transfers there and notes them here.
    const ServeSettings settings = SettingsFor(*rules);
    std::optional<TFTPServer::StartProblem> problem;
    loop_.Call([&] {
        auto server = std::make_unique<TFTPServer>(settings);
        server->OnStarted([this](const ServedTransfer& transfer) {
            // The callback runs on the loop thread, so journal_ is touched only after the task
            // moves to the window thread.
            OnWindowThread([this, transfer] {
                journal_.Started(transfer, QDateTime::currentDateTime(), Backend::Current().NowMs());
            });
        });
        server->OnFinished([this](const FinishedTransfer& done) {
            // The transfer stays on its loop: the window takes it as it ended.
            std::optional<TransferSnapshot> ended;
            if (done.transfer)
                ended = done.transfer->Snapshot(true);
            FinishedTransfer told = done;
            // Only a copy without the transfer pointer crosses to the window thread; its state
            // travels in `ended`.
            told.transfer.reset();
            OnWindowThread([this, told, ended] { journal_.Finished(told, QDateTime::currentDateTime(), ended); });
        });
        problem = server->Start(boundSocket);
        if (!problem) {
            // The address and port are taken as the server reports them. CurrentState uses them
            // for the status.
            listening_ = Listening{server->Settings().address, server->Port()};
            server_ = std::move(server);
        }
    });
    if (problem) {
        problemState_.problem = problem;
    } else {
        // Polling and saving the choices happen only after a successful start.
        poll_.SetMode(Timer::ModeMultiple);
        ServeChoicesStore::Save(choices_);
    }
    Refresh();
}

void Serve_Wnd::OnWindowThread(std::function<void()> task)
{
    // In the simulation the loop is this thread; on the real backend the
    // task waits for this window's event loop (and is dropped with the
    // window).
    if (QThread::currentThread() == thread())
        task();
    else
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

std::vector<ServedTransfer> Serve_Wnd::RunningNow(bool withRecords) const
{
    std::vector<ServedTransfer> running;
    // Without a server the list is empty. `withRecords` is passed through to RunningSnapshots.
    if (server_)
        loop_.Call([&] { running = server_->RunningSnapshots(withRecords); });
    return running;
}

int Serve_Wnd::RunningCount() const
{
    int count = 0;
    // Without a server the count is 0, which StartOrStop and Event_CancelClose rely on to skip the
    // stop question.
    if (server_)
        loop_.Call([&] { count = server_->RunningTransfers(); });
    return count;
}

void Serve_Wnd::EndServer()
{
    if (!server_)
        return;
    loop_.Call([&] {
        // Stop and destruction both run on the loop, so the server ends on the thread it ran on.
        server_->Stop();
        server_.reset();
    });
}

void Serve_Wnd::Stop()
{
    // Polling ends before the server does, so no Poll asks a server that is going away.
    poll_.SetMode(Timer::ModeOff);
    EndServer();
    Refresh();
}

ServeSettings Serve_Wnd::SettingsFor(const ClientRules& rules) const
{
    ServeSettings settings;
    settings.folder = QFile::encodeName(choices_.folder).toStdString();
    // An empty address choice means every address.
    settings.address = choices_.address.isEmpty() ? ServeSettings::AllAddresses : choices_.address.toStdString();
    settings.port = choices_.port;
    settings.uploads = choices_.uploads;
    settings.clients = rules;
    settings.maxTransfers = choices_.maxTransfers;
    settings.maxPerClient = choices_.maxPerClient;
    settings.answerFromListeningPort = choices_.answerFromListeningPort;
    return settings;
}

void Serve_Wnd::UseHelper()
{
    // The recorded choices are used, not the controls' current values, so the socket matches the
    // request that was refused.
    TakeSocket(portAccess_->BindWithHelper(problemState_.attempted.address, problemState_.attempted.port));
}

void Serve_Wnd::UseAdministrator()
{
    // The administrator's dialog may take its time: the window stays open
    // until it is answered, as the way there runs on this window's loop.
    awaitingAdministrator_ = true;
    const ServePortAccess::Result result =
        portAccess_->BindAsAdministrator(problemState_.attempted.address, problemState_.attempted.port);
    awaitingAdministrator_ = false;
    TakeSocket(result);
}

void Serve_Wnd::TakeSocket(const ServePortAccess::Result& result)
{
    // A negative descriptor means failure. problemState_ is kept, with the failure text added, so
    // the ways stay offered.
    if (result.descriptor < 0) {
        problemState_.accessFailure = result.failure;
        Refresh();
        return;
    }
    // The socket is bound to the address and port that were refused: the
    // server serves what was asked then.
    choices_ = problemState_.attempted;
    Start(result.descriptor);
}

void Serve_Wnd::UseOtherPort()
{
    // The port is set and saved as a normal choice before starting, so the controls show the new
    // port.
    choices_.port = ServeChoices::UnprivilegedPort;
    ChoicesChanged();
    Start();
}

void Serve_Wnd::ShowDetails(int row)
{
    // The default of -1 means the current row. With no current row, IdAt gives nothing and nothing
    // is shown.
    if (row < 0)
        row = table_->currentIndex().row();
    const std::optional<std::uint64_t> id = model_->IdAt(row);
    const ServeRow* kept = id ? journal_.Row(*id) : nullptr;
    // A row the journal no longer keeps shows no details.
    if (!kept)
        return;
    ServeRow shown = *kept;
    // A running transfer's record as it is now.
    if (server_ && !shown.finished) {
        std::optional<ServedTransfer> running;
        // `true` asks for the transfer's record along with its snapshot.
        loop_.Call([&] { running = server_->RunningTransfer(shown.id, true); });
        if (running)
            shown.snapshot = running->snapshot;
    }
    // One dialog is created on first use and reused afterwards, so repeated Details calls update
    // it instead of opening more dialogs.
    if (!detailsDialog_)
        detailsDialog_ = new TransferDetailsDialog(this);
    // shown_ was set by the same Apply that filled the model, so `row` indexes it the same way as
    // the table.
    detailsDialog_->SetText(TFTP_Wnd_Texts::DetailsTitle().arg(shown_.rows[static_cast<std::size_t>(row)].name),
                            ServePresenter::RecordText(shown, choices_.folder, QLocale()));
    detailsDialog_->show();
    detailsDialog_->raise();
    detailsDialog_->activateWindow();
}

void Serve_Wnd::ClearFinished()
{
    // Refresh then brings the table and the Clear button in line with the journal.
    journal_.Clear();
    Refresh();
}

bool Serve_Wnd::SaveLog()
{
    // Returns false when the user cancels the dialog.
    const FolderItemPtr item = Dialogs::GetSaveFolderItem(Serve_Texts::LogFilter(), Serve_Texts::LogFileName());
    if (!item)
        return false;
    // The running transfers' records as they are now.
    if (server_)
        journal_.Watch(RunningNow(true), Backend::Current().NowMs());
    const QString text = ServePresenter::LogText(CurrentState(), QDateTime::currentDateTime().toString(Qt::ISODate));
    QSaveFile file(QFile::decodeName(item->Path().string().c_str()));
    // QSaveFile replaces the target file only on commit, so a failed write leaves any earlier file
    // untouched. A failure at any step shows the error below.
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
        return true;
    MessageDialogRequest request;
    request.title = windowTitle();
    request.message = Serve_Texts::LogNotSaved(file.errorString());
    request.icon = DialogIcon::Stop;
    Dialogs::ShowMessage(request);
    return false;
}

// --- state and view ---

void Serve_Wnd::ChoicesChanged()
{
    // Every change is saved immediately, not only when the window closes.
    ServeChoicesStore::Save(choices_);
    Refresh();
}

void Serve_Wnd::Poll()
{
    // Polling asks for snapshots without records; only Details and Save Log fetch records.
    if (server_)
        journal_.Watch(RunningNow(false), Backend::Current().NowMs());
    Refresh();
}

void Serve_Wnd::RefreshInterfaces()
{
    std::vector<ServeInterfaces::Address> now = interfaces_->Addresses();
    // The view is rebuilt only when the interface list has actually changed.
    if (now != addresses_) {
        addresses_ = std::move(now);
        Refresh();
    }
}

ServePresenter::State Serve_Wnd::CurrentState() const
{
    // Starting from problemState_ carries the problem, the attempted choices and the access
    // failure over; every other field is set below.
    ServePresenter::State state = problemState_;
    state.choices = choices_;
    state.serving = server_ != nullptr;
    if (server_) {
        const std::string& address = listening_.address;
        // "::" (or "0.0.0.0" where the system has no IPv6): every address.
        const bool everywhere = ServeSettings::IsEverywhere(address);
        // An all-addresses listen is passed on as an empty address.
        state.listeningAddress = everywhere ? QString() : QString::fromStdString(address);
        state.listeningPort = listening_.port;
        // The running count is asked of the server on every refresh.
        state.running = RunningCount();
    }
    state.interfaces = addresses_;
    state.journal = &journal_;
    state.today = QDate::currentDate();
    return state;
}

void Serve_Wnd::Refresh()
{
    Apply(ServePresenter::Present(CurrentState()));
}

void Serve_Wnd::Apply(const ServeView& view)
{
    setWindowTitle(view.title);
    folderFld_->setText(view.folder);
    // The combo box is rebuilt only when its items or index differ, and with signals blocked, so
    // refreshes leave an open popup alone and do not feed back into the choices.
    if (view.addresses != shown_.addresses || addressBox_->currentIndex() != view.addressIndex) {
        const QSignalBlocker quiet(addressBox_);
        addressBox_->clear();
        for (const ServeView::Choice& choice : view.addresses)
            addressBox_->addItem(choice.text);
        addressBox_->setCurrentIndex(view.addressIndex);
    }
    {
        // Blocked here so that setting the values does not trigger the change handlers, which
        // would save and refresh again.
        const QSignalBlocker quietPort(portBox_), quietUploads(uploadsBox_), quietListening(listeningPortBox_),
            quietOverall(overallBox_), quietPerClient(perClientBox_);
        portBox_->setValue(view.port);
        uploadsBox_->setCurrentIndex(view.uploads);
        listeningPortBox_->setChecked(view.answerFromListeningPort);
        overallBox_->setValue(view.maxTransfers);
        perClientBox_->setValue(view.maxPerClient);
    }
    // Setting the text while the user types would move the cursor, so it is set only when it
    // differs.
    if (clientsFld_->text() != view.clients)
        clientsFld_->setText(view.clients);
    // settingsEnabled applies to all eight setting controls at once.
    for (QWidget* setting : std::initializer_list<QWidget*>{folderBtn_, addressBox_, portBox_, uploadsBox_, clientsFld_,
                                                            listeningPortBox_, overallBox_, perClientBox_})
        setting->setEnabled(view.settingsEnabled);
    ShowText(clientsProblemFld_, view.clientsProblem);
    startBtn_->setText(view.startCaption);
    startBtn_->setEnabled(view.startEnabled);
    ShowText(problemFld_, view.problem);
    helperBtn_->setVisible(view.offerHelper);
    administratorBtn_->setVisible(view.offerAdministrator);
    otherPortBtn_->setVisible(view.offerOtherPort);
    ShowText(devicesFld_, view.devices.join(QLatin1Char('\n')));
    ShowText(portNoteFld_, view.portNote);
    model_->Apply(view.rows);
    ShowText(droppedFld_, view.dropped);
    clearBtn_->setEnabled(view.clearEnabled);
    // Details needs a row, so it is enabled only when the table has rows.
    detailsBtn_->setEnabled(!view.rows.empty());
    ShowText(statusFld_, view.status);
    // Stored last, so the handlers' index lookups match what the widgets now show.
    shown_ = view;
}

// --- window events ---

void Serve_Wnd::Event_Open()
{
    Window_Methods::RegisterWindow(this);
    // Interfaces are polled only while the window is open; Event_Close turns this off.
    interfacesPoll_.SetMode(Timer::ModeMultiple);
    Refresh();
    folderBtn_->setFocus(Qt::OtherFocusReason);
}

bool Serve_Wnd::Event_CancelClose(bool appQuitting)
{
    // Whatever starts the close, running transfers get the same question.
    Q_UNUSED(appQuitting);
    // Returning true cancels the close, as it does while an administrator answer is still awaited.
    if (awaitingAdministrator_)
        return true;
    if (RunningCount() > 0) {
        if (!ConfirmStop())
            return true;
        // The user chose Stop Serving: the server ends before the window closes.
        Stop();
    }
    Window_Methods::WindowCloseWithOption();
    return false;
}

bool Serve_Wnd::ConfirmStop()
{
    MessageDialogRequest request;
    request.title = windowTitle();
    request.message = Serve_Texts::StopQuestion();
    request.explanation = Serve_Texts::StopExplanation(RunningCount());
    // Continue, the safe answer, is the default.
    request.actionCaption = Serve_Texts::ContinueCaption();
    request.alternateCaption = Serve_Texts::StopServingCaption();
    request.alternateVisible = true;
    request.icon = DialogIcon::Caution;
    // True only for the Stop Serving button. Continue and any other way of closing the dialog keep
    // serving.
    return Dialogs::ShowMessage(request) == DialogButton::Alternate;
}

void Serve_Wnd::Event_Close()
{
    Window_Methods::UnregisterWindow(this);
    interfacesPoll_.SetMode(Timer::ModeOff);
    // Stop also works with no server: it turns polling off and refreshes.
    Stop();
    ServeChoicesStore::Save(choices_);
}

void Serve_Wnd::Event_EnableMenuItems()
{
    SetEnabled(FileCloseItem, true);
    SetEnabled(SaveLogItem, true);
    // Details is enabled only when the table has a current row.
    SetEnabled(DetailsItem, table_->currentIndex().isValid());
}

}  // namespace ostrel
