#include "app/InstanceChannel.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QUrl>

#include <QRegularExpression>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <optional>
#include <utility>

namespace ostrel {

namespace {

constexpr quint32 Magic = 0x4F53544C;  // "OSTL"
constexpr quint32 ProtocolVersion = 1;
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;
constexpr int LengthBytes = sizeof(quint32);
constexpr char TakenReply = '1';
constexpr const char* BufferProperty = "ostrelFrame";
constexpr int MaxSessionKeyLength = 40;  // socket paths are short (108 bytes)

uint CurrentUser()
{
#ifdef Q_OS_UNIX
    return static_cast<uint>(getuid());
#else
    return 0;
#endif
}

// The user id of the process at the other end of a local socket, if the
// system tells it.
std::optional<uint> PeerUser(qintptr descriptor)
{
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return static_cast<uint>(credentials.uid);
#elif defined(Q_OS_UNIX)
    uid_t user = 0;
    gid_t group = 0;
    if (getpeereid(static_cast<int>(descriptor), &user, &group) != 0)
        return std::nullopt;
    return static_cast<uint>(user);
#else
    Q_UNUSED(descriptor);
    return CurrentUser();
#endif
}

quint32 ReadLength(const QByteArray& bytes)
{
    QDataStream in(bytes.left(LengthBytes));
    in.setVersion(StreamVersion);
    quint32 length = 0;
    in >> length;
    return length;
}

int Remaining(const QDeadlineTimer& deadline)
{
    const qint64 left = deadline.remainingTime();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

InstanceChannel::InstanceChannel(QString serverName, QObject* parent)
    : QObject(parent)
    , serverName_(std::move(serverName))
    , ownUser_(CurrentUser())
{
}

InstanceChannel::~InstanceChannel()
{
    if (server_)
        server_->close();
}

QString InstanceChannel::DefaultServerName()
{
    return ServerNameFor(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                         SessionKey(QProcessEnvironment::systemEnvironment()));
}

QString InstanceChannel::ServerNameFor(const QString& runtimeFolder, const QString& sessionKey)
{
    // Only the user's own runtime folder (mode 0700) keeps the name, and the
    // paths handed over, from other users.
    if (runtimeFolder.isEmpty())
        return QString();
    const QString name = QStringLiteral("ostrel-%1-%2").arg(CurrentUser()).arg(sessionKey);
    return QDir(runtimeFolder).filePath(name);
}

QString InstanceChannel::SessionKey(const QProcessEnvironment& environment)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString key;
    if (const QString wayland = environment.value(QStringLiteral("WAYLAND_DISPLAY")); !wayland.isEmpty())
        key = QStringLiteral("wayland-") + wayland;
    else if (const QString x11 = environment.value(QStringLiteral("DISPLAY")); !x11.isEmpty())
        key = QStringLiteral("x11-") + x11;
    else if (const QString session = environment.value(QStringLiteral("XDG_SESSION_ID")); !session.isEmpty())
        key = QStringLiteral("session-") + session;
    else
        key = QStringLiteral("nodisplay");
    return key.replace(unsafe, QStringLiteral("_")).left(MaxSessionKeyLength);
}

QStringList InstanceChannel::AbsolutePaths(const QStringList& arguments)
{
    QStringList paths;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        paths << QFileInfo(path).absoluteFilePath();
    }
    return paths;
}

QByteArray InstanceChannel::EncodeFrame(const QStringList& documents)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(StreamVersion);
        out << Magic << ProtocolVersion << documents;
    }
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << static_cast<quint32>(payload.size());
    frame.append(payload);
    return frame;
}

bool InstanceChannel::DecodePayload(const QByteArray& payload, QStringList& documents)
{
    QDataStream in(payload);
    in.setVersion(StreamVersion);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != Magic || version != ProtocolVersion)
        return false;
    QStringList received;
    in >> received;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    documents = std::move(received);
    return true;
}

