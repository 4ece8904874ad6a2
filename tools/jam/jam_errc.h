#pragma once
// Stable codes of the jam yard tools' errors: tests assert these, not the wording.

namespace furrow::jam::jam_errc {
inline constexpr const char* kUnreadable = "jam.unreadable";           // the file cannot be read
inline constexpr const char* kParse = "jam.parse";                     // not JSON
inline constexpr const char* kBadFormat = "jam.bad-format";            // wrong "format" string
inline constexpr const char* kMissingField = "jam.missing-field";      // a required key is absent
inline constexpr const char* kBadKind = "jam.bad-kind";                // value of the wrong kind
inline constexpr const char* kUnknownPrefab = "jam.unknown-prefab";    // not one of the jam pieces
inline constexpr const char* kOffGrid = "jam.off-grid";                // not on the yard's cells
inline constexpr const char* kBadRotation = "jam.bad-rotation";        // not a quarter turn about Y
inline constexpr const char* kFieldsMismatch = "jam.fields-mismatch";  // PlayerControl vs rotation
inline constexpr const char* kOverlap = "jam.overlap";                 // two pieces on one cell
inline constexpr const char* kDuplicateName = "jam.duplicate-name";    // two children, one name
inline constexpr const char* kTooManyVehicles = "jam.too-many-vehicles";
inline constexpr const char* kUnsolvable = "jam.unsolvable";           // no swipes clear the yard
inline constexpr const char* kMissingLevel = "jam.missing-level";      // no plan for a yard
inline constexpr const char* kUnknownVehicle = "jam.unknown-vehicle";  // plan names no vehicle
inline constexpr const char* kBadDir = "jam.bad-dir";                  // across the axis, or gone
inline constexpr const char* kSwipeStays = "jam.swipe-stays";    // swipe leaves it in the yard
inline constexpr const char* kNotCleared = "jam.not-cleared";    // vehicles left at the end
inline constexpr const char* kNotMinimal = "jam.not-minimal";    // longer than the minimum
inline constexpr const char* kWrongRecord = "jam.wrong-record";  // counts disagree with yard
inline constexpr const char* kWriteFailed = "jam.write-failed";  // an output file not written
}  // namespace furrow::jam::jam_errc
