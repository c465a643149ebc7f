#include "window/TransferPresenter.h"

#include "engine/ServerAddress.h"
#include "engine/TFTP_Base.h"
#include "platform/gui/ScreenText.h"
#include "report/ServerText.h"
#include "report/TransferReport.h"
#include "report/TransferStatus.h"
#include "window/TFTP_Wnd_Texts.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace ostrel {

namespace {

using State = TransferWindowState;
using Texts = TFTP_Wnd_Texts;

static_assert(State::ModeText == TFTP_Base::TextMode, "the window's mode numbers are the engine's");

// What the last Start ran with; before any, what the window is set up for.
const State::SetUp& Ran(const State& state)
{
    return state.ranAs ? *state.ranAs : state.setUp;
}

bool HasEnded(const State& state)
{
    return state.status == State::StatusSucceeded || state.status == State::StatusFailed;
}

}  // namespace

TransferView TransferPresenter::Present(const TransferWindowState& state, const TransferSnapshot* transfer,
                                        const TransferMeter& meter)
{
    TransferView view;
    switch (state.status) {
    case State::StatusIdle:
    case State::StatusFailed:
        PresentSetUp(state, view);
        break;
    case State::StatusRunning:
        view.dimmed = true;
        view.start = {Texts::StopCaption(), Texts::StopHelp(), true, true};
        if (transfer)
            PresentRunning(state, *transfer, meter, view);
        break;
    case State::StatusSucceeded:
        // The set-up is kept as it ran; Start closes the window.
        view.dimmed = true;
        view.start = {Texts::CloseCaption(), Texts::CloseHelp(), true, true};
        break;
    }
    if (HasEnded(state))
        PresentEnded(state, transfer, view);
    if (!view.bar.visible) {
        // Hidden, ready for what a send's file holds.
        const bool send = state.setUp.direction == State::DirectionSend;
        view.bar = BarOf(send ? BlocksFor(state.fileBytes, TFTP_Base::DataBlockSize) : 0, 0);
    }
    PresentButtons(state, transfer, view);
    // Only a local file gives a name to link back to: with none, the reset
    // would wipe a typed name.
    view.remoteResetEnabled = !view.dimmed && !state.remoteFollowsLocal && !state.setUp.localPath.isEmpty();
    view.dropperHelp = Texts::DropperHelp(state.setUp.direction);
    // Beside Start while it can be pressed, so that an accidental Ctrl+T
    // does not go unnoticed before a transfer.
    view.modeShown = state.setUp.mode == State::ModeText && !view.dimmed;
    view.hint.text = HintText(state);
    view.title = Title(state, transfer);
    return view;
}

void TransferPresenter::PresentSetUp(const TransferWindowState& state, TransferView& view)
{
    const bool ready = CanStart(state);
    const QString help = Texts::StartHelp();
    view.start = {Texts::StartCaption(), ready ? help : help + Texts::ParagraphBreak() + Texts::StartDisabledReason(),
                  ready, true};
    view.hint.visible = state.status == State::StatusIdle;
}

void TransferPresenter::PresentRunning(const TransferWindowState& state, const TransferSnapshot& transfer,
                                       const TransferMeter& meter, TransferView& view)
{
    view.bar = RunningBar(state, transfer);
    view.progress = {ProgressText(state, transfer), true};
    view.meter = {MeterText(transfer, meter), true};
}

void TransferPresenter::PresentEnded(const TransferWindowState& state, const TransferSnapshot* transfer,
                                     TransferView& view)
{
    view.outcome.visible = true;
    view.meter.visible = true;
    if (!transfer)
        return;
    view.outcome.text = OutcomeText(state, *transfer);
    view.meter.text = TransferReport::OutcomeDetails(*transfer);
    view.outcomeHelp = OutcomeHelp(state, *transfer);
}

