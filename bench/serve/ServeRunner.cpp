#include "bench/serve/ServeRunner.h"

#include "bench/ClientCommands.h"
#include "bench/CpuLoad.h"
#include "bench/PayloadFiles.h"
#include "support/AtftpdServer.h"
#include "support/DnsmasqServer.h"
#include "support/OstrelServer.h"
#include "support/TftpdServer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <utility>

namespace ostrel::bench {

namespace {

constexpr std::chrono::seconds ClientTimeLimit{900};
constexpr std::uint64_t BytesPerKB = 1024;
constexpr std::uint64_t BytesPerMB = 1024 * 1024;
constexpr std::uint64_t MemoryReferenceMB = 1;
// What a fast client asks: an Ethernet frame's block; a window as atftp
// and Ostrel ask, and as U-Boot does.
constexpr int FrameBlockSize = 1468;
constexpr int FastWindow = 64;
constexpr int UBootWindow = 16;
constexpr std::chrono::milliseconds DelayedLinkOneWay{5};
constexpr double FaultRate = 0.05;
// Ostrel's server takes more at once than its default 100 transfers.
constexpr const char* OstrelMaxTransfers = "1000";

constexpr const char* FetchPayload = "fetch.bin";
constexpr const char* ReferencePayload = "reference.bin";
constexpr const char* DelayedPayload = "delayed.bin";
constexpr const char* FaultPayload = "fault.bin";
constexpr const char* UploadPayload = "upload.bin";

// A fast client's options as U-Boot and atftp ask them: the block of an
// Ethernet frame and a window.
std::vector<std::string> AtftpAsks(int window)
{
    return {"blksize " + std::to_string(FrameBlockSize), "windowsize " + std::to_string(window)};
}

std::string Numbered(const std::string& stem, int batch, int index)
{
    return stem + "-" + std::to_string(batch) + "-" + std::to_string(index) + ".bin";
}

}  // namespace

ServeRunner::ServeRunner(ServeOptions options, std::filesystem::path selfBinary)
    : options_(std::move(options))
    , self_(std::move(selfBinary))
    , clients_(workspace_.Logs(), ClientTimeLimit)
{
}

ServeResults ServeRunner::Run()
{
    for (const std::string& binary : {options_.tftpBinary, options_.atftpBinary, options_.ostrelBinary}) {
        if (::access(binary.c_str(), X_OK) != 0) {
            throw BenchError(binary + " is missing: install tftp-hpa and atftp, and build ostrel");
        }
    }
    MakePayloads();
    ServeResults results;
    std::optional<CpuLoad> load;
    if (options_.busy) {
        load.emplace(CpuLoad::Cores());
        results.loadProcesses = load->Processes();
    }
    for (const ServeServer kind : options_.servers) {
        MeasureServer(kind, results);
    }
    return results;
}

void ServeRunner::MakePayloads()
{
    const std::pair<std::filesystem::path, std::uint64_t> payloads[] = {
        {Served(FetchPayload), options_.fetchSizeMB * BytesPerMB},
        {Served(ReferencePayload), MemoryReferenceMB * BytesPerMB},
        {Served(DelayedPayload), options_.delayedSizeMB * BytesPerMB},
        {Served(FaultPayload), options_.faultSizeKB * BytesPerKB},
        {workspace_.Outbox() / UploadPayload, options_.uploadSizeMB * BytesPerMB},
    };
    for (const auto& [file, size] : payloads) {
        std::fprintf(stderr, "making %s\n", file.filename().c_str());
        PayloadFiles::MakeRandomFile(file, size);
        Interruption::ThrowIfRequested();
    }
}

std::string ServeRunner::Name(ServeServer kind)
{
    switch (kind) {
    case ServeServer::Ostrel:
        return "ostrel";
    case ServeServer::TftpdHpa:
        return "tftpd-hpa";
    case ServeServer::Atftpd:
        return "atftpd";
    case ServeServer::Dnsmasq:
        break;
    }
    return "dnsmasq";
}

ServeRunner::Server ServeRunner::Start(ServeServer kind) const
{
    testsupport::LoopbackServer::Settings settings;
    settings.root = workspace_.Served();
    settings.groupChanged = Interruption::SetServerGroup;
    settings.abandon = Interruption::Requested;
    settings.output = workspace_.Logs() / (Name(kind) + ".log");
    Server server{kind, nullptr, nullptr};
    try {
        switch (kind) {
        case ServeServer::Ostrel:
            settings.binary = options_.ostrelBinary;
            settings.extraArguments = {"--uploads", "new", "--max", OstrelMaxTransfers};
            server.process = std::make_unique<testsupport::OstrelServer>(std::move(settings));
            break;
        case ServeServer::TftpdHpa:
            settings.binary = options_.tftpdBinary;
            server.process = std::make_unique<testsupport::TftpdServer>(std::move(settings));
            break;
        case ServeServer::Atftpd:
            settings.binary = options_.atftpdBinary;
            settings.extraArguments = {"--logfile", (workspace_.Logs() / "atftpd.log").string()};
            server.process = std::make_unique<testsupport::AtftpdServer>(std::move(settings));
            break;
        case ServeServer::Dnsmasq:
            settings.binary = options_.dnsmasqBinary;
            server.process = std::make_unique<testsupport::DnsmasqServer>(std::move(settings));
            break;
        }
    } catch (const std::runtime_error& failure) {
        Interruption::ThrowIfRequested();
        throw BenchError(failure.what());
    }
    std::fprintf(stderr, "%s serving on %s\n", Name(kind).c_str(), server.process->ClientAddress().c_str());
    server.meter = std::make_unique<ServerMeter>(server.process->Pid());
    return server;
}

void ServeRunner::MeasureServer(ServeServer kind, ServeResults& results)
{
    std::optional<Server> started;
    try {
        started.emplace(Start(kind));
    } catch (const BenchError& failure) {
        // dnsmasq listens on port 69 alone, which another server may hold.
        if (kind != ServeServer::Dnsmasq || failure.Interrupted()) {
            throw;
        }
        results.notes.push_back("dnsmasq not measured: " + std::string(failure.what()));
        return;
    }
    Server& server = *started;
    MeasureMemory(server, results);
    MeasureFetches(server, results);
    // dnsmasq serves reads only.
    if (kind != ServeServer::Dnsmasq) {
        MeasureUploads(server, results);
    }
    // Windows of 16 need a server that grants windowsize.
    if (kind == ServeServer::Ostrel || kind == ServeServer::Atftpd) {
        MeasureDelayed(server, results);
    }
    if (kind == ServeServer::Ostrel) {
        MeasureFaults(server, results);
    }
}

ServeRunner::Batch
ServeRunner::Fetches(ServePart part, const std::string& clientName, int count, const std::filesystem::path& payload,
                     const std::function<ClientRuns::Command(const std::string& local)>& client) const
{
    Batch batch;
    batch.row.part = part;
    batch.row.client = clientName;
    batch.row.clients = count;
    batch.row.bytesEach = std::filesystem::file_size(payload);
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path local = workspace_.Inbox() / Numbered("fetched", batchNumber_, i);
        batch.commands.push_back(client(local.string()));
        batch.arrivals.emplace_back(payload, local);
    }
    return batch;
}

