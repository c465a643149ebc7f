/*
 * Runs the server benchmark. Run checks the client programs, writes the random payloads, keeps a
 * CPU load alive and hands each chosen server to MeasureServer. MeasureServer starts the server
 * and measures memory, fetches, uploads, the delayed link and the faulty link, skipping the parts
 * a server cannot take part in. Each part gives Measure a function that builds a Batch through
 * Clients: one command per client, each paired with the expected file and the file where the data
 * arrives, optionally through a FaultRelay. Measure runs a fresh batch options_.repeat times
 * through RunBatch and keeps the median run. batchNumber_ is shared across all of these: file
 * names and the fault seed take it when a batch is built, and RunBatch raises it afterwards, so
 * every run uses new names.
 */
#include "bench/serve/ServeRunner.h"

#include "bench/ClientCommands.h"
#include "bench/CpuLoad.h"
#include "bench/Kit.h"
#include "support/DnsmasqServer.h"
#include "support/OstrelServer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>
#include <utility>

namespace ostrel::bench {

namespace {

// The time limit handed to the client runner for the clients it starts.
constexpr std::chrono::seconds ClientTimeLimit{900};
constexpr std::uint64_t BytesPerKB = 1024;
constexpr std::uint64_t BytesPerMB = 1024 * 1024;
// Size of the small file whose plain fetch is the memory reference.
constexpr std::uint64_t MemoryReferenceMB = 1;
// What a fast client asks: an Ethernet frame's block; a window as atftp
// and Ostrel ask, and as U-Boot does.
constexpr int FrameBlockSize = 1468;
constexpr int FastWindow = 64;
constexpr int UBootWindow = 16;
constexpr std::chrono::milliseconds DelayedLinkOneWay{5};
// Used three times over, as the loss, duplicate and reorder rate of the faulty link.
constexpr double FaultRate = 0.05;
// Ostrel's server takes more at once than its default 100 transfers.
constexpr const char* OstrelMaxTransfers = "1000";
// Served files are made this long before the first request, as a server's
// files are: Ostrel hashes a file changed within the last two seconds anew
// for every read, and remembers the digests of one that has settled.
constexpr std::chrono::seconds PayloadsSettle{3};

// The four payloads served from the Served folder, which Leftovers expects to find there, and the
// upload source, which lives in Outbox.
constexpr const char* FetchPayload = "fetch.bin";
constexpr const char* ReferencePayload = "reference.bin";
constexpr const char* DelayedPayload = "delayed.bin";
constexpr const char* FaultPayload = "fault.bin";
constexpr const char* UploadPayload = "upload.bin";

// A fast client's options as U-Boot and atftp ask them: the block of an
// Ethernet frame and a window.
std::vector<std::string> AtftpAsks(int window)
{
    // For example, a window of 16 gives {"blksize 1468", "windowsize 16"}.
    return {"blksize " + std::to_string(FrameBlockSize), "windowsize " + std::to_string(window)};
}

std::string AtftpName(int window)
{
    // The row's client label, e.g. "atftp 1468/64".
    return "atftp " + std::to_string(FrameBlockSize) + "/" + std::to_string(window);
}

std::string Numbered(const std::string& stem, int batch, int index)
{
    // For example, ("fetched", 3, 0) gives "fetched-3-0.bin"; the batch number keeps one run's
    // files apart from the next run's.
    return stem + "-" + std::to_string(batch) + "-" + std::to_string(index) + ".bin";
}

}  // namespace

ServeRunner::ServeRunner(ServeOptions options, std::filesystem::path selfBinary)
    : options_(std::move(options))
    , self_(std::move(selfBinary))
    , workspace_("ostrel-bench-serve")
    , clients_(workspace_.Logs(), ClientTimeLimit)
{
}

ServeResults ServeRunner::Run()
{
    // Checked before any payload is written.
    options_.programs.RequireClients();
    MakePayloads();
    ServeResults results;
    // Kept alive across every server's measurements, so each server runs under the same load.
    const CpuLoad load(options_.busy);
    results.loadProcesses = load.Processes();
    for (const ServeServer kind : options_.servers) {
        MeasureServer(kind, results);
    }
    return results;
}

void ServeRunner::MakePayloads()
{
    // The upload source is kept in Outbox, outside the served folder, so the server never serves
    // it and the uploads arrive there under names of their own.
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
    // One wait after all the files, not one per file.
    std::this_thread::sleep_for(PayloadsSettle);
}

std::string ServeRunner::Name(ServeServer kind)
{
    // Indexes the names by the enumerator's value, relying on both having the same order.
    return ServeServerNames[static_cast<int>(kind)];
}

ServeRunner::Server ServeRunner::Start(ServeServer kind) const
{
    const std::string name = Name(kind);
    // The kind is recorded so Measure can name the rows; the meter can only be made once the
    // process exists.
    Server server{kind, nullptr, nullptr};
    switch (kind) {
    case ServeServer::Ostrel:
        server.process = workspace_.Start<testsupport::OstrelServer>(
            workspace_.ServerSettings(name, options_.programs.ostrel,
                                      {"--uploads", "new", "--max", OstrelMaxTransfers}),
            name);
        break;
    case ServeServer::TftpdHpa:
        server.process = workspace_.StartServer(options_.programs.tftpd);
        break;
    case ServeServer::Atftpd:
        server.process = workspace_.StartAtftpd(options_.programs.atftpd);
        break;
    case ServeServer::Dnsmasq:
        server.process = workspace_.Start<testsupport::DnsmasqServer>(
            workspace_.ServerSettings(name, options_.programs.dnsmasq), name);
        break;
    }
    // Watches the server's process, so each batch's Begin and End measure the same server.
    server.meter = std::make_unique<ProcessMeter>(server.process->Pid());
    return server;
}

void ServeRunner::MeasureServer(ServeServer kind, ServeResults& results)
{
    // Held in an optional so a failed Start can be caught without a default-constructed Server.
    std::optional<Server> started;
    try {
        started.emplace(Start(kind));
    } catch (const BenchError& failure) {
        // dnsmasq listens on port 69 alone, which another server may hold.
        if (kind != ServeServer::Dnsmasq || failure.Interrupted()) {
            // Only a dnsmasq start that was not interrupted is downgraded to a note; every other
            // failure ends the run.
            throw;
        }
        results.notes.push_back("dnsmasq not measured: " + std::string(failure.what()));
        return;
    }
    Server& server = *started;
    // Memory first, then the fetches: together they give the rows ServeReport::PrintMemory reads.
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

ServeRunner::Batch ServeRunner::Clients(const Server& server, ServePart part, const std::string& name, int count,
                                        const std::optional<FaultSettings>& link, const MakeClient& make) const
{
    Batch batch;
    // The relay is shared through the Batch, so it lives until RunBatch drains and drops it.
    if (link) {
        batch.relay = std::make_shared<FaultRelay>(server.process->Port(), *link);
    }
    // Clients are pointed at the relay when there is one, otherwise straight at the server.
    const int port = batch.relay ? batch.relay->Port() : server.process->Port();
    for (int i = 0; i < count; ++i) {
        // `make` returns a client's command and its pair of expected file and arrival file.
        auto [command, arrival] = make(i, port);
        batch.job.commands.push_back(std::move(command));
        batch.job.arrivals.push_back(std::move(arrival));
    }
    batch.row.part = part;
    batch.row.client = name;
    batch.row.clients = count;
    // bytesEach is the size of the first client's expected file, so every client in a batch is
    // taken to move that many bytes.
    batch.row.bytesEach = std::filesystem::file_size(batch.job.arrivals.front().first);
    return batch;
}

std::filesystem::path ServeRunner::Landing(const char* stem, int index) const
{
    // Lands in Inbox under the current batch number, so repeated runs never reuse a file.
    return workspace_.Inbox() / Numbered(stem, batchNumber_, index);
}

void ServeRunner::MeasureMemory(Server& server, ServeResults& results)
{
    // One plain fetch of a small file: the reference for the growth with
    // the file's size and with the transfers running.
    results.rows.push_back(Measure(server, [&] {
        // A single client with no relay, talking to the server directly.
        return Clients(server, ServePart::Memory, "tftp-hpa", 1, std::nullopt, [&](int i, int port) {
            const std::filesystem::path local = Landing("fetched", i);
            return Client{ClientCommands::TftpHpa(options_.programs.tftp, port, false, local, ReferencePayload),
                          {Served(ReferencePayload), local}};
        });
    }));
}

void ServeRunner::MeasureFetches(Server& server, ServeResults& results)
{
    // Many clients come through a relay that gives each an address of its
    // own, as devices on a network have.
    FaultSettings spread;
    spread.addressPerClient = true;
    // Window 0 means plain tftp-hpa. This gives four rows: 1 and fetchClients clients, each plain
    // and with atftp.
    for (const int window : {0, FastWindow}) {
        for (const int count : {1, options_.fetchClients}) {
            results.rows.push_back(Measure(server, [&] {
                const std::string name = window == 0 ? "tftp-hpa" : AtftpName(window);
                // One client goes direct; many go through the relay that spreads them over
                // addresses.
                const auto link = count > 1 ? std::optional(spread) : std::nullopt;
                return Clients(server, ServePart::Fetch, name, count, link, [&](int i, int port) {
                    const std::filesystem::path local = Landing("fetched", i);
                    return Client{
                        window == 0 ? ClientCommands::TftpHpa(options_.programs.tftp, port, false, local, FetchPayload)
                                    : ClientCommands::Atftp(options_.programs.atftp, port, false, local, FetchPayload,
                                                            AtftpAsks(window)),
                        {Served(FetchPayload), local}};
                });
            }));
        }
    }
}

void ServeRunner::MeasureUploads(Server& server, ServeResults& results)
{
    FaultSettings spread;
    spread.addressPerClient = true;
    const std::filesystem::path source = workspace_.Outbox() / UploadPayload;
    results.rows.push_back(Measure(server, [&] {
        // Uploads always go through the spreading relay, even with a single uploader.
        return Clients(server, ServePart::Upload, "tftp-hpa", options_.uploadClients, spread, [&](int i, int port) {
            const std::string remote = Numbered("uploaded", batchNumber_, i);
            return Client{ClientCommands::TftpHpa(options_.programs.tftp, port, true, source, remote),
                          {source, Served(remote.c_str())}};
        });
    }));
}

void ServeRunner::MeasureDelayed(Server& server, ServeResults& results)
{
    FaultSettings delayed;
    delayed.oneWayDelay = DelayedLinkOneWay;
    results.rows.push_back(Measure(server, [&] {
        return Clients(server, ServePart::Delayed, AtftpName(UBootWindow), 1, delayed, [&](int i, int port) {
            const std::filesystem::path local = Landing("fetched", i);
            return Client{ClientCommands::Atftp(options_.programs.atftp, port, false, local, DelayedPayload,
                                                AtftpAsks(UBootWindow)),
                          {Served(DelayedPayload), local}};
        });
    }));
}

void ServeRunner::MeasureFaults(Server& server, ServeResults& results)
{
    // As many clients fetch as send.
    const int each = options_.faultClients;
    results.rows.push_back(Measure(server, [&] {
        // The seed changes with every batch, so each repeat sees a different fault pattern.
        FaultSettings faulty{.lossRate = FaultRate, .duplicateRate = FaultRate, .reorderRate = FaultRate};
        faulty.addressPerClient = true;
        faulty.seed = static_cast<std::uint64_t>(batchNumber_) + 1;
        return Clients(server, ServePart::Faults, "ostrel --fast", 2 * each, faulty, [&](int i, int port) {
            // The first `each` clients fetch and the rest send. For example, with each = 10, i =
            // 0..9 fetch and 10..19 upload.
            const bool send = i >= each;
            const std::string remote = send ? Numbered("faulty", batchNumber_, i) : FaultPayload;
            // Senders upload the served fault.bin itself under a new name, so every client is
            // checked against the same file.
            const std::filesystem::path local = send ? Served(FaultPayload) : Landing("fetched", i);
            return Client{ClientCommands::OstrelCli(options_.programs.ostrel, {ClientCommands::OnLoopback(port)}, send,
                                                    local, remote, {"--fast"}),
                          {Served(FaultPayload), send ? Served(remote.c_str()) : local}};
        });
    }));
}

ServeRow ServeRunner::Measure(Server& server, const std::function<Batch()>& makeBatch)
{
    std::vector<ServeRow> runs;
    for (int run = 0; run < options_.repeat; ++run) {
        runs.push_back(RunBatch(server, makeBatch()));
    }
    // Sorts the runs by whole time and takes the one at index size / 2. With 4 runs that is index
    // 2, the upper of the two middle runs.
    std::sort(runs.begin(), runs.end(), [](const ServeRow& a, const ServeRow& b) { return a.seconds < b.seconds; });
    // The whole row of that one run is kept, so its CPU and RSS come from the same run as its
    // time.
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
    // Raised before the run, so the next batch Measure builds gets new names.
    ++batchNumber_;
    // Metering starts before the clients and ends only after the relay is drained, so the server's
    // handling of the last datagrams is counted.
    server.meter->Begin();
    const std::vector<ChildResult> ended = clients_.RunAndVerify(batch.job, Name(server.kind) + " " + batch.row.client);
    // A client's last acknowledgement may still be on its way.
    if (batch.relay) {
        // Drained before it is dropped, so late datagrams still reach the server before its cost
        // is read.
        batch.relay->Drain();
        batch.relay.reset();
    }
    const ProcessMeter::Cost cost = server.meter->End();

    ServeRow row = batch.row;
    row.seconds = ClientRuns::Together(ended).wholeSeconds;
    std::vector<double> each;
    for (const ChildResult& client : ended) {
        each.push_back(client.WallSeconds());
    }
    std::sort(each.begin(), each.end());
    row.slowestSeconds = each.back();
    // Index size / 2 of the sorted times. For 20 clients that is index 10, the eleventh fastest.
    row.medianSeconds = each[each.size() / 2];
    row.serverCpuSeconds = cost.cpuSeconds;
    row.serverPeakRssKiB = cost.peakRssKiB;
    const std::string leftovers = Leftovers();
    // Any leftover names are added to the note, where the report shows them.
    row.note = leftovers.empty() ? "byte-exact" : "byte-exact, LEFT BEHIND: " + leftovers;
    return row;
}

std::string ServeRunner::Leftovers() const
{
    // Anything else at the top level of the served folder counts as a leftover, such as an
    // uploaded file still present. Names are joined with single spaces.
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
