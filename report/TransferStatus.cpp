#include "report/TransferStatus.h"

namespace ostrel {

namespace {

constexpr const char* LookingUpText = QT_TRANSLATE_NOOP("ostrel::TransferStatus", "Looking up \u201C%1\u201D\u2026");
constexpr const char* WaitingText =
    QT_TRANSLATE_NOOP("ostrel::TransferStatus", "Waiting for the server to answer\u2026");
constexpr const char* RetryingText =
    QT_TRANSLATE_NOOP("ostrel::TransferStatus", "No answer from the server, trying again (%1 of %2)");
// With options the transfer gives up after a time rather than a count.
constexpr const char* RetryingAdaptivelyText =
    QT_TRANSLATE_NOOP("ostrel::TransferStatus", "No answer from the server, trying again (%1)");
// The server's computer answers that nothing listens on the port yet: a
// device in recovery mode often starts its server seconds after power-on.
constexpr const char* NothingListensText =
    QT_TRANSLATE_NOOP("ostrel::TransferStatus", "Nothing listens on UDP port %1 at %2 yet; trying again (%3 of %4)");
constexpr const char* NothingListensAdaptivelyText =
    QT_TRANSLATE_NOOP("ostrel::TransferStatus", "Nothing listens on UDP port %1 at %2 yet; trying again (%3)");
constexpr const char* FinishingText =
    QT_TRANSLATE_NOOP("ostrel::TransferStatus", "Finishing: the last block is in\u2026");

}  // namespace

QString TransferStatus::Waiting(const TFTP_Base& transfer, const QString& addressText)
{
    return transfer.LookingUpServer() ? tr(LookingUpText).arg(addressText) : tr(WaitingText);
}

QString TransferStatus::Meter(const TFTP_Base& transfer, const TransferMeter& meter)
{
    const int repeats = transfer.RepeatsSinceProgress();
    if (repeats > 0 && transfer.UnreachableAnswers() > 0 && !transfer.ServerAnswered()) {
        const QString port = QString::number(transfer.TargetPort());
        const QString address = QString::fromStdString(transfer.TargetAddress());
        return transfer.OptionsInEffect()
            ? tr(NothingListensAdaptivelyText).arg(port, address).arg(repeats)
            : tr(NothingListensText).arg(port, address).arg(repeats).arg(TFTP_Base::MaxRetries);
    }
    if (repeats > 0) {
        return transfer.OptionsInEffect() ? tr(RetryingAdaptivelyText).arg(repeats)
                                          : tr(RetryingText).arg(repeats).arg(TFTP_Base::MaxRetries);
    }
    if (transfer.Finishing())
        return tr(FinishingText);
    if (!transfer.ServerAnswered())
        return {};
    return meter.Figures(transfer.BytesExpected());
}

}  // namespace ostrel
