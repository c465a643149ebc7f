// The transfer window's form: its controls, each registered once and inside
// the window and none covering another that shows with it, texts, fonts and
// help tags, a new window's look, the fields that
// select their text on focus, Return as the Start button, and the Transfer
// Type items following the front window; what a screen reader finds of the
// controls, and the progress it is told of.

#include "WindowFixture.h"

#include "support/TftpPackets.h"
#include "support/gui/AccessibleTree.h"

#include "platform/gui/MenuBarModel.h"
#include "window/TransferPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QSet>
#include <QTranslator>
#include <QtTest>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// A control's place in the window's coordinates, also inside a container.
QRect InWindow(const QWidget* control, const QWidget* area)
{
    // mapTo walks up the parents to the area, so a control at (5, 5) in a placard placed at (100,
    // 40) maps to (105, 45). The size carries over unchanged.
    return {control->mapTo(area, QPoint(0, 0)), control->size()};
}

// A translation into a language whose texts are 40 % longer than English.
class LongerTexts : public QTranslator {
public:
    // No translation file is loaded, so isEmpty is overridden to report a translator that answers
    // lookups.
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char*, int) const override
    {
        // Every source text comes back longer, whatever its context or plural count.
        const QString text = QString::fromUtf8(source);
        constexpr int tenths = 4;
        // (n × 4 + 9) / 10 is 40 % of n, rounded up. "&Address:" has 9 characters, and (36 + 9) /
        // 10 = 4, giving "&Address:xxxx". The trailing 'x' lets a test tell that the translation
        // is in use.
        return text + QString((text.size() * tenths + 9) / 10, QLatin1Char('x'));
    }
};

// Both direction buttons share this help text.
const QString TypeHelp = QString::fromUtf8(
    "Press \u201CSend\u201D to send a file to the TFTP server. Use \u201CReceive\u201D to get a file.");

}  // namespace

// Each row runs with a fresh WindowWorld, made in init and dropped in cleanup.
class TFTPWndLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init() { world_ = std::make_unique<WindowWorld>(); }
    void cleanup() { world_.reset(); }

    void controlsAreRegisteredOnceInsideTheWindow();
    void shownControlsLieInsideAndApart_data();
    void shownControlsLieInsideAndApart();
    void newWindowLooksAsDesigned();
    void fieldsSelectTheirTextOnFocus_data();
    void fieldsSelectTheirTextOnFocus();
    void widgetsShowWhatThePresenterComputes_data();
    void widgetsShowWhatThePresenterComputes();
    void typingAPasswordDropsTheFasterTransfer();
    void returnPressesStart_data();
    void returnPressesStart();
    void finishedFieldsLookDimmed();
    void keysWithAltOrCtrlNeverType_data();
    void keysWithAltOrCtrlNeverType();
    void transferTypeItemsFollowTheFrontWindow();
    void everyControlIsNamedForScreenReaders();
    void sendAndReceiveByKeyboard();
    void tabFollowsTheReadingOrder_data();
    void tabFollowsTheReadingOrder();
    void focusOnTheDirectionIsPlainToSee();
    void f10OpensTheMenuBar();
    void progressIsReadAsItChanges();

private:
    std::unique_ptr<WindowWorld> world_;
};

