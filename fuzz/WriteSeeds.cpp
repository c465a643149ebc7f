// Writes the seed inputs of the engine fuzzer into the folder named on the
// command line (fuzz/corpus in the tree):
//   ostrel_fuzz_seeds fuzz/corpus

#include "fuzz/FuzzInput.h"
#include "fuzz/SeedFiles.h"
#include "fuzz/TftpWire.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using ostrel::fuzz::FuzzInput;
namespace wire = ostrel::fuzz::wire;

constexpr std::size_t Block = wire::BlockSize;
constexpr int Period = 3000;

FuzzInput Send(std::size_t size)
{
    FuzzInput input;
    input.fileSize = size;
    return input;
}

FuzzInput Receive()
{
    FuzzInput input;
    input.receive = true;
    return input;
}

// A server's transfer: a read request (it sends `size` bytes) or a write
// request, with these option fields.
FuzzInput Served(bool receive, std::size_t size, std::string fields, int allowedBlock = 1468, int allowedWindow = 8)
{
    FuzzInput input;
    input.server = true;
    input.receive = receive;
    input.fileSize = size;
    input.options = !fields.empty();
    input.requestFields = std::move(fields);
    input.allowedBlockSize = allowedBlock;
    input.allowedWindowSize = allowedWindow;
    return input;
}

FuzzInput WithOptions(FuzzInput input)
{
    input.options = true;
    return input;
}

// The blocks of `content` at `blockSize`, 1 to the short one.
std::vector<std::string> BlocksOf(const std::string& content, std::size_t blockSize)
{
    std::vector<std::string> blocks;
    for (std::size_t block = 1; block <= content.size() / blockSize + 1; ++block) {
        blocks.push_back(
            wire::Data(static_cast<std::int64_t>(block), content.substr((block - 1) * blockSize, blockSize)));
    }
    return blocks;
}

// The server's blocks of `content`, 1 to the short one.
std::vector<std::string> Blocks(const std::string& content)
{
    return BlocksOf(content, Block);
}

