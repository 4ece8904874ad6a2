// `furrow validate`: the data validator on the command line.
#include "app/validate_command.h"

#include <ostream>

#include "app/host.h"
#include "engine/data/validator.h"

namespace furrow {

namespace {

// Takes the stream as a parameter because requested help goes to the normal output and a usage
// mistake to the error stream.
void printUsage(std::ostream& err) {
    err << "usage: furrow validate [--assets DIR] [FILES...]\n"
           "  with no FILES: the project file, every scene it lists and every prefab under\n"
           "  DIR/prefabs/; exit 0 when clean, 1 when any problem is found\n";
}

// Only exactly 1 takes the singular, so zero reads "0 files".
std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Reads the words from left to right and returns at the first help flag or mistake, before any
// validation. A repeated --assets replaces the earlier folder.
int runValidateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string assetsDir = FURROW_ASSETS_DIR;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--assets") {
            // Tested before the index moves on: with "--assets" as the sole word, i + 1 is 1,
            // equal to the size, and args[++i] would read past the end. A following word is taken
            // as the folder even if it starts with a dash.
            if (i + 1 == args.size()) {
                err << "furrow validate: --assets needs a folder\n";
                printUsage(err);
                return validate_exit::kUsage;
            }
            assetsDir = args[++i];
        } else if (a == "--help" || a == "-h") {
            printUsage(out);
            return validate_exit::kClean;
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" also lands here, while an empty word fails the test above and is kept as
            // a file name.
            err << "furrow validate: unknown option \"" << a << "\"\n";
            printUsage(err);
            return validate_exit::kUsage;
        } else {
            files.push_back(a);
        }
    }
    // Must come before the validation, which checks against the registered types.
    registerAllTypes();
    return runValidateCommand(files, assetsDir, out, err);
}

int runValidateCommand(const std::vector<std::string>& files, const std::string& assetsDir,
                       std::ostream& out, std::ostream& /*err*/) {
    Diagnostics problems;
    std::size_t checked = 0;
    if (files.empty()) {
        ValidationReport report = validateProject(assetsDir);
        problems = std::move(report.diagnostics);
        checked = report.files.size();
    } else {
        // Problems keep the order of the files given. A file named twice is validated twice and
        // counts twice in the summary.
        for (const std::string& f : files) {
            Diagnostics found = validateFile(f, assetsDir);
            problems.insert(problems.end(), found.begin(), found.end());
        }
        checked = files.size();
    }
    for (const Diagnostic& d : problems) out << d.text() << "\n";
    out << "validate: " << plural(checked, "file", "files") << " checked, "
        << (problems.empty() ? std::string("no problems")
                             : plural(problems.size(), "problem", "problems"))
        << "\n";
    // One diagnostic of whatever sort is enough for kProblems.
    return problems.empty() ? validate_exit::kClean : validate_exit::kProblems;
}

}  // namespace furrow
