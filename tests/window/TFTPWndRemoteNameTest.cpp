// The name on the server on the simulated network: the request it makes
// (the local file's own bytes while the field is left alone, else the typed
// name, trimmed, in UTF-8), the outcome's help tag naming both where they
// differ, the field following the local file until edited and after the
// reset, Receive starting from a server path, refused names, Start's
// enabling, and the Edit menu in the field.

#include "WindowFixture.h"

#include "controls/EditMenuItems.h"
#include "platform/gui/MenuBarModel.h"
#include "support/TftpPackets.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QtTest>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Types `text` into the field as the user would: an edit, not a setText.
void TypeName(TextFieldTFTP* field, const QString& text)
{
    field->selectAll();
    field->insert(text);
}

}  // namespace

class TFTPWndRemoteNameTest : public QObject {
    Q_OBJECT

private slots:
    void init() { world_ = std::make_unique<WindowWorld>(); }
    void cleanup() { world_.reset(); }

    void requestCarriesTheNameOnTheServer_data();
    void requestCarriesTheNameOnTheServer();
    void nameFollowsTheLocalFileUntilEdited();
    void receiveStartsFromAServerPath();
    void unsendableNamesAreRefused_data();
    void unsendableNamesAreRefused();
    void startNeedsANameOnTheServer();
    void editMenuWorksInTheField();
    void editMenuFromTheKeyboardIsEnabled();

private:
    std::unique_ptr<WindowWorld> world_;
};

void TFTPWndRemoteNameTest::requestCarriesTheNameOnTheServer_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<QByteArray>("local");
    QTest::addColumn<QString>("typed");  // null: the field left alone
    QTest::addColumn<QByteArray>("requested");
    QTest::addColumn<QString>("namesHelp");  // the help tag's first line, if any

    QTest::newRow("send, untouched") << true << QByteArray("fw.bin") << QString() << QByteArray("fw.bin") << QString();
    QTest::newRow("receive, untouched") << false << QByteArray("fw.bin") << QString() << QByteArray("fw.bin")
                                        << QString();
    // Not UTF-8: the request still carries the local name's own bytes.
    QTest::newRow("send, untouched, Latin-1 name")
        << true << QByteArray("fw\xE9.bin") << QString() << QByteArray("fw\xE9.bin") << QString();
    QTest::newRow("send as another name")
        << true << QByteArray("fw-2.4.1-build77.bin") << QStringLiteral("  fw.bin\t") << QByteArray("fw.bin")
        << QStringLiteral("Sent fw-2.4.1-build77.bin as fw.bin.");
    QTest::newRow("receive from a folder")
        << false << QByteArray("r1.cfg") << QStringLiteral("configs/r1.cfg") << QByteArray("configs/r1.cfg")
        << QStringLiteral("Received r1.cfg from configs/r1.cfg.");
    QTest::newRow("send, name beyond ASCII") << true << QByteArray("a.bin") << QString::fromUtf8("Gr\u00FC\u00DFe.bin")
                                             << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                           "e.bin")
                                             << QString::fromUtf8("Sent a.bin as Gr\u00FC\u00DFe.bin.");
    QTest::newRow("typed as the local name")
        << true << QByteArray("fw.bin") << QStringLiteral("fw.bin") << QByteArray("fw.bin") << QString();
}

void TFTPWndRemoteNameTest::requestCarriesTheNameOnTheServer()
{
    QFETCH(bool, send);
    QFETCH(QByteArray, local);
    QFETCH(QString, typed);
    QFETCH(QByteArray, requested);
    QFETCH(QString, namesHelp);
    const std::string content = testsupport::packets::Pattern(2 * 512 + 7);
    const std::string localName = local.toStdString();
    const std::string remoteName = requested.toStdString();

    ProbeWnd* w = nullptr;
    if (send) {
        w = world_->ReadyToSend(localName, content);
    } else {
        world_->server.SetFile(remoteName, content);
        w = world_->ReadyToReceive(localName);
    }
    if (!typed.isNull())
        TypeName(w->RemoteFld(), typed);
    const QString title = w->windowTitle();
    w->StartBtn()->click();
    world_->Tick(4);

    QCOMPARE(w->State().status, WindowState::StatusSucceeded);
    const auto& requests = world_->server.Requests();
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(QByteArray::fromStdString(requests[0].fileName), requested);
    if (send)
        QCOMPARE(world_->server.File(remoteName).value_or(""), content);
    else
        QCOMPARE(testsupport::TempDir::ReadFile(world_->files / localName), content);
    // The title keeps the local file's name; the help tag tells both.
    QCOMPARE(w->windowTitle(), "\u2713 " + title);
    const QString help = w->ErrorFld()->accessibleDescription();
    if (namesHelp.isEmpty())
        QVERIFY2(!help.contains(QStringLiteral(" as ")) && !help.contains(QStringLiteral(" from ")), qPrintable(help));
    else
        QVERIFY2(help.startsWith(QStringLiteral("Transfer completed successfully\n\n") + namesHelp +
                                 QStringLiteral("\n\nPlain transfer")),
                 qPrintable(help));
}

