/*
 * Builds one compact JSON object per finished transfer from the job's spec, its snapshot and the
 * outcome. Server and path text passes through ServerText::ForDisplay first. Every line carries
 * the same keys: those that only a snapshot can give become null, or zero for bytes and seconds,
 * when the job has none.
 */
#include "cli/JsonLine.h"

#include "cli/Invocation.h"
#include "cli/TransferJob.h"
#include "cli/TransferOutcome.h"
#include "report/ServerText.h"
#include "report/TransferReport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace ostrel {

namespace {

constexpr double MsPerSecond = 1000.0;

QJsonValue Text(const std::string& bytes)
{
    return ServerText::ForDisplay(bytes);
}

QJsonValue TextOrNull(const std::string& bytes)
{
    // An empty string becomes JSON null rather than "", so an absent digest, name or address reads
    // as missing.
    return bytes.empty() ? QJsonValue() : Text(bytes);
}

QJsonValue OptionsGranted(const TransferSnapshot& shot)
{
    // Without options in effect the field is null; tsize is added only when the snapshot holds a
    // transfer size.
    if (!shot.optionsInEffect)
        return {};
    QJsonObject options{{"blksize", shot.blockSize}, {"windowsize", shot.windowSize}};
    if (const auto size = shot.transferSize)
        options["tsize"] = static_cast<qint64>(*size);
    return options;
}

QJsonValue Failure(const TransferOutcome& outcome)
{
    if (outcome.Succeeded())
        return {};
    QJsonObject failure{{"side", QString::fromStdString(outcome.side)},
                        {"message", QString::fromStdString(outcome.reason)}};
    // Only a failure on the server's side carries the server's error code; for any other side the
    // key is still present, with null.
    failure["code"] = outcome.side == TransferOutcome::ServerSide ? QJsonValue(outcome.serverErrorCode) : QJsonValue();
    return failure;
}

}  // namespace

std::string JsonLine::For(const TransferJob& job, const TransferOutcome& outcome)
{
    const TransferSpec& spec = job.Spec();
    // The snapshot is optional, so each field taken from it below is guarded.
    const std::optional<TransferSnapshot> shot = job.Snapshot(true);
    QJsonObject object{
        {"direction", spec.send ? "send" : "receive"},
        {"host", Text(spec.host)},
        {"port", job.RequestPort()},
        {"local", Text(spec.localPath)},
        {"remote", shot ? Text(shot->remoteName) : TextOrNull(spec.remoteName)},
        {"mode", Invocation::ModeName(spec.text)},
        {"outcome",
         outcome.Succeeded() ? "success"
                             : (outcome.exitCode == TransferOutcome::Interrupted ? "interrupted" : "failure")},
        {"exit_code", outcome.exitCode},
        {"error", Failure(outcome)},
    };
    object["address"] = shot ? TextOrNull(shot->targetAddress) : QJsonValue();
    object["options"] = shot ? OptionsGranted(*shot) : QJsonValue();
    object["bytes"] = shot ? static_cast<qint64>(shot->bytesMoved) : 0;
    // Elapsed milliseconds become seconds as a double, e.g. 2500 ms gives 2.5.
    object["seconds"] = shot ? static_cast<double>(TransferReport::ElapsedMs(*shot)) / MsPerSecond : 0.0;
    object["sha256"] = shot ? TextOrNull(shot->sha256) : QJsonValue();
    object["md5"] = shot ? TextOrNull(shot->md5) : QJsonValue();
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace ostrel
