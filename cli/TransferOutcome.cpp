#include "cli/TransferOutcome.h"

#include "cli/TransferJob.h"
#include "report/ServerText.h"
#include "report/TransferReport.h"

#include <algorithm>
#include <cerrno>

namespace ostrel {

namespace {

constexpr const char* SucceededText = "Transfer completed successfully";
constexpr const char* ErrorPrefix = "Error: ";
constexpr const char* NotStartedText = "Interrupted before it started";

// Socket errors that mean the server's host or port cannot be reached.
constexpr int UnreachableErrors[] = {ECONNREFUSED, EHOSTUNREACH, ENETUNREACH, EHOSTDOWN};

bool RequestWentOut(const TransferSnapshot& shot)
{
    const auto entries = shot.record.Entries();
    return std::any_of(entries.begin(), entries.end(), [](const TransferRecord::Entry& entry) {
        return entry.event == TransferRecord::Event::RequestSent;
    });
}

}  // namespace

int TransferOutcome::ExchangeFailureCode(const TransferJob& job)
{
    const TransferSnapshot shot = *job.Snapshot(true);
    // The engine tells a failure's origin but not, within the exchange, its
    // kind: the record and the counters do. A name that did not resolve
    // sent no request (a socket that could not be bound neither, with the
    // system's error); a transfer that gave up was repeating when it ended.
    const int code = shot.errorCode;
    if (!RequestWentOut(shot))
        return code == 0 ? NoAnswer : ProtocolFailure;
    if (code == 0 && shot.repeatsSinceProgress > 0)
        return NoAnswer;
    if (std::find(std::begin(UnreachableErrors), std::end(UnreachableErrors), code) != std::end(UnreachableErrors))
        return NoAnswer;
    return ProtocolFailure;
}

TransferOutcome TransferOutcome::Of(const TransferJob& job)
{
    TransferOutcome outcome;
    const std::optional<TransferSnapshot> taken = job.Snapshot(true);
    if (!taken) {
        outcome.exitCode = Interrupted;
        outcome.side = InterruptedSide;
        outcome.reason = NotStartedText;
        outcome.verdict = ErrorPrefix + outcome.reason;
        return outcome;
    }
    const TransferSnapshot& shot = *taken;
    outcome.details = TransferReport::OutcomeDetails(shot).toStdString();
    if (shot.stage == TransferStage::Succeeded) {
        outcome.verdict = SucceededText;
        return outcome;
    }
    // A path is the user's, but may hold anything a file name can.
    const QString localName = ServerText::ForDisplay(job.Spec().localPath);
    outcome.reason = TransferReport::FailureReason(shot, localName).toStdString();
    outcome.verdict = ErrorPrefix + outcome.reason;
    if (job.Interrupted()) {
        outcome.verdict = outcome.reason;  // "Stopped": the user's, no error
        outcome.exitCode = Interrupted;
        outcome.side = InterruptedSide;
        return outcome;
    }
    switch (shot.origin) {
    case FailureOrigin::ServerError:
        outcome.exitCode = ServerRefused;
        outcome.side = ServerSide;
        outcome.serverErrorCode = shot.errorCode;
        break;
    case FailureOrigin::LocalFile:
        outcome.exitCode = LocalFileProblem;
        outcome.side = LocalSide;
        break;
    default:
        outcome.exitCode = ExchangeFailureCode(job);
        outcome.side = outcome.exitCode == NoAnswer ? NetworkSide : ProtocolSide;
        break;
    }
    return outcome;
}

}  // namespace ostrel
