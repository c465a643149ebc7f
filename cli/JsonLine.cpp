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
    return bytes.empty() ? QJsonValue() : Text(bytes);
}

QJsonValue OptionsGranted(const TFTP_Base& transfer)
{
    if (!transfer.OptionsInEffect())
        return {};
    QJsonObject options{{"blksize", transfer.BlockSize()}, {"windowsize", transfer.WindowSize()}};
    if (const auto size = transfer.TransferSize())
        options["tsize"] = static_cast<qint64>(*size);
    return options;
}

QJsonValue Failure(const TransferOutcome& outcome)
{
    if (outcome.Succeeded())
        return {};
    QJsonObject failure{{"side", QString::fromStdString(outcome.side)},
                        {"message", QString::fromStdString(outcome.reason)}};
    failure["code"] = outcome.side == TransferOutcome::ServerSide ? QJsonValue(outcome.serverErrorCode) : QJsonValue();
    return failure;
}

}  // namespace

std::string JsonLine::For(const TransferJob& job, const TransferOutcome& outcome)
{
    const TransferSpec& spec = job.Spec();
    const TFTP_Base* transfer = job.Transfer();
    QJsonObject object{
        {"direction", spec.send ? "send" : "receive"},
        {"host", Text(spec.host)},
        {"port", job.RequestPort()},
        {"local", Text(spec.localPath)},
        {"remote", transfer ? Text(transfer->RemoteName()) : TextOrNull(spec.remoteName)},
        {"mode", Invocation::ModeName(spec.text)},
        {"outcome",
         outcome.Succeeded() ? "success"
                             : (outcome.exitCode == TransferOutcome::Interrupted ? "interrupted" : "failure")},
        {"exit_code", outcome.exitCode},
        {"error", Failure(outcome)},
    };
    object["address"] = transfer ? TextOrNull(transfer->TargetAddress()) : QJsonValue();
    object["options"] = transfer ? OptionsGranted(*transfer) : QJsonValue();
    object["bytes"] = transfer ? static_cast<qint64>(transfer->BytesMoved()) : 0;
    object["seconds"] =
        transfer ? static_cast<double>(TransferReport::ElapsedMs(transfer->Snapshot(true))) / MsPerSecond : 0.0;
    object["sha256"] = transfer ? TextOrNull(transfer->Sha256()) : QJsonValue();
    object["md5"] = transfer ? TextOrNull(transfer->Md5()) : QJsonValue();
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace ostrel