// Checks the control registry against the window: unique names, lookup by name, every accessor
// covered, and shown controls within their bounds.
void TFTPWndLayoutTest::controlsAreRegisteredOnceInsideTheWindow()
{
    ProbeWnd* window = world_->Open();
    const auto& controls = window->Controls();
    QWidget* area = window->centralWidget();
    // Each under a name of its own, which is also its object name, and
    // each inside the window's content area.
    QSet<QString> names;
    for (const auto& entry : controls) {
        // An indexed control has its index appended, e.g. a name with index 1 gets "1" added. A
        // negative index adds nothing.
        const QString name = entry.name + (entry.index < 0 ? QString() : QString::number(entry.index));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);
        // Looking a control up by the same name and index must return the registered widget.
        QCOMPARE(window->Control(entry.name, entry.index), entry.widget.data());
        QVERIFY2(area->isAncestorOf(entry.widget), qPrintable(name));
    }
    // Each accessor's widget must appear in the registry, so a control reachable through an
    // accessor but never registered fails here.
    for (QWidget* control : std::initializer_list<QWidget*>{
             window->FileDropper(), window->FileBtn(),        window->FileFld(),     window->Placard1(),
             window->TypeBBtn(0),   window->TypeBBtn(1),      window->StaticText1(), window->StaticText2(),
             window->StartBtn(),    window->TransferPBar(),   window->OutputFld(),   window->Separator1(),
             window->AddressFld(),  window->PasswordFld(),    window->ErrorFld(),    window->StaticText3(),
             window->RemoteFld(),   window->RemoteResetBtn(), window->ModeFld(),     window->HintFld(),
             window->MeterFld(),    window->DetailsBtn(),     window->RunAgainBtn()}) {
        QVERIFY(std::any_of(controls.begin(), controls.end(),
                            [control](const auto& entry) { return entry.widget == control; }));
    }
    // A fresh window at the usual font has exactly the designed content size.
    // shownControlsLieInsideAndApart lets it grow.
    QCOMPARE(area->size(), QSize(TFTP_Wnd_Layout::ContentWidth, TFTP_Wnd_Layout::ContentHeight));

    // Every control has a place inside the window, and inside the container
    // it sits in (the drop area, the placard).
    // Hidden ones are placed when they show (shownControlsLieInsideAndApart).
    QStringList outside;
    for (const auto& entry : controls) {
        if (!Shown(entry.widget))
            continue;
        const QRect place = InWindow(entry.widget, area);
        QWidget* parent = entry.widget->parentWidget();
        // A control placed directly in the area is bounded by the area. One in a container is also
        // bounded by that container's rectangle in window coordinates.
        const QRect room = parent == area ? area->rect() : InWindow(parent, area);
        // A shown control with no size fails on its own, named in the message.
        QVERIFY2(!place.isEmpty(), qPrintable(entry.name));
        if (!room.contains(place) || !area->rect().contains(place))
            outside << entry.name;
    }
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(' ')));
    // Equal minimum and maximum sizes make the window fixed in size.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
    // A fixed-size window offers neither a minimise nor a maximise button.
    QVERIFY(!(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The window manager is told the size is fixed.
    QVERIFY(window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
}

// Four looks (usual, larger font, longer texts, both) by two modes by four statuses give 32 rows,
// named like "running, text, both".
void TFTPWndLayoutTest::shownControlsLieInsideAndApart_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("mode");
    // A larger desktop font, and texts as much longer as translations make
    // them: the window grows, nothing is cut or covered.
    QTest::addColumn<double>("fontScale");
    QTest::addColumn<bool>("longerTexts");
    for (const auto& [scale, longer, how] :
         {std::tuple{1.0, false, ""}, std::tuple{1.5, false, ", font 1.5x"},
          std::tuple{1.0, true, ", texts 40 % longer"}, std::tuple{1.5, true, ", both"}}) {
        for (const int mode : {WindowState::ModeBinary, WindowState::ModeText}) {
            const char* inMode = mode == WindowState::ModeText ? ", text" : "";
            QTest::addRow("idle%s%s", inMode, how) << WindowState::StatusIdle << mode << scale << longer;
            QTest::addRow("running%s%s", inMode, how) << WindowState::StatusRunning << mode << scale << longer;
            QTest::addRow("succeeded%s%s", inMode, how) << WindowState::StatusSucceeded << mode << scale << longer;
            QTest::addRow("failed%s%s", inMode, how) << WindowState::StatusFailed << mode << scale << longer;
        }
    }
}

void TFTPWndLayoutTest::shownControlsLieInsideAndApart()
{
    QFETCH(int, status);
    QFETCH(int, mode);
    QFETCH(double, fontScale);
    QFETCH(bool, longerTexts);
    // The application font is enlarged for the row, e.g. 10 pt becomes 15 pt at scale 1.5.
    const QFont usual = QApplication::font();
    QFont larger = usual;
    larger.setPointSizeF(usual.pointSizeF() * fontScale);
    QApplication::setFont(larger);
    LongerTexts translator;
    if (longerTexts)
        QCoreApplication::installTranslator(&translator);
    // Font and translator are application-wide. The guard restores them even when a failed check
    // returns early, so no later row inherits them. removeTranslator on a translator never
    // installed returns false and changes nothing.
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(usual);
        QCoreApplication::removeTranslator(&translator);
    });
    // Each state as a transfer brings it about: a large send on a slow
    // network runs, a small one succeeds, one to a silent address fails.
    const bool idle = status == WindowState::StatusIdle;
    const bool running = status == WindowState::StatusRunning;
    // The running row sends 2000 blocks with latency 1, so one tick leaves it mid-transfer. The
    // other rows send 600 bytes.
    ProbeWnd* window =
        idle ? world_->Open() : world_->ReadyToSend("fw.bin", std::string(running ? 2000 * 512 : 600, 'x'));
    window->_OptionsTransferType_Action(mode);
    if (!idle) {
        if (status == WindowState::StatusFailed)
            window->AddressFld()->setText(QStringLiteral("10.0.0.9"));
        world_->world.SetLatency(running ? 1 : 0);
        window->StartBtn()->click();
        // The failing row gets 20 ticks to reach its failure; the others get one.
        world_->Tick(status == WindowState::StatusFailed ? 20 : 1);
    }
    QCOMPARE(window->State().status, status);
    QWidget* area = window->centralWidget();
    // The area may grow beyond its designed size, but never shrink below it.
    QVERIFY(area->width() >= TFTP_Wnd_Layout::ContentWidth && area->height() >= TFTP_Wnd_Layout::ContentHeight);
    // The first label's caption ends in 'x' exactly when the longer texts are in use.
    QCOMPARE(window->StaticText1()->text().endsWith('x'), longerTexts);
    // A larger font must make the window taller.
    if (fontScale > 1)
        QVERIFY(area->height() > TFTP_Wnd_Layout::ContentHeight);

    std::vector<QWidget*> shown;
    for (const auto& entry : window->Controls()) {
        if (Shown(entry.widget))
            shown.push_back(entry.widget);
    }
    // Of the controls shown together, only a container and what it holds
    // overlap; all lie inside the window.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Each shown control lies inside the area.
        QVERIFY2(area->rect().contains(InWindow(shown[i], area)), qPrintable(shown[i]->objectName()));
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown[i];
            QWidget* b = shown[j];
            // A container and what it holds overlap by nature, so such pairs are skipped.
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            QVERIFY2(!InWindow(a, area).intersects(InWindow(b, area)),
                     qPrintable(a->objectName() + QStringLiteral(" / ") + b->objectName()));
        }
    }
    // Every caption is whole: buttons and labels at least their size, a
    // wrapped text as tall as its lines. (The one-line status texts cut
    // what does not fit and offer it whole in their tool tip.)
    for (QWidget* control : shown) {
        if (qobject_cast<ElidedLabel*>(control))
            continue;
        const auto* label = qobject_cast<QLabel*>(control);
        // A wrapping label must be at least as tall as its text needs at its current width.
        if (label && label->wordWrap()) {
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->objectName()));
        } else if (label) {
            QVERIFY2(label->width() >= label->sizeHint().width() && label->height() >= label->sizeHint().height(),
                     qPrintable(label->objectName()));
        } else if (const auto* button = qobject_cast<QAbstractButton*>(control)) {
            // As wide as the style asks, unless made narrower on purpose
            // (the reset's square), and never narrower than the caption.
            const int caption = button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&'));
            // Mnemonic marks are not drawn, so '&' is removed before measuring: "S&tart" measures
            // as "Start". std::min lets a button capped by its maximum width be narrower than the
            // style's hint.
            QVERIFY2(button->width() >= std::min(button->sizeHint().width(), button->maximumWidth()) &&
                         caption < button->width() && button->height() >= button->minimumSizeHint().height(),
                     qPrintable(button->objectName()));
        }
    }
}

