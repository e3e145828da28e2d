// The respondent picker's list in the registry file and the in-window message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "chartmaint/MUDialogs.h"
#include "chartmaint/clib/Registry.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TypedKeys.h"
#include "tests/support/WidgetApplication.h"

namespace {

// Gives each test its own picker and a registry file in a temporary folder, so stored names never
// carry over between tests. Store and LastChosen use the registry directly, which lets a test
// prepare or check the file without going through the dialog.
class MUDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because widgets cannot be created without an application object. Skipping in
        // SetUp also keeps the test body from running with a null picker.
        if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "no widget application";
        ASSERT_TRUE(dir_.isValid());
        picker_ = std::make_unique<TFormMUModifiedBy>();
        // The file has to be set before the names are loaded, so that the list comes from the
        // temporary registry.
        picker_->SetRegistryFile(File());
        picker_->LoadRespondents();
    }
    std::filesystem::path File() const { return std::filesystem::path(dir_.path().toStdString()) / "registry.ini"; }
    void Store(const QString& name) {
        clib::cRegistry r(clib::HKEY_CURRENT_USER, TFormMUModifiedBy::kRootKey, File());
        r.SetString(TFormMUModifiedBy::kListKey, name.toUtf8().constData(), "");
    }
    // Types a name and presses OK; the dialog's result.
    int Choose(const QString& name) {
        picker_->LoadRespondents();
        picker_->m_list->setEditText(name);
        picker_->m_okClick();
        return picker_->result();
    }
    QString LastChosen() const {
        clib::cRegistry r(clib::HKEY_CURRENT_USER, TFormMUModifiedBy::kRootKey, File());
        return QString::fromUtf8(r.GetString(TFormMUModifiedBy::kListKey, nullptr, "").c_str());
    }

    // Declared before the picker so that it is destroyed after it; the folder is removed only once
    // the dialog is gone.
    QTemporaryDir dir_;
    std::unique_ptr<TFormMUModifiedBy> picker_;
};

}  // namespace

TEST_F(MUDialogsTest, EmptyNameIsRefusedWithAMessage) {
    EXPECT_EQ(picker_->m_list->count(), 0);
    QString shown;
    // The message box runs its own event loop and blocks m_okClick, so the code that closes it
    // must be queued beforehand. The timer fires inside that loop, notes the text and accepts the
    // box; otherwise the test would wait forever.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (auto* m = qobject_cast<QMessageBox*>(box)) {
            shown = m->text();
            m->accept();
        }
    });
    // Sets a known result, so the 0 checked afterwards shows that the refused name did not accept
    // the dialog.
    picker_->setResult(0);
    picker_->m_okClick();
    EXPECT_EQ(shown, QStringLiteral("Name is Mandatory Attribute"));
    EXPECT_EQ(picker_->result(), 0);
    EXPECT_TRUE(picker_->Respondent().isEmpty());
}

TEST_F(MUDialogsTest, ChosenNamesAreKeptLastAtTheEndAndAtMostTwentyOne) {
    // A new name is stored and chosen again on the next opening.
    EXPECT_EQ(Choose("Mate Jones"), 1);
    EXPECT_EQ(picker_->Respondent(), QStringLiteral("Mate Jones"));
    EXPECT_EQ(LastChosen(), QStringLiteral("Mate Jones"));
    picker_->LoadRespondents();
    EXPECT_EQ(picker_->m_list->currentText(), QStringLiteral("Mate Jones"));

    // A name chosen again moves to the end of the list.
    Choose("Second");
    Choose("Mate Jones");
    EXPECT_EQ(picker_->StoredNames(), (QStringList{"Second", "Mate Jones"}));

    // With 21 names stored the one at position 20 gives way: never more than 21.
    for (int i = 0; i < 19; ++i) Store(QStringLiteral("N%1").arg(i));
    ASSERT_EQ(picker_->StoredNames().size(), 21);
    const QString twentieth = picker_->StoredNames().at(20);
    Choose("Newcomer");
    const QStringList names = picker_->StoredNames();
    EXPECT_EQ(names.size(), 21);
    EXPECT_FALSE(names.contains(twentieth));
    EXPECT_EQ(names.back(), QStringLiteral("Newcomer"));
}

// One Enter where the officer's keys go chooses the name shown: the remembered one
// preselected, or one typed over it.
TEST_F(MUDialogsTest, OneEnterChoosesTheNameShown) {
    // Leaves a remembered name for the first case. The cases build on each other, since each
    // choice is stored in the same registry file.
    ASSERT_EQ(Choose("Mate Jones"), 1);
    struct Case {
        const char* name;
        const char* typed;
        const char* chosen;
    } cases[] = {
        {"the remembered name", "", "Mate Jones"},
        {"a name typed over it", "Bosun", "Bosun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ModalScript script;
        // Runs while exec is blocking below, so it must be set up first. The keys go to whichever
        // control has the focus, not to a fixed one, which also proves that the focus lies inside
        // the dialog.
        script.Then([&c](QWidget* w) {
            QWidget* keys = QApplication::focusWidget();
            ASSERT_NE(keys, nullptr) << "no control takes the keys";
            ASSERT_TRUE(w->isAncestorOf(keys));
            testsupport::TypeKeys(keys, QString::fromUtf8(c.typed));
            testsupport::EndEntry(keys, Qt::Key_Return);
            // If Enter did not close the dialog, it is rejected here so that exec returns and the
            // test fails instead of hanging.
            if (w->isVisible()) {
                ADD_FAILURE() << "one Enter left the window open";
                static_cast<QDialog*>(w)->reject();
            }
        });
        EXPECT_EQ(picker_->exec(), 1);
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(picker_->Respondent(), QString::fromUtf8(c.chosen));
        EXPECT_EQ(LastChosen(), QString::fromUtf8(c.chosen));
    }
}

TEST_F(MUDialogsTest, MessageKindsShowTheirButtons) {
    TFormMUMessage box;
    struct Case {
        int kind;
        std::vector<QPushButton*> shown;
    };
    // Kind 7 stands for a value outside the known three: no button is shown.
    const Case cases[] = {{0, {box.BtnOk1}}, {1, {box.BtnOk2, box.BtnCancel}}, {2, {box.BtnYes, box.BtnNo}}, {7, {}}};
    for (const Case& c : cases) {
        box.Ask(QStringLiteral("<b>Buoy</b>"), c.kind);
        // Goes through all five buttons, so one left over from the previous kind is caught too.
        // isHidden is used because isVisible also depends on the parent window being on screen.
        for (QPushButton* b : {box.BtnYes, box.BtnOk2, box.BtnOk1, box.BtnNo, box.BtnCancel})
            EXPECT_EQ(!b->isHidden(), std::count(c.shown.begin(), c.shown.end(), b) == 1)
                << c.kind << " " << b->objectName().toStdString();
    }
    // Texts are shown as they stand.
    EXPECT_EQ(box.LabelMessage->textFormat(), Qt::PlainText);
}
