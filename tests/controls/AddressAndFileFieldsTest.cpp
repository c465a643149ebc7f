// The server address field (space filter, Paste guard against the real
// clipboard) and the file label (initial text, set and clear, plain text).

#include "ControlsTestSupport.h"

#include "controls/FilenameField.h"
#include "controls/IP_Field.h"
#include "controls/TextFieldTFTP.h"
#include "platform/gui/SystemBeep.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

namespace {

constexpr const char* InitialText = "No file selected";

FolderItemPtr Item(const char* path)
{
    return std::make_shared<FolderItem>(std::filesystem::path(path));
}

}  // namespace

class AddressAndFileFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void spaceKeyIsRefused_data();
    void spaceKeyIsRefused();
    void ownerGetsNoKeyDownButTheOtherEvents();
    void pasteGuard_data();
    void pasteGuard();
    void pasteEnablingReadsNoText();
    void filenameFieldShowsNameOrInitialText();
    void filenameFieldShowsNamesAsPlainText();
};

void AddressAndFileFieldsTest::spaceKeyIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("spaces") << "10.0.0.1 "
                            << "10.0.0.1";
    QTest::newRow("host and port") << " router-1.lan:69"
                                   << "router-1.lan:69";
    QTest::newRow("ipv6") << "fe80::1 %eth0"
                          << "fe80::1%eth0";
    QTest::newRow("non-breaking space passes") << QString::fromUtf8("a\xC2\xA0"
                                                                    "b")
                                               << QString::fromUtf8("a\xC2\xA0"
                                                                    "b");
}

void AddressAndFileFieldsTest::spaceKeyIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    HostWindow host;
    auto* field = host.Add(new IP_Field);
    QVERIFY(host.Show());
    field->setFocus();
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), expected);

    // Text set by code is taken as it is.
    field->setText(QStringLiteral("a b"));
    QCOMPARE(field->text(), QStringLiteral("a b"));
}

void AddressAndFileFieldsTest::ownerGetsNoKeyDownButTheOtherEvents()
{
    QStringList log;
    EditMenuFixture menus(log);
    HostWindow host;
    auto* field = host.Add(new IP_Field);
    bool keyDownReached = false;
    QObject::connect(field->Events(), &TextEvents::KeyDown,
                     [&](const QString&, bool* consumed) { *consumed = keyDownReached = true; });
    QSignalSpy enable(field->Events(), &TextEvents::EnableMenuItemsTwo);
    QSignalSpy gotFocus(field->Events(), &TextEvents::GotFocus);
    QSignalSpy textChange(field->Events(), &TextEvents::TextChange);
    QSignalSpy selChange(field->Events(), &TextEvents::SelChange);
    QVERIFY(host.Show());

    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("x y"));
    QCOMPARE(field->text(), QStringLiteral("xy"));
    QVERIFY(!keyDownReached);
    QCOMPARE(enable.count(), 0);
    QVERIFY(menus.SelectAll()->Enabled());  // still enabled by the layer below
    QCOMPARE(gotFocus.count(), 1);
    QCOMPARE(textChange.count(), 2);
    QVERIFY(selChange.count() >= 2);
}

namespace {

// An ordinary field beside the address field, with the Edit menu.
struct PasteFields {
    QStringList log;
    EditMenuFixture menus{log};
    HostWindow host;
    TextFieldTFTP* plain = host.Add(new TextFieldTFTP);
    IP_Field* field = host.Add(new IP_Field);
};

}  // namespace

void AddressAndFileFieldsTest::pasteGuard_data()
{
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("pasted");
    QTest::newRow("address") << true << "192.168.1.1" << false << "192.168.1.1";
    QTest::newRow("space inside") << true << "192.168. 1.1" << true << "";
    QTest::newRow("space at the end") << true << "router " << false << "router";
    QTest::newRow("copied from a terminal") << true << " \t10.0.0.2 \n" << false << "10.0.0.2";
    QTest::newRow("other white space inside") << true << "a\tb\nc\r" << false << "a\tb\nc";
    QTest::newRow("no text") << false << "" << false << "";
}