// Checks the state, captions, help tags and fonts of a window just opened.
void TFTPWndLayoutTest::newWindowLooksAsDesigned()
{
    ProbeWnd* window = world_->Open();

    QCOMPARE(window->windowTitle(), QStringLiteral("TFTP Send: No file selected"));
    QCOMPARE(window->State().setUp.direction, WindowState::DirectionSend);
    QCOMPARE(window->State().status, WindowState::StatusIdle);
    QCOMPARE(window->CurrentMode(), WindowState::ModeBinary);
    QVERIFY(window->TypeBBtn(0)->Value());
    QVERIFY(!window->TypeBBtn(1)->Value());
    // Captions carry their mnemonics (Alt with the marked letter).
    QCOMPARE(window->TypeBBtn(0)->text(), QStringLiteral("&Send"));
    QCOMPARE(window->TypeBBtn(1)->text(), QStringLiteral("&Receive"));
    // Receive takes no focus of its own, so the pair counts as one tab stop.
    QCOMPARE(window->TypeBBtn(1)->focusPolicy(), Qt::NoFocus);
    QCOMPARE(window->FileBtn()->text(), QStringLiteral("Fi&le..."));
    QCOMPARE(window->FileFld()->text(), QStringLiteral("No file selected"));
    QCOMPARE(window->StaticText1()->text(), QStringLiteral("&Address:"));
    QCOMPARE(window->StaticText2()->text(), QStringLiteral("&Password:"));
    QCOMPARE(window->StaticText3()->text(), QStringLiteral("O&n server:"));
    // The buddy makes Alt with the marked letter of "O&n server:" move focus to the remote name
    // field.
    QCOMPARE(window->StaticText3()->buddy(), window->RemoteFld());
    QCOMPARE(window->RemoteFld()->text(), QString());
    QVERIFY(!window->RemoteResetBtn()->isEnabled());
    QCOMPARE(window->AddressFld()->text(), QString());
    QCOMPARE(window->AddressFld()->placeholderText(), QStringLiteral("Server Name or Address"));
    QCOMPARE(window->PasswordFld()->text(), QString());
    QCOMPARE(window->PasswordFld()->echoMode(), QLineEdit::Password);
    QCOMPARE(window->AddressFld()->echoMode(), QLineEdit::Normal);
    QCOMPARE(window->StartBtn()->text(), QStringLiteral("S&tart"));
    // Start is the default button even while it is disabled.
    QVERIFY(window->StartBtn()->isDefault());
    QVERIFY(!window->StartBtn()->isEnabled());
    QCOMPARE(window->StartBtn()->toolTip(),
             QStringLiteral("This will start the transfer.\n\nIt is disabled because you have not chosen a "
                            "file, named it on the server or set an address."));
    QVERIFY(!Shown(window->TransferPBar()));
    QVERIFY(!Shown(window->OutputFld()));
    QVERIFY(!Shown(window->ErrorFld()));
    // The progress updater is set up with its period but stays off until a transfer runs.
    QCOMPARE(window->ProgressUpdater()->Period(), 100);
    QCOMPARE(window->ProgressUpdater()->Mode(), Timer::ModeOff);

    // Help tags.
    QCOMPARE(window->FileDropper()->toolTip(), QStringLiteral("Drop a file to send here."));
    QCOMPARE(window->FileBtn()->toolTip(), QStringLiteral("Choose a file to send or name a file to receive."));
    QCOMPARE(window->TypeBBtn(0)->toolTip(), TypeHelp);
    QCOMPARE(window->TypeBBtn(1)->toolTip(), TypeHelp);
    QCOMPARE(window->AddressFld()->toolTip(), QStringLiteral("Enter the name or address of the TFTP server."));
    QVERIFY(window->PasswordFld()->toolTip().startsWith(QStringLiteral("(Optional) Enter a password")));
    QVERIFY(window->RemoteFld()->toolTip().startsWith(QStringLiteral("The file's name on the TFTP server")));
    QCOMPARE(window->RemoteResetBtn()->toolTip(),
             QStringLiteral("Name the file on the server as the local file is named."));

    // Fonts: one family, the desktop's, in two sizes: the application
    // font and a smaller one.
    const QFont system = QApplication::font();
    // The direction buttons and Start keep the application font's size.
    for (QWidget* control : {static_cast<QWidget*>(window->TypeBBtn(0)), static_cast<QWidget*>(window->StartBtn())})
        QCOMPARE(control->font().pointSizeF(), system.pointSizeF());
    QSet<qreal> sizes;
    for (const auto& entry : window->Controls()) {
        QCOMPARE(entry.widget->font().family(), system.family());
        sizes.insert(entry.widget->font().pointSizeF());
    }
    // Across every registered control there are two point sizes in all.
    QCOMPARE(sizes.size(), 2);
    for (QWidget* control : std::initializer_list<QWidget*>{
             window->FileBtn(), window->FileFld(), window->StaticText1(), window->StaticText2(), window->AddressFld(),
             window->PasswordFld(), window->ErrorFld(), window->StaticText3(), window->RemoteFld(), window->OutputFld(),
             window->MeterFld(), window->HintFld()}) {
        QVERIFY2(control->font().pointSizeF() < system.pointSizeF(), qPrintable(control->objectName()));
    }
    // Plain text shows these lines literally, so a '<' in a file name is not read as markup. The
    // three labels checked below must each fit their caption at the usual font.
    QCOMPARE(window->OutputFld()->textFormat(), Qt::PlainText);
    QCOMPARE(window->ErrorFld()->textFormat(), Qt::PlainText);

    // Labels show their whole caption at their designed size.
    for (QLabel* label : {window->StaticText1(), window->StaticText2(), window->StaticText3()})
        QVERIFY(label->fontMetrics().horizontalAdvance(QString(label->text()).remove('&')) <= label->width());
}

