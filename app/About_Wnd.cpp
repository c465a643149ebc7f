/*
 * Builds and runs the single About window. This is a fixed-size window whose title and credit
 * labels show on every tab. Five read-only text panes, the version field and a separator are each
 * tied to one tab and shown only while that tab is current. The constructor builds the controls,
 * hooks File > Close and Escape, applies the first tab's visibility, fixes the size and centres
 * the window. ShowInstance reuses the window for as long as Instance reports it open. On opening,
 * the window opens its controls and joins the window list; it leaves the list when it closes.
 */
#include "app/About_Wnd.h"

#include "app/About_Texts.h"
#include "app/Version_Fld.h"
#include "controls/Colored_F_Editfield.h"
#include "platform/gui/MenuBarModel.h"
#include "platform/gui/MenuItem.h"
#include "shell/Window_Methods.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>

namespace ostrel {

// Guarded pointer to the window ShowInstance last made. It turns null once that window is deleted,
// and Instance also disregards it once the window has closed.
QPointer<About_Wnd> About_Wnd::instance_;

namespace {

constexpr const char* PaneFamily = "Geneva";
// The panes use this size; the version field and the credit line use SmallPointSize.
constexpr int PanePointSize = 10;
constexpr int SmallPointSize = 9;

// The layout's bounds: left, top, width, height, in the window's content.
const QRect TabPanelBounds(5, 58, 475, 329);
// The version field sits at the lower right of the About tab, below the separator, which runs from
// 343 to 347.
const QRect VersionBounds(408, 362, 60, 16);
const QRect FullPaneBounds(13, 90, 459, 284);
// 28 shorter than the full pane (256 against 284), so it ends at 346, just above the separator and
// the version field. The other tabs' panes reach down to 374.
const QRect AboutPaneBounds(13, 90, 459, 256);
const QRect SeparatorBounds(15, 343, 455, 4);
const QRect TitleBounds(13, 4, 459, 22);
const QRect CreditBounds(13, 22, 459, 29);
// Passed to Place for controls that TabPanel1_Change must never hide; such controls stay out of
// tabbed_.
constexpr int OnEveryTab = -1;

// Captions in the order of the Tab enumeration, so a caption's index is its tab number.
// QT_TRANSLATE_NOOP only marks the captions for the translation tools; tr translates them when the
// tabs are added.
const char* const TabCaptions[] = {
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "About"),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Instructions"),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Acknowledgements"),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Contact"),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Legal"),
};

// What a screen reader says of each pane; the tabs' captions name them.
const char* const PaneNames[] = {
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "About text"),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Instructions text"),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Acknowledgements text"),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Contact text"),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Legal text"),
};
// Indexed by tab, like PaneNames. MakeTextPane looks both up with the pane's tab, so every text
// pane must be placed on a real tab (0 to 4), never on OnEveryTab.
const char* const PaneHelp[] = {
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "What TFTP is and what Ostrel does."),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "How to send and receive files."),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Who and what Ostrel owes thanks to."),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Where to turn about Ostrel."),
    QT_TRANSLATE_NOOP("ostrel::About_Wnd", "The licence and the legal notice."),
};
// Accessible names and descriptions for the controls other than the panes. They are marked for
// translation here and translated where they are set.
constexpr const char* TabPanelName = QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Sections");
constexpr const char* TabPanelHelp = QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Choose what to read about Ostrel.");
constexpr const char* VersionHelp = QT_TRANSLATE_NOOP("ostrel::About_Wnd", "The version of Ostrel.");
constexpr const char* TitleHelp = QT_TRANSLATE_NOOP("ostrel::About_Wnd", "The program's name.");
constexpr const char* CreditHelp = QT_TRANSLATE_NOOP("ostrel::About_Wnd", "Who made Ostrel.");

