#pragma once
// The object inspector: the chart objects found at a picked place, listed by their class
// names, and the attributes of the selected one with their names and decoded values.
//
// It knows nothing of the chart engine: the caller hands it plain texts. Every text is
// shown as it stands (never as rich text), so a value that begins with "<" is shown
// with its "<". GUI thread only.
#include <string>
#include <vector>

#include <QFont>
#include <QString>
#include <QWidget>

class QListWidget;
class QSplitter;
class QTableWidget;

namespace widgets {

// One attribute row of an object: its short code ("COLOUR"), its name ("Colour") and
// the value as the navigator reads it ("green", "red, white"). UTF-8.
struct InspectedAttribute {
    std::string acronym;
    std::string name;
    std::string value;
};

// One object: its identity (the text the select signal hands out), its class name
// ("Buoy, lateral") and short class code ("BOYLAT"), and its attributes in order.
struct InspectedObject {
    std::string identity;
    std::string className;
    std::string classAcronym;
    std::vector<InspectedAttribute> attributes;
};

class ObjectInspector : public QWidget {
    Q_OBJECT

public:
    explicit ObjectInspector(QWidget* parent = nullptr);

    // Replaces the objects; none is selected afterwards and the attribute table is empty.
    void SetObjects(std::vector<InspectedObject> objects);
    void Clear() { SetObjects({}); }
    const std::vector<InspectedObject>& Objects() const { return objects_; }

    // Selects the object at `index` as if the navigator had picked it: its attributes are
    // shown and SelectObject is emitted, also when it was already selected. False (and
    // nothing emitted) for an index outside the list.
    bool SelectObjectAt(int index);
    // The first object; false when the list is empty.
    bool SelectFirstObject() { return SelectObjectAt(0); }
    // Index of the selected object, -1 when none.
    int SelectedIndex() const { return selected_; }

    // Fonts of the object list, the attribute table and the table's header.
    void SetFonts(const QFont& objects, const QFont& attributes, const QFont& header);
    // The width (pixels) at which every class name of the list and every attribute name,
    // value and code of every listed object shows whole, in the fonts in use.
    int WholeWidth() const;

    // Its two views, for layouts and tests: the object list (objectName "lstObjects")
    // and the attribute table (objectName "tblAttributes"; columns attribute name,
    // value, short code).
    QListWidget* ObjectList() const { return list_; }
    QTableWidget* AttributeTable() const { return table_; }

signals:
    // The navigator (or SelectObjectAt) selected an object: its identity text.
    void SelectObject(const QString& identity);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowAttributes(int index);
    int ListWholeWidth() const;
    int TableWholeWidth() const;
    // The list as wide as its names (up to half the width), the table the rest.
    void FitPanes();

    std::vector<InspectedObject> objects_;
    int selected_ = -1;
    QListWidget* list_ = nullptr;
    QTableWidget* table_ = nullptr;
    QSplitter* splitter_ = nullptr;
};

}  // namespace widgets
