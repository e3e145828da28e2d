/*
 * Holds the weather documents in memory as trees of elements. Every element derives from xmlBBase,
 * hands it a class code and overrides the same five operations, so parsing, cloning and writing
 * can go through the base type without knowing the concrete class. The parse operations take a
 * context and fill the members; the write operations are const and take a buffer. Ownership runs
 * strictly downwards through unique_ptr, from a root to its lists and single children. Classes
 * that own child elements call DetachChildren in their destructor, while classes without children
 * rely on the default one.
 */
#pragma once
// The 18 element classes of the five weather documents. One class per element type,
// its members named after the attributes; a text attribute is an owned string or none,
// an optional integer carries a present flag, children are owned. Each class parses
// exactly its own attributes and children and writes them back in a fixed order.
//
//   Saved_Weather_Download_Subscription  Weather_Sub_Main (7807) > Weather_Sub (7806)
//     > Weather_Sub_Product (7805) > Coverage 7801, Object 7802, TimeStep 7804, Period 7803
//   DORO_Requests  Weather_Req_Main (7812) > Weather_Req_SentRequest (7811)
//     > Weather_Req_SentProduct (7810) > Weather_Req_Coverage (7808), Weather_Req_Object (7809)
//   Subscription  Weather_Sub_Req_Main (7813)
//   Weather_File_Info  Weather_File_Info (7814) > Weather_Req_Coverage, Weather_Sub_Object
//   Saved_Configuration  Weather_Cfg_Main (7818) > Weather_Cfg_Field (7817) > Weather_Cfg_Item
//     (7816); Weather_Cfg_Group (7815) > fields, groups (nested at most 64 deep)
//
// The class code is 7801 + the class's factory slot (WeatherxmlAcceptor.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "weatherdl/xml/XmlBinding.h"

using xmlText = std::optional<std::string>;
// The list owns its elements through pointers, so growing the vector moves the pointers and not
// the elements. A raw pointer obtained from a getter therefore survives later additions, until
// that element is removed or its parent is destroyed. The list cannot be copied, which also rules
// out plain copying of the classes that hold one; DeepClone is the route for duplicates.
template <class T>
using xmlList = std::vector<std::unique_ptr<T>>;

// Expands inside the public section of each class and already ends in a semicolon, so its uses
// carry none. Because of override, a changed signature in xmlBBase fails to compile here instead
// of quietly adding an unrelated function. A new element class that uses the macro must define all
// five operations. The macro is undefined at the end of the header so that it does not leak into
// including files.
#define WEATHERXML_ELEMENT_OPERATIONS                     \
    void WriteElement(xmlBBuffer& buffer) const override; \
    xmlBBase* DeepClone(xmlBBase* target) const override; \
    void ParseAttributes(xmlBContext& context) override;  \
    void ParseContent(xmlBContext& context) override;     \
    void WriteContent(xmlBBuffer& buffer) const override;

class Weather_Sub_Coverage : public xmlBBase {
public:
    // Must be unique among the element classes, since the class code is derived from it. The slots
    // 0 to 17 are each used once; slot 9, for example, gives 7801 + 9 = 7810 for
    // Weather_Req_SentProduct. Being static, it can be read without creating an element.
    static constexpr int kSlot = 0;
    Weather_Sub_Coverage() : xmlBBase(7801 + kSlot) {}
    WEATHERXML_ELEMENT_OPERATIONS
    void SetName(xmlText value) { Name = std::move(value); }
    // Text setters take their value by value and move it in, so a temporary string is not copied.
    // Passing nullopt returns the member to none, which is a different state from an empty string.
    void SetGUID(xmlText value) { GUID = std::move(value); }

    // A stored number, not a computed one: assigning the bounds below does not change it.
    double Area = 0.0;  // square degrees
    xmlText Name;
    xmlText GUID;
    // Bounds in degrees; 0 counts as absent and is not written.
    double East = 0.0, North = 0.0, South = 0.0, West = 0.0;
};

