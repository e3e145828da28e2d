// Manual updates end to end, offscreen: the Manual Update window driven by its
// controls' names on the demo database, with the real store or a recording one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>

#include "chartdata/MapManager.h"
#include "chartmaint/ChartCatalogue.h"
#include "chartmaint/MUDialogs.h"
#include "chartmaint/MUFormMU.h"
#include "chartmaint/ManualUpdateManager.h"
#include "frame/core/LanguageTexts.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/Picking.h"
#include "platform/chartengine/S57CellRead.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "tests/support/ModalScript.h"
#include "tests/support/WidgetApplication.h"

using namespace chartengine;
using manupdate::ManualUpdateManager;
using testsupport::ModalScript;

namespace {

// Class codes and attribute codes are separate number ranges. The 75 here is the class LIGHTS,
// while the 75 given to FindAttribute and ValueText further down is the attribute COLOUR.
constexpr int kBOYLAT = 17, kBCNSPP = 9, kLIGHTS = 75, kDEPARE = 42, kLNDARE = 71;
// An attribute code, not a class code; the language file uses the same number as its key "95".
constexpr int kHEIGHT = 95;
const QString kDeg = QString(QChar(0x00B0));

// Finds the button by its object name and queues the click, so the click runs from an event loop
// after the calling script step has returned, not in the middle of it. When the button is missing,
// the failure is recorded and nothing is pressed.
void Press(QWidget* window, const char* button) {
    auto* b = window->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
}

// A store that records the calls of an update set and may refuse one of them.
class RecordingStore : public ManualUpdate {
public:
    // One recorded call. The operation has a meaning for writes alone; the relate and commit
    // entries carry 0.
    struct Call {
        std::string what;  // "write", "relate", "commit"
        int operation = 0;
    };
    // Calls in the order they came, the refused ones included. The list is not cleared here, so a
    // test that counts from zero needs a new store.
    std::vector<Call> calls;
    // Counted from 0 over the writes alone; -1 matches no write, so nothing is refused.
    int refuseWrite = -1;  // index of the write to refuse
    bool refuseRelate = false;
    bool refuseCommit = false;
    // The index is taken before the call is recorded, so the first write has index 0, and relate
    // calls in between do not shift it. With refuseWrite = 1 the master object's write goes
    // through and the first child's write returns E_FAIL. A refused write is recorded but does not
    // reach the base class.
    HRESULT Write(const Guid* dataset, const Guid& object, int operation, int classCode,
                  const BlobAttributes& attributes, int metricsKind, const std::vector<std::uint8_t>& metrics,
                  Guid* written) override {
        const int index = static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.what == "write"; }));
        calls.push_back({"write", operation});
        if (index == refuseWrite) return E_FAIL;
        return ManualUpdate::Write(dataset, object, operation, classCode, attributes, metricsKind, metrics, written);
    }
    // Refuses from the first relation on, when the master and one child have already been written.
    // That leaves the caller with a half-made set to drop.
    HRESULT Relate(const Guid& master, const Guid& slave) override {
        calls.push_back({"relate", 0});
        return refuseRelate ? E_FAIL : ManualUpdate::Relate(master, slave);
    }
    // A refused commit does not reach the base class either, so the writes before it went through
    // and the caller has to clear them away itself.
    HRESULT Commit() override {
        calls.push_back({"commit", 0});
        return refuseCommit ? E_FAIL : ManualUpdate::Commit();
    }
};

