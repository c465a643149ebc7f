/*
 * Builds the report text for an uncaught exception and shows it. Compose joins the message, a
 * blank line and the stack frames. Show keeps a second report off screen through the shared
 * showing_ flag and shows a caution dialog with the report's head. It copies the whole report to
 * the clipboard when the copy button is chosen.
 */
#include "app/ErrorReport.h"

#include "app/M_String.h"
#include "platform/gui/Dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScopedValueRollback>

#include <cstdio>

namespace ostrel {

// Shared by every call; true only while Show's dialog is open.
bool ErrorReport::showing_ = false;

namespace {

void CopyToClipboard(const std::string& report)
{
    // Nothing is copied when no clipboard is returned.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromUtf8(report.data(), static_cast<qsizetype>(report.size())));
}

}  // namespace

std::string ErrorReport::Compose(const std::string& message, const std::vector<std::string>& stack)
{
    std::string report;
    // With message "bad" and frames {"a","b"} the report is "bad\n\na\nb"; an empty message gives
    // "a\nb", with no leading blank line.
    if (!message.empty())
        report = message + LineEnding + LineEnding;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (i > 0)
            report += LineEnding;
        report += stack[i];
    }
    return report;
}

std::string ErrorReport::Compose(const RuntimeException& error)
{
    return Compose(error.Message(), error.Stack());
}

void ErrorReport::Show(const std::string& report)
{
    if (showing_) {
        std::fprintf(stderr, "Ostrel: a further unhandled error while a report is shown:\n%s\n", report.c_str());
        return;
    }
    // Cleared however the dialog ends.
    const QScopedValueRollback showing(showing_, true);

    MessageDialogRequest request;
    request.message = tr(Message);
    // The dialog gets only what Head_Kov returns for ShownLines; the clipboard copy below uses the
    // full report.
    const std::string head = M_String::Head_Kov(report, ShownLines);
    request.explanation = QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size()));
    request.icon = DialogIcon::Caution;
    request.alternateCaption = tr(CopyCaption);
    request.alternateVisible = true;
    // Alternate is the copy button; any other answer just closes the dialog.
    if (Dialogs::ShowMessage(request) == DialogButton::Alternate)
        CopyToClipboard(report);
}

}  // namespace ostrel
