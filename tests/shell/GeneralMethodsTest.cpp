// The quick dialogs, as the dialog seam sees them, and the named file types
// as file dialog filters and drop tests.

#include "shell/FileTypes.h"
#include "shell/General_Methods.h"
#include "support/gui/DialogResponder.h"

#include <gtest/gtest.h>

using namespace ostrel;

// Each case leaves one or both captions empty: an empty caption should show as Yes or No, and a
// given one unchanged, so "Abort" with "" shows Abort and No.
TEST(QuickDialogs, ConfirmCaptionsDefaultToYesAndNo)
{
    const struct {
        const char* affirmative;
        const char* negative;
        const char* shownAction;
        const char* shownCancel;
    } cases[] = {
        {"", "", "Yes", "No"},
        {"Abort", "", "Abort", "No"},
        {"", "Keep", "Yes", "Keep"},
    };
    for (const auto& c : cases) {
        // A fresh responder per case keeps Messages() to this case's dialog alone, so the size
        // check of one is exact.
        DialogResponder responder;
        General_Methods::QuickConfirmDialog("Really?", c.affirmative, c.negative);
        ASSERT_EQ(responder.Messages().size(), 1u);
        const MessageDialogRequest& shown = responder.Messages()[0];
        EXPECT_EQ(shown.title, "Ostrel");
        EXPECT_EQ(shown.message, "Really?");
        EXPECT_EQ(shown.actionCaption, c.shownAction);
        EXPECT_EQ(shown.cancelCaption, c.shownCancel);
        EXPECT_TRUE(shown.cancelVisible);
        EXPECT_FALSE(shown.alternateVisible);
        EXPECT_TRUE(shown.explanation.isEmpty());
    }
}

TEST(QuickDialogs, ConfirmIsTrueOnlyForTheAffirmativeButton)
{
    // One responder serves both rounds; only its answer is swapped, so Action must yield true and
    // Cancel false.
    DialogResponder responder;
    for (DialogButton pressed : {DialogButton::Action, DialogButton::Cancel}) {
        responder.SetMessageAnswer([pressed](const MessageDialogRequest&) { return pressed; });
        EXPECT_EQ(General_Methods::QuickConfirmDialog("Really?", "Yes", "No"), pressed == DialogButton::Action);
    }
}

TEST(QuickDialogs, MessageHasOneButtonDefaultingToOK)
{
    DialogResponder responder;
    General_Methods::QuickMessageDialog("Folders cannot be sent.");
    // The explanation is compared verbatim, markup and all, while the first call's defaults leave
    // it empty.
    General_Methods::QuickMessageDialog("You need a newer system.", "Quit", "Details <b>here</b>");
    ASSERT_EQ(responder.Messages().size(), 2u);
    EXPECT_EQ(responder.Messages()[0].actionCaption, "OK");
    EXPECT_TRUE(responder.Messages()[0].explanation.isEmpty());
    EXPECT_EQ(responder.Messages()[1].actionCaption, "Quit");
    EXPECT_EQ(responder.Messages()[1].explanation, "Details <b>here</b>");
    // Both messages share the app title and show no second or third button.
    for (const MessageDialogRequest& shown : responder.Messages()) {
        EXPECT_EQ(shown.title, "Ostrel");
        EXPECT_FALSE(shown.cancelVisible);
        EXPECT_FALSE(shown.alternateVisible);
    }
}

TEST(FileTypes, GiveDialogFilters)
{
    EXPECT_EQ(FileTypes::AllFiles().NameFilter(), "All Files (*)");
    EXPECT_EQ(FileTypes::TextPlain().NameFilter(), "Text Files (*.asc *.ascii *.text *.txt)");
    // Filters are joined with ";;", the separator Qt file dialogs expect, in the order given.
    EXPECT_EQ(FileTypes::NameFilters({&FileTypes::TextPlain(), &FileTypes::AllFiles()}),
              "Text Files (*.asc *.ascii *.text *.txt);;All Files (*)");
    // The classic four-character type and creator codes come back as plain strings.
    EXPECT_EQ(FileTypes::TextPlain().MacType(), "TEXT");
    EXPECT_EQ(FileTypes::TextPlain().MacCreator(), "ttxt");
}

TEST(FileTypes, MatchFilePaths)
{
    // Only the last extension counts and case is ignored, so NOTES.TXT matches but a.txt.gz does
    // not; "txt" and a trailing slash have no extension, and AllFiles matches every path.
    const struct {
        const char* path;
        bool allFiles;
        bool textPlain;
    } cases[] = {
        {"/tmp/firmware.bin", true, false}, {"/tmp/notes.txt", true, true}, {"/tmp/NOTES.TXT", true, true},
        {"/tmp/a.ascii", true, true},       {"/tmp/a.asc", true, true},     {"/tmp/a.text", true, true},
        {"/tmp/txt", true, false},          {"/tmp/a.txt.gz", true, false}, {"/tmp/no extension", true, false},
        {"/tmp/folder/", true, false},
    };
    for (const auto& c : cases) {
        // Streaming the path names the failing case in the test output.
        EXPECT_EQ(FileTypes::AllFiles().Matches(c.path), c.allFiles) << c.path;
        EXPECT_EQ(FileTypes::TextPlain().Matches(c.path), c.textPlain) << c.path;
    }
}
