#pragma once
// Hand-drawn yards for the jam model tests: eight rows of six cells, top row first. A letter is a
// vehicle (its capital marks the nose), '#' an obstacle, '.' a free cell. Vehicles take the index
// of their letter in the alphabet; two cells are a tractor, three a harvester.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "tools/jam/yard_model.h"

namespace furrow::jam::testing {

using Picture = std::array<const char*, kRows>;

inline Yard yardFromPicture(const Picture& picture) {
    std::map<char, std::vector<Cell>> cells;
    std::map<char, Cell> nose;
    Yard yard;
    for (int line = 0; line < kRows; ++line) {
        std::string text = picture[static_cast<std::size_t>(line)];
        EXPECT_EQ(text.size(), static_cast<std::size_t>(kColumns)) << "row " << line;
        for (int c = 0; c < kColumns && c < static_cast<int>(text.size()); ++c) {
            char ch = text[static_cast<std::size_t>(c)];
            Cell cell{c, kRows - 1 - line};
            if (ch == '#') {
                yard.obstacles.push_back({"HayBale_" + std::to_string(yard.obstacles.size() + 1),
                                          PieceKind::HayBale, cell});
            } else if (std::isalpha(static_cast<unsigned char>(ch))) {
                char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                cells[letter].push_back(cell);
                if (std::isupper(static_cast<unsigned char>(ch))) nose[letter] = cell;
            }
        }
    }
    for (auto& [letter, list] : cells) {
        EXPECT_EQ(letter - 'a', static_cast<int>(yard.vehicles.size())) << "letters skip one";
        EXPECT_GE(list.size(), 2u) << "vehicle " << letter;
        Vehicle v;
        v.kind = list.size() == 3 ? PieceKind::Harvester : PieceKind::Tractor;
        v.axis = list.front().column == list.back().column ? Axis::Vertical : Axis::Horizontal;
        auto along = [&](Cell c) { return v.axis == Axis::Vertical ? c.row : c.column; };
        auto [low, high] = std::minmax_element(list.begin(), list.end(),
                                               [&](Cell a, Cell b) { return along(a) < along(b); });
        v.start = along(*low);
        v.lane = v.axis == Axis::Vertical ? low->column : low->row;
        v.facingPositive = !nose.count(letter) || along(nose[letter]) == along(*high);
        v.name = std::string(1, letter);
        yard.vehicles.push_back(v);
    }
    return yard;
}

// The index of a vehicle drawn with `letter`.
inline int vehicleOf(char letter) {
    return letter - 'a';
}

}  // namespace furrow::jam::testing