// Shared by two documents: it is listed in Weather_Sub_Product and in Weather_File_Info. A change
// to its attributes affects both.
class Weather_Sub_Object : public xmlBBase {
public:
    static constexpr int kSlot = 1;
    Weather_Sub_Object() : xmlBBase(7801 + kSlot) {}
    WEATHERXML_ELEMENT_OPERATIONS
    void SetDescription(xmlText value) { Description = std::move(value); }
    void SetName(xmlText value) { Name = std::move(value); }

    xmlText Description;
    double HeaderWeight = 0.0;
    xmlText Name;
    double Weight = 0.0;
    // Has no present flag, so within the object an id of 0 looks the same as one that was never
    // set.
    std::int32_t id = 0;
};

// One element carries one length; a product offering several periods holds several of these in its
// list.
class Weather_Sub_Period : public xmlBBase {
public:
    static constexpr int kSlot = 2;
    Weather_Sub_Period() : xmlBBase(7801 + kSlot) {}
    WEATHERXML_ELEMENT_OPERATIONS
    std::int32_t Value = 0;  // days
};

// Same shape as Weather_Sub_Period but a separate type with its own class code, so the two lists
// of a product cannot be mixed up. The units differ too: a Value of 24 here spans the same time as
// a Value of 1 there.
class Weather_Sub_TimeStep : public xmlBBase {
public:
    static constexpr int kSlot = 3;
    Weather_Sub_TimeStep() : xmlBBase(7801 + kSlot) {}
    WEATHERXML_ELEMENT_OPERATIONS
    std::int32_t Value = 0;  // hours
};

class Weather_Sub_Product : public xmlBBase {
public:
    static constexpr int kSlot = 4;
    Weather_Sub_Product() : xmlBBase(7801 + kSlot) {}
    // Members are destroyed only after this body has run, so the children still exist during the
    // call. Leaving it to the base destructor would be too late, as the lists and Coverage are
    // gone by then.
    ~Weather_Sub_Product() override { DetachChildren(); }
    WEATHERXML_ELEMENT_OPERATIONS
    void AddObject(std::unique_ptr<Weather_Sub_Object> object);
    void AddTimeStep(std::unique_ptr<Weather_Sub_TimeStep> step);
    void AddPeriod(std::unique_ptr<Weather_Sub_Period> period);
    // Valid indexes run from 0 to the count minus 1. The cast gives callers a signed int to
    // compare with the index type of the getters.
    int ObjectCount() const { return static_cast<int>(Objects.size()); }
    int TimeStepCount() const { return static_cast<int>(TimeSteps.size()); }
    int PeriodCount() const { return static_cast<int>(Periods.size()); }
    // None for an index out of range.
    Weather_Sub_Object* GetObject(int index) const;
    // The returned pointer is not owned and must not be deleted. The method is const, yet the
    // element it hands out can be modified.
    Weather_Sub_TimeStep* GetTimeStep(int index) const;
    Weather_Sub_Period* GetPeriod(int index) const;
    void SetDescription(xmlText value) { Description = std::move(value); }
    void SetName(xmlText value) { Name = std::move(value); }
    // Takes ownership and destroys a coverage set earlier. A null pointer leaves the product
    // without one.
    void SetCoverage(std::unique_ptr<Weather_Sub_Coverage> coverage) { Coverage = std::move(coverage); }

    // Three separate lists keep the order within each kind, but not how objects, time steps and
    // periods were interleaved.
    xmlList<Weather_Sub_Object> Objects;
    xmlList<Weather_Sub_TimeStep> TimeSteps;
    xmlList<Weather_Sub_Period> Periods;
    xmlText Description;
    xmlText Name;
    // The whole part counts days and the fraction is the time of day, so a fraction of .25 means
    // 06:00.
    double Valid = 0.0;  // OLE automation date
    std::int32_t id = 0;
    std::unique_ptr<Weather_Sub_Coverage> Coverage;
};

class Weather_Sub : public xmlBBase {
public:
    static constexpr int kSlot = 5;
    Weather_Sub() : xmlBBase(7801 + kSlot) {}
    ~Weather_Sub() override { DetachChildren(); }
    WEATHERXML_ELEMENT_OPERATIONS
    void AddChild(std::unique_ptr<Weather_Sub_Product> product);
    int ChildCount() const { return static_cast<int>(Products.size()); }
    Weather_Sub_Product* ChildAt(int index) const;

