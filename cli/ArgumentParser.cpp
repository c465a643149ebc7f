/*
 * Turns the command-line words into an Invocation, a help request, or a usage error. Parse looks
 * at the first word: send, receive and serve go to a CommandReader, while version and help forms
 * are handled directly. CommandReader walks the arguments from left to right, separating operands
 * from options. It matches each option against the Options table, checks that the option is
 * allowed for this command and not repeated, and calls the option's apply function. Afterwards it
 * assigns the operands and checks options that depend on each other. Only the first error is kept,
 * and reading stops as soon as one exists.
 */
#include "cli/ArgumentParser.h"

#include "cli/HostText.h"
#include "engine/TFTP_Base.h"
#include "platform/AddressText.h"
#include "server/ClientRules.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string_view>

namespace ostrel {

namespace {

using Command = Invocation::Command;

constexpr const char* SendWord = "send";
constexpr const char* ReceiveWord = "receive";
constexpr const char* ServeWord = "serve";
constexpr const char* HelpWord = "help";
constexpr const char* HelpOption = "--help";
constexpr const char* ShortHelpOption = "-h";
constexpr const char* VersionOption = "--version";
constexpr const char* EndOfOptions = "--";

// Bit flags: an option's `commands` mask is ANDed with the current command's bit, and ForBoth
// covers send and receive but not serve.
enum CommandMask : unsigned { ForSend = 1, ForReceive = 2, ForBoth = ForSend | ForReceive, ForServe = 4 };

constexpr int HighestPort = 65535;
// More transfers at once than any desktop serves; a typo of a zero too many
// is caught.
constexpr int MostTransfers = 10000;

// The words of --uploads, in UploadPolicy's order.
struct UploadWord {
    const char* word;
    UploadPolicy policy;
};
// ReadUploads searches this table in order, and the first exact match wins.
constexpr UploadWord UploadWords[] = {
    {"off", UploadPolicy::Off},
    {"new", UploadPolicy::NewNames},
    {"versions", UploadPolicy::Versions},
    {"replace", UploadPolicy::Replace},
};

// What an option does with its value (empty for options without one); a
// non-empty result is the usage error.
using Apply = std::string (*)(Invocation&, const std::string&);

// One row of the option table. apply receives an empty value for options that take none.
struct OptionSpec {
    const char* name;  // without the leading "--"
    char shortName;    // 0: none
    bool takesValue;
    // A CommandMask combination naming the commands that accept the option.
    unsigned commands;
    Apply apply;
    bool repeatable = false;  // each value counts (--allow NET...)
};

// std::from_chars accepts neither leading spaces nor a plus sign. The stop != end check also
// rejects trailing text such as "12x", and an empty value is rejected explicitly. `into` is left
// untouched on any error, and the error message gives the allowed range.
std::string ReadCount(const std::string& value, int lowest, int highest, int& into)
{
    int number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, problem] = std::from_chars(value.data(), end, number);
    if (value.empty() || problem != std::errc() || stop != end || number < lowest || number > highest) {
        return "'" + value + "' is not a number from " + std::to_string(lowest) + " to " + std::to_string(highest);
    }
    into = number;
    return {};
}

std::string ReadUploads(Invocation& inv, const std::string& value)
{
    // Matching is exact and case-sensitive.
    for (const UploadWord& entry : UploadWords) {
        if (value == entry.word) {
            inv.uploads = entry.policy;
            return {};
        }
    }
    return "--uploads takes off, new, versions or replace, not '" + value + "'";
}

std::string ReadAddress(Invocation& inv, const std::string& value)
{
    // A name would need the resolver; a server listens on its own numbers.
    inv.address = AddressText::Canonical(AddressText::StripBrackets(value));
    // An empty canonical form is read as an invalid address. inv.address is assigned either way.
    return inv.address.empty() ? "--address takes a numeric IPv4 or IPv6 address of this computer, not '" + value + "'"
                               : std::string();
}

std::string ReadAllowed(Invocation& inv, const std::string& value)
{
    // Validated by trying the rule on a throwaway ClientRules. The text is stored exactly as
    // given.
    if (!ClientRules().Allow(value))
        return "--allow takes an address or a network (192.168.1.0/24, 2001:db8::/32), not '" + value + "'";
    inv.allow.push_back(value);
    return {};
}

// An explicit size asks for the options as --fast does, with this size.
std::string ReadSize(const std::string& value, int lowest, int highest, std::optional<int>& into, bool& fast)
{
    int number = 0;
    if (std::string problem = ReadCount(value, lowest, highest, number); !problem.empty()) {
        return problem;
    }
    into = number;
    fast = true;
    return {};
}

// Captureless lambdas convert to the Apply function pointer, which lets this table be constexpr.
// The row order also decides which row FindOption returns first.
constexpr OptionSpec Options[] = {
    {"as", 0, true, ForSend,
     [](Invocation& inv, const std::string& v) {
         inv.remoteName = v;
         return std::string();
     }},
    {"output", 'o', true, ForReceive,
     [](Invocation& inv, const std::string& v) {
         inv.output = v;
         return v.empty() ? std::string("the output file's name is empty") : std::string();
     }},
    {"fast", 0, false, ForBoth,
     [](Invocation& inv, const std::string&) {
         inv.fast = true;
         return std::string();
     }},
    {"blksize", 0, true, ForBoth,
     [](Invocation& inv, const std::string& v) {
         return ReadSize(v, TFTP_Options::SmallestBlockSize, TFTP_Options::LargestBlockSize, inv.blockSize, inv.fast);
     }},
    {"windowsize", 0, true, ForBoth,
     [](Invocation& inv, const std::string& v) {
         return ReadSize(v, 1, TFTP_Options::LargestWindowSize, inv.windowSize, inv.fast);
     }},
    {"text", 0, false, ForBoth,
     [](Invocation& inv, const std::string&) {
         inv.text = true;
         return std::string();
     }},
    {"password", 0, true, ForBoth,
     [](Invocation& inv, const std::string& v) {
         inv.password = v;
         return std::string();
     }},
    {"hosts-from", 0, true, ForBoth,
     [](Invocation& inv, const std::string& v) {
         inv.hostsFrom = v;
         return v.empty() ? std::string("--hosts-from needs a file, or - for standard input") : std::string();
     }},
    {"parallel", 0, true, ForBoth,
     [](Invocation& inv, const std::string& v) { return ReadCount(v, 1, ArgumentParser::MostParallel, inv.parallel); }},
    {"quiet", 'q', false, ForBoth,
     [](Invocation& inv, const std::string&) {
         inv.verbosity = Invocation::Verbosity::Quiet;
         return std::string();
     }},
    {"verbose", 'v', false, ForBoth,
     [](Invocation& inv, const std::string&) {
         inv.verbosity = Invocation::Verbosity::Verbose;
         return std::string();
     }},
    {"json", 0, false, ForBoth,
     [](Invocation& inv, const std::string&) {
         inv.json = true;
         return std::string();
     }},
    {"address", 0, true, ForServe, ReadAddress},
    {"port", 0, true, ForServe,
     [](Invocation& inv, const std::string& v) { return ReadCount(v, 1, HighestPort, inv.port); }},
    {"uploads", 0, true, ForServe, ReadUploads},
    {"allow", 0, true, ForServe, ReadAllowed, true},
    {"max", 0, true, ForServe,
     [](Invocation& inv, const std::string& v) { return ReadCount(v, 1, MostTransfers, inv.maxTransfers); }},
    {"elevate", 0, false, ForServe,
     [](Invocation& inv, const std::string&) {
         inv.elevate = true;
         return std::string();
     }},
};

// Version and Help have no bit of their own, so they fall into ForReceive here.
unsigned MaskOf(Command command)
{
    if (command == Command::Serve)
        return ForServe;
    return command == Command::Send ? ForSend : ForReceive;
}

// The long form compares everything after the first two characters with the name. The short form
// needs exactly two characters, where the second is the short name. A name without a short form
// has shortName 0, so it never matches the short form.
const OptionSpec* FindOption(std::string_view argument)
{
    for (const OptionSpec& option : Options) {
        const bool longForm = argument.size() > 2 && argument.substr(2) == option.name;
        const bool shortForm = option.shortName != 0 && argument.size() == 2 && argument[1] == option.shortName;
        if (longForm || shortForm)
            return &option;
    }
    return nullptr;
}

bool IsHelp(std::string_view argument)
{
    return argument == HelpOption || argument == ShortHelpOption;
}

// One command's arguments, read left to right.
class CommandReader {
public:
    // The reader holds a reference to `arguments`, so the vector must outlive Read.
    CommandReader(Command command, const std::vector<std::string>& arguments)
        : arguments_(arguments)
    {
        outcome_.invocation.command = command;
    }

