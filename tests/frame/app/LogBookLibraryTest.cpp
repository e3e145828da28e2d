// The electronic log book's library: start-up binds its message entry when the library
// lies in the program folder; without it the entry stays empty and nothing is said.
#include <gtest/gtest.h>

#include "BundledChartWindowTest.h"
#include "ProgramFolderLibraries.h"

namespace {

class LogBookLibraryTest : public BundledChartWindowTest {};

TEST_F(LogBookLibraryTest, StartUpBindsTheMessageEntryOfTheLibraryInTheProgramFolder) {
    LogBookLibraryCopy library(folder.Path());
    Start();
    const TForm1::LogBookPutMessage entry = form->LogBookMessageEntry();
    ASSERT_NE(entry, nullptr);
    entry("Watch handed over");
    FakeLogBookState* book = library.State();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->messages, 1);
    EXPECT_STREQ(book->lastText, "Watch handed over");
}

TEST_F(LogBookLibraryTest, WithoutTheLibraryTheEntryStaysEmptyAndNothingIsSaid) {
    Start();
    EXPECT_EQ(form->LogBookMessageEntry(), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