    xmlList<Weather_Sub_Product> Products;
};

// Root element with at most one subscription, held by pointer; the products sit one level further
// down, in Weather_Sub.
class Weather_Sub_Main : public xmlBBase {
public:
    static constexpr int kSlot = 6;
    Weather_Sub_Main() : xmlBBase(7801 + kSlot) {}
    ~Weather_Sub_Main() override { DetachChildren(); }
    WEATHERXML_ELEMENT_OPERATIONS
    void SetWeatherSubscription(std::unique_ptr<Weather_Sub> sub) { WeatherSubscription = std::move(sub); }
    void SetXmlnsXsi(xmlText value) { XmlnsXsi = std::move(value); }
    void SetSchemaLocation(xmlText value) { SchemaLocation = std::move(value); }
    // The prolog lies outside the root element and is no attribute, so it needs a member of its
    // own to be kept with the document.
    void SetProlog(xmlText value) { Prolog = std::move(value); }

    std::unique_ptr<Weather_Sub> WeatherSubscription;
    xmlText XmlnsXsi;
    xmlText SchemaLocation;
    xmlText Prolog;  // the text in front of the root start tag
};

// Has bounds only, unlike Weather_Sub_Coverage, and the two types are not interchangeable. Both
// Weather_Req_SentProduct and Weather_File_Info own one, and a null pointer there stands for no
// coverage.
class Weather_Req_Coverage : public xmlBBase {
public:
    static constexpr int kSlot = 7;
    Weather_Req_Coverage() : xmlBBase(7801 + kSlot) {}
    WEATHERXML_ELEMENT_OPERATIONS
    double East = 0.0, North = 0.0, South = 0.0, West = 0.0;  // degrees
};

class Weather_Req_Object : public xmlBBase {
public:
    static constexpr int kSlot = 8;
    Weather_Req_Object() : xmlBBase(7801 + kSlot) {}
    WEATHERXML_ELEMENT_OPERATIONS
    std::int32_t id = 0;
};

class Weather_Req_SentProduct : public xmlBBase {
public:
    static constexpr int kSlot = 9;
    Weather_Req_SentProduct() : xmlBBase(7801 + kSlot) {}
    ~Weather_Req_SentProduct() override { DetachChildren(); }
    WEATHERXML_ELEMENT_OPERATIONS
    void AddChild(std::unique_ptr<Weather_Req_Object> object);
    int ChildCount() const { return static_cast<int>(Objects.size()); }
    Weather_Req_Object* ChildAt(int index) const;
    void SetCoverage(std::unique_ptr<Weather_Req_Coverage> coverage) { Coverage = std::move(coverage); }

    xmlList<Weather_Req_Object> Objects;
    // Single numbers, where Weather_Sub_Product has lists: a sent product names one period and one
    // time step.
    std::int32_t Period = 0, TimeStep = 0, id = 0;
    std::unique_ptr<Weather_Req_Coverage> Coverage;
};

class Weather_Req_SentRequest : public xmlBBase {
public:
    static constexpr int kSlot = 10;
    Weather_Req_SentRequest() : xmlBBase(7801 + kSlot) {}
    ~Weather_Req_SentRequest() override { DetachChildren(); }
    WEATHERXML_ELEMENT_OPERATIONS
    void AddChild(std::unique_ptr<Weather_Req_SentProduct> product);
    int ChildCount() const { return static_cast<int>(Products.size()); }
    Weather_Req_SentProduct* ChildAt(int index) const;
    void SetError(xmlText value) { Error = std::move(value); }
    void SetId(xmlText value) { id = std::move(value); }

