#pragma once
// The Serve window's texts, plain text, translated where they are made.
// Where the transfer window says the same (an outcome, a mode, the record's
// title), its texts (TFTP_Wnd_Texts) are used.
// Untrusted parts (names, error texts from clients) are cleaned by the
// caller before they are put in.

#include <QString>

#include <cstdint>

namespace ostrel::Serve_Texts {

// --- the window ---
QString Title(const QString& folderName, bool serving);
QString NoFolder();
QString FolderLabel();
QString ChooseFolder();
QString AddressLabel();
QString AllAddresses();
QString WithInterface(const QString& address, const QString& interfaceName);
QString NotOnThisComputer(const QString& address);
QString PortLabel();
QString UploadsLabel();
QString UploadChoice(int policy);  // an UploadPolicy
QString ClientsLabel();
QString ClientsPlaceholder();
QString ClientsProblem(const QString& entry);
QString ListeningPortChoice();
QString ListeningPortExplanation();
QString LimitsLabel();
QString OverallLimit();
QString PerClientLimit();
QString StartCaption();
QString StopCaption();
QString DevicesLabel();
QString NoDeviceAddress();
QString PortNote(int port);
QString TableName();
QString DetailsCaption();
QString ClearCaption();
QString Dropped(std::int64_t count);
QString ColumnTitle(int column);  // a ServeView::Column

// --- the table's cells ---
QString Direction(bool read);
QString Percent(int percent);
QString Running();
QString ClientSays(const QString& text, int code);
QString StoppedWithServer();
QString Refused(const QString& text, int code);

// --- the status line ---
QString StatusName();
QString NotServing();
QString ServingOnAll(int port);
QString ServingOn(const QString& address, int port);
QString RunningCount(int count);
QString ServedToday(int count);

// --- why the server did not start, and the ways on ---
QString FolderProblem(const QString& folder, const QString& reason);
QString PermissionProblem(int port);
QString InUseProblem(int port);
QString NotHereProblem(const QString& address);
QString SocketProblem(const QString& address, int port, const QString& reason);
QString AccessFailed(const QString& reason);
QString HelperCaption();
QString AdministratorCaption();
QString OtherPortCaption(int port);

// --- closing, records and the log ---
QString StopQuestion();
QString StopExplanation(int running);
QString StopServingCaption();
QString ContinueCaption();
QString RefusedRecord(bool read, const QString& name, const QString& client, const QString& outcome);
QString LogHeading(const QString& when);
QString LogFilter();
QString LogFileName();
QString LogNotSaved(const QString& reason);

}  // namespace ostrel::Serve_Texts
