/*
 * Keeps the help texts as raw string literals and assembles them per command. Send and receive
 * share the common option list and the exit-code table. Serve has its own options and exit codes.
 * Any other command, which includes Help and Version, gets the overview followed by the exit codes
 * and the pointer to each command's help. SeeHelp builds the one-line hint printed after a usage
 * error, and Version builds the version line.
 */
#include "cli/HelpText.h"

#include "cli/ArgumentParser.h"

namespace ostrel {

namespace {

// Raw literals keep the layout exactly as printed. Each text ends with its own newline, so the
// pieces join by plain concatenation.
constexpr const char* Overview = R"(Usage: ostrel send FILE HOST[:PORT]... [OPTIONS]
       ostrel receive NAME HOST[:PORT]... [OPTIONS]
       ostrel serve FOLDER [OPTIONS]
       ostrel COMMAND --help | ostrel --help | ostrel --version
       ostrel [FILE...]            open a transfer window for each FILE
       ostrel -- FILE...           the same for files named like a command

Moves files to and from TFTP servers without a display: send puts a local
file on one or more servers, receive fetches a file from them, serve answers
the devices that fetch files from this computer or send files to it.

)";

// Ends without a blank line, so CommonOptions continues the same option list right after --as.
constexpr const char* SendHelp = R"(Usage: ostrel send FILE HOST[:PORT]... [OPTIONS]

Sends FILE to each HOST (port 69 unless given; IPv6 as [ADDRESS]:PORT).

  --as NAME          the name on the server (default: FILE's own name)
)";

constexpr const char* ReceiveHelp = R"(Usage: ostrel receive NAME HOST[:PORT]... [OPTIONS]

Fetches NAME from each HOST. The file is written beside its target and
replaces it only when the transfer succeeds.

  -o, --output FILE  where to save it (default: the last part of NAME, here);
                     with several servers FILE must hold {host}, which
                     becomes each server's name
)";

// Returned alone: its options and its exit codes differ from send and receive, so neither
// CommonOptions nor ExitCodes is appended.
constexpr const char* ServeHelp = R"(Usage: ostrel serve FOLDER [OPTIONS]

Serves the files in FOLDER over TFTP until Ctrl-C or SIGTERM, and prints one
line per finished transfer or refused request. Names are read inside FOLDER
only: '..', drive letters, control characters and links leading out are
refused.

  --address ADDR     listen on this address of this computer only
                     (default: every address, IPv4 and IPv6)
  --port N           the port (default 69; below 1024 a privilege is needed,
                     which the helper ostrel-bind-helper holds once
                     installed; 6969 needs none, but the devices must be
                     told the port)
  --uploads POLICY   what a device may write: off (the default), new (new
                     names only), versions (an earlier file is kept as
                     NAME.YYYY-MM-DDTHH-MM-SS) or replace
  --allow NET        answer only these addresses or networks
                     (192.168.1.0/24, 2001:db8::/32); may be repeated;
                     others get no answer
  --max N            at most N transfers at once (default 100; 8 per client)
  --elevate          when the helper lacks its privilege, have pkexec run it
                     once as an administrator (it asks for a password)
  -h, --help         this help

Exit codes: 0 stopped by Ctrl-C or SIGTERM; 3 the folder or the port could
not be had; 4 usage.
)";

// Shared by send and receive. It carries the --help line itself, so SendHelp and ReceiveHelp do
// not list it.
constexpr const char* CommonOptions = R"(  --fast             ask for larger blocks, a window of 64 blocks and the size
                     (the server may grant less, or nothing)
  --blksize N        ask for blocks of N bytes (8 to 65464); implies --fast
  --windowsize N     ask for N blocks before each acknowledgement (1 to
                     65535); implies --fast
  --text             label the request netascii; the bytes are not converted
  --password TEXT    append TEXT to the request, for servers that want one
                     (no options then: not with --fast)
  --hosts-from FILE  more servers, one a line (# starts a comment), - for
                     standard input
  --parallel N       at most N transfers at once (default 8)
  -q, --quiet        only failures, on standard error
  -v, --verbose      the transfer's record as it happens
  --json             one JSON object per finished transfer on standard output
  -h, --help         this help
)";

// Starts with a newline, which leaves a blank line after whichever text comes before it.
constexpr const char* ExitCodes = R"(
Exit codes (with several servers, the worst):
  0    success
  1    the server refused (its TFTP error code is in the message)
  2    no answer from the server, or its name did not resolve
  3    a local file problem
  4    usage
  5    refused options, or a protocol failure
  130  interrupted (Ctrl-C or SIGTERM)
)";

// Appended only to the overview, after the exit codes.
constexpr const char* MoreHelp = R"(
Commands: send, receive, serve. "ostrel COMMAND --help" gives a command's options;
"man ostrel" tells more.
)";

}  // namespace

std::string HelpText::For(Invocation::Command command)
{
    switch (command) {
    case Invocation::Command::Send:
        return std::string(SendHelp) + CommonOptions + ExitCodes;
    case Invocation::Command::Receive:
        return std::string(ReceiveHelp) + CommonOptions + ExitCodes;
    case Invocation::Command::Serve:
        return ServeHelp;
    // Help, Version and any other command value fall through to the overview.
    default:
        return std::string(Overview) + ExitCodes + MoreHelp;
    }
}

std::string HelpText::Version()
{
    // Starting from a std::string lets + join the literal, the macro's text and the newline.
    return std::string("ostrel ") + OSTREL_VERSION + "\n";
}

std::string HelpText::SeeHelp(Invocation::Command command)
{
    // CommandWord is empty for Help and Version, which gives the general hint. Receive, for
    // example, gives "Try 'ostrel receive --help'.".
    const std::string word = ArgumentParser::CommandWord(command);
    return word.empty() ? "Try 'ostrel --help'.\n" : "Try 'ostrel " + word + " --help'.\n";
}

}  // namespace ostrel
