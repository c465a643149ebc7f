#pragma once
// What a screen reader sees of a window: its accessibility tree, walked from
// the window down, and each registered control found in it by its name.

#include "platform/gui/WindowBase.h"

#include <QAccessible>
#include <QtTest>

#include <functional>
#include <set>

namespace ostrel::test {

// Every node under `node`, itself included, depth first.
inline void WalkAccessible(QAccessibleInterface* node, const std::function<void(QAccessibleInterface*)>& visit)
{
    if (!node)
        return;
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        WalkAccessible(node->child(i), visit);
}

// Checks that every control of `window` but `unnamed` (drawn lines) is
// found in the tree by a name no other control has, and has a description.
inline void CheckEveryControlIsNamed(WindowBase& window, const std::set<QString>& unnamed)
{
    std::set<QString> names;
    for (const WindowBase::ControlEntry& entry : window.Controls()) {
        if (unnamed.count(entry.name))
            continue;
        const QString which = entry.name + QLatin1Char('/') + QString::number(entry.index);
        QAccessibleInterface* own = QAccessible::queryAccessibleInterface(entry.widget.data());
        QVERIFY2(own, qPrintable(which));
        const QString name = own->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(which));
        QVERIFY2(!own->text(QAccessible::Description).isEmpty(), qPrintable(which));
        QVERIFY2(names.insert(name).second, qPrintable(which + QStringLiteral(" shares its name ") + name));
        QObject* found = nullptr;
        WalkAccessible(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* node) {
            if (node->text(QAccessible::Name) == name && node->object() == entry.widget.data())
                found = node->object();
        });
        QVERIFY2(found, qPrintable(which + QStringLiteral(" is not in the tree as ") + name));
    }
}

}  // namespace ostrel::test
