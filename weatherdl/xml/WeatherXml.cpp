/*
 * Turns the elements of the weather documents into linked objects, writes such objects back as XML
 * and copies them. Reading enters an element through ParseAttributes, which takes the attributes
 * by a table and then either ends a childless element or goes through ParseBody to ParseContent,
 * where the children are read in a fixed order and handed to their parent. The shared xmlBContext
 * carries the position and the failure state, which is tested before reading goes on. Writing runs
 * through WriteElement and WriteContent into one xmlBBuffer, in the order the readers expect.
 */
#include "weatherdl/xml/WeatherXml.h"

#include <iterator>
#include <string>

#include "weatherdl/xml/WeatherxmlAcceptor.h"

using xmlb::AttrDef;
using xmlb::AttrType;
using xmlb::AttrValue;

namespace {

// Short names for the attribute tables below. A table row holds the attribute's name, its type and
// whether it is mandatory; the row's position is also the index of its value in the array v, so
// inserting or moving a row means renumbering the assignments after it.
constexpr AttrType kText = AttrType::Text;
constexpr AttrType kDouble = AttrType::Double;
constexpr AttrType kInt = AttrType::Int;

// Writes nothing when the text is absent, but still writes an attribute with an empty value when
// the text is present and empty, so the two states stay apart in the document.
void PutText(xmlBBuffer& buffer, const char* name, const xmlText& value) {
    if (value) WriteXmlAttribute(buffer, name, *value);
}
// A mandatory text: written empty when the object holds none.
void PutRequired(xmlBBuffer& buffer, const char* name, const xmlText& value) {
    // The attributes written this way are the ones the readers' tables mark as mandatory; leaving
    // one out would give a document that this code does not accept again.
    WriteXmlAttribute(buffer, name, value ? std::string_view(*value) : std::string_view());
}
// Uses the same XmlDoubleText as WrittenNonZero, so the decision to leave a bound out and the text
// that would be written cannot disagree.
void PutDouble(xmlBBuffer& buffer, const char* name, double value) {
    WriteXmlAttribute(buffer, name, XmlDoubleText(value));
}
void PutInt(xmlBBuffer& buffer, const char* name, std::int32_t value) {
    WriteXmlAttribute(buffer, name, std::to_string(value));
}

// A bound that would be written as zero is left out like a zero, so that the written
// document reads back to the same text.
bool WrittenNonZero(double value) {
    // The text is compared instead of the number because a tiny bound can round to zero when it is
    // formatted; the second form catches small negative values, whose sign survives the rounding.
    const std::string text = XmlDoubleText(value);
    return text != "0.0" && text != "-0.0";
}

// Keeps a missing attribute apart from one with an empty value: the first becomes an absent text,
// which PutText later leaves out again.
xmlText TextOf(const AttrValue& value) { return value.present ? xmlText(value.text) : std::nullopt; }

// Backs the indexed getters. The list keeps ownership, and an index outside it gives null: with
// three entries 0 to 2 are valid, -1 and 3 are not. The negative test has to come before the cast,
// which would turn -1 into a huge position. Objects hanging on an entry's ChainNext are not
// counted.
template <class T>
T* At(const xmlList<T>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

// Moves the child into the list and links it to its parent; a null child is ignored, so a list
// never receives an empty entry from here.
template <class T>
void Append(xmlBBase* parent, xmlList<T>& list, std::unique_ptr<T> child) {
    if (!child) return;
    // Taken before the move, which leaves child empty. The pointer stays good because only the
    // ownership moves, not the object itself.
    T* raw = child.get();
    list.push_back(std::move(child));
    xmlBBase::Adopt(parent, raw);
}

// Writes the objects of a list, each followed by its ChainNext chain.
template <class T>
void WriteList(xmlBBuffer& buffer, const xmlList<T>& list) {
    for (const auto& object : list) {
        for (const xmlBBase* item = object.get(); item; item = item->ChainNext) item->WriteElement(buffer);
    }
}

// Adds copies through Append, so they are linked to the new parent instead of the source's. The
// target list is not emptied first: what it already holds stays in front of the copies.
template <class T>
void CloneList(const xmlList<T>& source, xmlList<T>& target, xmlBBase* parent) {
    for (const auto& object : source) Append(parent, target, CloneElement(object.get()));
}

// Reads a mandatory single child of class T into `slot` and links it; false on error.
template <class T>
bool ReadSingle(xmlBContext& context, xmlBBase* parent, std::string_view tag, std::unique_ptr<T>& slot) {
    // Nothing is created and the slot keeps its former child when the expected tag does not match.
    if (!xmlb::MatchSingleChild(context, tag)) return false;
    std::unique_ptr<T> child = AcceptElement<T>(context);
    if (!child) return false;
    // Assigning destroys a child held before. The link is made afterwards through the slot,
    // because child is empty once it has been moved.
    slot = std::move(child);
    xmlBBase::Adopt(parent, slot.get());
    // Moves up to the next sibling or the parent's end tag. The result comes from the context, so
    // an error recorded meanwhile also gives false, although the slot is already filled by then.
    context.SkipBlanks();
    return !context.Failed();
}

// The end of an element with children: '>', its content, blanks and its end tag.
void ParseBody(xmlBContext& context, xmlBBase& element, std::string_view name) {
    if (!xmlb::OpenContent(context)) return;
    // Runs the element's own class code. It returns no result, so the context is the only place
    // that tells whether the children were read; after a failure the end tag is not looked for, as
    // the position no longer stands in front of it.
    element.ParseContent(context);
    if (context.Failed()) return;
    xmlb::CloseContent(context, name);
}

}  // namespace

// Reads the coverage of a subscribed product. Area and Name are mandatory, the GUID and the four
// bounds are not. The bounds have no presence flags, unlike the optional numbers of
// Weather_Req_SentRequest: a missing bound and a zero one count as the same, which matches the
// writer leaving zeros out.
void Weather_Sub_Coverage::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"Area", kDouble, true},  {"Name", kText, true},     {"GUID", kText, false},
                                        {"East", kDouble, false}, {"North", kDouble, false}, {"South", kDouble, false},
                                        {"West", kDouble, false}};
    AttrValue v[std::size(kDefs)];
    // The name passed here is not the tag. Two classes read a Coverage element and pass
    // Sub_Coverage and Req_Coverage to tell them apart, while EndChildlessElement below gets the
    // tag itself. On failure the members keep their former values.
    if (!xmlb::ReadAttributes(context, kDefs, v, "Sub_Coverage")) return;
    Area = v[0].number;
    Name = TextOf(v[1]);
    GUID = TextOf(v[2]);
    East = v[3].number;
    North = v[4].number;
    South = v[5].number;
    West = v[6].number;
    // The element has no children, so it is ended here and ParseBody is not used.
    xmlb::EndChildlessElement(context, "Coverage");
}
// ParseAttributes of a childless class ends the element itself and does not come here. The method
// completes the common set that ParseBody relies on, and would accept blanks only.
void Weather_Sub_Coverage::ParseContent(xmlBContext& context) { context.SkipBlanks(); }
void Weather_Sub_Coverage::WriteContent(xmlBBuffer&) const {}
void Weather_Sub_Coverage::WriteElement(xmlBBuffer& buffer) const {
    buffer.PutString("<Coverage");
    PutDouble(buffer, "Area", Area);
    PutRequired(buffer, "Name", Name);
    PutText(buffer, "GUID", GUID);
    // Each bound is decided on its own: with East 0 and North 60, North is written and East is
    // not.
    if (WrittenNonZero(East)) PutDouble(buffer, "East", East);
    if (WrittenNonZero(North)) PutDouble(buffer, "North", North);
    if (WrittenNonZero(South)) PutDouble(buffer, "South", South);
    if (WrittenNonZero(West)) PutDouble(buffer, "West", West);
    buffer.PutString("/>");
    WriteContent(buffer);
}
// Gives null without copying anything when CloneTarget yields no object of this class. The other
// DeepClone methods follow the same pattern, so their callers have to expect null too.
xmlBBase* Weather_Sub_Coverage::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Sub_Coverage>(target, "Weather_Sub_Coverage");
    if (!copy) return nullptr;
    copy->Area = Area;
    copy->SetName(Name);
    copy->SetGUID(GUID);
    copy->East = East;
    copy->North = North;
    copy->South = South;
    copy->West = West;
    return copy;
}

