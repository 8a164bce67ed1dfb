#include "launcher/Association.h"

#include <windows.h>

#include <shellapi.h>

namespace docrun {

std::optional<std::string> FindAssociatedApplication(const std::string &document)
{
    // The shell writes up to MAX_PATH characters; longer answers are refused later.
    char result[MAX_PATH + 1] = {};
    const HINSTANCE status = FindExecutableA(document.c_str(), "", result);
    // Values up to 32 are error codes; the buffer then holds nothing to rely on.
    if (reinterpret_cast<INT_PTR>(status) <= 32 || result[0] == '\0')
        return std::nullopt;
    result[MAX_PATH] = '\0';
    // The file system's own short (8.3) names, where it keeps them: the names the command
    // interpreter will find. The shortening that follows only guesses them ("Progra~1"), which
    // misses wherever the system numbered or hashed them differently.
    char shortName[MAX_PATH + 1] = {};
    const DWORD length = GetShortPathNameA(result, shortName, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        return std::string(shortName, length);
    return std::string(result);
}

} // namespace docrun