    ArgumentParser::Outcome Read()
    {
        std::vector<std::string> operands;
        bool optionsEnded = false;
        // Index 0 is the command word. index_ is a member because ReadOption moves it forward to
        // consume a separate value.
        for (index_ = 1; index_ < arguments_.size() && outcome_.error.empty(); ++index_) {
            const std::string& argument = arguments_[index_];
            // A lone "-" and every argument after "--" count as operands, for example a host or
            // file named "-".
            if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
                operands.push_back(argument);
            } else if (argument == EndOfOptions) {
                optionsEnded = true;
            } else if (IsHelp(argument)) {
                // Returns a fresh outcome: the options already applied and any operands are
                // discarded.
                return HelpOutcome();
            } else {
                ReadOption(argument);
            }
        }
        // Operands are assigned only if the options were read without error, and the cross-checks
        // run only after that.
        if (outcome_.error.empty())
            TakeOperands(operands);
        if (outcome_.error.empty())
            CheckTogether();
        return outcome_;
    }

private:
    Invocation& Inv() { return outcome_.invocation; }
    const char* Word() { return ArgumentParser::CommandWord(Inv().command); }

    // Keeps the first error. Passing an empty string, as every successful apply call does, changes
    // nothing.
    void Fail(std::string error)
    {
        if (outcome_.error.empty())
            outcome_.error = std::move(error);
    }

