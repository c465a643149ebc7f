/*
 * Each function first hands its request to an installed DialogAnswerer; otherwise it shows a Qt
 * dialog parented to the front window. Open and save choices pass through Chosen, which records
 * the chosen file's folder in lastFolder_ so that the next file dialog starts there. Folder
 * choices neither read nor update lastFolder_ unless start is empty. A message box's clicked
 * button is mapped back to a DialogButton.
 */
#include "platform/gui/Dialogs.h"

#include "platform/gui/DialogAnswerer.h"
#include "platform/gui/WindowBase.h"
#include "platform/gui/WindowList.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace ostrel {

namespace {

QWidget* DialogParent()
{
    // The front window from the list comes first, then Qt's active window; both may be null, which
    // gives a dialog with no parent.
    if (QWidget* front = WindowList::FrontWindow())
        return front;
    return QApplication::activeWindow();
}

QMessageBox::Icon IconOf(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Caution:
        return QMessageBox::Warning;
    case DialogIcon::Stop:
        return QMessageBox::Critical;
    case DialogIcon::Question:
        return QMessageBox::Question;
    case DialogIcon::Note:
        break;
    }
    // Note, and any value outside the enum, fall through to Information.
    return QMessageBox::Information;
}

void ShowExplanationAsPlainText(QMessageBox& box, const QString& explanation)
{
    if (explanation.isEmpty())
        return;
    box.setInformativeText(explanation);
    // QMessageBox guesses the format of its informative text; reports and
    // messages may carry anything, so pin it.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        // The informative text's label is found among the box's child labels by its text.
        if (label->text() == explanation)
            label->setTextFormat(Qt::PlainText);
    }
}

FolderItemPtr ItemFor(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // An empty path means the user cancelled. The path is encoded to local file-name bytes before
    // it becomes a FolderItem.
    return std::make_shared<FolderItem>(QFile::encodeName(path).toStdString());
}

}  // namespace

DialogButton Dialogs::ShowMessage(const MessageDialogRequest& request)
{
    if (DialogAnswerer* answerer = DialogAnswerer::Installed())
        return answerer->Respond(request);

    QMessageBox box(DialogParent());
    box.setWindowTitle(request.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.message);
    ShowExplanationAsPlainText(box, request.explanation);
    box.setIcon(IconOf(request.icon));
    QPushButton* action = box.addButton(request.actionCaption, QMessageBox::AcceptRole);
    QPushButton* cancel = nullptr;
    QPushButton* alternate = nullptr;
    if (request.alternateVisible)
        alternate = box.addButton(request.alternateCaption, QMessageBox::ActionRole);
    if (request.cancelVisible)
        cancel = box.addButton(request.cancelCaption, QMessageBox::RejectRole);
    box.setDefaultButton(action);
    // Escape picks Cancel when it is shown and the action button otherwise, so Escape never
    // answers Alternate.
    box.setEscapeButton(cancel ? cancel : action);
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    if (alternate && clicked == alternate)
        return DialogButton::Alternate;
    if (clicked == action)
        return DialogButton::Action;
    // A box closed without any click answers Cancel if Cancel was shown, otherwise Action. For
    // example, an OK-only box closed from its title bar returns Action.
    return cancel ? DialogButton::Cancel : DialogButton::Action;
}

QString Dialogs::lastFolder_;

FolderItemPtr Dialogs::Chosen(FolderItemPtr item)
{
    // Example: choosing /home/u/boot.bin sets lastFolder_ to /home/u; a cancel leaves it
    // unchanged.
    if (item)
        lastFolder_ = QString::fromStdString(item->Path().parent_path().string());
    return item;
}

FolderItemPtr Dialogs::GetOpenFolderItem(const QString& filter)
{
    if (DialogAnswerer* answerer = DialogAnswerer::Installed())
        return Chosen(answerer->Respond(FileDialogRequest{FileDialogKind::Open, filter, QString(), lastFolder_}));
    return Chosen(ItemFor(QFileDialog::getOpenFileName(DialogParent(), QString(), lastFolder_, filter)));
}

FolderItemPtr Dialogs::GetSaveFolderItem(const QString& filter, const QString& defaultName)
{
    if (DialogAnswerer* answerer = DialogAnswerer::Installed())
        return Chosen(answerer->Respond(FileDialogRequest{FileDialogKind::Save, filter, defaultName, lastFolder_}));
    // Example: with lastFolder_ "/srv" and default name "boot.bin", the dialog offers
    // "/srv/boot.bin"; with no folder yet, it offers just "boot.bin".
    const QString offered = lastFolder_.isEmpty() ? defaultName : QDir(lastFolder_).filePath(defaultName);
    return Chosen(ItemFor(QFileDialog::getSaveFileName(DialogParent(), QString(), offered, filter)));
}

FolderItemPtr Dialogs::GetFolderItem(const QString& start)
{
    // An explicit start wins over the remembered folder.
    const QString folder = start.isEmpty() ? lastFolder_ : start;
    if (DialogAnswerer* answerer = DialogAnswerer::Installed())
        return answerer->Respond(FileDialogRequest{FileDialogKind::Folder, QString(), QString(), folder});
    return ItemFor(QFileDialog::getExistingDirectory(DialogParent(), QString(), folder));
}

}  // namespace ostrel