// Gives each test a temporary program folder with the shipped catalogue and a new demo database,
// and the window with its two companion dialogs on top of them. The tests press the real buttons
// through Click and answer the modal windows through a ModalScript, then look at the window, the
// store and the picture.
class ManualUpdateFlow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "no widget application";
        ASSERT_TRUE(dir_.isValid());
        // Set before the copy below, which asks ProgramFolder() for its target. The catalogue is
        // copied, so a test can overwrite it without touching the one in the source tree.
        platform::SetProgramFolder(dir_.path().toStdString());
        platform::SetTraceToStderr(false);
        std::filesystem::copy_file(std::filesystem::path(ZAVIVU_SOURCE_DIR) / "assets" / "ManUpdate.htm",
                                   platform::ProgramFolder() / "ManUpdate.htm");
        std::string error;
        // The file Demo.db is the database that Init, the combo box and the store lookup know as
        // "Demo".
        ASSERT_TRUE(BuildDemoChart(ChartsFolder() / "Demo.db", &error)) << error;
        ASSERT_TRUE(manager_.Init("Demo"));
        // These two have no parent widget, so the fixture owns them and TearDown deletes them; the
        // form is just given their pointers.
        message_ = new TFormMUMessage;
        picker_ = new TFormMUModifiedBy;
        form_ = new TFormMU;
        form_->SetCompanions(message_, picker_);
        form_->Manager()->SetMapManager(&manager_);
        // Reject is enabled only while this flag is set, as the history button test shows.
        form_->reviewFlag = true;
        form_->show();
        ASSERT_EQ(form_->ComboMUDatabase->currentText(), QStringLiteral("Demo"));
    }
    // gtest runs this also when SetUp skipped or failed halfway. The pointers start as null, so
    // the deletes then do nothing.
    void TearDown() override {
        // The form goes first because it holds pointers to the other two windows.
        delete form_;
        delete picker_;
        delete message_;
        manager_.UnInit();
        ChartStore::PurgeCache();
        platform::SetProgramFolder({});
        platform::SetTraceToStderr(true);
    }

    ManualUpdateManager& M() { return *form_->Manager(); }
    std::shared_ptr<ManualUpdate> Store() { return M().GetManualUpdate("Demo"); }
    // Runs until the script has answered everything (at most 30 s).
    void Settle(ModalScript& script) {
        QElapsedTimer t;
        t.start();
        while (!script.Done() && t.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more pass handles what the last answer left in the queue, before the script is
        // judged.
        QApplication::processEvents();
        EXPECT_TRUE(script.Done()) << "a modal window did not come";
    }
    // Qt's click() does nothing on a disabled button, which would make a test pass or hang for the
    // wrong reason, so that is checked first. The handler runs inside click(), so the script must
    // have its answers before this is called.
    void Click(QPushButton* b, ModalScript* script = nullptr) {
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        b->click();
        if (script) Settle(*script);
    }
    // The step keeps the pointer and not a copy of the text, so the name must outlive the script;
    // the callers pass string literals.
    static void Answer(ModalScript& s, const char* button) {
        s.Then([button](QWidget* w) { Press(w, button); });
    }
    // Answers the picker that asks who made the update. The cast makes the test fail if another
    // window comes in its place, for example an error message.
    static void Respond(ModalScript& s, const QString& name) {
        s.Then([name](QWidget* w) {
            auto* picker = dynamic_cast<TFormMUModifiedBy*>(w);
            ASSERT_NE(picker, nullptr);
            picker->m_list->setEditText(name);
            Press(w, "m_ok");
        });
    }
    // The demo object of a class (n-th) and its reference.
    const ChartObject* Demo(int classCode, int n = 0, Guid* ref = nullptr) {
        // Looks in the store's current view, so an object that has been deleted is no longer found
        // or counted. The returned pointer leads into the dataset's own object list and is not
        // owned by the caller.
        const Dataset* ds = Store()->View()->FindDataset(DatasetGuid(kDemoCellName));
        // The && lets n go down on objects of the wanted class only. With n = 1 the first buoy
        // compares 1 with 0 and leaves 0 behind, and the second buoy matches.
        for (const ChartObject& o : ds->objects)
            if (o.classCode == classCode && n-- == 0) {
                if (ref) *ref = ObjectGuid(kDemoCellName, o.agency, o.featureId, o.subdivision);
                return &o;
            }
        return nullptr;
    }
    // Searches all levels from the top down and takes the first node with exactly this text.
    // Without a match the failure is recorded, the selection stays as it was and the test goes on.
    void SelectTreeText(QTreeWidget* tree, const QString& text) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) {
                tree->setCurrentItem(*it);
                return;
            }
        ADD_FAILURE() << "no node " << text.toStdString();
    }
    // Making the item current is what a navigator's click does: the page changes to that
    // attribute, and the value typed for the one before is stored.
    void SelectListText(QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list->setCurrentItem(found.front());
    }
    // A new buoy of the small catalogue added as the navigator adds one: Add New, the
    // class chosen, its position typed, the metrics saved; the attributes page shows.
    void AddTheTestBuoy() {
        // "Test buoy" exists in the small catalogue alone, so WriteTestCatalogue must have run
        // before. A failed ASSERT inside Click leaves just Click, which is why the callers wrap
        // this helper in ASSERT_NO_FATAL_FAILURE.
        M().BindControls();
        Click(form_->BtnMUAddNew);
        SelectTreeText(form_->TreeObjectTypes, "Test buoy");
        Click(form_->BtnMUAddOk);
        TypePosition(1, " 40" + kDeg + " 29.400' S", " 19" + kDeg + " 58.800' W");
        Click(form_->BtnMUMetricsSave);
        ASSERT_EQ(form_->ActivePage(), TFormMU::kAttributes);
    }
    // Types a position into the grid's cell editors as the navigator does: every digit
    // place of the shown form (its blanks typed as zeros), the hemisphere letter, then
    // Enter, which moves on from the latitude to the longitude.
    void TypePosition(int row, const QString& lat, const QString& lon) {
        // Only the latitude cell is opened here. The Enter at the end of the latitude opens the
        // longitude's editor, which the second pass of the loop then finds.
        form_->EditCell(row, 1, true);
        for (int column : {1, 2}) {
            const QString& text = column == 1 ? lat : lon;
            QLineEdit* editor = nullptr;
            for (QLineEdit* e : form_->GridMUMetrics->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible()) editor = e;
            ASSERT_NE(editor, nullptr) << text.toStdString();
            QString keys;
            // The digit places in the 14 characters of a shown position; the degree sign, point,
            // minute mark and blanks between are not typed. " 40° 29.400' S" gives the keys
            // "4029400S", and " 19° 58.800' W" gives "01958800W".
            for (int place : {0, 1, 2, 5, 6, 8, 9, 10}) {
                // A latitude has two degree digits, so its first place is always blank and has no
                // key.
                if (column == 1 && place == 0) continue;
                keys += text[place] == u' ' ? QChar(u'0') : text[place];
            }
            keys += text[13];
            QTest::keyClicks(editor, keys);
            QTest::keyClick(editor, Qt::Key_Return);
        }
    }
    // Objects shown around a position in the database's picture.
    std::vector<VisibleObject> PickAt(const UnitPoint& p) {
        // An 800 by 800 window at 1:20000 with the position at its centre. The query gets its
        // cover and scale range before it is executed, and the objects are then looked for around
        // the window point of the same position.
        TGeoProjectionInit init;
        init.scale = 20000;
        init.centreLon = p.lon;
        init.centreLat = p.lat;
        init.densityX = init.densityY = 3780;
        ViewTransform view(init, 0, 800, 800);
        ChartQuery query(Store()->View());
        query.SetCover(view.WindowRectToGeoRect(QRectF(0, 0, 800, 800)));
        query.SetScaleRange(16000, 20000);
        query.Execute();
        return VisibleObjectsAround({&query}, view, DrawProperties(), view.PositionToWindow(p), 6.0);
    }

    // Declared first and so destroyed last: the folder with the database outlives the manager that
    // opened it.
    QTemporaryDir dir_;
    MapManager manager_;
    TFormMU* form_ = nullptr;
    TFormMUMessage* message_ = nullptr;
    TFormMUModifiedBy* picker_ = nullptr;
};

}  // namespace

