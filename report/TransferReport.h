#pragma once
// What the transfer window says about a transfer in words: where a failure
// came from, the line under the outcome, and the record the user can read
// and copy into a ticket. Functions of the transfer object; they hold
// nothing.

#include "engine/TransferSnapshot.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

namespace ostrel {

class TransferReport {
    Q_DECLARE_TR_FUNCTIONS(ostrel::TransferReport)

public:
    // The reason after "Error: ": the server's own text as the server's,
    // a local file's failure with the file and the system's reason, the
    // rest as the transfer put it. `localName` is the file's name as shown.
    static QString FailureReason(const TransferSnapshot& transfer, const QString& localName);
    // The line under the outcome: what moved in how long after a success;
    // where it stopped, and the server's error code, after a failure.
    static QString OutcomeDetails(const TransferSnapshot& transfer);
    // How long an ended transfer ran, from its start to its end.
    static std::int64_t ElapsedMs(const TransferSnapshot& transfer);

    // What the record shows above its entries.
    struct Heading {
        QDateTime started;
        bool send = true;
        QString localPath;
        QString mode;     // "binary" or "text (netascii)"
        QString outcome;  // the outcome line and its details, as shown
    };
    // The whole record as plain text: the heading, the digests after a
    // success, then one line per entry.
    static QString RecordText(const TransferSnapshot& transfer, const Heading& heading);
    static QString EntryText(const TransferRecord::Entry& entry);
    // An entry as the record shows it: "+1.234 s  " and its text.
    static QString EntryLine(const TransferRecord::Entry& entry);
    // What stands where the record left entries out.
    static QString OmittedLine(std::int64_t omitted);
};

}  // namespace ostrel
