/*
 * Packs files into zip archives, lists their entries and extracts single entries through libzip.
 * PackFiles and ExtractEntry both write to a temporary file beside the destination and rename it
 * as the last step, so the destination changes in one step or not at all. Entry names must pass
 * IsSafeEntryName before packing and before extraction. Extraction also checks the resolved target
 * path and holds the bytes it reads to the declared size. Calls share no state in memory, only the
 * files they work on.
 */
#include "platform/zip/ZipBackend.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace zipbackend {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The text belongs to the zip_error_t, so it is copied into a string before zip_error_fini
// releases it.
std::string OpenErrorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

using ArchivePtr = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// Returns null with the error set when the archive cannot be opened. The zip_discard deleter
// closes the archive without writing, which suits a read-only handle and covers every early return
// of the callers.
ArchivePtr OpenForReading(const std::filesystem::path& archive, std::string* error) {
    int code = 0;
    ArchivePtr za(zip_open(archive.c_str(), ZIP_RDONLY, &code), &zip_discard);
    if (!za) SetError(error, archive.string() + ": " + OpenErrorText(code));
    return za;
}

// A name beside `target` in its folder, unique to this process.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    // Staying in the same folder keeps the later rename within one file system, where it replaces
    // the target in one step. With process id 4711, "/a/b.zip" gives "/a/b.zip.part-4711".
    return target.parent_path() / (target.filename().string() + ".part-" + std::to_string(::getpid()));
}

// Entries are read in pieces of 65536 bytes, so memory use does not grow with the size of the
// entry.
constexpr std::size_t kExtractBufferBytes = 64 * 1024;

// Compares whole path components rather than characters: "/a/bc" is not inside "/a/b", although
// the text starts the same. Both paths must already be resolved, since ".." and links are not
// interpreted here.
bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // trailing separator of the folder
        if (p == path.end() || *f != *p) return false;
    }
    return true;
}

}  // namespace

