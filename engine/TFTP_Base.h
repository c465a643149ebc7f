#pragma once
// The transfer object: a UDP socket that runs exactly one TFTP transfer
// (RFC 1350), in one direction, with one server, and then stops. The base
// holds what both directions share: resolving the server, binding a random
// local port, the block counter, keeping the last packet sent so that it can
// be repeated, the retry limit, recording why a transfer failed, and shutting
// down. TFTP_Writer and TFTP_Reader supply the directions. The packet
// builders and readers live here as static functions of their arguments.
//
// Transfer objects are shared: hold them in a std::shared_ptr (make them with
// std::make_shared or the directions' Create), because the retransmission
// timer refers back to its transfer weakly. Failures are never thrown: the
// transfer records a code and a text and enters TransferStage::Failed.

#include "engine/FailureOrigin.h"
#include "engine/TFTP_Link.h"
#include "engine/TFTP_Options.h"
#include "engine/TFTP_OwnSocket.h"
#include "engine/TFTP_PeerFilter.h"
#include "engine/TFTP_Request.h"
#include "engine/TFTP_Retransmission.h"
#include "engine/TFTP_Timeout.h"
#include "engine/TransferPhase.h"
#include "engine/TransferRecord.h"
#include "engine/TransferSnapshot.h"
#include "engine/TransferStage.h"
#include "platform/BinaryStream.h"
#include "platform/Datagram.h"
#include "platform/FolderItem.h"
#include "platform/SharedDigests.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class TFTP_Base : public std::enable_shared_from_this<TFTP_Base> {
public:
    // --- protocol constants ---
    static constexpr int OpReadRequest = 1;
    static constexpr int OpWriteRequest = 2;
    static constexpr int OpData = 3;
    static constexpr int OpAck = 4;
    static constexpr int OpError = 5;

    static constexpr int HeaderSize = 4;  // opcode and block number
    static constexpr int DataBlockSize = 512;
    // Block numbers are 16 bits on the wire; the counter runs on past them.
    static constexpr std::int64_t BlockNumberSpan = 65536;

    static constexpr int MaxRetries = TFTP_Retransmission::MaxRetries;
    static constexpr int LowestLocalPort = 10000;
    static constexpr int HighestLocalPort = 65000;
    static constexpr int RouterHopsLimit = 255;
    static constexpr int TextMode = 1;

    static constexpr int OpOptionAck = 6;

    static constexpr int ErrorNotDefined = 0;
    static constexpr int ErrorFileNotFound = 1;
    static constexpr int ErrorAccessViolation = 2;
    static constexpr int ErrorDiskFull = 3;
    static constexpr int ErrorIllegalOperation = 4;
    static constexpr int ErrorUnknownTransferID = 5;
    static constexpr int ErrorFileExists = 6;
    static constexpr int ErrorOptionsRefused = 8;

    // Attempts at binding a local port before a taken port is a failure.
    static constexpr int BindAttempts = 8;

    // What a received packet is, read strictly. A packet that breaks the
    // layout of its kind is Malformed and is never acted on; a DATA packet
    // longer than a full block is told apart, because from the server it
    // ends the transfer. Other covers the well-formed kinds a client never
    // acts on (requests, option acknowledgements).
    enum class PacketKind { Malformed, Data, OversizedData, Ack, Error, OptionAck, Other };

    // With negotiated options, how long a transfer goes without progress
    // before it gives up: as long as the plain protocol's 5 repeats allow.
    static constexpr int NoProgressLimitMs = TFTP_Retransmission::NoProgressLimitMs;

    TFTP_Base();
    virtual ~TFTP_Base();
    TFTP_Base(const TFTP_Base&) = delete;
    TFTP_Base& operator=(const TFTP_Base&) = delete;

    // --- used by the window ---
    // Resolves the server, opens the local file, binds, sends the request
    // and starts the retransmission timer. Once per object. `mode` 1 is text
    // ("netascii"), anything else binary ("octet"). On failure returns false
    // and the object is already in TransferStage::Failed. A host name that the
    // resolver cannot answer at once is looked up in the background: the call
    // returns true, the transfer stays in TransferStage::New until the answer
    // comes (Abort and Teardown work meanwhile), and an unresolved name then
    // ends it with "Couldn't resolve address".
    bool StartTransfer(FolderItemPtr file, std::string address, std::string password, int mode);
    int GetStage() const { return StageOf(phase_); }
    // Where the transfer stands, in more detail than its stage.
    TransferPhase Phase() const { return phase_; }
    // Sending: blocks sent so far. Receiving: one more than blocks received.
    std::int64_t GetLastBlock() const { return lastBlock_; }
    int TerminationErrorCode() const { return terminationErrorCode_; }
    // Bytes as recorded; a server's text is passed on unchanged.
    const std::string& TerminationErrorString() const { return terminationErrorString_; }
    // Ends a running transfer with "Aborted"; nothing is sent to the server.
    void Abort();
    // The user stops a running transfer: as Abort, and a server that knows
    // of the transfer (its port is known) is told once, with ERROR 0
    // StoppedText, so that it neither repeats into a closed port nor keeps
    // waiting. Origin() is then StoppedByUser.
    void Stop();
    static constexpr const char* StoppedText = "Transfer stopped by the user";
    // Unbinds and drops the timer and closes the socket; the last call
    // before the object is released.
    void Teardown();
    // Closes the transfer's socket (or its link to a server's socket):
    // nothing more reaches the transfer.
    void Close();
    // Whether the transfer's own socket is bound (false once closed).
    bool IsConnected() const { return ownSocket_ && ownSocket_->IsConnected(); }

    // --- serving ---
    // A server's transfer answers through `link` (the socket its request
    // came in on) instead of a socket of its own; set before serving.
    void UseLink(std::shared_ptr<TFTP_Link> link);

    // --- what drives it ---
    // One datagram from the network, from whoever reads the socket.
    void Receive(const Datagram& datagram);
    // The socket failed with this OS error number.
    void SocketFailed(int code);
    // The computer at the peer's address answered that nothing listens on
    // `port`: counted and recorded; the transfer goes on (a device's server
    // often starts moments after the device), and gives up as it would.
    void PeerUnreachable(const std::string& address, int port);
    // How often the peer's computer answered so.
    int UnreachableAnswers() const { return unreachableAnswers_; }

    // --- the name on the server ---
    // The name the request carries, as bytes (UTF-8 from the window); set
    // before StartTransfer. Empty: the local file's name.
    void SetRemoteName(std::string name) { remoteName_ = std::move(name); }
    // The name the request carries: the one set, or the local file's.
    std::string RemoteName() const;
    // Why `name` cannot be sent with this mode and password: a zero byte
    // would end it early, and servers read requests of at most 512 bytes.
    // Empty when it can.
    static std::string RemoteNameProblem(std::string_view name, std::string_view mode, std::string_view password);
    static constexpr std::size_t LongestRequest = 512;

    // --- faster transfers ---
    // Asks the server for a larger block, a window of blocks in flight and
    // the transfer size (RFC 2347 options); set before StartTransfer. A
    // request with a password never carries options: the password sits
    // where they would go. A server that ignores them, refuses them or drops
    // such requests gets the plain protocol.
    void SetNegotiateOptions(bool negotiate) { optionsWanted_ = negotiate; }
    // Asks for this block size or window size instead of the usual ones
    // (TFTP_Options::ToAsk); set before StartTransfer, with options wanted.
    // The caller keeps them within RFC 2348's and RFC 7440's ranges.
    void SetRequestedSizes(std::optional<int> blockSize, std::optional<int> windowSize)
    {
        requestedBlockSize_ = blockSize;
        requestedWindowSize_ = windowSize;
    }
    // What the transfer runs with: plain 512 and 1 until the server grants
    // more.
    int BlockSize() const { return blockSize_; }
    int WindowSize() const { return windowSize_; }
    bool OptionsInEffect() const { return optionsInEffect_; }
    // The file's size as the server told it (tsize), when it did.
    std::optional<std::int64_t> TransferSize() const { return transferSize_; }

    // --- what the window tells while it polls ---
    // Whether the server's name is still being looked up.
    bool LookingUpServer() const { return phase_ == TransferPhase::LookingUp; }
    // Whether the server has answered the request (its transfer port is
    // known); until then no block has moved.
    bool ServerAnswered() const { return peer_.PortKnown(); }
    // Repeats in a row since the last progress: 0 while answers come. In
    // the plain protocol the transfer gives up after MaxRetries of them; with
    // options, after NoProgressLimitMs.
    int RepeatsSinceProgress() const { return retransmission_.Repeats(); }
    // Bytes of the file moved: sending, those the server acknowledged;
    // receiving, those stored.
    std::int64_t BytesMoved() const { return bytesMoved_; }
    // The local file's size when sending; the size the server told when
    // receiving, if it did.
    std::optional<std::int64_t> BytesExpected() const;
    // Receiving: the last block is in and the server has a last chance to
    // repeat it before the transfer ends.
    bool Finishing() const { return phase_ == TransferPhase::FinalBlock && IsReceiving(); }
    // Receiving: the file arrived whole, but its size is not the one the
    // server told (tsize). Servers that tell a size they do not send exist;
    // the file is taken, and this says so.
    bool SizeDiffersFromTold() const { return sizeDiffersFromTold_; }
    virtual bool IsReceiving() const = 0;
    // Where a failure came from: an ERROR from the server (its code is
    // TerminationErrorCode), the local file, or the exchange itself (no
    // answer, a socket or a protocol fault, the user's stop).
    using FailureOrigin = ostrel::FailureOrigin;
    FailureOrigin Origin() const { return failureOrigin_; }
    // The system's error number behind a local file's failure, when one is
    // known (0 otherwise).
    int LocalErrorCode() const { return localErrorCode_; }
    // Whether the file's SHA-256 and MD5 are computed as its bytes pass; set
    // before StartTransfer. Off by default: they cost CPU per block that a
    // caller who shows no digests need not pay.
    void SetComputeDigests(bool compute) { digestsWanted_ = compute; }
    // Whether a receive waits one plain retransmission period after its
    // final ACK, to acknowledge the last block again should the peer repeat
    // it (its copy of the ACK lost), before it succeeds: the default, which
    // the RFC encourages. Without it the file takes its place before the
    // final ACK and the transfer succeeds as that ACK goes, for a program
    // that ends with its transfers (the command line), which would
    // otherwise keep its caller waiting 3 s; as with tftp-hpa and atftp, a
    // server that missed the ACK repeats its last block to a closed port.
    // Set before StartTransfer; a send has no final wait.
    void SetFinalWait(bool wait) { finalWait_ = wait; }
    bool FinalWait() const { return finalWait_; }
    // The digests shared with other transfers sending the same unchanged
    // file (a server's, at the same time or before), instead of hashing
    // alone; set before the transfer starts.
    void ShareDigests(std::shared_ptr<SharedDigests> digests) { digests_ = std::move(digests); }
    // The file's SHA-256 and MD5 after a success (empty before, and when
    // not asked for).
    const std::string& Sha256() const;
    const std::string& Md5() const;
    const TransferRecord& Record() const { return record_; }
    // All of the above as one value, the record included when asked for.
    TransferSnapshot Snapshot(bool withRecord = false) const;
    // When the data was done, in ms on the record's clock: a receive's last
    // block (its final wait follows), a send's last ACK. Time and rate run
    // to here. nullopt before.
    std::optional<std::int64_t> DataDoneMs() const { return dataDoneMs_; }

    // --- state, readable by anyone ---
    const std::string& TargetAddress() const { return peer_.Address(); }
    int TargetPort() const { return peer_.Port(); }
    int MyPort() const { return myPort_; }
    const FolderItemPtr& MyFile() const { return myFile_; }
    const std::string& Password() const { return password_; }
    TFTP_Timeout* MyTimer() const { return myTimer_.get(); }

    // --- used by the directions and the timer ---
    // The retransmission timer's expiry, and the only thing that repeats a
    // packet: sends the last packet again, or fails after MaxRetries
    // expiries in a row without progress.
    virtual void Retry();
    void HandleFatalError(int code, std::string text);
    void SendErrorPacket(int code, const std::string& address, int port);
    virtual void ShutDown(bool failed);
    // Takes the looked-up address of the server; false when the lookup
    // found none.
    bool SetTargetAddress(const std::string& resolved);
    static int ChooseRandomPort();

    // --- packets ---
    // The wire form of a block counter: 16 bits big-endian, modulo 65536.
    static std::string MakeBlockString(std::int64_t block);
    static std::string MakeRequestString(int opcode, std::string_view fileName, std::string_view mode,
                                         std::string_view password);
    static std::string MakeErrorPacketString(int code);
    // An ERROR packet that carries its own text.
    static std::string MakeErrorPacketString(int code, std::string_view text);
    // The text that goes with a TFTP error code; empty for unknown codes.
    static std::string ErrorText(int code);
    // The readers never read past the packet. The opcode is both of its
    // bytes (-1 when the packet has fewer); a block or error number needs the
    // four header bytes (-1 otherwise).
    static int GetOPCode(std::string_view packet);
    static int GetBlockNumber(std::string_view packet);
    static int GetErrorNumber(std::string_view packet);
    // The text runs to its zero byte or to the end of the packet, whichever
    // comes first; "No error message." when it is empty.
    static std::string GetErrorMessage(std::string_view packet);
    // `blockSize` is the block size in effect: a DATA packet longer than it
    // and its header is oversized.
    static PacketKind KindOf(std::string_view packet, int blockSize = DataBlockSize);

