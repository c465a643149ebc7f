#include "window/TFTP_Wnd.h"

#include "controls/FilenameField.h"
#include "controls/IP_Field.h"
#include "controls/PushButton_Glue.h"
#include "controls/TFTP_Button.h"
#include "controls/TFTP_Dimmer.h"
#include "controls/TFTP_Dropper.h"
#include "controls/TextFieldTFTP.h"
#include "engine/ServerAddress.h"
#include "engine/TFTP_Reader.h"
#include "engine/TFTP_Writer.h"
#include "platform/Backend.h"
#include "platform/gui/DesktopNotifier.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/MenuBarModel.h"
#include "platform/gui/MenuItem.h"
#include "platform/gui/ScreenText.h"
#include "platform/gui/StandardEditing.h"
#include "platform/gui/WindowList.h"
#include "report/ServerText.h"
#include "report/TransferReport.h"
#include "report/TransferStatus.h"
#include "shell/FileTypes.h"
#include "shell/General_Methods.h"
#include "shell/Window_Methods.h"
#include "window/ElidedLabel.h"
#include "window/ProgressUpdater.h"
#include "window/TransferDetailsDialog.h"
#include "window/TypeBBtn.h"
#include "window/WindowFonts.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QProgressBar>
#include <QShortcut>
#include <QTextDocument>

#include <algorithm>
#include <limits>
#include <optional>

namespace ostrel {

namespace {

// --- texts (tr() translates them where they are shown) ---
constexpr const char* CreationTitle = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "TFTP Send");
constexpr const char* SendTitle = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "TFTP Send: ");
constexpr const char* ReceiveTitle = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "TFTP Receive: ");
// The title leads with the state, so that a crowded task bar or Window menu
// tells transfers apart: a running one with how far it is when that is known.
constexpr const char* RunningTitle = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "\u25B6 %1");
constexpr const char* RunningPercentTitle = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "\u25B6 %1 % \u00B7 %2");
constexpr const char* SucceededTitle = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "\u2713 %1");
constexpr const char* FailedTitle = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "\u2717 %1");
// After the name, for the second and later windows of one name.
constexpr const char* NumberedTitle = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "%1 (%2)");
constexpr const char* NoFileText = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "No file selected");
constexpr const char* InitialAddress = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Server Name or Address");
constexpr const char* StartCaption = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "S&tart");
constexpr const char* StopCaption = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "S&top...");
constexpr const char* CloseCaption = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Close");
constexpr const char* StartHelp = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "This will start the transfer.");
// The break between the two sentences of the disabled help; a blank line.
constexpr const char* HelpParagraphBreak = "\n\n";
constexpr const char* StartDisabledReason = QT_TRANSLATE_NOOP(
    "ostrel::TFTP_Wnd", "It is disabled because you have not chosen a file, named it on the server or set an address.");
constexpr const char* StopHelp = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "This will abort the transfer in progress.");
constexpr const char* CloseHelp = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "This will close the window.");
constexpr const char* SentBlockText = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Sent block ");
constexpr const char* OfText = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", " of ");
constexpr const char* ReceivedBlockText = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Received block ");
constexpr const char* SucceededText = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Transfer completed successfully");
constexpr const char* ErrorPrefix = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Error: ");
// The desktop notice's summary, by outcome.
constexpr const char* NoticeSucceededText = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Transfer completed");
constexpr const char* NoticeFailedText = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Transfer failed");
constexpr const char* ReceiveNamePrompt = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Type the filename exactly");
constexpr const char* DropInReceiveMode =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "You can't drop a file in Receive mode.");
constexpr const char* NegotiatedText =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Negotiated: blocks of %1 bytes, %2 at a time.");
constexpr const char* PlainText =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Plain transfer: blocks of 512 bytes, one at a time.");
constexpr const char* PlainWithPasswordText =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Plain transfer: a request with a password carries no options.");
// The outcome's help tag names the file on the server where its name differs,
// by direction (DirectionSend, DirectionReceive) and by whether it succeeded.
constexpr const char* SucceededNames[] = {
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Sent %1 as %2."),
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Received %1 from %2."),
};
constexpr const char* FailedNames[] = {
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Tried to send %1 as %2."),
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Tried to receive %1 from %2."),
};
// --- what the strip says while a transfer runs, and after ---
constexpr const char* DigestsText = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "SHA-256: %1\nMD5: %2");
// The idle strip's steps still missing before Start, in the form's order;
// the file's and the name's depend on the direction (DirectionSend,
// DirectionReceive).
constexpr const char* AddressMissingHint = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Type the server's address.");
constexpr const char* AddressHostHint =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Type the server's name or address before the port.");
constexpr const char* AddressBracketHint = QT_TRANSLATE_NOOP(
    "ostrel::TFTP_Wnd", "Close the IPv6 address with \u201C]\u201D before the port ([2001:db8::7]:6969).");
constexpr const char* PortMissingHint = QT_TRANSLATE_NOOP(
    "ostrel::TFTP_Wnd", "Type the port after the colon (a number from 1 to 65535), or leave the colon out.");
constexpr const char* BadPortHint =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "\u201C%1\u201D is not a port: a port is a number from 1 to 65535.");
constexpr const char* FileMissingHints[] = {
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Choose the file to send with File..., or drop it here."),
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Choose where to save the file with File...."),
};
constexpr const char* RemoteMissingHints[] = {
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Type the file's name on the server."),
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Type the name of the file to receive, as the server knows it."),
};
constexpr const char* ThenStartHint = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Then press Start.");
constexpr const char* SendHint = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Press Start to send \u201C%1\u201D to %2.");
constexpr const char* ReceiveHint =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Press Start to receive \u201C%1\u201D from %2.");
constexpr const char* FasterHint = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Faster transfer will be asked for.");
constexpr const char* TextModeCaption = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Text mode");
constexpr const char* TextModeHelp = QT_TRANSLATE_NOOP(
    "ostrel::TFTP_Wnd",
    "The file is transferred as text (netascii): the server may change its line ends. Options > Transfer as Binary "
    "sends it byte for byte.");
constexpr const char* BinaryModeName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "binary");
constexpr const char* TextModeName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "text (netascii)");
constexpr const char* DetailsCaption = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "&Details...");
constexpr const char* DetailsHelp = QT_TRANSLATE_NOOP(
    "ostrel::TFTP_Wnd", "The record of the transfer, with the file's digests after a success, to read or copy.");