// Follows one new object through the whole window: class, position, attributes and author, then
// the history tree, the picture and the chart library, and at last the reject that must clear all
// three.
TEST_F(ManualUpdateFlow, AddedBuoyIsListedPickedAndRejected) {
    Click(form_->BtnMUAddNew);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kAdd);
    ASSERT_GT(form_->TreeObjectTypes->topLevelItemCount(), 0);
    SelectTreeText(form_->TreeObjectTypes, "Port hand lateral buoy");
    EXPECT_TRUE(form_->RadioMUAddPoint->isChecked());
    form_->RadioMUAddPoint->click();
    Click(form_->BtnMUAddOk);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kMetrics);
    // For a new object this page is a step on the way to the attributes, so the button does not
    // say "Save" as it does when an existing object is moved.
    EXPECT_EQ(form_->BtnMUMetricsSave->text(), QStringLiteral("Continue"));
    TypePosition(1, " 40" + kDeg + " 29.400' S", " 19" + kDeg + " 58.800' W");
    Click(form_->BtnMUMetricsSave);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kAttributes);

    SelectListText(form_->ListMUAttributes, "Buoy shape");
    ASSERT_TRUE(form_->ComboMUAttrValue->isVisibleTo(form_));
    // Found by the value stored with the item, so neither the order of the list nor the wording of
    // its names matters.
    form_->ComboMUAttrValue->setCurrentIndex(form_->ComboMUAttrValue->findData(2));
    SelectListText(form_->ListMUAttributes, "Colour");
    Click(form_->BtnMUAttrValueEdit);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kMultiAttribute);
    // Red (3) is added before white (1), against their numeric order. The order of adding must be
    // kept, in the text shown here and in the value "3,1" stored with the buoy.
    for (int value : {3, 1}) {
        for (int i = 0; i < form_->ListMultiAttrAvailable->count(); ++i)
            if (form_->ListMultiAttrAvailable->item(i)->data(Qt::UserRole).toInt() == value)
                form_->ListMultiAttrAvailable->setCurrentRow(i);
        Click(form_->BtnMultiAttrAdd);
    }
    Click(form_->BtnMultiAttrOk);
    // List values are shown by their names.
    std::string red, white;
    ASSERT_TRUE(Store()->Dictionary()->ValueText(75, 3, 64, &red) &&
                Store()->Dictionary()->ValueText(75, 1, 64, &white));
    EXPECT_EQ(form_->EditMUAttrValue->text(), QString::fromStdString(red + ", " + white));

    ModalScript script;
    Respond(script, "Mate Jones");
    Click(form_->BtnMUAttrSave, &script);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kInitial);

    // The history: Extrascl, the class name, the record with its kind, date and author.
    QTreeWidget* tree = form_->TreeUpdateHistory;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* dataset = tree->topLevelItem(0);
    EXPECT_EQ(dataset->text(0), QStringLiteral("Extrascl"));
    ASSERT_EQ(dataset->childCount(), 1);
    QTreeWidgetItem* object = dataset->child(0);
    EXPECT_EQ(object->text(0), QStringLiteral("Buoy, lateral"));
    ASSERT_EQ(object->childCount(), 1);
    QTreeWidgetItem* record = object->child(0);
    EXPECT_TRUE(record->text(0).startsWith("Added   ")) << record->text(0).toStdString();
    EXPECT_TRUE(record->text(0).endsWith("   Updated by : Mate Jones")) << record->text(0).toStdString();
    EXPECT_EQ(record->data(0, manupdate::kImageRole).toInt(), 8);
    // Each level shows its own picture.
    const QImage datasetPicture = dataset->icon(0).pixmap(16).toImage();
    const QImage objectPicture = object->icon(0).pixmap(16).toImage();
    const QImage recordPicture = record->icon(0).pixmap(16).toImage();
    ASSERT_FALSE(datasetPicture.isNull() || objectPicture.isNull() || recordPicture.isNull());
    EXPECT_NE(datasetPicture, objectPicture);
    EXPECT_NE(objectPicture, recordPicture);

    // Picked at its place, with its attributes; drawn with the added mark.
    const UnitPoint at = geodesy::ToUnits({-(40 + 29.4 / 60 + 8e-6), -(19 + 58.8 / 60 + 8e-6)});
    auto found = PickAt(at);
    ASSERT_FALSE(found.empty());
    const ChartObject* buoy = found.front().object;
    EXPECT_EQ(buoy->classCode, kBOYLAT);
    // A new object that does not come from a notice goes into the extra dataset and not into the
    // demo cell under it.
    EXPECT_EQ(found.front().dataset->header.cellName, kExtraScaleCell);
    EXPECT_EQ(buoy->FindAttribute(4)->value, "2");     // BOYSHP
    EXPECT_EQ(buoy->FindAttribute(75)->value, "3,1");  // COLOUR
    EXPECT_EQ(buoy->updateFlags, kUpdateFlagAdded);

    // The chart library lists Extrascl, marked as the manual updates, while it holds one.
    auto extrascl = [this] {
        // Gives 1 when the dataset is listed and marked as manual updates, -1 when it is listed
        // without the mark, and 0 when it is not listed.
        std::vector<chartmaint::DatasetInformation> listed;
        EXPECT_TRUE(chartmaint::StoreDatasetDirectory(Store()->Store(), "Demo").ListDatasets(&listed));
        for (const auto& d : listed)
            if (d.name == kExtraScaleCell) return d.manualUpdates ? 1 : -1;
        return 0;
    };
    EXPECT_EQ(extrascl(), 1);

    // Reject on the object node removes it from history, store and picture.
    tree->setCurrentItem(object);
    ASSERT_TRUE(form_->BtnMUReject->isEnabled());
    ModalScript reject;
    Answer(reject, "BtnYes");
    Click(form_->BtnMUReject, &reject);
    EXPECT_EQ(reject.messages, QStringList{"Reject update ?"});
    // The tree has let go of its nodes, so dataset, object and record must not be used from here
    // on.
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_TRUE(Store()->Store()->ManualUpdates().empty());
    for (const VisibleObject& v : PickAt(at)) EXPECT_NE(v.object->classCode, kBOYLAT);
    EXPECT_EQ(extrascl(), 0) << "listed without updates";
}

