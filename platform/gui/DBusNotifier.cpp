/*
 * Each notice takes two asynchronous calls to the service. The GetCapabilities reply decides
 * whether the body is escaped and whether buttons are sent. The Notify reply's id then maps to the
 * notice's show function in shown_. ActionInvoked runs that function for the default or Show
 * action, and NotificationClosed forgets the id. Call counts calls in flight and drops error
 * replies, so without a service a notice ends silently.
 */
#include "platform/gui/DBusNotifier.h"

#include "platform/gui/ScreenText.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace ostrel {

namespace {

constexpr const char* GetCapabilitiesMethod = "GetCapabilities";
constexpr const char* NotifyMethod = "Notify";
constexpr const char* ActionInvokedSignal = "ActionInvoked";
constexpr const char* NotificationClosedSignal = "NotificationClosed";
// The capabilities that change what is sent.
constexpr const char* BodyMarkupCapability = "body-markup";
constexpr const char* ActionsCapability = "actions";
constexpr const char* DesktopEntryHint = "desktop-entry";
// A new notice replaces none, and lasts as long as the desktop decides.
constexpr uint ReplacesNone = 0;
constexpr int DesktopTimeout = -1;
constexpr QChar LineBreak = u'\n';

QString Latin1(const char* text)
{
    return QString::fromLatin1(text);
}

}  // namespace

DBusNotifier::DBusNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , bus_(bus)
{
    if (!bus_.isConnected())
        return;
    // The signals are subscribed once, at construction; with no connected bus nothing is
    // subscribed, and Call will not send either.
    bus_.connect(Latin1(Service), Latin1(Path), Latin1(Interface), Latin1(ActionInvokedSignal), this,
                 SLOT(ActionInvoked(uint, QString)));
    bus_.connect(Latin1(Service), Latin1(Path), Latin1(Interface), Latin1(NotificationClosedSignal), this,
                 SLOT(NotificationClosed(uint, uint)));
}

void DBusNotifier::Notify(const QString& summary, const QString& body, std::function<void()> show)
{
    Call(Latin1(GetCapabilitiesMethod), {},
         [this, summary, body, show = std::move(show)](const QList<QVariant>& reply) {
             const QStringList names = reply.value(0).toStringList();
             // A missing or non-list first argument gives an empty list, so both capabilities read
             // false and the notice goes out plain and without buttons.
             const Capabilities can{names.contains(Latin1(BodyMarkupCapability)),
                                    names.contains(Latin1(ActionsCapability))};
             Send(summary, body, can, show);
         });
}

void DBusNotifier::Send(const QString& summary, const QString& body, Capabilities can, std::function<void()> show)
{
    QStringList actions;
    if (can.actions)
        actions = QStringList{Latin1(DefaultAction), tr(ShowCaption), Latin1(ShowAction), tr(ShowCaption)};
    const QVariantMap hints{{Latin1(DesktopEntryHint), Latin1(AppId)}};
    // The summary is never read as markup.
    const QList<QVariant> arguments{
        Latin1(AppName), ReplacesNone, Latin1(AppId), ScreenText::OneLine(summary), PlainBody(body, can.markup),
        actions,         hints,        DesktopTimeout};
    Call(Latin1(NotifyMethod), arguments,
         [this, show = std::move(show)](const QList<QVariant>& reply) { shown_[reply.value(0).toUInt()] = show; });
}

void DBusNotifier::Call(const QString& method, const QList<QVariant>& arguments,
                        std::function<void(const QList<QVariant>&)> answered)
{
    if (!bus_.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Latin1(Service), Latin1(Path), Latin1(Interface), method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The count goes up here and down in the finished handler whatever the outcome, so a failed
    // call also stops counting.
    ++callsInFlight_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                // The watcher is deleted later, not at once, because it is the object emitting
                // finished.
                finished->deleteLater();
                --callsInFlight_;
                const QDBusMessage reply = finished->reply();
                if (reply.type() == QDBusMessage::ReplyMessage)
                    answered(reply.arguments());
            });
}

QString DBusNotifier::PlainBody(const QString& body, bool markup)
{
    // Splitting before cleaning keeps the line breaks: "x<y\nz" with markup becomes "x&lt;y" and
    // "z", rejoined with a newline.
    QStringList lines = body.split(LineBreak);
    for (QString& line : lines) {
        line = ScreenText::OneLine(line);
        if (markup)
            line = line.toHtmlEscaped();
    }
    return lines.join(LineBreak);
}

void DBusNotifier::ActionInvoked(uint id, const QString& action)
{
    const auto notice = shown_.find(id);
    // Ids not in shown_ belong to other applications or to notices already closed; any other
    // action key is ignored.
    if (notice == shown_.end() || (action != Latin1(DefaultAction) && action != Latin1(ShowAction)))
        return;
    // Copied: showing the window may end in a notice of its own.
    const std::function<void()> show = notice->second;
    if (show)
        show();
}

void DBusNotifier::NotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);  // expired, dismissed or closed: the notice is gone
    // Erasing an id that was never stored does nothing.
    shown_.erase(id);
}

}  // namespace ostrel
