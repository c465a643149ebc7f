/*
 * Builds a command line's TransferSpecs, one per server, in the servers' order. Make runs the
 * checks in a fixed order, and any of them can stop it with an error and an exit code. First it
 * reads the servers, then checks the file to send or works out the receive's output paths, then
 * checks the name a send would use on the server. Only when every check passes does it fill the
 * specs, which share the invocation's options and differ only in host and local path.
 */
#include "cli/TransferPlan.h"

#include "cli/ArgumentParser.h"
#include "cli/HostList.h"
#include "cli/HostText.h"
#include "cli/TransferOutcome.h"
#include "engine/TFTP_Base.h"
#include "platform/FolderItem.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace ostrel {

namespace {

constexpr const char* StandardInputName = "-";
// Servers name folders with either separator.
constexpr const char* NameSeparators = "/\\";

// Each search resumes after the inserted text, so text brought in by `with` is never searched
// again.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

TransferPlan::Outcome TransferPlan::Make(const Invocation& invocation, std::istream& standardInput)
{
    Outcome outcome;
    std::vector<std::string> hosts = invocation.hosts;
    outcome.error = ReadHosts(invocation, standardInput, hosts, outcome.exitCode);
    if (!outcome.error.empty())
        return outcome;
    // Every local path starts as the given file; for a receive, OutputPaths overwrites each entry.
    std::vector<std::string> locals(hosts.size(), invocation.file);
    // The exit code is set before the check it belongs to: a bad file to send gives
    // LocalFileProblem, and a bad output plan gives a usage error.
    outcome.exitCode = invocation.Sending() ? TransferOutcome::LocalFileProblem : TransferOutcome::UsageError;
    outcome.error = invocation.Sending() ? CheckFileToSend(invocation.file) : OutputPaths(invocation, hosts, locals);
    if (!outcome.error.empty())
        return outcome;
    outcome.exitCode = TransferOutcome::UsageError;
    outcome.error = CheckNameToSend(invocation);
    if (!outcome.error.empty())
        return outcome;
    outcome.exitCode = 0;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        TransferSpec spec;
        spec.send = invocation.Sending();
        spec.localPath = locals[i];
        // A send names the file on the server by --as, where empty leaves it to the local name; a
        // receive asks the server for the file as given.
        spec.remoteName = invocation.Sending() ? invocation.remoteName : invocation.file;
        spec.host = hosts[i];
        spec.text = invocation.text;
        spec.fast = invocation.fast;
        spec.blockSize = invocation.blockSize;
        spec.windowSize = invocation.windowSize;
        spec.password = invocation.password;
        // Digests are computed only where they are shown: in JSON output or with verbose output.
        spec.digests = invocation.json || invocation.verbosity == Invocation::Verbosity::Verbose;
        outcome.specs.push_back(std::move(spec));
    }
    return outcome;
}

std::string TransferPlan::ReadHosts(const Invocation& invocation, std::istream& standardInput,
                                    std::vector<std::string>& hosts, int& exitCode)
{
    // Every error here is a usage error, except a --hosts-from file that cannot be opened.
    exitCode = TransferOutcome::UsageError;
    if (!invocation.hostsFrom.empty()) {
        const bool fromInput = invocation.hostsFrom == StandardInputName;
        std::ifstream file;
        if (!fromInput) {
            file.open(invocation.hostsFrom);
            if (!file) {
                exitCode = TransferOutcome::LocalFileProblem;
                return "cannot read the servers from " + invocation.hostsFrom + ": " + std::strerror(errno);
            }
        }
        const HostList::Outcome read =
            HostList::Read(fromInput ? standardInput : file, fromInput ? "standard input" : invocation.hostsFrom);
        if (!read.error.empty())
            return read.error;
        hosts.insert(hosts.end(), read.hosts.begin(), read.hosts.end());
    }
    if (hosts.empty())
        return "no server to " + std::string(ArgumentParser::CommandWord(invocation.command)) +
            (invocation.Sending() ? " to" : " from");
    return {};
}

std::string TransferPlan::CheckFileToSend(const std::string& path)
{
    // Judged from the file's status: opening a FIFO would wait for a writer.
    const FolderItem file(path);
    // The checks run from whether the file exists to whether it can be read, so each message names
    // the first problem found.
    if (!file.Exists())
        return "cannot send " + path + ": " + std::strerror(ENOENT);
    if (file.Directory())
        return "cannot send " + path + ": it is a folder";
    if (!file.RegularFile())
        return "cannot send " + path + ": only regular files can be sent";
    if (access(path.c_str(), R_OK) != 0)
        return "cannot send " + path + ": " + std::strerror(errno);
    return {};
}

std::string TransferPlan::CheckNameToSend(const Invocation& invocation)
{
    // The argument parser checked a name given with --as; the local file's
    // own name is known only now.
    if (!invocation.Sending() || !invocation.remoteName.empty())
        return {};
    // Only a send without --as gets here: the name is the last part of the local path, checked
    // against the mode and password the request will carry.
    const std::string problem =
        TFTP_Base::RemoteNameProblem(FolderItem(invocation.file).Name(), Invocation::ModeName(invocation.text),
                                     invocation.password.value_or(std::string()));
    return problem.empty() ? problem : "the file's name cannot be sent: " + problem + " (give --as NAME)";
}

std::string TransferPlan::OutputPaths(const Invocation& invocation, const std::vector<std::string>& hosts,
                                      std::vector<std::string>& paths)
{
    // The part after the last separator of either kind names the saved file, e.g. 'dir\boot.bin'
    // gives 'boot.bin'; an empty part, '.' or '..' cannot be used.
    const std::size_t slash = invocation.file.find_last_of(NameSeparators);
    const std::string lastPart = slash == std::string::npos ? invocation.file : invocation.file.substr(slash + 1);
    const bool lastPartUsable = !lastPart.empty() && lastPart != "." && lastPart != "..";
    std::string output = invocation.output;
    std::error_code ignored;
    // No -o, or a -o naming an existing folder, saves under that last part, e.g. -o out with file
    // 'a/b.img' gives 'out/b.img'.
    if (output.empty() || std::filesystem::is_directory(output, ignored)) {
        if (!lastPartUsable)
            return "'" + invocation.file + "' ends in no file name to save under: give -o FILE";
        output = output.empty() ? lastPart : (std::filesystem::path(output) / lastPart).string();
    }
    const bool perHost = output.find(ArgumentParser::HostPlaceholder) != std::string::npos;
    // Several servers need {host} in the path, or every transfer would write the same file.
    if (hosts.size() > 1 && !perHost)
        return "receiving from several servers needs -o with {host} in it, so that each file has its own name";
    std::set<std::string> seen;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        paths[i] = ReplaceAll(output, ArgumentParser::HostPlaceholder, HostText::AsFileNamePart(hosts[i]));
        // Even with {host}, two hosts can give the same file name part, as when a server is given
        // twice, so duplicates are caught here.
        if (!seen.insert(paths[i]).second)
            return "two transfers would write " + paths[i] + ": is a server given twice?";
    }
    return {};
}

}  // namespace ostrel