// The same class as in the test before, but from a notice: the object must be stored under the
// chosen chart and not in the extra dataset. The test needs a real cell and is skipped where that
// file is not installed.
TEST_F(ManualUpdateFlow, ObjectFromANoticeGoesIntoTheChosenChart) {
    const std::filesystem::path cell =
        std::filesystem::path(ZAVIVU_SHARED_DATA_DEFAULT) / "enc" / "US4MD81M" / "US4MD81M.000";
    if (!std::filesystem::exists(cell)) GTEST_SKIP() << "no " << cell;
    const CellRead read = ReadS57Cell(cell);
    ASSERT_TRUE(read.ok);
    std::string error;
    ASSERT_TRUE(Store()->Store()->WriteDataset(read.dataset, {}, &error)) << error;
    // The cell was written straight to the store underneath, so the update layer is reloaded
    // before the window uses it.
    ASSERT_EQ(Store()->Reload(), S_OK);
    const DatasetInfo info = *Store()->Store()->FindDataset("US4MD81M");

    Click(form_->BtnMUAddNew);
    SelectTreeText(form_->TreeObjectTypes, "Port hand lateral buoy");
    form_->CheckMUAddFromNotice->setChecked(true);
    Click(form_->BtnMUAddOk);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kFromMariner);
    // The demo harbour's agency comes first; the notice is for the US chart.
    form_->ComboMUMarinerAgency->setCurrentIndex(form_->ComboMUMarinerAgency->findText("US"));
    // Qt sends a combo box's activated signal for a choice made by the user and not for an index
    // set from code, so the handler is called by hand.
    M().OnNoticeAgencySelect();
    EXPECT_EQ(form_->ComboMUMarinerAgency->currentText(), QStringLiteral("US"));
    EXPECT_EQ(form_->ComboMUMarinerSource->currentText(), QStringLiteral("US4MD81M"));

    // Missing values are named.
    ModalScript missing;
    Answer(missing, "BtnOk1");
    Click(form_->BtnMUMarinerOk, &missing);
    // The notice is still empty and is the one value named. The blank at the end belongs to the
    // message, since the texts are compared exactly.
    EXPECT_EQ(missing.messages, QStringList{"Please provide valid values for Descriptor "});

    form_->EditMUMarinerNotice->setText("NM 12/26");
    ModalScript ask;
    Answer(ask, "BtnYes");
    Click(form_->BtnMUMarinerOk, &ask);
    EXPECT_EQ(ask.messages, QStringList{"Do you want to add an object to the Chart 'US4MD81M'?"});
    ASSERT_EQ(form_->ActivePage(), TFormMU::kMetrics);
    // Each bound is halved before the two are added, so that the sum stays within the range of the
    // coordinates. Mind the order of the members: positions in units have the longitude first,
    // positions in degrees the latitude.
    const geodesy::LatLon centre = geodesy::FromUnits(
        {(info.bounds.west / 2 + info.bounds.east / 2), (info.bounds.south / 2 + info.bounds.north / 2)});
    form_->points = {geodesy::ToUnits(centre)};
    // The points were set directly and not typed, so the grid is loaded from them to make the
    // cells agree with the list before the save.
    form_->LoadGrid(&form_->points);
    Click(form_->BtnMUMetricsSave);
    ModalScript save;
    Respond(save, "Mate");
    Click(form_->BtnMUAttrSave, &save);

    const auto rows = Store()->Store()->ManualUpdates("US4MD81M");
    ASSERT_EQ(rows.size(), 1u);
    // Put together from the notice, two blanks, the agency, a backslash and the chart's name.
    EXPECT_EQ(AttributeText(rows[0].Attribute(kAttrUpdateSource)), "NM 12/26  US\\US4MD81M");
    EXPECT_EQ(CellCodeFromGuid(rows[0].object), "US4MD81M");
    EXPECT_TRUE(Store()->Store()->ManualUpdates(std::string(kExtraScaleCell)).empty());
}

TEST_F(ManualUpdateFlow, ModifyAndMoveADemoBuoyAndRefuseProtectedOrDeletedObjects) {
    Guid buoyRef{};
    ASSERT_NE(Demo(kBOYLAT, 0, &buoyRef), nullptr);

    // Modify Attributes: the highlighted buoy, another category.
    M().HighlightObject(buoyRef);
    // The edit buttons work on the highlighted object, which is why HighlightObject comes before
    // every edit, also before the second one on the same buoy.
    Click(form_->BtnMUAttributesEdit);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kAttributes);
    SelectListText(form_->ListMUAttributes, "Buoy shape");
    form_->ComboMUAttrValue->setCurrentIndex(form_->ComboMUAttrValue->findData(4));
    ModalScript modify;
    Respond(modify, "Mate");
    Click(form_->BtnMUAttrSave, &modify);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kInitial);

    // Modify Metrics: moved to a typed position.
    M().HighlightObject(buoyRef);
    Click(form_->BtnMUMetricsEdit);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kMetrics);
    EXPECT_EQ(form_->BtnMUMetricsSave->text(), QStringLiteral("Save"));
    ASSERT_EQ(form_->PointCount(), 1);
    TypePosition(1, " 40" + kDeg + " 28.000' S", " 19" + kDeg + " 57.000' W");
    // An existing object is saved straight from the metrics page, so the author is asked for here
    // and not after the attributes.
    ModalScript move;
    Respond(move, "Mate");
    Click(form_->BtnMUMetricsSave, &move);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kInitial);

    // The iterator lists the tree from the top down: the dataset, the object, then its two records
    // in the order they were made. Four texts mean that both updates hang under one object node.
    QStringList texts;
    for (QTreeWidgetItemIterator it(form_->TreeUpdateHistory); *it; ++it) texts << (*it)->text(0);
    ASSERT_EQ(texts.size(), 4) << texts.join('|').toStdString();
    EXPECT_EQ(texts[0], QString::fromLatin1(kDemoCellName));
    EXPECT_EQ(texts[1], QStringLiteral("Buoy, lateral"));
    EXPECT_TRUE(texts[2].startsWith("Modified   "));
    EXPECT_TRUE(texts[3].startsWith("Moved   "));
    const ChartObject* moved = Store()->FindObject(buoyRef, nullptr);
    ASSERT_NE(moved, nullptr);
    // The same sum as the typed entry gives: 40 + 28/60 + 0.000008 is about 40.466675 degrees, and
    // 19 + 57/60 + 0.000008 is 19.950008, both negated for south and west. The units are compared
    // exactly, so the small addition cannot be left out.
    const UnitPoint to = geodesy::ToUnits({-(40 + 28.0 / 60 + 8e-6), -(19 + 57.0 / 60 + 8e-6)});
    EXPECT_EQ(moved->vertices[0].lat, to.lat);
    EXPECT_EQ(moved->vertices[0].lon, to.lon);
    // The move must not lose the attribute changed in the update before it.
    EXPECT_EQ(moved->FindAttribute(4)->value, "4");
    bool picked = false;
    // Compares addresses: the picture must show the very object the store returns, not an older
    // state of it.
    for (const VisibleObject& v : PickAt(to)) picked = picked || v.object == moved;
    EXPECT_TRUE(picked);

    // Protected classes and deleted objects are refused.
    Guid depthRef{}, landRef{}, deletedRef{};
    ASSERT_NE(Demo(kDEPARE, 0, &depthRef), nullptr);
    ASSERT_NE(Demo(kLNDARE, 0, &landRef), nullptr);
    // The second buoy, since the first one already carries updates. Its reference is taken before
    // the delete, because Demo finds only objects that are still in the view.
    ASSERT_NE(Demo(kBOYLAT, 1, &deletedRef), nullptr);
    ASSERT_EQ(Store()->Write(nullptr, deletedRef, kUpdateDelete, -1, {}, 0, {}, nullptr), S_OK);
    ASSERT_EQ(Store()->Commit(), S_OK);
    struct Case {
        const char* name;
        Guid ref;
        QPushButton* button;
        const char* message;
    };
    const Case cases[] = {
        {"depth area, attributes", depthRef, form_->BtnMUAttributesEdit, "Editing of Object is forbidden"},
        {"depth area, metrics", depthRef, form_->BtnMUMetricsEdit, "Editing of Object is forbidden"},
        {"land area, attributes", landRef, form_->BtnMUAttributesEdit, "Editing of Object is forbidden"},
        {"deleted buoy, attributes", deletedRef, form_->BtnMUAttributesEdit, "Object is deleted"},
        {"deleted buoy, metrics", deletedRef, form_->BtnMUMetricsEdit, "Object is deleted"},
    };
    // One message and no change of page: the refusal has to come before an editing page is opened.
    for (const Case& c : cases) {
        M().HighlightObject(c.ref);
        ModalScript script;
        Answer(script, "BtnOk1");
        Click(c.button, &script);
        EXPECT_EQ(script.messages, QStringList{c.message}) << c.name;
        EXPECT_EQ(form_->ActivePage(), TFormMU::kInitial) << c.name;
    }
}

