/*
 * Shows simple message and confirmation dialogs through Dialogs::ShowMessage, filling empty
 * captions with translated defaults and using the fixed dialog title.
 */
#include "shell/General_Methods.h"

#include "platform/gui/Dialogs.h"

#include <QCoreApplication>

namespace ostrel::General_Methods {

std::unique_ptr<Menu_Enabler> gMenuEnabler;

namespace {

constexpr const char* DialogTitle = "Ostrel";
// QT_TRANSLATE_NOOP only marks these strings for translation extraction; OrDefault translates them
// in the General_Methods context when they are used.
constexpr const char* DefaultAffirmative = QT_TRANSLATE_NOOP("General_Methods", "Yes");
constexpr const char* DefaultNegative = QT_TRANSLATE_NOOP("General_Methods", "No");
constexpr const char* DefaultButton = QT_TRANSLATE_NOOP("General_Methods", "OK");

QString OrDefault(const QString& caption, const char* fallback)
{
    return caption.isEmpty() ? QCoreApplication::translate("General_Methods", fallback) : caption;
}

}  // namespace

bool QuickConfirmDialog(const QString& message, const QString& affirmative, const QString& negative,
                        const QString& title, const QString& explanation)
{
    MessageDialogRequest request;
    // An empty title falls back to the fixed one, while QuickMessageDialog always uses the fixed
    // title.
    request.title = title.isEmpty() ? QString::fromLatin1(DialogTitle) : title;
    request.message = message;
    request.explanation = explanation;
    request.actionCaption = OrDefault(affirmative, DefaultAffirmative);
    request.cancelCaption = OrDefault(negative, DefaultNegative);
    request.cancelVisible = true;
    // True only when the action button was chosen; any other result gives false.
    return Dialogs::ShowMessage(request) == DialogButton::Action;
}

void QuickMessageDialog(const QString& message, const QString& button, const QString& explanation)
{
    MessageDialogRequest request;
    request.title = DialogTitle;
    request.message = message;
    request.actionCaption = OrDefault(button, DefaultButton);
    request.explanation = explanation;
    // The chosen button is ignored: the dialog only informs.
    Dialogs::ShowMessage(request);
}

}  // namespace ostrel::General_Methods
