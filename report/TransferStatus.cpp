/*
 * Turns a transfer snapshot into the status text shown beside it. Waiting covers the time before
 * the server answers. Meter picks one message in a fixed order: repeats with unreachable answers
 * from a silent server, then plain repeats, then finishing, then nothing while the server is
 * silent, and otherwise the meter's figures. The texts are only marked for translation here and
 * are translated by tr() on each call.
 */
#include "report/TransferStatus.h"

#include "engine/TFTP_Retransmission.h"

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

QString TransferStatus::Waiting(const TransferSnapshot& transfer, const QString& addressText)
{
    return transfer.lookingUpServer ? tr(LookingUpText).arg(addressText) : tr(WaitingText);
}

// The order of the checks decides the text. For example, with 2 repeats, 1 unreachable answer, no
// answer yet and no options, the result is "Nothing listens on UDP port 69 at … yet; trying again
// (2 of MaxRetries)", even though the plain retry text would also apply.
QString TransferStatus::Meter(const TransferSnapshot& transfer, const TransferMeter& meter)
{
    const int repeats = transfer.repeatsSinceProgress;
    // Unreachable answers count only while the server has never answered. After its first answer,
    // a repeat gets the plain retry text whatever was counted.
    if (repeats > 0 && transfer.unreachableAnswers > 0 && !transfer.serverAnswered) {
        const QString port = QString::number(transfer.targetPort);
        const QString address = QString::fromStdString(transfer.targetAddress);
        // arg(port, address) fills %1 and %2 in one pass, so a '%' inside the address text is not
        // substituted again. The later arg(repeats) then fills the lowest placeholder left, %3.
        return transfer.optionsInEffect
            ? tr(NothingListensAdaptivelyText).arg(port, address).arg(repeats)
            : tr(NothingListensText).arg(port, address).arg(repeats).arg(TFTP_Retransmission::MaxRetries);
    }
    if (repeats > 0) {
        return transfer.optionsInEffect ? tr(RetryingAdaptivelyText).arg(repeats)
                                        : tr(RetryingText).arg(repeats).arg(TFTP_Retransmission::MaxRetries);
    }
    if (transfer.finishing)
        return tr(FinishingText);
    // Empty rather than figures, because the meter has nothing to measure before the first answer.
    if (!transfer.serverAnswered)
        return {};
    return meter.Figures(transfer.bytesExpected);
}

}  // namespace ostrel