void ServeRunner::MeasureMemory(Server& server, ServeResults& results)
{
    // One plain fetch of a small file: the reference for the growth with
    // the file's size and with the transfers running.
    const int port = server.process->Port();
    results.rows.push_back(Measure(server, [&] {
        return Fetches(ServePart::Memory, "tftp-hpa", 1, Served(ReferencePayload), [&](const std::string& local) {
            return ClientCommands::TftpHpa(options_.tftpBinary, port, false, local, ReferencePayload);
        });
    }));
}

void ServeRunner::MeasureFetches(Server& server, ServeResults& results)
{
    const std::string atftpName = "atftp " + std::to_string(FrameBlockSize) + "/" + std::to_string(FastWindow);
    for (const bool plain : {true, false}) {
        for (const int count : {1, options_.fetchClients}) {
            results.rows.push_back(Measure(server, [&] {
                // Many clients come through a relay that gives each an
                // address of its own, as devices on a network have.
                std::shared_ptr<FaultRelay> relay;
                if (count > 1) {
                    FaultSettings spread;
                    spread.addressPerClient = true;
                    relay = std::make_shared<FaultRelay>(server.process->Port(), spread);
                }
                const int port = relay ? relay->Port() : server.process->Port();
                Batch batch = Fetches(ServePart::Fetch, plain ? "tftp-hpa" : atftpName, count, Served(FetchPayload),
                                      [&](const std::string& local) {
                                          return plain ? ClientCommands::TftpHpa(options_.tftpBinary, port, false,
                                                                                 local, FetchPayload)
                                                       : ClientCommands::Atftp(options_.atftpBinary, port, false, local,
                                                                               FetchPayload, AtftpAsks(FastWindow));
                                      });
                batch.relay = relay;
                return batch;
            }));
        }
    }
}

void ServeRunner::MeasureUploads(Server& server, ServeResults& results)
{
    results.rows.push_back(Measure(server, [&] {
        FaultSettings spread;
        spread.addressPerClient = true;
        auto relay = std::make_shared<FaultRelay>(server.process->Port(), spread);
        Batch batch;
        batch.relay = relay;
        batch.row.part = ServePart::Upload;
        batch.row.client = "tftp-hpa";
        batch.row.clients = options_.uploadClients;
        const std::filesystem::path source = workspace_.Outbox() / UploadPayload;
        batch.row.bytesEach = std::filesystem::file_size(source);
        for (int i = 0; i < options_.uploadClients; ++i) {
            const std::string remote = Numbered("uploaded", batchNumber_, i);
            batch.commands.push_back(
                ClientCommands::TftpHpa(options_.tftpBinary, relay->Port(), true, source.string(), remote));
            batch.arrivals.emplace_back(source, Served(remote.c_str()));
        }
        return batch;
    }));
}

