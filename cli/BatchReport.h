#pragma once
// What a command line prints while its transfers run and when they end,
// and where: the progress lines on a terminal (standard error), the record
// with --verbose, one outcome line per transfer (a success on standard
// output, a failure on standard error; with --json both on standard error,
// as standard output then carries one JSON object per transfer), and the
// summary after several transfers. --quiet leaves only the failures.

#include "cli/Console.h"
#include "cli/Invocation.h"
#include "cli/ProgressBoard.h"
#include "cli/ProgressPoll.h"
#include "cli/RecordFollower.h"
#include "cli/SummaryTable.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

class TransferJob;
class TransferOutcome;

class BatchReport {
public:
    BatchReport(Console& console, Invocation::Verbosity verbosity, bool json);

    // On each poll: the running transfers' progress, and their new record
    // entries with --verbose.
    void Poll(const std::vector<const TransferJob*>& running, std::int64_t nowMs);
    // A transfer has ended.
    void Finished(const TransferJob& job, const TransferOutcome& outcome);
    // Every transfer has ended.
    void End();
    // A line of the program's own, on standard error.
    void Note(const std::string& line);

private:
    bool Quiet() const { return verbosity_ == Invocation::Verbosity::Quiet; }
    bool Verbose() const { return verbosity_ == Invocation::Verbosity::Verbose; }
    std::ostream& Narrative() const { return json_ ? console_.err : console_.out; }
    void Write(std::ostream& stream, const std::string& text);
    void FollowRecord(const TransferJob& job);
    static std::string Label(const TransferJob& job);
    static std::string OutcomeLine(const TransferJob& job, const TransferOutcome& outcome);

    Console& console_;
    Invocation::Verbosity verbosity_;
    bool json_;
    std::optional<ProgressBoard> board_;
    std::map<const TransferJob*, ProgressPoll> polls_;
    std::map<const TransferJob*, RecordFollower> followers_;
    SummaryTable summary_;
    std::size_t finished_ = 0;
};

}  // namespace ostrel
