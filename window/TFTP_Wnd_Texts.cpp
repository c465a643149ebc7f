/*
 * Supplies every user-visible string of the transfer window as static functions, each returning a
 * newly translated QString through tr() in the translation context the class declares, so each
 * call gives the current language's text. Templates carry %1 and %2 placeholders that callers
 * fill, and a few symbols and separators are built with QStringLiteral so they stay the same in
 * every language. Functions that depend on the direction compare it only with the send constant.
 * Descriptions() gathers the screen-reader names and descriptions into one table keyed by control
 * name and index, which the view applies once its controls exist.
 */
#include "window/TFTP_Wnd_Texts.h"

#include "window/TransferWindowState.h"

namespace ostrel {

namespace {

// Each direction-dependent function tests equality with this alone, so any value other than
// DirectionSend, not only DirectionReceive, gets the receive wording.
constexpr int Send = TransferWindowState::DirectionSend;

}  // namespace

QString TFTP_Wnd_Texts::CreationTitle()
{
    // Send is the direction the view checks when it creates its buttons, so the first title names
    // it.
    return tr("TFTP Send");
}

QString TFTP_Wnd_Texts::RunningTitle()
{
    // The state mark comes first and %1 takes the rest of the title, so windows of different
    // states differ at their first character.
    return tr("\u25B6 %1");
}

QString TFTP_Wnd_Texts::RunningPercentTitle()
{
    // The percent sign followed by a space is not a placeholder, because QString::arg replaces
    // only a percent sign followed by digits; it stays in the text, with %1 before it and %2 after
    // the dot.
    return tr("\u25B6 %1 % \u00B7 %2");
}

QString TFTP_Wnd_Texts::SucceededTitle()
{
    return tr("\u2713 %1");
}

QString TFTP_Wnd_Texts::FailedTitle()
{
    return tr("\u2717 %1");
}

QString TFTP_Wnd_Texts::NumberedTitle()
{
    // The caller fills %1 and %2; arg("notes.txt").arg(2) gives "notes.txt (2)".
    return tr("%1 (%2)");
}

QString TFTP_Wnd_Texts::NoFile()
{
    return tr("No file selected");
}

QString TFTP_Wnd_Texts::AddressPlaceholder()
{
    return tr("Server Name or Address");
}

QString TFTP_Wnd_Texts::FileCaption()
{
    return tr("Fi&le...");
}

QString TFTP_Wnd_Texts::AddressLabel()
{
    return tr("&Address:");
}

QString TFTP_Wnd_Texts::PasswordLabel()
{
    return tr("&Password:");
}

QString TFTP_Wnd_Texts::RemoteLabel()
{
    return tr("O&n server:");
}

QString TFTP_Wnd_Texts::RemoteResetCaption()
{
    // Not passed through tr(): the symbol is the same in every language.
    return QStringLiteral("\u21BA");
}

QString TFTP_Wnd_Texts::StartCaption()
{
    return tr("S&tart");
}

QString TFTP_Wnd_Texts::StopCaption()
{
    return tr("S&top...");
}

QString TFTP_Wnd_Texts::CloseCaption()
{
    return tr("Close");
}

QString TFTP_Wnd_Texts::StartHelp()
{
    return tr("This will start the transfer.");
}

QString TFTP_Wnd_Texts::StartDisabledReason()
{
    return tr("It is disabled because you have not chosen a file, named it on the server or set an address.");
}

QString TFTP_Wnd_Texts::StopHelp()
{
    return tr("This will abort the transfer in progress.");
}

QString TFTP_Wnd_Texts::CloseHelp()
{
    return tr("This will close the window.");
}

QString TFTP_Wnd_Texts::ParagraphBreak()
{
    // Untranslated: two newlines leave one blank line between paragraphs.
    return QStringLiteral("\n\n");
}

QString TFTP_Wnd_Texts::Of()
{
    // The spaces on both sides are part of the text, so a caller can put figures directly before
    // and after it.
    return tr(" of ");
}

QString TFTP_Wnd_Texts::Succeeded()
{
    return tr("Transfer completed successfully");
}

QString TFTP_Wnd_Texts::ErrorPrefix()
{
    // The trailing space lets the reason be appended directly.
    return tr("Error: ");
}

QString TFTP_Wnd_Texts::OutcomeAndFigures()
{
    // Untranslated punctuation with a space on each side, placed between two texts on one line.
    return QStringLiteral(" \u2014 ");
}

QString TFTP_Wnd_Texts::ReceiveNamePrompt()
{
    return tr("Type the filename exactly");
}

QString TFTP_Wnd_Texts::DropInReceiveMode()
{
    return tr("You can't drop a file in Receive mode.");
}

QString TFTP_Wnd_Texts::DropFolder()
{
    return tr("You can only drop files, not folders or disks.");
}

QString TFTP_Wnd_Texts::Negotiated()
{
    // Two placeholders: %1 for the block size in bytes and %2 for how many blocks go at a time.
    return tr("Negotiated: blocks of %1 bytes, %2 at a time.");
}

QString TFTP_Wnd_Texts::Plain()
{
    // The 512-byte block, one at a time, is TFTP's behaviour when no options are negotiated, so
    // the figures are fixed in the text rather than filled in.
    return tr("Plain transfer: blocks of 512 bytes, one at a time.");
}

QString TFTP_Wnd_Texts::PlainWithPassword()
{
    return tr("Plain transfer: a request with a password carries no options.");
}

QString TFTP_Wnd_Texts::Digests()
{
    // One template, two lines: the embedded newline puts the second digest under the first.
    return tr("SHA-256: %1\nMD5: %2");
}

QString TFTP_Wnd_Texts::AddressMissing()
{
    return tr("Type the server's address.");
}

QString TFTP_Wnd_Texts::AddressHost()
{
    return tr("Type the server's name or address before the port.");
}

QString TFTP_Wnd_Texts::AddressBracket()
{
    return tr("Close the IPv6 address with \u201C]\u201D before the port ([2001:db8::7]:6969).");
}

QString TFTP_Wnd_Texts::PortMissing()
{
    // The range 1 to 65535 is part of the wording; the check that uses it is elsewhere.
    return tr("Type the port after the colon (a number from 1 to 65535), or leave the colon out.");
}

QString TFTP_Wnd_Texts::BadPort()
{
    // %1 is quoted so that leading or trailing spaces in what was typed show.
    return tr("\u201C%1\u201D is not a port: a port is a number from 1 to 65535.");
}

QString TFTP_Wnd_Texts::ThenStart()
{
    return tr("Then press Start.");
}

QString TFTP_Wnd_Texts::FasterHint()
{
    return tr("Faster transfer will be asked for.");
}

QString TFTP_Wnd_Texts::TextModeCaption()
{
    return tr("Text mode");
}

QString TFTP_Wnd_Texts::TextModeHelp()
{
    // The two adjacent literals are joined by the compiler before tr() sees them, so translators
    // get one message.
    return tr("The file is transferred as text (netascii): the server may change its line ends. Options > Transfer as "
              "Binary sends it byte for byte.");
}

QString TFTP_Wnd_Texts::DetailsCaption()
{
    return tr("&Details...");
}

QString TFTP_Wnd_Texts::DetailsHelp()
{
    return tr("The record of the transfer, with the file's digests after a success, to read or copy.");
}

QString TFTP_Wnd_Texts::RunAgainCaption()
{
    return tr("&Run Again");
}

QString TFTP_Wnd_Texts::RunAgainHelp()
{
    return tr("Run the same transfer again, with the same file, server and name.");
}

QString TFTP_Wnd_Texts::DetailsTitle()
{
    return tr("Transfer Record: %1");
}

QString TFTP_Wnd_Texts::FileBtnHelp()
{
    return tr("Choose a file to send or name a file to receive.");
}

QString TFTP_Wnd_Texts::TypeHelp()
{
    return tr("Press \u201CSend\u201D to send a file to the TFTP server. Use \u201CReceive\u201D to get a file.");
}

QString TFTP_Wnd_Texts::AddressHelp()
{
    return tr("Enter the name or address of the TFTP server.");
}

QString TFTP_Wnd_Texts::PasswordHelp()
{
    return tr("(Optional) Enter a password to send to the TFTP server. Note that passwords are non-standard and not "
              "all TFTP servers will recognize them.");
}

QString TFTP_Wnd_Texts::RemoteHelp()
{
    return tr("The file's name on the TFTP server, with its folders if it has any (configs/r1.cfg). It follows the "
              "local file until you type in it.");
}

QString TFTP_Wnd_Texts::RemoteResetHelp()
{
    return tr("Name the file on the server as the local file is named.");
}

QString TFTP_Wnd_Texts::FileFldHelp()
{
    return tr("The local file to send or to receive into.");
}

QString TFTP_Wnd_Texts::HintHelp()
{
    return tr("What pressing Start will do, with the file, the server and the options.");
}

QString TFTP_Wnd_Texts::MeterHelp()
{
    return tr("Bytes moved, the rate and the time left; or what the transfer waits for.");
}

QString TFTP_Wnd_Texts::BarHelp()
{
    return tr("How much of the file has been transferred.");
}

QString TFTP_Wnd_Texts::ProgressHelp()
{
    return tr("The block the transfer has reached.");
}

QString TFTP_Wnd_Texts::OutcomeHelp()
{
    return tr("How the transfer ended.");
}

QString TFTP_Wnd_Texts::DropperName()
{
    return tr("File drop area");
}

QString TFTP_Wnd_Texts::DirectionName()
{
    return tr("Direction");
}

QString TFTP_Wnd_Texts::AddressName()
{
    return tr("Server address");
}

QString TFTP_Wnd_Texts::PasswordName()
{
    return tr("Server password");
}

QString TFTP_Wnd_Texts::RemoteName()
{
    return tr("Name on the server");
}

QString TFTP_Wnd_Texts::RemoteResetName()
{
    return tr("Use the local file's name");
}

QString TFTP_Wnd_Texts::BarName()
{
    return tr("Transfer progress");
}

QString TFTP_Wnd_Texts::ProgressName()
{
    return tr("Progress");
}

QString TFTP_Wnd_Texts::OutcomeName()
{
    return tr("Outcome");
}

QString TFTP_Wnd_Texts::HintName()
{
    return tr("What Start will do");
}

QString TFTP_Wnd_Texts::MeterName()
{
    return tr("Transfer figures");
}

QString TFTP_Wnd_Texts::TitlePrefix(int direction)
{
    // The trailing colon and space let the local file's name follow directly.
    return direction == Send ? tr("TFTP Send: ") : tr("TFTP Receive: ");
}

QString TFTP_Wnd_Texts::DirectionCaption(int direction)
{
    return direction == Send ? tr("&Send") : tr("&Receive");
}

QString TFTP_Wnd_Texts::BlockCounter(int direction)
{
    // The trailing space lets the block number be appended directly.
    return direction == Send ? tr("Sent block ") : tr("Received block ");
}

QString TFTP_Wnd_Texts::DropperHelp(int direction)
{
    // The receive wording points to File... and says drops are for sending, in line with
    // DropInReceiveMode.
    return direction == Send
        ? tr("Drop a file to send here.")
        : tr("Press File... to choose where the received file is saved. Files dropped here are for Send.");
}

QString TFTP_Wnd_Texts::FileMissing(int direction)
{
    return direction == Send ? tr("Choose the file to send with File..., or drop it here.")
                             : tr("Choose where to save the file with File....");
}

QString TFTP_Wnd_Texts::RemoteMissing(int direction)
{
    return direction == Send ? tr("Type the file's name on the server.")
                             : tr("Type the name of the file to receive, as the server knows it.");
}

QString TFTP_Wnd_Texts::StartHint(int direction)
{
    return direction == Send ? tr("Press Start to send \u201C%1\u201D to %2.")
                             : tr("Press Start to receive \u201C%1\u201D from %2.");
}

QString TFTP_Wnd_Texts::ModeName(int mode)
{
    // Only ModeText gets the netascii name; any other mode value reads as binary.
    return mode == TransferWindowState::ModeText ? tr("text (netascii)") : tr("binary");
}

QString TFTP_Wnd_Texts::NoticeSummary(bool succeeded)
{
    return succeeded ? tr("Transfer completed") : tr("Transfer failed");
}

QString TFTP_Wnd_Texts::RenamedOutcome(int direction, bool succeeded)
{
    // Success and failure take the same two placeholders in the same order, so one arg chain fills
    // either outcome.
    if (succeeded)
        return direction == Send ? tr("Sent %1 as %2.") : tr("Received %1 from %2.");
    return direction == Send ? tr("Tried to send %1 as %2.") : tr("Tried to receive %1 from %2.");
}

std::vector<TFTP_Wnd_Texts::Described> TFTP_Wnd_Texts::Descriptions()
{
    // Each entry is control name, index, accessible name, description, tip. An index of -1 marks a
    // single control, while the two TypeBBtn rows use 0 and 1, the directions the view registers
    // those buttons with. An empty name leaves the control's own caption as its name. A false tip
    // gives the description to screen readers only. Each name and index must match one the view
    // registers with Place. The texts are translated each time this is built.
    return {
        {"FileDropper", -1, DropperName(), {}, false},
        {"FileBtn", -1, {}, FileBtnHelp(), true},
        // Its name is the file's.
        {"FileFld", -1, {}, FileFldHelp(), false},
        {"Placard1", -1, DirectionName(), TypeHelp(), false},
        {"TypeBBtn", 0, {}, TypeHelp(), true},
        {"TypeBBtn", 1, {}, TypeHelp(), true},
        {"StaticText1", -1, {}, AddressHelp(), false},
        {"StaticText2", -1, {}, PasswordHelp(), false},
        {"StaticText3", -1, {}, RemoteHelp(), false},
        {"AddressFld", -1, AddressName(), AddressHelp(), true},
        {"PasswordFld", -1, PasswordName(), PasswordHelp(), true},
        {"RemoteFld", -1, RemoteName(), RemoteHelp(), true},
        {"RemoteResetBtn", -1, RemoteResetName(), RemoteResetHelp(), true},
        {"TransferPBar", -1, BarName(), BarHelp(), false},
        {"OutputFld", -1, ProgressName(), ProgressHelp(), false},
        {"ErrorFld", -1, OutcomeName(), OutcomeHelp(), false},
        {"MeterFld", -1, MeterName(), MeterHelp(), false},
        {"HintFld", -1, HintName(), HintHelp(), true},
        {"ModeFld", -1, {}, TextModeHelp(), true},
    };
}

}  // namespace ostrel
