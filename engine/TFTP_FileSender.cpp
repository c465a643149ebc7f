#include "engine/TFTP_FileSender.h"

#include "platform/Backend.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace ostrel {

namespace {
constexpr const char* OpenFailedText = "Couldn't open file";
constexpr const char* ReadFailedText = "Couldn't read file";
constexpr const char* ShrunkText = "The file became shorter while it was being sent";
}  // namespace

bool TFTP_FileSender::OpenFile()
{
    fileStream_ = openedFile_ ? std::move(openedFile_) : BinaryStream::Open(*myFile_, false);
    if (!fileStream_) {
        FailOnLocalFileTellingPeer(OpenFailedText, errno);  // the open's own error, nothing ran since
        return false;
    }
    // A FIFO, a device or a socket has no end that a transfer could reach
    // for certain, and a folder has no bytes: neither is sent.
    if (!fileStream_->IsRegularFile()) {
        FailOnLocalFileTellingPeer(NotRegularText);
        return false;
    }
    return true;
}

bool TFTP_FileSender::FillNextDataString()
{
    const auto blockSize = static_cast<std::size_t>(BlockSize());
    const std::int64_t block = blocks_.Acknowledged() + static_cast<std::int64_t>(blocks_.Held()) + 1;
    std::string packet = blocks_.TakeSpare();
    packet.reserve(HeaderSize + blockSize);
    packet += {'\0', static_cast<char>(OpData)};
    packet += MakeBlockString(block);
    // Bytes read for a larger block than the server granted come first.
    const std::size_t early = std::min(readAhead_.size(), blockSize);
    packet.append(readAhead_, 0, early);
    readAhead_.erase(0, early);
    if (early < blockSize) {
        bytesRead_ += static_cast<std::int64_t>(fileStream_->ReadAppending(packet, blockSize - early));
        if (fileStream_->Failed()) {
            FailReading(ReadFailedText);
            return false;
        }
    }
    const std::string_view bytes = std::string_view(packet).substr(HeaderSize);
    // A short block ends the transfer; before the size the file had at the
    // start, it would end it with a truncated file reported as a success.
    const bool last = bytes.size() < blockSize;
    if (last && bytesRead_ < fileStream_->SizeAtOpen()) {
        FailReading(ShrunkText);
        return false;
    }
    NoteFileBytes(bytes);
    blocks_.Add(std::move(packet), last);
    return true;
}

void TFTP_FileSender::FailReading(std::string text)
{
    const int systemError = fileStream_ ? fileStream_->LastErrorCode() : 0;
    if (GetStage() == TransferStage::New && !TransferPortKnown()) {
        FailOnLocalFile(std::move(text), systemError);  // the server has heard nothing yet
    } else {
        FailOnLocalFileAndTellServer(ErrorNotDefined, std::move(text), systemError);
    }
}

bool TFTP_FileSender::ReadAhead()
{
    readAhead_ = fileStream_->Read(DataBlockSize);
    bytesRead_ = static_cast<std::int64_t>(readAhead_.size());
    if (fileStream_->Failed()) {
        FailReading(ReadFailedText);
        return false;
    }
    return true;
}

void TFTP_FileSender::Event_HandlePacket(const Datagram& datagram, PacketKind kind)
{
    if (AwaitingAnswer()) {
        Event_HandleAnswer(datagram, kind);
    } else if (kind == PacketKind::Ack) {
        HandleAck(datagram);
    }
    // DATA, requests and repeated option answers mean nothing to a sender
    // whose blocks are moving.
}

void TFTP_FileSender::HandleAck(const Datagram& datagram)
{
    const auto news = blocks_.Acknowledge(GetBlockNumber(datagram.Data));
    if (pacer_.Active()) {
        TakePacedAck(news);
        return;
    }
    switch (news.kind) {
    case TFTP_BlockSender::AckNews::Kind::Progress:
        MakeProgress(news);
        break;
    case TFTP_BlockSender::AckNews::Kind::Repeat:
        // In lock-step a repeated ACK is never answered with the block: each
        // late packet would then double the traffic for the rest of the
        // transfer (the Sorcerer's Apprentice fault, RFC 1123 4.2.3.1); the
        // timer repeats what was lost.
        if (blocks_.WindowSize() > 1 && blocks_.Outstanding()) {
            SuspectLoss(false);
        }
        break;
    case TFTP_BlockSender::AckNews::Kind::Stale:
        break;  // older news, or a block never sent
    }
}