protected:
    // The direction's start: open the local file, bind, send the request,
    // enter Running. On failure it has already called HandleFatalError.
    virtual bool Event_Start() = 0;
    // A packet from the server's transfer port (or, before that port is
    // known, from any port of the server's address), well formed and not an
    // ERROR: the base has already applied the rules that every packet meets.
    virtual void Event_HandlePacket(const Datagram& datagram, PacketKind kind) = 0;

    // Sends a datagram through the transfer's socket or link.
    void Send(const Datagram& datagram);

    std::string MakeRequestString(int opcode) const;
    // Binds the socket to MyPort, drawing another port when that one is
    // taken; on failure records "Could not connect.".
    bool BindSocket();
    // Sends a packet to the server and keeps it for Retry.
    void SendToServer(std::string data);
    // Sends packets to the server at once (a window of blocks, in one
    // system call where the socket can). The packets are lent, not copied:
    // each is moved into the outgoing datagram and back; the sender keeps
    // them for its own repeats.
    void SendToServer(const std::vector<std::string*>& packets);
    // Sends the request (with the options, while they are asked).
    void SendRequest(int opcode);
    // Sends again what the server has not acknowledged, on an expiry: the
    // last packet sent, unless a direction knows better.
    virtual void RepeatUnacknowledged();

    // --- options ---
    // Decides whether the request asks for options; `transferSize` is the
    // file's size when sending, 0 when receiving.
    void PrepareOptions(std::int64_t transferSize);
    // Whether the transfer ever asked for options (an OACK is then an
    // answer, even after falling back to a plain request).
    bool OptionsAsked() const { return askedOptions_.has_value(); }
    // Takes the server's OACK: adopts its port and the sizes it grants.
    // False when the grant is refused: the transfer has then ended, with
    // ERROR 8 to the server.
    bool AcceptOptionAck(const Datagram& datagram);
    // The server answered (OACK, ACK 0 or DATA 1): blocks move from now on,
    // one at a time or a window at a time.
    void EnterExchange();
    // The one place a transfer changes phase.
    void EnterPhase(TransferPhase phase) { phase_ = phase; }
    // Whether the peer's first answer is awaited (see AwaitsAnswer).
    bool AwaitingAnswer() const { return AwaitsAnswer(phase_); }
    // A full DATA packet under the block size in effect.
    int FullPacketSize() const { return HeaderSize + blockSize_; }
    std::int64_t NowMs() const;
    std::int64_t NowUs() const;
    // A round trip measured from a packet sent once (at `sentAtUs`, from
    // NowUs: on loopback a round trip is well under a millisecond) to the
    // answer that made progress.
    void NoteRoundTrip(std::int64_t sentAtUs);
    // How long after a block's last sending an ACK that leaves it out
    // shows it lost.
    std::int64_t LossEvidenceUs() const { return retransmission_.RoundTrip().LossEvidenceUs(); }
    // The smoothed round trip (TFTP_RoundTrip).
    std::int64_t SmoothedRoundTripUs() const { return retransmission_.RoundTrip().SmoothedUs(); }
    // Makes the timer expire within `us`, unless it already will.
    void ArmTimerWithinUs(std::int64_t us);
    // A repeat is due now: counted as one (and, when `noted`, put in the
    // record), or the transfer gives up. False when it has ended.
    bool TakeRepeat(bool noted = true);
    // The server's port for this transfer, learned from its first answer.
    bool TransferPortKnown() const { return peer_.PortKnown(); }
    void AdoptTransferPort(int port);
    // Whether a wire block number is the one the counter awaits, or the one
    // just before it.
    bool IsAwaitedBlock(int wireBlock) const;
    bool IsPreviousBlock(int wireBlock) const;
    // Progress: a full period again (the given one, or the one in effect)
    // and a fresh retry allowance.
    void RestartTimer(std::optional<int> periodMs = std::nullopt);
    // Progress that leaves the timer as it is.
    void NoteProgress() { retransmission_.Progress(NowMs()); }
    // A full period again, with the retry count and the time without
    // progress running on: after a repeat of ours.
    void ArmTimer(int periodMs);
    // The same to the microsecond, for a pace shorter than a millisecond.
    void ArmTimerUs(std::int64_t periodUs);
    void ArmTimerAt(std::int64_t nowUs, std::int64_t periodUs);  // the same, the clock read
    int RetransmitPeriodMs() const { return retransmission_.PeriodMs(NowMs()); }
    // Ends a running transfer with `code` and `text` and tells the server,
    // with an ERROR of that code, so that it does not wait in vain.
    void FailAndTellServer(int code, std::string text);
    // Ends the transfer over the local file: `text`, and the system's
    // error number when one is known.
    void FailOnLocalFile(std::string text, int systemError = 0);
    // The same; a peer that already knows of the transfer (its port is
    // known) is told, with the TFTP code that fits the system's error.
    void FailOnLocalFileTellingPeer(std::string text, int systemError = 0);
    // The TFTP error code for a system error number (0 when none fits).
    static int ErrorCodeFor(int systemError);

    // --- a server's handshake ---
    // A server's start, with the request it was given: the peer is known
    // from it; the transfer binds a port of its own (unless given a link)
    // and its timer runs. False when it could not start (it has failed).
    bool BeginServing(const TFTP_Request& request, const std::string& peerAddress, int peerPort, FolderItemPtr file);
    // Grants what the server allows of the options the request asks
    // (`sizeToRead`: the file's size on a read) and takes them into effect.
    // The OACK's fields; empty when none is due.
    std::string GrantOptions(const TFTP_Request& request, const TFTP_Options::ServerAllows& allows,
                             std::optional<std::int64_t> sizeToRead);
    // Sends the OACK; its answer is awaited next.
    void OfferOptions(const std::string& fields);
    // The OACK was answered: a round trip, unless it had to be repeated.
    void NoteAnswerToOffer();
    // As FailAndTellServer, for a failure of the local file.
    void FailOnLocalFileAndTellServer(int code, std::string text, int systemError = 0);
    // Bytes of the file that moved, read or stored, in order: counted and
    // added to the digests.
    void NoteFileBytes(std::string_view bytes);
    // Bytes the server acknowledged (sending) or that were stored.
    void NoteBytesMoved(std::int64_t count) { bytesMoved_ += count; }
    void Note(TransferRecord::Entry entry);
    // The last block is in: recorded, and the moment kept for DataDoneMs.
    void NoteDataDone();

    std::unique_ptr<BinaryStream> fileStream_;
    std::int64_t lastBlock_ = 0;
    Datagram lastData_;
    std::vector<Datagram> batch_;  // kept, so that its addresses' buffers are reused
    std::string modeString_;
    FolderItemPtr myFile_;
    int myPort_ = 0;
    std::unique_ptr<TFTP_Timeout> myTimer_;
    std::shared_ptr<TFTP_OwnSocket> ownSocket_;  // while the transfer has a socket of its own
    std::shared_ptr<TFTP_Link> link_;            // where its datagrams go
    std::string password_;
    TFTP_PeerFilter peer_;
    int blockSize_ = DataBlockSize;
    int windowSize_ = 1;
    std::optional<std::int64_t> transferSize_;
    bool optionsWanted_ = false;
    std::optional<int> requestedBlockSize_;
    std::optional<int> requestedWindowSize_;
    std::string remoteName_;
    bool optionsInEffect_ = false;
    int terminationErrorCode_ = 0;
    std::string terminationErrorString_;
    FailureOrigin failureOrigin_ = FailureOrigin::None;