constexpr const char* RunAgainCaption = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "&Run Again");
constexpr const char* RunAgainHelp =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Run the same transfer again, with the same file, server and name.");
constexpr const char* DetailsTitle = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Transfer Record: %1");
constexpr const char* HintName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "What Start will do");
constexpr const char* HintHelp =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "What pressing Start will do, with the file, the server and the options.");
constexpr const char* MeterName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Transfer figures");
constexpr const char* MeterHelp =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Bytes moved, the rate and the time left; or what the transfer waits for.");

constexpr const char* DropFolder =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "You can only drop files, not folders or disks.");

// By direction (DirectionSend, DirectionReceive).
constexpr const char* DropperHelps[] = {
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Drop a file to send here."),
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd",
                      "Press File... to choose where the received file is saved. Files dropped here are for Send."),
};
constexpr const char* FileBtnHelp =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Choose a file to send or name a file to receive.");
constexpr const char* TypeHelp = QT_TRANSLATE_NOOP(
    "ostrel::TFTP_Wnd",
    "Press \u201CSend\u201D to send a file to the TFTP server. Use \u201CReceive\u201D to get a file.");
constexpr const char* AddressHelp =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Enter the name or address of the TFTP server.");
constexpr const char* RemoteHelp = QT_TRANSLATE_NOOP(
    "ostrel::TFTP_Wnd",
    "The file's name on the TFTP server, with its folders if it has any (configs/r1.cfg). It follows the local "
    "file until you type in it.");
constexpr const char* RemoteResetHelp =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Name the file on the server as the local file is named.");
constexpr const char* PasswordHelp =
    QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd",
                      "(Optional) Enter a password to send to the TFTP server. Note that passwords are "
                      "non-standard and not all TFTP servers will recognize them.");

// --- accessible names and descriptions, where the caption or text is none ---
constexpr const char* DropperName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "File drop area");
constexpr const char* FileFldHelp = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "The local file to send or to receive into.");
constexpr const char* DirectionName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Direction");
constexpr const char* AddressName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Server address");
constexpr const char* PasswordName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Server password");
constexpr const char* RemoteName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Name on the server");
constexpr const char* RemoteResetName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Use the local file's name");
constexpr const char* BarName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Transfer progress");
constexpr const char* BarHelp = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "How much of the file has been transferred.");
constexpr const char* ProgressName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Progress");
constexpr const char* ProgressHelp = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "The block the transfer has reached.");
constexpr const char* OutcomeName = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "Outcome");
constexpr const char* OutcomeHelp = QT_TRANSLATE_NOOP("ostrel::TFTP_Wnd", "How the transfer ended.");

// --- menu items ---
constexpr const char* FileCloseItem = "FileClose";
constexpr const char* TransferTypeItem = "OptionsTransferType";
constexpr const char* FasterTransferItem = "OptionsFasterTransfer";
constexpr const char* RunAgainItem = "FileRunAgain";
constexpr const char* DetailsItem = "FileDetails";

// --- design values ---
constexpr int InitialBarMaximum = 100;
// Room around the window's content, inside the placard and the drop area.
constexpr QMargins WindowMargins{10, 4, 10, 7};
constexpr QMargins PlacardMargins{15, 7, 15, 7};
constexpr QMargins DropperMargins{8, 7, 10, 8};
// An anticlockwise arrow: back to the local name.
constexpr const char* RemoteResetCaption = "\u21BA";
// The folder separators a server's path may use; the save dialog proposes
// what follows the last of them.
constexpr const char* PathSeparators = "/\\";

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

// The help tag is also what a screen reader gives as the description.
void SetHelp(QWidget* control, const QString& help)
{
    control->setToolTip(help);
    control->setAccessibleDescription(help);
}

// For help that carries untrusted text (a server's reason, a file's name):
// the tool tip is made mark-up from the plain text, so that it shows as sent.
void SetPlainTextHelp(QWidget* control, const QString& help)
{
    control->setToolTip(Qt::convertFromPlainText(help));
    control->setAccessibleDescription(help);
}

void Describe(QWidget* control, const QString& name, const QString& help)
{
    control->setAccessibleName(name);
    SetHelp(control, help);
}

MenuItem* ItemNamed(const char* name, int index = 0)
{
    MenuBarModel* model = MenuBarModel::Instance();
    return model ? model->Item(Text(name), index) : nullptr;
}

}  // namespace

