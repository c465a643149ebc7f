/*
 * Holds the work shared by both ends of a TFTP transfer: building and reading packets, starting a
 * client transfer or a served one, option negotiation, retries and the end. A client calls
 * StartTransfer, and once the address lookup answers, ContinueStart sets the peer and the file and
 * calls Event_Start. A server calls BeginServing with a request that has already been read. Each
 * datagram goes through Receive, HandleDatagram, the peer filter and KindOf before
 * Event_HandlePacket sees it, and a timer expiry goes to Retry. The failures raised here pass
 * through HandleFatalError into ShutDown, which stops the timer, closes the file and the link, and
 * records the end.
 */
#include "engine/TFTP_Base.h"

#include "engine/ServerAddress.h"
#include "platform/AddressText.h"
#include "platform/Backend.h"
#include "platform/Network.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <utility>

namespace ostrel {

namespace {

constexpr const char* OctetMode = "octet";
constexpr const char* NetasciiMode = "netascii";
constexpr const char* NoErrorMessage = "No error message.";
constexpr std::size_t OpcodeSize = 2;
// ByteSpan splits a 16-bit wire number into its two bytes and joins them again: 513 is sent as 2
// then 1.
constexpr int ByteSpan = 256;

// Indexed by TFTP error code, so code 1 reads "File not found."; ErrorText gives an empty string
// for any code outside 0..7.
const std::array<const char*, 8> ErrorTexts = {
    "Not defined.",
    "File not found.",
    "Access violation.",
    "Disk full or allocation exceeded.",
    "Illegal TFTP operation.",
    "Unknown transfer ID.",
    "File already exists.",
    "No such user.",
};

// A big-endian 16-bit number, or -1 when the packet ends before it.
int TwoByteNumberAt(std::string_view packet, std::size_t offset)
{
    // Both bytes must be present. A one-byte packet gives -1 at offset 0, which matches no opcode
    // in KindOf and so counts as Malformed.
    if (packet.size() < offset + 2) {
        return -1;
    }
    // The high byte comes first: bytes 1 and 44 read as 1 * 256 + 44 = 300.
    return static_cast<unsigned char>(packet[offset]) * ByteSpan + static_cast<unsigned char>(packet[offset + 1]);
}

}  // namespace

TFTP_Base::TFTP_Base()
{
    // The peer filter starts with no address and DefaultPort until the lookup fills in the
    // address. link_ shares the own socket until UseLink replaces it.
    myPort_ = ChooseRandomPort();
    lastBlock_ = 0;
    peer_.AwaitAnswer({}, ServerAddress::DefaultPort);
    // The socket lives no longer than its transfer and calls back only as
    // events of their own, so it may call this transfer directly.
    ownSocket_ = std::make_shared<TFTP_OwnSocket>(
        [this](const Datagram& datagram) { Receive(datagram); }, [this](int code) { SocketFailed(code); },
        [this](const std::string& address, int port) { PeerUnreachable(address, port); });
    ownSocket_->SetRouterHops(RouterHopsLimit);
    link_ = ownSocket_;
}

TFTP_Base::~TFTP_Base()
{
    // The body runs before any member is destroyed, so the timer goes first of all.
    myTimer_.reset();
}

// --- packets ---

std::string TFTP_Base::MakeBlockString(std::int64_t block)
{
    // Block numbers wrap: BlockNumberSpan + 3 is sent as 3, high byte then low byte.
    const auto wire = static_cast<int>(block % BlockNumberSpan);
    return {static_cast<char>(wire / ByteSpan), static_cast<char>(wire % ByteSpan)};
}

std::string TFTP_Base::MakeRequestString(int opcode, std::string_view fileName, std::string_view mode,
                                         std::string_view password)
{
    // The opcode fills only the low byte after a zero high byte. The name and mode each end with a
    // zero byte, and a password field, with its own zero, is added only when a password is given.
    std::string packet{'\0', static_cast<char>(opcode)};
    packet.append(fileName).push_back('\0');
    packet.append(mode).push_back('\0');
    if (!password.empty()) {
        packet.append(password).push_back('\0');
    }
    return packet;
}

std::string TFTP_Base::RemoteName() const
{
    // A served transfer uses the name it was asked for; a client falls back to the local file's
    // name, and with no file the name is empty.
    if (!remoteName_.empty()) {
        return remoteName_;
    }
    return myFile_ ? myFile_->Name() : std::string();
}

std::string TFTP_Base::RemoteNameProblem(std::string_view name, std::string_view mode, std::string_view password)
{
    if (name.empty()) {
        return "The name on the server is empty";
    }
    if (name.find('\0') != std::string_view::npos) {
        return "The name on the server can't contain a zero byte";
    }
    // Counted as MakeRequestString lays it out: name "a.bin" and mode "octet" with no password
    // make 2 + 5 + 1 + 5 + 1 = 14 bytes.
    const std::size_t passwordField = password.empty() ? 0 : password.size() + 1;
    if (OpcodeSize + name.size() + 1 + mode.size() + 1 + passwordField > LongestRequest) {
        return "The name on the server is too long for a TFTP request";
    }
    return {};
}

std::string TFTP_Base::MakeRequestString(int opcode) const
{
    std::string request = MakeRequestString(opcode, RemoteName(), modeString_, password_);
    // Only the first request carries them: after a refusal or silence the
    // plain one goes.
    const bool firstRequest = StageOf(phase_) == TransferStage::New || phase_ == TransferPhase::AskingOptions;
    // LookingUp is also in Stage New, since ContinueStart proceeds from it. So PrepareOptions
    // measures the request with its options, and the first send carries them, while
    // PlainAfterError and PlainAfterSilence send the plain request.
    if (askedOptions_ && firstRequest) {
        request += askedOptions_->RequestFields();
    }
    return request;
}

std::string TFTP_Base::ErrorText(int code)
{
    if (code < 0 || code >= static_cast<int>(ErrorTexts.size())) {
        return {};
    }
    return ErrorTexts[static_cast<std::size_t>(code)];
}

std::string TFTP_Base::MakeErrorPacketString(int code)
{
    return MakeErrorPacketString(code, ErrorText(code));
}

std::string TFTP_Base::MakeErrorPacketString(int code, std::string_view text)
{
    // The code fills a single low byte after a zero high byte, so codes are taken within 0..255.
    std::string packet{'\0', static_cast<char>(OpError), '\0', static_cast<char>(code)};
    // The text ends at its first zero byte, as the receiver will read it.
    packet.append(text.substr(0, text.find('\0'))).push_back('\0');
    return packet;
}

int TFTP_Base::GetOPCode(std::string_view packet)
{
    return TwoByteNumberAt(packet, 0);
}

int TFTP_Base::GetBlockNumber(std::string_view packet)
{
    return TwoByteNumberAt(packet, 2);
}

int TFTP_Base::GetErrorNumber(std::string_view packet)
{
    return TwoByteNumberAt(packet, 2);
}

std::string TFTP_Base::GetErrorMessage(std::string_view packet)
{
    // The header holds only the opcode and the code; a packet no longer than that carries no text.
    if (packet.size() <= HeaderSize) {
        return NoErrorMessage;
    }
    // A server that forgets the terminator still has every byte it sent
    // shown; anything after a terminator is not part of the text.
    const std::string_view text = packet.substr(HeaderSize);
    const std::string_view message = text.substr(0, text.find('\0'));
    return message.empty() ? std::string(NoErrorMessage) : std::string(message);
}

TFTP_Base::PacketKind TFTP_Base::KindOf(std::string_view packet, int blockSize)
{
    switch (GetOPCode(packet)) {
    case OpData:
        // A DATA packet of exactly the header is an empty block and is still valid Data. With
        // blockSize 512, a packet of HeaderSize + 513 bytes is OversizedData.
        if (packet.size() < static_cast<std::size_t>(HeaderSize)) {
            return PacketKind::Malformed;
        }
        return packet.size() > static_cast<std::size_t>(HeaderSize + blockSize) ? PacketKind::OversizedData
                                                                                : PacketKind::Data;
    case OpAck:
        // An ACK has no payload, so any other length is malformed.
        return packet.size() == static_cast<std::size_t>(HeaderSize) ? PacketKind::Ack : PacketKind::Malformed;
    case OpError:
        return packet.size() >= static_cast<std::size_t>(HeaderSize) ? PacketKind::Error : PacketKind::Malformed;
    case OpOptionAck:
        return PacketKind::OptionAck;  // its fields are checked when it is answered
    case OpReadRequest:
    case OpWriteRequest:
        // Any byte beyond the two opcode bytes makes a request Other; an empty request is
        // Malformed.
        return packet.size() > OpcodeSize ? PacketKind::Other : PacketKind::Malformed;
    default:
        // Too short for an opcode, an opcode whose high byte is set, or one
        // that TFTP does not have.
        return PacketKind::Malformed;
    }
}

// --- the transfer ---

int TFTP_Base::ChooseRandomPort()
{
    return Random::InRange(LowestLocalPort, HighestLocalPort);
}

bool TFTP_Base::SetTargetAddress(const std::string& resolved)
{
    if (resolved.empty()) {
        return false;
    }
    // Only the address changes; the port the filter already had is kept.
    peer_.AwaitAnswer(resolved, peer_.Port());
    return true;
}

bool TFTP_Base::StartTransfer(FolderItemPtr file, std::string address, std::string password, int mode)
{
    if (phase_ != TransferPhase::New) {
        return false;  // one transfer per object
    }
    record_.Begin(NowMs());
    // A null file fails the same way as an unparsable address, before any lookup starts.
    const auto parsed = file ? ServerAddress::Parse(address) : std::nullopt;
    if (!parsed) {
        HandleFatalError(0, "Couldn't resolve address");
        return false;
    }
    // This holds what the start needs until the address is known. ContinueStart moves it out, so a
    // second answer finds nothing.
    pendingStart_ = PendingStart{std::move(file), std::move(password), mode, parsed->Port()};

    // A name may take the resolver a while: the window must not freeze
    // meanwhile, so the transfer stays in Stage New until the answer comes.
    // Address literals are answered at hand.
    std::weak_ptr<TFTP_Base> self = weak_from_this();
    // An address returned at hand is continued at once. If the callback also comes later,
    // pendingStart_ is already empty and ContinueStart does nothing. The callback holds only a
    // weak pointer, so a destroyed transfer is never continued.
    const std::optional<std::string> atHand =
        Network::LookupIPAddressLater(parsed->Host(), [self](std::string resolved) {
            if (const auto transfer = self.lock()) {
                transfer->ContinueStart(resolved);
            }
        });
    if (atHand) {
        return ContinueStart(*atHand);
    }
    EnterPhase(TransferPhase::LookingUp);
    Note(TransferRecord::Entry(TransferRecord::Event::LookingUp).Peer(parsed->Host(), parsed->Port()));
    return true;
}

bool TFTP_Base::ContinueStart(const std::string& resolved)
{
    if (!pendingStart_) {
        return false;
    }
    // The start data is taken and cleared before any check can fail, so each start is used at most
    // once.
    PendingStart start = std::move(*pendingStart_);
    pendingStart_.reset();
    if (StageOf(phase_) != TransferStage::New) {
        return false;  // aborted while the name was being looked up
    }
    if (!SetTargetAddress(resolved)) {
        HandleFatalError(0, "Couldn't resolve address");
        return false;
    }
    // The peer is the resolved address with the typed port, for example 6969 from
    // "[2001:db8::7]:6969", or DefaultPort when none was typed.
    peer_.AwaitAnswer(peer_.Address(), start.serverPort);
    myFile_ = std::move(start.file);
    password_ = std::move(start.password);
    // Any mode other than TextMode is sent as "octet".
    modeString_ = start.mode == TextMode ? NetasciiMode : OctetMode;
    if (digestsWanted_) {
        // The digests start fresh for this file, counting from offset zero.
        digests_ = std::make_shared<SharedDigests>();
        digestedBytes_ = 0;
        digestsDone_ = false;
    }
    if (const std::string problem = RemoteNameProblem(RemoteName(), modeString_, password_); !problem.empty()) {
        HandleFatalError(0, problem);
        return false;
    }

    // The timer is made only after Event_Start succeeds, so a failed start leaves no timer. Until
    // then, arming only sets timerDueUs_.
    if (!Event_Start()) {
        return false;
    }
    // Without an owning shared_ptr the timer would have nobody to retry.
    assert(!weak_from_this().expired() && "hold transfer objects in a std::shared_ptr");
    myTimer_ = std::make_unique<TFTP_Timeout>(weak_from_this());
    return true;
}

bool TFTP_Base::BindSocket()
{
    // The loop makes up to BindAttempts tries. Only a taken port draws a new one; any other error,
    // or the last attempt, ends the transfer with that error code.
    for (int attempt = 1;; ++attempt) {
        const int error = ownSocket_->Bind(myPort_, peer_.Address());
        if (error == 0 && ownSocket_->IsConnected()) {
            break;
        }
        if (!IsPortTaken(error) || attempt == BindAttempts) {
            HandleFatalError(error, "Could not connect.");
            return false;
        }
        // Another window, another program or a server's transfer holds the
        // port drawn: draw again rather than fail a transfer for it.
        myPort_ = ChooseRandomPort();
    }
    // The port is taken as the socket reports it after binding.
    myPort_ = ownSocket_->Port();
    return true;
}

bool TFTP_Base::IsPortTaken(int errorCode)
{
    // EACCES is treated like EADDRINUSE, so it also leads to a fresh draw instead of a failure.
    return errorCode == EADDRINUSE || errorCode == EACCES;
}

void TFTP_Base::SendToServer(std::string data)
{
    // lastData_ keeps the packet and the peer as known now, so RepeatUnacknowledged can send it
    // again unchanged.
    lastData_.Address = peer_.Address();
    lastData_.Port = peer_.Port();
    lastData_.Data = std::move(data);
    Send(lastData_);
}

void TFTP_Base::SendToServer(const std::vector<std::string*>& packets)
{
    // The caller's strings are swapped into batch_ and back again, so no packet bytes are copied
    // and each string holds its bytes again on return. A batch is not kept in lastData_.
    batch_.resize(packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i) {
        batch_[i].Address = peer_.Address();
        batch_[i].Port = peer_.Port();
        batch_[i].Data.swap(*packets[i]);
    }
    // A lone packet goes through Send rather than SendBatch.
    if (link_ && batch_.size() == 1) {
        link_->Send(batch_.front());
    } else if (link_) {
        link_->SendBatch(batch_);
    }
    for (std::size_t i = 0; i < packets.size(); ++i) {
        batch_[i].Data.swap(*packets[i]);
    }
}

void TFTP_Base::SendRequest(int opcode)
{
    // Only the first send, from New or LookingUp, changes the phase and starts the clock for the
    // repeat limit. Later sends keep the phase their callers set.
    requestOpcode_ = opcode;
    requestSentAtUs_ = NowUs();
    if (phase_ == TransferPhase::New || phase_ == TransferPhase::LookingUp) {
        EnterPhase(askedOptions_ ? TransferPhase::AskingOptions : TransferPhase::Requesting);
        retransmission_.Progress(NowMs());  // the limit counts from here
    }
    SendToServer(MakeRequestString(opcode));
    // The first value is 1 when options are asked. The second is the repeat count when the plain
    // request follows silence.
    Note(TransferRecord::Entry(TransferRecord::Event::RequestSent)
             .Values(phase_ == TransferPhase::AskingOptions ? 1 : 0,
                     phase_ == TransferPhase::PlainAfterSilence ? RepeatsSinceProgress() : 0)
             .Peer(peer_.Address(), peer_.Port()));
}

std::optional<std::int64_t> TFTP_Base::BytesExpected() const
{
    // A receiver reports the size the server announced, which may be absent; a sender reports its
    // file's size when it was opened.
    if (IsReceiving()) {
        return transferSize_;
    }
    if (fileStream_) {
        return fileStream_->SizeAtOpen();
    }
    return std::nullopt;
}

void TFTP_Base::NoteFileBytes(std::string_view bytes)
{
    // Bytes are hashed at the running offset digestedBytes_; without digests nothing is counted.
    if (digests_) {
        digests_->Add(digestedBytes_, bytes);
        digestedBytes_ += static_cast<std::int64_t>(bytes.size());
    }
}

TransferSnapshot TFTP_Base::Snapshot(bool withRecord) const
{
    TransferSnapshot shot;
    shot.stage = GetStage();
    shot.receiving = IsReceiving();
    shot.lookingUpServer = LookingUpServer();
    shot.serverAnswered = ServerAnswered();
    shot.finishing = Finishing();
    shot.repeatsSinceProgress = RepeatsSinceProgress();
    shot.unreachableAnswers = UnreachableAnswers();
    shot.targetAddress = TargetAddress();
    shot.targetPort = TargetPort();
    shot.remoteName = RemoteName();
    shot.optionsInEffect = OptionsInEffect();
    shot.blockSize = BlockSize();
    shot.windowSize = WindowSize();
    shot.transferSize = TransferSize();
    shot.bytesMoved = BytesMoved();
    shot.bytesExpected = BytesExpected();
    shot.lastBlock = GetLastBlock();
    shot.dataDoneMs = DataDoneMs();
    shot.sizeDiffersFromTold = SizeDiffersFromTold();
    shot.origin = Origin();
    shot.errorCode = TerminationErrorCode();
    shot.errorText = TerminationErrorString();
    shot.localErrorCode = LocalErrorCode();
    shot.sha256 = Sha256();
    shot.md5 = Md5();
    if (withRecord)
        shot.record = Record();
    return shot;
}

const std::string& TFTP_Base::Sha256() const
{
    static const std::string none;
    // Digests show only after a successful finish. Otherwise a static empty string is returned,
    // valid for the program's life.
    return digestsDone_ ? digests_->Sha256() : none;
}

const std::string& TFTP_Base::Md5() const
{
    static const std::string none;
    return digestsDone_ ? digests_->Md5() : none;
}

void TFTP_Base::Note(TransferRecord::Entry entry)
{
    record_.Add(NowMs(), std::move(entry));
}

void TFTP_Base::RepeatUnacknowledged()
{
    Send(lastData_);
}

std::int64_t TFTP_Base::NowMs() const
{
    return Backend::Current().NowMs();
}

std::int64_t TFTP_Base::NowUs() const
{
    return Backend::Current().NowUs();
}

// --- options ---

void TFTP_Base::PrepareOptions(std::int64_t transferSize)
{
    // Options are not asked when unwanted or when a password goes with the request, so such a
    // request stays plain.
    if (!optionsWanted_ || !password_.empty()) {
        return;
    }
    askedOptions_ = TFTP_Options::ToAsk(AddressText::IsIPv6Literal(peer_.Address()), transferSize);
    askedOptions_->SetSizes(requestedBlockSize_, requestedWindowSize_);
    // The stage is still New here, so the measured request includes the option fields.
    if (MakeRequestString(OpReadRequest).size() > LongestRequest) {
        askedOptions_.reset();  // a long name leaves no room: plain, as servers read 512 bytes
    }
}

bool TFTP_Base::AcceptOptionAck(const Datagram& datagram)
{
    // The port is adopted before the fields are checked, so a refused OACK gets its ERROR at the
    // server's transfer port.
    AdoptTransferPort(datagram.Port);
    // A sample is taken only for the first, unrepeated request. A repeat leaves requestSentAtUs_
    // at the first send, so its answer would measure too long.
    const bool firstRequestAnswered = phase_ == TransferPhase::AskingOptions && RepeatsSinceProgress() == 0;
    std::string why;
    // The option fields start after the two opcode bytes.
    const auto granted = askedOptions_->Accept(std::string_view(datagram.Data).substr(OpcodeSize), why);
    if (!granted) {
        FailAndTellServer(ErrorOptionsRefused, "The server's answer to the options was refused: " + why);
        return false;
    }
    blockSize_ = granted->blockSize;
    windowSize_ = granted->windowSize;
    transferSize_ = granted->transferSize;
    optionsInEffect_ = true;
    retransmission_.BecomeAdaptive();
    EnterExchange();
    Note(TransferRecord::Entry(TransferRecord::Event::OptionsGranted).Values(blockSize_, windowSize_));
    if (firstRequestAnswered) {
        NoteRoundTrip(requestSentAtUs_);
    }
    return true;
}

void TFTP_Base::NoteRoundTrip(std::int64_t sentAtUs)
{
    retransmission_.RoundTrip().AddSample(NowUs() - sentAtUs);
}

void TFTP_Base::EnterExchange()
{
    // A window of one is LockStep; any larger window is Windowed.
    EnterPhase(windowSize_ > 1 ? TransferPhase::Windowed : TransferPhase::LockStep);
}

bool TFTP_Base::ErrorAnswersOptions(const Datagram& datagram, int code)
{
    // Only an ERROR that comes before the transfer port is known can answer the options; after
    // that, an ERROR ends the transfer.
    if (!OptionsAsked() || peer_.PortKnown()) {
        return false;
    }
    if (phase_ == TransferPhase::AskingOptions) {
        // Some servers refuse any request with options they do not know,
        // instead of ignoring them: the plain request gets its own chance.
        optionsRefusal_ = datagram.Data;
        SendPlainRequest(TransferPhase::PlainAfterError);
        RestartTimer();
        return true;
    }
    // The plain request is out; a duplicated refusal, or the answer to a
    // repeat of the request with options, must not end what the plain
    // request may still bring.
    const bool plainRequestOut = phase_ == TransferPhase::PlainAfterError || phase_ == TransferPhase::PlainAfterSilence;
    // Returning true keeps the transfer alive: a later ERROR with the options-refused code, or a
    // byte-for-byte copy of the first refusal, is swallowed.
    return plainRequestOut && (code == ErrorOptionsRefused || datagram.Data == optionsRefusal_);
}

void TFTP_Base::SendPlainRequest(TransferPhase phase)
{
    EnterPhase(phase);
    SendRequest(requestOpcode_);
}

void TFTP_Base::AdoptTransferPort(int port)
{
    // From here on, only this port is the peer. lastData_ follows it, so a repeat goes to the
    // transfer port, not the one the request went to.
    peer_.Adopt(port);
    lastData_.Port = port;
    Note(TransferRecord::Entry(TransferRecord::Event::ServerAnswered).Peer(peer_.Address(), port));
}

bool TFTP_Base::IsAwaitedBlock(int wireBlock) const
{
    // lastBlock_ counts past the wrap and is compared modulo BlockNumberSpan: lastBlock_
    // BlockNumberSpan + 1 awaits wire block 1.
    return wireBlock == lastBlock_ % BlockNumberSpan;
}

bool TFTP_Base::IsPreviousBlock(int wireBlock) const
{
    // Adding the span before subtracting keeps the result non-negative: with lastBlock_ 0, the
    // previous block is BlockNumberSpan - 1.
    return wireBlock == (lastBlock_ + BlockNumberSpan - 1) % BlockNumberSpan;
}

void TFTP_Base::RestartTimer(std::optional<int> periodMs)
{
    // One reading of the clock for both: this runs for nearly every packet.
    const std::int64_t nowUs = NowUs();
    const std::int64_t nowMs = nowUs / Backend::MicrosecondsPerMs;
    retransmission_.Progress(nowMs);
    // A given period overrides the one retransmission_ computes for now.
    ArmTimerAt(nowUs,
               std::int64_t{periodMs ? *periodMs : retransmission_.PeriodMs(nowMs)} * Backend::MicrosecondsPerMs);
}

void TFTP_Base::ArmTimer(int periodMs)
{
    ArmTimerUs(std::int64_t{periodMs} * Backend::MicrosecondsPerMs);
}

void TFTP_Base::ArmTimerUs(std::int64_t periodUs)
{
    ArmTimerAt(NowUs(), periodUs);
}

void TFTP_Base::ArmTimerAt(std::int64_t nowUs, std::int64_t periodUs)
{
    // timerDueUs_ is kept even when there is no timer yet, so ArmTimerWithinUs always has a due
    // time to compare.
    timerDueUs_ = nowUs + periodUs;
    if (myTimer_) {
        myTimer_->StartOnceUs(periodUs);  // a start restarts a running timer
    }
}

void TFTP_Base::ArmTimerWithinUs(std::int64_t us)
{
    // This only brings the expiry forward; a due time sooner than now + us is left alone.
    if (NowUs() + us < timerDueUs_) {
        ArmTimerUs(us);
    }
}

bool TFTP_Base::TakeRepeat(bool noted)
{
    // An ended transfer takes no repeat. Running out of repeats is fatal, with "No response from
    // server."
    if (TransferStage::HasEnded(GetStage())) {
        return false;
    }
    if (!retransmission_.TakeRepeat(NowMs())) {
        HandleFatalError(0, "No response from server.");
        return false;
    }
    if (noted) {
        NoteRepeat();
    }
    return true;
}

void TFTP_Base::Send(const Datagram& datagram)
{
    if (link_) {
        link_->Send(datagram);
    }
}

void TFTP_Base::Close()
{
    if (link_) {
        link_->Close();
    }
}

void TFTP_Base::Receive(const Datagram& datagram)
{
    // Datagrams are dropped unread before the start has finished and after the end.
    if (GetStage() == TransferStage::New || TransferStage::HasEnded(GetStage())) {
        return;  // nothing is awaited
    }
    HandleDatagram(datagram);
}

// None of these rules counts a retry or restarts the timer: only the
// timer's expiry repeats a packet, so duplicates and strays, however many,
// neither end a healthy transfer nor multiply the traffic.
void TFTP_Base::HandleDatagram(const Datagram& datagram)
{
    const TFTP_PeerFilter::Verdict verdict = peer_.Check(datagram);
    if (verdict == TFTP_PeerFilter::Verdict::OtherAddress) {
        return;  // not the peer: not ours to answer
    }
    // The class is judged against blockSize_, so after an OACK a block is measured by the granted
    // size.
    const PacketKind kind = KindOf(datagram.Data, blockSize_);
    if (kind == PacketKind::Malformed) {
        return;  // as if it had not arrived
    }
    // A stranger is answered, if at all, without touching this transfer's state.
    if (verdict == TFTP_PeerFilter::Verdict::Stranger) {
        TurnAwayStranger(datagram, kind);
        return;
    }
    if (kind == PacketKind::Error) {
        // Before the transfer port is known, servers refuse a request from
        // a port of their own, so any port of theirs may end it here.
        const int code = GetErrorNumber(datagram.Data);
        std::string text = GetErrorMessage(datagram.Data);
        Note(TransferRecord::Entry(TransferRecord::Event::ErrorReceived)
                 .Values(code)
                 .Peer(datagram.Address, datagram.Port)
                 .Text(text));
        // A refusal that only answers the options lets the plain request continue; any other ERROR
        // ends the transfer as ServerError.
        if (!ErrorAnswersOptions(datagram, code)) {
            failureOrigin_ = FailureOrigin::ServerError;
            HandleFatalError(code, std::move(text));
        }
        return;
    }
    Event_HandlePacket(datagram, kind);
}

void TFTP_Base::TurnAwayStranger(const Datagram& datagram, PacketKind kind)
{
    // An ERROR is never answered, so two parties cannot trade them for
    // ever; a block too large for the protocol is nobody's answer.
    if (kind == PacketKind::Error || kind == PacketKind::OversizedData) {
        return;
    }
    // Every other stranger packet gets ERROR ErrorUnknownTransferID at its own address and port.
    SendErrorPacket(ErrorUnknownTransferID, datagram.Address, datagram.Port);
}

void TFTP_Base::PeerUnreachable(const std::string& address, int port)
{
    // A report counts only while the transfer runs and only when it names the peer at its current
    // port. It is counted and recorded here, never treated as fatal.
    if (TransferStage::HasEnded(GetStage()) ||
        peer_.Check(Datagram{address, port, {}}) != TFTP_PeerFilter::Verdict::Peer || port != peer_.Port()) {
        return;  // about a datagram of ours to someone else, or long ago
    }
    ++unreachableAnswers_;
    Note(TransferRecord::Entry(TransferRecord::Event::Unreachable).Peer(address, port));
}

void TFTP_Base::SocketFailed(int code)
{
    if (TransferStage::HasEnded(GetStage())) {
        return;
    }
    // Code 5, for example, gives "An error of type 5 occurred".
    HandleFatalError(code, "An error of type " + std::to_string(code) + " occurred");
}

void TFTP_Base::Retry()
{
    // The request with options went unanswered twice: some servers drop
    // what they do not understand, so the plain one goes now, in the record
    // as the request it is.
    const bool goPlain = phase_ == TransferPhase::AskingOptions && RepeatsSinceProgress() >= 1;
    // A repeat that becomes the plain request is not recorded as a repeat, since SendRequest
    // records it as a request.
    if (!TakeRepeat(!goPlain)) {
        return;
    }
    if (goPlain) {
        SendPlainRequest(TransferPhase::PlainAfterSilence);
    } else {
        RepeatUnacknowledged();
    }
    // The timer is armed directly rather than through RestartTimer, so retransmission_.Progress is
    // not called and the repeat limit keeps counting.
    ArmTimer(RetransmitPeriodMs());
}

void TFTP_Base::NoteRepeat()
{
    // Before the transfer port is known, 0 is recorded as the block.
    const std::int64_t block = peer_.PortKnown() ? lastBlock_ : 0;
    Note(TransferRecord::Entry(TransferRecord::Event::Repeated).Values(RepeatsSinceProgress(), block));
}

void TFTP_Base::SendErrorPacket(int code, const std::string& address, int port)
{
    Send(Datagram{address, port, MakeErrorPacketString(code)});
    Note(
        TransferRecord::Entry(TransferRecord::Event::ErrorSent).Values(code).Peer(address, port).Text(ErrorText(code)));
}

void TFTP_Base::FailAndTellServer(int code, std::string text)
{
    // Code 0 means "see the message", so it carries ours, as does a code
    // without a standard text; the others carry their standard text.
    const bool ownText = code == ErrorNotDefined || ErrorText(code).empty();
    // The record takes its text from the packet as sent, so it matches what the peer reads.
    const std::string packet = ownText ? MakeErrorPacketString(code, text) : MakeErrorPacketString(code);
    Send(Datagram{peer_.Address(), peer_.Port(), packet});
    Note(TransferRecord::Entry(TransferRecord::Event::ErrorSent)
             .Values(code)
             .Peer(peer_.Address(), peer_.Port())
             .Text(GetErrorMessage(packet)));
    HandleFatalError(code, std::move(text));
}

void TFTP_Base::FailOnLocalFile(std::string text, int systemError)
{
    // The origin is set before HandleFatalError, which sets Exchange only when no origin is set
    // yet.
    failureOrigin_ = FailureOrigin::LocalFile;
    localErrorCode_ = systemError;
    HandleFatalError(ErrorNotDefined, std::move(text));
}

void TFTP_Base::FailOnLocalFileTellingPeer(std::string text, int systemError)
{
    // The server is told only once its transfer port is known; before that the failure stays
    // local.
    if (peer_.PortKnown()) {
        FailOnLocalFileAndTellServer(ErrorCodeFor(systemError), std::move(text), systemError);
    } else {
        FailOnLocalFile(std::move(text), systemError);
    }
}

int TFTP_Base::ErrorCodeFor(int systemError)
{
    // ENOSPC, for example, becomes ErrorDiskFull; any errno not listed becomes ErrorNotDefined.
    switch (systemError) {
    case ENOENT:
        return ErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrorAccessViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ErrorDiskFull;
    case EEXIST:
        return ErrorFileExists;
    default:
        return ErrorNotDefined;
    }
}

void TFTP_Base::UseLink(std::shared_ptr<TFTP_Link> link)
{
    // With no own socket, BeginServing takes the link's local port instead of binding.
    ownSocket_.reset();
    link_ = std::move(link);
}

bool TFTP_Base::BeginServing(const TFTP_Request& request, const std::string& peerAddress, int peerPort,
                             FolderItemPtr file)
{
    if (phase_ != TransferPhase::New) {
        return false;  // one transfer per object
    }
    record_.Begin(NowMs());
    Note(TransferRecord::Entry(TransferRecord::Event::RequestReceived)
             .Values(request.Opcode(), request.OptionFields().empty() ? 0 : 1)
             .Peer(peerAddress, peerPort)
             .Text(request.FileName()));
    // For a served transfer the requesting address and port are the peer from the start.
    peer_.KnowPeer(peerAddress, peerPort);
    lastData_.Address = peerAddress;  // every answer goes there
    lastData_.Port = peerPort;
    myFile_ = std::move(file);
    remoteName_ = request.FileName();
    modeString_ = request.IsTextMode() ? NetasciiMode : OctetMode;
    // Unlike ContinueStart, this keeps existing digests and does not reset digestedBytes_.
    if (digestsWanted_ && !digests_) {
        digests_ = std::make_shared<SharedDigests>();
    }
    if (ownSocket_) {
        if (!BindSocket()) {
            return false;
        }
    } else {
        // Without an own socket, the shared link's local port is used, or 0 when there is no link.
        myPort_ = link_ ? link_->LocalPort() : 0;
    }
    assert(!weak_from_this().expired() && "hold transfer objects in a std::shared_ptr");
    myTimer_ = std::make_unique<TFTP_Timeout>(weak_from_this());
    // This starts the clock for the repeat limit before the first packet goes out.
    retransmission_.Progress(NowMs());
    return true;
}

std::string TFTP_Base::GrantOptions(const TFTP_Request& request, const TFTP_Options::ServerAllows& allows,
                                    std::optional<std::int64_t> sizeToRead)
{
    const TFTP_Options::Offer offer = TFTP_Options::Grant(request.OptionFields(), allows, sizeToRead);
    // With no granted fields no OACK goes, and the transfer keeps the sizes it had.
    if (offer.fields.empty()) {
        return {};
    }
    blockSize_ = offer.granted.blockSize;
    windowSize_ = offer.granted.windowSize;
    transferSize_ = offer.granted.transferSize;
    optionsInEffect_ = true;
    retransmission_.BecomeAdaptive();
    Note(TransferRecord::Entry(TransferRecord::Event::OptionsGranted).Values(blockSize_, windowSize_));
    return offer.fields;
}

void TFTP_Base::OfferOptions(const std::string& fields)
{
    EnterPhase(TransferPhase::OfferingOptions);
    requestSentAtUs_ = NowUs();
    // The OACK goes through SendToServer, so lastData_ holds it and Retry repeats it until it is
    // answered.
    SendToServer(std::string{'\0', static_cast<char>(OpOptionAck)} + fields);
    ArmTimer(RetransmitPeriodMs());
}

void TFTP_Base::NoteAnswerToOffer()
{
    // As with the request, only an answer to the first, unrepeated OACK yields a round-trip
    // sample.
    if (phase_ == TransferPhase::OfferingOptions && RepeatsSinceProgress() == 0) {
        NoteRoundTrip(requestSentAtUs_);
    }
}

void TFTP_Base::FailOnLocalFileAndTellServer(int code, std::string text, int systemError)
{
    failureOrigin_ = FailureOrigin::LocalFile;
    localErrorCode_ = systemError;
    FailAndTellServer(code, std::move(text));
}

void TFTP_Base::HandleFatalError(int code, std::string text)
{
    terminationErrorString_ = std::move(text);
    terminationErrorCode_ = code;
    // The first origin set wins: ServerError, LocalFile or StoppedByUser set before this call
    // stays.
    if (failureOrigin_ == FailureOrigin::None) {
        failureOrigin_ = FailureOrigin::Exchange;
    }
    ShutDown(true);
}

void TFTP_Base::ShutDown(bool failed)
{
    // The timer is switched off first, so no Retry fires on a transfer that is ending.
    if (myTimer_) {
        myTimer_->SetMode(Timer::ModeOff);
    }
    if (fileStream_) {
        fileStream_->Close();
        fileStream_.reset();
    }
    // A dataDoneMs_ already set by NoteDataDone is kept.
    if (!failed && !dataDoneMs_) {
        dataDoneMs_ = NowMs() - record_.OriginMs();  // a send's last ACK
    }
    EnterPhase(failed ? TransferPhase::Failed : TransferPhase::Succeeded);
    // A receiver told 1000 bytes that got 998 still succeeds, but is flagged and recorded.
    if (!failed && IsReceiving() && transferSize_ && *transferSize_ != bytesMoved_) {
        sizeDiffersFromTold_ = true;
        Note(TransferRecord::Entry(TransferRecord::Event::SizeDiffers).Values(*transferSize_, bytesMoved_));
    }
    if (digests_ && !failed) {
        digestsDone_ = digests_->Finish(digestedBytes_);
    } else if (failed) {
        digests_.reset();  // a failed transfer shows none; alone, its hashing stops
    }
    Note(TransferRecord::Entry(TransferRecord::Event::Ended)
             .Values(failed ? 0 : 1, bytesMoved_)
             .Text(failed ? terminationErrorString_ : std::string()));
    Close();
}

void TFTP_Base::Abort()
{
    // Abort tells the peer nothing; its origin becomes Exchange unless one is already set.
    if (!TransferStage::HasEnded(GetStage())) {
        HandleFatalError(0, "Aborted");
    }
}

void TFTP_Base::Stop()
{
    if (TransferStage::HasEnded(GetStage())) {
        return;
    }
    failureOrigin_ = FailureOrigin::StoppedByUser;
    // The peer is told only once its transfer port is known.
    if (peer_.PortKnown()) {
        const std::string packet = MakeErrorPacketString(ErrorNotDefined, StoppedText);
        Send(Datagram{peer_.Address(), peer_.Port(), packet});
        Note(TransferRecord::Entry(TransferRecord::Event::ErrorSent)
                 .Values(ErrorNotDefined)
                 .Peer(peer_.Address(), peer_.Port())
                 .Text(StoppedText));
    }
    HandleFatalError(0, "Aborted");
}

void TFTP_Base::NoteDataDone()
{
    // The block recorded is lastBlock_ - 1, the one before the block lastBlock_ now awaits.
    Note(TransferRecord::Entry(TransferRecord::Event::LastBlock).Values(lastBlock_ - 1, bytesMoved_));
    dataDoneMs_ = NowMs() - record_.OriginMs();
}

void TFTP_Base::Teardown()
{
    // A lookup still under way finds nothing to continue when it answers.
    pendingStart_.reset();
    if (myTimer_) {
        // The timer is torn down before it is released. Unlike ShutDown, this changes no phase or
        // record.
        myTimer_->TearDown();
        myTimer_.reset();
    }
    Close();
}

}  // namespace ostrel