// Deleting a master object takes its slaves with it. The recording store shows the order of the
// calls, and the same updates are then rejected to see that master and slaves return.
TEST_F(ManualUpdateFlow, DeletingTheLitBeaconWritesItAndItsLightsAndRejectBringsThemBack) {
    Guid beaconRef{};
    const ChartObject* beacon = Demo(kBCNSPP, 0, &beaconRef);
    ASSERT_NE(beacon, nullptr);
    ASSERT_EQ(beacon->slaves.size(), 3u);

    auto recording = std::make_shared<RecordingStore>();
    // The recording store works on the same data as the fixture's store, so what it commits is
    // real and shows in the history tree.
    ASSERT_EQ(recording->Attach(Store()), S_OK);
    // The lookup holds a shared pointer of its own, so the store lives as long as the manager may
    // ask for it.
    M().SetStoreLookup([recording](const std::string&) { return recording; });
    M().HighlightObject(beaconRef);
    ModalScript script;
    Answer(script, "BtnYes");
    Respond(script, "Mate");
    Click(form_->BtnMUDeleteObject, &script);
    std::vector<std::string> order;
    for (const auto& c : recording->calls) {
        order.push_back(c.what);
        if (c.what == "write") {
            EXPECT_EQ(c.operation, kUpdateDelete);
        }
    }
    // The beacon is written first, then each of the three lights is written and related to it, and
    // a single commit closes the set: 1 + 3 × 2 + 1 = 8 calls. A relation comes after both of its
    // ends have been written.
    EXPECT_EQ(order,
              (std::vector<std::string>{"write", "write", "relate", "write", "relate", "write", "relate", "commit"}));

    // On the store: beacon and lights gone; the lights listed once, below the beacon.
    EXPECT_EQ(recording->FindObject(beaconRef, nullptr), nullptr);
    // No light at all may be left in the cell: its only lights are the beacon's three, as the
    // count after the reject confirms.
    for (const ChartObject& o : recording->View()->FindDataset(DatasetGuid(kDemoCellName))->objects)
        EXPECT_NE(o.classCode, kLIGHTS);
    QTreeWidgetItem* dataset = form_->TreeUpdateHistory->topLevelItem(0);
    ASSERT_NE(dataset, nullptr);
    ASSERT_EQ(dataset->childCount(), 1);
    QTreeWidgetItem* beaconNode = dataset->child(0);
    int lightNodes = 0;
    // Other children, such as the beacon's own record, are allowed, so the lights are counted by
    // their text. The single child of the dataset above shows that they are not listed a second
    // time as objects of their own.
    for (int i = 0; i < beaconNode->childCount(); ++i) lightNodes += beaconNode->child(i)->text(0) == "Light";
    EXPECT_EQ(lightNodes, 3);

    // Rejecting the dataset's updates brings them back.
    form_->TreeUpdateHistory->setCurrentItem(dataset);
    ModalScript reject;
    Answer(reject, "BtnYes");
    Click(form_->BtnMUReject, &reject);
    // A dataset node asks about all its updates, with another text than the reject of a single
    // object.
    EXPECT_EQ(reject.messages, QStringList{"Reject all updates from the DataSet?"});
    EXPECT_NE(recording->FindObject(beaconRef, nullptr), nullptr);
    int lights = 0;
    for (const ChartObject& o : recording->View()->FindDataset(DatasetGuid(kDemoCellName))->objects)
        lights += o.classCode == kLIGHTS;
    EXPECT_EQ(lights, 3);
}

TEST_F(ManualUpdateFlow, RefusedSaveKeepsTheObjectAndStoresNothing) {
    Guid beaconRef{};
    ASSERT_NE(Demo(kBCNSPP, 0, &beaconRef), nullptr);
    struct Case {
        const char* name;
        int refuseWrite;
        bool refuseRelate, refuseCommit;
        const char* message;
    };
    // The three cases stop the save at different depths: after the beacon's write, after the first
    // light's write, and with the whole set written but not committed. What was written up to then
    // must be gone in each.
    const Case cases[] = {
        {"child write", 1, false, false, "Couldn't update the object"},
        {"relate", -1, true, false, "Couldn't add relation to the updated object"},
        {"commit", -1, false, true, "Couldn't update the object"},
    };
    for (const Case& c : cases) {
        // A new store for each case, so that the write index starts from 0 again.
        auto recording = std::make_shared<RecordingStore>();
        ASSERT_EQ(recording->Attach(Store()), S_OK);
        recording->refuseWrite = c.refuseWrite;
        recording->refuseRelate = c.refuseRelate;
        recording->refuseCommit = c.refuseCommit;
        M().SetStoreLookup([recording](const std::string&) { return recording; });
        M().HighlightObject(beaconRef);
        ModalScript script;
        // Three windows come in turn: the question, the author picker and the error message.
        Answer(script, "BtnYes");
        Respond(script, "Mate");
        Answer(script, "BtnOk1");
        Click(form_->BtnMUDeleteObject, &script);
        // The picker adds no message text, so the question has index 0 and the error index 1.
        // value() gives an empty string when the error did not come, and the comparison fails
        // without a crash.
        EXPECT_EQ(script.messages.value(1), QString::fromLatin1(c.message)) << c.name;
        EXPECT_EQ(M().EditedObject().id, beaconRef) << c.name;
        EXPECT_EQ(M().EditedObject().children.size(), 3u) << c.name;
        // Nothing stored, nothing left pending and the beacon still found: a pending rest would be
        // written along with the next commit.
        EXPECT_TRUE(recording->Store()->ManualUpdates().empty()) << c.name;
        EXPECT_EQ(recording->PendingCount(), 0u) << c.name;
        EXPECT_NE(recording->FindObject(beaconRef, nullptr), nullptr) << c.name;
    }
}