void TFTPWndLayoutTest::fieldsSelectTheirTextOnFocus_data()
{
    // Each row gives a field's object name and the text it holds before being clicked.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::newRow("address") << "AddressFld"
                             << "router.lan";
    QTest::newRow("password") << "PasswordFld"
                              << "old secret";
    QTest::newRow("name on the server") << "RemoteFld"
                                        << "configs/r1.cfg";
}

void TFTPWndLayoutTest::fieldsSelectTheirTextOnFocus()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    ProbeWnd* window = world_->Open();
    // Focus changes take effect only in the active window, so the test waits for activation first.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // A new window starts in the address field.
    QTRY_VERIFY(window->AddressFld()->hasFocus());

    auto* edit = static_cast<QLineEdit*>(window->Control(field));
    edit->setText(before);
    // Focus is moved elsewhere, so the click below gives the field focus anew.
    window->FileBtn()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!edit->hasFocus());
    // The click lands 5 pixels from the left edge, yet the whole text must end up selected.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, edit->height() / 2));
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText(), before);
    // Typing replaces the selected text rather than inserting into it.
    QTest::keyClicks(edit, QStringLiteral("tftp"));
    QCOMPARE(edit->text(), QStringLiteral("tftp"));
}

void TFTPWndLayoutTest::widgetsShowWhatThePresenterComputes_data()
{
    // Six states, from a new window to a failure whose set-up was edited afterwards.
    QTest::addColumn<QString>("state");
    for (const char* state : {"new", "ready", "running", "succeeded", "failed", "failed, then edited"})
        QTest::newRow(state) << state;
}