    xmlList<Weather_Req_SentProduct> Products;
    std::int32_t Percentage = 0;
    std::int32_t RequestID = 0;
    xmlText Error;
    std::int32_t DORO_State = 0;
    double SendTime = 0.0, StartDate = 0.0, ScheduledTime = 0.0;  // OLE automation dates
    // Text here, whereas the id members of the product and object classes are integers. It is
    // independent of RequestID.
    xmlText id;
    // The flags are not tied to their values: code that assigns Percentage directly must set
    // HasPercentage as well. With the flag true, a Percentage of 0 is a real 0; with it false, the
    // 0 is just the initial value. SendTime has no such flag.
    bool HasPercentage = false, HasRequestID = false, HasDORO_State = false;
    bool HasStartDate = false, HasScheduledTime = false;
};

class Weather_Req_Main : public xmlBBase {
public:
    static constexpr int kSlot = 11;
    Weather_Req_Main() : xmlBBase(7801 + kSlot) {}
    ~Weather_Req_Main() override { DetachChildren(); }
    WEATHERXML_ELEMENT_OPERATIONS
    void SetSentRequest(std::unique_ptr<Weather_Req_SentRequest> request) { SentRequest = std::move(request); }
    void SetXmlnsXsi(xmlText value) { XmlnsXsi = std::move(value); }
    void SetSchemaLocation(xmlText value) { SchemaLocation = std::move(value); }
    void SetProlog(xmlText value) { Prolog = std::move(value); }

    std::unique_ptr<Weather_Req_SentRequest> SentRequest;
    xmlText XmlnsXsi;
    xmlText SchemaLocation;
    xmlText Prolog;
};

// A root without child elements: the whole answer is in its attributes, so there is nothing to
// detach on destruction.
class Weather_Sub_Req_Main : public xmlBBase {
public:
    static constexpr int kSlot = 12;
    Weather_Sub_Req_Main() : xmlBBase(7801 + kSlot) {}
    WEATHERXML_ELEMENT_OPERATIONS
    void SetError(xmlText value) { Error = std::move(value); }
    void SetXmlnsXsi(xmlText value) { XmlnsXsi = std::move(value); }
    void SetSchemaLocation(xmlText value) { SchemaLocation = std::move(value); }
    void SetProlog(xmlText value) { Prolog = std::move(value); }

    std::int32_t DORO_State = 0;
    std::int32_t Percentage = 0;
    xmlText Error;
    xmlText XmlnsXsi;
    xmlText SchemaLocation;
    xmlText Prolog;
    bool HasDORO_State = false, HasPercentage = false;
};

// A root that borrows its children from two other documents, the coverage from the requests and
// the objects from the subscriptions. Check this class too when changing either of those types.
class Weather_File_Info : public xmlBBase {
public:
    static constexpr int kSlot = 13;
    Weather_File_Info() : xmlBBase(7801 + kSlot) {}
    ~Weather_File_Info() override { DetachChildren(); }
    WEATHERXML_ELEMENT_OPERATIONS
    void SetProlog(xmlText value) { Prolog = std::move(value); }
    void SetFileName(xmlText value) { FileName = std::move(value); }
    void SetDescription(xmlText value) { Description = std::move(value); }
    void SetName(xmlText value) { Name = std::move(value); }
    void SetCoverage(std::unique_ptr<Weather_Req_Coverage> coverage) { Coverage = std::move(coverage); }
    void AddObject(std::unique_ptr<Weather_Sub_Object> object);
    int ObjectCount() const { return static_cast<int>(Objects.size()); }
    Weather_Sub_Object* GetObject(int index) const;

    xmlText Prolog;
    xmlText FileName;
    double SendTime = 0.0, StartDate = 0.0;  // OLE automation dates
    xmlText Description;
    xmlText Name;
    std::int32_t Period = 0, TimeStep = 0;
    std::unique_ptr<Weather_Req_Coverage> Coverage;
    xmlList<Weather_Sub_Object> Objects;
};

class Weather_Cfg_Item : public xmlBBase {
public:
    // Slots do not follow the order of declaration here: item, field and group have 15, 16 and 14.
    // Renumbering them to match would change their class codes.
    static constexpr int kSlot = 15;
    Weather_Cfg_Item() : xmlBBase(7801 + kSlot) {}
    WEATHERXML_ELEMENT_OPERATIONS
    void SetId(xmlText value) { ID = std::move(value); }
    void SetCaption(xmlText value) { caption = std::move(value); }
    // The parameter is called v because the member is called value. A parameter of the same name
    // would hide the member, and the assignment would only move the parameter onto itself.
    void SetValue(xmlText v) { value = std::move(v); }

