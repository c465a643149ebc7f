/*
 * Carries out the relay between the Qt notifications and the Event_ hooks. Open records the text
 * and selection, so later changes are measured from the opening state. Focus, key, selection and
 * content notifications update the focus flag and the tracked values before a hook is called. The
 * menu bar is refreshed when focus is gained and after changes while the field has focus.
 */
#include "controls/TextRelay.h"

#include "controls/EditKeys.h"
#include "platform/gui/MenuBarModel.h"

namespace ostrel {

void TextRelay::Open()
{
    // A second call returns here, so Opened is raised once.
    if (opened_)
        return;
    opened_ = true;
    trackedText_ = Text();
    trackedSelStart_ = SelStart();
    trackedSelLength_ = SelLength();
    lastValue_ = trackedText_;
    Event_Open();
}

QString TextRelay::ValueAfterKey(const QString& key) const
{
    return EditKeys::ValueAfterKey(Text(), SelStart(), SelLength(), key);
}

void TextRelay::EnableMenuItems()
{
    Event_EnableMenuItemsTwo();
}

bool TextRelay::Event_KeyDown(const QString& key)
{
    bool consumed = false;
    emit events_.KeyDown(key, &consumed);
    return consumed;
}

void TextRelay::RelayFocusIn(Qt::FocusReason reason)
{
    // A click on an unfocused field defers GotFocus until its press has been handled.
    if (reason == Qt::MouseFocusReason && !hasFocus_) {
        focusAwaitsPress_ = true;
        return;
    }
    GainFocus();
}

void TextRelay::RelayFocusOut(Qt::FocusReason reason)
{
    if (reason == Qt::PopupFocusReason)
        return;
    // The pending click is cleared even when focus was never counted, so a later press raises no
    // GotFocus.
    focusAwaitsPress_ = false;
    if (!hasFocus_)
        return;
    hasFocus_ = false;
    Event_LostFocus();
}

void TextRelay::RelayMousePressed()
{
    if (focusAwaitsPress_)
        GainFocus();
}

void TextRelay::GainFocus()
{
    focusAwaitsPress_ = false;
    if (hasFocus_)
        return;
    hasFocus_ = true;
    Event_GotFocus();
    RefreshMenus();
}

bool TextRelay::RelayKeyDown(const QString& key)
{
    // A key reaching the field before any press completes a focus gained by
    // a click whose press went elsewhere.
    if (focusAwaitsPress_)
        GainFocus();
    return Event_KeyDown(key);
}

void TextRelay::RelaySelectionMoved()
{
    const int start = SelStart();
    const int length = SelLength();
    if (start == trackedSelStart_ && length == trackedSelLength_)
        return;
    trackedSelStart_ = start;
    trackedSelLength_ = length;
    // The tracked selection is updated even while muted, so unmuting raises no change for moves
    // made meanwhile.
    if (disableSelChange_)
        return;
    Event_SelChange();
    if (hasFocus_)
        RefreshMenus();
}

void TextRelay::RelayContentsChanged()
{
    QString text = Text();
    if (text == trackedText_)
        return;
    // The tracked text is updated before the mute check, for the same reason as the selection.
    trackedText_ = std::move(text);
    if (!disableTextChange_) {
        Event_TextChange();
        if (hasFocus_)
            RefreshMenus();
    }
    // Read again: the owner may have edited the text while handling the change.
    if (!disableLastValue_)
        lastValue_ = Text();
}

void TextRelay::RefreshMenus()
{
    MenuBarModel::EnableMenuItems();
}

}  // namespace ostrel
