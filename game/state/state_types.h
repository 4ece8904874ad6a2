#pragma once
// Registers the records the scenes are configured with: TractorTemplate and CargoLevel.

namespace furrow {
class Registry;
void registerStateRecords(Registry& registry);
}  // namespace furrow