TEST_F(ManualUpdateFlow, HistoryButtonsFollowTheSelectedNode) {
    Guid buoyRef{};
    ASSERT_NE(Demo(kBOYLAT, 0, &buoyRef), nullptr);
    // A modify without attributes is enough to give the history a record. It bypasses the window,
    // which is why RefreshHistory is called after the commit.
    ASSERT_EQ(Store()->Write(nullptr, buoyRef, kUpdateModify, -1, {}, 0, {}, nullptr), S_OK);
    ASSERT_EQ(Store()->Commit(), S_OK);
    M().RefreshHistory();
    QTreeWidget* tree = form_->TreeUpdateHistory;
    QTreeWidgetItem* dataset = tree->topLevelItem(0);
    ASSERT_NE(dataset, nullptr);
    QTreeWidgetItem* object = dataset->child(0);
    QTreeWidgetItem* record = object->child(0);
    struct Case {
        const char* name;
        QTreeWidgetItem* node;
        bool review;
        bool highlight, reject;
    };
    // A dataset node stands for no single object, so it cannot be highlighted. A single record
    // cannot be rejected, only its object or the whole dataset. Turning review off takes away
    // Reject and leaves Highlight as it was.
    const Case cases[] = {
        {"dataset", dataset, true, false, true},
        {"object", object, true, true, true},
        {"record", record, true, true, false},
        {"object without review", object, false, true, false},
        {"dataset without review", dataset, false, false, false},
    };
    for (const Case& c : cases) {
        form_->reviewFlag = c.review;
        // With the selection cleared, the next line is a change for certain, so the buttons are
        // worked out anew with the flag set just above.
        tree->setCurrentItem(nullptr);
        tree->setCurrentItem(c.node);
        EXPECT_EQ(form_->BtnMUHighlight->isEnabled(), c.highlight) << c.name;
        EXPECT_EQ(form_->BtnMUReject->isEnabled(), c.reject) << c.name;
    }
    tree->setCurrentItem(dataset);
    EXPECT_TRUE(form_->MemoMUHistory->toPlainText().startsWith("DataSet filename : "))
        << form_->MemoMUHistory->toPlainText().toStdString();
    // Highlight of an object node shows the object itself.
    tree->setCurrentItem(record);
    // The last case left review off, and highlighting must work without it. A record node leads to
    // the object it belongs to.
    form_->BtnMUHighlight->click();
    EXPECT_EQ(M().HighlightedReference(), buoyRef);
    EXPECT_EQ(M().CurrentObjectRef(), buoyRef);
    // On the other pages the history cannot change.
    form_->ShowPage(TFormMU::kAdd);
    EXPECT_FALSE(form_->ComboMUDatabase->isEnabled());
    EXPECT_FALSE(form_->TreeUpdateHistory->isEnabled());
    form_->ShowPage(TFormMU::kInitial);
    EXPECT_TRUE(form_->TreeUpdateHistory->isEnabled());
}

namespace {
// A small catalogue: a buoy with an integer of range 1-5, a real and a list attribute,
// and the light and topmark parts it may carry.
constexpr const char* kTestCatalogue = R"(<html><body>
<ul>
<li>Test marks
<ul>
<li>Test buoy
<table border="1">
<tr><td>acronim</td><td>BOYLAT</td><td>P</td></tr>
<tr><td>Multiplicity</td><td>MLTYLT</td><td></td><td>1-5</td></tr>
<tr><td>Height</td><td>HEIGHT</td><td></td><td></td></tr>
<tr><td>Colour</td><td>COLOUR</td><td></td><td>1,2,3,4,5,6#0</td></tr>
</table>
<ul>
<li>light
<table border="1">
<tr><td>acronim</td><td>LIGHTS</td><td>P</td></tr>
<tr><td>Colour</td><td>COLOUR</td><td></td><td>1,3,4#0</td></tr>
</table>
<li>topmark
<table border="1">
<tr><td>acronim</td><td>TOPMAR</td><td>P</td></tr>
<tr><td>Topmark/daymark shape</td><td>TOPSHP</td><td></td><td>1,2,3#0</td></tr>
</table>
</ul>
</ul>
</ul>
</body></html>
)";

// The program folder's object catalogue replaced by the small one above.
void WriteTestCatalogue() {
    // Opened for writing, which empties the catalogue that SetUp copied into the temporary folder.
    // The file must be closed before the window reads it.
    std::FILE* f = std::fopen((platform::ProgramFolder() / "ManUpdate.htm").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(kTestCatalogue, f);
    std::fclose(f);
}
}  // namespace

