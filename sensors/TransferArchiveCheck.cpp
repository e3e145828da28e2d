/*
 * Decides from a zip's directory, without unpacking anything, whether its entry count, names and
 * declared sizes keep within the given limits. The entries are walked in order and the first
 * breach ends the check with its reason in `why`, which is left untouched on success.
 */
#include "sensors/TransferArchiveCheck.h"

#include <zip.h>

#include <memory>

#include "frame/core/LanguageTexts.h"

namespace {

bool SafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // "C:..."
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    // Looks at each part between slashes: "a/../b" is refused, "a..b" passes. For the last part
    // find returns npos, which min turns into the length, so start ends one past it and the loop
    // stops.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool CheckTransferArchive(const std::filesystem::path& archive, std::string& why, const TransferArchiveLimits& limits,
                          std::uint64_t* totalBytes) {
    int error = 0;
    // The archive is only read, so the handle is released by discarding, on every return path.
    std::unique_ptr<zip_t, decltype(&zip_discard)> zip(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error),
                                                       &zip_discard);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        // The error text belongs to `e`, so it is copied into the message before zip_error_fini
        // releases it.
        why = AlarmText(alarmtext::kArchiveNotZip, "not a readable zip archive: %1", {zip_error_strerror(&e)});
        zip_error_fini(&e);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxEntries) {
        why = AlarmText(alarmtext::kArchiveTooManyEntries, "too many entries");
        return false;
    }
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The name is taken as its stored bytes, unconverted. Name and size may be used only when
        // their valid bits are set.
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 ||
            (st.valid & ZIP_STAT_NAME) == 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
            why = AlarmText(alarmtext::kArchiveEntryUnreadable, "entry %1 cannot be read", {std::to_string(i)});
            return false;
        }
        const std::string name = st.name;
        if (!SafeEntryName(name)) {
            why = AlarmText(alarmtext::kArchiveEntryName, "entry name not allowed: %1", {name});
            return false;
        }
        if (st.size > limits.maxEntryBytes) {
            why = AlarmText(alarmtext::kArchiveEntryTooLarge, "entry too large: %1", {name});
            return false;
        }
        total += st.size;
        if (total > limits.maxTotalBytes) {
            why = AlarmText(alarmtext::kArchiveTooLarge, "entries too large in total");
            return false;
        }
    }
    // The total is handed out only on success; an archive without entries gives 0.
    if (totalBytes != nullptr) *totalBytes = total;
    return true;
}
