// The chart database pages over a fake admin: the options and texts of each mode, the
// protected default, the messages of the operations, and the page reset afterwards.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "../support/ModalScript.h"
#include "../support/TempProgramFolder.h"
#include "../support/WidgetApplication.h"
#include "FakeChartDbAdmin.h"
#include "platform/libs/MessageBox.h"
#include "platform/win/IniFile.h"
#include "setup/TForm1.h"

namespace setup {
namespace {

// Drives the real form by its widgets' signals, with FakeAdmin in place of the chart store and a
// handler in place of the message boxes. Each box is kept as "caption: text" and answered with
// `answer`, so a test sets the fake's results and the answer first, triggers the operation, then
// reads `boxes`, the widgets and, after closing, the ini file.
class DatabasePagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::EnsureWidgetApplication());
        auto admin = std::make_unique<FakeAdmin>();
        // World, at index 0, is the default. The pages refuse to remove World and ENC when they
        // are picked from the list; North Sea is the ordinary database that can be removed there.
        admin->entries = {{"World", 1}, {"North Sea", 20240101}, {"ENC", 5}};
        admin->defaultIndex = 0;
        // Taken before the admin is moved into the manager, which the form then owns. The pointer
        // is only good while the form lives.
        fake = admin.get();
        form = std::make_unique<TForm1>(std::make_unique<SetupManager>(std::move(admin)));
        form->show();
        // The handler captures the fixture, so the one it replaces is kept and put back in
        // TearDown; otherwise a later test's box would call into a destroyed object.
        previous = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back(r.caption + ": " + r.text);
            // Runs before the answer is returned, so the operation that raised the box is still
            // waiting on the stack. The closing tests use this to close the form in the middle of
            // an operation.
            if (whileBoxIsUp) whileBoxIsUp(r);
            return answer;
        });
        emit form->btnInstallMaps->clicked();
    }
    void TearDown() override {
        SetMessageBoxHandler(previous);
        form->close();
    }
    // The options shown, in the order Install, Update, Remove, Set as Default.
    std::string Options() const {
        // isVisibleTo asks whether the button would show if the tab did, so the result does not
        // depend on which page is in front. An empty string means that no operation is offered.
        std::string text;
        if (form->radInstall->isVisibleTo(form->TabDBDB)) text += "I";
        if (form->radUpdate->isVisibleTo(form->TabDBDB)) text += "U";
        if (form->radRemove->isVisibleTo(form->TabDBDB)) text += "R";
        if (form->radSetStandard->isVisibleTo(form->TabDBDB)) text += "D";
        return text;
    }
    // Sets what the fake will find and then chooses a folder as a user would. An empty name makes
    // the fake answer kAdminDatabaseError, which stands for a source without a database; the
    // edition is then not used.
    void ReadSource(const std::string& name, std::int32_t edition) {
        fake->sourceName = name;
        fake->sourceEdition = edition;
        // The folder is chosen in the chooser: opened there, then its accept button.
        testsupport::ModalScript script;
        // The step is queued before the signal below, because the chooser opens and must be
        // answered while that signal is still being handled.
        script.Then([this](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr) << "no folder chooser";
            dialog->setDirectory(QString::fromStdString(folder.Path().string()));
            QCoreApplication::processEvents();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QPushButton* choose = buttons->button(QDialogButtonBox::Open);
            ASSERT_NE(choose, nullptr);
            choose->click();
            // A chooser left open would block the test, so it is recorded as a failure and then
            // dismissed.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the chooser stayed open";
                dialog->reject();
            }
        });
        // The entry is checked by its text because the code below selects it by index 0.
        ASSERT_EQ(form->DriveSelect->itemText(0), QString::fromUtf8("Choose folder\u2026"));
        form->DriveSelect->setCurrentIndex(0);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit form->DriveSelect->activated(0);
        EXPECT_TRUE(script.Done());
        ASSERT_FALSE(fake->sourcesRead.empty());
        EXPECT_EQ(fake->sourcesRead.front(), folder.Path());
        // Emptied so that front() in the next call is that call's own read and not an earlier one.
        fake->sourcesRead.clear();
    }
    // A prefix is enough, as the list text also carries the edition and the default mark, such as
    // "World (1,Default)". If nothing matches, no row is picked, and the caller's checks see the
    // page as the button left it.
    void PickInstalled(const QString& startsWith) {
        emit form->btnDBOverride->clicked();
        for (int i = 0; i < form->ListInstalledDBs->count(); ++i) {
            if (form->ListInstalledDBs->item(i)->text().startsWith(startsWith)) {
                form->ListInstalledDBs->setCurrentRow(i);
                // Changing the current row from code does not emit itemClicked, so the click is
                // sent as well.
                emit form->ListInstalledDBs->itemClicked(form->ListInstalledDBs->item(i));
            }
        }
    }

    // Declared before the form, so it is created first and destroyed last: the form writes
    // Zavivu.ini in this folder when it closes.
    testsupport::TempProgramFolder folder{"db-pages"};
    FakeAdmin* fake = nullptr;
    std::unique_ptr<TForm1> form;
    MessageBoxHandler previous;
    std::vector<std::string> boxes;
    BoxAnswer answer = BoxAnswer::Yes;
    std::function<void(const MessageBoxRequest&)> whileBoxIsUp;
};