// Reads one parameter description. All five attributes are mandatory, so no presence has to be
// remembered. The class serves both the products of the subscription and the forecast file
// description, so a change to this table changes both documents.
void Weather_Sub_Object::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"Description", kText, true},
                                        {"HeaderWeight", kDouble, true},
                                        {"Name", kText, true},
                                        {"Weight", kDouble, true},
                                        {"id", kInt, true}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "Sub_Object")) return;
    Description = TextOf(v[0]);
    HeaderWeight = v[1].number;
    Name = TextOf(v[2]);
    Weight = v[3].number;
    id = v[4].integer;
    xmlb::EndChildlessElement(context, "Object");
}
void Weather_Sub_Object::ParseContent(xmlBContext& context) { context.SkipBlanks(); }
void Weather_Sub_Object::WriteContent(xmlBBuffer&) const {}
// Writes all five attributes in every case, zeros and empty texts included, because the table
// above demands each of them.
void Weather_Sub_Object::WriteElement(xmlBBuffer& buffer) const {
    buffer.PutString("<Object");
    PutRequired(buffer, "Description", Description);
    PutDouble(buffer, "HeaderWeight", HeaderWeight);
    PutRequired(buffer, "Name", Name);
    PutDouble(buffer, "Weight", Weight);
    PutInt(buffer, "id", id);
    buffer.PutString("/>");
    WriteContent(buffer);
}
xmlBBase* Weather_Sub_Object::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Sub_Object>(target, "Weather_Sub_Object");
    if (!copy) return nullptr;
    copy->SetDescription(Description);
    copy->HeaderWeight = HeaderWeight;
    copy->SetName(Name);
    copy->Weight = Weight;
    copy->id = id;
    return copy;
}

namespace {

// Common reader of Period and TimeStep, which differ only in their tag. T needs an integer member
// Value; the given name serves both the attribute reading and the end of the element, so it must
// be the exact tag.
template <class T>
void ParseValueElement(T& element, xmlBContext& context, const char* name) {
    static constexpr AttrDef kDefs[] = {{"Value", kInt, true}};
    AttrValue v[1];
    if (!xmlb::ReadAttributes(context, kDefs, v, name)) return;
    element.Value = v[0].integer;
    xmlb::EndChildlessElement(context, name);
}

// Counterpart of ParseValueElement: the name TimeStep with the value 3 gives an empty TimeStep
// element whose Value attribute is 3.
void WriteValueElement(xmlBBuffer& buffer, const char* name, std::int32_t value) {
    buffer.PutChar('<');
    buffer.PutString(name);
    PutInt(buffer, "Value", value);
    buffer.PutString("/>");
}

}  // namespace

void Weather_Sub_Period::ParseAttributes(xmlBContext& context) { ParseValueElement(*this, context, "Period"); }
void Weather_Sub_Period::ParseContent(xmlBContext& context) { context.SkipBlanks(); }
void Weather_Sub_Period::WriteContent(xmlBBuffer&) const {}
void Weather_Sub_Period::WriteElement(xmlBBuffer& buffer) const { WriteValueElement(buffer, "Period", Value); }
xmlBBase* Weather_Sub_Period::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Sub_Period>(target, "Weather_Sub_Period");
    if (copy) copy->Value = Value;
    return copy;
}