void TFTPWndLayoutTest::widgetsShowWhatThePresenterComputes()
{
    QFETCH(QString, state);
    ProbeWnd* window = world_->Open();
    if (state != "new") {
        // The running row sends 2000 blocks so that one tick leaves it running. The others send
        // 600 bytes.
        window->SetSendFile(world_->MakeFile("fw.bin", std::string(state == "running" ? 2000 * 512 : 600, 'x')));
        window->AddressFld()->setText(state.startsWith("failed") ? "10.0.0.9" : ServerAddress);
        // Text mode is chosen for every row past "new".
        window->_OptionsTransferType_Action(WindowState::ModeText);
    }
    if (state != "new" && state != "ready") {
        // Latency 1 keeps the running row's transfer going; the other rows run without latency.
        world_->world.SetLatency(state == "running" ? 1 : 0);
        window->StartBtn()->click();
        world_->Tick(state.startsWith("failed") ? 20 : 1);
    }
    // Editing the address after a failure sets the window up anew.
    if (state == "failed, then edited")
        window->AddressFld()->setText(ServerAddress);

    // At rest, what the window shows is what its state and its transfer
    // call for.
    const TransferView& view = window->Shown();
    // Except while running, TransferPresenter::Present is fed the window's state, a snapshot of
    // its transfer if there is one, and a fresh TransferMeter. It must give the same title, Start
    // caption, outcome and hint as the view the window holds.
    if (state != "running") {
        std::optional<TransferSnapshot> transfer;
        if (window->Transfer())
            transfer = window->Transfer()->Snapshot();
        const TransferView expected =
            TransferPresenter::Present(window->State(), transfer ? &*transfer : nullptr, TransferMeter());
        QCOMPARE(view.title, expected.title);
        QCOMPARE(view.start.caption, expected.start.caption);
        QCOMPARE(view.outcome.text, expected.outcome.text);
        QCOMPARE(view.hint.text, expected.hint.text);
    }
    // And the widgets show that value.
    QCOMPARE(window->windowTitle(), view.title);
    QCOMPARE(window->AddressFld()->isReadOnly(), view.dimmed);
    QCOMPARE(window->FileBtn()->isEnabled(), !view.dimmed);
    // Each widget must show its part of the view. Each pair holds a button and the part of the
    // view describing it.
    const std::pair<QPushButton*, const TransferView::Button*> buttons[] = {{window->StartBtn(), &view.start},
                                                                            {window->DetailsBtn(), &view.details},
                                                                            {window->RunAgainBtn(), &view.runAgain}};
    for (const auto& [button, look] : buttons) {
        QCOMPARE(button->text(), look->caption);
        QCOMPARE(button->toolTip(), look->help);
        QCOMPARE(button->isEnabled(), look->enabled);
        QCOMPARE(Shown(button), look->visible);
    }
    // Exactly the button that the view names as default is the default.
    QCOMPARE(window->StartBtn()->isDefault(), view.byDefault == TransferView::Default::Start);
    QCOMPARE(window->RunAgainBtn()->isDefault(), view.byDefault == TransferView::Default::RunAgain);
    QCOMPARE(window->DetailsBtn()->isDefault(), view.byDefault == TransferView::Default::Details);
    QCOMPARE(Shown(window->TransferPBar()), view.bar.visible);
    QCOMPARE(window->TransferPBar()->maximum(), view.bar.maximum);
    QCOMPARE(window->TransferPBar()->value(), view.bar.value);
    const std::pair<QLabel*, const TransferView::Line*> lines[] = {{window->OutputFld(), &view.progress},
                                                                   {window->ErrorFld(), &view.outcome},
                                                                   {window->MeterFld(), &view.meter},
                                                                   {window->HintFld(), &view.hint}};
    for (const auto& [label, line] : lines) {
        QCOMPARE(label->text(), line->text);
        QCOMPARE(Shown(label), line->visible);
    }
    QCOMPARE(Shown(window->ModeFld()), view.modeShown);
    QCOMPARE(window->RemoteResetBtn()->isEnabled(), view.remoteResetEnabled);
    QCOMPARE(window->FileDropper()->toolTip(), view.dropperHelp);
    // An outcome help is compared only when it is non-empty; an empty one leaves the description
    // unchecked.
    if (!view.outcomeHelp.isEmpty())
        QCOMPARE(window->ErrorFld()->accessibleDescription(), view.outcomeHelp);
}

void TFTPWndLayoutTest::typingAPasswordDropsTheFasterTransfer()
{
    // A request with a password carries no options: the hint stops
    // promising them, and the menu item dims, as the password is typed.
    ProbeWnd* window = world_->ReadyToSend("fw.bin", "data");
    // Faster transfer is switched on first, so the hint promises it.
    QVERIFY(MenuBarModel::Instance()->Choose("OptionsFasterTransfer"));
    QVERIFY(window->HintFld()->text().endsWith(QStringLiteral("Faster transfer will be asked for.")));
    // Two typed characters are enough for the hint to change, without leaving the field.
    QTest::keyClicks(window->PasswordFld(), QStringLiteral("pw"));
    QCOMPARE(window->HintFld()->text(), QStringLiteral("Press Start to send \u201Cfw.bin\u201D to 10.0.0.2."));
    // The menu's enabled states are computed in this pass, so it must run before the item is read.
    MenuBarModel::Instance()->RunEnablingPass();
    QVERIFY(!Item("OptionsFasterTransfer")->Enabled());
}

void TFTPWndLayoutTest::returnPressesStart_data()
{
    // What the window is in, the key, and what it does: the default
    // button's action, and never closing a window with a record.
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("effect");
    // Return and keypad Enter act alike.
    QTest::newRow("ready, Return") << "ready" << int(Qt::Key_Return) << "started";
    QTest::newRow("ready, keypad Enter") << "ready" << int(Qt::Key_Enter) << "started";
    // With no file, Start is disabled and the key does nothing.
    QTest::newRow("Start disabled") << "no file" << int(Qt::Key_Return) << "nothing";
    // After a success, Run Again is the default, and it starts a new transfer.
    QTest::newRow("after a success: Run Again") << "succeeded" << int(Qt::Key_Return) << "started";
    // After a failure, Details is the default, and it opens the details dialog.
    QTest::newRow("after a failure: Details") << "failed" << int(Qt::Key_Return) << "details";
    QTest::newRow("after a failure, set up anew: Start") << "failed, then edited" << int(Qt::Key_Enter) << "started";
}