TEST_F(DatabasePagesTest, ModesOfAChartSource) {
    // Only discs, removable media and the chooser: the home folder is no chart disc.
    for (int i = 0; i < form->DriveSelect->count(); ++i)
        EXPECT_NE(QDir(form->DriveSelect->itemText(i)), QDir::home()) << form->DriveSelect->itemText(i).toStdString();
    EXPECT_EQ(form->InstalledMaps->text(), "Installed Databases");
    EXPECT_EQ(form->ListInstalledDBs->count(), 3);
    EXPECT_FALSE(form->ListInstalledDBs->findItems("World (1,Default)", Qt::MatchExactly).isEmpty());
    struct Case {
        const char* name;
        std::int32_t edition;
        const char* options;
        const char* found;
        const char* header;
    } cases[] = {
        {"", 0, "", "The specified drive does not contain any Databases.", "No Chart Database Found"},
        {"Baltic", 7, "I", "This Database has not been installed yet.", "Found: Baltic(7)"},
        {"North Sea", 20240101, "RD", "This Database has already been installed.", "Found: North Sea(20240101)"},
        {"North Sea", 20250101, "URD", "This Database is a newer edition of an installed DB.",
         "Found: North Sea(20250101)"},
        {"North Sea", 20230101, "RD", "This Database is an older edition of an installed DB.",
         "Found: North Sea(20230101)"},
        // From a chart source even a protected default may be removed.
        {"World", 1, "R", "This Database has already been installed.", "Found: World(1)"},
    };
    // All cases run on one form, so each read must also replace the options and texts left by the
    // one before. North Sea is installed as 20240101: source edition 20250101 is greater and adds
    // Update, giving "URD", while 20230101 is smaller and gives "RD", the same as an equal
    // edition.
    for (const Case& c : cases) {
        ReadSource(c.name, c.edition);
        EXPECT_EQ(Options(), c.options) << c.name;
        EXPECT_EQ(form->FoundText->text().toStdString(), c.found) << c.name;
        EXPECT_EQ(form->FoundHeader->text().toStdString(), c.header) << c.name;
    }
    ReadSource("", 0);
    // With no database in the source, the button that leads to the installed databases must still
    // be offered.
    EXPECT_TRUE(form->btnDBOverride->isVisibleTo(form->TabDBDB));
}

TEST_F(DatabasePagesTest, TheInstalledDatabasesAreTickedForTheWorkstation) {
    // A new installation: every installed database ticked, as the workstation will load them.
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    QListWidget* list = form->ListInstalledDBs;
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->checkState(), Qt::Checked) << i;

    // The installer unticks ENC with a click on its check box where it is seen.
    QListWidgetItem* enc = list->findItems(QStringLiteral("ENC (5)"), Qt::MatchExactly).value(0);
    ASSERT_NE(enc, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(enc);
    // The style works out the place of the check box from these features and the text; without
    // HasCheckIndicator it would have no box to place.
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = enc->text();
    const QPoint at = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
    // The mouse event below is sent straight to the viewport and would arrive even under another
    // widget. This check proves that a user could reach the box at that point.
    ASSERT_EQ(QApplication::widgetAt(list->viewport()->mapToGlobal(at)), list->viewport())
        << "the check box is covered";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(enc->checkState(), Qt::Unchecked);

    // The ticks are written to the ini file on closing, so the file is read only after this.
    form->close();
    // By name and by place in the chart list (World, North Sea, ENC).
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    EXPECT_EQ(ini.ReadString("MenuSetup", "chartset_names", ""), "World|North Sea");
    // The keys count from 1 in list order: World is 1, North Sea 2 and the unticked ENC 3. The
    // fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(ini.ReadInteger("MenuSetup", "chartset_1", -1), 1);
    EXPECT_EQ(ini.ReadInteger("MenuSetup", "chartset_2", -1), 1);
    EXPECT_EQ(ini.ReadInteger("MenuSetup", "chartset_3", -1), 0);
}

