#pragma once
// Reading and writing the weather documents as records: the subscription (read only),
// the subscription request, the data request and the forecast file description. Texts
// are UTF-8 documents; files are UTF-16LE with a byte-order mark (WeatherDocumentFiles.h).
// None of them shows a message or throws; the callers report failures. GUI thread.
#include <filesystem>
#include <string>
#include <string_view>

#include "weatherdl/xml/WeatherRecords.h"

// The XML declaration that heads every document the system writes.
inline constexpr std::string_view kWeatherXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>";
// The namespace name of the XML Schema instance attributes.
inline constexpr std::string_view kXmlSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

// Puts a carriage return and a line feed after every '>'. Attribute values are written
// escaped, so the breaks fall only after tags.
std::string BreakAfterTags(std::string_view text);
// Removes every carriage return and line feed pair, also those that only meet once an
// inner pair is gone, so that laying out a laid-out text again changes nothing.
std::string RemoveLineBreakPairs(std::string_view text);

// Subscription (Saved_Weather_Download_Subscription)

// Reads the subscription document into `subscription`. A missing file gives false and
// changes nothing; otherwise Loaded is cleared first and set only after a complete read.
// Products whose Valid date cannot be converted are left out; bounds that are both 0
// become 80/-80 and 180/-180; the parameters 16 and 17 are dropped.
bool LoadSubscriptionFile(WeatherSub& subscription, const std::filesystem::path& path);
// The same from a document text (empty subscription and false when it is no document).
bool ParseSubscriptionXml(WeatherSub& subscription, std::string_view text);

// Subscription request (Subscription, SubscriptionRequest.xsd)

// Two lines: the declaration and a line feed, then the empty Subscription element with
// DORO_State and Percentage when 0 or more and Error when not empty.
bool BuildSubscriptionRequestXml(const WeatherSubRequest& request, std::string& text);
// Takes each attribute present; Loaded false first, true when the text was a document.
bool ParseSubscriptionRequestXml(WeatherSubRequest& request, std::string_view text);
bool SaveSubscriptionRequestFile(const WeatherSubRequest& request, const std::filesystem::path& path);
// False and the record untouched when there is no file.
bool LoadSubscriptionRequestFile(WeatherSubRequest& request, const std::filesystem::path& path);

// Data request (DORO_Requests, Request.xsd)

// One tag per line. An empty Id is first replaced by a new GUID and a SendTime of -1.0 by
// the current time, both stored back into the record, so a request keeps them.
bool BuildDataRequestXml(WeatherRequest& request, std::string& text);
// Takes each attribute present and appends the products (those already held stay).
bool ParseDataRequestXml(WeatherRequest& request, std::string_view text);
bool SaveRequestFile(WeatherRequest& request, const std::filesystem::path& path);
bool LoadRequestFile(WeatherRequest& request, const std::filesystem::path& path);

// Forecast file description (Weather_File_Info, .winfo)

// Appends the document's parameters to those already held; Loaded set on success.
bool ParseWeatherFileInfoXml(WeatherFileInfo& info, std::string_view text);
bool BuildWeatherFileInfoXml(const WeatherFileInfo& info, std::string& text);
bool LoadWeatherFileInfo(WeatherFileInfo& info, const std::filesystem::path& path);
bool SaveWeatherFileInfo(const WeatherFileInfo& info, const std::filesystem::path& path);
