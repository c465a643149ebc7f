#pragma once
// A TFTP server over one listening UDP socket: each datagram is read
// strictly as a request (anything else on the listening port goes
// unanswered), checked against the client rules (a client not allowed gets
// no answer), the limits (over one: ERROR 0 "Server busy, try again") and
// the served folder, and then answered by the engine's server faces, each
// transfer from a port of its own, or, in the mode that answers from the
// listening port, through the listening socket with its client's datagrams
// handed to it by the client's address and port. A request from a client
// address and port whose transfer runs is that transfer's (a repeat: the
// transfer's own timer answers it), never a second one. Each transfer is
// forgotten, its slot freed, once it ends; Finished tells of it then, and
// of each request refused with an ERROR. Started tells of each transfer as
// it begins; RunningTransfers and RunningTransfer show the running ones as
// snapshots, under an id that stays with the transfer to its end.
//
// Every answer is earned: one request yields at most one packet (the
// ERROR, the OACK or DATA 1) before the client answers it.

#include "engine/TFTP_OwnSocket.h"
#include "engine/TFTP_Request.h"
#include "platform/Timer.h"
#include "server/DigestCache.h"
#include "server/FinishedTransfer.h"
#include "server/ServeSettings.h"
#include "server/ServedFolder.h"
#include "server/ServedTransfer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

class TFTPServer {
public:
    // What kept the server from starting, with the OS error number.
    struct StartProblem {
        enum class Part { Folder, Socket } part;
        int systemError = 0;
    };
    using FinishedHandler = std::function<void(const FinishedTransfer&)>;
    using StartedHandler = std::function<void(const ServedTransfer&)>;

    explicit TFTPServer(ServeSettings settings);
    ~TFTPServer();
    TFTPServer(const TFTPServer&) = delete;
    TFTPServer& operator=(const TFTPServer&) = delete;

    // Set before Start; runs for each finished transfer and refused request.
    void OnFinished(FinishedHandler handler) { finished_ = std::move(handler); }
    // Set before Start; runs for each transfer as it begins.
    void OnStarted(StartedHandler handler) { started_ = std::move(handler); }

    static constexpr int NoBoundSocket = -1;
    // Opens the folder and binds the listening socket, or listens on
    // `boundSocket`, a UDP socket already bound to the settings' address
    // and port (by the helper that may bind ports below 1024), which is the
    // server's from then on (closed if it cannot start).
    std::optional<StartProblem> Start(int boundSocket = NoBoundSocket);
    // Stops every running transfer (its client is told) and the listening;
    // each stopped transfer is told of as finished.
    void Stop();

    bool Serving() const { return listener_ != nullptr; }
    int Port() const { return listener_ ? listener_->Port() : 0; }
    const ServeSettings& Settings() const { return settings_; }
    int RunningTransfers() const { return static_cast<int>(running_.size()); }
    // Those of one client address.
    int RunningFor(const std::string& address) const;
    // Every running transfer, oldest first; records only when asked for,
    // as they grow with the transfer.
    std::vector<ServedTransfer> RunningSnapshots(bool withRecords = false) const;
    // The running transfer with this id, if it still runs.
    std::optional<ServedTransfer> RunningTransfer(std::uint64_t id, bool withRecord) const;

private:
    // What the server grants a client at this address.
    TFTP_Options::ServerAllows AllowsFor(const std::string& clientAddress) const;
    using ClientKey = std::pair<std::string, int>;  // address, port
    struct Running {
        std::uint64_t id = 0;
        std::shared_ptr<TFTP_Base> transfer;
        bool read = true;
        std::string name;
        bool textMode = false;
        bool ended = false;  // closed its link; forgotten at the next sweep
    };

    // Binds the listening socket as the settings say: 0 or the OS error.
    int Listen(TFTP_OwnSocket& listener);
    static void CloseUnused(int boundSocket);
    void HandleListened(const Datagram& datagram);
    void HandleRequest(const Datagram& datagram, const TFTP_Request& request);
    // The computer at `address` said nothing listens on `port`: news for the
    // transfer of that client, if it answers from the listening port.
    void HandleUnreachable(const std::string& address, int port);
    std::shared_ptr<TFTP_Base> StartRead(const ClientKey& client, const TFTP_Request& request,
                                         const ServedName::Parts& parts, Refusal& refusal);
    std::shared_ptr<TFTP_Base> StartWrite(const ClientKey& client, const TFTP_Request& request,
                                          const ServedName::Parts& parts, Refusal& refusal);
    // Gives a face made for the request its way out and its slot, and
    // starts it; null (and why in `refusal`) when it could not be.
    template <class Face>
    std::shared_ptr<TFTP_Base> Launch(const std::shared_ptr<Face>& served, const ClientKey& client,
                                      const TFTP_Request& request, const ServedName::Parts& parts, Refusal& refusal);
    // Whether a write of this request fits the upload limit and the room
    // left in `target`'s folder (by the size the client told, if it did).
    bool UploadFits(const TFTP_Request& request, const ServedFolder::UploadTarget& target) const;
    // Gives `transfer` its way out; false when no socket could be had.
    bool Connect(const std::shared_ptr<TFTP_Base>& transfer, const ClientKey& client);
    void Refuse(const Datagram& datagram, const TFTP_Request& request, Refusal refusal);
    // A transfer closed its link: it is forgotten after the event it ended in.
    void NoteEnded(const ClientKey& client);
    void Sweep();
    void Forget(std::map<ClientKey, Running>::iterator entry);
    FolderItemPtr ItemFor(const ServedName::Parts& parts) const;
    static ServedTransfer Watched(const ClientKey& client, const Running& entry, bool withRecord);

    ServeSettings settings_;
    ServedFolder folder_;
    std::shared_ptr<TFTP_OwnSocket> listener_;
    std::map<ClientKey, Running> running_;
    std::map<std::string, int> perAddress_;
    Timer sweeper_;
    FinishedHandler finished_;
    StartedHandler started_;
    std::uint64_t lastId_ = 0;
    DigestCache digests_;
};

}  // namespace ostrel
