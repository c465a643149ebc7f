/*
 * Turns the Serve window's State (choices, server status, journal and interfaces) into a ServeView
 * of texts and flags, with no widgets involved. Present is the entry point. It builds the address
 * choices and the device list, one RowView per journal row with its Outcome, the status line, and
 * ProblemText after a failed start. LogText lays out that same view as tab-separated lines,
 * followed by a full record for each journal row, so a saved log matches the window.
 */
#include "window/ServePresenter.h"

#include "report/ServerText.h"
#include "report/TransferMeter.h"
#include "report/TransferReport.h"
#include "window/Serve_Texts.h"
#include "window/TFTP_Wnd_Texts.h"
#include "window/TransferWindowState.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace ostrel {

namespace {
constexpr int WholePercent = 100;
constexpr double MsPerSecond = 1000.0;
constexpr const char* TimeFormat = "HH:mm:ss";
constexpr const char* CellSeparator = "\t";
constexpr const char* SectionBreak = "\n\n";

QString SystemReason(int code)
{
    // Turns an errno value into the system's message for it, read as local 8-bit text.
    return QString::fromLocal8Bit(std::generic_category().message(code));
}

QString ClientText(const std::string& address, int port)
{
    const QString shown = ServerText::ForDisplay(address);
    const bool ipv6 = shown.contains(QLatin1Char(':'));
    return (ipv6 ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2")).arg(shown).arg(port);
}

QString AddressShown(const QString& address)
{
    return address.isEmpty() ? Serve_Texts::AllAddresses() : address;
}

bool IsPermission(int systemError)
{
    return systemError == EACCES || systemError == EPERM;
}

std::optional<std::int64_t> TotalOf(const ServeRow& row)
{
    // Takes a succeeded transfer's own byte count first, then bytesExpected when it is set, and
    // otherwise transferSize as it stands.
    if (row.snapshot.stage == TransferStage::Succeeded) {
        return row.snapshot.bytesMoved;
    }
    if (row.snapshot.bytesExpected) {
        return row.snapshot.bytesExpected;
    }
    return row.snapshot.transferSize;
}
}  // namespace

ServeView ServePresenter::Present(const State& state)
{
    ServeView view;
    const ServeChoices& choices = state.choices;
    view.title =
        Serve_Texts::Title(choices.folder.isEmpty() ? QString() : QFileInfo(choices.folder).fileName(), state.serving);
    view.folder = choices.folder.isEmpty() ? Serve_Texts::NoFolder() : QDir::toNativeSeparators(choices.folder);
    view.addresses = AddressChoices(state, view.addressIndex);
    view.settingsEnabled = !state.serving;
    view.port = choices.port;
    view.uploads = static_cast<int>(choices.uploads);
    view.clients = choices.clients;
    view.answerFromListeningPort = choices.answerFromListeningPort;
    view.maxTransfers = choices.maxTransfers;
    view.maxPerClient = choices.maxPerClient;
    QString badEntry;
    // The client list is parsed here only to check it. A bad entry blocks Start and is named in
    // the problem text.
    const bool clientsGood = ClientRulesFrom(choices.clients, &badEntry).has_value();
    if (!clientsGood) {
        view.clientsProblem = Serve_Texts::ClientsProblem(badEntry);
    }
    view.startCaption = state.serving ? Serve_Texts::StopCaption() : Serve_Texts::StartCaption();
    // Stop is always allowed while serving. Start needs a folder and a client list that parses.
    view.startEnabled = state.serving || (!choices.folder.isEmpty() && clientsGood);
    view.devices = Devices(state);
    // While serving, the note follows the port in use rather than the port chosen.
    const int port = state.serving ? state.listeningPort : choices.port;
    if (port != ServeSettings::DefaultPort) {
        view.portNote = Serve_Texts::PortNote(port);
    }
    if (state.journal) {
        for (const ServeRow& row : state.journal->Rows()) {
            view.rows.push_back(RowView(row, state.locale));
        }
        if (state.journal->Dropped() > 0) {
            view.dropped = Serve_Texts::Dropped(state.journal->Dropped());
        }
        view.clearEnabled = state.journal->HasFinished();
    }
    view.status = Status(state);
    // The problem and the ways out are shown only while stopped after a failed start.
    if (!state.serving && state.problem) {
        view.problem = ProblemText(state);
        const bool socket = state.problem->part == TFTPServer::StartProblem::Part::Socket;
        const bool permission = socket && IsPermission(state.problem->systemError);
        view.offerHelper = permission;
        view.offerAdministrator = permission;
        // Worked: a permission refusal on port 69 offers the helper, the administrator way and
        // port 6969. A port already in use offers only another port. If the attempt was already on
        // 6969, no other port is offered.
        view.offerOtherPort = socket && (permission || state.problem->systemError == EADDRINUSE) &&
            state.attempted.port != ServeChoices::UnprivilegedPort;
    }
    return view;
}

std::optional<ClientRules> ServePresenter::ClientRulesFrom(const QString& text, QString* badEntry)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    ClientRules rules;
    for (const QString& entry : text.split(separators, Qt::SkipEmptyParts)) {
        // The first entry that Allow rejects ends the parse, and the entries after it are not
        // checked.
        if (!rules.Allow(entry.toStdString())) {
            if (badEntry) {
                *badEntry = ServerText::ForDisplay(entry.toStdString());
            }
            return std::nullopt;
        }
    }
    return rules;
}