void TFTPWndLayoutTest::returnPressesStart()
{
    QFETCH(QString, state);
    QFETCH(int, key);
    QFETCH(QString, effect);
    // A QPointer turns null if the window is deleted, which the check after the key relies on.
    QPointer<ProbeWnd> window = world_->Open();
    window->AddressFld()->setText(state.startsWith("failed") ? "10.0.0.9" : ServerAddress);
    if (state != "no file")
        window->SetSendFile(world_->MakeFile("fw.bin", "data"));
    if (state != "ready" && state != "no file") {
        window->StartBtn()->click();
        // Twenty ticks let both the success and the failure finish.
        world_->Tick(20);
        QCOMPARE(window->State().status,
                 state == "succeeded" ? WindowState::StatusSucceeded : WindowState::StatusFailed);
    }
    if (state == "failed, then edited")
        window->AddressFld()->setText(ServerAddress);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The key is sent to the password field, so it arrives while a text field has focus.
    window->PasswordFld()->setFocus();

    // Keypad Enter is sent with the keypad modifier, as a key from a real keypad carries it.
    QTest::keyClick(window->PasswordFld(), static_cast<Qt::Key>(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Deferred deletions are delivered now, so a window the key had closed would already be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.isNull());
    // DetailsDialog may not exist yet, hence the null check before isVisible.
    const bool details = window->DetailsDialog() && window->DetailsDialog()->isVisible();
    QCOMPARE(details, effect == "details");
    if (effect == "started")
        QCOMPARE(window->State().status, WindowState::StatusRunning);
    else if (effect == "nothing")
        QCOMPARE(window->State().status, WindowState::StatusIdle);
    else
        QCOMPARE(window->State().status, WindowState::StatusFailed);
}

void TFTPWndLayoutTest::finishedFieldsLookDimmed()
{
    // After a success the set-up is kept as it ran: the fields ignore
    // typing, and look it.
    ProbeWnd* window = world_->ReadyToSend("fw.bin", "data");
    // The base colour of an editable field, taken before the transfer.
    const QColor editable = window->AddressFld()->palette().color(QPalette::Base);
    window->StartBtn()->click();
    world_->Tick();
    QCOMPARE(window->State().status, WindowState::StatusSucceeded);
    for (QLineEdit* field :
         std::initializer_list<QLineEdit*>{window->AddressFld(), window->PasswordFld(), window->RemoteFld()}) {
        QVERIFY(field->isReadOnly());
        // A read-only field's base matches the window background, and so differs from the editable
        // colour.
        QCOMPARE(field->palette().color(QPalette::Base), field->palette().color(QPalette::Window));
        QVERIFY(field->palette().color(QPalette::Base) != editable);
    }
    QVERIFY(!window->StartBtn()->isDefault());
    QVERIFY(window->RunAgainBtn()->isDefault());
    // A new set-up after a failure looks editable again.
    window->AddressFld()->setText(QStringLiteral("10.0.0.9"));
    // Run Again to an address that does not answer ends in failure. After it, the fields are
    // editable and coloured as before.
    window->RunAgainBtn()->click();
    world_->Tick(20);
    QCOMPARE(window->State().status, WindowState::StatusFailed);
    QVERIFY(!window->AddressFld()->isReadOnly());
    QCOMPARE(window->AddressFld()->palette().color(QPalette::Base), editable);
}

void TFTPWndLayoutTest::transferTypeItemsFollowTheFrontWindow()
{
    ProbeWnd* a = world_->ReadyToSend("a.txt", "text");
    ProbeWnd* b = world_->ReadyToSend("b.bin", "binary");
    MenuBarModel* model = MenuBarModel::Instance();
    // Index 0 is the binary item and index 1 the text item.
    MenuItem* binary = Item("OptionsTransferType", 0);
    MenuItem* text = Item("OptionsTransferType", 1);
    // Runs the enabling pass, then reads enabled and checked for binary, then for text.
    auto checks = [&] {
        model->RunEnablingPass();
        return QList<bool>{binary->Enabled(), binary->Checked(), text->Enabled(), text->Checked()};
    };

    WindowList::BringToFront(a);
    // Choosing the text item switches the front window, a, to text mode.
    QVERIFY(model->Choose("OptionsTransferType", 1));  // Ctrl+T
    QCOMPARE(a->CurrentMode(), WindowState::ModeText);
    QCOMPARE(checks(), (QList<bool>{true, false, true, true}));

    WindowList::BringToFront(b);
    // b keeps its binary mode, and the items now show b's mode.
    QCOMPARE(b->CurrentMode(), WindowState::ModeBinary);
    QCOMPARE(checks(), (QList<bool>{true, true, true, false}));

    // Close and Transfer Type stay usable while a transfer runs.
    b->StartBtn()->click();
    QCOMPARE(checks(), (QList<bool>{true, true, true, false}));
    QVERIFY(Item("FileClose")->Enabled());

    WindowList::BringToFront(a);
    QCOMPARE(checks(), (QList<bool>{true, false, true, true}));
    // With a started as well, the server sees b first in octet mode, then a in netascii, each as
    // its own window set it.
    a->StartBtn()->click();
    world_->Tick();
    const auto& requests = world_->server.Requests();
    QCOMPARE(requests.size(), std::size_t(2));
    QCOMPARE(requests[0].fileName, std::string("b.bin"));
    QCOMPARE(requests[0].mode, std::string("octet"));
    QCOMPARE(requests[1].fileName, std::string("a.txt"));
    QCOMPARE(requests[1].mode, std::string("netascii"));

    // Another kind of window in front: nothing checked, nothing enabled.
    auto* other = new WindowBase;
    // A window that is not a transfer window is brought to front, so the type items neither enable
    // nor check.
    other->show();
    WindowList::BringToFront(other);
    QCOMPARE(checks(), (QList<bool>{false, false, false, false}));
    delete other;
}

void TFTPWndLayoutTest::everyControlIsNamedForScreenReaders()
{
    ProbeWnd* window = world_->Open();
    // Separator1 is exempt from needing a name.
    CheckEveryControlIsNamed(*window, {QStringLiteral("Separator1")});
    // A help tag that changes changes the description with it.
    QCOMPARE(window->StartBtn()->accessibleDescription(), window->StartBtn()->toolTip());
    window->SetSendFile(world_->MakeFile("fw.bin", "firmware"));
    window->AddressFld()->setText(ServerAddress);
    // The accessible description still equals the tool tip after file and address change it.
    QCOMPARE(window->StartBtn()->accessibleDescription(), window->StartBtn()->toolTip());
}

void TFTPWndLayoutTest::progressIsReadAsItChanges()
{
    // A screen reader reads the progress line by its text as it changes,
    // and by what it is for while it is empty. (The change event itself
    // goes nowhere off screen, where no screen reader listens.)
    ProbeWnd* w = world_->ReadyToSend("fw.bin", testsupport::packets::Pattern(2000 * 512));
    // 2000 blocks of pattern data with latency 1 make a transfer that lasts many ticks.
    world_->world.SetLatency(1);
    auto nameOf = [](QWidget* control) {
        // The accessible name, as a screen reader would query it.
        return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
    };
    // While empty, the line is named by its purpose.
    QCOMPARE(nameOf(w->OutputFld()), QStringLiteral("Progress"));
    w->StartBtn()->click();
    // Over two ticks, the name follows each new progress text.
    for (int tick = 0; tick < 2; ++tick) {
        world_->Tick();
        QVERIFY(w->OutputFld()->text().startsWith(QStringLiteral("Sent block ")));
        QCOMPARE(nameOf(w->OutputFld()), w->OutputFld()->text());
    }
    // 4000 ticks are ample for 2000 blocks to finish.
    world_->Tick(4000);
    QCOMPARE(w->State().status, WindowState::StatusSucceeded);
    // Once the transfer is done, the progress line goes back to its purpose name.
    QCOMPARE(nameOf(w->OutputFld()), QStringLiteral("Progress"));
    // The outcome line is named by its text.
    QCOMPARE(nameOf(w->ErrorFld()), QStringLiteral("Transfer completed successfully"));
}

void TFTPWndLayoutTest::sendAndReceiveByKeyboard()
{
    ProbeWnd* window = world_->Open();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    TFTP_BBtn* send = window->TypeBBtn(WindowState::DirectionSend);
    TFTP_BBtn* receive = window->TypeBBtn(WindowState::DirectionReceive);
    // Focus starts on Send.
    send->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(send->hasFocus());
    // Each row: the key, and the direction pressed after it.
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_Right, WindowState::DirectionReceive}, {Qt::Key_Right, WindowState::DirectionReceive},
        {Qt::Key_Left, WindowState::DirectionSend},     {Qt::Key_Down, WindowState::DirectionReceive},
        {Qt::Key_Up, WindowState::DirectionSend},
    };
    // Right on Receive leaves it on Receive, so the arrows stop at the end rather than wrap. Down
    // and Up act like Right and Left. Keys go to whatever has focus, since focus moves with the
    // pressed button.
    for (const auto& [key, direction] : steps) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(window->State().setUp.direction, direction);
        QCOMPARE(send->Value(), direction == WindowState::DirectionSend);
        QCOMPARE(receive->Value(), direction == WindowState::DirectionReceive);
        QTRY_VERIFY(window->TypeBBtn(direction)->hasFocus());
    }
    // One more Right from Send, and the title follows the direction.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(window->windowTitle(), QStringLiteral("TFTP Receive: No file selected"));
    // Tab from the pair goes on to the address, not to the other button of it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), window->AddressFld());
}

