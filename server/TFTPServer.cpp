/*
 * Runs the TFTP server. The listening socket feeds HandleListened, which filters clients, passes
 * datagrams to running transfers, or parses a new request. HandleRequest checks the limits, the
 * upload policy and the name, then StartRead or StartWrite opens the file and Launch starts the
 * transfer. running_ keys one entry by client address and port; perAddress_ counts entries per
 * address. When a transfer ends, NoteEnded only marks it; the sweeper timer later runs Sweep, and
 * Forget tears the transfer down and reports a FinishedTransfer. Start must succeed before
 * anything is served.
 */
#include "server/TFTPServer.h"

#include "engine/TFTP_ServedRead.h"
#include "engine/TFTP_ServedWrite.h"
#include "platform/AddressText.h"
#include "server/TransferLink.h"
#include "server/UploadPlace.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <variant>

namespace ostrel {

namespace {
constexpr const char* UploadsOffText = "Access violation: uploads are not allowed";
constexpr const char* UnreadableText = "Access violation";
constexpr const char* UploadInProgressText = "Access violation: an upload in progress";

bool IsRequest(const std::string& packet)
{
    const int opcode = TFTP_Base::GetOPCode(packet);
    return opcode == TFTP_Base::OpReadRequest || opcode == TFTP_Base::OpWriteRequest;
}
}  // namespace

TFTPServer::TFTPServer(ServeSettings settings)
    : settings_(std::move(settings))
{
    // Ended transfers are forgotten in an event of their own, never inside
    // the call in which they end.
    sweeper_.SetPeriod(0);
    sweeper_.Action = [this] { Sweep(); };
}

TFTPServer::~TFTPServer()
{
    Stop();
}

// A second Start while listening closes the handed socket and changes nothing.
std::optional<TFTPServer::StartProblem> TFTPServer::Start(int boundSocket)
{
    if (listener_) {
        CloseUnused(boundSocket);
        return std::nullopt;
    }
    // The folder is opened first, so a missing folder fails before any socket is bound.
    if (const int systemError = folder_.Open(settings_.folder); systemError != 0) {
        CloseUnused(boundSocket);
        return StartProblem{StartProblem::Part::Folder, systemError};
    }
    auto listener = std::make_shared<TFTP_OwnSocket>(
        [this](const Datagram& datagram) { HandleListened(datagram); },
        [](int) { /* a client's lost datagram is its own */ },
        [this](const std::string& address, int port) { HandleUnreachable(address, port); });
    // A socket of 0 or more arrives already bound and is adopted. Otherwise Listen binds
    // settings_.address and settings_.port.
    const int systemError = boundSocket >= 0 ? listener->Adopt(boundSocket) : Listen(*listener);
    if (systemError != 0) {
        return StartProblem{StartProblem::Part::Socket, systemError};
    }
    // Set only on success, so a failed Start leaves the server stopped and able to try again.
    listener_ = std::move(listener);
    return std::nullopt;
}

int TFTPServer::Listen(TFTP_OwnSocket& listener)
{
    listener.SetLocalAddress(settings_.address);
    int systemError = listener.Bind(settings_.port, settings_.address);
    if (systemError == EAFNOSUPPORT && settings_.address == ServeSettings::AllAddresses) {
        // A system without IPv6: every IPv4 address then.
        settings_.address = ServeSettings::AllIPv4Addresses;
        listener.SetLocalAddress(settings_.address);
        systemError = listener.Bind(settings_.port, settings_.address);
    }
    return systemError;
}

void TFTPServer::CloseUnused(int boundSocket)
{
    if (boundSocket >= 0) {
        ::close(boundSocket);
    }
}

void TFTPServer::Stop()
{
    // Unended transfers are stopped first, so their clients are told. Forget then reports every
    // entry, ended or not, through finished_.
    for (auto& [client, entry] : running_) {
        if (!entry.ended) {
            entry.transfer->Stop();  // tells its client
        }
    }
    while (!running_.empty()) {
        Forget(running_.begin());
    }
    sweeper_.SetMode(Timer::ModeOff);
    if (listener_) {
        listener_->Close();
        listener_.reset();
    }
}

void TFTPServer::HandleListened(const Datagram& datagram)
{
    if (!settings_.clients.Allows(datagram.Address)) {
        return;  // not even an ERROR: the server is not there for it
    }
    const ClientKey client{datagram.Address, datagram.Port};
    // Keyed by address and port: the same address from another port is a separate request and may
    // start a second transfer.
    if (const auto found = running_.find(client); found != running_.end()) {
        // A repeated request is the running transfer's to answer, by its
        // timer; in the listening port's mode the rest is the transfer's.
        if (settings_.answerFromListeningPort && !IsRequest(datagram.Data)) {
            // In own-socket mode a transfer hears its client on its own socket, so anything from a
            // running client that reaches the listening port is dropped.
            found->second.transfer->Receive(datagram);
        }
        return;
    }
    // Anything but a well-formed request here is nobody's: no answer.
    if (const std::optional<TFTP_Request> request = TFTP_Request::Parse(datagram.Data)) {
        HandleRequest(datagram, *request);
    }
}

void TFTPServer::HandleUnreachable(const std::string& address, int port)
{
    // Only a transfer that answers from the listening port sent what the
    // notice is about; otherwise it concerns a refusal, which is nobody's.
    if (!settings_.answerFromListeningPort) {
        return;
    }
    // An ended transfer awaiting the sweep is not told.
    if (const auto found = running_.find(ClientKey{address, port}); found != running_.end() && !found->second.ended) {
        found->second.transfer->PeerUnreachable(address, port);
    }
}

void TFTPServer::HandleRequest(const Datagram& datagram, const TFTP_Request& request)
{
    // Checked before anything else, so an over-limit request is refused as busy even when its name
    // would be refused. perAddress_ drops only in Forget, so ended transfers that are not yet
    // swept still count toward maxPerClient.
    if (RunningTransfers() >= settings_.maxTransfers || RunningFor(datagram.Address) >= settings_.maxPerClient) {
        Refuse(datagram, request, Refusal::Busy());
        return;
    }
    if (!request.IsRead() && settings_.uploads == UploadPolicy::Off) {
        Refuse(datagram, request, Refusal{TFTP_Base::ErrorAccessViolation, UploadsOffText});
        return;
    }
    const auto resolved = ServedName::Resolve(request.FileName());
    if (const auto* refusal = std::get_if<Refusal>(&resolved)) {
        Refuse(datagram, request, *refusal);
        return;
    }
    const auto& parts = std::get<ServedName::Parts>(resolved);
    // Temporary upload names are refused for reads and writes alike.
    if (UploadPlace::IsTemporaryName(parts.back())) {
        Refuse(datagram, request, Refusal{TFTP_Base::ErrorAccessViolation, UploadInProgressText});
        return;
    }
    const ClientKey client{datagram.Address, datagram.Port};
    Refusal refusal;
    const auto transfer =
        request.IsRead() ? StartRead(client, request, parts, refusal) : StartWrite(client, request, parts, refusal);
    if (!transfer) {
        Refuse(datagram, request, refusal);
    }
}

std::shared_ptr<TFTP_Base> TFTPServer::StartRead(const ClientKey& client, const TFTP_Request& request,
                                                 const ServedName::Parts& parts, Refusal& refusal)
{
    auto opened = folder_.OpenForReading(parts);
    if (auto* why = std::get_if<Refusal>(&opened)) {
        refusal = std::move(*why);
        return nullptr;
    }
    FileDescriptor& file = std::get<FileDescriptor>(opened);
    // Taken from the descriptor before Release hands it to the stream. The wall clock gives the
    // "now" for the settle check.
    const auto identity = DigestCache::IdentityOf(file.Get(), request.IsTextMode(), settings_.wallClock());
    auto stream = BinaryStream::Adopt(file.Release());
    if (!stream) {
        refusal = Refusal{TFTP_Base::ErrorAccessViolation, UnreadableText};
        return nullptr;
    }
    auto served = TFTP_ServedRead::Create();
    served->UseOpenedFile(std::move(stream));
    // Without an identity (a recent change, or fstat failing), the read hashes on its own, outside
    // the cache.
    if (identity) {
        served->ShareDigests(digests_.Sharing(*identity));
    }
    return Launch(served, client, request, parts, refusal);
}

std::shared_ptr<TFTP_Base> TFTPServer::StartWrite(const ClientKey& client, const TFTP_Request& request,
                                                  const ServedName::Parts& parts, Refusal& refusal)
{
    auto found = folder_.TargetForWriting(parts);
    if (auto* why = std::get_if<Refusal>(&found)) {
        refusal = std::move(*why);
        return nullptr;
    }
    auto& target = std::get<ServedFolder::UploadTarget>(found);
    // exists is also set for a link, so under NewNames a link's name counts as taken.
    if (target.exists && settings_.uploads == UploadPolicy::NewNames) {
        refusal = Refusal{TFTP_Base::ErrorFileExists, TFTP_Base::ErrorText(TFTP_Base::ErrorFileExists)};
        return nullptr;
    }
    if (!UploadFits(request, target)) {
        refusal = Refusal{TFTP_Base::ErrorDiskFull, TFTP_Base::ErrorText(TFTP_Base::ErrorDiskFull)};
        return nullptr;
    }
    auto served = TFTP_ServedWrite::Create();
    served->UseFilePlace(
        std::make_shared<UploadPlace>(std::move(target.folder), target.name, settings_.uploads, settings_.wallClock));
    return Launch(served, client, request, parts, refusal);
}

template <class Face>
std::shared_ptr<TFTP_Base> TFTPServer::Launch(const std::shared_ptr<Face>& served, const ClientKey& client,
                                              const TFTP_Request& request, const ServedName::Parts& parts,
                                              Refusal& refusal)
{
    // Digests are computed for every served transfer, shared or not.
    served->SetComputeDigests(true);
    // A failure to get a socket for the transfer is told to the client as busy.
    if (!Connect(served, client)) {
        refusal = Refusal::Busy();
        return nullptr;
    }
    // HandleListened found no entry for this key, so this inserts a new one. Ids come from the
    // same counter as refusals, so transfers and refusals share one rising sequence.
    const Running& entry = running_[client] =
        Running{++lastId_, served, request.IsRead(), request.FileName(), request.IsTextMode()};
    // Counted before Serve, so a transfer that fails inside Serve and is then swept is uncounted
    // by Forget.
    ++perAddress_[client.first];
    // A failure here has told the client and closed the link: it is swept.
    served->Serve(request, client.first, client.second, ItemFor(parts), AllowsFor(client.first));
    // Reported after Serve, so the snapshot may already show a transfer that failed.
    if (started_) {
        started_(Watched(client, entry, false));
    }
    return served;
}

TFTP_Options::ServerAllows TFTPServer::AllowsFor(const std::string& clientAddress) const
{
    // A block that fits an Ethernet frame over IPv6 is smaller: its header
    // is 20 bytes longer.
    TFTP_Options::ServerAllows allows = settings_.allows;
    if (AddressText::IsIPv6Literal(clientAddress)) {
        // An IPv6 client's largest block is capped at BlockSizeIPv6; an IPv4 client keeps the
        // configured largest size.
        allows.largestBlockSize = std::min(allows.largestBlockSize, TFTP_Options::BlockSizeIPv6);
    }
    return allows;
}

bool TFTPServer::UploadFits(const TFTP_Request& request, const ServedFolder::UploadTarget& target) const
{
    // The size told is the one the grant would echo: a valid tsize only.
    const TFTP_Options::Offer offer = TFTP_Options::Grant(request.OptionFields(), settings_.allows, std::nullopt);
    if (!offer.granted.transferSize) {
        return true;
    }
    const std::int64_t size = *offer.granted.transferSize;
    const std::optional<std::int64_t> free = ServedFolder::FreeBytes(target);
    // Without a granted tsize, the upload fits. If free space is unknown, only the limit applies.
    // For example, a 5 GiB tsize against the default 4 GiB limit is refused as disk full.
    return size <= settings_.uploadLimitBytes && (!free || size <= *free);
}

bool TFTPServer::Connect(const std::shared_ptr<TFTP_Base>& transfer, const ClientKey& client)
{
    // In listening-port mode every transfer shares the listener.
    std::shared_ptr<TFTP_Link> socket = listener_;
    const bool ownSocket = !settings_.answerFromListeningPort;
    if (ownSocket) {
        // The socket's callbacks hold only a weak pointer: datagrams or failures that arrive after
        // the transfer is gone are dropped.
        const std::weak_ptr<TFTP_Base> weak = transfer;
        auto own = std::make_shared<TFTP_OwnSocket>(
            [weak](const Datagram& datagram) {
                if (const auto alive = weak.lock()) {
                    alive->Receive(datagram);
                }
            },
            [weak](int code) {
                if (const auto alive = weak.lock()) {
                    alive->SocketFailed(code);
                }
            },
            [weak](const std::string& address, int port) {
                if (const auto alive = weak.lock()) {
                    alive->PeerUnreachable(address, port);
                }
            });
        own->SetRouterHops(TFTP_Base::RouterHopsLimit);
        // From the address the client sent to, when the server listens on
        // one: a client may take an answer from another as a stranger's.
        if (!ServeSettings::IsEverywhere(settings_.address)) {
            own->SetLocalAddress(settings_.address);
        }
        // Port 0 lets the system choose the transfer's port. A failure here makes Launch refuse
        // the request as busy.
        if (own->Bind(0, client.first) != 0) {
            return false;
        }
        socket = std::move(own);
    }
    // The link's end callback captures this and the client key, and only marks the entry through
    // NoteEnded.
    transfer->UseLink(std::make_shared<TransferLink>(socket, ownSocket, [this, client] { NoteEnded(client); }));
    return true;
}

void TFTPServer::Refuse(const Datagram& datagram, const TFTP_Request& request, Refusal refusal)
{
    // Sent from the listening socket with no entry kept, so a repeated request is checked and
    // refused again.
    listener_->Send(
        Datagram{datagram.Address, datagram.Port, TFTP_Base::MakeErrorPacketString(refusal.code, refusal.text)});
    if (finished_) {
        finished_(FinishedTransfer{++lastId_, datagram.Address, datagram.Port, request.IsRead(), request.FileName(),
                                   nullptr, std::move(refusal)});
    }
}

int TFTPServer::RunningFor(const std::string& address) const
{
    const auto found = perAddress_.find(address);
    return found == perAddress_.end() ? 0 : found->second;
}

void TFTPServer::NoteEnded(const ClientKey& client)
{
    if (const auto found = running_.find(client); found != running_.end()) {
        found->second.ended = true;
        // Only marks the entry and arms the single-shot sweeper. The entry stays in running_ while
        // the transfer's own call is still on the stack.
        sweeper_.SetMode(Timer::ModeSingle);
    }
}

void TFTPServer::Sweep()
{
    // Keys are gathered first because Forget erases from running_. Each key is looked up again
    // before it is forgotten.
    std::vector<ClientKey> ended;
    for (const auto& [client, entry] : running_) {
        if (entry.ended) {
            ended.push_back(client);
        }
    }
    for (const ClientKey& client : ended) {
        if (const auto found = running_.find(client); found != running_.end()) {
            Forget(found);
        }
    }
}

void TFTPServer::Forget(std::map<ClientKey, Running>::iterator entry)
{
    const ClientKey client = entry->first;
    // Moved out and erased before Teardown and finished_ run, so neither sees the entry in
    // running_ or in RunningSnapshots.
    Running running = std::move(entry->second);
    running_.erase(entry);
    // The per-address count is erased at zero, so RunningFor reports 0 for an address with no
    // entries.
    if (--perAddress_[client.first] <= 0) {
        perAddress_.erase(client.first);
    }
    running.transfer->Teardown();
    if (finished_) {
        finished_(FinishedTransfer{running.id,
                                   client.first,
                                   client.second,
                                   running.read,
                                   running.name,
                                   running.transfer,
                                   {}});
    }
}

std::vector<ServedTransfer> TFTPServer::RunningSnapshots(bool withRecords) const
{
    std::vector<ServedTransfer> watched;
    watched.reserve(running_.size());
    for (const auto& [client, entry] : running_) {
        watched.push_back(Watched(client, entry, withRecords));
    }
    // running_ is ordered by client key; sorting by id puts the transfers in start order for a
    // table.
    std::sort(watched.begin(), watched.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return watched;
}

std::optional<ServedTransfer> TFTPServer::RunningTransfer(std::uint64_t id, bool withRecord) const
{
    for (const auto& [client, entry] : running_) {
        if (entry.id == id) {
            return Watched(client, entry, withRecord);
        }
    }
    return std::nullopt;
}

ServedTransfer TFTPServer::Watched(const ClientKey& client, const Running& entry, bool withRecord)
{
    return ServedTransfer{entry.id,
                          client.first,
                          client.second,
                          entry.read,
                          entry.name,
                          entry.textMode,
                          entry.transfer->Snapshot(withRecord)};
}

FolderItemPtr TFTPServer::ItemFor(const ServedName::Parts& parts) const
{
    // Built from the configured folder path joined with the parts, not from the folder's open
    // descriptor.
    return std::make_shared<FolderItem>(settings_.folder / ServedName::Joined(parts));
}

}  // namespace ostrel
