/*
 * Turns weather documents into plain records and, except for the subscription, back again. Going
 * in, a file becomes UTF-8 text, the shared acceptor builds an element tree from it, and the
 * values are copied into the record before the tree is dropped. Going out, a tree is filled from
 * the record, serialised and written as UTF-16. A parse clears Loaded at its start and sets it as
 * its last step, so true means that the document was read to the end. The build and parse
 * functions turn a std::exception into false.
 */
#include "weatherdl/xml/WeatherDocuments.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherXml.h"
#include "weatherdl/xml/WeatherxmlAcceptor.h"

namespace fs = std::filesystem;

namespace {

std::string Written(const xmlBBase& root) {
    xmlBStringBuffer buffer;
    root.WriteElement(buffer);
    return buffer.Take();
}

// The error_code form does not throw; a path that cannot be examined counts as missing.
bool FileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

// Goes by the character and not by the structure: "<a><b/></a>" becomes three lines, each ended by
// CR LF, the last one included.
std::string BreakAfterTags(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        out.push_back(ch);
        if (ch == '>') out += "\r\n";
    }
    return out;
}

// Looks at the end of the output, not of the input, so a pair that forms once an inner one is gone
// goes too: CR CR LF LF leaves nothing. A CR or LF on its own stays.
std::string RemoveLineBreakPairs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        if (ch == '\n' && !out.empty() && out.back() == '\r') {
            out.pop_back();
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// With no file the record stays as it was, Loaded included. Once there is one, Loaded is cleared
// before the read, so a failed read leaves the old products in place but marked as not loaded.
bool LoadSubscriptionFile(WeatherSub& subscription, const fs::path& path) {
    if (!FileExists(path)) return false;
    subscription.Loaded = false;
    std::string text;
    if (!ReadTextFile(path, text)) return false;
    return ParseSubscriptionXml(subscription, text);
}

bool ParseSubscriptionXml(WeatherSub& subscription, std::string_view text) {
    subscription.Loaded = false;
    // Emptied before the parse, so a failed one does not leave the old products behind. Products
    // added before an exception can remain, with Loaded false.
    subscription.Products.clear();
    subscription.ProductOrder.clear();
    try {
        xmlBStringContext context(text);
        std::unique_ptr<Weather_Sub_Main> root = GlobalWeatherxmlAcceptor.ParseSubscriptionDocument(context);
        if (!root || !root->WeatherSubscription) return false;
        for (const auto& element : root->WeatherSubscription->Products) {
            WeatherSub_Product product;
            product.Name = element->Name.value_or("");
            product.Description = element->Description.value_or("");
            product.Id = element->id;
            const std::optional<double> valid = OleDateToDateTime(element->Valid);
            // A product whose date is out of range, or which has no coverage below, is passed over
            // alone; the rest of the document still counts and the parse can succeed with fewer
            // products.
            if (!valid) continue;
            product.ValidUntil = *valid;
            const Weather_Sub_Coverage* coverage = element->Coverage.get();
            if (!coverage) continue;
            product.CoverageName = coverage->Name.value_or("");
            product.AreaLimit = coverage->Area;
            product.CoverageGuid = coverage->GUID.value_or("");
            product.North = coverage->North;
            product.South = coverage->South;
            product.West = coverage->West;
            product.East = coverage->East;
            // Both limits at zero are taken as no limits given and widened to 80 and -80. One zero
            // is a real limit: north 0 with south -10 stays as it is. Longitudes follow the same
            // rule.
            if (product.North == 0.0 && product.South == 0.0) {
                product.North = 80.0;
                product.South = -80.0;
            }
            if (product.East == 0.0 && product.West == 0.0) {
                product.East = 180.0;
                product.West = -180.0;
            }
            for (const auto& object : element->Objects) {
                // Objects with these two ids are kept out of the product; ParseWeatherFileInfoXml
                // has no such filter.
                if (object->id == 16 || object->id == 17) continue;
                // The values are matched to the members by position, Weight before HeaderWeight,
                // so reordering the members of WeatherSub_Object would mix them up here and in
                // ParseWeatherFileInfoXml. An id that comes twice keeps its last object.
                product.Objects[object->id] =
                    WeatherSub_Object{object->Name.value_or(""), object->Description.value_or(""), object->Weight,
                                      object->HeaderWeight, object->id};
            }
            for (const auto& step : element->TimeSteps) product.TimeSteps.push_back(step->Value);
            for (const auto& period : element->Periods) product.Periods.push_back(period->Value);
            // The id is read for the index before the assignment moves the product away. A later
            // product with the same id replaces the earlier one.
            subscription.Products[product.Id] = std::move(product);
        }
        // Has to wait until the loop has put in the last product, since the old order was cleared
        // at the start.
        subscription.BuildProductOrder();
        subscription.Loaded = true;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool BuildSubscriptionRequestXml(const WeatherSubRequest& request, std::string& text) {
    try {
        std::unique_ptr<Weather_Sub_Req_Main> root = CreateElement<Weather_Sub_Req_Main>();
        if (!root) return false;
        root->SetXmlnsXsi(std::string(kXmlSchemaInstance));
        root->SetSchemaLocation(std::string("SubscriptionRequest.xsd"));
        // This text does not pass through BreakAfterTags, so the line break after the declaration
        // is added by hand.
        root->SetProlog(std::string(kWeatherXmlDeclaration) + "\n");
        // A negative number stands for not set and is left out. Value and Has flag are set
        // together, because the parse takes the value only where the flag is true; 0 is a real
        // value and is written.
        if (request.State >= 0) {
            root->DORO_State = request.State;
            root->HasDORO_State = true;
        }
        if (request.Percentage >= 0) {
            root->Percentage = request.Percentage;
            root->HasPercentage = true;
        }
        if (!request.Error.empty()) root->SetError(request.Error);
        text = Written(*root);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// State, Percentage and Error change only where the document carries them. A request built with
// State -1 has no such field, and parsing it leaves the State of the receiving record alone.
bool ParseSubscriptionRequestXml(WeatherSubRequest& request, std::string_view text) {
    request.Loaded = false;
    if (text.empty()) return false;
    try {
        xmlBStringContext context(text);
        std::unique_ptr<Weather_Sub_Req_Main> root = GlobalWeatherxmlAcceptor.ParseSubscriptionRequestDocument(context);
        if (!root) return false;
        if (root->HasDORO_State) request.State = root->DORO_State;
        if (root->HasPercentage) request.Percentage = root->Percentage;
        if (root->Error) request.Error = *root->Error;
        request.Loaded = true;
        return true;
    } catch (const std::exception&) {
        request.Loaded = false;
        return false;
    }
}

bool SaveSubscriptionRequestFile(const WeatherSubRequest& request, const fs::path& path) {
    std::string text;
    // The build comes first, so when it fails the file on disk is not touched.
    return BuildSubscriptionRequestXml(request, text) && WriteUnicodeTextFile(path, text);
}

bool LoadSubscriptionRequestFile(WeatherSubRequest& request, const fs::path& path) {
    if (!FileExists(path)) return false;
    request.Loaded = false;
    std::string text;
    if (!ReadTextFile(path, text)) return false;
    return ParseSubscriptionRequestXml(request, text);
}

// The record is not const: a missing Id and an unset SendTime are filled in and stay there, even
// when a later step returns false. The text is assigned only on success.
bool BuildDataRequestXml(WeatherRequest& request, std::string& text) {
    try {
        std::unique_ptr<Weather_Req_Main> root = CreateElement<Weather_Req_Main>();
        if (!root) return false;
        root->SetXmlnsXsi(std::string(kXmlSchemaInstance));
        root->SetSchemaLocation(std::string("Request.xsd"));
        root->SetProlog(std::string(kWeatherXmlDeclaration));
        std::unique_ptr<Weather_Req_SentRequest> sent = CreateElement<Weather_Req_SentRequest>();
        if (!sent) return false;
        if (request.Percentage >= 0) {
            sent->Percentage = request.Percentage;
            sent->HasPercentage = true;
        }
        if (request.RequestId >= 0) {
            sent->RequestID = request.RequestId;
            sent->HasRequestID = true;
        }
        if (request.State >= 0) {
            sent->DORO_State = request.State;
            sent->HasDORO_State = true;
        }
        if (!request.Error.empty()) sent->SetError(request.Error);
        // -1.0 and anything below it stands for no date. A date that DateTimeToOleDate refuses is
        // left out in the same way and the build goes on. ScheduledTime is treated alike.
        if (request.StartDate > -1.0) {
            if (const auto ole = DateTimeToOleDate(request.StartDate)) {
                sent->StartDate = *ole;
                sent->HasStartDate = true;
            }
        }
        if (request.ScheduledTime > -1.0) {
            if (const auto ole = DateTimeToOleDate(request.ScheduledTime)) {
                sent->ScheduledTime = *ole;
                sent->HasScheduledTime = true;
            }
        }
        // A GUID is drawn only for a request without an Id, so building the same record again
        // keeps its identity. Without a random source there is no Id and the build fails.
        if (request.Id.empty()) {
            const std::optional<std::string> guid = NewGuidText();
            if (!guid) return false;
            request.Id = *guid;
        }
        sent->SetId(request.Id);
        // Only the exact value -1.0 asks for the current time; a second build then keeps the first
        // stamp. The send time has no Has flag, so one out of range is written as 0.0, which is 30
        // December 1899.
        if (request.SendTime == -1.0) request.SendTime = CurrentLocalDateTime();
        sent->SendTime = DateTimeToOleDate(request.SendTime).value_or(0.0);
        for (const WeatherRequestProduct& product : request.Products) {
            std::unique_ptr<Weather_Req_SentProduct> element = CreateElement<Weather_Req_SentProduct>();
            if (!element) continue;
            std::unique_ptr<Weather_Req_Coverage> coverage = CreateElement<Weather_Req_Coverage>();
            if (!coverage) continue;
            element->Period = product.Period;
            element->TimeStep = product.TimeStep;
            element->id = product.ProductId;
            coverage->East = product.East;
            coverage->North = product.North;
            coverage->South = product.South;
            coverage->West = product.West;
            element->SetCoverage(std::move(coverage));
            for (const std::int32_t parameter : product.Parameters) {
                std::unique_ptr<Weather_Req_Object> object = CreateElement<Weather_Req_Object>();
                if (!object) continue;
                object->id = parameter;
                element->AddChild(std::move(object));
            }
            sent->AddChild(std::move(element));
        }
        // Ownership passes to the root here, so the request element must be complete before this
        // line; sent is empty after it.
        root->SetSentRequest(std::move(sent));
        text = BreakAfterTags(Written(*root));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Fields the document lacks keep their earlier values, apart from Id, which becomes empty.
// Products are appended to those the record holds, so a fresh record gives the content of the
// document alone.
bool ParseDataRequestXml(WeatherRequest& request, std::string_view text) {
    request.Loaded = false;
    if (text.empty()) return false;
    try {
        xmlBStringContext context(text);
        std::unique_ptr<Weather_Req_Main> root = GlobalWeatherxmlAcceptor.ParseRequestsDocument(context);
        if (!root || !root->SentRequest) return false;
        const Weather_Req_SentRequest& sent = *root->SentRequest;
        request.Id = sent.id.value_or("");
        if (const auto sendTime = OleDateToDateTime(sent.SendTime)) request.SendTime = *sendTime;
        if (sent.HasPercentage) request.Percentage = sent.Percentage;
        if (sent.HasRequestID) request.RequestId = sent.RequestID;
        if (sent.HasDORO_State) request.State = sent.DORO_State;
        if (sent.Error) request.Error = *sent.Error;
        if (sent.HasStartDate) {
            if (const auto value = OleDateToDateTime(sent.StartDate)) request.StartDate = *value;
        }
        if (sent.HasScheduledTime) {
            if (const auto value = OleDateToDateTime(sent.ScheduledTime)) request.ScheduledTime = *value;
        }
        for (const auto& element : sent.Products) {
            // Without a coverage there are no limits to copy, so the product is passed over and
            // the others are still read.
            if (!element->Coverage) continue;
            WeatherRequestProduct product;
            product.Period = element->Period;
            product.TimeStep = element->TimeStep;
            product.ProductId = element->id;
            product.North = element->Coverage->North;
            product.South = element->Coverage->South;
            product.West = element->Coverage->West;
            product.East = element->Coverage->East;
            for (const auto& object : element->Objects) product.Parameters.push_back(object->id);
            request.Products.push_back(std::move(product));
        }
        request.Loaded = true;
        return true;
    } catch (const std::exception&) {
        request.Loaded = false;
        return false;
    }
}

// The Id and send time the build fills in remain in the request even when the write fails, so a
// new attempt saves the same request.
bool SaveRequestFile(WeatherRequest& request, const fs::path& path) {
    std::string text;
    return BuildDataRequestXml(request, text) && WriteUnicodeTextFile(path, text);
}

bool LoadRequestFile(WeatherRequest& request, const fs::path& path) {
    // Same order as in LoadSubscriptionFile: no file changes nothing, an unreadable one only
    // clears Loaded.
    if (!FileExists(path)) return false;
    request.Loaded = false;
    std::string text;
    if (!ReadTextFile(path, text)) return false;
    return ParseDataRequestXml(request, text);
}

bool ParseWeatherFileInfoXml(WeatherFileInfo& info, std::string_view text) {
    info.Loaded = false;
    if (text.empty()) return false;
    try {
        xmlBStringContext context(text);
        std::unique_ptr<Weather_File_Info> root = GlobalWeatherxmlAcceptor.ParseFileInfoDocument(context);
        if (!root) return false;
        info.FileName = root->FileName.value_or("");
        info.Name = root->Name.value_or("");
        info.Description = root->Description.value_or("");
        info.Period = root->Period;
        info.TimeStep = root->TimeStep;
        // A date outside the range leaves the record's own value in place and does not fail the
        // parse; the same holds for StartDate.
        if (const auto value = OleDateToDateTime(root->SendTime)) info.SendTime = *value;
        if (const auto value = OleDateToDateTime(root->StartDate)) info.StartDate = *value;
        // A document without coverage is accepted and the limits already in the record stay. No
        // zero limits are widened here, unlike in the subscription.
        if (root->Coverage) {
            info.North = root->Coverage->North;
            info.South = root->Coverage->South;
            info.West = root->Coverage->West;
            info.East = root->Coverage->East;
        }
        for (const auto& object : root->Objects) {
            info.Objects.push_back(WeatherSub_Object{object->Name.value_or(""), object->Description.value_or(""),
                                                     object->Weight, object->HeaderWeight, object->id});
        }
        info.Loaded = true;
        return true;
    } catch (const std::exception&) {
        info.Loaded = false;
        return false;
    }
}

bool BuildWeatherFileInfoXml(const WeatherFileInfo& info, std::string& text) {
    try {
        std::unique_ptr<Weather_File_Info> root = CreateElement<Weather_File_Info>();
        if (!root) return false;
        root->SetProlog(std::string(kWeatherXmlDeclaration));
        root->SetFileName(info.FileName);
        root->SetName(info.Name);
        root->SetDescription(info.Description);
        root->Period = info.Period;
        root->TimeStep = info.TimeStep;
        // A date outside the range is not set, so the element keeps the value it was created with.
        // Dates are cut to whole seconds on the way out, so a reread record can differ by the
        // fraction.
        if (const auto value = DateTimeToOleDate(info.StartDate)) root->StartDate = *value;
        if (const auto value = DateTimeToOleDate(info.SendTime)) root->SendTime = *value;
        std::unique_ptr<Weather_Req_Coverage> coverage = CreateElement<Weather_Req_Coverage>();
        if (!coverage) return false;
        coverage->North = info.North;
        coverage->South = info.South;
        coverage->West = info.West;
        coverage->East = info.East;
        root->SetCoverage(std::move(coverage));
        for (const WeatherSub_Object& source : info.Objects) {
            std::unique_ptr<Weather_Sub_Object> object = CreateElement<Weather_Sub_Object>();
            if (!object) continue;
            object->SetName(source.Name);
            object->SetDescription(source.Description);
            object->HeaderWeight = source.HeaderWeight;
            object->Weight = source.Weight;
            object->id = source.Id;
            // The element is moved into the root, so its values are set before this call.
            root->AddObject(std::move(object));
        }
        text = BreakAfterTags(Written(*root));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool LoadWeatherFileInfo(WeatherFileInfo& info, const fs::path& path) {
    // Returns before Loaded is cleared, so info read earlier stays usable when the file is gone.
    if (!FileExists(path)) return false;
    info.Loaded = false;
    std::string text;
    if (!ReadTextFile(path, text)) return false;
    return ParseWeatherFileInfoXml(info, text);
}

bool SaveWeatherFileInfo(const WeatherFileInfo& info, const fs::path& path) {
    std::string text;
    return BuildWeatherFileInfoXml(info, text) && WriteUnicodeTextFile(path, text);
}
