// Fuzz driver of the five weather documents: the input is a document file (read as the
// program reads them: UTF-16 of either byte order or 8-bit text) and the same bytes as a
// document text. Every document parse runs over the text; a tree that comes back must be
// written, read back and written again to the same text, and its deep copy must write the
// same. Each record reader runs too, and what it read must be written by the program's
// writer into a document that reads back with the same values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/fuzz/FuzzSupport.h"
#include "weatherdl/xml/WeatherDLConfig.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherDocuments.h"
#include "weatherdl/xml/WeatherxmlAcceptor.h"

namespace {

// Aborts rather than returning an error, so that the fuzzer keeps the input as a crash. Since it
// never returns, callers can use a pointer or an index right after the check that guards it.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "weather document fuzz: %s\n", what);
    std::abort();
}

std::string Written(const xmlBBase& root) {
    xmlBStringBuffer buffer;
    root.WriteElement(buffer);
    return buffer.Take();
}

// The first written text is the yardstick, not the input: an input may be laid out differently
// from what the writer puts out, so only the second writing has to match.
void RequireStable(const xmlBBase& root) {
    const std::string first = Written(root);
    xmlBStringContext context(first);
    // The general parse is used even when the tree came from the parse of one document kind, so
    // the written text alone must tell which kind it is; the class code check below catches a
    // mix-up.
    const std::unique_ptr<xmlBBase> again = GlobalWeatherxmlAcceptor.ParseAnyDocument(context);
    if (!again) Fail(("a written document does not read back: " + context.ErrorMessage).c_str());
    if (again->ClassCode != root.ClassCode) Fail("a written document reads back as another document");
    if (Written(*again) != first) Fail("a written document does not read back to itself");
    const std::unique_ptr<xmlBBase> copy(root.DeepClone(nullptr));
    if (!copy || Written(*copy) != first) Fail("a deep copy writes another text");
}

// Holds every parse to one rule: it gives either a tree or an error, never both and never neither.
// The context is declared before the tree and therefore outlives it.
template <class Parse>
void TryParse(const std::string& text, Parse parse) {
    xmlBStringContext context(text);
    auto root = parse(context);
    if (root) {
        if (context.Failed()) Fail("a document came back together with an error");
        RequireStable(*root);
    } else if (!context.Failed()) {
        Fail("no document and no error");
    }
}

// The blocks are independent: each reads the same text into a record of its own, and a reader that
// refuses the text just skips its block.
void RecordReaders(const std::string& text) {
    WeatherSub subscription;
    ParseSubscriptionXml(subscription, text);
    // Three products with two order entries would stop the run; a record not marked as loaded is
    // not held to this.
    if (subscription.Loaded && subscription.ProductOrder.size() != subscription.Products.size())
        Fail("the product order misses products");

    WeatherRequest request;
    if (ParseDataRequestXml(request, text)) {
        std::string built;
        if (!BuildDataRequestXml(request, built)) Fail("a read data request cannot be written");
        WeatherRequest back;
        if (!ParseDataRequestXml(back, built)) Fail("a written data request does not read back");
        if (back.Id != request.Id || back.Products.size() != request.Products.size() || back.Error != request.Error)
            Fail("a written data request reads back with other values");
    }

    WeatherSubRequest subRequest;
    if (ParseSubscriptionRequestXml(subRequest, text)) {
        std::string built;
        WeatherSubRequest back;
        // The second parse runs only if the writer succeeded, so it never sees a half-built text.
        if (!BuildSubscriptionRequestXml(subRequest, built) || !ParseSubscriptionRequestXml(back, built))
            Fail("a subscription request does not survive writing");
        if (back.Error != subRequest.Error) Fail("a subscription request's error text changed on writing");
    }

    WeatherFileInfo info;
    if (ParseWeatherFileInfoXml(info, text)) {
        std::string built;
        if (!BuildWeatherFileInfoXml(info, built)) Fail("a read description cannot be written");
        WeatherFileInfo back;
        if (!ParseWeatherFileInfoXml(back, built)) Fail("a written description does not read back");
        if (back.Name != info.Name || back.FileName != info.FileName || back.Objects.size() != info.Objects.size())
            Fail("a written description reads back with other values");
        // The object counts were found equal above, which keeps the index within both lists.
        for (std::size_t i = 0; i < info.Objects.size(); ++i) {
            if (back.Objects[i].Name != info.Objects[i].Name || back.Objects[i].Id != info.Objects[i].Id)
                Fail("a written description reads back with other parameters");
        }
    }

    WeatherDLConfig config;
    if (ParseConfigXml(config, text)) {
        std::string built;
        if (!BuildConfigXml(config, built)) Fail("a read configuration cannot be written");
        WeatherDLConfig back;
        if (!ParseConfigXml(back, built)) Fail("a written configuration does not read back");
        if (back.SMTPPassword != config.SMTPPassword || back.SendPath != config.SendPath ||
            back.Timeout != config.Timeout || back.FileRmAftDwnld != config.FileRmAftDwnld)
            Fail("a written configuration reads back with other values");
        // Written from the reread record, not from the first one: a setting that is written but
        // changes on reading shows up here even if the four comparisons above leave it out.
        std::string again;
        if (!BuildConfigXml(back, again) || again != built) Fail("a configuration does not write the same twice");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built with an explicit length, so zero bytes inside the input stay in the text instead of
    // ending it.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto file = fuzz::ScratchFolder() / "fuzz.xml";
    fuzz::WriteBytes(file, data, size);
    std::string fromFile;
    // A file that cannot be read as text is no failure; only the raw bytes are parsed then. With
    // UTF-16 input the two texts differ, as the raw one still holds "<" as two bytes, one of them
    // zero.
    if (ReadTextFile(file, fromFile)) {
        RecordReaders(fromFile);
        TryParse(fromFile, [](xmlBContext& c) { return GlobalWeatherxmlAcceptor.ParseAnyDocument(c); });
    }
    TryParse(bytes, [](xmlBContext& c) { return GlobalWeatherxmlAcceptor.ParseAnyDocument(c); });
    // The same bytes go to the parse of each kind, so a document of one kind also meets the parses
    // meant for the others, which must then report an error or return a stable tree. Each call
    // makes a new context, so no error carries over to the next.
    TryParse(bytes, [](xmlBContext& c) { return GlobalWeatherxmlAcceptor.ParseSubscriptionDocument(c); });
    TryParse(bytes, [](xmlBContext& c) { return GlobalWeatherxmlAcceptor.ParseRequestsDocument(c); });
    TryParse(bytes, [](xmlBContext& c) { return GlobalWeatherxmlAcceptor.ParseSubscriptionRequestDocument(c); });
    TryParse(bytes, [](xmlBContext& c) { return GlobalWeatherxmlAcceptor.ParseFileInfoDocument(c); });
    TryParse(bytes, [](xmlBContext& c) { return GlobalWeatherxmlAcceptor.ParseConfigurationDocument(c); });
    return 0;
}
