#include "engine/TFTP_ServedWrite.h"

#include <utility>

namespace ostrel {

bool TFTP_ServedWrite::Serve(const TFTP_Request& request, const std::string& peerAddress, int peerPort,
                             FolderItemPtr file, const TFTP_Options::ServerAllows& allows)
{
    if (request.IsRead() || !BeginServing(request, peerAddress, peerPort, std::move(file))) {
        return false;
    }
    // A client told of success must find its file there: it takes its
    // place before the final ACK, and a refusal then goes instead.
    CommitWhenComplete();
    if (const int systemError = CreateTemporaryFile(); systemError != 0) {
        FailOnLocalFileTellingPeer("Couldn't open file", systemError);
        return false;
    }
    lastBlock_ = 1;
    const std::string granted = GrantOptions(request, allows, std::nullopt);
    if (!granted.empty()) {
        AnswerWithOptions(granted);
    } else {
        EnterExchange();
        AcknowledgeInOrder();  // ACK 0
    }
    return true;
}

bool TFTP_ServedWrite::Event_Start()
{
    HandleFatalError(0, "A served transfer starts from its request");
    return false;
}

}  // namespace ostrel
