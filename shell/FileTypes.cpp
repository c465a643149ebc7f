/*
 * Builds the application's file types as function-local statics, created on first call and shared
 * by reference after that, and joins their dialog filters.
 */
#include "shell/FileTypes.h"

#include <QCoreApplication>
#include <QStringList>

namespace ostrel::FileTypes {

const FileType& AllFiles()
{
    // All Files uses the wildcard as both Mac type and creator, which makes MatchesEverything
    // true.
    static const FileType type(QStringLiteral("AllFiles"), QStringList(), QString::fromLatin1(FileType::Wildcard),
                               QString::fromLatin1(FileType::Wildcard),
                               QCoreApplication::translate("FileTypes", "All Files"));
    return type;
}

const FileType& TextPlain()
{
    static const FileType type(
        QStringLiteral("text/plain"),
        {QStringLiteral(".asc"), QStringLiteral(".ascii"), QStringLiteral(".text"), QStringLiteral(".txt")},
        QStringLiteral("TEXT"), QStringLiteral("ttxt"), QCoreApplication::translate("FileTypes", "Text Files"));
    return type;
}

QString NameFilters(const std::vector<const FileType*>& types)
{
    QStringList filters;
    for (const FileType* type : types) {
        // Null entries are skipped, so no empty filter appears between separators.
        if (type)
            filters << type->NameFilter();
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace ostrel::FileTypes