// Protection depends on the way the database was reached: World offers nothing here, but "R" when
// it is read from a chart source. ENC is not the default, so it can still be made so, but not
// removed.
TEST_F(DatabasePagesTest, ProtectedDatabasesInTheList) {
    PickInstalled("World");
    EXPECT_EQ(Options(), "");
    EXPECT_EQ(form->lblSetStandard->text(),
              "This database is protected. In order to remove this database, you must insert the chart CD.");
    EXPECT_EQ(form->FoundHeader->text(), "Selected: World(1)");
    PickInstalled("ENC");
    EXPECT_EQ(Options(), "D");
    PickInstalled("North Sea");
    EXPECT_EQ(Options(), "RD");
}

// Runs several operations on one form, so `boxes` is emptied before each one and the counts cover
// that operation alone. The counts also pin which operations ask first: removal shows a warning
// before its outcome, while installing and setting the default show just the outcome.
TEST_F(DatabasePagesTest, OperationsShowTheirMessages) {
    // A full disk during an installation.
    ReadSource("Baltic", 7);
    // The fake fails without adding an entry. Afterwards the page must be back at mode 0 with no
    // options, the form still showing and the wait window gone.
    fake->importResult = kAdminDiskFull;
    emit form->btnDBExecute->clicked();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "Error Encountered: There is not enough free disk space on the harddisk to install this chart Database.");
    EXPECT_EQ(form->Manager()->mode, 0);
    EXPECT_EQ(Options(), "");
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->WaitWindow()->isVisible());

    // Answering No to the removal leaves the page as it was.
    boxes.clear();
    ReadSource("North Sea", 20240101);
    answer = BoxAnswer::No;
    form->radRemove->setChecked(true);
    emit form->btnDBExecute->clicked();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 finds the text only at the start, so this tests the caption and leaves
    // the wording of the warning open.
    EXPECT_EQ(boxes[0].rfind("WARNING: ", 0), 0u);
    EXPECT_EQ(Options(), "RD");
    EXPECT_EQ(fake->entries.size(), 3u);

    // Yes removes it.
    boxes.clear();
    answer = BoxAnswer::Yes;
    // Remove is still selected from the refused attempt, so pressing the button again is enough.
    // The two boxes are the warning and the outcome.
    emit form->btnDBExecute->clicked();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Completed: The chart database has been successfully removed.");
    EXPECT_EQ(form->ListInstalledDBs->count(), 2);

    // Set as default: a registry error.
    boxes.clear();
    ReadSource("ENC", 5);
    // With this result the fake also leaves its default index as it was.
    fake->defaultResult = kAdminRegistryError;
    form->radSetStandard->setChecked(true);
    emit form->btnDBExecute->clicked();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "Error Encountered: An error in the registry information for the chart database prevented the "
              "database from being set as default (Registry error).");
}

// Set as default from the list keeps the database picked, though its entry now reads
// ",Default".
TEST_F(DatabasePagesTest, SetAsDefaultKeepsTheDatabasePickedInTheList) {
    PickInstalled("North Sea");
    ASSERT_EQ(Options(), "RD");
    // Picking the database already selects this option, which is why the button is pressed next
    // without choosing an operation.
    ASSERT_TRUE(form->radSetStandard->isChecked());
    emit form->btnDBExecute->clicked();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Completed: The chart database has been set as default.");
    ASSERT_NE(form->ListInstalledDBs->currentItem(), nullptr) << "the pick was lost";
    EXPECT_EQ(form->ListInstalledDBs->currentItem()->text(), "North Sea (20240101,Default)");
}

