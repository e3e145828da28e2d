// MapManager: the INT 1 acronyms of the first database's object dictionary.
#include "chartdata/MapManager.h"

bool MapManager::GetAcronyms(std::vector<TMapAcronym>* list) {
    if (!ready_ || databases_.empty() || !list) return false;
    const chartengine::GeoDatabasePtr& database = databases_.front().geoDatabase;
    std::shared_ptr<chartengine::GeoDictionary> dictionary = database ? database->Dictionary() : nullptr;
    if (!dictionary) return false;
    int count = 0;
    std::vector<int> codes;
    if (FAILED(dictionary->ClassCount(&count)) || count < 0 || FAILED(dictionary->ClassCodes(count, &codes)) ||
        static_cast<int>(codes.size()) < count) {
        list->clear();
        return false;
    }
    for (int i = 0; i < count; ++i) {
        TMapAcronym record;
        record.objectClass = codes[static_cast<std::size_t>(i)];
        if (!dictionary->Acronym(record.objectClass, kAcronymBufferSize, &record.acronym) ||
            !dictionary->Description(record.objectClass, kDescriptionBufferSize, &record.description))
            break;
        list->push_back(std::move(record));
    }
    return !list->empty();
}
