/*
 * Builds every user-visible string of the Serve window, each one translated under the
 * "Serve_Texts" context and filled in with QString::arg. The functions are stateless and fall into
 * groups: labels and captions for the controls, table cells and column titles, the status line,
 * start problems and the ways past them, and the stop question and log texts. Callers pass in
 * values already formatted as text, apart from ports, counts and codes.
 */
#include "window/Serve_Texts.h"

#include "server/UploadPolicy.h"
#include "window/ServeView.h"

#include <QCoreApplication>

namespace ostrel::Serve_Texts {

namespace {
// Every text shares this one translation context, so translation files key their entries on
// "Serve_Texts".
QString Tr(const char* text)
{
    return QCoreApplication::translate("Serve_Texts", text);
}
}  // namespace

QString Title(const QString& folderName, bool serving)
{
    // With no folder chosen, the title has no name to show and uses a generic one. While serving,
    // a marker comes before the name.
    if (folderName.isEmpty()) {
        return Tr("Serve Folder");
    }
    return serving ? Tr("\u25B6 Serve: %1").arg(folderName) : Tr("Serve: %1").arg(folderName);
}

QString NoFolder()
{
    return Tr("No folder chosen");
}
QString FolderLabel()
{
    return Tr("Folder:");
}
QString ChooseFolder()
{
    return Tr("C&hoose...");
}
QString AddressLabel()
{
    return Tr("&Listen on:");
}
QString AllAddresses()
{
    return Tr("All addresses");
}
QString WithInterface(const QString& address, const QString& interfaceName)
{
    // Both parts go in with one two-argument arg call, so a '%' sequence inside the address cannot
    // be taken as a marker for the interface name.
    return Tr("%1 (%2)").arg(address, interfaceName);
}
QString NotOnThisComputer(const QString& address)
{
    return Tr("%1 (not on this computer)").arg(address);
}
QString PortLabel()
{
    return Tr("&Port:");
}
QString UploadsLabel()
{
    return Tr("&Uploads:");
}

// The int is cast to UploadPolicy. Off, and any value that is not an enumerator, falls through to
// "Off".
QString UploadChoice(int policy)
{
    switch (static_cast<UploadPolicy>(policy)) {
    case UploadPolicy::NewNames:
        return Tr("New names only");
    case UploadPolicy::Versions:
        return Tr("Keep earlier versions");
    case UploadPolicy::Replace:
        return Tr("Replace");
    case UploadPolicy::Off:
        break;
    }
    return Tr("Off");
}

QString ClientsLabel()
{
    return Tr("Allowed &clients:");
}
QString ClientsPlaceholder()
{
    return Tr("Any client, or e.g. 192.168.1.0/24, 2001:db8::/32");
}
// The rejected entry is shown between typographic quotes, so an entry containing spaces stays
// readable.
QString ClientsProblem(const QString& entry)
{
    return Tr("\u201C%1\u201D is not an address or a network (such as 192.168.1.0/24).").arg(entry);
}
QString ListeningPortChoice()
{
    return Tr("Answer &from the listening port");
}
QString ListeningPortExplanation()
{
    return Tr("For clients behind NAT or in containers, which never get answers sent from a new port.");
}
QString LimitsLabel()
{
    return Tr("Transfers at once:");
}
QString OverallLimit()
{
    return Tr("&Overall");
}
QString PerClientLimit()
{
    return Tr("Per clie&nt");
}
QString StartCaption()
{
    return Tr("&Start");
}
QString StopCaption()
{
    return Tr("S&top");
}
QString DevicesLabel()
{
    return Tr("Devices should use:");
}
QString NoDeviceAddress()
{
    return Tr("No network address: devices cannot reach this computer yet.");
}
QString PortNote(int port)
{
    return Tr("Port %1: tell the devices this port, as they ask on port 69 unless told otherwise.").arg(port);
}
QString TableName()
{
    return Tr("Transfers");
}
QString DetailsCaption()
{
    return Tr("&Details...");
}
QString ClearCaption()
{
    return Tr("Clea&r");
}
// Only a count of exactly 1 takes the singular. Zero and every other count use the plural form.
QString Dropped(std::int64_t count)
{
    return count == 1 ? Tr("1 earlier finished row no longer kept")
                      : Tr("%1 earlier finished rows no longer kept").arg(count);
}

// Any column number outside the enum, ColumnCount included, gets the Outcome title.
QString ColumnTitle(int column)
{
    switch (column) {
    case ServeView::TimeColumn:
        return Tr("Time");
    case ServeView::ClientColumn:
        return Tr("Client");
    case ServeView::DirectionColumn:
        return Tr("Request");
    case ServeView::NameColumn:
        return Tr("File");
    case ServeView::SizeColumn:
        return Tr("Size");
    case ServeView::ProgressColumn:
        return Tr("Progress");
    case ServeView::RateColumn:
        return Tr("Rate");
    default:
        return Tr("Outcome");
    }
}

QString Direction(bool read)
{
    return read ? Tr("Read") : Tr("Write");
}
QString Percent(int percent)
{
    // The number and the percent sign are one translatable pattern, so a translation can change
    // the spacing or the order.
    return Tr("%1 %").arg(percent);
}
QString Running()
{
    return Tr("Running");
}
// The client's text fills %1 and the numeric error code fills %2. For example, ("File not found",
// 1) gives "The client says: File not found (ERROR 1)".
QString ClientSays(const QString& text, int code)
{
    return Tr("The client says: %1 (ERROR %2)").arg(text).arg(code);
}
QString StoppedWithServer()
{
    return Tr("Stopped with the server");
}
QString Refused(const QString& text, int code)
{
    return Tr("Refused: %1 (ERROR %2)").arg(text).arg(code);
}

QString StatusName()
{
    return Tr("Status");
}
QString NotServing()
{
    return Tr("Not serving");
}
QString ServingOnAll(int port)
{
    return Tr("Serving on all addresses, port %1").arg(port);
}
QString ServingOn(const QString& address, int port)
{
    return Tr("Serving on %1, port %2").arg(address).arg(port);
}
QString RunningCount(int count)
{
    return Tr("%1 running").arg(count);
}
QString ServedToday(int count)
{
    return Tr("%1 served today").arg(count);
}

QString FolderProblem(const QString& folder, const QString& reason)
{
    return Tr("The folder \u201C%1\u201D cannot be served: %2.").arg(folder, reason);
}
QString PermissionProblem(int port)
{
    return Tr("Port %1 needs a privilege Ostrel does not have: the system allows ports below 1024 only to "
              "privileged programs. Choose one of the ways below.")
        .arg(port);
}
QString InUseProblem(int port)
{
    // %1 appears twice. arg replaces every occurrence of the lowest marker, so the port fills both
    // the sentence and the ss command.
    return Tr("Port %1 is already used by another program on this computer, often another TFTP server "
              "(tftpd-hpa, atftpd or dnsmasq). To see which one, run: ss -ulpn sport = :%1")
        .arg(port);
}
QString NotHereProblem(const QString& address)
{
    return Tr("The address %1 is not one of this computer's.").arg(address);
}
QString SocketProblem(const QString& address, int port, const QString& reason)
{
    return Tr("Cannot listen on %1, port %2: %3.").arg(address).arg(port).arg(reason);
}
QString AccessFailed(const QString& reason)
{
    return Tr("That did not work: %1").arg(reason);
}
QString HelperCaption()
{
    return Tr("Use the H&elper");
}
QString AdministratorCaption()
{
    return Tr("Run the Helper as &Administrator...");
}
// The window builds this caption once, with ServeChoices::UnprivilegedPort.
QString OtherPortCaption(int port)
{
    return Tr("Use Port %1 &Instead").arg(port);
}

QString StopQuestion()
{
    return Tr("Stop serving?");
}
// The singular and plural sentences differ in more than the number, so each is its own
// translatable text.
QString StopExplanation(int running)
{
    return running == 1 ? Tr("1 transfer still running will be stopped, and its client told.")
                        : Tr("%1 transfers still running will be stopped, and their clients told.").arg(running);
}
QString StopServingCaption()
{
    return Tr("Stop Serving");
}
QString ContinueCaption()
{
    return Tr("Continue");
}
// The direction word comes from Direction, so a refused row's record uses the same Read/Write as
// the table.
QString RefusedRecord(bool read, const QString& name, const QString& client, const QString& outcome)
{
    return Tr("%1 \u201C%2\u201D from %3\n%4").arg(Direction(read), name, client, outcome);
}
QString LogHeading(const QString& when)
{
    return Tr("Ostrel serve log, %1").arg(when);
}
// Uses the Qt file-dialog filter syntax: entries are separated by ";;" and patterns are given in
// parentheses.
QString LogFilter()
{
    return Tr("Text files (*.txt);;All files (*)");
}
// Translated, so the file name offered in the save dialog can be localised.
QString LogFileName()
{
    return Tr("ostrel-serve-log.txt");
}
QString LogNotSaved(const QString& reason)
{
    return Tr("The log could not be saved: %1.").arg(reason);
}

}  // namespace ostrel::Serve_Texts
