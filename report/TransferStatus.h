#pragma once
// What a running transfer is doing, in the words the window and the command
// line both show: the wait before the server answers, the repeats while it
// is silent, the finish of a receive, and otherwise the meter's figures.
// Functions of the transfer object; they hold nothing.

#include "engine/TransferSnapshot.h"
#include "report/TransferMeter.h"

#include <QCoreApplication>
#include <QString>

namespace ostrel {

class TransferStatus {
    Q_DECLARE_TR_FUNCTIONS(ostrel::TransferStatus)

public:
    // Before the server answers: the name being looked up (`addressText`,
    // as the user typed it), or the wait for the server's answer.
    static QString Waiting(const TransferSnapshot& transfer, const QString& addressText);
    // Beside the block counter: the repeats in a row while the server is
    // silent, the finish of a receive, or the meter's figures; empty before
    // the server answers.
    static QString Meter(const TransferSnapshot& transfer, const TransferMeter& meter);
};

}  // namespace ostrel