void TransferPresenter::PresentButtons(const TransferWindowState& state, const TransferSnapshot* transfer,
                                       TransferView& view)
{
    const bool succeeded = state.status == State::StatusSucceeded;
    const bool failed = state.status == State::StatusFailed;
    const bool again = CanRunAgain(state);
    // Dimmed with the rest after a success, they stay usable: the transfer
    // is over.
    view.details = {Texts::DetailsCaption(), Texts::DetailsHelp(), true, succeeded || (failed && transfer)};
    view.runAgain = {Texts::RunAgainCaption(), Texts::RunAgainHelp(), again, succeeded};
    // Return never closes a window: after a success it runs the transfer
    // again, or opens its record; after a failure the record, until the
    // set-up changes.
    if (succeeded)
        view.byDefault = again ? TransferView::Default::RunAgain : TransferView::Default::Details;
    else if (failed && transfer && AsItRan(state))
        view.byDefault = TransferView::Default::Details;
    else
        view.byDefault = TransferView::Default::Start;
    view.menu.runAgain = again;
    view.menu.details = transfer != nullptr;
    // The password sits where the options would go: none are sent with it.
    view.menu.faster = state.setUp.password.isEmpty();
}

// --- decisions ---

TransferPresenter::StartAction TransferPresenter::StartActionOf(const TransferWindowState& state)
{
    switch (state.status) {
    case State::StatusRunning:
        return StartAction::Stop;
    case State::StatusSucceeded:
        return StartAction::Close;
    default:
        return StartAction::Start;
    }
}

bool TransferPresenter::CanStart(const TransferWindowState& state)
{
    return MissingSteps(state).isEmpty();
}

bool TransferPresenter::CanRunAgain(const TransferWindowState& state)
{
    return HasEnded(state) && CanStart(state);
}

bool TransferPresenter::AsItRan(const TransferWindowState& state)
{
    return state.ranAs && *state.ranAs == state.setUp;
}

// --- the title ---

QString TransferPresenter::ShownFile(const TransferWindowState& state)
{
    return state.setUp.localPath.isEmpty() ? Texts::NoFile() : state.shownName;
}

QString TransferPresenter::TitleName(const TransferWindowState& state)
{
    return Texts::TitlePrefix(state.setUp.direction) + ShownFile(state);
}

QString TransferPresenter::NumberedTitleName(const TransferWindowState& state)
{
    const QString name = TitleName(state);
    return state.titleNumber <= 1 ? name : Texts::NumberedTitle().arg(name).arg(state.titleNumber);
}

QString TransferPresenter::Title(const TransferWindowState& state, const TransferSnapshot* transfer)
{
    const QString name = NumberedTitleName(state);
    // An ended transfer's mark stays while the window is set up as it ran:
    // set up anew, it stands for no transfer.
    switch (state.status) {
    case State::StatusRunning:
        if (const std::optional<int> percent = transfer ? PercentDone(*transfer) : std::nullopt)
            return Texts::RunningPercentTitle().arg(*percent).arg(name);
        return Texts::RunningTitle().arg(name);
    case State::StatusSucceeded:
        return AsItRan(state) ? Texts::SucceededTitle().arg(name) : name;
    case State::StatusFailed:
        return AsItRan(state) ? Texts::FailedTitle().arg(name) : name;
    default:
        return name;
    }
}

std::optional<int> TransferPresenter::PercentDone(const TransferSnapshot& transfer)
{
    if (!transfer.serverAnswered || !transfer.bytesExpected || *transfer.bytesExpected <= 0)
        return std::nullopt;
    constexpr std::int64_t whole = 100;
    return static_cast<int>(std::clamp<std::int64_t>(transfer.bytesMoved * whole / *transfer.bytesExpected, 0, whole));
}

// --- a running transfer ---

QString TransferPresenter::ProgressText(const TransferWindowState& state, const TransferSnapshot& transfer)
{
    const State::SetUp& ran = Ran(state);
    if (!transfer.serverAnswered)
        return TransferStatus::Waiting(transfer, ran.address);
    const QLocale locale;
    const QString counter =
        Texts::BlockCounter(ran.direction) + locale.toString(static_cast<qlonglong>(BlocksMoved(state, transfer)));
    if (const std::optional<std::int64_t> total = TotalBlocks(state, transfer))
        return counter + Texts::Of() + locale.toString(static_cast<qlonglong>(*total));
    return counter;
}

QString TransferPresenter::MeterText(const TransferSnapshot& transfer, const TransferMeter& meter)
{
    return TransferStatus::Meter(transfer, meter);
}

