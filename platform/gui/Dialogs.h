#pragma once
// The modal dialogs: message and confirmation dialogs described by a
// MessageDialogRequest, and the open-file and save-file dialogs. Shown with
// QMessageBox and QFileDialog, texts as plain text; while a DialogAnswerer
// exists it answers instead.

#include "platform/FolderItem.h"
#include "platform/gui/DialogRequests.h"

#include <QString>

namespace ostrel {

class Dialogs {
public:
    // Shows the dialog and waits; returns the button that was pressed.
    static DialogButton ShowMessage(const MessageDialogRequest& request);
    // The chosen file, or null when the user cancels. `filter` is a
    // QFileDialog name filter (several separated by ";;").
    static FolderItemPtr GetOpenFolderItem(const QString& filter);
    static FolderItemPtr GetSaveFolderItem(const QString& filter, const QString& defaultName);
    // A folder (such as one to serve), opening at `start` when it is set;
    // null when the user cancels. Not remembered as the last folder.
    static FolderItemPtr GetFolderItem(const QString& start);

private:
    // Both dialogs open in the folder of the file chosen last, in any
    // window; a save dialog offers its name there.
    static FolderItemPtr Chosen(FolderItemPtr item);
    static QString lastFolder_;
};

}  // namespace ostrel
