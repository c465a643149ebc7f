// Writes the seed inputs of the server fuzzer into the folder named on the
// command line (fuzz/server-corpus in the tree):
//   ostrel_server_fuzz_seeds fuzz/server-corpus

#include "fuzz/SeedFiles.h"
#include "fuzz/ServerFuzzInput.h"
#include "fuzz/TftpWire.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using ostrel::UploadPolicy;
using ostrel::fuzz::ServerFuzzInput;
namespace wire = ostrel::fuzz::wire;

// Pause used by most scenarios. The client constants below are the indexes passed as the first
// argument of Listened and Followed.
constexpr int Period = 3000;
constexpr int FirstClient = 0;
constexpr int SecondClient = 1;
constexpr int OtherAddress = 2;
constexpr int IPv6Client = 4;

// Builds a TFTP read request in octet mode. `fields` holds options that are already encoded,
// appended after the mode string, where TFTP options go.
std::string Read(const std::string& name, const std::string& fields = {})
{
    return wire::Request(wire::OpReadRequest, name, "octet") + fields;
}

std::string Write(const std::string& name, const std::string& fields = {})
{
    return wire::Request(wire::OpWriteRequest, name, "octet") + fields;
}

// Each seed starts from these limits unless it passes its own: six transfers at once and three per
// client.
ServerFuzzInput Server(UploadPolicy uploads, int maxTransfers = 6, int maxPerClient = 3)
{
    ServerFuzzInput input;
    input.uploads = uploads;
    input.maxTransfers = maxTransfers;
    input.maxPerClient = maxPerClient;
    return input;
}

