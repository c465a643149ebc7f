/*
 * Builds the words shown for an ended or running transfer from its snapshot: the failure reason,
 * the line under the outcome, and the full plain-text record. Bytes from the snapshot that may
 * come from the network (addresses, remote names, error and entry texts) pass through FromBytes,
 * so they appear through ServerText as one displayable line. OS error numbers become text through
 * the generic error category. RecordText writes a heading and then one EntryLine per entry. Each
 * EntryLine puts the entry's time in seconds before its EntryText, and an OmittedLine is inserted
 * where the record dropped entries. Nothing is kept between calls.
 */
#include "report/TransferReport.h"

#include "report/ServerText.h"
#include "report/TransferMeter.h"

#include <QCoreApplication>
#include <QLocale>

#include <system_error>

namespace ostrel {

namespace {

// Entry times are stored in ms and shown as seconds with three decimals, as in "+1.234 s".
constexpr double MsPerSecond = 1000.0;
constexpr int SecondsDecimals = 3;

QString FromBytes(const std::string& bytes)
{
    return ServerText::ForDisplay(bytes);
}

QString SystemReason(int code)
{
    // The message comes back as a std::string and is decoded with the local 8-bit encoding.
    return QString::fromLocal8Bit(std::generic_category().message(code));
}

QString Peer(const TransferRecord::Entry& entry)
{
    // The address is treated like any other byte string that came over the network, and the port
    // is shown as a plain number.
    return TransferReport::tr("%1 port %2").arg(FromBytes(entry.address)).arg(entry.port);
}

}  // namespace

QString TransferReport::FailureReason(const TransferSnapshot& transfer, const QString& localName)
{
    const QString text = FromBytes(transfer.errorText);
    switch (transfer.origin) {
    case FailureOrigin::ServerError:
        return TransferReport::tr("The server says: %1").arg(text);
    case FailureOrigin::LocalFile:
        // A zero code means there is no OS error to add, so the shorter form without the system's
        // reason is used.
        if (transfer.localErrorCode != 0) {
            return TransferReport::tr("%1 (\u201C%2\u201D on this computer: %3)")
                .arg(text, localName, SystemReason(transfer.localErrorCode));
        }
        return TransferReport::tr("%1 (\u201C%2\u201D on this computer)").arg(text, localName);
    case FailureOrigin::StoppedByUser:
        // A server told of the stop may still keep what it has of a send.
        if (!transfer.receiving && transfer.serverAnswered) {
            return TransferReport::tr("Stopped. The server may keep a partial file named \u201C%1\u201D.")
                .arg(FromBytes(transfer.remoteName));
        }
        return TransferReport::tr("Stopped");
    case FailureOrigin::Exchange:
        // Unreachable answers explain the failure only while the server never answered. Once it
        // has answered, the exchange's own text stands alone.
        if (transfer.unreachableAnswers > 0 && !transfer.serverAnswered) {
            return TransferReport::tr("%1 The computer at %2 answered that nothing listens on UDP port %3.")
                .arg(text, QString::fromStdString(transfer.targetAddress))
                .arg(transfer.targetPort);
        }
        return text;
    // Any other origin shows the transfer's own text unchanged.
    default:
        return text;
    }
}

std::int64_t TransferReport::ElapsedMs(const TransferSnapshot& transfer)
{
    // To the last block: a receive's final wait moves nothing.
    if (const auto done = transfer.dataDoneMs) {
        return *done;
    }
    const auto entries = transfer.record.Entries();
    return entries.empty() ? 0 : entries.back().atMs;
}

QString TransferReport::OutcomeDetails(const TransferSnapshot& transfer)
{
    const QLocale locale;
    const std::int64_t bytes = transfer.bytesMoved;
    if (transfer.stage == TransferStage::Succeeded) {
        return TransferMeter::Summary(bytes, ElapsedMs(transfer), locale);
    }
    // Without any server answer nothing can have moved. Otherwise the line gives the bytes moved
    // and the last block number in the locale's digits.
    QString where = transfer.serverAnswered
        ? TransferReport::tr("Stopped at %1 (block %2)")
              .arg(TransferMeter::Size(bytes, locale), locale.toString(static_cast<qlonglong>(transfer.lastBlock)))
        : TransferReport::tr("Nothing was transferred");
    // Only a failure reported by the server adds its TFTP error code.
    if (transfer.origin == FailureOrigin::ServerError) {
        where +=
            QString::fromUtf8(TransferMeter::Separator) + TransferReport::tr("TFTP error %1").arg(transfer.errorCode);
    }
    return where;
}

QString TransferReport::EntryText(const TransferRecord::Entry& entry)
{
    using Event = TransferRecord::Event;
    // What value and value2 hold depends on the event, as each case below reads them.
    switch (entry.event) {
    case Event::LookingUp:
        return TransferReport::tr("Looking up %1").arg(Peer(entry));
    case Event::RequestSent:
        // A nonzero value2 is the repeat count of a plain request sent after no answer. Otherwise,
        // a nonzero value means options were asked for.
        if (entry.value2 != 0) {
            return TransferReport::tr("No answer: plain request sent to %1 (repeat %2 in a row)")
                .arg(Peer(entry))
                .arg(entry.value2);
        }
        return entry.value != 0 ? TransferReport::tr("Request sent to %1, asking for options").arg(Peer(entry))
                                : TransferReport::tr("Request sent to %1").arg(Peer(entry));
    case Event::RequestReceived:
        // A value of 1 is a read request, and any other value is a write request.
        return (entry.value == 1 ? TransferReport::tr("Read request from %1 for \u201C%2\u201D")
                                 : TransferReport::tr("Write request from %1 for \u201C%2\u201D"))
            .arg(Peer(entry), FromBytes(entry.text));
    case Event::ServerAnswered:
        return TransferReport::tr("The server answered from %1").arg(Peer(entry));
    case Event::OptionsGranted:
        return TransferReport::tr("Options granted: blocks of %1 bytes, %2 at a time")
            .arg(entry.value)
            .arg(entry.value2);
    case Event::Repeated:
        // The value is the repeat count and value2 is the block. A value2 of 0 means the request
        // itself was sent again, and the second form passes the block before the count.
        return entry.value2 == 0
            ? TransferReport::tr("No answer: request sent again (repeat %1 in a row)").arg(entry.value)
            : TransferReport::tr("No answer: sent again from block %1 (repeat %2 in a row)")
                  .arg(entry.value2)
                  .arg(entry.value);
    case Event::ErrorReceived:
        return TransferReport::tr("ERROR %1 received from %2: %3")
            .arg(entry.value)
            .arg(Peer(entry), FromBytes(entry.text));
    case Event::ErrorSent:
        return TransferReport::tr("ERROR %1 sent to %2: %3").arg(entry.value).arg(Peer(entry), FromBytes(entry.text));
    case Event::Unreachable:
        return TransferReport::tr("The computer at %1 answered that nothing listens there").arg(Peer(entry));
    case Event::LastBlock:
        // The value is the last block's number and value2 is the total bytes.
        return TransferReport::tr("Last block %1 received, %2 bytes in all")
            .arg(entry.value)
            .arg(QLocale().toString(static_cast<qlonglong>(entry.value2)));
    case Event::SizeDiffers:
        return TransferReport::tr("The server told a size of %1 bytes; %2 bytes arrived")
            .arg(QLocale().toString(static_cast<qlonglong>(entry.value)),
                 QLocale().toString(static_cast<qlonglong>(entry.value2)));
    case Event::Ended:
        // A nonzero value means success, and value2 holds the bytes moved in either case.
        return entry.value != 0
            ? TransferReport::tr("Ended: success, %1 bytes")
                  .arg(QLocale().toString(static_cast<qlonglong>(entry.value2)))
            : TransferReport::tr("Ended: failed after %1 bytes: %2")
                  .arg(QLocale().toString(static_cast<qlonglong>(entry.value2)), FromBytes(entry.text));
    }
    // Reached only when no case above matched, which gives an empty text.
    return {};
}

QString TransferReport::RecordText(const TransferSnapshot& transfer, const Heading& heading)
{
    const QLocale locale;
    QStringList lines;
    lines << TransferReport::tr("Started: %1").arg(locale.toString(heading.started, QLocale::LongFormat));
    lines << (heading.send ? TransferReport::tr("Send %1 as \u201C%2\u201D, %3 mode")
                           : TransferReport::tr("Receive %1 from \u201C%2\u201D, %3 mode"))
                 .arg(heading.localPath, FromBytes(transfer.remoteName), heading.mode);
    lines << TransferReport::tr("Outcome: %1").arg(heading.outcome);
    // Digests are shown only when a SHA-256 is present, and the MD5 is printed alongside it
    // without a check of its own.
    if (!transfer.sha256.empty()) {
        lines << TransferReport::tr("SHA-256: %1").arg(QString::fromStdString(transfer.sha256));
        lines << TransferReport::tr("MD5: %1").arg(QString::fromStdString(transfer.md5));
    }
    // An empty line separates the heading from the entries.
    lines << QString();

    const TransferRecord& record = transfer.record;
    const auto entries = record.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The marker goes before the entry at index OmittedAfter, so with OmittedAfter 100 it
        // stands between the 100th and 101st entries shown. If OmittedAfter is not below the entry
        // count, the marker never appears.
        if (i == record.OmittedAfter() && record.Omitted() > 0) {
            lines << OmittedLine(record.Omitted());
        }
        lines << EntryLine(entries[i]);
    }
    // Lines are joined with newlines, with no newline after the last one.
    return lines.join(QLatin1Char('\n'));
}

QString TransferReport::EntryLine(const TransferRecord::Entry& entry)
{
    // For example, an atMs of 1234 gives "1.234", using the locale's decimal sign.
    const QString at = QLocale().toString(static_cast<double>(entry.atMs) / MsPerSecond, 'f', SecondsDecimals);
    return TransferReport::tr("+%1 s  %2").arg(at, EntryText(entry));
}

QString TransferReport::OmittedLine(std::int64_t omitted)
{
    // The count uses the locale's digit grouping.
    return TransferReport::tr("\u2026 %1 entries left out \u2026")
        .arg(QLocale().toString(static_cast<qlonglong>(omitted)));
}

}  // namespace ostrel