void TFTPWndLayoutTest::tabFollowsTheReadingOrder_data()
{
    // The Send/Receive pair is one stop, at its pressed button; what is
    // dimmed or hidden is passed over.
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QStringList>("stops");
    // Ready: Send is pressed, so the pair's stop comes last, just before wrapping back to the
    // address.
    QTest::newRow("ready") << false
                           << QStringList{"AddressFld", "PasswordFld", "FileBtn", "RemoteFld", "StartBtn", "TypeBBtn"};
    // Finished: the dimmed file button and the pair are not stops. Details and Run Again are,
    // followed by Start.
    QTest::newRow("finished") << true << QStringList{"AddressFld", "PasswordFld", "RemoteFld",
                                                     "DetailsBtn", "RunAgainBtn", "StartBtn"};
}

void TFTPWndLayoutTest::tabFollowsTheReadingOrder()
{
    QFETCH(bool, finished);
    QFETCH(QStringList, stops);
    ProbeWnd* window = world_->ReadyToSend("fw.bin", "data");
    if (finished) {
        window->StartBtn()->click();
        world_->Tick();
    }
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // TabFocusReason makes this act as a real tab into the field.
    window->AddressFld()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(window->AddressFld()->hasFocus());
    QStringList visited{QApplication::focusWidget()->objectName()};
    // One Tab is pressed per stop, so the last press must come back to the first stop.
    for (qsizetype i = 1; i <= stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // operator<< changes stops in place and returns it, so the expected list gains its first stop
    // at the end, closing the cycle.
    QCOMPARE(visited, stops << stops.front());
}

void TFTPWndLayoutTest::focusOnTheDirectionIsPlainToSee()
{
    // The pressed button is filled with the selection colour, which the
    // style's own focus mark is drawn in: the mark must still stand out.
    ProbeWnd* window = world_->Open();
    TFTP_BBtn* send = window->TypeBBtn(WindowState::DirectionSend);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->AddressFld()->setFocus();
    QTRY_VERIFY(window->AddressFld()->hasFocus());
    // Images of the Send button without and with focus, of the same size, are compared pixel by
    // pixel.
    const QImage unfocused = send->grab().toImage();
    send->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(send->hasFocus());
    const QImage focused = send->grab().toImage();
    QCOMPARE(focused.size(), unfocused.size());
    // Counts the pixels that changed strongly between the two images.
    int marked = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            const QColor a = focused.pixelColor(x, y);
            const QColor b = unfocused.pixelColor(x, y);
            // The distance is the sum of per-channel differences, at most 765, and above 200
            // counts as strong. For example, white against a grey of 128 gives 3 × 127 = 381.
            const int distance =
                std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            marked += distance > 200 ? 1 : 0;
        }
    }
    // Strongly changed pixels along at least the button's long sides.
    QVERIFY2(marked >= 2 * send->width(), qPrintable(QString::number(marked)));
}