TEST_F(ManualUpdateFlow, AttributeValuesAreShownCheckedAndPartsAdded) {
    // An ASSERT in a helper ends the helper and not the test; this wrapper stops the test as well.
    ASSERT_NO_FATAL_FAILURE(WriteTestCatalogue());
    ASSERT_NO_FATAL_FAILURE(AddTheTestBuoy());
    // The panel for parts shows because the catalogue entry has children, light and topmark.
    ASSERT_TRUE(form_->PanelMUAttrComplex->isVisibleTo(form_));

    // Values are shown as the editors hold them; moving on stores the last one.
    struct Shown {
        const char* attribute;
        const char* typed;
        const char* shown;
    };
    // The -5 lies outside the catalogue's range 1-5 and is still kept while moving between
    // attributes, as the rule is applied at the save. The height is shown with two decimals. The
    // list names the first attribute "Multiplicity of lights", not "Multiplicity" as the catalogue
    // does.
    const Shown shown[] = {{"Multiplicity of lights", "-5", "-5"}, {"Height", "3.14159", "3.14"}};
    for (const Shown& s : shown) {
        SelectListText(form_->ListMUAttributes, s.attribute);
        form_->EditMUAttrValue->setText(s.typed);
        // Going to another attribute stores the typed text, and coming back shows it as it was
        // stored.
        SelectListText(form_->ListMUAttributes, "Colour");
        SelectListText(form_->ListMUAttributes, s.attribute);
        EXPECT_EQ(form_->EditMUAttrValue->text(), QString::fromLatin1(s.shown)) << s.attribute;
    }

    // Text in a numeric attribute and a value outside the rule are refused by name,
    // before anyone is asked who made the update.
    struct Refused {
        const char* typed;
        const char* message;
    };
    // "abc" fails as a number; 7 is a number but lies outside the range 1-5.
    const Refused refused[] = {{"abc", "The value of 'Multiplicity of lights' is not a number"},
                               {"7", "The value of 'Multiplicity of lights' is not allowed"}};
    for (const Refused& r : refused) {
        SelectListText(form_->ListMUAttributes, "Multiplicity of lights");
        // The text is still in the editor when Save is pressed, so the save has to take it from
        // there before it checks.
        form_->EditMUAttrValue->setText(r.typed);
        ModalScript script;
        Answer(script, "BtnOk1");
        Click(form_->BtnMUAttrSave, &script);
        // The list holds this one message, so the save stopped at the first refusal.
        EXPECT_EQ(script.messages, QStringList{r.message}) << r.typed;
        EXPECT_EQ(form_->ActivePage(), TFormMU::kAttributes);
    }
    EXPECT_TRUE(Store()->Store()->ManualUpdates().empty());

    // List values are named and joined.
    SelectListText(form_->ListMUAttributes, "Colour");
    Click(form_->BtnMUAttrValueEdit);
    for (int value : {3, 4}) {
        for (int i = 0; i < form_->ListMultiAttrAvailable->count(); ++i)
            if (form_->ListMultiAttrAvailable->item(i)->data(Qt::UserRole).toInt() == value)
                form_->ListMultiAttrAvailable->setCurrentRow(i);
        Click(form_->BtnMultiAttrAdd);
    }
    Click(form_->BtnMultiAttrOk);
    std::string red, green;
    auto dictionary = Store()->Dictionary();
    ASSERT_TRUE(dictionary->ValueText(75, 3, 64, &red) && dictionary->ValueText(75, 4, 64, &green));
    EXPECT_EQ(form_->EditMUAttrValue->text(), QString::fromStdString(red + ", " + green));

    // A second light is added, a second topmark is not.
    auto add = [&](const char* kind) {
        form_->ComboMUAttrComplex->setCurrentText(kind);
        Click(form_->BtnMUAttrComplexAdd);
    };
    add("light");
    add("light");
    add("topmark");
    add("topmark");
    // The top node is the buoy itself, and its parts are the children.
    QTreeWidgetItem* root = form_->TreeComplexAttributes->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    QStringList parts;
    for (int i = 0; i < root->childCount(); ++i) parts << root->child(i)->text(0);
    EXPECT_EQ(parts, (QStringList{"light", "light", "topmark"}));
    // The object being edited must agree with the tree: the refused topmark may not be left in it
    // unseen.
    EXPECT_EQ(M().EditedObject().children.size(), 3u);
}

// The page that edits the values of one list attribute is titled in the language in use
// and names the attribute the navigator chose.
TEST_F(ManualUpdateFlow, TheValuesPageIsTitledInTheLanguageInUse) {
    ASSERT_NO_FATAL_FAILURE(WriteTestCatalogue());
    // Puts the texts back to English when the test body ends, also when an ASSERT leaves it early,
    // so that the next test does not start in Norwegian.
    struct English {
        ~English() { SetAlarmTextFile({}); }
    } english;
    ASSERT_NO_FATAL_FAILURE(AddTheTestBuoy());
    const std::filesystem::path norsk = std::filesystem::path(ZAVIVU_SOURCE_DIR) / "assets" / "norsk.lng";
    struct Case {
        std::filesystem::path file;
        QString title;
    };
    // The expected word is read from the language file itself, so a better translation does not
    // break the test. The check for an empty word catches a missing key.
    const QString word = QString::fromStdString(platform::IniFile(norsk).ReadString("FormMU", "30", ""));
    ASSERT_FALSE(word.isEmpty());
    // The attributes page was filled in English before the language changed and is not filled
    // again, so the attribute is "Colour" in both cases. The words before it are looked up each
    // time the values page opens.
    for (const Case& c : {Case{{}, QStringLiteral("Edit Attribute: Colour")}, Case{norsk, word + ": Colour"}}) {
        SetAlarmTextFile(c.file);
        SelectListText(form_->ListMUAttributes, "Colour");
        Click(form_->BtnMUAttrValueEdit);
        ASSERT_EQ(form_->ActivePage(), TFormMU::kMultiAttribute);
        EXPECT_EQ(form_->LblMultiAttrCaption->text(), c.title);
        // Back to the attributes page, where the next case starts.
        Click(form_->BtnMultiAttrCancel);
        ASSERT_EQ(form_->ActivePage(), TFormMU::kAttributes);
    }
}

// The attributes page lists the attribute names in the language in use, and a value
// chosen under a Norwegian name is the one stored with the object.
TEST_F(ManualUpdateFlow, AttributeNamesAreInTheLanguageInUse) {
    ASSERT_NO_FATAL_FAILURE(WriteTestCatalogue());
    struct English {
        ~English() { SetAlarmTextFile({}); }
    } english;
    const std::filesystem::path norsk = std::filesystem::path(ZAVIVU_SOURCE_DIR) / "assets" / "norsk.lng";
    // The keys in this section are the attribute codes, 75 for the colour and 95 for the height.
    const QString colour = QString::fromStdString(platform::IniFile(norsk).ReadString("ObjectAttribute", "75", ""));
    const QString height = QString::fromStdString(platform::IniFile(norsk).ReadString("ObjectAttribute", "95", ""));
    ASSERT_FALSE(colour.isEmpty());
    // If both languages had the same word, the checks for the wrong language below would prove
    // nothing.
    ASSERT_NE(colour, QStringLiteral("Colour"));
    struct Case {
        std::filesystem::path file;
        QString colour, height;
    };
    for (const Case& c : {Case{{}, QStringLiteral("Colour"), QStringLiteral("Height")}, Case{norsk, colour, height}}) {
        SCOPED_TRACE(c.file.string());
        // The language is set before the buoy is added, because the names are put into the list
        // when its page is filled.
        SetAlarmTextFile(c.file);
        ASSERT_NO_FATAL_FAILURE(AddTheTestBuoy());
        QStringList names;
        for (int i = 0; i < form_->ListMUAttributes->count(); ++i) names << form_->ListMUAttributes->item(i)->text();
        EXPECT_TRUE(names.contains(c.colour)) << names.join(", ").toStdString();
        EXPECT_TRUE(names.contains(c.height)) << names.join(", ").toStdString();
        // In English the Norwegian name must be missing, and in Norwegian the English one, so that
        // a list with both does not pass.
        EXPECT_FALSE(c.file.empty() && names.contains(colour));
        EXPECT_FALSE(!c.file.empty() && names.contains(QStringLiteral("Colour")));
        // The height typed under its shown name is the object's height.
        SelectListText(form_->ListMUAttributes, c.height);
        ASSERT_TRUE(form_->EditMUAttrValue->isVisibleTo(form_));
        form_->EditMUAttrValue->setText(QStringLiteral("12"));
        // Leaving the height for another attribute stores it, so it can be read from the edited
        // object without a save.
        SelectListText(form_->ListMUAttributes, c.colour);
        const IntGeoObject::CAttributeEntry* stored = M().EditedObject().attributes.Find(kHEIGHT);
        ASSERT_NE(stored, nullptr);
        EXPECT_DOUBLE_EQ(stored->value.AsReal(), 12.0);
        // Cancels the buoy and returns to the first page, where AddTheTestBuoy starts for the next
        // case.
        QTest::keyClick(form_, Qt::Key_Escape);
    }
}

