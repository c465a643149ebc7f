/*
 * Installs this responder as the dialog answerer for its lifetime and restores the replaced one
 * when it goes, logging each request before answering it with the set function or the default.
 */
#include "support/gui/DialogResponder.h"

namespace ostrel {

DialogResponder::DialogResponder()
    : previous_(DialogAnswerer::Install(this))
{
}

DialogResponder::~DialogResponder()
{
    DialogAnswerer::Install(previous_);
}

DialogButton DialogResponder::Respond(const MessageDialogRequest& request)
{
    messages_.push_back(request);
    return messageAnswer_ ? messageAnswer_(request) : DialogButton::Action;
}

FolderItemPtr DialogResponder::Respond(const FileDialogRequest& request)
{
    fileRequests_.push_back(request);
    return fileAnswer_ ? fileAnswer_(request) : nullptr;
}

}  // namespace ostrel
