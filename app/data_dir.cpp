// Where the game keeps the player's files on this machine.
#include "app/data_dir.h"

#include <SDL_filesystem.h>
#include <SDL_stdinc.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace furrow {
namespace {

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string homeDir() {
    std::string home = envOrEmpty("HOME");
    if (!home.empty()) return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace

std::string defaultDataDir() {
    // SDL_GetPrefPath needs no SDL_Init; it returns null when it has no home or cannot create it.
    if (char* pref = SDL_GetPrefPath("Furrow", "furrow")) {
        std::string dir = pref;
        SDL_free(pref);
        return dir;
    }
    std::string xdg = envOrEmpty("XDG_DATA_HOME");
    if (!xdg.empty()) return xdg + "/furrow";
    std::string home = homeDir();
    if (!home.empty()) return home + "/.local/share/furrow";
    return "furrow-data";
}

}  // namespace furrow
