#pragma once
// The yard prefab files and plans.json: writing them, and reading them back into the model with
// errors that name the file, the JSON location and what was wrong.
#include <optional>
#include <string>
#include <vector>

#include "tools/jam/yard_model.h"
#include "tools/jam/yard_solver.h"

namespace furrow::jam {

inline constexpr const char* kYardFormat = "furrow-prefab/1";
inline constexpr const char* kPlansFormat = "furrow-jam-plans/1";
inline constexpr const char* kYardsFolder = "prefabs/jam/yards";  // under the assets folder
inline constexpr const char* kPlansFile = "jam/plans.json";       // under the assets folder

struct FileError {
    std::string code;     // a jam_errc code
    std::string file;     // as given to the reader
    std::string pointer;  // JSON pointer into the file; "" = the file as a whole
    std::string message;
    // `yard_03.json: /root/children/2/position: ... [jam.off-grid]`
    std::string text() const;
};

struct PlannedSwipe {
    std::string vehicle;  // the child name in the yard file
    ScreenDir dir = ScreenDir::Up;
};

struct LevelPlan {
    int level = 1;
    std::vector<PlannedSwipe> swipes;
    int minimalSwipes = 0;
    int depth = 0;
    int vehicles = 0;
};

std::string yardFileName(int level);    // "yard_07.json"
std::string yardObjectName(int level);  // "Yard07"
// "prefabs/jam/tractor.json" and the other piece prefabs, and back.
const char* piecePrefab(PieceKind kind);
std::optional<PieceKind> pieceFromPrefab(const std::string& prefab);

// A cell centre or footprint centre in world units: x = (c - 2.5) * 2, z = (r - 3.5) * 2.
double worldX(double column);
double worldZ(double row);

// The yard as a prefab file: vehicles (with their PlayerControl fields) then obstacles.
std::string yardText(const Yard& yard, int level);
// The record of one level, its swipes named and turned into screen directions.
LevelPlan levelPlan(int level, const Yard& yard, const ExitPlan& plan, int minimalSwipes);
std::string plansText(const std::vector<LevelPlan>& plans);
// The yard drawn in text, top row first: vehicles as letters a, b, ... (capital at the nose),
// obstacles as #, free cells as '.'.
std::string yardPicture(const Yard& yard);

struct YardRead {
    std::optional<Yard> yard;  // set when the file had no errors
    std::vector<FileError> errors;
};
YardRead parseYard(const std::string& text, const std::string& file);
YardRead readYardFile(const std::string& path);

struct PlansRead {
    std::vector<LevelPlan> levels;  // every well-formed entry, in file order
    std::vector<FileError> errors;
};
PlansRead parsePlans(const std::string& text, const std::string& file);
PlansRead readPlansFile(const std::string& path);

}  // namespace furrow::jam