// Paste is enabled as the platform's editing support enables it for an
// ordinary field; what is pasted has no leading or trailing white space,
// and a text with a space inside is refused with a beep. The same from the
// menu, the field's own shortcut and its context menu.
void AddressAndFileFieldsTest::pasteGuard()
{
    QFETCH(bool, hasText);
    QFETCH(QString, clipboard);
    QFETCH(bool, refused);
    QFETCH(QString, pasted);
    if (hasText)
        QGuiApplication::clipboard()->setText(clipboard);
    else
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
    int beeps = 0;
    const auto restoreBeep = qScopeGuard([previous = SystemBeep::SetHandlerForTests([&beeps] { ++beeps; })] {
        SystemBeep::SetHandlerForTests(previous);
    });

    PasteFields fields;
    QVERIFY(fields.host.Show());
    EditMenuFixture& menus = fields.menus;
    TextFieldTFTP* plain = fields.plain;
    IP_Field* field = fields.field;

    plain->setFocus();
    menus.Model().RunEnablingPass();
    const bool platformPaste = menus.Paste()->Enabled();
    QCOMPARE(platformPaste, hasText);

    field->setFocus();
    menus.Model().RunEnablingPass();
    QCOMPARE(menus.Paste()->Enabled(), platformPaste);
    QVERIFY(menus.SelectAll()->Enabled());
    menus.Model().Choose(QString::fromLatin1(EditMenuItems::Paste));
    QCOMPARE(field->text(), pasted);
    field->clear();

    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), pasted);
    QCOMPARE(beeps, refused ? 2 : 0);
    field->clear();

    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(1, 1), field->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(field, &menuEvent);
    auto* menu = field->findChild<QMenu*>();
    QVERIFY(menu);
    const QString pasteShortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    const QList<QAction*> actions = menu->actions();
    auto paste = std::find_if(actions.begin(), actions.end(),
                              [&](QAction* action) { return action->text().endsWith(pasteShortcut); });
    QVERIFY(paste != actions.end());
    QCOMPARE((*paste)->isEnabled(), hasText);
    if ((*paste)->isEnabled())
        (*paste)->trigger();
    QCOMPARE(field->text(), pasted);
    QCOMPARE(beeps, refused ? 3 : 0);
    menu->close();
}

namespace {

// Clipboard contents that count how often their text is read.
class CountingMimeData : public QMimeData {
public:
    mutable int textReads = 0;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (mimeType.startsWith(QLatin1String("text/")))
            ++textReads;
        return QMimeData::retrieveData(mimeType, type);
    }
};

}  // namespace

// Every key press runs the enabling pass, which asks whether Paste applies:
// that is decided from the clipboard's formats, and a large text is read
// only when Paste is chosen.
void AddressAndFileFieldsTest::pasteEnablingReadsNoText()
{
    auto* data = new CountingMimeData;
    const QString big(1 << 20, QLatin1Char('x'));
    data->setText(big);
    QGuiApplication::clipboard()->setMimeData(data);
    QCOMPARE(QGuiApplication::clipboard()->mimeData(), data);

    PasteFields fields;
    QVERIFY(fields.host.Show());
    EditMenuFixture& menus = fields.menus;
    TextFieldTFTP* plain = fields.plain;
    IP_Field* field = fields.field;
    for (QLineEdit* edit : {static_cast<QLineEdit*>(plain), static_cast<QLineEdit*>(field)}) {
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("abcde"));
        QCOMPARE(edit->text(), QStringLiteral("abcde"));
        QVERIFY(fields.log.size() >= 5);
        QVERIFY(menus.Paste()->Enabled());
        QCOMPARE(data->textReads, 0);
        fields.log.clear();
    }

    field->clear();
    QVERIFY(menus.Model().Choose(QString::fromLatin1(EditMenuItems::Paste)));
    QVERIFY(data->textReads > 0);
    QCOMPARE(field->text().size(), qMin(big.size(), qsizetype(field->maxLength())));
}

void AddressAndFileFieldsTest::filenameFieldShowsNameOrInitialText()
{
    FilenameField label(QString::fromLatin1(InitialText));
    QSignalSpy opened(&label, &FilenameField::Opened);
    label.Open();
    label.Open();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(label.GetFile(), nullptr);
    QCOMPARE(label.text(), QString::fromLatin1(InitialText));

    // A file that does not exist yet is named all the same, without folders.
    const FolderItemPtr file = Item("/no/such/folder/firmware-v2.bin");
    label.SetFile(file);
    QCOMPARE(label.GetFile(), file);
    QCOMPARE(label.text(), QStringLiteral("firmware-v2.bin"));

    label.DimMe(true);
    QVERIFY(!label.isEnabled());
    QCOMPARE(label.text(), QStringLiteral("firmware-v2.bin"));
    QCOMPARE(label.GetFile(), file);
    label.DimMe(false);
    QVERIFY(label.isEnabled());

    // The initial text is the one captured at opening, whatever the owner
    // wrote in between.
    label.setText(QStringLiteral("changed by the owner"));
    label.SetFile(nullptr);
    QCOMPARE(label.GetFile(), nullptr);
    QCOMPARE(label.text(), QString::fromLatin1(InitialText));

    // Showing does not open it a second time (which would drop the file).
    label.SetFile(file);
    label.show();
    QCOMPARE(label.GetFile(), file);
    QCOMPARE(opened.count(), 1);
}

void AddressAndFileFieldsTest::filenameFieldShowsNamesAsPlainText()
{
    FilenameField label(QString::fromLatin1(InitialText));
    label.Open();
    QCOMPARE(label.textFormat(), Qt::PlainText);

    label.SetFile(Item("/tmp/<b>bold<\\b>&amp;.txt"));
    QCOMPARE(label.text(), QStringLiteral("<b>bold<\\b>&amp;.txt"));

    // A line break or other control character in a name would break the
    // one-line label: the break shows as a space, the rest as U+FFFD.
    label.SetFile(Item("/tmp/two\nlines\x1b.cfg"));
    QCOMPARE(label.text(), QStringLiteral("two lines\uFFFD.cfg"));
}

QTEST_MAIN(AddressAndFileFieldsTest)
#include "AddressAndFileFieldsTest.moc"
