#pragma once
// What the transfer window shows, computed from its state and its
// transfer's snapshot, with no widget at hand: captions, texts, help tags,
// what is enabled, dimmed and visible, the bar's range and value and the
// title, as one TransferView. Also what the window's decisions rest on
// (what Start does, whether it or Run Again can be pressed). Functions of
// their arguments; they hold nothing.

#include "engine/TransferSnapshot.h"
#include "report/TransferMeter.h"
#include "report/TransferReport.h"
#include "window/TransferView.h"
#include "window/TransferWindowState.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace ostrel {

class TransferPresenter {
public:
    // What pressing Start does in the state the window is in.
    enum class StartAction { Start, Stop, Close };

    // `transfer` is the window's transfer, null while it has none;
    // `meter` holds the running transfer's samples.
    static TransferView Present(const TransferWindowState& state, const TransferSnapshot* transfer,
                                const TransferMeter& meter);

    static StartAction StartActionOf(const TransferWindowState& state);
    // Whether the set-up is complete: nothing is missing before Start.
    static bool CanStart(const TransferWindowState& state);
    // Whether the ended transfer can run again as it was set up.
    static bool CanRunAgain(const TransferWindowState& state);
    // Whether the window is still set up as its last transfer ran.
    static bool AsItRan(const TransferWindowState& state);

    // The window's name without its state: the direction and the local
    // file ("TFTP Send: fw.bin"), and with its number where an earlier
    // window has the same name.
    static QString TitleName(const TransferWindowState& state);
    static QString NumberedTitleName(const TransferWindowState& state);
    // The local file as its label shows it, or that there is none.
    static QString ShownFile(const TransferWindowState& state);

    // The line the record's heading gives as the outcome: how it ended
    // and its figures, or where a transfer that has not ended stands.
    static QString RecordOutcome(const TransferWindowState& state, const TransferSnapshot& transfer);
    // The record's heading (but its start) and title: of the transfer as it
    // ran, whatever the window is set up for since.
    static TransferReport::Heading RecordHeading(const TransferWindowState& state, const TransferSnapshot& transfer);
    static QString RecordTitle(const TransferWindowState& state);

    // The desktop notice's lines about the ended transfer `view` shows: the
    // window's name, the outcome and its figures.
    static QString NoticeBody(const TransferWindowState& state, const TransferView& view);

    // What the save dialog proposes for a receive: the last part of the
    // name on the server, else the local file's name, else a prompt.
    static QString ProposedSaveName(const TransferWindowState& state);

    // Blocks of `blockSize` bytes in `bytes`, the last one short or empty.
    static std::int64_t BlocksFor(std::uint64_t bytes, int blockSize);

private:
    static void PresentSetUp(const TransferWindowState& state, TransferView& view);
    static void PresentRunning(const TransferWindowState& state, const TransferSnapshot& transfer,
                               const TransferMeter& meter, TransferView& view);
    static void PresentEnded(const TransferWindowState& state, const TransferSnapshot* transfer, TransferView& view);
    static void PresentButtons(const TransferWindowState& state, const TransferSnapshot* transfer, TransferView& view);
    static QString Title(const TransferWindowState& state, const TransferSnapshot* transfer);

    // The block counter, or what the transfer waits for before the server
    // answers.
    static QString ProgressText(const TransferWindowState& state, const TransferSnapshot& transfer);
    static QString MeterText(const TransferSnapshot& transfer, const TransferMeter& meter);
    // The bar of a running transfer: empty until blocks move, busy while
    // the size is unknown, else its blocks in steps an int holds.
    static TransferView::Bar RunningBar(const TransferWindowState& state, const TransferSnapshot& transfer);
    static TransferView::Bar BarOf(std::int64_t total, std::int64_t done);
    static std::optional<std::int64_t> TotalBlocks(const TransferWindowState& state, const TransferSnapshot& transfer);
    // Blocks sent, or received, by the transfer.
    static std::int64_t BlocksMoved(const TransferWindowState& state, const TransferSnapshot& transfer);
    static std::optional<int> PercentDone(const TransferSnapshot& transfer);

    // "Transfer completed successfully", or "Error: " and the reason.
    static QString OutcomeText(const TransferWindowState& state, const TransferSnapshot& transfer);
    // The outcome's help tag: the outcome, the names where they differ,
    // then the options, then the digests after a success.
    static QString OutcomeHelp(const TransferWindowState& state, const TransferSnapshot& transfer);
    static QString NegotiationSummary(const TransferWindowState::SetUp& ran, const TransferSnapshot& transfer);
    // Whether blocks moved or options were agreed: what the help tag may
    // describe.
    static bool TransferTookPlace(const TransferSnapshot& transfer);

    // The idle strip's hint: what Start will do, or what is still missing.
    static QString HintText(const TransferWindowState& state);
    // The steps missing before Start can be pressed, as sentences; none
    // when it can.
    static QStringList MissingSteps(const TransferWindowState& state);
    // Why the typed address cannot be used (empty, a bad port), or empty.
    static QString AddressProblem(const QString& typed);
};

}  // namespace ostrel
