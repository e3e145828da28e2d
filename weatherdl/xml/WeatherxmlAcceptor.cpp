/*
 * Turns XML text into weather element objects, one whole document at a time. A document method
 * skips the prolog, checks the root's name and calls AcceptElement, which goes through the global
 * acceptor to Accept; there the factory makes the object for a slot and the object reads itself.
 * Text, cursor and error state live in the context passed along, so the acceptor holds only its
 * factory. Accept relies on the cursor standing just behind the element's name.
 */
#include "weatherdl/xml/WeatherxmlAcceptor.h"

#include <new>
#include <string>

// The constructor allocates the factory during static initialisation. Initialisers of statics in
// other source files may run earlier, so they must not parse or create elements.
WeatherxmlAcceptor_ GlobalWeatherxmlAcceptor;

namespace {

template <class T>
xmlBBase* New() {
    // Running out of memory gives null here instead of an exception, and Accept turns that null
    // into a parse error.
    return new (std::nothrow) T();
}

// A whole document whose root is of class T with the element name `name`; the text in
// front of the root becomes its prolog.
template <class T>
std::unique_ptr<T> ParseDocument(xmlBContext& context, std::string_view name) {
    // Taken before the blanks are skipped: with "<?xml?>", a line feed and then the root, start is
    // 0 and rootStart 8, so those 8 characters become the prolog.
    const int start = context.GetPosition();
    context.SkipBlanks();
    if (context.Failed()) return nullptr;
    const int rootStart = context.GetPosition();
    const std::string tag = "<" + std::string(name);
    if (!context.MatchString(tag)) {
        context.ReportError(xmlb::ExpectedString(tag));
        return nullptr;
    }
    // The match above proves only a prefix: "<Subscriptions" also begins with "<Subscription", and
    // the letter behind it is what refuses it.
    if (xmlb::IsNameChar(context.Current())) {
        context.ReportError(xmlb::kNoWhiteSpace);
        return nullptr;
    }
    std::unique_ptr<T> root = AcceptElement<T>(context);
    if (root && start < rootStart) root->SetProlog(context.Substring(start, rootStart - start));
    return root;
}

// Last step of ParseAnyDocument, entered with the cursor behind a root name already matched. It
// answers the common base, so that each branch can return its own class.
template <class T>
std::unique_ptr<xmlBBase> AcceptRoot(xmlBContext& context, int start, int rootStart) {
    std::unique_ptr<T> root = AcceptElement<T>(context);
    if (root && start < rootStart) root->SetProlog(context.Substring(start, rootStart - start));
    return root;
}

// The rest of a root name; false (with the error) when it does not follow.
bool ExpectRest(xmlBContext& context, std::string_view rest) {
    if (context.MatchString(rest)) return true;
    context.ReportError(xmlb::ExpectedString(rest));
    return false;
}

}  // namespace

// Case and class must agree: CreateElement and AcceptElement static_cast the result to the T whose
// kSlot they passed, so a mismatch would give a wrongly typed pointer without any error.
xmlBBase* WeatherxmlFactory::Create(int slot) {
    switch (slot) {
        case Weather_Sub_Coverage::kSlot:
            return New<Weather_Sub_Coverage>();
        case Weather_Sub_Object::kSlot:
            return New<Weather_Sub_Object>();
        case Weather_Sub_Period::kSlot:
            return New<Weather_Sub_Period>();
        case Weather_Sub_TimeStep::kSlot:
            return New<Weather_Sub_TimeStep>();
        case Weather_Sub_Product::kSlot:
            return New<Weather_Sub_Product>();
        case Weather_Sub::kSlot:
            return New<Weather_Sub>();
        case Weather_Sub_Main::kSlot:
            return New<Weather_Sub_Main>();
        case Weather_Req_Coverage::kSlot:
            return New<Weather_Req_Coverage>();
        case Weather_Req_Object::kSlot:
            return New<Weather_Req_Object>();
        case Weather_Req_SentProduct::kSlot:
            return New<Weather_Req_SentProduct>();
        case Weather_Req_SentRequest::kSlot:
            return New<Weather_Req_SentRequest>();
        case Weather_Req_Main::kSlot:
            return New<Weather_Req_Main>();
        case Weather_Sub_Req_Main::kSlot:
            return New<Weather_Sub_Req_Main>();
        case Weather_File_Info::kSlot:
            return New<Weather_File_Info>();
        case Weather_Cfg_Group::kSlot:
            return New<Weather_Cfg_Group>();
        case Weather_Cfg_Item::kSlot:
            return New<Weather_Cfg_Item>();
        case Weather_Cfg_Field::kSlot:
            return New<Weather_Cfg_Field>();
        case Weather_Cfg_Main::kSlot:
            return New<Weather_Cfg_Main>();
        default:
            return nullptr;
    }
}