// A database removed is no longer stored as one the workstation loads; one whose removal
// failed still is.
TEST_F(DatabasePagesTest, ARemovedDatabaseIsNoLongerStoredForTheWorkstation) {
    // ENC has to be read from a source here, because the list does not offer its removal.
    ReadSource("ENC", 5);
    form->radRemove->setChecked(true);
    fake->removeResult = kAdminRegistryError;
    emit form->btnDBExecute->clicked();
    EXPECT_EQ(boxes.back().rfind("Error Encountered: ", 0), 0u) << boxes.back();

    ReadSource("North Sea", 20240101);
    form->radRemove->setChecked(true);
    // The fake keeps a result until it is changed, so the failure set above must be lifted before
    // the second removal.
    fake->removeResult = kAdminOk;
    emit form->btnDBExecute->clicked();
    EXPECT_EQ(boxes.back(), "Completed: The chart database has been successfully removed.");
    EXPECT_TRUE(form->ListInstalledDBs->findItems("North Sea", Qt::MatchStartsWith).isEmpty());
    form->close();
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    // ENC stays because its removal failed, and North Sea goes because its removal succeeded:
    // three names become two.
    EXPECT_EQ(ini.ReadString("MenuSetup", "chartset_names", ""), "World|ENC");
}

// The program closed (its close button, or a termination signal) while the box of a
// finished removal or installation is still up stores what is already done on the disk.
TEST_F(DatabasePagesTest, ClosedWhileTheOutcomeBoxIsUpStoresWhatIsOnTheDisk) {
    whileBoxIsUp = [this](const MessageBoxRequest& r) {
        // The removal warning passes through the same handler, so the caption is tested; closing
        // there would come before anything was removed.
        if (r.caption == "Completed") form->close();
    };
    ReadSource("North Sea", 20240101);
    form->radRemove->setChecked(true);
    emit form->btnDBExecute->clicked();
    ASSERT_EQ(boxes.back(), "Completed: The chart database has been successfully removed.");
    // The file is read without another close, so what it holds was stored by the close inside the
    // box.
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    EXPECT_EQ(ini.ReadString("MenuSetup", "chartset_names", ""), "World|ENC");
}

TEST_F(DatabasePagesTest, ClosedWhileTheInstalledBoxIsUpStoresTheNewDatabaseTicked) {
    whileBoxIsUp = [this](const MessageBoxRequest& r) {
        if (r.caption == "Completed") form->close();
    };
    ReadSource("Baltic", 7);
    emit form->btnDBExecute->clicked();
    ASSERT_EQ(boxes.back(), "Completed: The chart database has been successfully installed.");
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    const std::string names = ini.ReadString("MenuSetup", "chartset_names", "");
    // Searches for the name alone, so the test does not fix where the new database stands among
    // the others.
    EXPECT_NE(names.find("Baltic"), std::string::npos) << names;
}

TEST_F(DatabasePagesTest, InstallRunsWithTheWaitWindow) {
    ReadSource("Baltic", 7);
    emit form->btnDBExecute->clicked();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Completed: The chart database has been successfully installed.");
    // The window is hidden again by now, but its header keeps the text of the last showing.
    EXPECT_EQ(form->WaitWindow()->WaitHeader->text(), "Installing Baltic(7)");
    EXPECT_EQ(form->ListInstalledDBs->count(), 4);
    // The admin's progress reached the bar from the worker; progress while hidden, or
    // outside 0..100, changes nothing; each showing starts at 0.
    EXPECT_EQ(form->WaitWindow()->Progress(), 50);
    form->WaitWindow()->SetWaitProgress(40);
    EXPECT_EQ(form->WaitWindow()->Progress(), 50);
    form->WaitWindow()->ShowWith("h", "t");
    form->WaitWindow()->SetWaitProgress(40);
    form->WaitWindow()->SetWaitProgress(101);
    form->WaitWindow()->SetWaitProgress(-1);
    EXPECT_EQ(form->WaitWindow()->Progress(), 40);
    form->WaitWindow()->hide();
    form->WaitWindow()->ShowWith("h", "t");
    EXPECT_EQ(form->WaitWindow()->Progress(), 0);
    form->WaitWindow()->hide();
}

}  // namespace
}  // namespace setup
