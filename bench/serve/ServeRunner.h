#pragma once
// Runs the server benchmark: makes the files, then for each server (started
// on 127.0.0.1, serving the workspace's folder) measures the fetches, the
// uploads, the fetch over the delayed link and the transfers through the
// faulty one, with the server's CPU and memory (ProcessMeter), and checks
// every file byte for byte and the folder for leftovers. The first failure
// ends the run with a BenchError.

#include "bench/BenchWorkspace.h"
#include "bench/ClientRuns.h"
#include "bench/Kit.h"
#include "bench/serve/ServeOptions.h"
#include "bench/serve/ServeResults.h"
#include "support/LoopbackServer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::bench {

class ServeRunner {
public:
    ServeRunner(ServeOptions options, std::filesystem::path selfBinary);

    ServeResults Run();

private:
    // A group of clients at once: their commands, and for each the file
    // that must arrive and the one it must equal.
    struct Batch {
        ServeRow row;
        ClientRuns::Job job;
        // The relay the clients talk through, if any, kept until they end.
        std::shared_ptr<FaultRelay> relay;
    };
    struct Server {
        ServeServer kind;
        std::unique_ptr<testsupport::LoopbackServer> process;
        std::unique_ptr<ProcessMeter> meter;
    };

    void MakePayloads();
    Server Start(ServeServer kind) const;
    void MeasureServer(ServeServer kind, ServeResults& results);
    void MeasureFetches(Server& server, ServeResults& results);
    void MeasureUploads(Server& server, ServeResults& results);
    void MeasureDelayed(Server& server, ServeResults& results);
    void MeasureFaults(Server& server, ServeResults& results);
    void MeasureMemory(Server& server, ServeResults& results);

    // One client: its command, and the file it must deliver beside the one
    // it must equal.
    using Client = std::pair<ClientRuns::Command, std::pair<std::filesystem::path, std::filesystem::path>>;
    using MakeClient = std::function<Client(int index, int port)>;
    // `count` clients at once, each made by `make` with the port to talk
    // to: the server's, or that of a relay with `link`'s faults.
    Batch Clients(const Server& server, ServePart part, const std::string& name, int count,
                  const std::optional<FaultSettings>& link, const MakeClient& make) const;
    // Where client `index` of this batch puts a file it fetches.
    std::filesystem::path Landing(const char* stem, int index) const;
    // The batch `repeat` times; the run of median time.
    ServeRow Measure(Server& server, const std::function<Batch()>& makeBatch);
    ServeRow RunBatch(Server& server, Batch batch);
    // Names in the served folder besides the payloads.
    std::string Leftovers() const;

    static std::string Name(ServeServer kind);
    std::filesystem::path Served(const char* name) const { return workspace_.Served() / name; }

    ServeOptions options_;
    std::filesystem::path self_;
    BenchWorkspace workspace_;
    ClientRuns clients_;
    int batchNumber_ = 0;
};

}  // namespace ostrel::bench