TransferView::Bar TransferPresenter::RunningBar(const TransferWindowState& state, const TransferSnapshot& transfer)
{
    TransferView::Bar bar;
    if (!transfer.serverAnswered)
        bar = BarOf(1, 0);  // empty: not the full or busy bar of a transfer under way
    else if (const std::optional<std::int64_t> total = TotalBlocks(state, transfer))
        bar = BarOf(*total, BlocksMoved(state, transfer));
    bar.visible = true;
    return bar;
}

TransferView::Bar TransferPresenter::BarOf(std::int64_t total, std::int64_t done)
{
    // The bar counts in int; a file of more blocks is shown in coarser steps.
    constexpr std::int64_t barLimit = std::numeric_limits<int>::max();
    const std::int64_t perStep = total > barLimit ? total / barLimit + 1 : 1;
    TransferView::Bar bar;
    bar.maximum = static_cast<int>(total / perStep);
    bar.value = static_cast<int>(std::clamp<std::int64_t>(done / perStep, 0, bar.maximum));
    return bar;
}

std::optional<std::int64_t> TransferPresenter::TotalBlocks(const TransferWindowState& state,
                                                           const TransferSnapshot& transfer)
{
    // Blocks count in the size the server granted; a receive knows its
    // total only when the server told the file's size.
    const int blockSize = transfer.blockSize > 0 ? transfer.blockSize : TFTP_Base::DataBlockSize;
    if (Ran(state).direction == State::DirectionSend)
        return BlocksFor(state.fileBytes, blockSize);
    if (transfer.transferSize && *transfer.transferSize >= 0)
        return BlocksFor(static_cast<std::uint64_t>(*transfer.transferSize), blockSize);
    return std::nullopt;
}

std::int64_t TransferPresenter::BlocksMoved(const TransferWindowState& state, const TransferSnapshot& transfer)
{
    // A receive's counter is the block it awaits next: one past those in.
    if (Ran(state).direction == State::DirectionReceive)
        return std::max<std::int64_t>(transfer.lastBlock - 1, 0);
    return transfer.lastBlock;
}

std::int64_t TransferPresenter::BlocksFor(std::uint64_t bytes, int blockSize)
{
    const auto size = static_cast<std::uint64_t>(blockSize);
    return static_cast<std::int64_t>(bytes / size + (bytes % size != 0 ? 1 : 0));
}

// --- the outcome ---

QString TransferPresenter::OutcomeText(const TransferWindowState& state, const TransferSnapshot& transfer)
{
    if (state.status == State::StatusSucceeded)
        return Texts::Succeeded();
    // The user's stop is no error: it says so without the prefix.
    const QString prefix = transfer.origin == FailureOrigin::StoppedByUser ? QString() : Texts::ErrorPrefix();
    return prefix + TransferReport::FailureReason(transfer, Ran(state).localName);
}

QString TransferPresenter::OutcomeHelp(const TransferWindowState& state, const TransferSnapshot& transfer)
{
    const State::SetUp& ran = Ran(state);
    // The outcome itself first: the help tag is read where the strip is not.
    QStringList paragraphs{OutcomeText(state, transfer)};
    if (!ran.localPath.isEmpty() && transfer.remoteName != ran.fileName) {
        paragraphs << Texts::RenamedOutcome(ran.direction, state.status == State::StatusSucceeded)
                          .arg(ran.localName, ServerText::ForDisplay(transfer.remoteName));
    }
    if (TransferTookPlace(transfer))
        paragraphs << NegotiationSummary(ran, transfer);
    if (!transfer.sha256.empty())
        paragraphs << Texts::Digests().arg(QString::fromStdString(transfer.sha256),
                                           QString::fromStdString(transfer.md5));
    return paragraphs.join(Texts::ParagraphBreak());
}

QString TransferPresenter::NegotiationSummary(const TransferWindowState::SetUp& ran, const TransferSnapshot& transfer)
{
    if (transfer.optionsInEffect)
        return Texts::Negotiated().arg(transfer.blockSize).arg(transfer.windowSize);
    if (ran.negotiate && !ran.password.isEmpty())
        return Texts::PlainWithPassword();
    return Texts::Plain();
}

