#include "sensors/TransferArchiveCheck.h"

#include <zip.h>

#include <memory>

namespace {

bool SafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // "C:..."
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool CheckTransferArchive(const std::filesystem::path& archive, std::string& why, const TransferArchiveLimits& limits) {
    int error = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> zip(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error),
                                                       &zip_discard);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        why = std::string("not a readable zip archive: ") + zip_error_strerror(&e);
        zip_error_fini(&e);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxEntries) {
        why = "too many entries";
        return false;
    }
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 ||
            (st.valid & ZIP_STAT_NAME) == 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
            why = "entry " + std::to_string(i) + " cannot be read";
            return false;
        }
        const std::string name = st.name;
        if (!SafeEntryName(name)) {
            why = "entry name not allowed: " + name;
            return false;
        }
        if (st.size > limits.maxEntryBytes) {
            why = "entry too large: " + name;
            return false;
        }
        total += st.size;
        if (total > limits.maxTotalBytes) {
            why = "entries too large in total";
            return false;
        }
    }
    return true;
}