void Weather_Sub_TimeStep::ParseAttributes(xmlBContext& context) { ParseValueElement(*this, context, "TimeStep"); }
void Weather_Sub_TimeStep::ParseContent(xmlBContext& context) { context.SkipBlanks(); }
void Weather_Sub_TimeStep::WriteContent(xmlBBuffer&) const {}
void Weather_Sub_TimeStep::WriteElement(xmlBBuffer& buffer) const { WriteValueElement(buffer, "TimeStep", Value); }
xmlBBase* Weather_Sub_TimeStep::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Sub_TimeStep>(target, "Weather_Sub_TimeStep");
    if (copy) copy->Value = Value;
    return copy;
}

// Takes the object over and keeps the order of the calls, which is also the order in which
// WriteContent writes. The two methods below do the same for their lists.
void Weather_Sub_Product::AddObject(std::unique_ptr<Weather_Sub_Object> object) {
    Append(this, Objects, std::move(object));
}
void Weather_Sub_Product::AddTimeStep(std::unique_ptr<Weather_Sub_TimeStep> step) {
    Append(this, TimeSteps, std::move(step));
}
void Weather_Sub_Product::AddPeriod(std::unique_ptr<Weather_Sub_Period> period) {
    Append(this, Periods, std::move(period));
}
// These getters lend a pointer that the product still owns; it must not be deleted, and an index
// out of range gives null.
Weather_Sub_Object* Weather_Sub_Product::GetObject(int index) const { return At(Objects, index); }
Weather_Sub_TimeStep* Weather_Sub_Product::GetTimeStep(int index) const { return At(TimeSteps, index); }
Weather_Sub_Period* Weather_Sub_Product::GetPeriod(int index) const { return At(Periods, index); }

void Weather_Sub_Product::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"Description", kText, true},
                                        {"Name", kText, true},
                                        {"Scheduled", AttrType::Fixed, true, '1'},
                                        {"Valid", kDouble, true},
                                        {"id", kInt, true}};
    // Holds a slot for Scheduled as well, although no member takes its value.
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "Product")) return;
    Description = TextOf(v[0]);
    Name = TextOf(v[1]);
    // The index jumps from 1 to 3 because row 2 is Scheduled, a fixed attribute that must be 1 and
    // therefore carries nothing worth storing.
    Valid = v[3].number;
    id = v[4].integer;
    ParseBody(context, *this, "Product");
}
// Reads the coverage, then the parameters, time steps and periods, each kind in one unbroken run.
// The sequence is part of the format: a parameter that stands after the first time step is not
// picked up by the run for parameters.
void Weather_Sub_Product::ParseContent(xmlBContext& context) {
    if (!ReadSingle(context, this, "<Coverage", Coverage)) return;
    xmlb::ParseRepeat<Weather_Sub_Object>(context, "<Object", true, [&](auto o) { AddObject(std::move(o)); });
    // The outcome of a run is read from the context. Without this test the next run would start at
    // the place where the previous one broke off.
    if (context.Failed()) return;
    xmlb::ParseRepeat<Weather_Sub_TimeStep>(context, "<TimeStep", true, [&](auto t) { AddTimeStep(std::move(t)); });
    if (context.Failed()) return;
    xmlb::ParseRepeat<Weather_Sub_Period>(context, "<Period", true, [&](auto p) { AddPeriod(std::move(p)); });
    if (context.Failed()) return;
    context.SkipBlanks();
}
// Must keep the order in which ParseContent reads. Set the coverage before writing a product: a
// null one is skipped here, while the reader insists on it.
void Weather_Sub_Product::WriteContent(xmlBBuffer& buffer) const {
    if (Coverage) Coverage->WriteElement(buffer);
    WriteList(buffer, Objects);
    WriteList(buffer, TimeSteps);
    WriteList(buffer, Periods);
}
void Weather_Sub_Product::WriteElement(xmlBBuffer& buffer) const {
    buffer.PutString("<Product");
    PutRequired(buffer, "Description", Description);
    PutRequired(buffer, "Name", Name);
    // Written as a constant, since the class has no member for it and the reader accepts no other
    // value.
    WriteXmlAttribute(buffer, "Scheduled", "1");
    PutDouble(buffer, "Valid", Valid);
    PutInt(buffer, "id", id);
    buffer.PutChar('>');
    WriteContent(buffer);
    buffer.PutString("</Product>");
}
// Copies the children too instead of sharing them, so the copy can be changed or outlive its
// source. The new product is passed as parent, which links the copied children to it.
xmlBBase* Weather_Sub_Product::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Sub_Product>(target, "Weather_Sub_Product");
    if (!copy) return nullptr;
    CloneList(Objects, copy->Objects, copy);
    CloneList(TimeSteps, copy->TimeSteps, copy);
    CloneList(Periods, copy->Periods, copy);
    copy->SetDescription(Description);
    copy->SetName(Name);
    copy->Valid = Valid;
    copy->id = id;
    copy->SetCoverage(CloneElement(Coverage.get()));
    return copy;
}

void Weather_Sub::AddChild(std::unique_ptr<Weather_Sub_Product> product) { Append(this, Products, std::move(product)); }
// Like the getters of Weather_Sub_Product: the list stays the owner and a wrong index gives null.
Weather_Sub_Product* Weather_Sub::ChildAt(int index) const { return At(Products, index); }