    ArgumentParser::Outcome HelpOutcome()
    {
        ArgumentParser::Outcome help;
        help.invocation.helpFor = Inv().command;
        return help;
    }

    void ReadOption(const std::string& argument)
    {
        const std::size_t equals = argument.find('=');
        // Only "--name=value" is split. A short option always takes its value from the next
        // argument, and "-o=x" is looked up whole and reported as unknown.
        const bool joined = argument.starts_with(EndOfOptions) && equals != std::string::npos;
        const std::string name = joined ? argument.substr(0, equals) : argument;
        const OptionSpec* option = FindOption(name);
        if (!option) {
            Fail(std::string("unknown option ") + name);
            return;
        }
        // Errors name the long form even when the short form was typed.
        const std::string shown = std::string(EndOfOptions) + option->name;
        if ((option->commands & MaskOf(Inv().command)) == 0) {
            Fail(std::string(Word()) + " has no option " + shown);
            return;
        }
        // The name is recorded even for repeatable options, and such options simply apply each new
        // value. For example, two --allow values are both appended.
        if (!seen_.insert(option->name).second && !option->repeatable) {
            Fail(shown + " is given twice");
            return;
        }
        std::string value;
        if (option->takesValue) {
            if (joined) {
                value = argument.substr(equals + 1);
            } else if (index_ + 1 < arguments_.size()) {
                // The next argument is taken as the value even if it begins with "-".
                value = arguments_[++index_];
            } else {
                Fail(shown + " needs a value");
                return;
            }
        } else if (joined) {
            Fail(shown + " takes no value");
            return;
        }
        // A non-empty message from apply becomes the usage error.
        Fail(option->apply(Inv(), value));
    }

    void TakeOperands(const std::vector<std::string>& operands)
    {
        // serve takes exactly one operand, the folder, and has no hosts.
        if (Inv().command == Command::Serve) {
            if (operands.size() != 1)
                Fail(operands.empty() ? "serve needs the FOLDER to serve" : "serve takes one FOLDER");
            else
                Inv().file = operands.front();
            return;
        }
        const bool sending = Inv().Sending();
        if (operands.empty()) {
            Fail(sending ? "send needs the FILE to send and a HOST" : "receive needs the NAME to receive and a HOST");
            return;
        }
        Inv().file = operands.front();
        // Every operand after the first is a host. Hosts may be missing only when --hosts-from was
        // given.
        Inv().hosts.assign(operands.begin() + 1, operands.end());
        if (Inv().hosts.empty() && Inv().hostsFrom.empty()) {
            Fail(std::string(Word()) + " needs a HOST (or --hosts-from FILE)");
            return;
        }
        // Each host is checked, and the first one with a problem supplies the error.
        for (const std::string& host : Inv().hosts)
            Fail(HostText::Problem(host));
    }

