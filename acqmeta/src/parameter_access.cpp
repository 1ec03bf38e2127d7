/*
 * Routes reads and writes of one parameter to the section primitive that fits its place. The type
 * of the place picks the overload at compile time, so the templates setParameter and getParameter
 * need no case distinction of their own. Writes go through putText, numeric reads take the whole
 * value as a string from valueText and parse it, and text reads go through copyText into the
 * caller's buffer. The image overloads share the accessor that storeComments returns.
 */
#include "parameter_access.h"

#include "acqmeta_core/caller_text.h"
#include "acqmeta_core/comment_access.h"
#include "acqmeta_core/image_comment.h"
#include "comment_file.h"
#include "value_text.h"

namespace acqmeta {

// A null name becomes an empty key, which the section grammar takes as keyless; building a
// std::string from null would be undefined. "Gain Ch" with channel 2 gives "Gain Ch2".
std::string parameterKey(const char* name, std::optional<std::int32_t> channel) {
    std::string key = name == nullptr ? "" : name;
    // Tests whether a channel is present, not its number, so channel 0 is appended too.
    if (channel)
        key += formatInt(*channel);
    return key;
}

std::int32_t putText(OnImage place, const char* section, const std::string& key,
                     const char* value) {
    return imageSet(storeComments(), place.image, section, key.c_str(), value);
}
std::int32_t putText(IntoText place, const char* section, const std::string& key,
                     const char* value) {
    return textSet(place.text, place.capacity, section, key.c_str(), value);
}
std::int32_t putText(InFile place, const char* section, const std::string& key, const char* value) {
    return fileSet(place.path, section, key.c_str(), value);
}

std::optional<std::string> valueText(OnImage place, const char* section, const std::string& key) {
    return imageValue(storeComments(), place.image, section, key.c_str());
}
std::optional<std::string> valueText(FromText place, const char* section, const std::string& key) {
    return textValue(place.text, place.textSize, section, key.c_str());
}
std::optional<std::string> valueText(InFile place, const char* section, const std::string& key) {
    return fileValue(place.path, section, key.c_str());
}

// The primitive's own result is passed on; getParameter then reports 1 only for a result above 0.
std::int32_t copyText(OnImage place, const char* section, const std::string& key, char* buffer,
                      std::uint32_t bufferSize) {
    return imageGet(storeComments(), place.image, section, key.c_str(), buffer, bufferSize);
}
std::int32_t copyText(FromText place, const char* section, const std::string& key, char* buffer,
                      std::uint32_t bufferSize) {
    return textGet(place.text, place.textSize, section, key.c_str(), buffer, bufferSize);
}
std::int32_t copyText(InFile place, const char* section, const std::string& key, char* buffer,
                      std::uint32_t bufferSize) {
    return fileGet(place.path, section, key.c_str(), buffer, bufferSize);
}

} // namespace acqmeta