void TFTPWndRemoteNameTest::nameFollowsTheLocalFileUntilEdited()
{
    ProbeWnd* w = world_->Open();
    TextFieldTFTP* remote = w->RemoteFld();
    w->SetSendFile(world_->MakeFile("a.bin", "a"));
    QCOMPARE(remote->text(), QStringLiteral("a.bin"));
    w->SetSendFile(world_->MakeFile("b.bin", "b"));
    QCOMPARE(remote->text(), QStringLiteral("b.bin"));
    QVERIFY(!w->RemoteResetBtn()->isEnabled());

    // Typed in: another local file leaves it, and the reset is offered.
    TypeName(remote, QStringLiteral("images/fw.bin"));
    QVERIFY(!w->RemoteFollowsLocal());
    w->SetSendFile(world_->MakeFile("c.bin", "c"));
    QCOMPARE(remote->text(), QStringLiteral("images/fw.bin"));
    QVERIFY(w->RemoteResetBtn()->isEnabled());
    // Switching direction keeps a typed name; with no local file to link
    // back to, the reset is dimmed and never wipes the name.
    w->TypeBBtn(WindowState::DirectionReceive)->click();
    QCOMPARE(remote->text(), QStringLiteral("images/fw.bin"));
    QVERIFY(!w->RemoteResetBtn()->isEnabled());
    w->RemoteResetBtn_Action();
    QCOMPARE(remote->text(), QStringLiteral("images/fw.bin"));
    QVERIFY(!w->RemoteFollowsLocal());

    // With a local file, the reset links the name back to it, and it
    // follows again.
    world_->AnswerFileDialogs(world_->FileAt(world_->files / "startup-config"));
    w->FileBtn()->click();
    QCOMPARE(remote->text(), QStringLiteral("images/fw.bin"));
    QVERIFY(w->RemoteResetBtn()->isEnabled());
    w->RemoteResetBtn()->click();
    QVERIFY(w->RemoteFollowsLocal());
    QCOMPARE(remote->text(), QStringLiteral("startup-config"));
    QVERIFY(!w->RemoteResetBtn()->isEnabled());
    w->TypeBBtn(WindowState::DirectionSend)->click();
    QCOMPARE(remote->text(), QString());

    // Dimmed with the other set-up controls while a transfer runs.
    w->SetSendFile(world_->MakeFile("d.bin", "d"));
    w->AddressFld()->setText(ServerAddress);
    TypeName(remote, QStringLiteral("d2.bin"));
    w->StartBtn()->click();
    QVERIFY(remote->isReadOnly());
    QVERIFY(!w->RemoteResetBtn()->isEnabled());
    world_->Tick(2);
    QCOMPARE(w->State().status, WindowState::StatusSucceeded);
    QVERIFY(remote->isReadOnly());
}

void TFTPWndRemoteNameTest::receiveStartsFromAServerPath()
{
    ProbeWnd* w = world_->Open();
    w->TypeBBtn(WindowState::DirectionReceive)->click();
    TypeName(w->RemoteFld(), QStringLiteral(" configs/r1.cfg "));
    QString proposed;
    world_->dialogs.SetFileAnswer([&](const FileDialogRequest& request) {
        proposed = request.defaultName;
        return world_->FileAt(world_->files / "router1.cfg");
    });
    w->FileBtn()->click();
    QCOMPARE(proposed, QStringLiteral("r1.cfg"));
    // The chosen file is the local one; the typed name stays.
    QCOMPARE(w->FileFld()->text(), QStringLiteral("router1.cfg"));
    QCOMPARE(w->RemoteFld()->text(), QStringLiteral(" configs/r1.cfg "));
    QCOMPARE(w->windowTitle(), QStringLiteral("TFTP Receive: router1.cfg"));

    // A Windows server's folders, too; the dialog opens in the folder of
    // the file chosen last.
    QString folder;
    world_->dialogs.SetFileAnswer([&](const FileDialogRequest& request) {
        proposed = request.defaultName;
        folder = request.folder;
        return world_->FileAt(world_->files / "pxe.0");
    });
    TypeName(w->RemoteFld(), QStringLiteral("boot\\pxe.0"));
    w->FileBtn()->click();
    QCOMPARE(proposed, QStringLiteral("pxe.0"));
    QCOMPARE(folder, QString::fromStdString(world_->files.Path().string()));
}

