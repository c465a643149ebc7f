#pragma once
// Keeps Ostrel to one running instance per user and display. The first
// instance listens on a local socket in the user's private runtime folder; a
// later launch connects, hands over the documents it was started with (none:
// a request to bring Ostrel's windows forward) and exits.
//
// A hand-over is one frame: a 32-bit length, then a QDataStream holding a
// magic number, the protocol version and the list of absolute file paths.
// The listener answers with one byte once the documents are taken. Frames
// that are too long or malformed, peers of another user and connections that
// stall are dropped.
//
// The socket is taken over only from an instance that is gone (its socket
// refuses connections), never from one that is merely slow; without a
// private runtime folder there is no channel at all, rather than a socket in
// the shared temporary folder.

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace ostrel {

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int HandOverTimeoutMs = 5000;
    // A connection that has sent nothing for this long is dropped.
    static constexpr int IdleTimeoutMs = 3000;
    static constexpr quint32 MaxFrameBytes = 1024 * 1024;

    enum class HandOverResult {
        Taken,        // the running instance has taken the documents
        Sent,         // it is there but busy: the documents wait for it
        NoInstance,   // nobody listens: this launch becomes the instance
        Unreachable,  // the name is held by something that is no Ostrel of
                      // this user, or there is no channel: run on its own
    };

    explicit InstanceChannel(QString serverName = DefaultServerName(), QObject* parent = nullptr);
    ~InstanceChannel() override;

    // ServerNameFor the user's runtime folder and this session.
    static QString DefaultServerName();
    // "ostrel-<uid>-<session>" in `runtimeFolder`; empty (no channel) when
    // there is no runtime folder.
    static QString ServerNameFor(const QString& runtimeFolder, const QString& sessionKey);
    // The display (Wayland first, then X11) or else the login session, in
    // characters a file name can carry: launches on another display reach
    // another instance.
    static QString SessionKey(const QProcessEnvironment& environment);
    const QString& ServerName() const { return serverName_; }

    // A later launch: hands the documents to the running instance and waits
    // until it has taken them, or until the timeout.
    HandOverResult HandOver(const QStringList& documents, int timeoutMs = HandOverTimeoutMs);

    // The first instance: starts listening, replacing a socket left by an
    // instance that is gone. False when that fails, or when an instance
    // (even a busy one) still holds the name; Ostrel then runs on its own.
    bool Listen();
    bool IsListening() const;

    // Tests play a peer of another user, or a shorter idle time.
    void SetOwnUserForTests(uint uid) { ownUser_ = uid; }
    void SetIdleTimeoutForTests(int ms) { idleTimeoutMs_ = ms; }

    // Command-line arguments as absolute file paths (file: URLs become local
    // paths).
    static QStringList AbsolutePaths(const QStringList& arguments);

    // The frame that carries `documents`, and its reading; a malformed or
    // foreign payload gives false.
    static QByteArray EncodeFrame(const QStringList& documents);
    static bool DecodePayload(const QByteArray& payload, QStringList& documents);

signals:
    // Documents handed over by a later launch; empty for a re-open.
    void DocumentsHandedOver(const QStringList& documents);

private:
    void AcceptConnections();
    void ReadFrom(QLocalSocket* socket);
    bool PeerIsOwnUser(const QLocalSocket& socket) const;
    static bool NobodyListensOn(const QString& serverName);

    QString serverName_;
    QLocalServer* server_ = nullptr;
    uint ownUser_;
    int idleTimeoutMs_ = IdleTimeoutMs;
};

}  // namespace ostrel