void TFTPWndLayoutTest::f10OpensTheMenuBar()
{
    ProbeWnd* window = world_->Open();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_VERIFY(window->AddressFld()->hasFocus());
    // The first menu of the menu bar model.
    QMenu* first = MenuBarModel::Instance()->Menus().front();
    // F10 opens the menu bar even while a text field has focus.
    QTest::keyClick(window->AddressFld(), Qt::Key_F10);
    QTRY_VERIFY(first->isVisible());
    first->hide();
    // F10 types nothing into the field.
    QCOMPARE(window->AddressFld()->text(), QString());
}

void TFTPWndLayoutTest::keysWithAltOrCtrlNeverType_data()
{
    // Pressed in the password field of a window ready to send (or, for
    // Alt+S, to receive): the key, its modifiers, and what it does.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect");
    // Each Alt letter is the mnemonic marked in a caption: A in "&Address:", N in "O&n server:", R
    // and S in the direction buttons, L in "Fi&le..." and T in "S&tart".
    QTest::newRow("Alt+A: to the address") << int(Qt::Key_A) << int(Qt::AltModifier) << "focus AddressFld";
    QTest::newRow("Alt+N: to the name on the server") << int(Qt::Key_N) << int(Qt::AltModifier) << "focus RemoteFld";
    QTest::newRow("Alt+R: Receive") << int(Qt::Key_R) << int(Qt::AltModifier) << "receive";
    QTest::newRow("Alt+S: Send") << int(Qt::Key_S) << int(Qt::AltModifier) << "send";
    QTest::newRow("Alt+L: File...") << int(Qt::Key_L) << int(Qt::AltModifier) << "file dialog";
    QTest::newRow("Alt+T: Start") << int(Qt::Key_T) << int(Qt::AltModifier) << "started";
    // K is no caption's mnemonic, so with Alt, Ctrl or both it must do nothing and type nothing.
    QTest::newRow("Alt+K: nothing") << int(Qt::Key_K) << int(Qt::AltModifier) << "nothing";
    QTest::newRow("Ctrl+K: nothing") << int(Qt::Key_K) << int(Qt::ControlModifier) << "nothing";
    QTest::newRow("Ctrl+Alt+K: nothing") << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::AltModifier) << "nothing";
}

void TFTPWndLayoutTest::keysWithAltOrCtrlNeverType()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);
    ProbeWnd* window = world_->ReadyToSend("fw.bin", "data");
    // For Alt+S the window is first put in Receive mode, so pressing Send has something to change.
    if (effect == "send")
        window->TypeBBtn(WindowState::DirectionReceive)->click();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->PasswordFld()->setFocus();
    QTRY_VERIFY(window->PasswordFld()->hasFocus());

    // The key goes to the password field, where a plain key would type.
    QTest::keyClick(window->PasswordFld(), static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    // mid(6) cuts "focus " off the effect, leaving the object name.
    if (effect.startsWith("focus "))
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), effect.mid(6));
    else if (effect == "receive" || effect == "send")
        QTRY_COMPARE(window->State().setUp.direction,
                     effect == "send" ? WindowState::DirectionSend : WindowState::DirectionReceive);
    else if (effect == "file dialog")
        QTRY_COMPARE(world_->dialogs.FileRequests().size(), std::size_t(1));
    else if (effect == "started")
        QTRY_COMPARE(window->State().status, WindowState::StatusRunning);
    else
        QCOMPARE(QApplication::focusWidget(), window->PasswordFld());
    // Typed into no field.
    QCOMPARE(window->PasswordFld()->text(), QString());
    // The address still holds ServerAddress, untouched by the key.
    QCOMPARE(window->AddressFld()->text(), QString::fromLatin1(ServerAddress));
}

// QTEST_MAIN makes main. The .moc include is needed for the Q_OBJECT class declared in this file.
QTEST_MAIN(TFTPWndLayoutTest)
#include "TFTPWndLayoutTest.moc"
