#pragma once
// `furrow prefs`: lists, reads, writes and clears the saved settings from the command line.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/store.h"

namespace furrow {

// Exit codes of the prefs command; scripts and tests rely on them.
namespace prefs_exit {
inline constexpr int kOk = 0;
inline constexpr int kAbsent = 1;    // get: the key is not saved
inline constexpr int kUsage = 2;     // bad arguments, or a value that is no 32-bit int or float
inline constexpr int kNotSaved = 3;  // set or reset could not reach the settings file
}  // namespace prefs_exit

// Runs `furrow prefs ARGS` where args are the words after "prefs":
//   [--data-dir DIR] list | get KEY | set KEY VALUE | reset
// Results go to out; messages, the store's log lines and usage go to err. Returns a prefs_exit
// code.
int runPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same on standard output and standard error.
int runPrefsCommand(const std::vector<std::string>& args);

// A float as list and get print it: the shortest text that reads back to the same float, always
// with a '.' or an exponent so that `prefs set` reads it back as a float ("1.0", "1e+20", "-inf").
std::string formatPrefFloat(float value);
// A key as list prints it: as it is when it is plain, else in double quotes with C escapes.
std::string formatPrefKey(std::string_view key);
// Reads VALUE of `prefs set` into entry (kind and value; the key is left alone): a float when the
// text has '.', 'e' or 'E', else an int. False, with the reason in error, for junk or out of range.
bool parsePrefValue(std::string_view text, Store::Entry& entry, std::string& error);

}  // namespace furrow
