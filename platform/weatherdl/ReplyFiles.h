#pragma once
// The e-mail transport's files.
//
// A request file is the request text behind a few header lines ("Name: value", one a
// line, then an empty line): the system identifier, client name and version, the
// engine's id for the request and the largest attachment the client takes (kilobytes).
//
// A reply is a zip archive holding "report.xml" (the final report on the request) and
// the delivered files, cut into pieces of at most the attachment size. Each piece
// travels as one reply file "*.jwp", itself a zip archive of three entries:
// "reply.ini" ([Reply] RequestId, Part 1..Parts, Parts), "report.xml" (the final report
// again, so that every file tells how far the request has come) and "part.bin" (the
// piece). The pieces may be loaded in any order; the reply is joined when all are in.
//
// Every entry name is checked before anything is extracted: a name that is not a plain
// file name ("/", "\", "..", control characters) refuses the whole file.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/ResultCodes.h"

namespace weatherdl {

struct MailRequestHeader {
    std::string systemId, clientName, clientVersion;
    std::string requestId;    // the engine's id; replies name it
    int attachmentKb = 1000;  // largest reply file the client takes
};

std::string FormatMailRequest(const MailRequestHeader& header, const std::string& text);
// False when the header lines are missing or incomplete.
bool ParseMailRequest(const std::string& file, MailRequestHeader& header, std::string& text);

// One delivered file: its name and bytes.
using DeliveredFile = std::pair<std::string, std::string>;

// Writes the reply files "<stem>_<k>of<N>.jwp" into `folder`; their paths in `written`.
bool WriteReplyFiles(const std::filesystem::path& folder, const std::string& stem, const std::string& requestId,
                     const std::string& report, const std::vector<DeliveredFile>& files, int attachmentKb,
                     std::vector<std::filesystem::path>* written, std::string* error);

struct ReplyPart {
    int part = 0, parts = 0;
    std::string report;  // the final report carried by every reply file
};

// Takes one reply file of request `requestId` into `pieces` (made when missing) as
// "part-<k>.bin". E_INVALIDARG: not a reply file, or one of another request or with a
// count that differs from the pieces already in; WDL_E_BAD_NAME: an entry name we do
// not write.
HRESULT TakeReplyPart(const std::filesystem::path& file, const std::filesystem::path& pieces,
                      const std::string& requestId, ReplyPart& out);
// The number of pieces in `pieces` and the count they declare (0 when none).
int CountReplyPieces(const std::filesystem::path& pieces, int* parts);
// Joins the pieces and extracts the delivered files into `staging` (made afresh); the
// final report in `report`. WDL_E_BAD_NAME for an entry name we do not write,
// WDL_E_TOO_LARGE over the size limit, E_FAIL for a reply that cannot be read.
HRESULT JoinReply(const std::filesystem::path& pieces, int parts, const std::filesystem::path& staging,
                  std::string& report);
// The report with its state and percentage replaced (the attributes Percentage and
// DORO_State or State).
std::string WithProgress(const std::string& report, int state, int percent);

}  // namespace weatherdl