void Weather_Sub::ParseAttributes(xmlBContext& context) {
    // The element has no attributes, so the table and the span are both empty; the array has one
    // entry only because C++ has no arrays of length zero. ReadAttributes still runs, as in the
    // other classes, before the body is opened.
    AttrValue none[1];
    if (!xmlb::ReadAttributes(context, {}, std::span<AttrValue>(none, 0), "Weather_Subscription")) return;
    ParseBody(context, *this, "Weather_Subscription");
}
void Weather_Sub::ParseContent(xmlBContext& context) {
    xmlb::ParseRepeat<Weather_Sub_Product>(context, "<Product", true, [&](auto p) { AddChild(std::move(p)); });
    // Blanks before the end tag are passed over only while the read is good, so that a failed
    // context is not moved any further.
    if (!context.Failed()) context.SkipBlanks();
}
void Weather_Sub::WriteContent(xmlBBuffer& buffer) const { WriteList(buffer, Products); }
void Weather_Sub::WriteElement(xmlBBuffer& buffer) const {
    buffer.PutString("<Weather_Subscription>");
    WriteContent(buffer);
    buffer.PutString("</Weather_Subscription>");
}
xmlBBase* Weather_Sub::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Sub>(target, "Weather_Sub");
    if (copy) CloneList(Products, copy->Products, copy);
    return copy;
}

// Reads the root of the subscription document. Both attributes are optional and are listed with
// their prefix as plain names. They are kept as texts only to be written out again; no decision
// here depends on them.
void Weather_Sub_Main::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"xmlns:xsi", kText, false}, {"xsi:noNamespaceSchemaLocation", kText, false}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "Saved_Weather_Download_Subscription")) return;
    XmlnsXsi = TextOf(v[0]);
    SchemaLocation = TextOf(v[1]);
    ParseBody(context, *this, "Saved_Weather_Download_Subscription");
}
void Weather_Sub_Main::ParseContent(xmlBContext& context) {
    // The result can be ignored: a failure remains in the context, and ParseBody tests it right
    // after this call, before it looks for the end tag.
    ReadSingle(context, this, "<Weather_Subscription", WeatherSubscription);
}
void Weather_Sub_Main::WriteContent(xmlBBuffer& buffer) const {
    if (WeatherSubscription) WeatherSubscription->WriteElement(buffer);
}
void Weather_Sub_Main::WriteElement(xmlBBuffer& buffer) const {
    // The prolog goes out as it stands, without escaping and without a line break of its own, so
    // it must be complete markup. Only the root classes have one. ParseAttributes does not fill
    // it, so whoever wants a heading in the written text has to set it.
    if (Prolog) buffer.PutString(*Prolog);
    buffer.PutString("<Saved_Weather_Download_Subscription");
    PutText(buffer, "xmlns:xsi", XmlnsXsi);
    PutText(buffer, "xsi:noNamespaceSchemaLocation", SchemaLocation);
    buffer.PutChar('>');
    WriteContent(buffer);
    buffer.PutString("</Saved_Weather_Download_Subscription>");
}
xmlBBase* Weather_Sub_Main::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Sub_Main>(target, "Weather_Sub_Main");
    if (!copy) return nullptr;
    // The whole tree is copied from here: the root copies its single child, which copies its
    // products, which copy their own lists.
    copy->SetWeatherSubscription(CloneElement(WeatherSubscription.get()));
    copy->SetXmlnsXsi(XmlnsXsi);
    copy->SetSchemaLocation(SchemaLocation);
    copy->SetProlog(Prolog);
    return copy;
}

// Reads the coverage of a requested product. Unlike in Weather_Sub_Coverage all four bounds are
// mandatory, and there is neither an area nor a name.
void Weather_Req_Coverage::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {
        {"East", kDouble, true}, {"North", kDouble, true}, {"South", kDouble, true}, {"West", kDouble, true}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "Req_Coverage")) return;
    East = v[0].number;
    North = v[1].number;
    South = v[2].number;
    West = v[3].number;
    xmlb::EndChildlessElement(context, "Coverage");
}
void Weather_Req_Coverage::ParseContent(xmlBContext& context) { context.SkipBlanks(); }
void Weather_Req_Coverage::WriteContent(xmlBBuffer&) const {}
void Weather_Req_Coverage::WriteElement(xmlBBuffer& buffer) const {
    buffer.PutString("<Coverage");
    // Bounds are written even when they are zero, because the reader demands all four; an East of
    // 0 appears as 0.0 and is not left out.
    PutDouble(buffer, "East", East);
    PutDouble(buffer, "North", North);
    PutDouble(buffer, "South", South);
    PutDouble(buffer, "West", West);
    buffer.PutString("/>");
}
xmlBBase* Weather_Req_Coverage::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Req_Coverage>(target, "Weather_Req_Coverage");
    if (!copy) return nullptr;
    copy->East = East;
    copy->North = North;
    copy->South = South;
    copy->West = West;
    return copy;
}

// A request names a parameter by its id alone. The Object element of the subscription has the same
// tag but four more attributes, so the two classes cannot stand in for each other.
void Weather_Req_Object::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"id", kInt, true}};
    AttrValue v[1];
    if (!xmlb::ReadAttributes(context, kDefs, v, "Req_Object")) return;
    id = v[0].integer;
    xmlb::EndChildlessElement(context, "Object");
}
void Weather_Req_Object::ParseContent(xmlBContext& context) { context.SkipBlanks(); }
void Weather_Req_Object::WriteContent(xmlBBuffer&) const {}
void Weather_Req_Object::WriteElement(xmlBBuffer& buffer) const {
    buffer.PutString("<Object");
    PutInt(buffer, "id", id);
    buffer.PutString("/>");
}
xmlBBase* Weather_Req_Object::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Req_Object>(target, "Weather_Req_Object");
    if (copy) copy->id = id;
    return copy;
}

// Takes the object over; the parameters stay in the order in which they are added and are written
// in that order.
void Weather_Req_SentProduct::AddChild(std::unique_ptr<Weather_Req_Object> object) {
    Append(this, Objects, std::move(object));
}
Weather_Req_Object* Weather_Req_SentProduct::ChildAt(int index) const { return At(Objects, index); }