    void CheckTogether()
    {
        const Invocation& inv = Inv();
        if (inv.command == Command::Serve) {
            if (inv.file.empty())
                Fail("the folder's name is empty");
            return;
        }
        // Uses seen_ rather than verbosity, because the later option would otherwise silently
        // override the earlier one.
        if (seen_.contains("quiet") && seen_.contains("verbose"))
            Fail("--quiet and --verbose contradict each other");
        if (inv.fast && inv.password)
            Fail("--fast, --blksize and --windowsize cannot go with --password: a request with a password has no "
                 "room for options");
        if (inv.file.empty())
            Fail(inv.Sending() ? "the file's name is empty" : "the name on the server is empty");
        // When sending, the remote name is checked only if --as gave one. When receiving, the file
        // operand is itself the remote name, so it is always checked, in the mode selected by
        // --text.
        const std::string remote = inv.Sending() ? inv.remoteName : inv.file;
        if (!remote.empty() || !inv.Sending()) {
            const std::string problem = TFTP_Base::RemoteNameProblem(remote, Invocation::ModeName(inv.text),
                                                                     inv.password.value_or(std::string()));
            if (!problem.empty())
                Fail("the name on the server cannot be sent: " + problem);
        }
        // Catches "--as=" or --as followed by an empty argument, which the option's apply function
        // accepts.
        if (seen_.contains("as") && inv.remoteName.empty())
            Fail("--as needs a name");
    }

    const std::vector<std::string>& arguments_;
    // The position of the argument being read; kept as a member so ReadOption can advance it.
    std::size_t index_ = 0;
    std::set<std::string> seen_;
    ArgumentParser::Outcome outcome_;
};

std::optional<Command> CommandNamed(const std::string& word)
{
    for (const Command command : {Command::Send, Command::Receive, Command::Serve}) {
        if (word == ArgumentParser::CommandWord(command))
            return command;
    }
    return std::nullopt;
}

ArgumentParser::Outcome Usage(std::string error)
{
    ArgumentParser::Outcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

ArgumentParser::Outcome HelpFor(Command command)
{
    ArgumentParser::Outcome outcome;
    outcome.invocation.helpFor = command;
    return outcome;
}

}  // namespace

// Commands without a word of their own give an empty string.
const char* ArgumentParser::CommandWord(Invocation::Command command)
{
    switch (command) {
    case Command::Send:
        return SendWord;
    case Command::Receive:
        return ReceiveWord;
    case Command::Serve:
        return ServeWord;
    default:
        return "";
    }
}

// Covers every form Parse accepts as its first word, including the help and version forms.
bool ArgumentParser::IsCommandWord(const std::string& argument)
{
    return argument == SendWord || argument == ReceiveWord || argument == ServeWord || argument == HelpWord ||
        IsHelp(argument) || argument == VersionOption;
}

ArgumentParser::Outcome ArgumentParser::Parse(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return Usage("no command given");
    const std::string& word = arguments.front();
    if (const std::optional<Command> command = CommandNamed(word))
        return CommandReader(*command, arguments).Read();
    // Everything after the first word: not allowed after --version, and a single command name
    // after help.
    const bool tail = arguments.size() > 1;
    if (word == VersionOption) {
        if (tail)
            return Usage("--version takes nothing after it");
        ArgumentParser::Outcome version;
        version.invocation.command = Command::Version;
        return version;
    }
    // Bare help gives general help. "help send" or "--help send" gives help for that command. An
    // unknown name, or more than one word after help, is a usage error.
    if (word == HelpWord || IsHelp(word)) {
        if (!tail)
            return HelpFor(Command::Help);
        if (const std::optional<Command> command = CommandNamed(arguments[1]); command && arguments.size() == 2)
            return HelpFor(*command);
        return Usage("help takes one command: send, receive or serve");
    }
    return Usage("unknown command '" + word + "'");
}

}  // namespace ostrel
