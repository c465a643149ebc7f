#pragma once
// Which of the files a launch names (or a later launch hands over) can be
// sent, and why the others cannot, in words that name each file: one that
// does not exist, a folder, or something that is not a regular file (a FIFO,
// a device, a socket: opening one could hold every window until a writer
// comes, so it is judged from its status alone).

#include "platform/FolderItem.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace ostrel {

class DocumentCheck {
    Q_DECLARE_TR_FUNCTIONS(ostrel::DocumentCheck)

public:
    // The item for a path as the launch named it; null for an empty one.
    static FolderItemPtr ItemForPath(const QString& path);
    // Why `item` cannot be sent, naming it; empty when it can, and for no
    // item at all.
    static QString Refusal(const FolderItemPtr& item);
    // Tells the refusals in one message, and on standard error for a launch
    // from a terminal. Nothing for none.
    static void Tell(const QStringList& refusals);
};

}  // namespace ostrel