bool IsSafeEntryName(const std::string& entryName) {
    if (entryName.empty() || entryName.front() == '/' || entryName.front() == '\\') return false;
    // Refuses drive forms such as "C:x" by the colon in second place, whatever the first character
    // is.
    if (entryName.size() >= 2 && entryName[1] == ':') return false;
    // The unsigned type matters: as signed char, UTF-8 bytes from 0x80 up would be negative and
    // fall under the test for control characters.
    for (unsigned char c : entryName) {
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    }
    std::size_t start = 0;
    // The comparison includes the size itself so that a trailing slash is caught. For "a/" the
    // second round starts at 2, finds an empty part and refuses the name; for "a/b" the start
    // moves from 0 to 2 to 4 and the loop ends.
    while (start <= entryName.size()) {
        const std::size_t end = std::min(entryName.find('/', start), entryName.size());
        const std::string part = entryName.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool PackFile(const std::filesystem::path& archive, const std::filesystem::path& file, const std::string& entryName,
              std::string* error) {
    return PackFiles(archive, {{file, entryName}}, error);
}

// Checks all names and files first, so a bad entry is refused before anything is created on disk.
// Two entries with the same name make zip_file_add fail, and with it the whole call.
bool PackFiles(const std::filesystem::path& archive,
               const std::vector<std::pair<std::filesystem::path, std::string>>& entries, std::string* error) {
    std::error_code ec;
    for (const auto& [file, entryName] : entries) {
        if (!IsSafeEntryName(entryName)) {
            SetError(error, "entry name not allowed: " + entryName);
            return false;
        }
        if (!std::filesystem::is_regular_file(file, ec)) {
            SetError(error, file.string() + ": not a readable file");
            return false;
        }
    }
    const std::filesystem::path temporary = TemporaryBeside(archive);
    // Clears a leftover of the same name. The result is ignored, since usually there is nothing to
    // remove.
    std::filesystem::remove(temporary, ec);
    int code = 0;
    zip_t* za = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        SetError(error, temporary.string() + ": " + OpenErrorText(code));
        return false;
    }
    for (const auto& [file, entryName] : entries) {
        // Start 0 and length 0 stand for the whole file. The source only refers to the file; its
        // contents are read during zip_close, so the file must stay in place until then.
        zip_source_t* source = zip_source_file(za, file.c_str(), 0, 0);
        if (!source || zip_file_add(za, entryName.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            SetError(error, std::string("cannot add ") + file.string() + ": " + zip_strerror(za));
            // The archive owns a source only once zip_file_add has succeeded; after a failure it
            // is still ours to free.
            if (source) zip_source_free(source);
            zip_discard(za);
            return false;
        }
    }
    // Compression and writing happen here, so read errors and a full disk show up at this point. A
    // failed zip_close leaves the handle open, hence the zip_discard.
    if (zip_close(za) != 0) {
        SetError(error, archive.string() + ": " + zip_strerror(za));
        zip_discard(za);
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, archive, ec);
    if (ec) {
        SetError(error, archive.string() + ": " + ec.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

bool ExtractEntry(const std::filesystem::path& archive, const std::string& entryName,
                  const std::filesystem::path& targetFolder, std::uint64_t maxBytes, std::string* error,
                  bool* overLimit) {
    // Cleared first, so that every failure other than the size limit reads as false.
    if (overLimit) *overLimit = false;
    if (!IsSafeEntryName(entryName)) {
        SetError(error, "entry name not allowed: " + entryName);
        return false;
    }
    ArchivePtr za = OpenForReading(archive, error);
    if (!za) return false;
    // Raw matching compares the stored bytes without conversion, the same form in which
    // ListEntries returns names.
    const zip_int64_t index = zip_name_locate(za.get(), entryName.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) {
        SetError(error, "no entry " + entryName + " in " + archive.string());
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
        SetError(error, entryName + ": size unknown");
        return false;
    }
    // The declared size is only a claim: the bytes really read are held to it below.
    const std::uint64_t declared = st.size;
    if (declared > maxBytes) {
        SetError(error, entryName + ": " + std::to_string(declared) + " bytes, above the limit of " +
                            std::to_string(maxBytes) + " bytes");
        if (overLimit) *overLimit = true;
        return false;
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za.get(), static_cast<zip_uint64_t>(index), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
        // For Unix entries the upper 16 bits hold the file mode: 0xA1FF0000 gives 0xA1FF, octal
        // 120777, which is a symbolic link. Entries from other systems carry no such mode and skip
        // this test.
        const mode_t mode = static_cast<mode_t>(attributes >> 16);
        if (S_ISLNK(mode) || S_ISDIR(mode)) {
            SetError(error, "entry is not a plain file: " + entryName);
            return false;
        }
    }

    std::error_code ec;
    std::filesystem::create_directories(targetFolder, ec);
    // The folder is resolved first, so that a link in its own path does not make the comparison
    // with the resolved target fail.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(std::filesystem::absolute(targetFolder), ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        SetError(error, targetFolder.string() + ": not a folder");
        return false;
    }
    const std::filesystem::path target = folder / entryName;
    std::filesystem::create_directories(target.parent_path(), ec);
    // A link already in the folder could still lead the write elsewhere.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
    // The resolved path shows where links in the subfolders lead. A target that is itself a link
    // is refused even if it points back into the folder.
    if (ec || !IsInside(folder, resolved) || std::filesystem::is_symlink(target, ec)) {
        SetError(error, "entry would be written outside " + folder.string() + ": " + entryName);
        return false;
    }

    zip_file_t* entry = zip_fopen_index(za.get(), static_cast<zip_uint64_t>(index), 0);
    if (!entry) {
        SetError(error, entryName + ": " + zip_strerror(za.get()));
        return false;
    }
    const std::filesystem::path temporary = TemporaryBeside(resolved);
    bool ok = true;
    {
        // The inner scope closes the stream before the file is renamed or removed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            SetError(error, temporary.string() + ": cannot be created");
            ok = false;
        }
        std::vector<char> buffer(kExtractBufferBytes);
        std::uint64_t total = 0;
        while (ok) {
            const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
            if (n < 0) {
                SetError(error, entryName + ": " + zip_file_strerror(entry));
                ok = false;
            } else if (n == 0) {
                if (total != declared) {
                    SetError(error, entryName + ": " + std::to_string(total) + " bytes instead of the " +
                                        std::to_string(declared) + " declared");
                    ok = false;
                }
                break;
            } else if (total + static_cast<std::uint64_t>(n) > declared) {
                SetError(error, entryName + ": holds more than its declared " + std::to_string(declared) + " bytes");
                ok = false;
            } else if (!out.write(buffer.data(), n)) {
                SetError(error, temporary.string() + ": write failed");
                ok = false;
            } else {
                total += static_cast<std::uint64_t>(n);
            }
        }
        if (ok) {
            // Forces buffered data out, so that a late write error is noticed before the rename.
            out.flush();
            if (!out) {
                SetError(error, temporary.string() + ": write failed");
                ok = false;
            }
        }
    }
    zip_fclose(entry);
    if (ok) {
        std::filesystem::rename(temporary, resolved, ec);
        if (ec) {
            SetError(error, resolved.string() + ": " + ec.message());
            ok = false;
        }
    }
    // Reached by every failure after the entry was opened, including a failed rename.
    if (!ok) std::filesystem::remove(temporary, ec);
    return ok;
}

// An empty list means either a failure or an archive without entries; only the error text tells
// them apart.
std::vector<std::string> ListEntries(const std::filesystem::path& archive, std::string* error) {
    std::vector<std::string> names;
    ArchivePtr za = OpenForReading(archive, error);
    if (!za) return names;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // An unreadable name becomes an empty string rather than being left out, so positions in
        // the list stay equal to the archive's entry indexes.
        names.emplace_back(name ? name : "");
    }
    return names;
}

}  // namespace zipbackend