void TFTP_FileSender::BeginExchange()
{
    blocks_.SetWindowSize(WindowSize());
    RestartTimer();
    SendWindow();
}

void TFTP_FileSender::NoteAckTiming(const TFTP_BlockSender::AckNews& news)
{
    if (OptionsInEffect() && news.sentOnceAtUs && TimesRoundTrip(*news.sentOnceAtUs)) {
        NoteRoundTrip(*news.sentOnceAtUs);
    }
}

void TFTP_FileSender::MakeProgress(const TFTP_BlockSender::AckNews& news)
{
    NoteAckTiming(news);
    NoteBytesMoved(news.bytes);
    if (lossCheckFor_ != 0 && blocks_.Acknowledged() >= lossCheckFor_) {
        receiverAcksEarly_ = true;  // the block suspected arrived after all
    }
    lossCheckFor_ = 0;
    if (blocks_.FinalAcknowledged()) {
        ShutDown(false);
        return;
    }
    RestartTimer();
    // Blocks after the one acknowledged went before this ACK: the receiver
    // lost the next one (RFC 7440), or it is one that acknowledges blocks
    // before its window is full. Until it has shown that it is the second
    // kind, new blocks wait: after a loss the receiver drops every block
    // until the lost one comes again.
    const bool shortOfLastSent = blocks_.WindowSize() > 1 && blocks_.Outstanding();
    if (shortOfLastSent && LossShown()) {
        // The blocks out go again first, then new ones where they may:
        // each block once for this ACK.
        GoBack();
        if (receiverAcksEarly_ && !TransferStage::HasEnded(GetStage())) {
            SendWindow();
        }
        return;
    }
    if (!shortOfLastSent || receiverAcksEarly_) {
        SendWindow();
    }
    if (shortOfLastSent && !TransferStage::HasEnded(GetStage())) {
        SuspectLoss(true);
    }
}

bool TFTP_FileSender::TimesRoundTrip(std::int64_t sentAtUs) const
{
    // An ACK of every block sent came as soon as the receiver had them. One
    // that leaves blocks out may instead have waited for the receiver's
    // timer (it acknowledges what it has when the next block does not
    // come): taken as a round trip, that wait would stretch the period and
    // the loss evidence to seconds, and every later loss would wait for the
    // timer. Such an ACK counts only when it came sooner than any receiver
    // waits (this engine's shortest period; others wait a second or more),
    // or within the loss evidence on a slower path.
    const std::int64_t shortestWaitUs = std::int64_t{TFTP_RoundTrip::MinimumMs} * Backend::MicrosecondsPerMs;
    return !blocks_.Outstanding() || NowUs() - sentAtUs < std::max(LossEvidenceUs(), shortestWaitUs);
}

bool TFTP_FileSender::LossShown() const
{
    return NowUs() - blocks_.FirstOutstandingSentAtUs() >= LossEvidenceUs();
}

void TFTP_FileSender::SuspectLoss(bool checkLater)
{
    if (LossShown()) {
        GoBack();
        return;
    }
    const std::int64_t outUs = NowUs() - blocks_.FirstOutstandingSentAtUs();
    const std::int64_t evidenceUs = LossEvidenceUs();
    if (checkLater) {
        lossCheckFor_ = blocks_.Acknowledged() + 1;
        const std::int64_t waitUs = evidenceUs - outUs;
        ArmTimerWithinUs(std::max<std::int64_t>(waitUs, 0));
    }
}

void TFTP_FileSender::GoBack()
{
    lossCheckFor_ = 0;
    if (TFTP_WindowPacer::Paces(blocks_.WindowSize())) {
        StartPacing();
        return;
    }
    if (!TakeRepeat()) {
        return;
    }
    RepeatUnacknowledged();
    ArmTimer(RetransmitPeriodMs());
}

void TFTP_FileSender::StartPacing()
{
    pacer_.Start();
    Probe();
}

void TFTP_FileSender::Probe()
{
    if (!TakeRepeat()) {
        return;
    }
    blocks_.Rewind();
    lastSendingAtUs_ = NowUs();
    SendWindow(1);
    pacer_.Probed(blocks_.Acknowledged());
    ArmPace();
}

void TFTP_FileSender::ArmPace()
{
    pacer_.ArmedPace();
    ArmTimerUs(std::max(TFTP_WindowPacer::ShortestPaceUs, SmoothedRoundTripUs()));
}

