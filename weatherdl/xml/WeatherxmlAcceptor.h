#pragma once
// The factory of the 18 element classes and the acceptor that parses one element of each
// class and the five whole documents. One global acceptor serves the whole program.
//
// A document parse answers the root, which the caller owns, or none; the first error's
// message and position then stay in the context. No partial tree is ever answered.
#include <memory>
#include <string>
#include <string_view>

#include "platform/win/Trace.h"

#include "weatherdl/xml/WeatherXml.h"
#include "weatherdl/xml/XmlBinding.h"

class WeatherxmlFactory {
public:
    static constexpr int kSlotCount = 18;
    virtual ~WeatherxmlFactory() = default;
    // A new object of the class of the slot (0 to 17), none for another slot.
    virtual xmlBBase* Create(int slot);
};

class WeatherxmlAcceptor_ {
public:
    WeatherxmlAcceptor_();
    virtual ~WeatherxmlAcceptor_();

    WeatherxmlFactory* Factory() const { return factory.get(); }
    // Parses one element of the slot's class; the cursor stands behind its name.
    virtual xmlBBase* Accept(int slot, xmlBContext& context);

    virtual std::unique_ptr<Weather_Sub_Main> ParseSubscriptionDocument(xmlBContext& context);
    virtual std::unique_ptr<Weather_Req_Main> ParseRequestsDocument(xmlBContext& context);
    virtual std::unique_ptr<Weather_Sub_Req_Main> ParseSubscriptionRequestDocument(xmlBContext& context);
    virtual std::unique_ptr<Weather_File_Info> ParseFileInfoDocument(xmlBContext& context);
    // The context's error messages leave out the text around an error: it may hold a password.
    virtual std::unique_ptr<Weather_Cfg_Main> ParseConfigurationDocument(xmlBContext& context);
    // Whichever of the five documents the text holds; its ClassCode tells which.
    virtual std::unique_ptr<xmlBBase> ParseAnyDocument(xmlBContext& context);

private:
    std::unique_ptr<WeatherxmlFactory> factory;
};

extern WeatherxmlAcceptor_ GlobalWeatherxmlAcceptor;

// A new object of class T through the global factory.
template <class T>
std::unique_ptr<T> CreateElement() {
    WeatherxmlFactory* factory = GlobalWeatherxmlAcceptor.Factory();
    if (!factory) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(factory->Create(T::kSlot)));
}

// Parses one element of class T; none on error.
template <class T>
std::unique_ptr<T> AcceptElement(xmlBContext& context) {
    return std::unique_ptr<T>(static_cast<T*>(GlobalWeatherxmlAcceptor.Accept(T::kSlot, context)));
}

namespace xmlb {

// Reads elements of class T for as long as the next tag is `tag` ("<Object"), handing each
// to add; with atLeastOne an empty list is an error.
template <class T, class Add>
void ParseRepeat(xmlBContext& context, std::string_view tag, bool atLeastOne, Add add) {
    int count = 0;
    for (;;) {
        context.SkipBlanks();
        if (context.Failed()) return;
        if (!context.MatchTag(tag)) break;
        std::unique_ptr<T> child = AcceptElement<T>(context);
        if (!child) return;
        add(std::move(child));
        ++count;
    }
    if (atLeastOne && count == 0) context.ReportError(kRepetitionError);
}

// The copy target of DeepClone: the given one, or a new object of class T (the caller
// then owns it). None, with a trace, when there is none to be had.
template <class T>
T* CloneTarget(xmlBBase* target, const char* className) {
    if (!target) {
        T* created = CreateElement<T>().release();
        if (!created)
            platform::Trace(std::string("<DeepClone> Warning!!! Cannot allocate an instance of ") + className);
        return created;
    }
    T* typed = dynamic_cast<T*>(target);
    if (!typed) {
        platform::Trace(std::string("<DeepClone> Cannot copy into another class than ") + className);
        return nullptr;
    }
    typed->ClearLinksForCopy();
    return typed;
}

}  // namespace xmlb