TFTP_Wnd::TFTP_Wnd(QWidget* parent)
    : WindowBase(parent)
{
    Layout();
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

TFTP_Wnd::~TFTP_Wnd()
{
    // A window destroyed without closing must not leave a transfer behind.
    DestroyTFTPObject();
}

// --- building ---

void TFTP_Wnd::Layout()
{
    setWindowTitle(tr(CreationTitle));
    // No maximise or minimise button, and a hint that the size is fixed, so
    // that no window manager offers to resize it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The window takes the size of its content area and menu bar, and keeps it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TFTP_Wnd::CreateControls()
{
    _CreateControls0();
    ArrangeControls();
}

void TFTP_Wnd::ArrangeControls()
{
    // Top to bottom: the direction, the server, the local file and its name
    // on the server, then under the separator the strip: the bar (or the
    // ended transfer's buttons) beside Start, and the lines of text.
    auto* directions = new QHBoxLayout(placard1_);
    directions->setContentsMargins(PlacardMargins);
    for (TFTP_BBtn* button : typeBBtns_)
        directions->addWidget(button, 1);

    auto* file = new QHBoxLayout(fileDropper_);
    file->setContentsMargins(DropperMargins);
    file->addWidget(fileBtn_);
    file->addWidget(fileFld_, 1);

    auto* form = new QGridLayout;
    form->setColumnStretch(1, 1);
    form->addWidget(staticText1_, 0, 0);
    form->addWidget(addressFld_, 0, 1, 1, 2);
    form->addWidget(staticText2_, 1, 0);
    form->addWidget(passwordFld_, 1, 1, 1, 2);
    form->addWidget(fileDropper_, 2, 0, 1, 3);
    form->addWidget(staticText3_, 3, 0);
    form->addWidget(remoteFld_, 3, 1);
    form->addWidget(remoteResetBtn_, 3, 2);
    // The arrow is a square beside the field, not a button of text's width.
    remoteResetBtn_->setFixedWidth(remoteResetBtn_->sizeHint().height());

    // The bar and the ended transfer's buttons share the strip's first row;
    // the outcome, the progress and the hint share its text lines. Only one
    // of each shows at a time.
    auto* ended = new QHBoxLayout;
    ended->addWidget(detailsBtn_);
    ended->addWidget(runAgainBtn_);
    ended->addStretch(1);
    auto* strip = new QGridLayout;
    strip->setColumnStretch(0, 1);
    strip->addWidget(transferPBar_, 0, 0);
    strip->addLayout(ended, 0, 0);
    strip->addWidget(modeFld_, 0, 1);
    strip->addWidget(startBtn_, 0, 2);
    strip->addWidget(outputFld_, 1, 0, 1, 3);
    strip->addWidget(errorFld_, 1, 0, 1, 3);
    strip->addWidget(hintFld_, 1, 0, 2, 3);
    strip->addWidget(meterFld_, 2, 0, 1, 3);

    auto* window = new QVBoxLayout(centralWidget());
    window->setContentsMargins(WindowMargins);
    window->addWidget(placard1_);
    window->addLayout(form);
    window->addWidget(separator1_);
    window->addLayout(strip);
    window->addStretch(1);
    // The designed size at the desktop's usual font; more where the font or
    // a translation needs it.
    centralWidget()->setMinimumSize(ContentWidth, ContentHeight);
    for (QLabel* wrapped : {errorFld_, hintFld_})
        wrapped->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

template <typename ControlType> ControlType* TFTP_Wnd::Place(const QString& name, ControlType* control, int index)
{
    AddControl(name, control, index);
    return control;
}

void TFTP_Wnd::_CreateControls0()
{
    fileDropper_ = Place(QStringLiteral("FileDropper"), new TFTP_Dropper);
    Describe(fileDropper_, tr(DropperName), tr(DropperHelps[DirectionSend]));
    fileDropper_->setFocusPolicy(Qt::NoFocus);
    connect(fileDropper_, &TFTP_Dropper::Opened, this, [this] { FileDropper_Open(); });
    // The drop is handled once the drag has ended: a message shown from
    // inside the drop would hold the file manager that the drag came from.
    connect(fileDropper_, &TFTP_Dropper::DropObject, this, [this](const std::vector<FolderItemPtr>& items) {
        QMetaObject::invokeMethod(
            this, [this, items] { FileDropper_DropObject(items); }, Qt::QueuedConnection);
    });

    fileBtn_ = Place(QStringLiteral("FileBtn"), new TFTP_Button(tr("Fi&le..."), fileDropper_));
    fileBtn_->setFont(WindowFonts::SmallSystem());
    SetHelp(fileBtn_, tr(FileBtnHelp));
    connect(fileBtn_, &QPushButton::clicked, this, [this] { FileBtn_Action(); });

    fileFld_ = Place(QStringLiteral("FileFld"), new FilenameField(tr(NoFileText), fileDropper_));
    fileFld_->setFont(WindowFonts::SmallSystem());
    fileFld_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fileFld_->setTextInteractionFlags(Qt::NoTextInteraction);
    fileFld_->setAccessibleDescription(tr(FileFldHelp));  // its name is the file's

    placard1_ = Place(QStringLiteral("Placard1"), new QFrame);
    placard1_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    placard1_->setAccessibleName(tr(DirectionName));
    placard1_->setAccessibleDescription(tr(TypeHelp));

    const QString typeCaptions[] = {tr("&Send"), tr("&Receive")};
    for (int index : {DirectionSend, DirectionReceive}) {
        auto* button =
            Place(QStringLiteral("TypeBBtn"), new ostrel::TypeBBtn(index, typeCaptions[index], placard1_), index);
        button->setFont(WindowFonts::System());
        SetHelp(button, tr(TypeHelp));
        button->SetValue(index == DirectionSend);
        connect(button, &QPushButton::clicked, this, [this, button] { TypeBBtn_Action(button); });
        typeBBtns_.at(static_cast<std::size_t>(index)) = button;
    }

    staticText1_ = Place(QStringLiteral("StaticText1"), new QLabel(tr("&Address:")));
    staticText2_ = Place(QStringLiteral("StaticText2"), new QLabel(tr("&Password:")));
    for (QLabel* label : {staticText1_, staticText2_})
        label->setFont(WindowFonts::SmallSystem());
    staticText1_->setAccessibleDescription(tr(AddressHelp));
    staticText2_->setAccessibleDescription(tr(PasswordHelp));

    startBtn_ = Place(QStringLiteral("StartBtn"), new PushButton_Glue(tr(StartCaption)));
    startBtn_->setFont(WindowFonts::System());
    startBtn_->setDefault(true);
    connect(startBtn_, &QPushButton::clicked, this, [this] { StartBtn_Action(); });

    progressUpdater_ = std::make_unique<ostrel::ProgressUpdater>(*this);

    transferPBar_ = Place(QStringLiteral("TransferPBar"), new QProgressBar);
    transferPBar_->setRange(0, InitialBarMaximum);
    transferPBar_->setValue(0);
    transferPBar_->setTextVisible(false);
    transferPBar_->setAccessibleName(tr(BarName));
    transferPBar_->setAccessibleDescription(tr(BarHelp));
    transferPBar_->hide();

    // The strip under the separator: the bar and Start, then two lines.
    outputFld_ = Place(QStringLiteral("OutputFld"), new ElidedLabel);
    outputFld_->setFont(WindowFonts::SmallSystem());
    outputFld_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    outputFld_->setAccessibleName(tr(ProgressName));
    outputFld_->setAccessibleDescription(tr(ProgressHelp));
    outputFld_->hide();

    separator1_ = Place(QStringLiteral("Separator1"), new QFrame);
    separator1_->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    addressFld_ = Place(QStringLiteral("AddressFld"), new IP_Field);
    addressFld_->setFont(WindowFonts::SmallSystem());
    // A placeholder, not text: Start waits until an address is typed.
    addressFld_->setPlaceholderText(tr(InitialAddress));
    Describe(addressFld_, tr(AddressName), tr(AddressHelp));
    staticText1_->setBuddy(addressFld_);
    connect(addressFld_->Events(), &TextEvents::GotFocus, this, [this] { AddressFld_GotFocus(); });
    connect(addressFld_->Events(), &TextEvents::TextChange, this, [this] { AddressFld_TextChange(); });

    passwordFld_ = Place(QStringLiteral("PasswordFld"), new TextFieldTFTP);
    passwordFld_->setFont(WindowFonts::SmallSystem());
    passwordFld_->setEchoMode(QLineEdit::Password);
    Describe(passwordFld_, tr(PasswordName), tr(PasswordHelp));
    staticText2_->setBuddy(passwordFld_);
    connect(passwordFld_->Events(), &TextEvents::GotFocus, this, [this] { PasswordFld_GotFocus(); });

    // The outcome wraps: every word of a reason is read in the window.
    errorFld_ = Place(QStringLiteral("ErrorFld"), new QLabel);
    errorFld_->setFont(WindowFonts::SmallSystem());
    errorFld_->setTextFormat(Qt::PlainText);
    errorFld_->setWordWrap(true);
    errorFld_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    errorFld_->setAccessibleName(tr(OutcomeName));
    errorFld_->setAccessibleDescription(tr(OutcomeHelp));
    errorFld_->hide();

    // The name on the server, in the row between the local file and the
    // progress strip; made last, so that Tab reaches it after the password.
    staticText3_ = Place(QStringLiteral("StaticText3"), new QLabel(tr("O&n server:")));
    staticText3_->setFont(WindowFonts::SmallSystem());
    staticText3_->setAccessibleDescription(tr(RemoteHelp));

    remoteFld_ = Place(QStringLiteral("RemoteFld"), new TextFieldTFTP);
    remoteFld_->setFont(WindowFonts::SmallSystem());
    Describe(remoteFld_, tr(RemoteName), tr(RemoteHelp));
    staticText3_->setBuddy(remoteFld_);
    connect(remoteFld_->Events(), &TextEvents::GotFocus, this, [this] { RemoteFld_GotFocus(); });
    connect(remoteFld_->Events(), &TextEvents::TextChange, this, [this] { UpdateControls(); });
    // Only the user's own edits (typing, pasting) end the link to the local file.
    connect(remoteFld_, &QLineEdit::textEdited, this, [this] { RemoteFld_TextEdited(); });

    remoteResetBtn_ = Place(QStringLiteral("RemoteResetBtn"), new TFTP_Button(Text(RemoteResetCaption)));
    Describe(remoteResetBtn_, tr(RemoteResetName), tr(RemoteResetHelp));
    connect(remoteResetBtn_, &QPushButton::clicked, this, [this] { RemoteResetBtn_Action(); });

    // Beside Start while it can be pressed, only in Text mode, so that an
    // accidental Ctrl+T does not go unnoticed before a transfer.
    modeFld_ = Place(QStringLiteral("ModeFld"), new QLabel(tr(TextModeCaption)));
    modeFld_->setFont(WindowFonts::SmallSystem());
    modeFld_->setAlignment(Qt::AlignCenter);
    modeFld_->setAutoFillBackground(true);
    modeFld_->setBackgroundRole(QPalette::Highlight);
    modeFld_->setForegroundRole(QPalette::HighlightedText);
    SetHelp(modeFld_, tr(TextModeHelp));
    modeFld_->hide();

    hintFld_ = Place(QStringLiteral("HintFld"), new QLabel);
    hintFld_->setFont(WindowFonts::SmallSystem());
    hintFld_->setTextFormat(Qt::PlainText);
    hintFld_->setWordWrap(true);
    hintFld_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Describe(hintFld_, tr(HintName), tr(HintHelp));

    meterFld_ = Place(QStringLiteral("MeterFld"), new ElidedLabel);
    meterFld_->setFont(WindowFonts::SmallSystem());
    meterFld_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    meterFld_->setAccessibleName(tr(MeterName));
    meterFld_->setAccessibleDescription(tr(MeterHelp));
    meterFld_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    meterFld_->hide();

    // Where the bar was: the ended transfer's record, and running it again.
    detailsBtn_ = Place(QStringLiteral("DetailsBtn"), new TFTP_Button(tr(DetailsCaption)));
    SetHelp(detailsBtn_, tr(DetailsHelp));
    connect(detailsBtn_, &QPushButton::clicked, this, [this] { ShowDetails(); });
    detailsBtn_->hide();

    runAgainBtn_ = Place(QStringLiteral("RunAgainBtn"), new TFTP_Button(tr(RunAgainCaption)));
    SetHelp(runAgainBtn_, tr(RunAgainHelp));
    connect(runAgainBtn_, &QPushButton::clicked, this, [this] { StartTransfer(); });
    runAgainBtn_->hide();

    OrderTabStops();
}

void TFTP_Wnd::OrderTabStops()
{
    // As the window reads, top to bottom and left to right, whatever order
    // the controls were made in.
    QWidget* const reading[] = {typeBBtns_[DirectionSend],
                                typeBBtns_[DirectionReceive],
                                addressFld_,
                                passwordFld_,
                                fileBtn_,
                                remoteFld_,
                                remoteResetBtn_,
                                detailsBtn_,
                                runAgainBtn_,
                                startBtn_};
    for (std::size_t i = 1; i < std::size(reading); ++i)
        setTabOrder(reading[i - 1], reading[i]);
}

void TFTP_Wnd::AddMenuHandlers()
{
    AddMenuHandler(Text(FileCloseItem), [this](int) { return _FileClose_Action(); });
    AddMenuHandler(Text(TransferTypeItem), [this](int index) { return _OptionsTransferType_Action(index); });
    AddMenuHandler(Text(FasterTransferItem), [this](int) { return _OptionsFasterTransfer_Action(); });
    AddMenuHandler(Text(RunAgainItem), [this](int) { return _FileRunAgain_Action(); });
    AddMenuHandler(Text(DetailsItem), [this](int) { return _FileDetails_Action(); });
}

// --- controls ---

Timer* TFTP_Wnd::ProgressUpdater() const
{
    return progressUpdater_.get();
}

// --- the Start button and the poll ---

void TFTP_Wnd::StartBtn_Action()
{
    // The caption is what the user saw when pressing.
    const QString caption = StartBtn()->text();
    if (caption.compare(tr(StartCaption), Qt::CaseInsensitive) == 0) {
        StartTransfer();
        return;
    }
    if (caption.compare(tr(CloseCaption), Qt::CaseInsensitive) == 0) {
        close();
        return;
    }
    const bool stop = ConfirmAbort();
    // The transfer may have ended while the question was open: then its
    // outcome is shown (at once, if no poll has seen it yet), and there is
    // nothing left to stop.
    if (TFTPObject && TransferStage::HasEnded(TFTPObject->GetStage())) {
        if (TransferStatus == StatusRunning)
            ProgressUpdater_Action();
        return;
    }
    if (!stop)
        return;
    if (TransferStatus == StatusRunning) {
        if (TFTPObject)
            TFTPObject->Stop();
        TransferStatus = StatusIdle;
        UpdateControls();
    }
}

void TFTP_Wnd::StartTransfer()
{
    DestroyTFTPObject();
    if (TransferType == DirectionSend)
        TFTPObject = TFTP_Writer::Create();
    else
        TFTPObject = TFTP_Reader::Create();
    TFTPObject->SetNegotiateOptions(NegotiateOptions);
    TFTPObject->SetComputeDigests(true);
    // A name that cannot be sent is refused by the transfer before any
    // request, and shown by the poll like any other failed start.
    TFTPObject->SetRemoteName(RemoteNameToSend());
    started_ = QDateTime::currentDateTime();
    setUpAtStart_ = SetUp();
    startedMs_ = Backend::Current().NowMs();
    meter_.Restart(startedMs_);
    TFTPObject->StartTransfer(FileFld()->GetFile(), AddressFld()->Text().toStdString(),
                              PasswordFld()->Text().toStdString(), Mode);
    TransferStatus = StatusRunning;
    progressUpdater_->SetMode(Timer::ModeMultiple);
    SetStatusText(OutputFld(), QString(), tr(ProgressName));
    SetStatusText(MeterFld(), QString(), tr(MeterName));
    ShowWaiting();
    UpdateControls();
}

bool TFTP_Wnd::CanRunAgain() const
{
    return (TransferStatus == StatusSucceeded || TransferStatus == StatusFailed) && StartCanBeEnabled();
}

void TFTP_Wnd::ShowDetails()
{
    if (!TFTPObject)
        return;
    if (!detailsDialog_)
        detailsDialog_ = new TransferDetailsDialog(this);
    TransferReport::Heading heading;
    heading.started = started_;
    heading.send = TransferType == DirectionSend;
    heading.localPath = LocalPath();
    heading.mode = ModeName();
    const bool ended = TransferStatus == StatusSucceeded || TransferStatus == StatusFailed;
    heading.outcome =
        ended ? ErrorFld()->text() + QStringLiteral(" \u2014 ") + MeterFld()->text() : OutputFld()->text();
    detailsDialog_->SetText(tr(DetailsTitle).arg(LocalName()),
                            TransferReport::RecordText(TFTPObject->Snapshot(true), heading));
    detailsDialog_->show();
    detailsDialog_->raise();
    detailsDialog_->activateWindow();
}

QString TFTP_Wnd::ModeName() const
{
    return Mode == ModeText ? tr(TextModeName) : tr(BinaryModeName);
}

void TFTP_Wnd::ProgressUpdater_Action()
{
    if (!TFTPObject) {
        TransferPBar()->hide();
        OutputFld()->hide();
        return;
    }
    switch (TFTPObject->GetStage()) {
    case TransferStage::New:  // the server's name is being looked up
    case TransferStage::Running:
    case TransferStage::FinalBlock:
        UpdateProgressThermo();
        break;
    case TransferStage::Succeeded:
        ShowOutcome(tr(SucceededText), StatusSucceeded);
        break;
    case TransferStage::Failed:
        // The user's stop is no error: it says so without the prefix.
        ShowOutcome((TFTPObject->Origin() == TFTP_Base::FailureOrigin::StoppedByUser ? QString() : tr(ErrorPrefix)) +
                        TransferReport::FailureReason(TFTPObject->Snapshot(true), LocalName()),
                    StatusFailed);
        break;
    default:
        break;
    }
}

void TFTP_Wnd::ShowOutcome(const QString& text, int status)
{
    SetStatusText(OutputFld(), QString(), tr(ProgressName));
    SetStatusText(ErrorFld(), text, tr(OutcomeName));
    SetStatusText(MeterFld(), TransferReport::OutcomeDetails(TFTPObject->Snapshot(true)), tr(MeterName));
    SetPlainTextHelp(ErrorFld(), OutcomeHelpText(status));
    progressUpdater_->SetMode(Timer::ModeOff);
    TransferStatus = status;
    UpdateControls();
    // A Stop question still open has nothing left to stop.
    stopQuestion_.Dismiss();
    NoticeEnd(status);
}

void TFTP_Wnd::NoticeEnd(int status)
{
    const bool stopped = TFTPObject->Origin() == TFTP_Base::FailureOrigin::StoppedByUser;
    const bool ranLong = Backend::Current().NowMs() - startedMs_ > NoticeAfterMs;
    if (stopped || !ranLong || InFront())
        return;
    QStringList lines;
    for (const QString& line : {NumberedTitleName(), ErrorFld()->text(), MeterFld()->text()}) {
        if (!line.isEmpty())
            lines << ScreenText::OneLine(line);
    }
    DesktopNotifier::Post(tr(status == StatusSucceeded ? NoticeSucceededText : NoticeFailedText),
                          lines.join(QLatin1Char('\n')), [window = QPointer<TFTP_Wnd>(this)] {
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

void TFTP_Wnd::ShowWaiting()
{
    SetStatusText(OutputFld(), TransferStatus::Waiting(TFTPObject->Snapshot(), AddressFld()->Text()), tr(ProgressName));
    SetStatusText(MeterFld(), MeterText(), tr(MeterName));
    // Empty until blocks move: not the full or busy bar of a transfer under way.
    blocksPerBarStep_ = 1;
    TransferPBar()->setRange(0, 1);
    TransferPBar()->setValue(0);
}

QString TFTP_Wnd::MeterText() const
{
    return TransferStatus::Meter(TFTPObject->Snapshot(), meter_);
}

void TFTP_Wnd::UpdateProgressThermo()
{
    meter_.Sample(Backend::Current().NowMs(), TFTPObject->BytesMoved());
    if (!TFTPObject->ServerAnswered()) {
        ShowWaiting();
        return;
    }
    SetStatusText(MeterFld(), MeterText(), tr(MeterName));
    const std::int64_t block = BlocksMoved();
    const QLocale locale;
    const QString n = locale.toString(static_cast<qlonglong>(block));
    // Blocks count in the size the server granted; a receive knows its
    // total only when the server told the file's size.
    const int blockSize = TFTPObject->BlockSize();
    std::optional<std::int64_t> total;
    if (TransferType == DirectionSend) {
        total = BlocksFor(FileBytes, blockSize);
    } else if (const auto size = TFTPObject->TransferSize()) {
        total = BlocksFor(static_cast<std::uint64_t>(*size), blockSize);
    }
    const QString prefix = tr(TransferType == DirectionSend ? SentBlockText : ReceivedBlockText);
    if (!total) {
        SetStatusText(OutputFld(), prefix + n, tr(ProgressName));
        if (TransferPBar()->maximum() != 0)
            SetBarMaximum(0);  // a size nobody told: the busy bar
        return;
    }
    SetStatusText(OutputFld(), prefix + n + tr(OfText) + locale.toString(static_cast<qlonglong>(*total)),
                  tr(ProgressName));
    if (TransferPBar()->maximum() != *total) {
        SetBarMaximum(*total);
    }
    SetBarValue(block);
    UpdateTitle();
}

std::int64_t TFTP_Wnd::BlocksMoved() const
{
    const std::int64_t counter = TFTPObject->GetLastBlock();
    // A receive's counter is the block it awaits next: one past those in.
    if (TransferType == DirectionReceive)
        return std::max<std::int64_t>(counter - 1, 0);
    return counter;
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

QString TFTP_Wnd::NegotiationSummary() const
{
    if (!TFTPObject)
        return {};
    if (TFTPObject->OptionsInEffect())
        return tr(NegotiatedText).arg(TFTPObject->BlockSize()).arg(TFTPObject->WindowSize());
    if (NegotiateOptions && !TFTPObject->Password().empty())
        return tr(PlainWithPasswordText);
    return tr(PlainText);
}

bool TFTP_Wnd::TransferTookPlace() const
{
    // Not when a local file or the address failed it before any request,
    // nor when the server never answered or refused the request at once.
    return TFTPObject && TFTPObject->ServerAnswered() &&
        (TFTPObject->GetStage() == TransferStage::Succeeded || TFTPObject->OptionsInEffect() ||
         TFTPObject->BytesMoved() > 0);
}

QString TFTP_Wnd::OutcomeHelpText(int status) const
{
    // The outcome itself first: the help tag is read where the strip is not.
    QStringList paragraphs{ErrorFld()->text()};
    if (TFTPObject && FileFld()->GetFile()) {
        const std::string remote = TFTPObject->RemoteName();
        if (remote != FileFld()->GetFile()->Name()) {
            const auto direction = static_cast<std::size_t>(TransferType);
            const char* names = status == StatusSucceeded ? SucceededNames[direction] : FailedNames[direction];
            paragraphs << tr(names).arg(LocalName(), ServerText::ForDisplay(remote));
        }
    }
    if (TransferTookPlace())
        paragraphs << NegotiationSummary();
    if (TFTPObject && !TFTPObject->Sha256().empty()) {
        paragraphs << tr(DigestsText)
                          .arg(QString::fromStdString(TFTPObject->Sha256()), QString::fromStdString(TFTPObject->Md5()));
    }
    return paragraphs.join(Text(HelpParagraphBreak));
}

QString TFTP_Wnd::AddressProblem() const
{
    const QString typed = AddressFld()->Text();
    if (typed.isEmpty())
        return tr(AddressMissingHint);
    if (ServerAddress::Parse(typed.toStdString()))
        return {};
    const bool bracketed = typed.startsWith(QLatin1Char('['));
    const auto close = typed.indexOf(QLatin1Char(']'));
    if (bracketed && close < 0)
        return tr(AddressBracketHint);
    const auto colon = bracketed ? close + 1 : typed.lastIndexOf(QLatin1Char(':'));
    if (colon == 0 || (bracketed && close == 1))
        return tr(AddressHostHint);
    QString port = typed.mid(colon + 1);
    if (port.isEmpty())
        return tr(PortMissingHint);
    return tr(BadPortHint).arg(ScreenText::OneLine(port));
}

QStringList TFTP_Wnd::MissingSteps() const
{
    QStringList steps;
    if (const QString address = AddressProblem(); !address.isEmpty())
        steps << address;
    const auto direction = static_cast<std::size_t>(TransferType);
    // A receive's name on the server comes first: the save dialog proposes it.
    const bool nameMissing = RemoteFld()->Text().trimmed().isEmpty();
    if (TransferType == DirectionReceive && nameMissing)
        steps << tr(RemoteMissingHints[direction]);
    if (!FileFld()->GetFile())
        steps << tr(FileMissingHints[direction]);
    else if (TransferType == DirectionSend && nameMissing)
        steps << tr(RemoteMissingHints[direction]);
    return steps;
}

QString TFTP_Wnd::HintText() const
{
    if (QStringList steps = MissingSteps(); !steps.isEmpty())
        return (steps << tr(ThenStartHint)).join(QLatin1Char(' '));
    const QString remote = RemoteFld()->Text().trimmed();
    QString hint = tr(TransferType == DirectionSend ? SendHint : ReceiveHint).arg(remote, AddressFld()->Text());
    if (NegotiateOptions && PasswordFld()->Text().isEmpty())
        hint += QLatin1Char(' ') + tr(FasterHint);
    return hint;
}

// --- bringing the window in line ---

bool TFTP_Wnd::StartCanBeEnabled() const
{
    return MissingSteps().isEmpty();
}

void TFTP_Wnd::UpdateControls()
{
    PushButton_Glue* start = StartBtn();
    switch (TransferStatus) {
    case StatusIdle:
    case StatusFailed: {
        DimControls(false);
        start->setText(tr(StartCaption));
        start->SetBalloonHelp(tr(StartHelp));
        start->SetDisabledBalloonHelp(tr(StartHelp) + Text(HelpParagraphBreak) + tr(StartDisabledReason));
        const bool enabled = StartCanBeEnabled();
        start->setEnabled(enabled);
        SetHelp(start, enabled ? start->BalloonHelp() : start->DisabledBalloonHelp());
        // Only a local file gives a name to link back to: with none, the
        // reset would wipe a typed name.
        RemoteResetBtn()->setEnabled(!remoteFollowsLocal_ && FileFld()->GetFile());
        SetHelp(FileDropper(), tr(DropperHelps[static_cast<std::size_t>(TransferType)]));
        TransferPBar()->hide();
        OutputFld()->hide();
        ErrorFld()->setVisible(TransferStatus == StatusFailed);
        MeterFld()->setVisible(TransferStatus == StatusFailed);
        DetailsBtn()->setVisible(TransferStatus == StatusFailed && TFTPObject);
        RunAgainBtn()->hide();
        HintFld()->setText(HintText());
        HintFld()->setVisible(TransferStatus == StatusIdle);
        break;
    }
    case StatusRunning:
        DimControls(true);
        start->setText(tr(StopCaption));
        SetHelp(start, tr(StopHelp));
        TransferPBar()->show();
        ErrorFld()->hide();
        OutputFld()->show();
        MeterFld()->show();
        HintFld()->hide();
        DetailsBtn()->hide();
        RunAgainBtn()->hide();
        break;
    default:
        DimControls(true);
        start->setText(tr(CloseCaption));
        SetHelp(start, tr(CloseHelp));
        start->setEnabled(true);
        TransferPBar()->hide();
        OutputFld()->hide();
        ErrorFld()->show();
        MeterFld()->show();
        HintFld()->hide();
        // Dimmed with the rest, they stay usable: the transfer is over.
        DetailsBtn()->setEnabled(true);
        DetailsBtn()->show();
        RunAgainBtn()->show();
        RunAgainBtn()->setEnabled(CanRunAgain());
        break;
    }
    ModeFld()->setVisible(Mode == ModeText && (TransferStatus == StatusIdle || TransferStatus == StatusFailed));
    UpdateTitle();
    QPushButton* byDefault = DefaultButton();
    for (QPushButton* button : std::initializer_list<QPushButton*>{start, DetailsBtn(), RunAgainBtn()})
        button->setDefault(button == byDefault);
    FitStrip();
}

void TFTP_Wnd::FitStrip()
{
    // The wrapped texts take the strip's width, whatever their length, and
    // as many lines as they need at it: the window grows downwards. Their
    // width is known once the layout has placed them; it does not depend
    // on their height, so a second pass settles.
    QLayout* arrangement = centralWidget()->layout();
    for (int pass = 0; pass < 2; ++pass) {
        arrangement->activate();
        for (QLabel* wrapped : {ErrorFld(), HintFld()}) {
            // A label's height for a width is at least its minimum, which
            // the earlier text set: freed first.
            wrapped->setMinimumHeight(0);
            const int lines = wrapped->heightForWidth(std::max(wrapped->width(), 1));
            wrapped->setFixedHeight(std::max(lines, wrapped->fontMetrics().height()));
        }
    }
    if (QLayout* frame = layout())
        frame->activate();
}

QString TFTP_Wnd::TitleName() const
{
    return tr(TransferType == DirectionSend ? SendTitle : ReceiveTitle) + FileFld()->text();
}

QString TFTP_Wnd::NumberedTitleName() const
{
    // Counted among the windows opened before this one, so that a number
    // once given stays while those windows do.
    const QString name = TitleName();
    int number = 1;
    for (const QPointer<WindowBase>& window : Window_Methods::WindowArray) {
        if (window == this)
            break;
        if (const auto* other = qobject_cast<const TFTP_Wnd*>(window.data()); other && other->TitleName() == name)
            ++number;
    }
    return number == 1 ? name : tr(NumberedTitle).arg(name).arg(number);
}

std::optional<int> TFTP_Wnd::PercentDone() const
{
    if (!TFTPObject || !TFTPObject->ServerAnswered())
        return std::nullopt;
    const std::optional<std::int64_t> total = TFTPObject->BytesExpected();
    if (!total || *total <= 0)
        return std::nullopt;
    constexpr std::int64_t whole = 100;
    return static_cast<int>(std::clamp<std::int64_t>(TFTPObject->BytesMoved() * whole / *total, 0, whole));
}

void TFTP_Wnd::UpdateTitle()
{
    const QString name = NumberedTitleName();
    QString title = name;
    // An ended transfer's mark stays while the window is set up as it ran:
    // set up anew, it stands for no transfer.
    const bool asItRan = SetUp() == setUpAtStart_;
    if (TransferStatus == StatusRunning) {
        const std::optional<int> percent = PercentDone();
        title = percent ? tr(RunningPercentTitle).arg(*percent).arg(name) : tr(RunningTitle).arg(name);
    } else if (TransferStatus == StatusSucceeded && asItRan) {
        title = tr(SucceededTitle).arg(name);
    } else if (TransferStatus == StatusFailed && asItRan) {
        title = tr(FailedTitle).arg(name);
    }
    if (title != windowTitle())
        setWindowTitle(title);
}

QStringList TFTP_Wnd::SetUp() const
{
    return {QString::number(TransferType),
            AddressFld()->Text(),
            PasswordFld()->Text(),
            LocalPath(),
            RemoteFld()->Text(),
            QString::number(Mode),
            QString::number(NegotiateOptions)};
}

void TFTP_Wnd::DimControls(bool dim)
{
    for (const ControlEntry& entry : Controls()) {
        if (auto* dimmer = dynamic_cast<TFTP_Dimmer*>(entry.widget.data()))
            dimmer->DimMe(dim);
    }
}

bool TFTP_Wnd::ConfirmAbort()
{
    // Named by the window's title and the file, as Close All may ask about
    // several windows in turn.
    return stopQuestion_.Ask(this, NumberedTitleName(), FileFld()->text());
}

void TFTP_Wnd::DestroyTFTPObject()
{
    if (!TFTPObject)
        return;
    TFTPObject->Teardown();
    TFTPObject.reset();
}

// --- the progress bar ---

void TFTP_Wnd::SetBarMaximum(std::int64_t blocks)
{
    // The bar counts in int; a file of more blocks is shown in coarser steps.
    constexpr std::int64_t barLimit = std::numeric_limits<int>::max();
    blocksPerBarStep_ = blocks > barLimit ? blocks / barLimit + 1 : 1;
    TransferPBar()->setMaximum(static_cast<int>(blocks / blocksPerBarStep_));
}

void TFTP_Wnd::SetBarValue(std::int64_t block)
{
    QProgressBar* bar = TransferPBar();
    // With a maximum of 0 the bar only shows that a transfer runs.
    if (bar->maximum() == 0)
        return;
    const std::int64_t step = std::clamp<std::int64_t>(block / blocksPerBarStep_, 0, bar->maximum());
    bar->setValue(static_cast<int>(step));
}

// --- choosing the file ---

std::int64_t TFTP_Wnd::BlocksFor(std::uint64_t bytes, int blockSize)
{
    const auto size = static_cast<std::uint64_t>(blockSize);
    const std::uint64_t blocks = bytes / size + (bytes % size != 0 ? 1 : 0);
    return static_cast<std::int64_t>(blocks);
}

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
    FileFld()->SetFile(f);
    FileBytes = f->Length();
    FileBlocks = BlocksFor(FileBytes);
    SetBarMaximum(FileBlocks);
    FollowLocalName();
    UpdateControls();
}

void TFTP_Wnd::FileBtn_Action()
{
    if (TransferType == DirectionSend) {
        SetSendFile(Dialogs::GetOpenFolderItem(FileTypes::AllFiles().NameFilter()));
        return;
    }
    // A name typed on the server's side first proposes its last path
    // element, as a local file's name cannot hold the server's folders.
    const QString remote = RemoteFld()->Text().trimmed();
    const auto separator = std::max(remote.lastIndexOf(QLatin1Char(PathSeparators[0])),
                                    remote.lastIndexOf(QLatin1Char(PathSeparators[1])));
    QString defaultName = remote.mid(separator + 1);
    if (defaultName.isEmpty())
        defaultName = FileFld()->GetFile() ? LocalName() : tr(ReceiveNamePrompt);
    // Every file first: the file to replace is as often firmware as text.
    const QString filters = FileTypes::NameFilters({&FileTypes::AllFiles(), &FileTypes::TextPlain()});
    if (FolderItemPtr chosen = Dialogs::GetSaveFolderItem(filters, defaultName)) {
        FileFld()->SetFile(std::move(chosen));
        SetBarMaximum(0);
        FollowLocalName();
    }
    UpdateControls();
}

void TFTP_Wnd::TypeBBtn_Action(ostrel::TypeBBtn* button)
{
    if (button->Value())
        return;
    TransferType = button->Index();
    FileFld()->SetFile(nullptr);
    FollowLocalName();
    for (int index : {DirectionSend, DirectionReceive})
        TypeBBtn(index)->SetValue(false);
    button->SetValue(true);
    UpdateControls();
}

void TFTP_Wnd::FileDropper_Open()
{
    FileDropper()->AcceptFileDrop([](const FolderItem& item) { return FileTypes::AllFiles().Matches(item.Path()); });
    FileDropper()->AcceptFileDrop([](const FolderItem& item) { return FileTypes::TextPlain().Matches(item.Path()); });
}

void TFTP_Wnd::FileDropper_DropObject(const std::vector<FolderItemPtr>& items)
{
    if (TransferStatus == StatusRunning)
        return;
    if (TransferType == DirectionReceive) {
        General_Methods::QuickMessageDialog(tr(DropInReceiveMode));
        return;
    }
    for (const FolderItemPtr& item : items) {
        if (!item)
            continue;
        if (!item->Directory()) {
            SetSendFile(item);
            return;
        }
        General_Methods::QuickMessageDialog(tr(DropFolder));
    }
}

QString TFTP_Wnd::LocalName() const
{
    const FolderItemPtr held = FileFld()->GetFile();
    return held ? QFile::decodeName(QByteArray::fromStdString(held->Name())) : QString();
}

QString TFTP_Wnd::LocalPath() const
{
    const FolderItemPtr held = FileFld()->GetFile();
    return held ? QFile::decodeName(QByteArray::fromStdString(held->Path())) : QString();
}

void TFTP_Wnd::FollowLocalName()
{
    if (remoteFollowsLocal_)
        RemoteFld()->setText(LocalName());
}

std::string TFTP_Wnd::RemoteNameToSend() const
{
    if (remoteFollowsLocal_)
        return {};
    return RemoteFld()->Text().trimmed().toUtf8().toStdString();
}

// --- the text fields ---

void TFTP_Wnd::AddressFld_GotFocus()
{
    AddressFld()->SetSelection(0, static_cast<int>(AddressFld()->Text().size()));
}

void TFTP_Wnd::AddressFld_TextChange()
{
    UpdateControls();
}

void TFTP_Wnd::PasswordFld_GotFocus()
{
    PasswordFld()->SetSelection(0, static_cast<int>(PasswordFld()->Text().size()));
}

void TFTP_Wnd::RemoteFld_GotFocus()
{
    RemoteFld()->SetSelection(0, static_cast<int>(RemoteFld()->Text().size()));
}

void TFTP_Wnd::RemoteFld_TextEdited()
{
    remoteFollowsLocal_ = false;
    UpdateControls();
}

void TFTP_Wnd::RemoteResetBtn_Action()
{
    if (!FileFld()->GetFile())
        return;
    remoteFollowsLocal_ = true;
    FollowLocalName();
    UpdateControls();
}

// --- window events ---

void TFTP_Wnd::Event_Open()
{
    // The choice of the transfer window in front of the others.
    for (WindowBase* window : WindowList::Windows()) {
        if (const auto* other = dynamic_cast<const TFTP_Wnd*>(window); other && other != this) {
            NegotiateOptions = other->NegotiateOptions;
            // The server too, as people send to one device after another;
            // never the password.
            AddressFld()->setText(other->AddressFld()->Text());
            break;
        }
    }
    Window_Methods::RegisterWindow(this);
    FileDropper()->Open();
    FileFld()->Open();
    TransferType = DirectionSend;
    TransferStatus = StatusIdle;
    UpdateControls();
    // Typing in a new window goes to the server's address.
    AddressFld()->setFocus(Qt::OtherFocusReason);
}

bool TFTP_Wnd::Event_CancelClose(bool appQuitting)
{
    // Whatever starts the close, a running transfer gets the same question.
    Q_UNUSED(appQuitting);
    bool refuse = false;
    if (TransferStatus == StatusRunning) {
        if (ConfirmAbort()) {
            if (TFTPObject) {
                TFTPObject->Stop();
                TFTPObject->Close();
            }
            DestroyTFTPObject();
        } else {
            refuse = true;
        }
    }
    Window_Methods::WindowCloseWithOption();
    return refuse;
}

void TFTP_Wnd::Event_Close()
{
    Window_Methods::UnregisterWindow(this);
    CleanOptionsMenu();
    progressUpdater_->SetMode(Timer::ModeOff);
    DestroyTFTPObject();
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
    if (MenuItem* close = ItemNamed(FileCloseItem))
        close->SetEnabled(true);
    for (int index : {ModeBinary, ModeText}) {
        if (MenuItem* type = ItemNamed(TransferTypeItem, index)) {
            type->SetEnabled(true);
            type->SetChecked(index == Mode);
        }
    }
    if (MenuItem* again = ItemNamed(RunAgainItem))
        again->SetEnabled(CanRunAgain());
    if (MenuItem* details = ItemNamed(DetailsItem))
        details->SetEnabled(TFTPObject != nullptr);
    if (MenuItem* faster = ItemNamed(FasterTransferItem)) {
        // Dimmed while a password is typed: the password sits where the
        // options would go, so none are sent.
        faster->SetEnabled(PasswordFld()->Text().isEmpty());
        faster->SetChecked(NegotiateOptions);
    }
}

void TFTP_Wnd::CleanOptionsMenu()
{
    if (MenuItem* type = ItemNamed(TransferTypeItem, Mode))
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
    Mode = index;
    UpdateControls();
    return false;
}

bool TFTP_Wnd::_FileRunAgain_Action()
{
    if (CanRunAgain())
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
    NegotiateOptions = !NegotiateOptions;
    UpdateControls();
    return false;
}

// --- keys ---

QPushButton* TFTP_Wnd::DefaultButton() const
{
    switch (TransferStatus) {
    case StatusSucceeded:
        return CanRunAgain() ? static_cast<QPushButton*>(RunAgainBtn()) : DetailsBtn();
    case StatusFailed:
        if (TFTPObject && SetUp() == setUpAtStart_)
            return DetailsBtn();
        return StartBtn();
    default:
        return StartBtn();
    }
}

void TFTP_Wnd::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    QPushButton* button = DefaultButton();
    if (isReturn && plain && button->isEnabled() && button->isVisible()) {
        button->click();
        event->accept();
        return;
    }
    WindowBase::keyPressEvent(event);
}

}  // namespace ostrel
