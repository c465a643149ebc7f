/*
 * Turns the paths a launch names into FolderItems and words each refusal with the file's full
 * path. ItemForPath converts the path to the local file-name encoding. Refusal decodes it again
 * for display and gives the first reason that applies, or empty. Tell writes every refusal to
 * standard error and shows one dialog for all of them.
 */
#include "app/DocumentCheck.h"

#include "engine/TFTP_Writer.h"
#include "platform/gui/ScreenText.h"
#include "shell/General_Methods.h"

#include <QFile>

#include <cstdio>

namespace ostrel {

namespace {

constexpr const char* MissingText = QT_TRANSLATE_NOOP("ostrel::DocumentCheck", "\u201C%1\u201D does not exist.");
constexpr const char* FolderText =
    QT_TRANSLATE_NOOP("ostrel::DocumentCheck", "\u201C%1\u201D is a folder: only files can be sent.");
// %1 is the file name and %2 is TFTP_Writer's own not-regular text, translated here.
constexpr const char* NotRegularText = QT_TRANSLATE_NOOP("ostrel::DocumentCheck", "\u201C%1\u201D: %2.");
constexpr const char* SeveralText = QT_TRANSLATE_NOOP("ostrel::DocumentCheck", "These files could not be opened:");

}  // namespace

FolderItemPtr DocumentCheck::ItemForPath(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // encodeName gives the file system's byte form of the name; Refusal reverses it with
    // decodeName for display.
    return std::make_shared<FolderItem>(QFile::encodeName(path).toStdString());
}

QString DocumentCheck::Refusal(const FolderItemPtr& item)
{
    if (!item)
        return {};
    // The whole path: a launch names files from anywhere.
    const QString name = ScreenText::OneLine(QFile::decodeName(QByteArray::fromStdString(item->Path())));
    // The checks run in this order, so each item gets only the first reason that applies: missing,
    // then folder, then not regular.
    if (!item->Exists())
        return tr(MissingText).arg(name);
    if (item->Directory())
        return tr(FolderText).arg(name);
    if (!item->RegularFile())
        return tr(NotRegularText).arg(name, tr(TFTP_Writer::NotRegularText));
    return {};
}

void DocumentCheck::Tell(const QStringList& refusals)
{
    if (refusals.isEmpty())
        return;
    for (const QString& refusal : refusals)
        std::fprintf(stderr, "ostrel: %s\n", refusal.toLocal8Bit().constData());
    // A single refusal becomes the dialog's message itself; several get a general heading, with
    // one refusal per line as the detail text.
    if (refusals.size() == 1) {
        General_Methods::QuickMessageDialog(refusals.front());
        return;
    }
    General_Methods::QuickMessageDialog(tr(SeveralText), QString(), refusals.join(QLatin1Char('\n')));
}

}  // namespace ostrel