// Each pair is a seed's file name and its input; WriteSeedFiles receives the whole list.
std::vector<std::pair<std::string, ServerFuzzInput>> Seeds()
{
    std::vector<std::pair<std::string, ServerFuzzInput>> seeds;

    ServerFuzzInput read = Server(UploadPolicy::Off);
    read.Listened(FirstClient, Read("fw.bin")).Followed(FirstClient, wire::Ack(1)).Followed(FirstClient, wire::Ack(2));
    seeds.emplace_back("read-plain", read);

    ServerFuzzInput readOptions = Server(UploadPolicy::Off);
    // Ack 0 accepts the option acknowledgement. With windowsize 4, Ack 4 closes the first window,
    // Ack 3 repeats an older block, and Ack 7 after the pause acknowledges only part of the second
    // window, blocks 5 to 8.
    readOptions
        .Listened(
            IPv6Client,
            Read("fw.bin", wire::Fields({{"blksize", "100"}, {"tsize", "0"}, {"windowsize", "4"}, {"timeout", "1"}})))
        .Followed(IPv6Client, wire::Ack(0))
        .Followed(IPv6Client, wire::Ack(4))
        .Followed(IPv6Client, wire::Ack(3))
        .Wait(1500)
        .Followed(IPv6Client, wire::Ack(7))
        .Wait(Period);
    seeds.emplace_back("read-options-window", readOptions);

    // Every trick a name can play, to read and to write.
    ServerFuzzInput hostile = Server(UploadPolicy::Replace);
    // Nineteen names, each sent once as a read and once as a write. The length constructor keeps
    // the NUL inside "fw.bin\0x"; a plain literal would stop at it. "\x01" is split from "control"
    // because a hex escape would otherwise swallow the following c.
    const std::string names[] = {"../outside.txt",
                                 "..\\outside.txt",
                                 "/etc/passwd",
                                 "C:\\x",
                                 "c:x",
                                 "a/../../outside.txt",
                                 "....//outside.txt",
                                 "link-out",
                                 "folder-out/inner.txt",
                                 "up/outside.txt",
                                 "up/served/fw.bin",
                                 std::string("fw.bin\0x", 8),
                                 "\x01"
                                 "control",
                                 std::string(600, 'a'),
                                 "sub/f",
                                 "link-in",
                                 "sub",
                                 "//fw.bin",
                                 "\\\\server\\share\\fw.bin"};
    int client = 0;
    for (const std::string& name : names) {
        // client advances twice per name, so a name's read and write come from neighbouring client
        // indexes, wrapping at ClientCount.
        hostile.Listened(client++ % ServerFuzzInput::ClientCount, Read(name));
        hostile.Listened(client++ % ServerFuzzInput::ClientCount, Write(name));
    }
    hostile.Wait(Period);
    seeds.emplace_back("hostile-names", hostile);

    // Makes 516 bytes. Block 1 carries a full 512, and block 2 carries the 4-byte tail, which is
    // shorter than a block and so ends the upload. The second client's 5-byte "short" ends its
    // upload in a single block.
    const std::string upload = wire::Pattern(512) + "tail";
    // Runs the same traffic once under each of three upload policies, and names each seed after
    // its policy.
    for (const auto& [name, policy] :
         {std::pair{"write-replace", UploadPolicy::Replace}, std::pair{"write-versions", UploadPolicy::Versions},
          std::pair{"write-new-names", UploadPolicy::NewNames}}) {
        ServerFuzzInput write = Server(policy);
        write.Listened(FirstClient, Write("r1-confg"))
            .Followed(FirstClient, wire::Data(1, upload.substr(0, 512)))
            .Followed(FirstClient, wire::Data(2, upload.substr(512)))
            .Listened(SecondClient, Write("new.cfg"))
            .Followed(SecondClient, wire::Data(1, "short"))
            .Wait(Period)
            .Wait(Period);
        seeds.emplace_back(name, write);
    }

    // An upload abandoned halfway, one overwritten by a second DATA 1, and
    // one that asks more room than allowed.
    ServerFuzzInput abandoned = Server(UploadPolicy::Versions);
    // half.bin gets one full block and never a short one. twice.bin gets block 1 twice with
    // different contents and ends with an empty block 2. The tsize of huge.bin does not fit in a
    // 32-bit int.
    abandoned.Listened(FirstClient, Write("sub/half.bin"))
        .Followed(FirstClient, wire::Data(1, wire::Pattern(512)))
        .Listened(SecondClient, Write("twice.bin"))
        .Followed(SecondClient, wire::Data(1, wire::Pattern(512)))
        .Followed(SecondClient, wire::Data(1, "different"))
        .Followed(SecondClient, wire::Data(2, ""))
        .Listened(OtherAddress, Write("huge.bin", wire::Fields({{"tsize", "999999999999"}})))
        .Wait(30000);
    seeds.emplace_back("write-abandoned-and-too-big", abandoned);

    ServerFuzzInput windowed = Server(UploadPolicy::NewNames);
    // Blocks are 8 bytes in windows of 4. Block 3 arrives before block 2 and again after it, and
    // the 3-byte block 4, being short, ends the file.
    windowed.Listened(FirstClient, Write("w.bin", wire::Fields({{"blksize", "8"}, {"windowsize", "4"}})))
        .Followed(FirstClient, wire::Data(1, "01234567"))
        .Followed(FirstClient, wire::Data(3, "abcdefgh"))
        .Followed(FirstClient, wire::Data(2, "ABCDEFGH"))
        .Followed(FirstClient, wire::Data(3, "abcdefgh"))
        .Followed(FirstClient, wire::Data(4, "end"))
        .Wait(Period);
    seeds.emplace_back("write-window-reordered", windowed);

    // More requests than the limits, and one repeated while it runs.
    ServerFuzzInput limits = Server(UploadPolicy::Off, 2, 1);
    // With room for two transfers and one per client, one read from every client index overflows
    // both limits. Then the first client asks again at once, and once more after a pause.
    for (int each = 0; each < ServerFuzzInput::ClientCount; ++each) {
        limits.Listened(each, Read("fw.bin"));
    }
    limits.Listened(FirstClient, Read("fw.bin")).Wait(Period).Listened(FirstClient, Read("fw.bin")).Wait(20000);
    seeds.emplace_back("limits-and-repeats", limits);

    // Answering from the listening port: interleaved clients and a stranger.
    ServerFuzzInput nat = Server(UploadPolicy::Replace);
    nat.fromListeningPort = true;
    // Every datagram goes through Listened, DATA and ACKs included. The stranger at OtherAddress
    // acknowledges block 2 before the first client does.
    nat.Listened(FirstClient, Read("fw.bin"))
        .Listened(SecondClient, Write("nat.bin"))
        .Listened(SecondClient, wire::Data(1, "from behind NAT"))
        .Listened(FirstClient, wire::Ack(1))
        .Listened(OtherAddress, wire::Ack(2))
        .Listened(FirstClient, wire::Ack(2))
        .Wait(Period);
    seeds.emplace_back("listening-port-mode", nat);

    // Only the first address may use the server.
    ServerFuzzInput allowed = Server(UploadPolicy::Replace);
    allowed.onlyFirstAddress = true;
    // Requests from OtherAddress and IPv6Client come first. Then SecondClient reads empty.bin and
    // acknowledges block 1.
    allowed.Listened(OtherAddress, Read("fw.bin"))
        .Listened(IPv6Client, Write("x.bin"))
        .Listened(SecondClient, Read("empty.bin"))
        .Followed(SecondClient, wire::Ack(1));
    seeds.emplace_back("client-rules", allowed);
    return seeds;
}

}  // namespace

int main(int argc, char** argv)
{
    // The value WriteSeedFiles returns becomes the program's exit status.
    return ostrel::fuzz::WriteSeedFiles(argc, argv, Seeds());
}