InstanceChannel::HandOverResult InstanceChannel::HandOver(const QStringList& documents, int timeoutMs)
{
    if (serverName_.isEmpty())
        return HandOverResult::NoInstance;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(Remaining(deadline))) {
        const QLocalSocket::LocalSocketError error = socket.error();
        return error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError
            ? HandOverResult::NoInstance
            : HandOverResult::Unreachable;
    }
    // The paths go to no one but this user's own instance.
    if (!PeerIsOwnUser(socket))
        return HandOverResult::Unreachable;
    socket.write(EncodeFrame(documents));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(Remaining(deadline)))
            return HandOverResult::Unreachable;
    }
    // The instance is there and has the documents coming; if it is too busy
    // to answer in time, it opens them when it gets to them, and this launch
    // must not open them a second time.
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(Remaining(deadline)))
        return socket.state() == QLocalSocket::ConnectedState ? HandOverResult::Sent : HandOverResult::Unreachable;
    char reply = 0;
    const bool taken = socket.getChar(&reply) && reply == TakenReply;
    socket.disconnectFromServer();
    return taken ? HandOverResult::Taken : HandOverResult::Unreachable;
}

bool InstanceChannel::Listen()
{
    if (server_)
        return server_->isListening();
    // Listening puts a new socket in place of one that is there (Qt moves
    // it into place), so look first: only a socket nobody listens on, left
    // over from an instance that is gone, may go.
    if (serverName_.isEmpty() || !NobodyListensOn(serverName_))
        return false;
    QLocalServer::removeServer(serverName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::AcceptConnections);
    return server_->listen(serverName_);
}

bool InstanceChannel::NobodyListensOn(const QString& serverName)
{
    // Only a refusal tells: an instance that is busy leaves the connection
    // pending, and its socket must stay.
    QLocalSocket probe;
    probe.connectToServer(serverName);
    if (probe.waitForConnected(HandOverTimeoutMs)) {
        probe.abort();
        return false;
    }
    return probe.error() == QLocalSocket::ConnectionRefusedError || probe.error() == QLocalSocket::ServerNotFoundError;
}

bool InstanceChannel::PeerIsOwnUser(const QLocalSocket& socket) const
{
    return PeerUser(socket.socketDescriptor()) == ownUser_;
}

bool InstanceChannel::IsListening() const
{
    return server_ && server_->isListening();
}

void InstanceChannel::AcceptConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsOwnUser(*socket)) {
            socket->abort();
            continue;
        }
        // A peer that stops half-way would otherwise hold its connection
        // for ever.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
        idle->start(idleTimeoutMs_);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
            idle->start(idleTimeoutMs_);
            ReadFrom(socket);
        });
        if (socket->bytesAvailable() > 0)
            ReadFrom(socket);
    }
}

void InstanceChannel::ReadFrom(QLocalSocket* socket)
{
    QByteArray buffer = socket->property(BufferProperty).toByteArray() + socket->readAll();
    if (buffer.size() < LengthBytes) {
        socket->setProperty(BufferProperty, buffer);
        return;
    }
    const quint32 length = ReadLength(buffer);
    if (length > MaxFrameBytes || static_cast<quint64>(buffer.size()) > LengthBytes + quint64{length}) {
        socket->abort();
        return;
    }
    if (static_cast<quint64>(buffer.size()) < LengthBytes + quint64{length}) {
        socket->setProperty(BufferProperty, buffer);
        return;
    }
    socket->setProperty(BufferProperty, QVariant());
    QStringList documents;
    if (!DecodePayload(buffer.mid(LengthBytes), documents)) {
        socket->abort();
        return;
    }
    // Answer first: opening the documents may show a dialog, and the later
    // launch must not wait for it.
    socket->putChar(TakenReply);
    socket->flush();
    socket->disconnectFromServer();
    emit DocumentsHandedOver(documents);
}

}  // namespace ostrel