void TFTPWndRemoteNameTest::unsendableNamesAreRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("zero byte") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("too long for a request") << QString(TFTP_Base::LongestRequest, QLatin1Char('x'));
}

void TFTPWndRemoteNameTest::unsendableNamesAreRefused()
{
    QFETCH(QString, typed);
    ProbeWnd* w = world_->ReadyToSend("fw.bin", "data");
    TypeName(w->RemoteFld(), typed);
    QCOMPARE(w->RemoteFld()->text(), typed);
    const std::string problem = TFTP_Base::RemoteNameProblem(typed.toStdString(), "octet", "");
    QVERIFY(!problem.empty());

    w->StartBtn()->click();
    world_->Tick();
    QCOMPARE(w->State().status, WindowState::StatusFailed);
    QCOMPARE(w->ErrorFld()->text(), QStringLiteral("Error: ") + QString::fromStdString(problem));
    QVERIFY(world_->server.Requests().empty());
    QVERIFY(world_->world.TakeSent().empty());
}

void TFTPWndRemoteNameTest::startNeedsANameOnTheServer()
{
    ProbeWnd* w = world_->ReadyToSend("fw.bin", "data");
    QVERIFY(w->StartBtn()->isEnabled());
    TypeName(w->RemoteFld(), QStringLiteral(" \t "));
    QVERIFY(!w->StartBtn()->isEnabled());
    QVERIFY(w->StartBtn()->toolTip().contains(QStringLiteral("named it on the server")));
    TypeName(w->RemoteFld(), QStringLiteral("x"));
    QVERIFY(w->StartBtn()->isEnabled());
    w->RemoteResetBtn()->click();
    QVERIFY(w->StartBtn()->isEnabled());
    QCOMPARE(w->RemoteFld()->text(), QStringLiteral("fw.bin"));
}

void TFTPWndRemoteNameTest::editMenuWorksInTheField()
{
    ProbeWnd* w = world_->ReadyToSend("fw.bin", "data");
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->RemoteFld()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(w->RemoteFld()->hasFocus());
    w->RemoteFld()->deselect();
    MenuBarModel* model = MenuBarModel::Instance();
    model->RunEnablingPass();
    QVERIFY(Item(QString::fromLatin1(EditMenuItems::SelectAll))->Enabled());
    QVERIFY(model->Choose(QString::fromLatin1(EditMenuItems::SelectAll)));
    QCOMPARE(w->RemoteFld()->selectedText(), QStringLiteral("fw.bin"));

    // A pasted name is the user's own, as a typed one is.
    QApplication::clipboard()->setText(QStringLiteral("images/fw.bin"));
    model->RunEnablingPass();
    if (Item(QString::fromLatin1(EditMenuItems::Paste))->Enabled())
        QVERIFY(model->Choose(QString::fromLatin1(EditMenuItems::Paste)));
    else
        w->RemoteFld()->paste();
    QCOMPARE(w->RemoteFld()->text(), QStringLiteral("images/fw.bin"));
    QVERIFY(!w->RemoteFollowsLocal());
}

void TFTPWndRemoteNameTest::editMenuFromTheKeyboardIsEnabled()
{
    // However it opens, the menu shows what applies to the focused field.
    ProbeWnd* w = world_->ReadyToSend("fw.bin", "data");
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->AddressFld()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(w->AddressFld()->hasFocus());
    QApplication::clipboard()->setText(QStringLiteral("192.0.2.7"));
    QMenu* edit = MenuBarModel::Instance()->Menu(QStringLiteral("UntitledMenu2"));
    QVERIFY(!edit->isVisible());

    QTest::keyClick(w->AddressFld(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(edit->isVisible());
    for (const char* name : {EditMenuItems::Paste, EditMenuItems::SelectAll})
        QVERIFY2(Item(QString::fromLatin1(name))->Action()->isEnabled(), name);
    QCOMPARE(w->AddressFld()->text(), QString::fromLatin1(ServerAddress));

    // And its command reaches the field.
    QTest::keyClick(edit, Qt::Key_P);
    QTRY_VERIFY(!edit->isVisible());
    QTRY_COMPARE(w->AddressFld()->text(), QStringLiteral("192.0.2.7"));
}

QTEST_MAIN(TFTPWndRemoteNameTest)
#include "TFTPWndRemoteNameTest.moc"
