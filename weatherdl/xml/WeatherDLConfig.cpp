/*
 * Moves the download settings between a WeatherDLConfig and its XML document. Tables tie the ID of
 * each field to a member of the configuration, and one walk over the document serves both
 * directions: ParseConfigXml copies fields into members, BuildConfigXml copies members back into
 * the fields. The parsed document stays in config.Document, so fields that no table names are left
 * untouched. Building needs that document, so parsing comes first; SaveConfigFile parses the
 * existing file itself when there is none. Saved files are kept readable by their owner only.
 */
#include "weatherdl/xml/WeatherDLConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <charconv>
#include <exception>
#include <functional>
#include <initializer_list>
#include <system_error>

#include "platform/win/Trace.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherDocuments.h"
#include "weatherdl/xml/WeatherxmlAcceptor.h"

namespace fs = std::filesystem;

namespace {

// How a setting's value is taken from its field.
enum class Kind { Positive, NonNegative, Flag, Text };

// One of the three member pointers is set, and kind tells which. ApplyField and StoreField follow
// the pointer by kind without testing it, so entries are best made through Number, Flag and Text,
// which keep the two in step.
struct Setting {
    const char* id;
    Kind kind;
    std::int32_t WeatherDLConfig::*number = nullptr;
    bool WeatherDLConfig::*flag = nullptr;
    std::string WeatherDLConfig::*text = nullptr;
};

// The kind must be Positive or NonNegative; with Flag or Text the null pointer of that kind would
// be followed.
constexpr Setting Number(const char* id, Kind kind, std::int32_t WeatherDLConfig::*member) {
    return Setting{id, kind, member, nullptr, nullptr};
}
constexpr Setting Flag(const char* id, bool WeatherDLConfig::*member) {
    return Setting{id, Kind::Flag, nullptr, member, nullptr};
}
constexpr Setting Text(const char* id, std::string WeatherDLConfig::*member) {
    return Setting{id, Kind::Text, nullptr, nullptr, member};
}

using C = WeatherDLConfig;
// Each table holds for one place in the document, so a known ID in the wrong group is ignored. The
// kind sets the accepted range: a Timeout of 0 is taken, a Host of 0 is not.
constexpr Setting kRoot[] = {
    Number("ProtocolType", Kind::Positive, &C::ProtocolType), Number("Host", Kind::Positive, &C::Host),
    Number("Timeout", Kind::NonNegative, &C::Timeout), Number("AttachmentSize", Kind::NonNegative, &C::AttachmentSize)};
constexpr Setting kHttpGroup[] = {Flag("HttpAutoSendReceive", &C::HttpAutoSendReceive),
                                  Flag("EnableBreakRecovery", &C::EnableBreakRecovery),
                                  Number("HTTPProxyType", Kind::NonNegative, &C::HTTPProxyType)};
constexpr Setting kHttpProxy[] = {Text("HTTPProxyServer", &C::HTTPProxyServer),
                                  Number("HTTPProxyPort", Kind::NonNegative, &C::HTTPProxyPort),
                                  Number("HTTPProxyAuthType", Kind::Positive, &C::HTTPProxyAuthType)};
constexpr Setting kHttpProxyCredentials[] = {Text("HTTPProxyUser", &C::HTTPProxyUser),
                                             Text("HTTPProxyPassword", &C::HTTPProxyPassword)};
constexpr Setting kMail[] = {Flag("SmtpAutoSendReceive", &C::SmtpAutoSendReceive),
                             Number("POP3CheckReplyInterval", Kind::NonNegative, &C::POP3CheckReplyInterval)};
constexpr Setting kSmtp[] = {Text("ReplyToAddress", &C::ReplyToAddress), Text("SMTPServerName", &C::SMTPServerName),
                             Number("SMTPServerPort", Kind::NonNegative, &C::SMTPServerPort),
                             Text("SMTPUserName", &C::SMTPUserName), Text("SMTPPassword", &C::SMTPPassword)};
constexpr Setting kPop3[] = {Text("POP3ServerName", &C::POP3ServerName),
                             Number("POP3ServerPort", Kind::NonNegative, &C::POP3ServerPort),
                             Text("POP3UserName", &C::POP3UserName), Text("POP3Password", &C::POP3Password)};
constexpr Setting kFolder[] = {Text("SendPath", &C::SendPath), Text("ReceivePath", &C::ReceivePath),
                               Flag("FldRmAftDwnld", &C::FldRmAftDwnld)};
constexpr Setting kFile[] = {Flag("FileRmAftDwnld", &C::FileRmAftDwnld)};

// A field of the document together with the setting it carries.
using FieldVisitor = std::function<void(Weather_Cfg_Field&, const Setting&)>;

// A missing ID matches nothing.
bool Is(const xmlText& id, std::string_view name) { return id && *id == name; }

// The first setting with the ID of the field ends the search, and a field that no setting names is
// passed over. The table length comes from the array type, so a new entry needs no count changed.
template <std::size_t N>
void VisitField(Weather_Cfg_Field& field, const Setting (&settings)[N], const FieldVisitor& visit) {
    for (const Setting& setting : settings) {
        if (!Is(field.ID, setting.id)) continue;
        // A fault in one field abandons that field only.
        try {
            visit(field, setting);
        } catch (const std::exception& e) {
            platform::Trace("<VisitField> Setting " + std::string(setting.id) + " left out: " + e.what());
        }
        return;
    }
}

template <std::size_t N>
void VisitFields(const xmlList<Weather_Cfg_Field>& fields, const Setting (&settings)[N], const FieldVisitor& visit) {
    for (const auto& field : fields) VisitField(*field, settings, visit);
}

// Visits the fields that carry settings, in document order, at the places where they
// count: the root, HTTPGroup with its first sub-group HTTPProxy and that one's first
// sub-group HTTPProxyCredentials, MAIL with every SMTP and POP3 sub-group, Folder, and
// the first field of File.
void VisitSettings(Weather_Cfg_Main& document, const FieldVisitor& visit) {
    VisitFields(document.Fields, kRoot, visit);
    // Groups with the same ID are each visited. On reading, the later one therefore wins; on
    // writing, all of them get the same value.
    for (const auto& group : document.Groups) {
        try {
            if (Is(group->ID, "HTTPGroup")) {
                VisitFields(group->Fields, kHttpGroup, visit);
                Weather_Cfg_Group* proxy = group->GetGroup(0);
                if (proxy && Is(proxy->ID, "HTTPProxy")) {
                    VisitFields(proxy->Fields, kHttpProxy, visit);
                    Weather_Cfg_Group* credentials = proxy->GetGroup(0);
                    if (credentials && Is(credentials->ID, "HTTPProxyCredentials"))
                        VisitFields(credentials->Fields, kHttpProxyCredentials, visit);
                }
            } else if (Is(group->ID, "MAIL")) {
                VisitFields(group->Fields, kMail, visit);
                for (const auto& sub : group->Groups) {
                    if (Is(sub->ID, "SMTP")) VisitFields(sub->Fields, kSmtp, visit);
                    if (Is(sub->ID, "POP3")) VisitFields(sub->Fields, kPop3, visit);
                }
            } else if (Is(group->ID, "Folder")) {
                VisitFields(group->Fields, kFolder, visit);
            } else if (Is(group->ID, "File")) {
                if (Weather_Cfg_Field* first = group->GetField(0)) VisitField(*first, kFile, visit);
            }
        } catch (const std::exception& e) {
            // A fault in one group abandons that group only.
            platform::Trace(std::string("<VisitSettings> Group left out: ") + e.what());
        }
    }
}

// A signed decimal integer; any other text counts as -1.
std::int32_t NumberOf(const std::string& text) {
    // Neither number kind accepts a negative value, so -1 can stand for unreadable text.
    // std::from_chars takes no plus sign, hence the step over it: "+5" gives 5, while "+", "5x", "
    // 5" and an empty text give -1, as does 3000000000, which does not fit.
    std::int32_t value = -1;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [stop, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || stop != end || begin == end) return -1;
    return value;
}

// A value that is missing or out of range leaves the member alone, so after ParseConfigXml it
// holds its default. For Positive, "0" is passed over and "3" is taken.
void ApplyField(WeatherDLConfig& config, Weather_Cfg_Field& field, const Setting& setting) {
    if (!field.value) return;
    const std::string& value = *field.value;
    switch (setting.kind) {
        case Kind::Positive:
            if (const std::int32_t n = NumberOf(value); n > 0) config.*setting.number = n;
            break;
        case Kind::NonNegative:
            if (const std::int32_t n = NumberOf(value); n >= 0) config.*setting.number = n;
            break;
        case Kind::Flag:
            // Only the exact text "true" switches a flag on; "True" and "1" switch it off.
            config.*setting.flag = value == "true";
            break;
        case Kind::Text:
            config.*setting.text = value;
            break;
    }
}

// Visited fields are written whatever they held before. Where reading refused a value, the member
// kept its default, and that default now replaces the refused text. A setting without a field in
// the document is not added.
void StoreField(const WeatherDLConfig& config, Weather_Cfg_Field& field, const Setting& setting) {
    switch (setting.kind) {
        case Kind::Positive:
        case Kind::NonNegative:
            field.SetValue(std::to_string(config.*setting.number));
            break;
        case Kind::Flag:
            field.SetValue(std::string(config.*setting.flag ? "true" : "false"));
            break;
        case Kind::Text:
            field.SetValue(config.*setting.text);
            break;
    }
}

// The result may be null for a text that gives no document; both callers test for it.
std::unique_ptr<Weather_Cfg_Main> ParseDocument(std::string_view text) {
    xmlBStringContext context(text);
    return GlobalWeatherxmlAcceptor.ParseConfigurationDocument(context);
}

// One pass from left to right, and inserted text is not searched again, so a replacement may
// contain what it replaces: "a" to "aa" turns "aba" into "aabaa". The searched text must not be
// empty, or the loop would stand still.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
        out.append(text, start, at - start);
        out.append(to);
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

// Replaces the file with the text, readable and writable by its owner only: the file
// holds passwords. The permissions are set before any of the text is written.
bool WriteOwnerOnly(const fs::path& path, std::string_view text) {
    bool created = false;
    // An existing file is restricted first. Only ENOENT leads on to creating it; after any other
    // error nothing is written.
    if (::chmod(path.c_str(), 0600) != 0) {
        if (errno != ENOENT) {
            platform::Trace("<SaveConfigFile> cannot restrict the permissions of " + path.string());
            return false;
        }
        // O_EXCL makes this fail when a file has appeared at the path since the chmod, instead of
        // opening one with unknown permissions.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            platform::Trace("<SaveConfigFile> cannot create " + path.string());
            return false;
        }
        ::close(fd);
        created = true;
    }
    if (!WriteUnicodeTextFile(path, text)) {
        std::error_code ec;
        // A file made here is removed again when the write fails, so that no empty configuration
        // stays behind. One that existed before is not removed.
        if (created) fs::remove(path, ec);
        return false;
    }
    // The mode is set once more after the write. If that fails the result is false, although the
    // text has been written.
    return ::chmod(path.c_str(), 0600) == 0;
}

}  // namespace

