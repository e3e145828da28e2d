/*
 * Parses the input text twice: a general parse yields the root, whose class code tells the kind of
 * document, then that kind's own reader fills a record from the same text. The record is what gets
 * saved, except for a subscription, which is written from the root. The result carries either
 * success or a message for the step that failed.
 */
#include "tools/weatherdoc/WeatherDocRoundTrip.h"

#include <memory>

#include "weatherdl/xml/WeatherDLConfig.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherDocuments.h"
#include "weatherdl/xml/WeatherxmlAcceptor.h"

namespace {

// The program never writes a subscription; it goes out through the binding's writer in
// the layout of the other documents (one tag per line).
bool WriteSubscription(const xmlBBase& root, const std::filesystem::path& out) {
    xmlBStringBuffer buffer;
    root.WriteElement(buffer);
    return WriteUnicodeTextFile(out, BreakAfterTags(RemoveLineBreakPairs(buffer.Text())));
}

}  // namespace

WeatherDocRoundTripResult RoundTripWeatherDocument(const std::filesystem::path& in, const std::filesystem::path& out) {
    WeatherDocRoundTripResult result;
    std::string text;
    if (!ReadTextFile(in, text)) {
        result.message = "cannot read " + in.string();
        return result;
    }
    xmlBStringContext context(text);
    const std::unique_ptr<xmlBBase> root = GlobalWeatherxmlAcceptor.ParseAnyDocument(context);
    if (!root) {
        result.message = context.ErrorMessage.empty() ? std::string("no weather document") : context.ErrorMessage;
        return result;
    }
    // Set before the record is read, so the caller has the code even when a later step fails.
    result.classCode = root->ClassCode;
    bool read = false;
    bool written = false;
    switch (root->ClassCode) {
        case 7807: {
            WeatherSub subscription;
            read = ParseSubscriptionXml(subscription, text);
            // The record here only checks that the reader accepts the text; its contents don't
            // reach the output.
            written = read && WriteSubscription(*root, out);
            break;
        }
        case 7812: {
            WeatherRequest request;
            read = ParseDataRequestXml(request, text);
            // The && keeps the writer from running on a record that was not read.
            written = read && SaveRequestFile(request, out);
            break;
        }
        case 7813: {
            WeatherSubRequest request;
            read = ParseSubscriptionRequestXml(request, text);
            written = read && SaveSubscriptionRequestFile(request, out);
            break;
        }
        case 7814: {
            WeatherFileInfo info;
            read = ParseWeatherFileInfoXml(info, text);
            written = read && SaveWeatherFileInfo(info, out);
            break;
        }
        case 7818: {
            WeatherDLConfig config;
            read = ParseConfigXml(config, text);
            written = read && SaveConfigFile(config, out);
            break;
        }
        default:
            // With another class code, read stays false, so nothing is written and the record
            // message below is given.
            break;
    }
    // Tested before written, because a failed read leaves both false and would otherwise be
    // reported as a write failure.
    if (!read) {
        result.message = "the document could not be taken into its record";
    } else if (!written) {
        result.message = "cannot write " + out.string();
    }
    result.ok = read && written;
    return result;
}
