/*
 * Builds the transfer window's controls, registers each in the window under a name, gives them
 * their screen-reader names and help, then has TFTP_Wnd_Layout arrange them and order their tab
 * stops. After that, Apply pushes a whole TransferView onto the widgets and keeps a copy in
 * shown_. The next Apply compares against that copy, so it dims only on a change and refits the
 * wrapped labels only when their texts changed. Status lines additionally skip unchanged text, so
 * screen readers hear only real changes.
 */
#include "window/TFTP_Wnd_View.h"

#include "controls/FilenameField.h"
#include "controls/IP_Field.h"
#include "controls/PushButton_Glue.h"
#include "controls/TFTP_Button.h"
#include "controls/TFTP_Dimmer.h"
#include "controls/TFTP_Dropper.h"
#include "controls/TextFieldTFTP.h"
#include "platform/gui/WindowBase.h"
#include "window/ElidedLabel.h"
#include "window/TFTP_Wnd_Layout.h"
#include "window/TFTP_Wnd_Texts.h"
#include "window/TransferWindowState.h"
#include "window/TypeBBtn.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTextDocument>

namespace ostrel {

namespace {

using Texts = TFTP_Wnd_Texts;

// The help tag is also what a screen reader gives as the description.
void SetHelp(QWidget* control, const QString& help)
{
    control->setToolTip(help);
    control->setAccessibleDescription(help);
}

}  // namespace

TFTP_Wnd_View::TFTP_Wnd_View(WindowBase& window)
    : window_(window)
{
    // The order matters: DescribeControls looks the controls up by their registered names, and
    // layout and tab order need them all in place.
    CreateSetUpControls();
    CreateStripControls();
    DescribeControls();
    TFTP_Wnd_Layout::Arrange(window_);
    TFTP_Wnd_Layout::OrderTabStops(window_);
}

template <typename ControlType> ControlType* TFTP_Wnd_View::Place(const char* name, ControlType* control, int index)
{
    // Controls that appear once keep the default index of -1; the per-direction buttons share one
    // name and differ by index.
    window_.AddControl(QString::fromLatin1(name), control, index);
    return control;
}

void TFTP_Wnd_View::CreateSetUpControls()
{
    fileDropper = Place("FileDropper", new TFTP_Dropper);
    // The drop area takes no focus; the button and field made next are its children and take part
    // in tab order themselves.
    fileDropper->setFocusPolicy(Qt::NoFocus);
    fileBtn = Place("FileBtn", new TFTP_Button(Texts::FileCaption(), fileDropper));
    fileFld = Place("FileFld", new FilenameField(Texts::NoFile(), fileDropper));
    fileFld->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fileFld->setTextInteractionFlags(Qt::NoTextInteraction);

    placard1 = Place("Placard1", new QFrame);
    placard1->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // The direction doubles as the array index and as the registration index; at() throws
    // std::out_of_range if a direction constant is 2 or more.
    for (int index : {TransferWindowState::DirectionSend, TransferWindowState::DirectionReceive}) {
        auto* button = new ostrel::TypeBBtn(index, Texts::DirectionCaption(index), placard1);
        button->SetValue(index == TransferWindowState::DirectionSend);
        typeBBtns.at(static_cast<std::size_t>(index)) = Place("TypeBBtn", button, index);
    }

    staticText1 = Place("StaticText1", new QLabel(Texts::AddressLabel()));
    addressFld = Place("AddressFld", new IP_Field);
    // A placeholder, not text: Start waits until an address is typed.
    addressFld->setPlaceholderText(Texts::AddressPlaceholder());
    staticText2 = Place("StaticText2", new QLabel(Texts::PasswordLabel()));
    passwordFld = Place("PasswordFld", new TextFieldTFTP);
    passwordFld->setEchoMode(QLineEdit::Password);
    staticText3 = Place("StaticText3", new QLabel(Texts::RemoteLabel()));
    remoteFld = Place("RemoteFld", new TextFieldTFTP);
    remoteResetBtn = Place("RemoteResetBtn", new TFTP_Button(Texts::RemoteResetCaption()));
    // Each label's mnemonic moves focus to its buddy field, so Alt with the underlined letter
    // reaches the field.
    staticText1->setBuddy(addressFld);
    staticText2->setBuddy(passwordFld);
    staticText3->setBuddy(remoteFld);
    separator1 = Place("Separator1", new QFrame);
    separator1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
}

void TFTP_Wnd_View::CreateStripControls()
{
    startBtn = Place("StartBtn", new PushButton_Glue(Texts::StartCaption()));
    transferPBar = Place("TransferPBar", new QProgressBar);
    transferPBar->setTextVisible(false);
    modeFld = Place("ModeFld", new QLabel(Texts::TextModeCaption()));
    modeFld->setAlignment(Qt::AlignCenter);
    // The background role shows only when the label fills its background, so the mode label stands
    // out in the highlight colours.
    modeFld->setAutoFillBackground(true);
    modeFld->setBackgroundRole(QPalette::Highlight);
    modeFld->setForegroundRole(QPalette::HighlightedText);
    detailsBtn = Place("DetailsBtn", new TFTP_Button(Texts::DetailsCaption()));
    runAgainBtn = Place("RunAgainBtn", new TFTP_Button(Texts::RunAgainCaption()));

    // One-line status texts cut what does not fit; the outcome and the hint
    // wrap, so that every word of a reason is read in the window.
    outputFld = Place("OutputFld", new ElidedLabel);
    meterFld = Place("MeterFld", new ElidedLabel);
    // The figures can be selected with the mouse and copied.
    meterFld->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel* line : {outputFld, meterFld})
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    errorFld = Place("ErrorFld", new QLabel);
    hintFld = Place("HintFld", new QLabel);
    for (QLabel* wrapped : {errorFld, hintFld}) {
        // Plain text format shows a server's reason or a file name literally, even if it looks
        // like markup.
        wrapped->setTextFormat(Qt::PlainText);
        wrapped->setWordWrap(true);
        wrapped->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // Shown by the first UpdateControls as the state calls for.
    for (QWidget* strip :
         std::initializer_list<QWidget*>{transferPBar, outputFld, errorFld, meterFld, modeFld, detailsBtn, runAgainBtn})
        strip->hide();
}

void TFTP_Wnd_View::DescribeControls()
{
    for (const Texts::Described& described : Texts::Descriptions()) {
        QWidget* control = window_.Control(QString::fromLatin1(described.control), described.index);
        // An empty name leaves the name a screen reader takes from the caption; the description is
        // always set, and it becomes the tool tip only where tip is true.
        if (!described.name.isEmpty())
            control->setAccessibleName(described.name);
        if (described.tip)
            control->setToolTip(described.description);
        control->setAccessibleDescription(described.description);
    }
}

void TFTP_Wnd_View::Apply(const TransferView& view, bool refit)
{
    // With no earlier view, the dimming is applied once; after that, only when it changes.
    if (!shown_ || shown_->dimmed != view.dimmed)
        DimControls(view.dimmed);
    // Each of the three buttons gets its caption, help, state and visibility from its part of the
    // view.
    for (const auto& [button, look] : {std::pair<QPushButton*, const TransferView::Button&>{startBtn, view.start},
                                       {detailsBtn, view.details},
                                       {runAgainBtn, view.runAgain}}) {
        button->setText(look.caption);
        SetHelp(button, look.help);
        button->setEnabled(look.enabled);
        button->setVisible(look.visible);
        // DefaultButton returns one of these three, so exactly one becomes default: with byDefault
        // RunAgain, runAgainBtn is set true and startBtn and detailsBtn false.
        button->setDefault(button == DefaultButton(view.byDefault));
    }
    remoteResetBtn->setEnabled(view.remoteResetEnabled);
    SetHelp(fileDropper, view.dropperHelp);
    modeFld->setVisible(view.modeShown);
    ApplyStrip(view);
    // The title is compared first, so repeated Applies with the same title leave the window
    // untouched.
    if (view.title != window_.windowTitle())
        window_.setWindowTitle(view.title);
    // This must be worked out before shown_ is replaced: the outcome and hint are the wrapped
    // labels whose height can change with their text.
    refit = refit || !shown_ || shown_->outcome != view.outcome || shown_->hint != view.hint;
    shown_ = view;
    if (refit)
        TFTP_Wnd_Layout::FitWrappedTexts(window_);
}

void TFTP_Wnd_View::ApplyStrip(const TransferView& view)
{
    transferPBar->setVisible(view.bar.visible);
    // The range is set before the value, because QProgressBar leaves its value unchanged when
    // asked for one outside the range. A maximum of 0 shows a busy indicator instead of a fill.
    transferPBar->setRange(0, view.bar.maximum);
    transferPBar->setValue(view.bar.value);
    SetStatusText(outputFld, view.progress.text, Texts::ProgressName());
    outputFld->setVisible(view.progress.visible);
    SetStatusText(errorFld, view.outcome.text, Texts::OutcomeName());
    errorFld->setVisible(view.outcome.visible);
    // The outcome's help carries untrusted text (a server's reason, a file's
    // name): its tool tip is mark-up made from the plain text.
    const bool told = !view.outcomeHelp.isEmpty();
    // Qt::convertFromPlainText escapes the text into rich text, so characters in a server's reason
    // or a file name cannot be read as tool-tip markup; screen readers get the plain text, or the
    // fixed outcome help when there is none.
    errorFld->setToolTip(told ? Qt::convertFromPlainText(view.outcomeHelp) : QString());
    errorFld->setAccessibleDescription(told ? view.outcomeHelp : Texts::OutcomeHelp());
    SetStatusText(meterFld, view.meter.text, Texts::MeterName());
    meterFld->setVisible(view.meter.visible);
    // The hint skips SetStatusText, so it sends no name-change event and keeps the accessible name
    // from Descriptions().
    hintFld->setText(view.hint.text);
    hintFld->setVisible(view.hint.visible);
}

void TFTP_Wnd_View::SetStatusText(QLabel* label, const QString& text, const QString& emptyName)
{
    // Only a change is announced: the poll comes ten times a second, the
    // text changes far less often, and at the end of a transfer not at all.
    if (label->text() == text)
        return;
    label->setText(text);
    // A screen reader reads the line by its text, and by what it is for
    // while it has none; it is told that the name changed.
    label->setAccessibleName(text.isEmpty() ? emptyName : text);
    // The event goes out after the new name is set, so a screen reader that asks on the event
    // reads the new one.
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void TFTP_Wnd_View::DimControls(bool dim)
{
    for (const WindowBase::ControlEntry& entry : window_.Controls()) {
        // Only controls that implement TFTP_Dimmer are dimmed; other widgets, and a null pointer,
        // cast to null and are skipped.
        if (auto* dimmer = dynamic_cast<TFTP_Dimmer*>(entry.widget.data()))
            dimmer->DimMe(dim);
    }
}

QPushButton* TFTP_Wnd_View::DefaultButton(TransferView::Default which) const
{
    switch (which) {
    case TransferView::Default::RunAgain:
        return runAgainBtn;
    case TransferView::Default::Details:
        return detailsBtn;
    // Start, and any value not listed, falls through to the start button.
    case TransferView::Default::Start:
        break;
    }
    return startBtn;
}

}  // namespace ostrel