void Weather_Req_SentProduct::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"Period", kInt, true}, {"TimeStep", kInt, true}, {"id", kInt, true}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "SentProduct")) return;
    Period = v[0].integer;
    TimeStep = v[1].integer;
    id = v[2].integer;
    ParseBody(context, *this, "SentProduct");
}
// The coverage comes first and is mandatory, and the parameter ids follow. A failed coverage ends
// the read, so the run of objects does not start from a wrong position.
void Weather_Req_SentProduct::ParseContent(xmlBContext& context) {
    if (!ReadSingle(context, this, "<Coverage", Coverage)) return;
    xmlb::ParseRepeat<Weather_Req_Object>(context, "<Object", true, [&](auto o) { AddChild(std::move(o)); });
    if (!context.Failed()) context.SkipBlanks();
}
void Weather_Req_SentProduct::WriteContent(xmlBBuffer& buffer) const {
    if (Coverage) Coverage->WriteElement(buffer);
    WriteList(buffer, Objects);
}
// The three numbers are mandatory in the reader and are therefore written unconditionally, also
// when they still hold a value such as -1.
void Weather_Req_SentProduct::WriteElement(xmlBBuffer& buffer) const {
    buffer.PutString("<SentProduct");
    PutInt(buffer, "Period", Period);
    PutInt(buffer, "TimeStep", TimeStep);
    PutInt(buffer, "id", id);
    buffer.PutChar('>');
    WriteContent(buffer);
    buffer.PutString("</SentProduct>");
}
xmlBBase* Weather_Req_SentProduct::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Req_SentProduct>(target, "Weather_Req_SentProduct");
    if (!copy) return nullptr;
    CloneList(Objects, copy->Objects, copy);
    copy->Period = Period;
    copy->TimeStep = TimeStep;
    copy->id = id;
    // The coverage is copied as an object of its own and handed to the new product, so changing
    // the area of one request leaves the other alone.
    copy->SetCoverage(CloneElement(Coverage.get()));
    return copy;
}

void Weather_Req_SentRequest::AddChild(std::unique_ptr<Weather_Req_SentProduct> product) {
    Append(this, Products, std::move(product));
}
Weather_Req_SentProduct* Weather_Req_SentRequest::ChildAt(int index) const { return At(Products, index); }

// Reads one request. SendTime and id are mandatory. The five optional numbers each store a
// presence flag beside the value, because a number alone cannot say whether it was given: a
// Percentage of 0 is a real value. Error needs no flag, as an absent text already says so itself.
void Weather_Req_SentRequest::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"Percentage", kInt, false},       {"RequestID", kInt, false},
                                        {"Error", kText, false},           {"DORO_State", kInt, false},
                                        {"SendTime", kDouble, true},       {"StartDate", kDouble, false},
                                        {"ScheduledTime", kDouble, false}, {"id", kText, true}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "SentRequest")) return;
    Percentage = v[0].integer;
    HasPercentage = v[0].present;
    RequestID = v[1].integer;
    HasRequestID = v[1].present;
    Error = TextOf(v[2]);
    DORO_State = v[3].integer;
    HasDORO_State = v[3].present;
    SendTime = v[4].number;
    StartDate = v[5].number;
    HasStartDate = v[5].present;
    ScheduledTime = v[6].number;
    HasScheduledTime = v[6].present;
    id = TextOf(v[7]);
    ParseBody(context, *this, "SentRequest");
}
void Weather_Req_SentRequest::ParseContent(xmlBContext& context) {
    xmlb::ParseRepeat<Weather_Req_SentProduct>(context, "<SentProduct", true, [&](auto p) { AddChild(std::move(p)); });
    if (!context.Failed()) context.SkipBlanks();
}
void Weather_Req_SentRequest::WriteContent(xmlBBuffer& buffer) const { WriteList(buffer, Products); }
void Weather_Req_SentRequest::WriteElement(xmlBBuffer& buffer) const {
    buffer.PutString("<SentRequest");
    // The flag decides here, not the value: a Percentage of 0 with its flag set is written, and a
    // number with its flag unset is left out whatever it holds.
    if (HasPercentage) PutInt(buffer, "Percentage", Percentage);
    if (HasRequestID) PutInt(buffer, "RequestID", RequestID);
    PutText(buffer, "Error", Error);
    if (HasDORO_State) PutInt(buffer, "DORO_State", DORO_State);
    PutDouble(buffer, "SendTime", SendTime);
    if (HasStartDate) PutDouble(buffer, "StartDate", StartDate);
    if (HasScheduledTime) PutDouble(buffer, "ScheduledTime", ScheduledTime);
    PutRequired(buffer, "id", id);
    buffer.PutChar('>');
    WriteContent(buffer);
    buffer.PutString("</SentRequest>");
}
xmlBBase* Weather_Req_SentRequest::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Req_SentRequest>(target, "Weather_Req_SentRequest");
    if (!copy) return nullptr;
    CloneList(Products, copy->Products, copy);
    copy->Percentage = Percentage;
    copy->RequestID = RequestID;
    copy->SetError(Error);
    copy->DORO_State = DORO_State;
    copy->SendTime = SendTime;
    copy->StartDate = StartDate;
    copy->ScheduledTime = ScheduledTime;
    copy->SetId(id);
    // The flags have to be copied along with the numbers. Without them the copy would hold the
    // right values and still write none of the optional ones.
    copy->HasPercentage = HasPercentage;
    copy->HasRequestID = HasRequestID;
    copy->HasDORO_State = HasDORO_State;
    copy->HasStartDate = HasStartDate;
    copy->HasScheduledTime = HasScheduledTime;
    return copy;
}

