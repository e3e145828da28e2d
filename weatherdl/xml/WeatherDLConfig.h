#pragma once
// The communication settings of the weather download engine and the operations that read
// them from and write them into their Saved_Configuration document
// (DORO\configuration.xml of the weather folder). The system keeps the document it parsed
// last and writes only the values of the fields it knows; everything else travels
// unchanged. The download manager owns one record and calls these operations. GUI thread.
//
// Passwords are held as the document carries them and never appear in traces or error
// texts; the stored file is readable by its owner only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "weatherdl/xml/WeatherXml.h"

struct WeatherDLConfig {
    std::int32_t ProtocolType = 1;       // 1 Internet, 5 E-Mail
    std::int32_t Host = 1;               // 1 Europe, 2 Americas, 3 Asia
    std::int32_t Timeout = 30;           // seconds
    std::int32_t AttachmentSize = 1000;  // kilobytes
    bool HttpAutoSendReceive = true;
    bool EnableBreakRecovery = true;
    std::int32_t HTTPProxyType = 0;  // 0 Auto, 1 Direct, 3 Manual
    std::string HTTPProxyServer;
    std::int32_t HTTPProxyPort = 3128;
    std::int32_t HTTPProxyAuthType = 2;  // 1 user and password, 2 none
    std::string HTTPProxyUser;
    std::string HTTPProxyPassword;
    bool SmtpAutoSendReceive = true;
    std::int32_t POP3CheckReplyInterval = 5;
    std::string ReplyToAddress;
    std::string SMTPServerName;
    std::int32_t SMTPServerPort = 25;
    std::string SMTPUserName;
    std::string SMTPPassword;
    std::string POP3ServerName;
    std::int32_t POP3ServerPort = 110;
    std::string POP3UserName;
    std::string POP3Password;
    std::string SendPath;
    std::string ReceivePath;
    bool FldRmAftDwnld = true;
    bool FileRmAftDwnld = true;
    bool Loaded = false;                         // a document was parsed and applied
    std::unique_ptr<Weather_Cfg_Main> Document;  // the parsed document, or none
};

// Every setting to its default, Loaded false. The document is released without being
// looked at (a parse deletes the one held first).
void SetDefaultConfig(WeatherDLConfig& config);
// False, with nothing changed, when there is no file; else the result of ParseConfigXml.
bool LoadConfigFile(WeatherDLConfig& config, const std::filesystem::path& path);
// An empty text gives false with nothing changed. Otherwise the settings start from their
// defaults, the document is parsed and kept, and the known fields are applied.
bool ParseConfigXml(WeatherDLConfig& config, std::string_view text);
// Writes the settings into the held document and gives its text, one tag per line, items-
// less fields as empty elements. False when no document is held.
bool BuildConfigXml(WeatherDLConfig& config, std::string& text);
// Writes the settings into the file (mode 0600); without a held document the file's own
// document is read first. False when nothing could be written.
bool SaveConfigFile(WeatherDLConfig& config, const std::filesystem::path& path);