// Geneva is rarely found outside macOS; a sans-serif face stands in.
QFont Named(const char* family, int pointSize)
{
    QFont font(QString::fromLatin1(family), pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace

About_Wnd::About_Wnd()
{
    // The header only marks Title for translation; tr gives it in the current language here.
    setWindowTitle(tr(Title));
    // A close box only: no zoom, no minimise, and the size is fixed below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
#ifndef Q_OS_MACOS
    // A window of its kind carries no menu bar on Linux; the menu's keys
    // (Close Window, Quit) reach it all the same, as they are matched for
    // the whole application.
    setMenuWidget(nullptr);
#endif
    // Order matters here. The controls must exist before their handlers are hooked, and before
    // TabPanel1_Change walks tabbed_ to hide every control that is not on the About tab.
    BuildControls();
    AddMenuHandlers();
    TabPanel1_Change();
    // Fixing the content at 485 by 400 and constraining the layout to that size stops resizing.
    // adjustSize then sizes the frame around the content, which CentreOnMainScreen needs, since it
    // centres the frame geometry.
    centralWidget()->setFixedSize(ContentWidth, ContentHeight);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    CentreOnMainScreen();
}

About_Wnd::~About_Wnd() = default;

About_Wnd* About_Wnd::Instance()
{
    // A window that has closed but not yet been deleted still sits in instance_, so IsClosed is
    // checked as well; such a window counts as none.
    if (instance_ && !instance_->IsClosed())
        return instance_;
    return nullptr;
}

About_Wnd* About_Wnd::ShowInstance()
{
    // A closed or deleted window is replaced by a new one, which instance_ then tracks; an open
    // one is only brought to the front.
    About_Wnd* window = Instance();
    if (!window) {
        window = new About_Wnd();
        instance_ = window;
    }
    window->BringToFront();
    return window;
}

// Adds the control under its name and sets its geometry in the content's coordinates. Unless the
// tab is OnEveryTab, it records the control with its tab for TabPanel1_Change. It returns the
// control with its own type, so the caller can go on setting it up.
template <class Widget> Widget* About_Wnd::Place(const QString& name, Widget* control, int tab, const QRect& bounds)
{
    AddControl(name, control);
    control->setGeometry(bounds);
    if (tab != OnEveryTab)
        tabbed_.push_back({control, tab});
    return control;
}

Colored_F_Editfield* About_Wnd::MakeTextPane(const QString& name, int tab, const QRect& bounds)
{
    auto* pane = Place(name, new Colored_F_Editfield, tab, bounds);
    pane->setReadOnly(true);
    pane->setFrameShape(QFrame::NoFrame);
    // Tab reaches the pane shown, so its text can be read and scrolled from
    // the keyboard, and leaves it again.
    pane->setFocusPolicy(Qt::StrongFocus);
    pane->setTabChangesFocus(true);
    pane->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The tab indexes PaneNames and PaneHelp, so it must be one of the five tabs.
    pane->setAccessibleName(tr(PaneNames[tab]));
    pane->setAccessibleDescription(tr(PaneHelp[tab]));
    pane->setLineWrapMode(QTextEdit::WidgetWidth);
    // Every pane scrolls when its text outgrows it, not only the
    // instructions: nothing of the notices may be cut off.
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setFont(Named(PaneFamily, PanePointSize));
    // The text colour is forced to black, whatever the current theme's palette would give.
    QPalette colours = pane->palette();
    colours.setColor(QPalette::Text, Qt::black);
    pane->setPalette(colours);
    return pane;
}

void About_Wnd::BuildControls()
{
    // The tab panel shows on every tab, so it stays out of tabbed_. Its pages are empty widgets:
    // the panes are not put in them, but placed with the window's other controls and shown or
    // hidden by TabPanel1_Change.
    tabPanel1_ = Place("TabPanel1", new QTabWidget, OnEveryTab, TabPanelBounds);
    for (const char* caption : TabCaptions)
        tabPanel1_->addTab(new QWidget, tr(caption));
    // Both the first addTab and this call happen before currentChanged is connected, so no handler
    // runs while the later controls are still null.
    tabPanel1_->setCurrentIndex(TabAbout);
    tabPanel1_->setUsesScrollButtons(false);
    tabPanel1_->setAccessibleName(tr(TabPanelName));
    tabPanel1_->setAccessibleDescription(tr(TabPanelHelp));
    connect(tabPanel1_, &QTabWidget::currentChanged, this, [this] { TabPanel1_Change(); });

    // The version field belongs to the About tab only.
    staticText3_ = Place("StaticText3", new Version_Fld, TabAbout, VersionBounds);
    staticText3_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    staticText3_->setFont(Named(PaneFamily, SmallPointSize));
    staticText3_->setAccessibleDescription(tr(VersionHelp));

    instructionFld_ = MakeTextPane("InstructionFld", TabInstructions, FullPaneBounds);
    // The Instructions, Acknowledgements and Contact texts are set here. The About and Legal panes
    // fill their text on their Opened events instead.
    instructionFld_->setPlainText(About_Texts::Instructions());
    fldAbout_ = MakeTextPane("fldAbout", TabAbout, AboutPaneBounds);
    connect(fldAbout_->Events(), &TextEvents::Opened, this, [this] { fldAbout_Open(); });
    fldLegal_ = MakeTextPane("fldLegal", TabLegal, FullPaneBounds);
    connect(fldLegal_->Events(), &TextEvents::Opened, this, [this] { fldLegal_Open(); });

    // A sunken horizontal line between the About pane and the version field, shown on the About
    // tab only.
    separator1_ = Place("Separator1", new QFrame, TabAbout, SeparatorBounds);
    separator1_->setFrameShape(QFrame::HLine);
    separator1_->setFrameShadow(QFrame::Sunken);

    fldAck_ = MakeTextPane("FldAck", TabAcknowledgements, FullPaneBounds);
    fldAck_->setPlainText(About_Texts::Acknowledgements());
    contactFld_ = MakeTextPane("ContactFld", TabContact, FullPaneBounds);
    contactFld_->setPlainText(About_Texts::Contact());

    // The program's name, left untranslated and shown as plain text.
    staticText1_ = Place("StaticText1", new QLabel(QStringLiteral("Ostrel")), OnEveryTab, TitleBounds);
    staticText1_->setAlignment(Qt::AlignCenter);
    staticText1_->setTextFormat(Qt::PlainText);
    staticText1_->setAccessibleDescription(tr(TitleHelp));

    // The newline in Credit splits it into two centred lines; plain-text format keeps every
    // character literal.
    staticText2_ = Place("StaticText2", new QLabel(About_Texts::Credit()), OnEveryTab, CreditBounds);
    staticText2_->setAlignment(Qt::AlignCenter);
    staticText2_->setTextFormat(Qt::PlainText);
    staticText2_->setFont(Named(PaneFamily, SmallPointSize));
    staticText2_->setAccessibleDescription(tr(CreditHelp));
}

void About_Wnd::AddMenuHandlers()
{
    // The handler's int argument is not used; returning true marks the command as handled.
    AddMenuHandler("FileClose", [this](int) { return _FileClose_Action(); });
    // A window to read and put away: Escape closes it, as it would a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { close(); });
}

void About_Wnd::CentreOnMainScreen()
{
    // With no primary screen, the window stays where the system put it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        // The frame, not the content, is centred. For a 100 by 50 frame on an available area at
        // 0,0 of 1000 by 800, the centre is 499,399 and the top left moves to 450,375.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// --- window events ---

void About_Wnd::Event_Open()
{
    // The controls open with their window, before its own open handler.
    for (Colored_F_Editfield* pane : {instructionFld_, fldAbout_, fldLegal_, fldAck_, contactFld_})
        pane->Open();
    // The version field opens after the panes. The window is registered only after that, so it
    // joins the window list once its controls are ready.
    staticText3_->Open();
    Window_Methods::RegisterWindow(this);
}

void About_Wnd::Event_Close()
{
    // Undoes the registration made in Event_Open.
    Window_Methods::UnregisterWindow(this);
}

bool About_Wnd::Event_CancelClose(bool appQuitting)
{
    // Never cancels the close. Outside a quit it first calls WindowCloseWithOption, the hook for
    // an Option-close; during a quit that is skipped, as the quit closes every window itself.
    if (!appQuitting)
        Window_Methods::WindowCloseWithOption();
    return false;
}

void About_Wnd::Event_EnableMenuItems()
{
    // Only the Close item is enabled here. A missing menu bar model or a missing item is simply
    // passed over.
    if (MenuBarModel* model = MenuBarModel::Instance()) {
        if (MenuItem* close = model->Item("FileClose"))
            close->SetEnabled(true);
    }
}

// --- menu commands ---

bool About_Wnd::_FileClose_Action()
{
    close();
    return true;
}

// --- control events ---

void About_Wnd::fldAbout_Open()
{
    // Set each time the pane reports Opened, which Event_Open triggers through Open, so the text
    // is translated when the window opens rather than when it is built.
    fldAbout_->setPlainText(About_Texts::About());
}

void About_Wnd::fldLegal_Open()
{
    fldLegal_->setPlainText(About_Texts::Legal());
}

void About_Wnd::TabPanel1_Change()
{
    // Shows each recorded control whose tab is current and hides the rest. Entries whose widget
    // has been deleted are skipped, since QPointer turns null. On the Legal tab, for example, only
    // the Legal pane shows, besides the panel, title and credit, which are never hidden.
    const int current = tabPanel1_->currentIndex();
    for (const TabbedControl& control : tabbed_) {
        if (control.widget)
            control.widget->setVisible(control.tab == current);
    }
}

}  // namespace ostrel