// Root of the data request document, built like Weather_Sub_Main: two optional schema attributes,
// then exactly one child.
void Weather_Req_Main::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"xmlns:xsi", kText, false}, {"xsi:noNamespaceSchemaLocation", kText, false}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "DORO_Requests")) return;
    XmlnsXsi = TextOf(v[0]);
    SchemaLocation = TextOf(v[1]);
    ParseBody(context, *this, "DORO_Requests");
}
// A missing or broken SentRequest leaves its error in the context, where ParseBody finds it, so
// the returned value is not needed.
void Weather_Req_Main::ParseContent(xmlBContext& context) { ReadSingle(context, this, "<SentRequest", SentRequest); }
void Weather_Req_Main::WriteContent(xmlBBuffer& buffer) const {
    if (SentRequest) SentRequest->WriteElement(buffer);
}
// The schema attributes appear only when they are present, so a request without them starts with
// the bare tag after the prolog.
void Weather_Req_Main::WriteElement(xmlBBuffer& buffer) const {
    if (Prolog) buffer.PutString(*Prolog);
    buffer.PutString("<DORO_Requests");
    PutText(buffer, "xmlns:xsi", XmlnsXsi);
    PutText(buffer, "xsi:noNamespaceSchemaLocation", SchemaLocation);
    buffer.PutChar('>');
    WriteContent(buffer);
    buffer.PutString("</DORO_Requests>");
}
xmlBBase* Weather_Req_Main::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Req_Main>(target, "Weather_Req_Main");
    if (!copy) return nullptr;
    // A copied request is independent of its source down to the parameter ids, since each level
    // copies its own children.
    copy->SetSentRequest(CloneElement(SentRequest.get()));
    copy->SetXmlnsXsi(XmlnsXsi);
    copy->SetSchemaLocation(SchemaLocation);
    copy->SetProlog(Prolog);
    return copy;
}

// Reads the subscription request, a root element without children: everything it says stands in
// attributes, all of them optional. State and percentage remember whether they were given; the
// texts do so by being absent.
void Weather_Sub_Req_Main::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"DORO_State", kInt, false},
                                        {"Error", kText, false},
                                        {"Percentage", kInt, false},
                                        {"xmlns:xsi", kText, false},
                                        {"xsi:noNamespaceSchemaLocation", kText, false}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "Subscription")) return;
    DORO_State = v[0].integer;
    HasDORO_State = v[0].present;
    Error = TextOf(v[1]);
    Percentage = v[2].integer;
    HasPercentage = v[2].present;
    XmlnsXsi = TextOf(v[3]);
    SchemaLocation = TextOf(v[4]);
    // Ends the element directly, unlike the other roots, which go through ParseBody. Giving this
    // document a child would mean changing this call, ParseContent and the writer together.
    xmlb::EndChildlessElement(context, "Subscription");
}
void Weather_Sub_Req_Main::ParseContent(xmlBContext& context) { context.SkipBlanks(); }
void Weather_Sub_Req_Main::WriteContent(xmlBBuffer&) const {}
void Weather_Sub_Req_Main::WriteElement(xmlBBuffer& buffer) const {
    if (Prolog) buffer.PutString(*Prolog);
    buffer.PutString("<Subscription");
    // With state 2, percentage 40 and no error, the element gets DORO_State 2 and Percentage 40
    // and no Error attribute. With neither flag set nor a text present, the bare empty element
    // remains.
    if (HasDORO_State) PutInt(buffer, "DORO_State", DORO_State);
    if (HasPercentage) PutInt(buffer, "Percentage", Percentage);
    PutText(buffer, "Error", Error);
    PutText(buffer, "xmlns:xsi", XmlnsXsi);
    PutText(buffer, "xsi:noNamespaceSchemaLocation", SchemaLocation);
    buffer.PutString("/>");
}
xmlBBase* Weather_Sub_Req_Main::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Sub_Req_Main>(target, "Weather_Sub_Req_Main");
    if (!copy) return nullptr;
    copy->DORO_State = DORO_State;
    copy->Percentage = Percentage;
    copy->SetError(Error);
    copy->SetXmlnsXsi(XmlnsXsi);
    copy->SetSchemaLocation(SchemaLocation);
    copy->SetProlog(Prolog);
    // Taken over from the source, because WriteElement goes by these flags when it decides whether
    // the two numbers are written.
    copy->HasDORO_State = HasDORO_State;
    copy->HasPercentage = HasPercentage;
    return copy;
}

// Takes a parameter description of the same class that the subscription products hold, so an entry
// has the same five attributes in both documents.
void Weather_File_Info::AddObject(std::unique_ptr<Weather_Sub_Object> object) {
    Append(this, Objects, std::move(object));
}
Weather_Sub_Object* Weather_File_Info::GetObject(int index) const { return At(Objects, index); }

// Reads the description of a forecast file. All seven attributes are mandatory, so a document that
// lacks one of them is refused as a whole and no presence flags are kept.
void Weather_File_Info::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"FileName", kText, true},    {"SendTime", kDouble, true},
                                        {"StartDate", kDouble, true}, {"Description", kText, true},
                                        {"Name", kText, true},        {"Period", kInt, true},
                                        {"TimeStep", kInt, true}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "Weather_File_Info")) return;
    FileName = TextOf(v[0]);
    SendTime = v[1].number;
    StartDate = v[2].number;
    Description = TextOf(v[3]);
    Name = TextOf(v[4]);
    Period = v[5].integer;
    TimeStep = v[6].integer;
    ParseBody(context, *this, "Weather_File_Info");
}
// The coverage has to stand before the parameters. Objects are added to those already held, so
// reading into an object that has been used before would leave the old ones in front.
void Weather_File_Info::ParseContent(xmlBContext& context) {
    if (!ReadSingle(context, this, "<Coverage", Coverage)) return;
    xmlb::ParseRepeat<Weather_Sub_Object>(context, "<Object", true, [&](auto o) { AddObject(std::move(o)); });
    if (!context.Failed()) context.SkipBlanks();
}
void Weather_File_Info::WriteContent(xmlBBuffer& buffer) const {
    if (Coverage) Coverage->WriteElement(buffer);
    WriteList(buffer, Objects);
}
void Weather_File_Info::WriteElement(xmlBBuffer& buffer) const {
    if (Prolog) buffer.PutString(*Prolog);
    buffer.PutString("<Weather_File_Info");
    // The seven attributes are written unconditionally: an absent text becomes an empty value and
    // an unset number goes out as it is, since the reader refuses a document without them.
    PutRequired(buffer, "FileName", FileName);
    PutDouble(buffer, "SendTime", SendTime);
    PutDouble(buffer, "StartDate", StartDate);
    PutRequired(buffer, "Description", Description);
    PutRequired(buffer, "Name", Name);
    PutInt(buffer, "Period", Period);
    PutInt(buffer, "TimeStep", TimeStep);
    buffer.PutChar('>');
    WriteContent(buffer);
    buffer.PutString("</Weather_File_Info>");
}
xmlBBase* Weather_File_Info::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_File_Info>(target, "Weather_File_Info");
    if (!copy) return nullptr;
    copy->SetProlog(Prolog);
    copy->SetFileName(FileName);
    copy->SetDescription(Description);
    copy->SetName(Name);
    copy->SendTime = SendTime;
    copy->StartDate = StartDate;
    copy->Period = Period;
    copy->TimeStep = TimeStep;
    copy->SetCoverage(CloneElement(Coverage.get()));
    // Adds to the list of the copy; a target that already has parameters keeps them.
    CloneList(Objects, copy->Objects, copy);
    return copy;
}