WeatherxmlAcceptor_::WeatherxmlAcceptor_() : factory(std::make_unique<WeatherxmlFactory>()) {}
WeatherxmlAcceptor_::~WeatherxmlAcceptor_() = default;

xmlBBase* WeatherxmlAcceptor_::Accept(int slot, xmlBContext& context) {
    if (context.Failed() || !factory) return nullptr;
    // Held by a unique_ptr until the parse has succeeded, so an early return destroys the object
    // with whatever it had read.
    std::unique_ptr<xmlBBase> object(factory->Create(slot));
    if (!object) {
        context.ReportError("Cannot create an element object");
        return nullptr;
    }
    object->ParseAttributes(context);
    if (context.Failed()) return nullptr;
    return object.release();
}

std::unique_ptr<Weather_Sub_Main> WeatherxmlAcceptor_::ParseSubscriptionDocument(xmlBContext& context) {
    return ParseDocument<Weather_Sub_Main>(context, "Saved_Weather_Download_Subscription");
}

std::unique_ptr<Weather_Req_Main> WeatherxmlAcceptor_::ParseRequestsDocument(xmlBContext& context) {
    return ParseDocument<Weather_Req_Main>(context, "DORO_Requests");
}

std::unique_ptr<Weather_Sub_Req_Main> WeatherxmlAcceptor_::ParseSubscriptionRequestDocument(xmlBContext& context) {
    return ParseDocument<Weather_Sub_Req_Main>(context, "Subscription");
}

std::unique_ptr<Weather_File_Info> WeatherxmlAcceptor_::ParseFileInfoDocument(xmlBContext& context) {
    return ParseDocument<Weather_File_Info>(context, "Weather_File_Info");
}

std::unique_ptr<Weather_Cfg_Main> WeatherxmlAcceptor_::ParseConfigurationDocument(xmlBContext& context) {
    // Set before the first character is read, so that errors in the prolog or root name hide the
    // text too.
    context.HideInputInErrors = true;
    return ParseDocument<Weather_Cfg_Main>(context, "Saved_Configuration");
}

// Picks the class by walking the root name without going back: D, W or S first, then a or u behind
// S, then C or W behind "Saved_". A further document name needs its branch at the character where
// it parts from these.
std::unique_ptr<xmlBBase> WeatherxmlAcceptor_::ParseAnyDocument(xmlBContext& context) {
    const int start = context.GetPosition();
    context.SkipBlanks();
    if (context.Failed()) return nullptr;
    const int rootStart = context.GetPosition();
    if (context.Current() != '<') {
        context.ReportError("Other character expected (159)");
        return nullptr;
    }
    context.Step();
    switch (context.Current()) {
        case 'D':
            context.Step();
            if (!ExpectRest(context, "ORO_Requests")) return nullptr;
            return AcceptRoot<Weather_Req_Main>(context, start, rootStart);
        case 'W':
            context.Step();
            if (!ExpectRest(context, "eather_File_Info")) return nullptr;
            return AcceptRoot<Weather_File_Info>(context, start, rootStart);
        case 'S':
            context.Step();
            if (context.Current() == 'a') {
                context.Step();
                if (!ExpectRest(context, "ved_")) return nullptr;
                if (context.Current() == 'C') {
                    context.Step();
                    if (!ExpectRest(context, "onfiguration")) return nullptr;
                    // Must come before AcceptRoot, which reads the attribute values.
                    context.HideInputInErrors = true;
                    return AcceptRoot<Weather_Cfg_Main>(context, start, rootStart);
                }
                if (context.Current() == 'W') {
                    context.Step();
                    if (!ExpectRest(context, "eather_Download_Subscription")) return nullptr;
                    return AcceptRoot<Weather_Sub_Main>(context, start, rootStart);
                }
                context.ReportError("Other character expected (155)");
                return nullptr;
            }
            if (context.Current() == 'u') {
                context.Step();
                if (!ExpectRest(context, "bscription")) return nullptr;
                return AcceptRoot<Weather_Sub_Req_Main>(context, start, rootStart);
            }
            context.ReportError("Other character expected (156)");
            return nullptr;
        default:
            context.ReportError("Other character expected (158)");
            return nullptr;
    }
}