ServeView::Row ServePresenter::RowView(const ServeRow& row, const QLocale& locale)
{
    ServeView::Row view;
    view.id = row.id;
    view.time = row.started.time().toString(QLatin1String(TimeFormat));
    view.client = ClientText(row.clientAddress, row.clientPort);
    view.direction = Serve_Texts::Direction(row.read);
    view.name = ServerText::ForDisplay(row.name);
    view.outcome = Outcome(row);
    view.running = !row.finished;
    // A refusal is always failed. Any other row is failed only once it has finished without
    // success, so a running row never is.
    view.failed = row.refusal || (row.finished && row.snapshot.stage != TransferStage::Succeeded);
    // A refusal has no size, progress or rate.
    if (row.refusal) {
        return view;
    }
    const std::int64_t moved = row.snapshot.bytesMoved;
    const std::optional<std::int64_t> total = TotalOf(row);
    if (total) {
        view.size = TransferMeter::Size(*total, locale);
    }
    // Worked: 1500 of 2000 bytes gives 1500*100/2000 = 75. Integer division rounds down, so 1999
    // of 2000 shows 99. The min caps a count past the total, so 3000 of 2000 shows 100.
    if (total && *total > 0) {
        view.percent = static_cast<int>(std::min<std::int64_t>(WholePercent, moved * WholePercent / *total));
    } else if (total) {
        view.percent = row.finished ? WholePercent : 0;
    }
    // A negative percent shows the bytes moved instead of a percentage.
    view.progress = view.percent >= 0 ? Serve_Texts::Percent(view.percent) : TransferMeter::Size(moved, locale);
    if (!row.finished && row.bytesPerSecond) {
        view.rate = TransferMeter::Speed(*row.bytesPerSecond, locale);
    } else if (row.finished && moved > 0) {
        if (const std::int64_t ms = TransferReport::ElapsedMs(row.snapshot); ms > 0) {
            view.rate =
                TransferMeter::Speed(static_cast<double>(moved) * MsPerSecond / static_cast<double>(ms), locale);
        }
    }
    return view;
}

QString ServePresenter::Outcome(const ServeRow& row)
{
    if (row.refusal) {
        return Serve_Texts::Refused(ServerText::ForDisplay(row.refusal->text), row.refusal->code);
    }
    if (!row.finished) {
        return Serve_Texts::Running();
    }
    const TransferSnapshot& shot = row.snapshot;
    if (shot.stage == TransferStage::Succeeded) {
        return TFTP_Wnd_Texts::Succeeded();
    }
    // A failure the client reported is worded as the client's message with its code. A stop by the
    // user has its own text, and anything else takes TransferReport's general reason.
    switch (shot.origin) {
    case FailureOrigin::ServerError:
        // The peer of a served transfer is its client.
        return TFTP_Wnd_Texts::ErrorPrefix() +
            Serve_Texts::ClientSays(ServerText::ForDisplay(shot.errorText), shot.errorCode);
    case FailureOrigin::StoppedByUser:
        return Serve_Texts::StoppedWithServer();
    default:
        return TFTP_Wnd_Texts::ErrorPrefix() + TransferReport::FailureReason(shot, ServerText::ForDisplay(row.name));
    }
}

QString ServePresenter::ProblemText(const State& state)
{
    const TFTPServer::StartProblem& problem = *state.problem;
    const ServeChoices& tried = state.attempted;
    QString text;
    // Checked in order: the folder part first, then permission, address in use, address not
    // available, and last any other socket error together with the system's message.
    if (problem.part == TFTPServer::StartProblem::Part::Folder) {
        text = Serve_Texts::FolderProblem(QDir::toNativeSeparators(tried.folder), SystemReason(problem.systemError));
    } else if (IsPermission(problem.systemError)) {
        text = Serve_Texts::PermissionProblem(tried.port);
    } else if (problem.systemError == EADDRINUSE) {
        text = Serve_Texts::InUseProblem(tried.port);
    } else if (problem.systemError == EADDRNOTAVAIL) {
        text = Serve_Texts::NotHereProblem(tried.address);
    } else {
        text = Serve_Texts::SocketProblem(AddressShown(tried.address), tried.port, SystemReason(problem.systemError));
    }
    // A non-empty accessFailure is added on a line of its own below the problem.
    if (!state.accessFailure.isEmpty()) {
        text += QLatin1Char('\n') + Serve_Texts::AccessFailed(state.accessFailure);
    }
    return text;
}