// Reads one item of a configuration field. The value stays a text and is not converted or checked
// here, whatever the type of the field around it.
void Weather_Cfg_Item::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"ID", kText, true}, {"caption", kText, true}, {"value", kText, true}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "item")) return;
    ID = TextOf(v[0]);
    caption = TextOf(v[1]);
    value = TextOf(v[2]);
    xmlb::EndChildlessElement(context, "item");
}
void Weather_Cfg_Item::ParseContent(xmlBContext& context) { context.SkipBlanks(); }
void Weather_Cfg_Item::WriteContent(xmlBBuffer&) const {}
// An item has no body, so it is always written in the short form, which is the form
// EndChildlessElement reads back.
void Weather_Cfg_Item::WriteElement(xmlBBuffer& buffer) const {
    buffer.PutString("<item");
    PutRequired(buffer, "ID", ID);
    PutRequired(buffer, "caption", caption);
    PutRequired(buffer, "value", value);
    buffer.PutString("/>");
}
xmlBBase* Weather_Cfg_Item::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Cfg_Item>(target, "Weather_Cfg_Item");
    if (!copy) return nullptr;
    copy->SetId(ID);
    copy->SetCaption(caption);
    copy->SetValue(value);
    return copy;
}

// A field owns its items and keeps them in the order of the document.
void Weather_Cfg_Field::AddItem(std::unique_ptr<Weather_Cfg_Item> item) { Append(this, Items, std::move(item)); }

// ID and caption are mandatory. Type, mask and value may be missing, and stay absent instead of
// becoming empty, so writing the field again does not add attributes.
void Weather_Cfg_Field::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"ID", kText, true},
                                        {"caption", kText, true},
                                        {"type", kText, false},
                                        {"mask", kText, false},
                                        {"value", kText, false}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "field")) return;
    ID = TextOf(v[0]);
    caption = TextOf(v[1]);
    type = TextOf(v[2]);
    mask = TextOf(v[3]);
    value = TextOf(v[4]);
    // An empty field ("/>") or one with items and an end tag.
    if (context.Current() == '/') {
        // ParseBody starts with a '>' and cannot take the short form, so it is ended here. The
        // return leaves Items as it was.
        xmlb::EndChildlessElement(context, "field");
        return;
    }
    ParseBody(context, *this, "field");
}
void Weather_Cfg_Field::ParseContent(xmlBContext& context) {
    // The flag is false because a field may have no items; WriteElement gives such a field a start
    // tag followed directly by its end tag, and that has to be readable.
    xmlb::ParseRepeat<Weather_Cfg_Item>(context, "<item", false, [&](auto i) { AddItem(std::move(i)); });
    if (!context.Failed()) context.SkipBlanks();
}
void Weather_Cfg_Field::WriteContent(xmlBBuffer& buffer) const { WriteList(buffer, Items); }
void Weather_Cfg_Field::WriteElement(xmlBBuffer& buffer) const {
    buffer.PutString("<field");
    PutRequired(buffer, "ID", ID);
    PutRequired(buffer, "caption", caption);
    PutText(buffer, "type", type);
    PutText(buffer, "mask", mask);
    PutText(buffer, "value", value);
    // The long form is used even without items. A field read from the short form is therefore
    // written with a separate end tag, which means the same to the reader.
    buffer.PutChar('>');
    WriteContent(buffer);
    buffer.PutString("</field>");
}
xmlBBase* Weather_Cfg_Field::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Cfg_Field>(target, "Weather_Cfg_Field");
    if (!copy) return nullptr;
    CloneList(Items, copy->Items, copy);
    copy->SetId(ID);
    copy->SetCaption(caption);
    copy->SetType(type);
    copy->SetMask(mask);
    copy->SetValue(value);
    return copy;
}

void Weather_Cfg_Group::AddField(std::unique_ptr<Weather_Cfg_Field> field) { Append(this, Fields, std::move(field)); }
// A group owns its subgroups, which are of the same class, so a configuration forms a tree of any
// shape within the depth limit. A group must not be added below itself.
void Weather_Cfg_Group::AddGroup(std::unique_ptr<Weather_Cfg_Group> group) { Append(this, Groups, std::move(group)); }
Weather_Cfg_Field* Weather_Cfg_Group::GetField(int index) const { return At(Fields, index); }
Weather_Cfg_Group* Weather_Cfg_Group::GetGroup(int index) const { return At(Groups, index); }

