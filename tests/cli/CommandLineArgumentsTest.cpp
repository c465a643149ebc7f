// Command lines that end before anything is sent: usage errors, help and
// the version, and local files that cannot be sent, each with its exit code
// and the words that say what was wrong. No network is touched: nothing
// here gets as far as a lookup.

#include "cli/CommandLine.h"
#include "cli/ServeCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ostrel {
namespace {

using testsupport::TempDir;

// A request holds at most 512 bytes: a name longer than that, and a file's
// name (at most 255 bytes) that a long password leaves no room for.
const std::string LongName(600, 'n');
// At 250 bytes the name still fits a file system's 255-byte limit, so the file can be made, but
// with 300 bytes of password it no longer fits in one request.
const std::string LongFile(250, 'f');
const std::string LongPassword(300, 'p');

// One command line with what it must end in: the exit code, and a piece of text that must appear
// in the output that code selects.
struct Case {
    std::vector<std::string> arguments;  // FILE, DIR (and DIR/name) and FIFO stand for the fixture's paths
    std::string input;                   // standard input
    int exitCode;
    std::string said;  // on standard output for 0, on standard error otherwise
};

class CommandLineArgumentsTest : public ::testing::TestWithParam<Case> {
protected:
    // Every instance gets fresh files in its own folder: a regular file, a file with the long
    // name, and a FIFO that is neither a regular file nor a folder. A failing mkfifo stops the
    // test before its case runs.
    void SetUp() override
    {
        TempDir::WriteFile(folder / "fw.bin", "firmware");
        TempDir::WriteFile(folder / LongFile, "a file whose name is longer than a request");
        ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    }

    // Placeholders are swapped for real paths only here, because the folder's location exists only
    // once the fixture does. For example, "DIR/none" becomes the folder joined with "none", and
    // anything that is not a placeholder passes through unchanged.
    std::string Expand(const std::string& argument) const
    {
        if (argument == "FILE")
            return folder / "fw.bin";
        if (argument == "DIR")
            return folder.Path();
        if (argument.starts_with("DIR/"))
            return folder / argument.substr(4);
        if (argument == "FIFO")
            return folder / "fifo";
        return argument;
    }

    // A fresh folder for each parameter, holding the files made in SetUp.
    TempDir folder;
};

TEST_P(CommandLineArgumentsTest, EndsWithItsCodeAndSaysWhy)
{
    const Case& c = GetParam();
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(Expand(argument));
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(c.input);
    Console console{out, err, in};
    CommandLine commandLine(console);

    // A value means the command line ended by itself without starting a transfer, which every case
    // here must do; the simulation tests expect no value once transfers begin.
    const std::optional<int> code = commandLine.Begin(arguments);

    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, c.exitCode);
    // Success text is looked for on standard output, and the text of every failure on standard
    // error.
    const std::string said = c.exitCode == 0 ? out.str() : err.str();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // Exit code 4 marks the usage errors, and each of them must also point the user at --help.
    if (c.exitCode == 4) {
        EXPECT_NE(err.str().find("--help"), std::string::npos) << "a usage error shows where the help is";
    }
}