void SetDefaultConfig(WeatherDLConfig& config) {
    std::unique_ptr<Weather_Cfg_Main> document = std::move(config.Document);
    config = WeatherDLConfig();
}

// A missing file leaves the configuration as it was, Loaded included. A file that exists but
// cannot be read clears Loaded and keeps the settings.
bool LoadConfigFile(WeatherDLConfig& config, const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return false;
    config.Loaded = false;
    std::string text;
    if (!ReadTextFile(path, text)) return false;
    return ParseConfigXml(config, text);
}

bool ParseConfigXml(WeatherDLConfig& config, std::string_view text) {
    if (text.empty()) return false;
    config.Loaded = false;
    config.Document.reset();
    // The defaults come before the fields are applied, so a setting that the text does not carry
    // gets its default and not the value of an earlier load.
    SetDefaultConfig(config);
    try {
        config.Document = ParseDocument(text);
        if (!config.Document) return false;
        VisitSettings(*config.Document, [&config](Weather_Cfg_Field& field, const Setting& setting) {
            ApplyField(config, field, setting);
        });
        // Set last, so Loaded is true only after the whole walk; SetConfig refuses to work without
        // it.
        config.Loaded = true;
        return true;
    } catch (const std::exception&) {
        config.Loaded = false;
        return false;
    }
}

