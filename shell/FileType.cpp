/*
 * Turns a file type into a dialog name filter and tests paths against it, either by the wildcard
 * Mac type or by extension.
 */
#include "shell/FileType.h"

#include <QFile>

#include <utility>

namespace ostrel {

FileType::FileType(QString name, QStringList extensions, QString macType, QString macCreator, QString description)
    : name_(std::move(name))
    , extensions_(std::move(extensions))
    , macType_(std::move(macType))
    , macCreator_(std::move(macCreator))
    , description_(std::move(description))
{
}

QString FileType::NameFilter() const
{
    QStringList patterns;
    // A type without extensions still gets the "*" pattern, so its filter is never empty.
    if (MatchesEverything() || extensions_.isEmpty()) {
        patterns << QStringLiteral("*");
    } else {
        for (const QString& extension : extensions_)
            patterns << QLatin1Char('*') + extension;
    }
    return QStringLiteral("%1 (%2)").arg(description_, patterns.join(QLatin1Char(' ')));
}

bool FileType::Matches(const std::filesystem::path& path) const
{
    if (MatchesEverything())
        return true;
    const QString fileName = QFile::decodeName(path.filename().string().c_str());
    for (const QString& extension : extensions_) {
        // The name must be longer than the extension, so a file called just ".txt" does not match,
        // while "NOTES.TXT" does, ignoring case.
        if (fileName.size() > extension.size() && fileName.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace ostrel
