/*
 * Saves and loads ServeChoices in an INI-format QSettings file in the user's scope, under the
 * "Serve" group. Load and Save each open their own QSettings, so they share no state and may be
 * called in any order. Numbers are read back through Within, which gives the ServeChoices default
 * when a stored value is missing, not a number or out of range. Text fields come back as stored,
 * or empty when absent, and the flag comes back false when absent.
 */
#include "window/ServeChoicesStore.h"

#include <QSettings>

#include <algorithm>

namespace ostrel {

namespace {
constexpr const char* Organization = "Ostrel";
constexpr const char* Application = "Ostrel";
constexpr const char* Group = "Serve";
constexpr const char* FolderKey = "folder";
constexpr const char* AddressKey = "address";
constexpr const char* PortKey = "port";
constexpr const char* UploadsKey = "uploads";
constexpr const char* ClientsKey = "clients";
constexpr const char* MaxTransfersKey = "maxTransfers";
constexpr const char* MaxPerClientKey = "maxPerClient";
constexpr const char* ListeningPortKey = "answerFromListeningPort";

// Worked: a stored port of 70000 converts but is above 65535, so the default is returned. A stored
// "abc" fails toInt, and that also gives the fallback.
int Within(const QSettings& settings, const char* key, int fallback, int lowest, int highest)
{
    bool ok = false;
    const int value = settings.value(QLatin1String(key), fallback).toInt(&ok);
    return ok && value >= lowest && value <= highest ? value : fallback;
}
}  // namespace

// A fresh object each call. The unique_ptr destroys it when Load or Save returns, and QSettings
// writes pending changes when it is destroyed.
std::unique_ptr<QSettings> ServeChoicesStore::Open()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QLatin1String(Organization),
                                       QLatin1String(Application));
}

ServeChoices ServeChoicesStore::Load()
{
    const std::unique_ptr<QSettings> stored = Open();
    QSettings& settings = *stored;
    settings.beginGroup(QLatin1String(Group));
    const ServeChoices defaults;
    ServeChoices choices;
    choices.folder = settings.value(QLatin1String(FolderKey)).toString();
    choices.address = settings.value(QLatin1String(AddressKey)).toString();
    // The lowest port is 1, so a stored 0 also gives the default port.
    choices.port = Within(settings, PortKey, defaults.port, 1, ServeChoices::LastPort);
    // Checked as a number between Off and Replace, then cast back. A number outside that span
    // gives the default policy.
    choices.uploads =
        static_cast<UploadPolicy>(Within(settings, UploadsKey, static_cast<int>(defaults.uploads),
                                         static_cast<int>(UploadPolicy::Off), static_cast<int>(UploadPolicy::Replace)));
    choices.clients = settings.value(QLatin1String(ClientsKey)).toString();
    // Both limits must lie within 1 to MostTransfers, that is 1000; anything else gives the
    // ServeChoices default.
    choices.maxTransfers = Within(settings, MaxTransfersKey, defaults.maxTransfers, 1, ServeChoices::MostTransfers);
    choices.maxPerClient = Within(settings, MaxPerClientKey, defaults.maxPerClient, 1, ServeChoices::MostTransfers);
    choices.answerFromListeningPort = settings.value(QLatin1String(ListeningPortKey), false).toBool();
    return choices;
}

void ServeChoicesStore::Save(const ServeChoices& choices)
{
    const std::unique_ptr<QSettings> stored = Open();
    QSettings& settings = *stored;
    settings.beginGroup(QLatin1String(Group));
    settings.setValue(QLatin1String(FolderKey), choices.folder);
    settings.setValue(QLatin1String(AddressKey), choices.address);
    settings.setValue(QLatin1String(PortKey), choices.port);
    settings.setValue(QLatin1String(UploadsKey), static_cast<int>(choices.uploads));
    settings.setValue(QLatin1String(ClientsKey), choices.clients);
    settings.setValue(QLatin1String(MaxTransfersKey), choices.maxTransfers);
    settings.setValue(QLatin1String(MaxPerClientKey), choices.maxPerClient);
    settings.setValue(QLatin1String(ListeningPortKey), choices.answerFromListeningPort);
}

}  // namespace ostrel