private:
    // What StartTransfer keeps while the server's name is being looked up.
    struct PendingStart {
        FolderItemPtr file;
        std::string password;
        int mode = 0;
        int serverPort = 0;  // the request port parsed from the address text
    };
    // The rest of the start, once the address is known.
    bool ContinueStart(const std::string& resolved);
    // The rules every received packet meets before its kind matters, in
    // both directions (below, in TFTP_Base.cpp).
    void HandleDatagram(const Datagram& datagram);
    void TurnAwayStranger(const Datagram& datagram, PacketKind kind);
    static bool IsPortTaken(int errorCode);
    // An ERROR before the server's transfer port is known that answers the
    // request with options: the first makes the plain request follow, once;
    // once that is out, a refusal of options (ERROR 8, or the first refusal
    // again) leaves the decision to the plain request's answer. True when
    // the ERROR does not end the transfer.
    bool ErrorAnswersOptions(const Datagram& datagram, int code);
    void SendPlainRequest(TransferPhase phase);
    // Puts the repeat just counted in the record.
    void NoteRepeat();

    std::optional<PendingStart> pendingStart_;

    TransferPhase phase_ = TransferPhase::New;
    std::optional<TFTP_Options> askedOptions_;
    std::string optionsRefusal_;  // the ERROR that refused them, as received
    int requestOpcode_ = 0;
    std::int64_t requestSentAtUs_ = 0;
    TFTP_Retransmission retransmission_;
    std::int64_t timerDueUs_ = 0;
    bool sizeDiffersFromTold_ = false;
    int unreachableAnswers_ = 0;
    std::optional<std::int64_t> dataDoneMs_;

    std::int64_t bytesMoved_ = 0;
    int localErrorCode_ = 0;
    bool digestsWanted_ = false;
    bool finalWait_ = true;
    std::shared_ptr<SharedDigests> digests_;  // while they are computed, and after
    std::int64_t digestedBytes_ = 0;          // of the file's bytes, passed to digests_
    bool digestsDone_ = false;                // digests_ hold this transfer's bytes
    TransferRecord record_;
};

}  // namespace ostrel