// The members are written into the document held by config, so that document changes too. The
// caller's text is replaced only on success.
bool BuildConfigXml(WeatherDLConfig& config, std::string& text) {
    if (!config.Document) return false;
    try {
        VisitSettings(*config.Document, [&config](Weather_Cfg_Field& field, const Setting& setting) {
            StoreField(config, field, setting);
        });
        xmlBStringBuffer buffer;
        config.Document->WriteElement(buffer);
        // Values are written escaped, so these touch only the markup and the prolog.
        std::string written = RemoveLineBreakPairs(buffer.Text());
        // A field element with nothing between its tags gets the short closing form. The line
        // break pairs are removed before this, and the new breaks are added after it.
        ReplaceAll(written, "\"></field>", "\"/>");
        text = BreakAfterTags(written);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SaveConfigFile(WeatherDLConfig& config, const fs::path& path) {
    try {
        // Without a document, the file at the path lends its structure only: its values are not
        // applied to config but overwritten by those of config. Such a save therefore needs a file
        // that exists and can be parsed.
        if (!config.Document) {
            std::string existing;
            if (!ReadTextFile(path, existing)) return false;
            config.Document = ParseDocument(existing);
            if (!config.Document) return false;
        }
        std::string text;
        // The whole text is built before the file is touched, so a failed build leaves the old
        // file as it was.
        if (!BuildConfigXml(config, text)) return false;
        return WriteOwnerOnly(path, text);
    } catch (const std::exception&) {
        return false;
    }
}