QStringList ServePresenter::Devices(const State& state)
{
    QStringList devices;
    const QString& chosen = state.choices.address;
    for (const ServeInterfaces::Address& address : state.interfaces) {
        // With every address chosen, only the non-loopback ones are listed, since other devices
        // cannot reach loopback. With one address chosen, only that address is listed.
        const bool listened = chosen.isEmpty() ? !address.loopback : address.address == chosen;
        if (listened) {
            devices << Serve_Texts::WithInterface(address.address, address.interfaceName);
        }
    }
    // An empty list still shows one line: either no usable address, or the chosen address not
    // found here.
    if (devices.isEmpty()) {
        devices << (chosen.isEmpty() ? Serve_Texts::NoDeviceAddress() : Serve_Texts::NotOnThisComputer(chosen));
    }
    return devices;
}

std::vector<ServeView::Choice> ServePresenter::AddressChoices(const State& state, int& index)
{
    // Entry 0 is always every address, with an empty value to match an empty choices.address.
    std::vector<ServeView::Choice> choices{{Serve_Texts::AllAddresses(), QString()}};
    index = 0;
    for (const ServeInterfaces::Address& address : state.interfaces) {
        // When an address shows up on more than one interface, the last match is the one selected.
        if (address.address == state.choices.address) {
            index = static_cast<int>(choices.size());
        }
        choices.push_back({Serve_Texts::WithInterface(address.address, address.interfaceName), address.address});
    }
    // A remembered address that is not here now stays offered, not lost.
    if (!state.choices.address.isEmpty() && index == 0) {
        index = static_cast<int>(choices.size());
        choices.push_back({Serve_Texts::NotOnThisComputer(state.choices.address), state.choices.address});
    }
    return choices;
}

QString ServePresenter::Status(const State& state)
{
    QStringList parts;
    if (state.serving) {
        parts << (state.listeningAddress.isEmpty()
                      ? Serve_Texts::ServingOnAll(state.listeningPort)
                      : Serve_Texts::ServingOn(state.listeningAddress, state.listeningPort))
              << Serve_Texts::RunningCount(state.running);
    } else {
        parts << Serve_Texts::NotServing();
    }
    if (state.journal) {
        // The day's figures follow state.today, so after midnight they read zero until a transfer
        // finishes on the new day.
        parts << Serve_Texts::ServedToday(state.journal->CompletedOn(state.today))
              << TransferMeter::Size(state.journal->BytesOn(state.today), state.locale);
    }
    return parts.join(QString::fromUtf8(TransferMeter::Separator));
}

QString ServePresenter::RecordText(const ServeRow& row, const QString& folder, const QLocale& locale)
{
    const ServeView::Row shown = RowView(row, locale);
    if (row.refusal) {
        return Serve_Texts::RefusedRecord(row.read, shown.name, shown.client, shown.outcome);
    }
    TransferReport::Heading heading;
    heading.started = row.started;
    // The client's read request is a send from this side.
    heading.send = row.read;  // a read sends the file to the client
    heading.localPath = QDir::toNativeSeparators(QDir(folder).filePath(shown.name));
    heading.mode =
        TFTP_Wnd_Texts::ModeName(row.textMode ? TransferWindowState::ModeText : TransferWindowState::ModeBinary);
    heading.outcome = shown.outcome;
    return TransferReport::RecordText(row.snapshot, heading);
}

QString ServePresenter::LogText(const State& state, const QString& when)
{
    const ServeView view = Present(state);
    // The heading, the status line and a blank line come first, then one tab-separated line of
    // column titles and one line per row.
    QStringList lines{Serve_Texts::LogHeading(when), view.status, QString()};
    QStringList titles;
    for (int column = 0; column < ServeView::ColumnCount; ++column) {
        titles << Serve_Texts::ColumnTitle(column);
    }
    const QString separator = QLatin1String(CellSeparator);
    lines << titles.join(separator);
    for (const ServeView::Row& row : view.rows) {
        QStringList cells;
        for (int column = 0; column < ServeView::ColumnCount; ++column) {
            cells << row.Cell(column);
        }
        lines << cells.join(separator);
    }
    if (!view.dropped.isEmpty()) {
        lines << view.dropped;
    }
    QString text = lines.join(QLatin1Char('\n'));
    // After the table comes each row's full record, newest first, each set off by a blank line.
    if (state.journal) {
        for (const ServeRow& row : state.journal->Rows()) {
            text += QLatin1String(SectionBreak) + RecordText(row, state.choices.folder, state.locale);
        }
    }
    return text + QLatin1Char('\n');
}

}  // namespace ostrel
