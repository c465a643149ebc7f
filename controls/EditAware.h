#pragma once
// What the single-line (TextFieldPlus, over QLineEdit) and the multi-line
// (TextAreaPlus, over QTextEdit) edit-aware fields share: the Qt base's
// notifications and events fed to TextRelay, whatever that base is. The
// base must have the signals textChanged, cursorPositionChanged and
// selectionChanged.

#include "controls/EditKeys.h"
#include "controls/TextRelay.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>

namespace ostrel {

template <class QtBase> class EditAware : public QtBase, public TextRelay {
public:
    explicit EditAware(QWidget* parent = nullptr)
        : QtBase(parent)
    {
        QObject::connect(this, &QtBase::textChanged, this, [this] { RelayContentsChanged(); });
        QObject::connect(this, &QtBase::cursorPositionChanged, this, [this] { RelaySelectionMoved(); });
        QObject::connect(this, &QtBase::selectionChanged, this, [this] { RelaySelectionMoved(); });
    }

protected:
    // Key presses are offered here rather than in keyPressEvent so that Tab,
    // which QWidget (or a read-only area) turns into a focus move before
    // keyPressEvent, is offered too.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (EditKeys::IsReportedKey(*key) && RelayKeyDown(EditKeys::KeyString(*key))) {
                key->accept();
                return true;
            }
            if (!EditKeys::TypesText(*key) && !key->text().isEmpty())
                return OfferWithoutText(*key);
        }
        return QtBase::event(event);
    }

private:
    // The Qt base still acts on the press as a command (Ctrl+C, Ctrl+V and
    // the like match by key and modifiers), but finds nothing to type.
    bool OfferWithoutText(QKeyEvent& key)
    {
        QKeyEvent bare(key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                       key.nativeModifiers(), QString(), key.isAutoRepeat(), key.count(), key.device());
        const bool handled = QtBase::event(&bare);
        key.setAccepted(bare.isAccepted());
        return handled;
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QtBase::showEvent(event);
        Open();
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QtBase::focusInEvent(event);
        RelayFocusIn(event->reason());
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QtBase::focusOutEvent(event);
        RelayFocusOut(event->reason());
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        QtBase::mousePressEvent(event);
        RelayMousePressed();
    }
};

}  // namespace ostrel
