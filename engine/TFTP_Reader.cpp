#include "engine/TFTP_Reader.h"

namespace ostrel {

bool TFTP_Reader::Event_Start()
{
    if (const int systemError = CreateTemporaryFile(); systemError != 0) {
        FailOnLocalFile("Couldn't open file", systemError);
        return false;
    }
    if (!BindSocket()) {
        return false;  // the failure shutdown removes the temporary file
    }
    PrepareOptions(0);  // a transfer size of 0 asks the server for the file's
    SendRequest(OpReadRequest);
    lastBlock_ = 1;
    return true;
}

void TFTP_Reader::Event_HandleOther(const Datagram& datagram, PacketKind kind)
{
    if (kind == PacketKind::OptionAck) {
        HandleOptionAck(datagram);
    }
    // ACKs and requests mean nothing to a receiver.
}

void TFTP_Reader::HandleOptionAck(const Datagram& datagram)
{
    if (AwaitingAnswer() && OptionsAsked()) {
        // ACK 0 answers the OACK; block 1 is awaited next.
        if (AcceptOptionAck(datagram)) {
            AcknowledgeInOrder();
            RestartTimer();
        }
    } else if (OptionsInEffect() && lastBlock_ == 1) {
        AcknowledgeAgain();  // the server repeats its OACK: our ACK 0 was lost
    }
}

}  // namespace ostrel