std::vector<std::pair<std::string, FuzzInput>> Seeds()
{
    std::vector<std::pair<std::string, FuzzInput>> seeds;

    // Three blocks acknowledged in turn.
    FuzzInput send = Send(2 * Block + 76);
    for (int block = 0; block <= 3; ++block) {
        send.Peer(wire::Ack(block));
    }
    seeds.emplace_back("send-clean", send);

    // Two blocks, then the final wait runs out.
    const std::string content = wire::Pattern(Block + 100);
    FuzzInput receive = Receive();
    for (const auto& data : Blocks(content)) {
        receive.Peer(data);
    }
    receive.Wait(Period);
    seeds.emplace_back("receive-clean", receive);

    // Repeated ACKs, an ACK from a stranger port, a lost ACK made up by the
    // timer, in text mode over a file of exactly two blocks.
    FuzzInput sendRepeats = Send(2 * Block);
    sendRepeats.textMode = true;
    sendRepeats.Peer(wire::Ack(0)).Peer(wire::Ack(0)).Stranger(0, wire::Ack(1)).Wait(Period);
    sendRepeats.Peer(wire::Ack(1)).Peer(wire::Ack(1)).Peer(wire::Ack(2)).Peer(wire::Ack(3));
    seeds.emplace_back("send-duplicates", sendRepeats);

    // Repeated blocks, one ahead, one from another address, and the final
    // block again during the wait, over an existing file.
    const std::string twoBlocks = wire::Pattern(2 * Block);
    const auto blocks = Blocks(twoBlocks);
    FuzzInput receiveRepeats = Receive();
    receiveRepeats.existingTarget = true;
    receiveRepeats.fileSize = 10;
    receiveRepeats.Peer(blocks[0]).Peer(blocks[0]).Peer(blocks[2]).Other(0, blocks[1]);
    receiveRepeats.Peer(blocks[1]).Wait(Period + 1).Peer(blocks[2]).Wait(1000).Peer(blocks[2]).Wait(Period);
    seeds.emplace_back("receive-duplicates", receiveRepeats);

    // The server gives up with an ERROR after the first block.
    FuzzInput receiveError = Receive();
    receiveError.Peer(wire::Data(1, wire::Pattern(Block))).Stranger(1, wire::Error(0, "not yours"));
    receiveError.Peer(wire::Error(1, "File not found"));
    seeds.emplace_back("receive-error", receiveError);

    // A server that never answers.
    FuzzInput silent = Send(100);
    silent.Wait(20 * 1000);
    seeds.emplace_back("send-timeout", silent);

    // Short, long and foreign packets around the real ones.
    FuzzInput malformed = Send(Block + 88);
    malformed.Peer(std::string("\0\4", 2)).Peer(std::string("\0\4\0\0\0", 5)).Peer(wire::Ack(0));
    malformed.Peer(std::string("\1\4\0\1", 4)).Peer(std::string("\0\4\1", 3)).Peer(wire::Data(1, "?"));
    malformed.Peer(std::string("\0\5\0", 3)).Peer(wire::Ack(1)).Peer(wire::Data(9, std::string(600, 'x')));
    seeds.emplace_back("send-malformed", malformed);

    // --- a client with options ---
    // A window of 4 blocks of 100: the server acknowledges the first
    // window, then shows block 7 lost, then repeats an ACK, then ends.
    FuzzInput windowSend = WithOptions(Send(1000));
    windowSend.Peer(wire::OptionAck({{"blksize", "100"}, {"windowsize", "4"}, {"tsize", "1000"}}));
    windowSend.Peer(wire::Ack(4)).Wait(10).Peer(wire::Ack(6)).Peer(wire::Ack(6)).Wait(300);
    windowSend.Peer(wire::Ack(8)).Peer(wire::Ack(11));
    seeds.emplace_back("client-send-window", windowSend);

    // The same from the other side: blocks in order, one lost and sent
    // again, one repeated, the final wait.
    const std::string windowContent = wire::Pattern(650);
    const auto windowBlocks = BlocksOf(windowContent, 100);
    FuzzInput windowReceive = WithOptions(Receive());
    windowReceive.Peer(wire::OptionAck({{"blksize", "100"}, {"windowsize", "4"}, {"tsize", "650"}}));
    windowReceive.Peer(windowBlocks[0]).Peer(windowBlocks[1]).Peer(windowBlocks[3]).Wait(10);
    windowReceive.Peer(windowBlocks[2]).Peer(windowBlocks[3]).Peer(windowBlocks[4]).Peer(windowBlocks[5]);
    windowReceive.Peer(windowBlocks[5]).Peer(windowBlocks[6]).Wait(Period);
    seeds.emplace_back("client-receive-window", windowReceive);

    // A server that refuses options with ERROR 8, twice, then answers the
    // plain request; and one that drops them, then answers the plain one.
    FuzzInput refused = WithOptions(Send(Block + 1));
    refused.Stranger(0, wire::Error(8, "no options")).Stranger(0, wire::Error(8, "no options"));
    refused.Peer(wire::Ack(0)).Peer(wire::Ack(1)).Peer(wire::Ack(2));
    seeds.emplace_back("client-send-options-refused", refused);
    FuzzInput silence = WithOptions(Receive());
    silence.Wait(2 * Period).Peer(wire::Data(1, "short"));
    silence.Wait(Period);
    seeds.emplace_back("client-receive-options-dropped", silence);

    // OACKs a client must refuse: a larger block than asked, an option not
    // asked, a value that is not a number.
    FuzzInput beyond = WithOptions(Receive());
    beyond.Peer(wire::OptionAck({{"blksize", "2000"}}));
    seeds.emplace_back("client-oack-beyond", beyond);
    FuzzInput unknown = WithOptions(Send(10));
    unknown.Peer(wire::OptionAck({{"color", "blue"}, {"windowsize", "x"}}));
    seeds.emplace_back("client-oack-unknown", unknown);

    // --- a server ---
    FuzzInput servedRead = Served(false, 2 * Block + 10, "");
    servedRead.Peer(wire::Ack(0)).Peer(wire::Ack(1)).Stranger(2, wire::Ack(2)).Wait(Period);
    servedRead.Peer(wire::Ack(2)).Peer(wire::Ack(2)).Peer(wire::Ack(3));
    seeds.emplace_back("server-read-plain", servedRead);

    const std::string asked = wire::Fields({{"blksize", "64"}, {"windowsize", "4"}, {"tsize", "0"}, {"timeout", "1"}});
    FuzzInput servedWindow = Served(false, 620, asked, 1468, 3);
    servedWindow.Peer(wire::Data(1, "x")).Peer(wire::Ack(0)).Peer(wire::Ack(0)).Peer(wire::Ack(3)).Wait(10);
    servedWindow.Peer(wire::Ack(4)).Wait(10).Peer(wire::Ack(4)).Peer(wire::Ack(6)).Wait(1000);
    servedWindow.Peer(wire::Ack(9)).Peer(wire::Ack(10));
    seeds.emplace_back("server-read-window", servedWindow);

    const std::string upload = wire::Pattern(Block + 20);
    FuzzInput servedWrite = Served(true, 0, "");
    for (const auto& data : Blocks(upload)) {
        servedWrite.Peer(data).Peer(data);
    }
    servedWrite.Other(1, wire::Data(3, "late")).Wait(Period);
    seeds.emplace_back("server-write-plain", servedWrite);

    const std::string uploadWindow = wire::Pattern(333);
    const auto uploadBlocks = BlocksOf(uploadWindow, 50);
    FuzzInput servedWriteWindow =
        Served(true, 0, wire::Fields({{"blksize", "50"}, {"windowsize", "3"}, {"tsize", "333"}}));
    servedWriteWindow.existingTarget = true;
    servedWriteWindow.Peer(uploadBlocks[0]).Peer(uploadBlocks[2]).Peer(uploadBlocks[1]).Peer(uploadBlocks[2]);
    servedWriteWindow.Peer(uploadBlocks[3]).Peer(uploadBlocks[4]).Peer(uploadBlocks[5]).Peer(uploadBlocks[6]);
    servedWriteWindow.Peer(uploadBlocks[6]).Wait(Period);
    seeds.emplace_back("server-write-window", servedWriteWindow);

    // A request whose options a server must trim or leave out: a block
    // beyond what it allows, a window of 0, timeouts 0 and 256, an option
    // given twice, one it does not know, and one cut off; then silence.
    const std::string odd = wire::Fields({{"BLKSIZE", "65464"},
                                          {"windowsize", "0"},
                                          {"timeout", "0"},
                                          {"timeout", "256"},
                                          {"blksize", "9"},
                                          {"colour", "1"}}) +
        std::string("tsize\0", 6);
    FuzzInput servedOdd = Served(false, 40, odd, 1000, 2);
    servedOdd.Peer(wire::Ack(0)).Wait(20 * 1000);
    seeds.emplace_back("server-odd-options", servedOdd);

    return seeds;
}

}  // namespace

int main(int argc, char** argv)
{
    return ostrel::fuzz::WriteSeedFiles(argc, argv, Seeds());
}
