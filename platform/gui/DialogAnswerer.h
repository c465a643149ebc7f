#pragma once
// The dialog seam. While an answerer is installed, Dialogs hands it every
// message and file dialog instead of showing one, and takes its answer. The
// application never installs one: tests and the pictures tool do.

#include "platform/FolderItem.h"
#include "platform/gui/DialogRequests.h"

namespace ostrel {

class DialogAnswerer {
public:
    virtual ~DialogAnswerer() = default;

    virtual DialogButton Respond(const MessageDialogRequest& request) = 0;
    virtual FolderItemPtr Respond(const FileDialogRequest& request) = 0;

    // The answerer installed last, or null.
    static DialogAnswerer* Installed();
    // Installs `answerer` (null: dialogs are shown again) and returns the
    // one it replaces.
    static DialogAnswerer* Install(DialogAnswerer* answerer);
};

}  // namespace ostrel
