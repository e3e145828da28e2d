// The object inspector widget: objects by class name, the selected object's attributes,
// the select signal (also for the direct first-object selection) and chart texts shown
// as plain text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>

#include "platform/widgets/ObjectInspector.h"
#include "tests/support/WidgetApplication.h"

using widgets::InspectedObject;
using widgets::ObjectInspector;

namespace {

std::vector<InspectedObject> TwoObjects() {
    return {
        {"{A}",
         "Buoy, lateral",
         "BOYLAT",
         {{"BOYSHP", "Buoy shape", "can (cylindrical)"}, {"COLOUR", "Colour", "green"}}},
        {"{B}", "Depth area", "DEPARE", {{"DRVAL1", "Depth range value 1", "5"}}},
    };
}

QStringList Column(const QTableWidget* table, int column) {
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) out << (table->item(r, column) ? table->item(r, column)->text() : "?");
    return out;
}

// The identities the inspector reported, in order.
struct Reported {
    explicit Reported(ObjectInspector& inspector) {
        QObject::connect(&inspector, &ObjectInspector::SelectObject, [this](const QString& id) { ids << id; });
    }
    int count() const { return static_cast<int>(ids.size()); }
    QStringList ids;
};

class ObjectInspectorTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::EnsureWidgetApplication(); }
};

}  // namespace

TEST_F(ObjectInspectorTest, ListsObjectsByClassNameWithNothingSelected) {
    ObjectInspector inspector;
    Reported selected(inspector);
    inspector.SetObjects(TwoObjects());
    ASSERT_EQ(inspector.ObjectList()->count(), 2);
    EXPECT_EQ(inspector.ObjectList()->item(0)->text(), "Buoy, lateral");
    EXPECT_EQ(inspector.ObjectList()->item(1)->text(), "Depth area");
    EXPECT_EQ(inspector.SelectedIndex(), -1);
    EXPECT_EQ(inspector.AttributeTable()->rowCount(), 0);
    EXPECT_EQ(selected.count(), 0);  // filling is no selection

    // A class the chart's tables give no name is listed by its short code.
    inspector.SetObjects({{"{C}", "", "12345", {}}});
    EXPECT_EQ(inspector.ObjectList()->item(0)->text(), "12345");
}

TEST_F(ObjectInspectorTest, SelectionShowsAttributesAndReportsTheIdentity) {
    ObjectInspector inspector;
    inspector.SetObjects(TwoObjects());
    Reported selected(inspector);

    // The direct call used instead of a click: emits even for the current object.
    ASSERT_TRUE(inspector.SelectFirstObject());
    ASSERT_TRUE(inspector.SelectFirstObject());
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.ids.at(0), "{A}");
    EXPECT_EQ(inspector.ObjectList()->currentRow(), 0);
    EXPECT_EQ(Column(inspector.AttributeTable(), 0), QStringList({"Buoy shape", "Colour"}));
    EXPECT_EQ(Column(inspector.AttributeTable(), 1), QStringList({"can (cylindrical)", "green"}));
    EXPECT_EQ(Column(inspector.AttributeTable(), 2), QStringList({"BOYSHP", "COLOUR"}));

    // The navigator choosing another row in the list.
    inspector.ObjectList()->setCurrentRow(1);
    ASSERT_EQ(selected.count(), 3);
    EXPECT_EQ(selected.ids.at(2), "{B}");
    EXPECT_EQ(Column(inspector.AttributeTable(), 1), QStringList({"5"}));

    // Outside the list: nothing selected, nothing reported.
    EXPECT_FALSE(inspector.SelectObjectAt(2));
    EXPECT_FALSE(inspector.SelectObjectAt(-1));
    EXPECT_EQ(selected.count(), 3);
    EXPECT_EQ(inspector.SelectedIndex(), 1);

    // New objects drop the selection; an empty inspector has no first object.
    inspector.Clear();
    EXPECT_EQ(inspector.SelectedIndex(), -1);
    EXPECT_EQ(inspector.AttributeTable()->rowCount(), 0);
    EXPECT_FALSE(inspector.SelectFirstObject());
    EXPECT_EQ(selected.count(), 3);
}

TEST_F(ObjectInspectorTest, ChartTextsArePlainText) {
    ObjectInspector inspector;
    inspector.SetObjects({{"<id>", "<b>Class</b>", "<i>", {{"INFORM", "Information", "<b>bold</b> & more"}}}});
    ASSERT_TRUE(inspector.SelectFirstObject());
    EXPECT_EQ(inspector.ObjectList()->item(0)->text(), "<b>Class</b>");
    const QTableWidgetItem* value = inspector.AttributeTable()->item(0, 1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), "<b>bold</b> & more");
    // Tool tips are rich text when they look like it: the value must arrive escaped.
    EXPECT_TRUE(value->toolTip().contains("&lt;b&gt;bold&lt;/b&gt; &amp; more")) << value->toolTip().toStdString();
    EXPECT_FALSE(value->toolTip().contains("<b>"));
    EXPECT_TRUE(inspector.ObjectList()->item(0)->toolTip().contains("&lt;i&gt;"));
}

TEST_F(ObjectInspectorTest, FontsGoToListTableAndHeader) {
    ObjectInspector inspector;
    QFont a("DejaVu Sans", 11), b("DejaVu Serif", 13), c("DejaVu Sans Mono", 9);
    inspector.SetFonts(a, b, c);
    EXPECT_EQ(inspector.ObjectList()->font().family(), a.family());
    EXPECT_EQ(inspector.AttributeTable()->font().pointSize(), 13);
    EXPECT_EQ(inspector.AttributeTable()->horizontalHeader()->font().pointSize(), 9);
}