void ServeRunner::MeasureDelayed(Server& server, ServeResults& results)
{
    const std::string client = "atftp " + std::to_string(FrameBlockSize) + "/" + std::to_string(UBootWindow);
    results.rows.push_back(Measure(server, [&] {
        FaultSettings delayed;
        delayed.oneWayDelay = DelayedLinkOneWay;
        auto relay = std::make_shared<FaultRelay>(server.process->Port(), delayed);
        Batch batch = Fetches(ServePart::Delayed, client, 1, Served(DelayedPayload), [&](const std::string& local) {
            return ClientCommands::Atftp(options_.atftpBinary, relay->Port(), false, local, DelayedPayload,
                                         AtftpAsks(UBootWindow));
        });
        batch.relay = relay;
        return batch;
    }));
}

void ServeRunner::MeasureFaults(Server& server, ServeResults& results)
{
    results.rows.push_back(Measure(server, [&] {
        FaultSettings faulty{FaultRate, FaultRate, FaultRate};
        faulty.addressPerClient = true;
        faulty.seed = static_cast<std::uint64_t>(batchNumber_) + 1;
        auto relay = std::make_shared<FaultRelay>(server.process->Port(), faulty);
        Batch batch = Fetches(ServePart::Faults, "ostrel --fast", options_.faultClients, Served(FaultPayload),
                              [&](const std::string& local) {
                                  return ClientCommands::OstrelCli(options_.ostrelBinary,
                                                                   {ClientCommands::OnLoopback(relay->Port())}, false,
                                                                   local, FaultPayload, {"--fast"});
                              });
        batch.relay = relay;
        const std::filesystem::path source = Served(FaultPayload);
        for (int i = 0; i < options_.faultClients; ++i) {
            const std::string remote = Numbered("faulty", batchNumber_, i);
            batch.commands.push_back(ClientCommands::OstrelCli(options_.ostrelBinary,
                                                               {ClientCommands::OnLoopback(relay->Port())}, true,
                                                               source.string(), remote, {"--fast"}));
            batch.arrivals.emplace_back(source, Served(remote.c_str()));
        }
        batch.row.clients = 2 * options_.faultClients;
        return batch;
    }));
}

ServeRow ServeRunner::Measure(Server& server, const std::function<Batch()>& makeBatch)
{
    std::vector<ServeRow> runs;
    for (int run = 0; run < options_.repeat; ++run) {
        runs.push_back(RunBatch(server, makeBatch()));
    }
    std::sort(runs.begin(), runs.end(), [](const ServeRow& a, const ServeRow& b) { return a.seconds < b.seconds; });
    ServeRow row = runs[runs.size() / 2];
    row.server = Name(server.kind);
    std::fprintf(stderr, "%-9s %-16s %3dx %8llu KiB: %8.2f MB/s, server CPU %.2f s, peak RSS %ld KiB %s\n",
                 row.server.c_str(), row.client.c_str(), row.clients,
                 static_cast<unsigned long long>(row.bytesEach / BytesPerKB), row.MBPerSecond(), row.serverCpuSeconds,
                 row.serverPeakRssKiB, row.note.c_str());
    return row;
}

ServeRow ServeRunner::RunBatch(Server& server, Batch batch)
{
    ++batchNumber_;
    server.meter->Begin();
    const std::vector<ChildResult> ended = clients_.RunSideBySide(batch.commands);
    // A client's last acknowledgement may still be on its way.
    if (batch.relay) {
        batch.relay->Drain();
        batch.relay.reset();
    }
    const ServerMeter::Cost cost = server.meter->End();

    ServeRow row = batch.row;
    row.seconds = ClientRuns::Together(ended).wholeSeconds;
    std::vector<double> each;
    for (const ChildResult& client : ended) {
        each.push_back(client.WallSeconds());
    }
    std::sort(each.begin(), each.end());
    row.slowestSeconds = each.back();
    row.medianSeconds = each[each.size() / 2];
    row.serverCpuSeconds = cost.cpuSeconds;
    row.serverPeakRssKiB = cost.peakRssKiB;
    for (std::size_t i = 0; i < batch.arrivals.size(); ++i) {
        const auto& [expected, arrived] = batch.arrivals[i];
        ClientRuns::Verify(expected, arrived, ended[i], Name(server.kind) + " " + row.client);
        std::filesystem::remove(arrived);
    }
    const std::string leftovers = Leftovers();
    row.note = leftovers.empty() ? "byte-exact" : "byte-exact, LEFT BEHIND: " + leftovers;
    return row;
}

std::string ServeRunner::Leftovers() const
{
    const std::set<std::string> payloads = {FetchPayload, ReferencePayload, DelayedPayload, FaultPayload};
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(workspace_.Served())) {
        const std::string name = entry.path().filename().string();
        if (payloads.count(name) == 0) {
            names += (names.empty() ? "" : " ") + name;
        }
    }
    return names;
}

}  // namespace ostrel::bench