// The respondent picker asked at the save is captioned and answers Cancel in the language
// in use, the word of the Cancel buttons beside it; its Cancel stores nothing.
TEST_F(ManualUpdateFlow, TheRespondentPickersCancelIsInTheLanguageInUse) {
    ASSERT_NO_FATAL_FAILURE(WriteTestCatalogue());
    struct English {
        ~English() { SetAlarmTextFile({}); }
    } english;
    const std::filesystem::path norsk = std::filesystem::path(ZAVIVU_SOURCE_DIR) / "assets" / "norsk.lng";
    const QString word = QString::fromStdString(platform::IniFile(norsk).ReadString("FormMU", "10", ""));
    const QString caption = QString::fromStdString(platform::IniFile(norsk).ReadString("FormMU", "35", ""));
    ASSERT_FALSE(word.isEmpty());
    ASSERT_NE(word, QStringLiteral("Cancel"));
    ASSERT_FALSE(caption.isEmpty());
    struct Case {
        std::filesystem::path file;
        QString cancel, caption;
    };
    for (const Case& c :
         {Case{{}, QStringLiteral("Cancel"), QStringLiteral("Modified By")}, Case{norsk, word, caption}}) {
        SetAlarmTextFile(c.file);
        ASSERT_NO_FATAL_FAILURE(AddTheTestBuoy());
        QString shown;
        QStringList labels;
        ModalScript save;
        // The step writes into locals of this loop pass by reference. That works because Click
        // waits in Settle until the script is done, and by then both are filled.
        save.Then([&shown, &labels](QWidget* w) {
            auto* picker = dynamic_cast<TFormMUModifiedBy*>(w);
            ASSERT_NE(picker, nullptr);
            shown = picker->m_cancel->text();
            // Labels that are hidden do not count; the caption must be the one text the navigator
            // sees.
            for (const QLabel* label : picker->findChildren<QLabel*>())
                if (label->isVisible()) labels << label->text();
            // The click is queued, so the texts above were read while the picker was still open.
            Press(w, "m_cancel");
        });
        Click(form_->BtnMUAttrSave, &save);
        EXPECT_EQ(shown.toStdString(), c.cancel.toStdString()) << c.file;
        EXPECT_EQ(labels, QStringList{c.caption}) << c.file;
        EXPECT_TRUE(Store()->Store()->ManualUpdates("US4MD81M").empty()) << c.file;
        QTest::keyClick(form_, Qt::Key_Escape);
    }
}

// Esc is the Cancel of the page shown; on the first page it closes the window.
TEST_F(ManualUpdateFlow, EscapeIsTheCancelOfThePageShown) {
    // The key goes to the window itself and not to the control with the focus.
    auto escape = [this] { QTest::keyClick(form_, Qt::Key_Escape); };
    Click(form_->BtnMUAddNew);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kAdd);
    escape();
    EXPECT_EQ(form_->ActivePage(), TFormMU::kInitial);

    // Through the notice page.
    Click(form_->BtnMUAddNew);
    SelectTreeText(form_->TreeObjectTypes, "Port hand lateral buoy");
    form_->CheckMUAddFromNotice->setChecked(true);
    Click(form_->BtnMUAddOk);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kFromMariner);
    escape();
    EXPECT_EQ(form_->ActivePage(), TFormMU::kInitial);

    // Metrics, then Attributes and its list of values.
    Click(form_->BtnMUAddNew);
    SelectTreeText(form_->TreeObjectTypes, "Port hand lateral buoy");
    // Set back by hand, because the same window is used and the box was checked for the pass
    // through the notice page.
    form_->CheckMUAddFromNotice->setChecked(false);
    Click(form_->BtnMUAddOk);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kMetrics);
    // Cancel on the metrics page gives up the new object and goes to the first page, not back to
    // the choice of class.
    escape();
    EXPECT_EQ(form_->ActivePage(), TFormMU::kInitial);
    Click(form_->BtnMUAddNew);
    SelectTreeText(form_->TreeObjectTypes, "Port hand lateral buoy");
    Click(form_->BtnMUAddOk);
    TypePosition(1, " 40" + kDeg + " 29.400' S", " 19" + kDeg + " 58.800' W");
    Click(form_->BtnMUMetricsSave);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kAttributes);
    SelectListText(form_->ListMUAttributes, "Colour");
    Click(form_->BtnMUAttrValueEdit);
    ASSERT_EQ(form_->ActivePage(), TFormMU::kMultiAttribute);
    // The values page lies on top of the attributes page, so the first Esc goes back one step and
    // the second one gives up the object.
    escape();
    EXPECT_EQ(form_->ActivePage(), TFormMU::kAttributes);
    escape();
    EXPECT_EQ(form_->ActivePage(), TFormMU::kInitial);
    EXPECT_TRUE(Store()->Store()->ManualUpdates().empty());
    ASSERT_TRUE(form_->isVisible());
    // On the first page there is nothing left to cancel, so the same key now closes the window.
    escape();
    EXPECT_FALSE(form_->isVisible());
}