// Exit codes in the table are 0 for help and the version, and 4 for a command line that is wrong
// in itself. Code 3 covers a local file, a servers list or a folder that cannot be read or served.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineArgumentsTest,
    ::testing::Values(
        // help and the version
        Case{{"--help"}, "", 0, "Exit codes"}, Case{{"send", "--help"}, "", 0, "--as NAME"},
        Case{{"receive", "x", "-h"}, "", 0, "--output FILE"}, Case{{"help", "receive"}, "", 0, "{host}"},
        Case{{"--version"}, "", 0, "ostrel 0."}, Case{{"--version", "x"}, "", 4, "takes nothing"},
        Case{{"serve", "--help"}, "", 0, "--uploads POLICY"}, Case{{"help", "serve"}, "", 0, "--allow NET"},
        // operands
        Case{{"send"}, "", 4, "needs the FILE"}, Case{{"send", "FILE"}, "", 4, "needs a HOST"},
        Case{{"receive", "", "127.0.0.1"}, "", 4, "name on the server is empty"},
        // options read strictly
        Case{{"send", "FILE", "127.0.0.1", "--bogus"}, "", 4, "unknown option --bogus"},
        Case{{"receive", "x", "127.0.0.1", "--as", "y"}, "", 4, "receive has no option --as"},
        Case{{"send", "FILE", "127.0.0.1", "-o", "y"}, "", 4, "send has no option --output"},
        Case{{"send", "FILE", "127.0.0.1", "--as", "a", "--as=b"}, "", 4, "--as is given twice"},
        Case{{"send", "FILE", "127.0.0.1", "--as"}, "", 4, "--as needs a value"},
        Case{{"send", "FILE", "127.0.0.1", "--fast=yes"}, "", 4, "--fast takes no value"},
        Case{{"send", "FILE", "127.0.0.1", "--parallel", "0"}, "", 4, "from 1 to 256"},
        Case{{"send", "FILE", "127.0.0.1", "--parallel", "8x"}, "", 4, "'8x' is not a number"},
        Case{{"send", "FILE", "127.0.0.1", "--blksize", "7"}, "", 4, "is not a number from 8 to 65464"},
        Case{{"send", "FILE", "127.0.0.1", "--windowsize", "0"}, "", 4, "is not a number from 1 to 65535"},
        Case{{"send", "FILE", "127.0.0.1", "--blksize", "1024", "--password", "x"}, "", 4, "cannot go with --password"},
        // options that contradict each other
        Case{{"send", "FILE", "127.0.0.1", "-q", "-v"}, "", 4, "contradict"},
        Case{{"send", "FILE", "127.0.0.1", "--fast", "--password", "p"}, "", 4, "cannot go with --password"},
        Case{{"receive", LongName, "127.0.0.1"}, "", 4, "cannot be sent"},
        Case{{"send", "DIR/" + LongFile, "127.0.0.1", "--password", LongPassword}, "", 4, "give --as NAME"},
        // servers: checked, never looked up when they can only be literals
        Case{{"send", "FILE", "300.1.2.3"}, "", 4, "'300.1.2.3' is not an IPv4 address"},
        Case{{"send", "FILE", "1.2.3"}, "", 4, "not an IPv4 address"},
        Case{{"send", "FILE", "[2001:db8::1"}, "", 4, "is not a server"},
        Case{{"send", "FILE", "1:2:3:4:5:6:7:8:9"}, "", 4, "not an IPv6 address"},
        Case{{"send", "FILE", "router:70000"}, "", 4, "port from 1 to 65535"},
        Case{{"send", "FILE", "--hosts-from", "-"}, "# none\n\n", 4, "no server to send to"},
        Case{{"send", "FILE", "--hosts-from", "-"}, "127.0.0.1\n  router:0 \n", 4, "standard input line 2"},
        Case{{"send", "FILE", "--hosts-from", "DIR/none"}, "", 3, "cannot read the servers"},
        // the local file
        Case{{"send", "DIR/missing", "127.0.0.1"}, "", 3, "No such file"},
        Case{{"send", "DIR", "127.0.0.1"}, "", 3, "it is a folder"},
        Case{{"send", "FIFO", "127.0.0.1"}, "", 3, "only regular files"},
        // serve
        Case{{"serve"}, "", 4, "needs the FOLDER"}, Case{{"serve", "DIR", "DIR"}, "", 4, "takes one FOLDER"},
        Case{{"serve", "DIR", "--uploads", "sometimes"}, "", 4, "off, new, versions or replace"},
        Case{{"serve", "DIR", "--allow", "10.0.0.0/8", "--allow", "10.0.0.0/33"}, "", 4, "not '10.0.0.0/33'"},
        Case{{"serve", "DIR", "--address", "router.lan"}, "", 4, "numeric"},
        Case{{"serve", "DIR", "--port", "0"}, "", 4, "from 1 to 65535"},
        Case{{"serve", "DIR", "--max", "3", "--max", "4"}, "", 4, "--max is given twice"},
        Case{{"serve", "DIR", "--fast"}, "", 4, "serve has no option --fast"},
        Case{{"send", "FILE", "127.0.0.1", "--uploads", "new"}, "", 4, "send has no option --uploads"},
        Case{{"receive", "f", "127.0.0.1", "--elevate"}, "", 4, "receive has no option --elevate"},
        Case{{"serve", "DIR/missing", "--elevate"}, "", 3, "cannot serve"},
        Case{{"serve", "DIR/missing", "--port", "1"}, "", 3, "cannot serve"},
        // where received files go
        Case{{"receive", "configs/", "127.0.0.1"}, "", 4, "give -o FILE"},
        Case{{"receive", "r1.cfg", "127.0.0.1", "127.0.0.2"}, "", 4, "-o with {host}"},
        Case{{"receive", "r1.cfg", "127.0.0.1", "127.0.0.1", "-o", "{host}.cfg"}, "", 4, "given twice?"}));

// For each failure of the port helper, the text must name port 69 on every address and the cause,
// then offer only the ways that can help. A lack of privilege offers another port, setcap on the
// helper and --elevate, and a port already in use offers another port. An address not on this
// computer offers neither.
TEST(ServeCommandText, WhatThePortHelperMetIsSaidWithTheWaysLeft)
{
    using Failure = BindHelperClient::Failure;
    struct Case {
        Failure failure;
        bool elevate;
        const char* says;
    };
    const Case cases[] = {
        {Failure::HelperMissing, false, "ostrel-bind-helper is not installed"},
        {Failure::LacksCapability, false, "lacks the capability"},
        {Failure::ElevatorMissing, true, "pkexec, which --elevate uses, is not installed"},
        {Failure::ElevationCancelled, true, "dialog was dismissed"},
        {Failure::ElevationRefused, true, "pkexec did not allow"},
        {Failure::AddressInUse, false, "ss -ulpn sport = :69"},
        {Failure::NotThisComputer, false, "not one of this computer's"},
    };
    for (const Case& c : cases) {
        // Only elevate is set, so every other field of the invocation keeps what Invocation gives
        // by default.
        Invocation invocation;
        invocation.elevate = c.elevate;
        const std::string text = ServeCommand::HelperProblemText(c.failure, invocation, "/usr/bin/ostrel-bind-helper");
        // Each failing check then shows the whole text.
        SCOPED_TRACE(text);
        EXPECT_NE(text.find("cannot listen on [::]:69"), std::string::npos);
        EXPECT_NE(text.find(c.says), std::string::npos);
        // Five of the seven failures count as a lack of privilege: the helper missing, its
        // capability missing, and elevation missing, cancelled or refused.
        const bool privilege = c.failure != Failure::AddressInUse && c.failure != Failure::NotThisComputer;
        EXPECT_EQ(text.find("--port 6969") != std::string::npos, privilege || c.failure == Failure::AddressInUse);
        EXPECT_EQ(text.find("setcap cap_net_bind_service=+ep /usr/bin/ostrel-bind-helper") != std::string::npos,
                  privilege);
        // Every row with elevate set is also a privilege failure, so --elevate must appear in
        // exactly the five privilege rows.
        EXPECT_EQ(text.find("--elevate") != std::string::npos, privilege || c.elevate);
    }
}

}  // namespace
}  // namespace ostrel
