// `furrow prefs`: lists, reads, writes and clears the saved settings from the command line.
#include "app/prefs_command.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <ostream>

#include "app/data_dir.h"
#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"

namespace furrow {
namespace {

// Runs a single prefs command against the saved settings. The words are split into a Request and
// checked completely, the value of a set included, before the store is opened, so a usage mistake
// ends without touching the settings file. After that one run function works on the open
// SqliteStore, prints results to out and problems to err, and returns the exit code. Set and reset
// report success only once the store holds no unsaved changes.
constexpr const char* kUsageText =
    "usage: furrow prefs [--data-dir DIR] COMMAND\n"
    "  list            print every saved key, one per line: KEY KIND VALUE (KIND: int or float)\n"
    "  get KEY         print the value saved under KEY (exit 1 when there is none)\n"
    "  set KEY VALUE   save VALUE under KEY: a float when VALUE has '.' or an exponent,\n"
    "                  else a 32-bit integer\n"
    "  reset           delete every saved key (rows the game cannot read are kept)\n"
    "DIR is the folder holding prefs.db; by default the game's per-user data folder.\n";

// Shows the store's log lines (a moved-aside file, a failing disk) to the person at the terminal.
class LogToStream {
public:
    // The sink keeps a reference to err, so the stream must outlive this object.
    explicit LogToStream(std::ostream& err)
        : id_(log().addSink([&err](std::string_view line) { err << line << '\n'; })) {}
    ~LogToStream() { log().removeSink(id_); }
    // A copy would hold the same id and remove the sink a second time.
    LogToStream(const LogToStream&) = delete;
    LogToStream& operator=(const LogToStream&) = delete;

private:
    int id_;
};

struct Request {
    std::string dataDir;
    std::string command;
    std::vector<std::string> operands;
};

int usageError(std::ostream& err, const std::string& problem) {
    err << "prefs: " << problem << "\n" << kUsageText;
    return prefs_exit::kUsage;
}

// Splits the options off the front; the first word that is not an option is the command.
bool parseRequest(const std::vector<std::string>& args, Request& req, std::string& problem) {
    std::size_t i = 0;
    // Options count only in front of the command. Later words are operands even when they start
    // with dashes, so a key named --x can be read with get --x.
    for (; i < args.size() && args[i].starts_with("--"); ++i) {
        const std::string& arg = args[i];
        if (arg == "--data-dir" && i + 1 < args.size()) {
            req.dataDir = args[++i];
        } else if (arg.starts_with("--data-dir=")) {
            req.dataDir = arg.substr(std::string_view("--data-dir=").size());
        } else if (arg == "--data-dir") {
            problem = "--data-dir needs a folder";
            return false;
        } else {
            problem = "unknown option " + arg;
            return false;
        }
        // Catches --data-dir= and an empty next word; an empty folder would otherwise be taken by
        // runPrefsCommand as no option given and open the default folder.
        if (req.dataDir.empty()) {
            problem = "--data-dir needs a folder";
            return false;
        }
    }
    if (i == args.size()) {
        problem = "missing command";
        return false;
    }
    req.command = args[i];
    req.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    return true;
}

// List and reset take none. Unknown commands also give 0, but runPrefsCommand turns them away
// before asking.
std::size_t operandCount(const std::string& command) {
    if (command == "get") return 1;
    if (command == "set") return 2;
    return 0;
}

bool isKnownCommand(const std::string& command) {
    return command == "list" || command == "get" || command == "set" || command == "reset";
}

std::string formatValue(const Store::Entry& e) {
    return e.kind == Store::Kind::Int ? std::to_string(e.intValue) : formatPrefFloat(e.floatValue);
}

std::string formatLine(const Store::Entry& e) {
    return formatPrefKey(e.key) + (e.kind == Store::Kind::Int ? " int " : " float ") +
           formatValue(e);
}

int notSaved(std::ostream& err, const SqliteStore& store) {
    err << "prefs: the change was not saved to " << store.path() << "\n";
    return prefs_exit::kNotSaved;
}

int runList(const SqliteStore& store, std::ostream& out) {
    for (const Store::Entry& e : store.entries()) out << formatLine(e) << '\n';
    return prefs_exit::kOk;
}

// Searches the entries instead of asking for the value by type, so the saved kind picks the format
// and a missing key can be told from a saved 0.
int runGet(const SqliteStore& store, const std::string& key, std::ostream& out, std::ostream& err) {
    for (const Store::Entry& e : store.entries()) {
        if (e.key != key) continue;
        out << formatValue(e) << '\n';
        return prefs_exit::kOk;
    }
    err << "prefs: no saved key " << formatPrefKey(key) << " in " << store.path() << "\n";
    return prefs_exit::kAbsent;
}

// Whether the change reached the file: a write that failed gets the store's last try at close,
// which also names in the log what it could not save.
bool saved(SqliteStore& store) {
    if (store.hasUnsavedChanges()) store.close();
    // Asked again because the close may have written what was left. If the first write failed the
    // store is closed by now, so callers use only its path afterwards.
    return !store.hasUnsavedChanges();
}

int runSet(SqliteStore& store, Store::Entry entry, std::ostream& out, std::ostream& err) {
    if (entry.kind == Store::Kind::Int) store.setInt(entry.key, entry.intValue);
    if (entry.kind == Store::Kind::Float) store.setFloat(entry.key, entry.floatValue);
    if (!saved(store)) return notSaved(err, store);
    // Prints what was parsed, not what was typed: set volume 1e0 answers volume float 1.0.
    out << formatLine(entry) << '\n';
    return prefs_exit::kOk;
}

int runReset(SqliteStore& store, std::ostream& out, std::ostream& err) {
    std::size_t count = store.entries().size();
    std::size_t kept = store.unreadableRows();
    store.deleteAll();
    if (!saved(store)) return notSaved(err, store);
    out << "removed " << count << (count == 1 ? " key" : " keys");
    // Rows the store cannot read are the player's too (a newer game may read them): left alone.
    if (kept > 0)
        out << "; kept " << kept << (kept == 1 ? " unreadable row" : " unreadable rows")
            << " (listed above)";
    out << '\n';
    return prefs_exit::kOk;
}

}  // namespace

std::string formatPrefFloat(float value) {
    char buf[64];
    // to_chars ignores the locale, so the point is a '.' everywhere; 3 comes out as "3" and
    // becomes "3.0" below, while 0.5 stays as it is.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, ec == std::errc{} ? end : buf);
    // "inf" and "nan" carry an 'n'; every other form needs a '.' or an exponent to read as a float.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

std::string formatPrefKey(std::string_view key) {
    // Blanks make a key unplain, so a key with a space stays one quoted word in a list line.
    // Taking the byte as unsigned keeps those of 0x80 and up, such as UTF-8 letters, plain.
    auto plain = [](unsigned char c) { return c > 0x20 && c != 0x7f && c != '"' && c != '\\'; };
    bool allPlain = !key.empty();
    for (unsigned char c : key) allPlain = allPlain && plain(c);
    if (allPlain) return std::string(key);
    std::string text = "\"";
    for (unsigned char c : key) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            text += buf;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text + "\"";
}

bool parsePrefValue(std::string_view text, Store::Entry& entry, std::string& error) {
    std::string_view digits = text;
    // from_chars reads no leading '+', but a person may type one.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+') {
        // Reached only if no second sign follows: dropping the '+' of "+-5" would let it through
        // as -5.
        digits.remove_prefix(1);
    }
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    // Only the spelling picks the kind: "2" is an int, "2.0" and "2e0" are floats. The kind is
    // stored even when the parse then fails, so entry is of use only after true.
    bool isFloat = text.find_first_of(".eE") != std::string_view::npos;
    std::from_chars_result result{};
    if (isFloat) {
        result = std::from_chars(first, last, entry.floatValue, std::chars_format::general);
        entry.kind = Store::Kind::Float;
    } else {
        result = std::from_chars(first, last, entry.intValue, 10);
        entry.kind = Store::Kind::Int;
    }
    std::string shown = "\"" + std::string(text) + "\"";
    if (result.ec == std::errc::result_out_of_range) {
        error = shown + (isFloat ? " is out of range for a 32-bit float"
                                 : " is out of range for a 32-bit integer (-2147483648 to "
                                   "2147483647)");
        return false;
    }
    // from_chars stops at the first character it cannot use, so the end must match too: "12abc"
    // reads 12 and leaves "abc".
    if (digits.empty() || result.ec != std::errc{} || result.ptr != last) {
        error = shown + (isFloat ? " is not a number" : " is not an integer") +
                " (write an integer like 12 or a float like 0.5 or 1e-3)";
        return false;
    }
    return true;
}

int runPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help counts only as the first word, and goes to out with exit code 0, while a mistake prints
    // the same usage to err.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        out << kUsageText;
        return prefs_exit::kOk;
    }
    Request req;
    std::string problem;
    if (!parseRequest(args, req, problem)) return usageError(err, problem);
    if (!isKnownCommand(req.command)) return usageError(err, "unknown command " + req.command);
    if (req.operands.size() != operandCount(req.command)) {
        return usageError(err, "wrong number of arguments for " + req.command);
    }
    Store::Entry entry;
    if (req.command == "set") {
        entry.key = req.operands[0];
        if (!parsePrefValue(req.operands[1], entry, problem)) {
            err << "prefs: cannot set " << formatPrefKey(entry.key) << ": " << problem << "\n";
            return prefs_exit::kUsage;
        }
    }
    if (req.dataDir.empty()) req.dataDir = defaultDataDir();

    // Declared before the store so that lines logged while it opens are shown, and, as locals go
    // in reverse order, still in place when the store is destroyed.
    LogToStream showLog(err);
    SqliteStore store(req.dataDir);
    if (req.command == "list") return runList(store, out);
    if (req.command == "get") return runGet(store, req.operands[0], out, err);
    if (req.command == "set") return runSet(store, entry, out, err);
    // Only reset is left here, since isKnownCommand let in just the four names.
    return runReset(store, out, err);
}

int runPrefsCommand(const std::vector<std::string>& args) {
    return runPrefsCommand(args, std::cout, std::cerr);
}

}  // namespace furrow
