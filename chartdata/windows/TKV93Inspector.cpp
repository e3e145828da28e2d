/*
 * Turns a pick on the chart into readable rows and keeps the inspector window in step with the
 * main chart view. ShowPickedObjects passes the picked bytes to InspectedPickedObjects, which
 * finds the datasets and objects and words their attributes, then hands the rows to the inspector
 * control. A selection in that control comes back through XObjectInspector1SelectObject, which
 * sets the caption and, unless InspectorClickPending is set, the view's selection. Showing and
 * hiding run FormShow and FormHide, so the window's place, its fonts and the view's selection
 * follow its visibility.
 */
#include "chartdata/windows/TKV93Inspector.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <QHideEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include "chartdata/GeoObjectLookup.h"
#include "chartdata/windows/ChartWindowFont.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartview/MapView.h"
#include "chartview/goGUID.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/TextFormat.h"
#include "platform/chartengine/S57Dictionary.h"

bool InspectorClickPending = false;

namespace {

using chartengine::S57Dictionary;

// A whole number of the text (blanks around it allowed); false for anything else.
bool ParseInt(std::string_view text, int* out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    // Both tests are needed: from_chars stops at the first character it cannot use, so "12a" gives
    // 12 without an error and only the end pointer shows the rest. A number too large for an int
    // is reported through ec.
    return ec == std::errc() && end == text.data() + text.size();
}

// The name of one enumerated value, or the text as it stands when it has none.
std::string ValueWord(const S57Dictionary& dict, std::uint16_t code, std::string_view text) {
    int number = 0;
    if (ParseInt(text, &number)) {
        // An empty name means that the dictionary has no word for this number; the text is then
        // returned below with its blanks.
        std::string name = dict.ValueName(code, number);
        if (!name.empty()) return name;
    }
    return std::string(text);
}

// Depth of a sounding in metres without trailing zeros ("3.4", "12").
std::string DepthText(double metres) {
    char text[32];
    // Two decimals first, then the trimming: 3.4 becomes "3.40" and then "3.4", while 10 becomes
    // "10.00", "10." and "10". The zeros before the point survive because the loop stops at the
    // point.
    std::snprintf(text, sizeof text, "%.2f", metres);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

std::string DecodedAttributeValue(std::uint16_t attributeCode, const std::string& value) {
    const S57Dictionary& dict = S57Dictionary::Instance();
    switch (dict.ValueType(attributeCode)) {
        case 'E':
            return ValueWord(dict, attributeCode, value);
        case 'L': {
            std::string out;
            // A view into `value`, shortened item by item without copying. With "1,3" the first
            // pass words "1" and leaves "3"; the second finds no comma, words the whole rest and
            // ends. An empty value makes one pass and gives an empty text.
            std::string_view rest = value;
            while (true) {
                const std::size_t comma = rest.find(',');
                if (!out.empty()) out += ", ";
                out += ValueWord(dict, attributeCode, rest.substr(0, comma));
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
            return out;
        }
        default:
            return value;
    }
}

std::string InspectorCaption(double latitude, double longitude, int kind) {
    std::string caption;
    if (kind == 0 || kind == 1)
        caption = LanguageFileText("Inspector", "s1", "Selected object at") + "  ";
    else if (kind == 2 || kind == 3)
        caption = LanguageFileText("Inspector", "s2", "Selected object center at") + "  ";
    // Degrees to 1/600000 degree, cut toward zero; positions outside the integer range
    // cannot come from a chart, but must not be undefined behaviour either.
    const auto sixHundredThousandths = [](double degrees) {
        const double v = std::trunc(degrees * 600000.0);
        // Written as a negated range test so that NaN, which fails every comparison, also ends up
        // as 0 instead of reaching the cast. In range, 50.5 degrees becomes 30300000.
        if (!(v > -2147483648.0 && v < 2147483647.0)) return std::int32_t{0};
        return static_cast<std::int32_t>(v);
    };
    caption += FormatLatLon(sixHundredThousandths(latitude), false);
    caption += "   ";
    caption += FormatLatLon(sixHundredThousandths(longitude), true);
    return caption;
}

// Rows come out in the order of the picked records, and a record picked twice gives two rows.
std::vector<widgets::InspectedObject> InspectedPickedObjects(const MapView& view,
                                                             const std::vector<std::uint8_t>& picked) {
    std::vector<widgets::InspectedObject> objects;
    // The whole-number division drops an incomplete last record: 45 bytes hold two records of 20.
    const std::size_t count = picked.size() / sizeof(goGUID);
    if (count == 0) return objects;
    const std::vector<TMapViewDatabase> databases = view.Databases();
    const S57Dictionary& dict = S57Dictionary::Instance();
    for (std::size_t i = 0; i < count; ++i) {
        goGUID record;
        // Copied out instead of cast, because the buffer is plain bytes and reading it through a
        // goGUID pointer would break the aliasing rules.
        std::memcpy(&record, picked.data() + i * sizeof(goGUID), sizeof(goGUID));
        chartengine::DatasetPtr dataset;
        for (const TMapViewDatabase& entry : databases) {
            if (!entry.database) continue;
            // The first database that knows the dataset wins; the later ones are not asked.
            dataset = chartdata::FindDatasetPtr(entry.database->View(), record.dataset);
            if (dataset) break;
        }
        if (!dataset) continue;
        const chartengine::ChartObject* object = dataset->FindObject(record.objectId);
        if (object == nullptr) continue;

        widgets::InspectedObject row;
        // The same kind of reference text that XObjectInspector1SelectObject gives to the host to
        // find the position and mark the object.
        row.identity = chartengine::GuidToString(chartdata::ObjectReference(*dataset, *object));
        if (const chartengine::ObjectClassInfo* cls = dict.FindClass(object->classCode)) {
            // The class and attribute names in the language in use; the catalogue's own
            // (English) names where the language file has none.
            row.className = LanguageFileText("ObjectClass", std::to_string(object->classCode), cls->name);
            row.classAcronym = cls->acronym;
        } else {
            // A class missing from the catalogue is still listed, with its number in place of the
            // acronym and no name set.
            row.classAcronym = std::to_string(object->classCode);
        }
        for (const chartengine::Attribute& a : object->attributes) {
            widgets::InspectedAttribute attribute;
            if (const chartengine::AttributeInfo* info = dict.FindAttribute(a.code)) {
                attribute.acronym = info->acronym;
                attribute.name = LanguageFileText("ObjectAttribute", std::to_string(a.code), info->name);
            } else {
                attribute.acronym = std::to_string(a.code);
            }
            attribute.value = DecodedAttributeValue(a.code, a.value);
            row.attributes.push_back(std::move(attribute));
        }
        // A sounding keeps its depth beside the attributes.
        if (!std::isnan(object->depth))
            row.attributes.push_back(
                {"DEPTH", LanguageFileText("Inspector", "4", "Depth (m)"), DepthText(object->depth)});
        objects.push_back(std::move(row));
    }
    return objects;
}

TKV93Inspector::TKV93Inspector(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TKV93Inspector"));
    setWindowTitle(QStringLiteral("Chart Object Inspector"));
    setFont(ChartWindowFont());
    resize(640, 240);

    XObjectInspector1 = new widgets::ObjectInspector(this);
    XObjectInspector1->setObjectName(QStringLiteral("XObjectInspector1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(XObjectInspector1);
    // With `this` as the context object, Qt drops the connection when the window is destroyed.
    connect(XObjectInspector1, &widgets::ObjectInspector::SelectObject, this,
            [this](const QString& identity) { XObjectInspector1SelectObject(identity.toStdString()); });
}

int TKV93Inspector::ShowPickedObjects(const MapView& view, const std::vector<std::uint8_t>& picked) {
    std::vector<widgets::InspectedObject> objects = InspectedPickedObjects(view, picked);
    // Counted before the list is moved into the control, since a moved-from vector can't be relied
    // on for its size.
    const int count = static_cast<int>(objects.size());
    XObjectInspector1->SetObjects(std::move(objects));
    FitToContents();
    return count;
}

void TKV93Inspector::FitToContents() {
    // Never narrower than its names and values need (a window squeezed beside a wide alarm
    // list showed "Caution a" and no values), and never wider than the chart.
    const int frame = frameGeometry().width() - width();
    const int chart = ChartWindowHost().ChartPanelWidth();
    const int whole = XObjectInspector1->WholeWidth();
    // With names needing 700, a chart of 600 and a frame of 16 the minimum is 584. When the chart
    // is no wider than the frame there is no useful limit, so the full width is taken. Raising the
    // minimum widens a narrower window at once, but lowering it does not shrink a wide one.
    setMinimumWidth(chart > frame ? std::min(whole, chart - frame) : whole);
}

// Other fonts change the width of the names and values, so the minimum width is worked out again.
bool TKV93Inspector::SetFonts(const QFont& first, const QFont& second, const QFont& third) {
    XObjectInspector1->SetFonts(FittedFont(first), FittedFont(second), FittedFont(third));
    FitToContents();
    return true;
}

void TKV93Inspector::FormShow() {
    IChartWindowHost& host = ChartWindowHost();
    const QRect main = host.MainWindowRect();
    // Bottom-left corner of the main window.
    if (!main.isEmpty()) move(main.left(), main.top() + main.height() - frameGeometry().height());
    // Without a chart manager the window keeps the fonts it has.
    if (MapManager* manager = host.Manager()) manager->ApplyFonts(this);
    host.ArrangeFloatingPanels();
}

void TKV93Inspector::FormHide() {
    IChartWindowHost& host = ChartWindowHost();
    // An empty identity clears the selection, so the chart does not go on marking an object whose
    // window is gone.
    host.SetViewSelection(std::string());
    host.RequestOverlayRedraw();
    host.ArrangeFloatingPanels();
}

void TKV93Inspector::FormKeyDown(QKeyEvent* event) {
    if (event == nullptr) return;
    if (event->key() == Qt::Key_Escape) {
        // Hiding leads through hideEvent to FormHide, which clears the selection; nothing more is
        // needed here.
        hide();
        return;
    }
    ChartWindowHost().ForwardKey(event);
}

void TKV93Inspector::XObjectInspector1SelectObject(const std::string& identity) {
    IChartWindowHost& host = ChartWindowHost();
    double latitude = 0, longitude = 0;
    int kind = 0;
    // When the host finds no position, the caption stays as it was, but the selection below is
    // still made.
    if (host.ObjectPosition(identity, &latitude, &longitude, &kind))
        setWindowTitle(QString::fromStdString(InspectorCaption(latitude, longitude, kind)));
    if (!InspectorClickPending) {
        host.SetViewSelection(identity);
        // The chart marks the chosen object at the next redraw of its layers.
        host.RequestOverlayRedraw();
    }
    // Another object's attributes may need more room.
    FitToContents();
}

void TKV93Inspector::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only our own show, not the window system giving a minimised window back.
    if (!event->spontaneous()) FormShow();
}

void TKV93Inspector::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A minimised window gets a spontaneous hide event; it must not lose the view's selection,
    // since giving it back does not run FormShow either.
    if (!event->spontaneous()) FormHide();
}

// QDialog's own key handling is not called, so its treatment of Escape and Enter takes no part;
// FormKeyDown alone decides.
void TKV93Inspector::keyPressEvent(QKeyEvent* event) { FormKeyDown(event); }
