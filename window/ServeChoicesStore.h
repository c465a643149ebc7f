#pragma once
// Keeps a Serve window's choices between runs in the desktop's usual place
// for settings (QSettings, the user's scope, Ostrel's own file). What was
// stored is read back checked: a value out of range or of an unknown kind
// gives the default instead.

#include "window/ServeChoices.h"

#include <memory>

class QSettings;

namespace ostrel {

class ServeChoicesStore {
public:
    static ServeChoices Load();
    static void Save(const ServeChoices& choices);

private:
    static std::unique_ptr<QSettings> Open();
};

}  // namespace ostrel