    xmlText ID, caption, value;
};

class Weather_Cfg_Field : public xmlBBase {
public:
    static constexpr int kSlot = 16;
    Weather_Cfg_Field() : xmlBBase(7801 + kSlot) {}
    ~Weather_Cfg_Field() override { DetachChildren(); }
    WEATHERXML_ELEMENT_OPERATIONS
    void AddItem(std::unique_ptr<Weather_Cfg_Item> item);
    int ItemCount() const { return static_cast<int>(Items.size()); }
    void SetId(xmlText value) { ID = std::move(value); }
    void SetCaption(xmlText value) { caption = std::move(value); }
    void SetType(xmlText value) { type = std::move(value); }
    void SetMask(xmlText value) { mask = std::move(value); }
    void SetValue(xmlText v) { value = std::move(v); }

    xmlList<Weather_Cfg_Item> Items;
    xmlText ID, caption, type, mask, value;
};

// The one recursive type: a group owns further groups. Destroying a group destroys its nested
// groups in turn, so stack use grows with depth, and the nesting limit bounds it.
class Weather_Cfg_Group : public xmlBBase {
public:
    static constexpr int kSlot = 14;
    // Deepest nesting of groups a document may have.
    static constexpr int kMaxDepth = 64;
    Weather_Cfg_Group() : xmlBBase(7801 + kSlot) {}
    ~Weather_Cfg_Group() override { DetachChildren(); }
    WEATHERXML_ELEMENT_OPERATIONS
    void AddField(std::unique_ptr<Weather_Cfg_Field> field);
    void AddGroup(std::unique_ptr<Weather_Cfg_Group> group);
    int FieldCount() const { return static_cast<int>(Fields.size()); }
    int GroupCount() const { return static_cast<int>(Groups.size()); }
    Weather_Cfg_Field* GetField(int index) const;
    Weather_Cfg_Group* GetGroup(int index) const;
    void SetId(xmlText value) { ID = std::move(value); }
    void SetCaption(xmlText value) { caption = std::move(value); }
    void SetFilter(xmlText value) { filter = std::move(value); }

    // Fields and groups are kept apart, so for a field placed between two groups the position
    // relative to them is not recorded.
    xmlList<Weather_Cfg_Field> Fields;
    xmlList<Weather_Cfg_Group> Groups;
    xmlText ID, caption, filter;
};

// Holds fields and groups just as Weather_Cfg_Group does, but is a separate class without ID,
// caption or filter. A change in how groups handle their children usually has to be repeated here.
class Weather_Cfg_Main : public xmlBBase {
public:
    static constexpr int kSlot = 17;
    Weather_Cfg_Main() : xmlBBase(7801 + kSlot) {}
    ~Weather_Cfg_Main() override { DetachChildren(); }
    WEATHERXML_ELEMENT_OPERATIONS
    void AddField(std::unique_ptr<Weather_Cfg_Field> field);
    void AddGroup(std::unique_ptr<Weather_Cfg_Group> group);
    int FieldCount() const { return static_cast<int>(Fields.size()); }
    int GroupCount() const { return static_cast<int>(Groups.size()); }
    Weather_Cfg_Field* GetField(int index) const;
    Weather_Cfg_Group* GetGroup(int index) const;
    void SetXmlnsXsi(xmlText value) { XmlnsXsi = std::move(value); }
    void SetSchemaLocation(xmlText value) { SchemaLocation = std::move(value); }
    void SetProlog(xmlText value) { Prolog = std::move(value); }

    xmlList<Weather_Cfg_Field> Fields;
    xmlList<Weather_Cfg_Group> Groups;
    xmlText XmlnsXsi;
    xmlText SchemaLocation;
    xmlText Prolog;
};

#undef WEATHERXML_ELEMENT_OPERATIONS
