/*
 * Asks whether a running transfer should stop, and returns true only for the Stop Transfer button.
 * Ask builds one request; an installed DialogAnswerer answers it, and otherwise a modal
 * QMessageBox does. box_ points at that box only while it runs, so that Dismiss can close it from
 * elsewhere.
 */
#include "window/StopQuestion.h"

#include "platform/gui/DialogAnswerer.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

namespace ostrel {

namespace {

constexpr const char* Question = QT_TRANSLATE_NOOP("ostrel::StopQuestion", "Stop the transfer in progress?");
constexpr const char* Explanation =
    QT_TRANSLATE_NOOP("ostrel::StopQuestion", "\u201C%1\u201D is still being transferred.");
constexpr const char* StopCaption = QT_TRANSLATE_NOOP("ostrel::StopQuestion", "Stop Transfer");
constexpr const char* ContinueCaption = QT_TRANSLATE_NOOP("ostrel::StopQuestion", "Continue");

}  // namespace

bool StopQuestion::Ask(QWidget* window, const QString& title, const QString& fileName)
{
    MessageDialogRequest request;
    request.title = title;
    request.message = tr(Question);
    request.explanation = tr(Explanation).arg(fileName);
    request.actionCaption = tr(ContinueCaption);
    request.alternateCaption = tr(StopCaption);
    request.alternateVisible = true;
    request.icon = DialogIcon::Caution;
    // With an answerer installed no box is made, so IsOpen stays false and Dismiss does nothing.
    if (DialogAnswerer* answerer = DialogAnswerer::Installed())
        return answerer->Respond(request) == DialogButton::Alternate;

    QMessageBox box(QMessageBox::Warning, request.title, request.message, QMessageBox::NoButton, window);
    box.setTextFormat(Qt::PlainText);
    // Made mark-up from plain text: the file's name is shown as it is.
    box.setInformativeText(Qt::convertFromPlainText(request.explanation));
    QPushButton* stop = box.addButton(request.alternateCaption, QMessageBox::DestructiveRole);
    QPushButton* keepOn = box.addButton(request.actionCaption, QMessageBox::RejectRole);
    // Enter and Escape both mean Continue, so neither stops a transfer by accident.
    box.setDefaultButton(keepOn);
    box.setEscapeButton(keepOn);
    // Set before exec, so that a Dismiss during exec rejects this box; Ask then returns false.
    box_ = &box;
    box.exec();
    // Cleared once exec returns, so IsOpen turns false.
    box_.clear();
    return box.clickedButton() == stop;
}

void StopQuestion::Dismiss()
{
    if (box_)
        box_->reject();
}

}  // namespace ostrel
