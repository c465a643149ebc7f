#pragma once
// The rules a TFTP server keeps whatever its clients send, judged step by
// step from the outside (the datagrams it sends, the served folder's tree,
// what was touched beside it):
//   - nothing beside the served folder is opened, read or written;
//   - a datagram is answered only to its sender, a client that is not
//     allowed gets nothing, and a request at most one packet (no
//     amplification); anything else at most the window granted to that
//     client; an expiry at most the window of each client served;
//   - no DATA is larger than the block size granted to its client plus its
//     header, and nothing else larger than a plain DATA packet;
//   - no more transfers run than the limits, overall and per client address;
//   - an entry of the folder never disappears; a new or changed one is
//     always a completed upload (the client's DATA blocks taken in order up
//     to the short one), or, keeping versions, the earlier entry under its
//     new name; with uploads off nothing changes, with new names only no
//     existing entry changes; keeping versions, no earlier entry is lost;
//   - at the end every transfer has ended and no temporary file is left.

#include "fuzz/Judge.h"
#include "server/UploadPolicy.h"
#include "support/sim/SimWorld.h"

#include <compare>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::fuzz {

class ServerOracle final : public Judge {
public:
    // One entry of the served folder: a file's content, a folder, a link's
    // target.
    struct Entry {
        enum class Kind { File, Folder, Link } kind = Kind::File;
        std::string content;
        bool operator==(const Entry&) const = default;
    };
    using Tree = std::map<std::string, Entry>;  // by path inside the folder

    struct ClientAt {
        std::string address;
        int port = 0;
        auto operator<=>(const ClientAt&) const = default;
    };

    struct Setup {
        UploadPolicy uploads = UploadPolicy::Off;
        int listenPort = 0;
        int maxTransfers = 0;
        int maxPerClient = 0;
        std::set<std::string> refusedAddresses;
    };

    ServerOracle(Setup setup, Tree before);

    // The port the server last answered `client` from; 0 when none.
    int TransferPortOf(const ClientAt& client) const;

    // The transfers running after a step: all of them, and by client address.
    struct Running {
        int all = 0;
        std::map<std::string, int> byAddress;
    };

    void CheckDatagram(const ClientAt& from, int toPort, const std::string& data,
                       const std::vector<sim::SentDatagram>& sent, const Running& running);
    void CheckClock(const std::vector<sim::SentDatagram>& sent, const Running& running);
    // `touched`: the entries beside the served folder touched in the step.
    void CheckOutside(const std::vector<std::string>& touched) const;
    void CheckTree(const Tree& now);
    void CheckEnd(const Tree& now, int running, const std::vector<std::string>& temporaries);

private:
    static constexpr std::size_t PlainBlockSize = 512;

    struct Client {
        int transferPort = 0;
        bool served = false;  // sent more than an ERROR: a transfer ran for it
        std::size_t blockSize = PlainBlockSize;
        int window = 1;
        // The DATA blocks sent to its transfer since its last write began.
        std::vector<std::pair<int, std::string>> uploadLog;
        std::size_t uploadBlockSize = PlainBlockSize;
    };

    void CheckSize(const sim::SentDatagram& sent, const Client& client) const;
    void CheckRunning(const Running& running) const;
    // What the step's packets tell about `client`: its transfer's port, the
    // options granted, the start of a write.
    void Learn(Client& client, const sim::SentDatagram& sent, bool answersRequest, bool writeRequest);
    void LearnOptions(Client& client, const std::string& oack) const;
    // The bytes of the client's write when its blocks reach a short one.
    static std::optional<std::string> Completed(const Client& client);
    bool IsCompletedUpload(const std::string& content) const;
    bool NewEntryAllowed(const Entry& entry, bool existed, const std::vector<Entry>& replaced) const;

    Setup setup_;
    Tree last_;
    std::map<ClientAt, Client> clients_;
    std::set<std::string> completed_;  // uploads whose log has since been started over
};

}  // namespace ostrel::fuzz