void Weather_Cfg_Group::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"ID", kText, true}, {"caption", kText, true}, {"filter", kText, true}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "group")) return;
    ID = TextOf(v[0]);
    caption = TextOf(v[1]);
    filter = TextOf(v[2]);
    // Bounded, so that a crafted document cannot exhaust the stack.
    if (++context.Depth > kMaxDepth) {
        // The counter lives in the context because each level is another object. It is raised
        // before the test, so kMaxDepth nested groups are accepted and one more is refused; it is
        // lowered again so that this exit leaves it balanced.
        context.ReportError("Groups nested too deeply");
        --context.Depth;
        return;
    }
    ParseBody(context, *this, "group");
    // Reached after a failed body as well, since ParseBody reports failure through the context and
    // returns normally. Lowering it here makes only nesting count: two groups side by side are
    // both read at the same depth.
    --context.Depth;
}
// Fields come before subgroups, and a field after the first subgroup does not belong to either
// run. Reading a subgroup leads back to ParseAttributes of this class, which is where the depth is
// counted.
void Weather_Cfg_Group::ParseContent(xmlBContext& context) {
    xmlb::ParseRepeat<Weather_Cfg_Field>(context, "<field", true, [&](auto f) { AddField(std::move(f)); });
    if (context.Failed()) return;
    // False here but true in Weather_Cfg_Main: the innermost group has no subgroups, and if each
    // group needed one, no finite document could be read.
    xmlb::ParseRepeat<Weather_Cfg_Group>(context, "<group", false, [&](auto g) { AddGroup(std::move(g)); });
    if (!context.Failed()) context.SkipBlanks();
}
// Fields first, then subgroups, as ParseContent expects. Writing a subgroup comes back here for
// its own children, and no depth is counted on this path.
void Weather_Cfg_Group::WriteContent(xmlBBuffer& buffer) const {
    WriteList(buffer, Fields);
    WriteList(buffer, Groups);
}
void Weather_Cfg_Group::WriteElement(xmlBBuffer& buffer) const {
    buffer.PutString("<group");
    PutRequired(buffer, "ID", ID);
    PutRequired(buffer, "caption", caption);
    PutRequired(buffer, "filter", filter);
    buffer.PutChar('>');
    WriteContent(buffer);
    buffer.PutString("</group>");
}
// Copies the group with everything below it; the fields and subgroups of the copy are linked to
// the copy, not to this group.
xmlBBase* Weather_Cfg_Group::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Cfg_Group>(target, "Weather_Cfg_Group");
    if (!copy) return nullptr;
    CloneList(Fields, copy->Fields, copy);
    CloneList(Groups, copy->Groups, copy);
    copy->SetId(ID);
    copy->SetCaption(caption);
    copy->SetFilter(filter);
    return copy;
}

// The root holds top-level fields and groups in two separate lists, so the order is kept within a
// kind but not between the two.
void Weather_Cfg_Main::AddField(std::unique_ptr<Weather_Cfg_Field> field) { Append(this, Fields, std::move(field)); }
void Weather_Cfg_Main::AddGroup(std::unique_ptr<Weather_Cfg_Group> group) { Append(this, Groups, std::move(group)); }
Weather_Cfg_Field* Weather_Cfg_Main::GetField(int index) const { return At(Fields, index); }
Weather_Cfg_Group* Weather_Cfg_Main::GetGroup(int index) const { return At(Groups, index); }

// Root of the saved configuration. The schema attributes are optional and only carried through to
// the writer; the content is in the fields and groups.
void Weather_Cfg_Main::ParseAttributes(xmlBContext& context) {
    static constexpr AttrDef kDefs[] = {{"xmlns:xsi", kText, false}, {"xsi:noNamespaceSchemaLocation", kText, false}};
    AttrValue v[std::size(kDefs)];
    if (!xmlb::ReadAttributes(context, kDefs, v, "Saved_Configuration")) return;
    XmlnsXsi = TextOf(v[0]);
    SchemaLocation = TextOf(v[1]);
    ParseBody(context, *this, "Saved_Configuration");
}
// Same order as inside a group. No depth is counted for the root itself, so a group directly below
// it is at level 1.
void Weather_Cfg_Main::ParseContent(xmlBContext& context) {
    xmlb::ParseRepeat<Weather_Cfg_Field>(context, "<field", true, [&](auto f) { AddField(std::move(f)); });
    if (context.Failed()) return;
    xmlb::ParseRepeat<Weather_Cfg_Group>(context, "<group", true, [&](auto g) { AddGroup(std::move(g)); });
    if (!context.Failed()) context.SkipBlanks();
}
// Keeps the fields in front of the groups; swapping the two calls would produce a document that
// ParseContent refuses.
void Weather_Cfg_Main::WriteContent(xmlBBuffer& buffer) const {
    WriteList(buffer, Fields);
    WriteList(buffer, Groups);
}
void Weather_Cfg_Main::WriteElement(xmlBBuffer& buffer) const {
    if (Prolog) buffer.PutString(*Prolog);
    buffer.PutString("<Saved_Configuration");
    PutText(buffer, "xmlns:xsi", XmlnsXsi);
    PutText(buffer, "xsi:noNamespaceSchemaLocation", SchemaLocation);
    buffer.PutChar('>');
    WriteContent(buffer);
    buffer.PutString("</Saved_Configuration>");
}
// Copies both lists before the texts. The steps do not depend on each other, but a new member has
// to be added here, in ParseAttributes and in WriteElement, or it is lost on one of the three
// paths.
xmlBBase* Weather_Cfg_Main::DeepClone(xmlBBase* target) const {
    auto* copy = xmlb::CloneTarget<Weather_Cfg_Main>(target, "Weather_Cfg_Main");
    if (!copy) return nullptr;
    CloneList(Fields, copy->Fields, copy);
    CloneList(Groups, copy->Groups, copy);
    copy->SetXmlnsXsi(XmlnsXsi);
    copy->SetSchemaLocation(SchemaLocation);
    copy->SetProlog(Prolog);
    return copy;
}