bool TransferPresenter::TransferTookPlace(const TransferSnapshot& transfer)
{
    // Not when a local file or the address failed it before any request,
    // nor when the server never answered or refused the request at once.
    return transfer.serverAnswered &&
        (transfer.stage == TransferStage::Succeeded || transfer.optionsInEffect || transfer.bytesMoved > 0);
}

QString TransferPresenter::RecordOutcome(const TransferWindowState& state, const TransferSnapshot& transfer)
{
    if (HasEnded(state))
        return OutcomeText(state, transfer) + Texts::OutcomeAndFigures() + TransferReport::OutcomeDetails(transfer);
    return ProgressText(state, transfer);
}

QString TransferPresenter::NoticeBody(const TransferWindowState& state, const TransferView& view)
{
    QStringList lines;
    for (const QString& line : {NumberedTitleName(state), view.outcome.text, view.meter.text}) {
        if (!line.isEmpty())
            lines << ScreenText::OneLine(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString TransferPresenter::ProposedSaveName(const TransferWindowState& state)
{
    // A local file's name cannot hold the server's folders: what follows
    // the last separator a server's path may use.
    const QString remote = state.setUp.remote.trimmed();
    const auto separator = std::max(remote.lastIndexOf(QLatin1Char('/')), remote.lastIndexOf(QLatin1Char('\\')));
    if (QString last = remote.mid(separator + 1); !last.isEmpty())
        return last;
    return state.setUp.localPath.isEmpty() ? Texts::ReceiveNamePrompt() : state.setUp.localName;
}

TransferReport::Heading TransferPresenter::RecordHeading(const TransferWindowState& state,
                                                         const TransferSnapshot& transfer)
{
    const State::SetUp& ran = Ran(state);
    TransferReport::Heading heading;
    heading.send = ran.direction == State::DirectionSend;
    heading.localPath = ran.localPath;
    heading.mode = Texts::ModeName(ran.mode);
    heading.outcome = RecordOutcome(state, transfer);
    return heading;
}

QString TransferPresenter::RecordTitle(const TransferWindowState& state)
{
    return Texts::DetailsTitle().arg(Ran(state).localName);
}

// --- the idle strip ---

QString TransferPresenter::HintText(const TransferWindowState& state)
{
    if (QStringList steps = MissingSteps(state); !steps.isEmpty())
        return (steps << Texts::ThenStart()).join(QLatin1Char(' '));
    const State::SetUp& setUp = state.setUp;
    QString hint = Texts::StartHint(setUp.direction).arg(setUp.remote.trimmed(), setUp.address);
    if (setUp.negotiate && setUp.password.isEmpty())
        hint += QLatin1Char(' ') + Texts::FasterHint();
    return hint;
}

QStringList TransferPresenter::MissingSteps(const TransferWindowState& state)
{
    const State::SetUp& setUp = state.setUp;
    QStringList steps;
    if (const QString address = AddressProblem(setUp.address); !address.isEmpty())
        steps << address;
    // A receive's name on the server comes first: the save dialog proposes it.
    const bool send = setUp.direction == State::DirectionSend;
    const bool nameMissing = setUp.remote.trimmed().isEmpty();
    if (!send && nameMissing)
        steps << Texts::RemoteMissing(setUp.direction);
    if (setUp.localPath.isEmpty())
        steps << Texts::FileMissing(setUp.direction);
    else if (send && nameMissing)
        steps << Texts::RemoteMissing(setUp.direction);
    return steps;
}

QString TransferPresenter::AddressProblem(const QString& typed)
{
    if (typed.isEmpty())
        return Texts::AddressMissing();
    if (ServerAddress::Parse(typed.toStdString()))
        return {};
    const bool bracketed = typed.startsWith(QLatin1Char('['));
    const auto close = typed.indexOf(QLatin1Char(']'));
    if (bracketed && close < 0)
        return Texts::AddressBracket();
    const auto colon = bracketed ? close + 1 : typed.lastIndexOf(QLatin1Char(':'));
    if (colon == 0 || (bracketed && close == 1))
        return Texts::AddressHost();
    const QString port = typed.mid(colon + 1);
    if (port.isEmpty())
        return Texts::PortMissing();
    return Texts::BadPort().arg(ScreenText::OneLine(port));
}

}  // namespace ostrel
