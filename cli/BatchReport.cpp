/*
 * Turns a batch's polls and endings into output. Poll samples each running job into a progress
 * line for the board and, with --verbose, prints the job's new record entries. Finished drops the
 * job's per-job state, adds it to the summary, and writes its outcome line and its JSON object.
 * End clears the board and prints the summary. Every write goes through Write, so a live board
 * stays below the text.
 */
#include "cli/BatchReport.h"

#include "cli/JsonLine.h"
#include "cli/TransferJob.h"
#include "cli/TransferOutcome.h"
#include "report/ServerText.h"
#include "report/TransferMeter.h"

#include <ostream>

namespace ostrel {

namespace {

// Converts raw bytes to their display form through ServerText::ForDisplay, then back to a
// std::string for the streams.
std::string Shown(const std::string& bytes)
{
    return ServerText::ForDisplay(bytes).toStdString();
}

std::string Quoted(const std::string& bytes)
{
    // Appended piece by piece: GCC 12 takes "'" + text + "'" for an
    // overlapping copy (-Wrestrict).
    std::string quoted(1, '\'');
    quoted += Shown(bytes);
    quoted += '\'';
    return quoted;
}

}  // namespace

// The board exists only when standard error is a terminal and output is not quiet. Every later `if
// (board_)` follows this choice, so without a board no progress is drawn and text goes straight to
// its stream.
BatchReport::BatchReport(Console& console, Invocation::Verbosity verbosity, bool json)
    : console_(console)
    , verbosity_(verbosity)
    , json_(json)
{
    if (console.errIsTerminal && !Quiet())
        board_.emplace(console.err, console.width);
}

// The lines are rebuilt each poll, one per running job in the order given. polls_[job] creates a
// ProgressPoll the first time a job appears and keeps its samples across polls.
void BatchReport::Poll(const std::vector<const TransferJob*>& running, std::int64_t nowMs)
{
    std::vector<std::string> lines;
    for (const TransferJob* job : running) {
        if (Verbose())
            FollowRecord(*job);
        if (board_) {
            ProgressPoll& poll = polls_[job];
            poll.Sample(*job, nowMs);
            lines.push_back(Label(*job) + ": " + poll.Status().toStdString());
        }
    }
    if (board_)
        board_->Show(std::move(lines));
}

void BatchReport::Finished(const TransferJob& job, const TransferOutcome& outcome)
{
    // The count comes first, so End can tell one transfer from several.
    ++finished_;
    // The record is followed once more before the follower is erased, so entries logged after the
    // last poll still print.
    if (Verbose())
        FollowRecord(job);
    // Both maps are keyed by the job's address, so erasing keeps a later job at the same address
    // from inheriting stale state.
    polls_.erase(&job);
    followers_.erase(&job);
    summary_.Add(job, outcome);
    // A failure reaches standard error even with --quiet, while a success goes to Narrative only
    // when not quiet.
    if (!outcome.Succeeded())
        Write(console_.err, OutcomeLine(job, outcome));
    else if (!Quiet())
        Write(Narrative(), OutcomeLine(job, outcome));
    if (json_)
        Write(console_.out, JsonLine::For(job, outcome) + '\n');
}

void BatchReport::End()
{
    if (board_)
        board_->Clear();
    // With a single transfer its outcome line already says everything, so no summary is printed.
    if (finished_ > 1 && !Quiet())
        Narrative() << summary_.Text() << std::flush;
}

void BatchReport::Note(const std::string& line)
{
    Write(console_.err, line + '\n');
}

void BatchReport::Write(std::ostream& stream, const std::string& text)
{
    if (board_)
        board_->Above(stream, text);
    else
        stream << text << std::flush;
}

void BatchReport::FollowRecord(const TransferJob& job)
{
    // With no snapshot there is nothing to follow yet. The follower returns only entries it has
    // not returned before.
    const std::optional<TransferSnapshot> shot = job.Snapshot(true);
    if (!shot)
        return;
    std::string text;
    for (const std::string& line : followers_[&job].TakeNew(shot->record))
        text += Label(job) + ": " + line + '\n';
    if (!text.empty())
        Write(console_.err, text);
}

std::string BatchReport::Label(const TransferJob& job)
{
    return Shown(job.Spec().host);
}

std::string BatchReport::OutcomeLine(const TransferJob& job, const TransferOutcome& outcome)
{
    const TransferSpec& spec = job.Spec();
    const std::optional<TransferSnapshot> shot = job.Snapshot();
    // The snapshot's remote name is preferred when there is a snapshot, otherwise the name from
    // the spec is shown.
    const std::string remote = shot ? shot->remoteName : spec.remoteName;
    const std::string what = spec.send ? "send " + Shown(spec.localPath) + " as " + Quoted(remote)
                                       : "receive " + Quoted(remote) + " into " + Shown(spec.localPath);
    std::string line = Label(job) + ": " + what + ": " + outcome.verdict;
    if (!outcome.details.empty())
        line += TransferMeter::Separator + outcome.details;
    return line + '\n';
}

}  // namespace ostrel