void TFTP_FileSender::ArmWait(std::int64_t waitUs)
{
    pacer_.ArmedWait();
    const std::int64_t longestUs = std::int64_t{RetransmitPeriodMs()} * Backend::MicrosecondsPerMs;
    ArmTimerUs(std::clamp(waitUs, TFTP_WindowPacer::ShortestPaceUs, longestUs));
}

void TFTP_FileSender::Pace()
{
    // The first probe after progress goes at once; later ones wait for the
    // loss evidence, which backs off with each.
    const bool mayProbe = RepeatsSinceProgress() == 0 || LossShown();
    switch (pacer_.AtPace(mayProbe, blocks_.Outstanding(), blocks_.SendingNew())) {
    case TFTP_WindowPacer::Step::Probe:
        Probe();
        return;
    case TFTP_WindowPacer::Step::WaitForProof:
        ArmWait(LossEvidenceUs() - (NowUs() - blocks_.FirstOutstandingSentAtUs()));
        return;
    case TFTP_WindowPacer::Step::PollThenBurst:
        blocks_.SendEarlierAgain(NowUs());
        pacer_.Polled(blocks_.LastSent());
        break;
    case TFTP_WindowPacer::Step::Burst:
        break;
    }
    lastSendingAtUs_ = NowUs();
    SendWindow(TFTP_WindowPacer::Burst);
    if (TransferStage::HasEnded(GetStage())) {
        return;
    }
    if (blocks_.WindowOpen()) {
        ArmPace();
    } else {
        // The window is out: its ACK comes within a round trip of its last
        // block, unless a gap's ACK was lost, which a probe finds.
        ArmWait(LossEvidenceUs());
    }
}

void TFTP_FileSender::TakePacedAck(const TFTP_BlockSender::AckNews& news)
{
    if (news.kind == TFTP_BlockSender::AckNews::Kind::Progress) {
        // Only an ACK of a block of the last sending times it: one of an
        // earlier block may answer a later probe.
        if (news.sentOnceAtUs && *news.sentOnceAtUs >= lastSendingAtUs_) {
            NoteAckTiming(news);
        }
        NoteBytesMoved(news.bytes);
        NoteProgress();
        if (blocks_.FinalAcknowledged()) {
            ShutDown(false);
            return;
        }
    }
    switch (pacer_.AtAck(news.kind, blocks_.Acknowledged(), blocks_.Outstanding(), blocks_.WindowSize())) {
    case TFTP_WindowPacer::Reply::Nothing:
        break;
    case TFTP_WindowPacer::Reply::PaceNow:
        Pace();
        break;
    case TFTP_WindowPacer::Reply::Leave:
        RestartTimer();
        SendWindow();
        break;
    }
}

void TFTP_FileSender::Retry()
{
    if (pacer_.Active()) {
        if (pacer_.PaceArmed()) {
            Pace();
        } else {
            Probe();  // no answer in time
        }
        return;
    }
    const bool lossConfirmed = lossCheckFor_ != 0 && lossCheckFor_ == blocks_.Acknowledged() + 1;
    lossCheckFor_ = 0;
    if (lossConfirmed) {
        GoBack();  // nothing has moved past the block since the ACK that left it out
        return;
    }
    TFTP_Base::Retry();
}

void TFTP_FileSender::SendWindow(int most)
{
    const auto windowSize = static_cast<std::size_t>(blocks_.WindowSize());
    if (!PrepareBlocks(windowSize)) {
        return;
    }
    blocks_.SendNew(NowUs(), most);
    lastBlock_ = blocks_.LastSent();
    if (blocks_.FinalSent()) {
        EnterPhase(TransferPhase::FinalBlock);
        return;
    }
    PrepareBlocks(2 * windowSize);  // a read failure has ended the transfer
}

bool TFTP_FileSender::PrepareBlocks(std::size_t count)
{
    while (blocks_.Held() < count && !blocks_.FinalPrepared()) {
        if (!FillNextDataString()) {
            return false;
        }
    }
    return true;
}

void TFTP_FileSender::RepeatUnacknowledged()
{
    if (AwaitingAnswer()) {
        TFTP_Base::RepeatUnacknowledged();  // the request, or the option answer
        return;
    }
    blocks_.SendAgain(NowUs());
}

}  // namespace ostrel
