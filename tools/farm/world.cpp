// The farm map and its static prefabs.
#include "tools/farm/world.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include "tools/farm/parts.h"

namespace furrow::farm {

namespace {

constexpr double kPi = 3.14159265358979323846;
// This and kPieceLength are upper limits, not exact sizes. ground() and roads() round the number
// of pieces up and then share the length evenly, so a piece comes out at or below the limit, apart
// from the asphalt added at the ends of a leg.
constexpr double kTileSize = 90;     // metres of grass per ground tile
constexpr double kPieceLength = 60;  // metres of road per strip

std::string m(const std::string& name) {
    return farmMaterial(name);
}

// The angle is measured from +z toward +x, in degrees: a target straight along +z gives 0, one
// along +x gives 90. Used as a turn about y, it lines an object's own z axis up with the leg,
// which is why roads() and fences() put lengths in z.
double yawOf(Vec2 from, Vec2 to) {
    return std::atan2(to.x - from.x, to.z - from.z) * 180.0 / kPi;
}

double lengthOf(Vec2 a, Vec2 b) {
    return std::hypot(b.x - a.x, b.z - a.z);
}

// The root is taken by value, so inheritLayers works on this copy. It has to run before the move,
// because afterwards root no longer holds the tree that goes into the document.
Json prefabDoc(Json root) {
    inheritLayers(root);
    return Json{{"format", "furrow-prefab/1"}, {"root", std::move(root)}};
}

// An object with a collider but no visible part. The buildings that vehicles can enter are made of
// several of these, since one box on the root would block the inside too.
Json collider(const std::string& name, Vec3 position, Vec3 size) {
    Json o = object(name);
    at(o, position);
    withComponent(o, boxCollider(size));
    return o;
}

// The colour is read as three components, red, green and blue, so a caller that replaces the warm
// default must pass at least three values.
Json pointLight(const std::string& name, Vec3 position, double range, double intensity,
                std::vector<double> color = {1.0, 0.78, 0.48}) {
    Json o = object(name);
    at(o, position);
    withComponent(o, Json{{"type", "Light"},
                          {"lightType", "point"},
                          {"color", rgba(color[0], color[1], color[2])},
                          {"intensity", num(intensity)},
                          {"range", num(range)}});
    return o;
}

// A pitched roof over a box of width w (x) and depth d (z), its ridge along x, eaves at y.
void pitchedRoof(Json& parent, double w, double d, double y, double pitch,
                 const std::string& material) {
    // Worked example from the farmhouse, with d = 8, y = 6 and pitch = 35: each slab is 4 / cos 35
    // + 0.5 = 5.38 long, and rise is tan 35 * 2 = 1.40. A slab is centred halfway between eaves
    // and ridge, so it sits a quarter of the depth out, at z = 2 or -2, and at height 7.40. The
    // pitch must stay below 90 degrees, where the cosine reaches zero.
    double r = pitch * kPi / 180.0;
    double slab = d / 2 / std::cos(r) + 0.5;
    double rise = std::tan(r) * d / 4;
    // The two slabs mirror each other in z and in the sign of the pitch. The extra 0.8 in width
    // gives an overhang of 0.4 at each end of the ridge.
    addChild(parent, part("RoofFront", "cube", material, {0, y + rise, d / 4},
                          {w + 0.8, 0.25, slab}, {pitch, 0, 0}));
    addChild(parent, part("RoofBack", "cube", material, {0, y + rise, -d / 4},
                          {w + 0.8, 0.25, slab}, {-pitch, 0, 0}));
    // The gables close the triangle under the roof.
    double gable = std::tan(r) * d / 2;
    addChild(parent, part("Gable", "cube", material, {0, y + gable / 2 - 0.1, 0},
                          {w - 0.2, gable, d * 0.55}));
}

// The pane is thin along z, so it suits walls that face +z or -z. On a side wall the scale has to
// be changed afterwards, as farmhouse() does.
Json windowGlow(const std::string& name, Vec3 position, double w, double h, bool lit) {
    return part(name, "cube", m(lit ? "window_lit" : "window_dark"), position, {w, h, 0.08});
}

// ---- buildings: each faces +z (its door side), standing on its origin ----

Json farmhouse() {
    Json r = object("Farmhouse");
    r["layer"] = kLayerBuildings;
    // The box is centred at half its height, 6.2 / 2 = 3.1, so that its bottom rests on the
    // origin. It covers the walls; the roof, chimney and porch stick out of it.
    withComponent(r, boxCollider({12, 6.2, 8}, {0, 3.1, 0}));
    addChild(r, part("Walls", "cube", m("wall_cream"), {0, 3, 0}, {12, 6, 8}));
    addChild(r, part("Plinth", "cube", m("stone"), {0, 0.3, 0}, {12.3, 0.6, 8.3}));
    pitchedRoof(r, 12, 8, 6, 35, m("roof_red"));
    addChild(r, part("Chimney", "cube", m("brick"), {3.5, 8.6, -1}, {0.9, 2.4, 0.9}));
    addChild(r, part("Door", "cube", m("wood_dark"), {0, 1.2, 4.02}, {1.3, 2.3, 0.1}));
    addChild(r, part("Porch", "cube", m("roof_red"), {0, 2.75, 4.7}, {3.2, 0.15, 1.5}, {-8, 0, 0}));
    // The front wall ends at z = 4. Panes centred at 4.03 and 0.08 thick reach to 4.07, so their
    // faces do not share a plane with the wall and flicker.
    addChild(r, windowGlow("WindowL1", {-3.6, 1.7, 4.03}, 1.3, 1.2, true));
    addChild(r, windowGlow("WindowR1", {3.6, 1.7, 4.03}, 1.3, 1.2, false));
    addChild(r, windowGlow("WindowL2", {-3.6, 4.4, 4.03}, 1.3, 1.1, false));
    addChild(r, windowGlow("WindowM2", {0, 4.4, 4.03}, 1.1, 1.1, true));
    addChild(r, windowGlow("WindowR2", {3.6, 4.4, 4.03}, 1.3, 1.1, true));
    addChild(r, windowGlow("SideWindow", {6.03, 1.7, 1.5}, 1.2, 1.2, true));
    // This pane sits on the wall at x = 6, so its thin side has to be x instead of z. The line
    // changes the child added last and must directly follow that addChild.
    r["children"].back()["scale"] = vec3(0.08, 1.2, 1.2);
    addChild(r, pointLight("PorchLight", {0, 2.4, 5.2}, 14, 1.6));
    return r;
}

Json barn() {
    Json r = object("Barn");
    r["layer"] = kLayerBuildings;
    withComponent(r, boxCollider({16, 8, 22}, {0, 4, 0}));
    addChild(r, part("Walls", "cube", m("barn_red"), {0, 3.5, 0}, {16, 7, 22}));
    addChild(r, part("Base", "cube", m("stone"), {0, 0.4, 0}, {16.3, 0.8, 22.3}));
    // The ridge runs front to back: the roof is the house roof turned a quarter.
    Json roof = object("Roof");
    turned(roof, {0, 90, 0});
    // The barn is 16 wide and 22 deep, but the values go in as w = 22 and d = 16: inside the
    // turned object, x runs along the depth of the barn. The height and pitch are not affected by
    // a turn about y.
    pitchedRoof(roof, 22, 16, 7, 38, m("roof_dark"));
    addChild(r, roof);
    addChild(r, part("Door", "cube", m("barn_door"), {0, 2.6, 11.03}, {6, 5.2, 0.1}));
    addChild(r, part("DoorTrimH", "cube", m("trim_white"), {0, 5.25, 11.06}, {6.4, 0.25, 0.1}));
    // The door is 6 wide and 5.2 high, so its diagonal leans atan(6 / 5.2), about 49 degrees, from
    // the vertical. The second bar takes the same angle with the opposite sign to complete the
    // cross.
    addChild(r, part("DoorCrossA", "cube", m("trim_white"), {0, 2.6, 11.08}, {0.25, 7.6, 0.06},
                     {0, 0, 49}));
    addChild(r, part("DoorCrossB", "cube", m("trim_white"), {0, 2.6, 11.08}, {0.25, 7.6, 0.06},
                     {0, 0, -49}));
    addChild(r, windowGlow("Loft", {0, 8.0, 11.03}, 2.0, 1.6, true));
    addChild(r, part("CornerL", "cube", m("trim_white"), {-8.02, 3.5, 11.02}, {0.3, 7, 0.1}));
    addChild(r, part("CornerR", "cube", m("trim_white"), {8.02, 3.5, 11.02}, {0.3, 7, 0.1}));
    addChild(r, pointLight("YardLight", {0, 6.2, 12.5}, 22, 2.0));
    addChild(r, part("YardLamp", "cube", m("lamp_glow"), {0, 6.2, 11.3}, {0.6, 0.3, 0.5}));
    return r;
}

Json silo() {
    Json r = object("Silo");
    r["layer"] = kLayerLandmarks;
    // A square box stands in for the round tank of radius 3.5: its sides lie 0.5 inside the tank,
    // while its corners, 4.24 from the centre, lie a little outside.
    withComponent(r, boxCollider({6, 16, 6}, {0, 8, 0}));
    // Cylinder parts take half their height as the y size. Centre 8 with size 8 spans 0 to 16,
    // which is where the dome is centred. Cubes and spheres take the full height.
    addChild(r, part("Tank", "cylinder", m("metal_silo"), {0, 8, 0}, {7, 8, 7}));
    addChild(r, part("Dome", "sphere", m("metal_silo"), {0, 16, 0}, {7, 3.2, 7}));
    addChild(r, part("BandLow", "cylinder", m("metal_band"), {0, 4, 0}, {7.1, 0.12, 7.1}));
    addChild(r, part("BandHigh", "cylinder", m("metal_band"), {0, 11, 0}, {7.1, 0.12, 7.1}));
    addChild(r, part("Ladder", "cube", m("metal_band"), {0, 8.5, 3.6}, {0.5, 17, 0.1}));
    addChild(r, part("TopLight", "sphere", m("beacon"), {0, 17.7, 0}, {0.4, 0.4, 0.4}));
    return r;
}

Json shed() {
    Json r = object("MachineShed");
    r["layer"] = kLayerBuildings;
    // Open at the front: tractors drive in under the roof.
    addChild(r, collider("BackWallCollider", {0, 2.5, -4.8}, {18, 5, 0.4}));
    // Each wall collider repeats the position and size of the visible wall of the same name below.
    // Change them in pairs, or vehicles will hit air or pass through planks. With a thickness of
    // 0.4, centres at 8.8 put the outer faces at 9, flush with the back wall, which is 18 wide.
    addChild(r, collider("SideWallLCollider", {-8.8, 2.5, 0}, {0.4, 5, 10}));
    addChild(r, collider("SideWallRCollider", {8.8, 2.5, 0}, {0.4, 5, 10}));
    addChild(r, part("BackWall", "cube", m("wood_grey"), {0, 2.5, -4.8}, {18, 5, 0.4}));
    addChild(r, part("SideWallL", "cube", m("wood_grey"), {-8.8, 2.5, 0}, {0.4, 5, 10}));
    addChild(r, part("SideWallR", "cube", m("wood_grey"), {8.8, 2.5, 0}, {0.4, 5, 10}));
    addChild(r, part("Roof", "cube", m("roof_metal"), {0, 5.6, 0.3}, {19, 0.25, 11.4}, {-6, 0, 0}));
    addChild(r, part("PostL", "cube", m("wood_dark"), {-5, 2.6, 4.7}, {0.3, 5.2, 0.3}));
    addChild(r, part("PostR", "cube", m("wood_dark"), {5, 2.6, 4.7}, {0.3, 5.2, 0.3}));
    addChild(r, part("Workbench", "cube", m("wood_dark"), {-6, 0.5, -4}, {3, 1, 1}));
    addChild(r, part("Tank", "cylinder", m("metal_band"), {6.5, 1, -3.6}, {1.4, 1, 1.4}));
    addChild(r, pointLight("ShedLight", {0, 4.6, 0}, 16, 1.4));
    addChild(r, part("Bulb", "sphere", m("lamp_glow"), {0, 5.0, 0}, {0.4, 0.4, 0.4}));
    return r;
}

Json workshop() {
    Json r = object("Workshop");
    r["layer"] = kLayerBuildings;
    // A wide doorway in the front wall; the rest is solid.
    addChild(r, collider("BackCollider", {0, 3, -8}, {16, 6, 0.5}));
    addChild(r, collider("LeftCollider", {-8, 3, 0}, {0.5, 6, 16}));
    addChild(r, collider("RightCollider", {8, 3, 0}, {0.5, 6, 16}));
    // The two front pieces cover x from -8 to -4 and from 4 to 8, which leaves a doorway 8 wide.
    // The lintel below fills the gap from height 5 up to 6 and has no collider of its own.
    addChild(r, collider("FrontLCollider", {-6, 3, 8}, {4, 6, 0.5}));
    addChild(r, collider("FrontRCollider", {6, 3, 8}, {4, 6, 0.5}));
    addChild(r, part("Back", "cube", m("wall_blue"), {0, 3, -8}, {16, 6, 0.5}));
    addChild(r, part("Left", "cube", m("wall_blue"), {-8, 3, 0}, {0.5, 6, 16}));
    addChild(r, part("Right", "cube", m("wall_blue"), {8, 3, 0}, {0.5, 6, 16}));
    addChild(r, part("FrontL", "cube", m("wall_blue"), {-6, 3, 8}, {4, 6, 0.5}));
    addChild(r, part("FrontR", "cube", m("wall_blue"), {6, 3, 8}, {4, 6, 0.5}));
    addChild(r, part("Lintel", "cube", m("wall_blue"), {0, 5.5, 8}, {8, 1, 0.5}));
    addChild(r, part("Roof", "cube", m("roof_metal"), {0, 6.2, 0}, {17, 0.3, 17}));
    addChild(r, part("Floor", "cube", m("concrete"), {0, 0.03, 0}, {15.5, 0.06, 15.5}));
    addChild(r, part("Sign", "cube", m("sign_yellow"), {0, 7.0, 8.3}, {7, 1.3, 0.15}));
    addChild(r, part("SignStripe", "cube", m("wood_dark"), {0, 7.0, 8.4}, {6, 0.25, 0.05}));
    addChild(r, part("Ramp", "cube", m("metal_band"), {-3, 0.3, -4}, {2.4, 0.6, 5}));
    addChild(r, part("ToolWall", "cube", m("wood_dark"), {4, 2, -7.6}, {5, 2, 0.2}));
    addChild(r, part("InsideGlow", "cube", m("lamp_glow"), {0, 5.9, 0}, {6, 0.1, 0.4}));
    // This passes its own cooler colour in place of the warm default of pointLight().
    addChild(r, pointLight("InsideLight", {0, 5, 2}, 20, 2.4, {0.85, 0.92, 1.0}));
    addChild(r, part("DoorLamp", "cube", m("lamp_glow"), {0, 5.0, 8.4}, {1.2, 0.25, 0.3}));
    return r;
}

Json depot() {
    Json r = object("GrainDepot");
    r["layer"] = kLayerBuildings;
    // The hall is shifted back by 2, so its front face is at z = -2 + 7 = 5. The doors are placed
    // at 5.03 to stand just in front of it. The canopy covers z from about 5 to 10 and its posts
    // are at 9.8; both are outside the collider, so a vehicle can pull in under the roof.
    withComponent(r, boxCollider({30, 9, 14}, {0, 4.5, -2}));
    addChild(r, part("Hall", "cube", m("metal_silo"), {0, 4.5, -2}, {30, 9, 14}));
    addChild(r, part("Roof", "cube", m("roof_metal"), {0, 9.3, -2}, {31, 0.5, 15}));
    addChild(r, part("Canopy", "cube", m("roof_metal"), {0, 6, 7.5}, {22, 0.25, 5}, {-5, 0, 0}));
    for (int i = 0; i < 3; ++i) {
        // The bays are 8 apart and centred on the hall: x is -8, 0 and 8. Door and lamp share x,
        // so each bay has its lamp in line with its door.
        double x = -8 + 8 * i;
        addChild(r, part("Door" + std::to_string(i + 1), "cube", m("roll_door"), {x, 2.5, 5.03},
                         {5, 5, 0.1}));
        addChild(r, part("Lamp" + std::to_string(i + 1), "cube", m("lamp_glow"), {x, 5.7, 9.2},
                         {1.0, 0.15, 0.4}));
    }
    addChild(r, part("PostL", "cube", m("metal_band"), {-10.5, 3, 9.8}, {0.3, 6, 0.3}));
    addChild(r, part("PostR", "cube", m("metal_band"), {10.5, 3, 9.8}, {0.3, 6, 0.3}));
    addChild(r, part("Elevator", "cube", m("metal_band"), {14, 8, -6}, {1.2, 16, 1.2}));
    addChild(r, part("Spout", "cube", m("metal_band"), {11, 14, -6}, {6, 0.6, 0.6}, {0, 0, -20}));
    addChild(r, pointLight("BayLight", {0, 5.2, 9}, 26, 2.6));
    return r;
}

Json haybarn() {
    Json r = object("HayBarn");
    r["layer"] = kLayerBuildings;
    addChild(r, part("Roof", "cube", m("roof_metal"), {0, 6.2, 0}, {14, 0.25, 10}, {0, 0, 4}));
    for (int i = 0; i < 6; ++i) {
        // Six posts in two rows of three: i % 3 picks the column and i < 3 the row. For i = 4 the
        // column is 1 and the row is the front one, so Post5 stands at x = 0, z = 4.5.
        double x = i % 3 == 0 ? -6.5 : (i % 3 == 1 ? 0 : 6.5);
        double z = i < 3 ? -4.5 : 4.5;
        addChild(r, part("Post" + std::to_string(i + 1), "cube", m("wood_dark"), {x, 3, z},
                         {0.35, 6, 0.35}));
    }
    Json hay = object("Hay");
    // The collider belongs to the hay and not to the root, so the space around the stack under the
    // roof stays open, and the posts do not stop a vehicle.
    withComponent(hay, boxCollider({11, 4, 7}, {0, 2, -0.5}));
    addChild(hay, part("StackLow", "cube", m("hay"), {0, 1.2, -0.5}, {11, 2.4, 7}));
    addChild(hay, part("StackHigh", "cube", m("hay_dark"), {-1, 3.3, -1}, {8, 1.8, 5}));
    addChild(r, hay);
    return r;
}

Json waterTower() {
    Json r = object("WaterTower");
    r["layer"] = kLayerLandmarks;
    // One box covers the whole footprint from the ground up, so a vehicle cannot pass between the
    // legs even though the gap is visible.
    withComponent(r, boxCollider({5, 20, 5}, {0, 10, 0}));
    for (int i = 0; i < 4; ++i) {
        // The remainder of i picks the side in x and the half of the range picks the side in z.
        // For i = 2 that gives x = -2 and z = 2.
        double x = i % 2 == 0 ? -2 : 2;
        double z = i < 2 ? -2 : 2;
        addChild(r, part("Leg" + std::to_string(i + 1), "cube", m("wood_dark"), {x, 7, z},
                         {0.4, 14, 0.4}));
    }
    addChild(r, part("Brace", "cube", m("wood_dark"), {0, 7, 0}, {4.4, 0.3, 4.4}));
    // With a half height of 2.5 the tank spans 14 to 19: it starts where the legs end and stops
    // where the cap is centred.
    addChild(r, part("Tank", "cylinder", m("wood_grey"), {0, 16.5, 0}, {6, 2.5, 6}));
    addChild(r, part("Cap", "sphere", m("roof_dark"), {0, 19, 0}, {6.4, 1.6, 6.4}));
    addChild(r, part("Warning", "sphere", m("tail_light"), {0, 20, 0}, {0.4, 0.4, 0.4}));
    return r;
}

// ---- trees ----

Json tree(const std::string& name, double trunkHeight, std::vector<std::pair<Vec3, Vec3>> crowns,
          const std::string& leaves) {
    // Each crown is a pair of centre and full size, both in metres from the foot of the tree. An
    // empty list leaves a bare trunk.
    Json r = object(name);
    r["layer"] = kLayerTrees;
    // The collider follows the trunk, a little wider than the 0.5 that is drawn. The crowns have
    // none, so a vehicle may brush through the leaves.
    withComponent(r, boxCollider({0.8, trunkHeight, 0.8}, {0, trunkHeight / 2, 0}));
    addChild(r, part("Trunk", "cylinder", m("bark"), {0, trunkHeight / 2, 0},
                     {0.5, trunkHeight / 2, 0.5}));
    int i = 1;
    // Inside this loop the name at is the crown's position and hides the helper function at(),
    // which therefore cannot be called here.
    for (auto& [at, size] : crowns)
        addChild(r, part("Crown" + std::to_string(i++), "sphere", m(leaves), at, size));
    return r;
}

// ---- props ----

Json hayStack() {
    Json r = object("HayStack");
    r["layer"] = kLayerSmallProps;
    withComponent(r, boxCollider({3.6, 1.8, 1.4}, {0, 0.9, 0}));
    addChild(r, part("Bale1", "cube", m("hay"), {-0.9, 0.45, 0}, {1.7, 0.9, 1.2}));
    addChild(r, part("Bale2", "cube", m("hay_dark"), {0.9, 0.45, 0}, {1.7, 0.9, 1.2}));
    addChild(r, part("Bale3", "cube", m("hay"), {0, 1.35, 0}, {1.7, 0.9, 1.2}));
    return r;
}

Json trough() {
    Json r = object("Trough");
    r["layer"] = kLayerSmallProps;
    withComponent(r, boxCollider({3, 0.8, 1}, {0, 0.4, 0}));
    addChild(r, part("Tub", "cube", m("metal_band"), {0, 0.4, 0}, {3, 0.8, 1}));
    // This path must stay the same as the one in pond(), because the WaterMove component there
    // names the material by path. With another material the water in the trough would no longer
    // drift along.
    addChild(r, part("Water", "cube", "materials/water.json", {0, 0.75, 0}, {2.8, 0.05, 0.8}));
    return r;
}

Json crates() {
    Json r = object("Crates");
    r["layer"] = kLayerSmallProps;
    withComponent(r, boxCollider({2.4, 2.2, 1.2}, {0, 1.1, 0}));
    addChild(r, part("Crate1", "cube", m("wood_light"), {-0.6, 0.55, 0}, {1.1, 1.1, 1.1}));
    addChild(r,
             part("Crate2", "cube", m("wood_light"), {0.6, 0.55, 0}, {1.1, 1.1, 1.1}, {0, 12, 0}));
    addChild(r, part("Crate3", "cube", m("wood_dark"), {0, 1.65, 0}, {1.1, 1.1, 1.1}, {0, -8, 0}));
    return r;
}

Json drums() {
    Json r = object("Drums");
    r["layer"] = kLayerSmallProps;
    withComponent(r, boxCollider({2.2, 1.2, 1.6}, {0, 0.6, 0}));
    addChild(r, part("Drum1", "cylinder", m("drum_blue"), {-0.6, 0.6, 0}, {0.7, 0.6, 0.7}));
    addChild(r, part("Drum2", "cylinder", m("drum_red"), {0.2, 0.6, 0.3}, {0.7, 0.6, 0.7}));
    addChild(r, part("Drum3", "cylinder", m("drum_blue"), {0.7, 0.6, -0.4}, {0.7, 0.6, 0.7}));
    return r;
}

Json scarecrow() {
    // No collider is added here, so a vehicle drives straight through the scarecrow. The bench
    // below is made the same way.
    Json r = object("Scarecrow");
    r["layer"] = kLayerSmallProps;
    addChild(r, part("Pole", "cube", m("wood_dark"), {0, 1.2, 0}, {0.12, 2.4, 0.12}));
    addChild(r, part("Arms", "cube", m("wood_dark"), {0, 1.8, 0}, {1.8, 0.1, 0.1}));
    addChild(r, part("Shirt", "cube", m("shirt_check"), {0, 1.55, 0}, {0.7, 0.8, 0.35}));
    addChild(r, part("Head", "sphere", m("hay"), {0, 2.3, 0}, {0.4, 0.45, 0.4}));
    addChild(r, part("Hat", "cylinder", m("wood_dark"), {0, 2.55, 0}, {0.6, 0.04, 0.6}));
    return r;
}

Json sign() {
    Json r = object("Signpost");
    r["layer"] = kLayerSmallProps;
    // The collider covers the post; the board hangs out to +x beyond it.
    withComponent(r, boxCollider({0.3, 2.6, 0.3}, {0, 1.3, 0}));
    addChild(r, part("Post", "cube", m("wood_dark"), {0, 1.3, 0}, {0.15, 2.6, 0.15}));
    addChild(r, part("Board", "cube", m("sign_green"), {0.7, 2.2, 0}, {1.4, 0.4, 0.06}));
    // The board is 0.06 thick, so its front face is at z = 0.03. A stripe 0.01 thick centred at
    // 0.035 lies exactly on that face.
    addChild(r, part("Stripe", "cube", m("trim_white"), {0.7, 2.2, 0.035}, {1.2, 0.06, 0.01}));
    return r;
}

Json bench() {
    Json r = object("Bench");
    r["layer"] = kLayerSmallProps;
    addChild(r, part("Seat", "cube", m("wood_light"), {0, 0.45, 0}, {1.8, 0.08, 0.45}));
    addChild(r, part("Back", "cube", m("wood_light"), {0, 0.8, -0.2}, {1.8, 0.4, 0.06}));
    addChild(r, part("LegL", "cube", m("metal_band"), {-0.8, 0.22, 0}, {0.08, 0.45, 0.4}));
    addChild(r, part("LegR", "cube", m("metal_band"), {0.8, 0.22, 0}, {0.08, 0.45, 0.4}));
    return r;
}

Json lamp() {
    Json r = object("StreetLamp");
    r["layer"] = kLayerLandmarks;
    withComponent(r, boxCollider({0.4, 7, 0.4}, {0, 3.5, 0}));
    addChild(r, part("Base", "cylinder", m("metal_band"), {0, 0.3, 0}, {0.45, 0.3, 0.45}));
    addChild(r, part("Pole", "cylinder", m("metal_band"), {0, 3.6, 0}, {0.18, 3.6, 0.18}));
    // The arm reaches out toward +z, to about 1.85 from the pole, and carries the head and the
    // light. The yaw of a lamp in the layout therefore decides which way its light hangs over.
    addChild(r, part("Arm", "cube", m("metal_band"), {0, 7.1, 0.9}, {0.12, 0.12, 1.9}));
    addChild(r, part("Head", "cube", m("lamp_glow"), {0, 6.95, 1.7}, {0.5, 0.18, 0.8}));
    addChild(r, pointLight("Light", {0, 6.5, 1.7}, 28, 2.0));
    return r;
}

using Maker = std::function<Json()>;

// checkKinds() and farmPrefabs() both read this table, so an entry added here becomes a valid kind
// in the layout and gets its prefab file written. The table is built on the first call and kept.
// As a std::map it is walked in key order, which keeps the order of the files stable however the
// entries are listed.
const std::map<std::string, Maker>& buildingMakers() {
    static const std::map<std::string, Maker> makers = {
        {"farmhouse", farmhouse}, {"barn", barn},
        {"silo", silo},           {"shed", shed},
        {"workshop", workshop},   {"depot", depot},
        {"haybarn", haybarn},     {"watertower", waterTower}};
    return makers;
}

const std::map<std::string, Maker>& treeMakers() {
    // The tree kinds differ only in the arguments to tree(), so each entry is a small lambda that
    // fixes them. The lowest crown should dip below the trunk's top to leave no gap: the oak's
    // first crown spans 3.0 to 7.4 over a trunk of 3.2, and the pine's starts at 2.3 over one of
    // 2.4.
    static const std::map<std::string, Maker> makers = {
        {"oak",
         [] {
             return tree("Oak", 3.2,
                         {{{0, 5.2, 0}, {5.2, 4.4, 5.2}}, {{0.8, 6.6, 0.4}, {3.4, 3.0, 3.4}}},
                         "leaves");
         }},
        {"pine",
         [] {
             return tree("Pine", 2.4,
                         {{{0, 3.6, 0}, {4.0, 2.6, 4.0}},
                          {{0, 5.6, 0}, {3.0, 2.4, 3.0}},
                          {{0, 7.4, 0}, {1.8, 2.2, 1.8}}},
                         "leaves_dark");
         }},
        {"poplar",
         [] {
             return tree("Poplar", 2.6, {{{0, 7.0, 0}, {2.6, 9.0, 2.6}}}, "leaves_light");
         }},
        {"fruit", [] {
             return tree("FruitTree", 1.6,
                         {{{0, 2.9, 0}, {3.0, 2.4, 3.0}}, {{0.3, 3.1, 0.5}, {0.5, 0.5, 0.5}}},
                         "leaves_light");
         }}};
    return makers;
}

const std::map<std::string, Maker>& propMakers() {
    static const std::map<std::string, Maker> makers = {
        {"hay_stack", hayStack},  {"trough", trough}, {"crates", crates}, {"drums", drums},
        {"scarecrow", scarecrow}, {"sign", sign},     {"bench", bench}};
    return makers;
}

// ---- the map ----

Json ground(const Layout& layout) {
    Json g = object("Ground");
    g["layer"] = kLayerTerrain;
    Vec2 s = layout.groundSize;
    // One collider for the whole ground; the grass is drawn in tiles so that the night fog,
    // worked out per corner, falls off across the ground as it should.
    addChild(g, collider("GroundCollider", {0, -0.5, 0}, {s.x, 1, s.z}));
    // The count is rounded up and never falls below 1, so the division after it is always defined.
    // A ground 400 wide gives ceil(400 / 90) = 5 tiles of 80 each, with centres at -160, -80, 0,
    // 80 and 160. The tiles have the thickness and height of the collider, so the drawn surface
    // and the driven one are both at y = 0.
    int across = std::max(1, static_cast<int>(std::ceil(s.x / kTileSize)));
    int down = std::max(1, static_cast<int>(std::ceil(s.z / kTileSize)));
    double tx = s.x / across, tz = s.z / down;
    for (int i = 0; i < across; ++i)
        for (int k = 0; k < down; ++k)
            addChild(g,
                     part("Grass" + std::to_string(i + 1) + "_" + std::to_string(k + 1), "cube",
                          m("grass"), {-s.x / 2 + tx * (i + 0.5), -0.5, -s.z / 2 + tz * (k + 0.5)},
                          {tx, 1, tz}));
    // Walls along the edge keep vehicles on the farm.
    double hx = s.x / 2, hz = s.z / 2;
    // The walls are centred on the edge line, so half of their thickness of 1 lies inside the
    // ground. They rise from 0 to 6 and have no visible part.
    addChild(g, collider("EdgeNorth", {0, 3, hz}, {s.x, 6, 1}));
    addChild(g, collider("EdgeSouth", {0, 3, -hz}, {s.x, 6, 1}));
    addChild(g, collider("EdgeEast", {hx, 3, 0}, {1, 6, s.z}));
    addChild(g, collider("EdgeWest", {-hx, 3, 0}, {1, 6, s.z}));
    return g;
}

Json hills(const Layout& layout, Lcg& rng) {
    Json h = object("Hills");
    h["layer"] = kLayerLandmarks;
    double hx = layout.groundSize.x / 2, hz = layout.groundSize.z / 2;
    int i = 1;
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < 3; ++k) {
            // The three hills of a side sit near -0.66, 0 and 0.66 of the half length, each
            // shifted by up to 0.15 so that the row looks less regular.
            double t = -0.66 + 0.66 * k + rng.range(-0.15, 0.15);
            // Sides 0 and 1 run along x at the +z and -z edges, sides 2 and 3 run along z at the
            // +x and -x edges. The centres are 40 beyond the edge.
            double x = side < 2 ? t * hx : (side == 2 ? hx + 40 : -hx - 40);
            double z = side < 2 ? (side == 0 ? hz + 40 : -hz - 40) : t * hz;
            double w = rng.range(160, 240), tall = rng.range(36, 70);
            // The centre is sunk by a quarter of the height, so a quarter of the sphere's full
            // height shows above the ground: between 9 and 17.5 for the range drawn above.
            addChild(h,
                     part("Hill" + std::to_string(i++), "sphere", m(k % 2 ? "hill_dark" : "hill"),
                          {x, -tall * 0.25, z}, {w, tall, w * 0.8}));
        }
    return h;
}

Json roads(const Layout& layout) {
    Json out = object("Roads");
    out["layer"] = kLayerTerrain;
    for (const Road& road : layout.roads) {
        Json r = object(road.name);
        r["layer"] = kLayerTerrain;
        // A surface with a name other than "asphalt" is laid as gravel, without markings.
        bool asphalt = road.surface == "asphalt";
        // Strips are 0.04 thick, so asphalt ends at 0.05 and gravel at 0.04. Where the two cross,
        // asphalt lies on top and their faces do not share a plane.
        double y = asphalt ? 0.03 : 0.02;
        // Writing i + 1 < size instead of i < size - 1 matters because size is unsigned: for an
        // empty list the subtraction would wrap round to a huge number. A road with fewer than two
        // points yields an empty object.
        for (std::size_t i = 0; i + 1 < road.points.size(); ++i) {
            Vec2 a = road.points[i], b = road.points[i + 1];
            double len = lengthOf(a, b), yaw = yawOf(a, b);
            // The direction is divided by the length, so two consecutive points of a road must not
            // coincide.
            Vec2 dir{(b.x - a.x) / len, (b.z - a.z) / len};
            // Fog and the sun are worked out per corner, so a long leg is laid as short pieces.
            int pieces = std::max(1, static_cast<int>(std::ceil(len / kPieceLength)));
            // A leg of 150 needs ceil(150 / 60) = 3 pieces of 50 each.
            double step = len / pieces;
            for (int k = 0; k < pieces; ++k) {
                double from = k * step, to = from + step;
                // Asphalt runs on under the crossing at each end of a leg.
                if (asphalt && k == 0) from -= road.width / 2;
                // For a road 8 wide and a leg of 150, the first piece runs from -4 to 50 and the
                // last from 100 to 154. A leg with a single piece is extended at both ends. From
                // here on the piece and its centre include the extension, while len stays the
                // plain distance between the points.
                if (asphalt && k == pieces - 1) to += road.width / 2;
                double piece = to - from, centre = (from + to) / 2;
                std::string name =
                    "Leg" + std::to_string(i + 1) + (pieces > 1 ? "_" + std::to_string(k + 1) : "");
                Json strip = part(name, "cube", m(asphalt ? "asphalt" : "gravel"),
                                  {a.x + dir.x * centre, y, a.z + dir.z * centre},
                                  {road.width, 0.04, piece}, {0, yaw, 0});
                strip["layer"] = kLayerTerrain;
                if (asphalt) {
                    // Markings are children of the strip: placed in its unit box.
                    double edge = 0.5 - 0.45 / road.width;
                    // The edge lines cover just the part of the strip between the two points and
                    // stop short of the extension, so they do not run across the crossing. For the
                    // piece from -4 to 50, which is 54 long with its centre at 23, the lined share
                    // is 50 / 54 = 0.926 and its middle is (25 - 23) / 54 = 0.037.
                    double lined = (std::min(to, len) - std::max(from, 0.0)) / piece;
                    double lineCentre =
                        ((std::min(to, len) + std::max(from, 0.0)) / 2 - centre) / piece;
                    for (double side : {-edge, edge}) {
                        // In y the strip's top is 0.5. A line centred at 0.6 and 0.3 thick reaches
                        // 0.75, which is 0.01 m above the asphalt.
                        Json line = part(side < 0 ? "EdgeL" : "EdgeR", "cube", m("road_line"),
                                         {side, 0.6, lineCentre}, {0.18 / road.width, 0.3, lined});
                        line["layer"] = kLayerTerrain;
                        addChild(strip, line);
                    }
                    int dash = 1;
                    // Here at is the middle of a dash 4 m long, measured from the start of the leg
                    // and not of the piece, so the rhythm of 16 m carries on across joints. The
                    // test at + 2 <= len keeps the last dash inside the leg.
                    for (double at = 8; at + 2 <= len; at += 16) {
                        // A dash goes to the piece that holds its middle. The range includes its
                        // start and excludes its end, so a dash right on a joint is laid once.
                        // With pieces of 50, the first takes 8, 24 and 40 and the second takes 56,
                        // 72 and 88.
                        if (at < std::max(from, 0.0) || at >= to) continue;
                        Json d = part("Dash" + std::to_string(dash++), "cube", m("road_line"),
                                      {0, 0.6, (at - centre) / piece},
                                      {0.2 / road.width, 0.3, 4.0 / piece});
                        d["layer"] = kLayerSmallProps;
                        addChild(strip, d);
                    }
                }
                addChild(r, strip);
            }
        }
        addChild(out, r);
    }
    for (const Pad& p : layout.pads) {
        // A pad ends at a height of 0.03, below both road surfaces, so a road that runs over a pad
        // stays visible.
        Json pad = part(p.name, "cube", m(p.surface), {p.centre.x, 0.015, p.centre.z},
                        {p.size.x, 0.03, p.size.z});
        pad["layer"] = kLayerTerrain;
        addChild(out, pad);
    }
    return out;
}

// How a crop is drawn: base and row are material names, and the two sizes are in metres. An empty
// row means a bare field without rows, as for pasture.
struct CropLook {
    std::string base, row;
    double rowWidth, rowHeight;
};

// An unknown crop throws instead of falling back to a default look. checkKinds() relies on this to
// check the fields.
CropLook cropLook(const Field& f) {
    if (f.crop == "wheat") return {"field_soil", "wheat", 3.6, 0.7};
    if (f.crop == "corn") return {"field_soil", "corn", 2.2, 2.4};
    if (f.crop == "sunflower") return {"field_soil", "sunflower", 2.0, 1.8};
    if (f.crop == "ploughed") return {"field_soil_dark", "field_soil", 2.2, 0.25};
    if (f.crop == "stubble") return {"stubble", "stubble_row", 1.0, 0.12};
    if (f.crop == "pasture") return {"pasture", "", 0, 0};
    throw std::runtime_error("field " + f.name + ": unknown crop \"" + f.crop + "\"");
}

Json fields(const Layout& layout) {
    Json out = object("Fields");
    out["layer"] = kLayerTerrain;
    for (const Field& f : layout.fields) {
        CropLook look = cropLook(f);
        Json field = part(f.name, "cube", m(look.base), {f.centre.x, 0.02, f.centre.z},
                          {f.size.x, 0.04, f.size.z});
        field["layer"] = kLayerTerrain;
        if (!look.row.empty()) {
            double across = f.rowsAlongX ? f.size.z : f.size.x;
            // The rows stop 1 m short of the field's edge at both ends.
            double along = (f.rowsAlongX ? f.size.x : f.size.z) - 2;
            // The division is cut down to whole rows, and the remainder stays bare at the far
            // side. A field 50 across with a spacing of 4 has 12 rows, from -23 to 21. The spacing
            // must be greater than zero.
            int rows = static_cast<int>(across / f.rowSpacing);
            for (int i = 0; i < rows; ++i) {
                double c = -across / 2 + f.rowSpacing * (i + 0.5);
                Vec3 pos = f.rowsAlongX ? Vec3{0, 0, c / f.size.z} : Vec3{c / f.size.x, 0, 0};
                // The rows are children of the field's box, so sizes are divided by the box's own,
                // and 0.04 here must match the height given to the field above. Wheat is 0.7 tall:
                // its centre becomes 0.35 / 0.04 = 8.75 and its size 17.5, so the row stands on
                // the middle of the slab.
                pos.y = (look.rowHeight / 2) / 0.04;
                Vec3 size =
                    f.rowsAlongX
                        ? Vec3{along / f.size.x, look.rowHeight / 0.04, look.rowWidth / f.size.z}
                        : Vec3{look.rowWidth / f.size.x, look.rowHeight / 0.04, along / f.size.z};
                Json row = part("Row" + std::to_string(i + 1), "cube", m(look.row), pos, size);
                // Corn and sunflower are taller than 1 m and go with the terrain; wheat, ploughed
                // ridges and stubble go with the small props.
                row["layer"] = look.rowHeight > 1 ? kLayerTerrain : kLayerSmallProps;
                addChild(field, row);
            }
        }
        addChild(out, field);
    }
    return out;
}

Json pond(const Layout& layout, Lcg& rng) {
    const Pond& p = layout.pond;
    Json o = object("Pond");
    o["layer"] = kLayerTerrain;
    at(o, {p.centre.x, 0, p.centre.z});
    // An invisible bank keeps vehicles out of the water.
    withComponent(o, boxCollider({p.radius * 1.5, 2, p.radius * 1.35}, {0, 1, 0}));
    addChild(o, part("Shore", "cylinder", m("mud"), {0, 0.01, 0},
                     {p.radius * 2 + 6, 0.02, p.radius * 2 + 4}));
    // The water is an ellipse, 2 radii across in x and 1.8 in z. Its top is at 0.08, above the top
    // of the shore at 0.03, so the mud shows as a rim around it.
    Json water = part("Water", "cylinder", "materials/water.json", {0, 0.06, 0},
                      {p.radius * 2, 0.02, p.radius * 1.8});
    // The water's texture drifts slowly across the pond (and the troughs, which share it).
    withComponent(
        water,
        Json{{"type", "WaterMove"}, {"waterMat", "materials/water.json"}, {"speed", num(0.004)}});
    addChild(o, water);
    for (int i = 0; i < p.reeds; ++i) {
        // Each reed draws its angle, distance and height from the shared generator in this order.
        // Changing the number of reeds therefore also changes the trees, which are drawn later.
        double a = rng.range(0, 2 * kPi);
        double rr = p.radius * rng.range(0.95, 1.1);
        double tall = rng.range(0.8, 1.6);
        // The factor 0.9 in z follows the ellipse of the water, so the reeds stand along its edge,
        // from just inside to a little outside.
        Json reed =
            part("Reeds" + std::to_string(i + 1), "cylinder", m("reeds"),
                 {std::sin(a) * rr, tall / 2, std::cos(a) * rr * 0.9}, {0.5, tall / 2, 0.5});
        reed["layer"] = kLayerSmallProps;
        addChild(o, reed);
    }
    addChild(o, part("Jetty", "cube", m("wood_light"), {0, 0.3, -p.radius * 0.85}, {1.6, 0.12, 6}));
    // This sets the layer of the child added last, the jetty, so it must directly follow that
    // addChild.
    o["children"].back()["layer"] = kLayerSmallProps;
    return o;
}

Json fences(const Layout& layout) {
    Json out = object("Fences");
    out["layer"] = kLayerSmallProps;
    for (const Fence& f : layout.fences) {
        Json run = object(f.name);
        run["layer"] = kLayerSmallProps;
        for (std::size_t i = 0; i + 1 < f.points.size(); ++i) {
            Vec2 a = f.points[i], b = f.points[i + 1];
            double len = lengthOf(a, b), yaw = yawOf(a, b);
            Json seg = object("Segment" + std::to_string(i + 1));
            seg["layer"] = kLayerSmallProps;
            // The segment is moved and turned but not scaled, so unlike the road markings its
            // rails and posts are placed in metres, with z running along the leg from -len / 2 to
            // len / 2.
            at(seg, {(a.x + b.x) / 2, 0, (a.z + b.z) / 2});
            turned(seg, {0, yaw, 0});
            withComponent(seg, boxCollider({0.3, 1.4, len}, {0, 0.7, 0}));
            for (double y : {0.55, 1.05}) {
                Json rail = part(y < 1 ? "RailLow" : "RailHigh", "cube", m("fence_wood"), {0, y, 0},
                                 {0.08, 0.14, len});
                rail["layer"] = kLayerSmallProps;
                addChild(seg, rail);
            }
            // This counts the gaps, not the posts. The spacing is a wish: the posts are spread
            // evenly so that both ends of the leg get one. A leg of 10 with a spacing of 3 has 3
            // gaps and posts at -5, -1.67, 1.67 and 5.
            int posts = std::max(1, static_cast<int>(std::round(len / f.postSpacing)));
            for (int p = 0; p <= posts; ++p) {
                if (p == 0 && i > 0) continue;  // the previous leg has a post at this corner
                Json post = part("Post" + std::to_string(p + 1), "cube", m("fence_post"),
                                 {0, 0.65, -len / 2 + len * p / posts}, {0.18, 1.3, 0.18});
                post["layer"] = kLayerSmallProps;
                addChild(seg, post);
            }
            addChild(run, seg);
        }
        addChild(out, run);
    }
    return out;
}

Json trees(const Layout& layout, Lcg& rng) {
    Json out = object("Trees");
    out["layer"] = kLayerTrees;
    int n = 1;
    // Places one tree with its own turn and size. The counter n runs on through rows and clumps,
    // so the names stay unique. The uniform scale keeps the tree's shape, and its foot stays on
    // the ground because the prefab stands on its origin.
    auto place = [&](const std::string& kind, Vec2 p) {
        double yaw = std::round(rng.range(0, 360));
        double s = rng.range(0.85, 1.2);
        Json t = instance(treePrefab(kind), "Tree" + std::to_string(n++), {p.x, 0, p.z}, yaw);
        t["scale"] = vec3(s, s, s);
        addChild(out, t);
    };
    for (const TreeRow& row : layout.treeRows) {
        double len = lengthOf(row.from, row.to);
        // The trees are stretched to fill the row exactly: a length of 50 with a spacing of 12
        // gives 4 + 1 = 5 trees, 12.5 apart.
        int count = static_cast<int>(len / row.spacing) + 1;
        for (int i = 0; i < count; ++i) {
            // A row shorter than its spacing has one tree, set at its start; without this case the
            // division would be 0 / 0.
            double t = count == 1 ? 0 : static_cast<double>(i) / (count - 1);
            // Braces evaluate their values from left to right, so the shift in x is drawn before
            // the one in z. Function arguments have no such fixed order, and the map could then
            // differ between compilers.
            Vec2 p{row.from.x + (row.to.x - row.from.x) * t + rng.range(-1.5, 1.5),
                   row.from.z + (row.to.z - row.from.z) * t + rng.range(-1.5, 1.5)};
            place(row.kind, p);
        }
    }
    for (const TreeClump& c : layout.treeClumps)
        for (int i = 0; i < c.count; ++i) {
            // The square root spreads the trees evenly over the area of the circle. Without it
            // they would crowd at the centre, since a ring near the middle covers less ground than
            // one of the same width further out. A draw of 0.25 lands at half the radius.
            double a = rng.range(0, 2 * kPi), r = c.radius * std::sqrt(rng.next());
            place(c.kind, {c.centre.x + std::sin(a) * r, c.centre.z + std::cos(a) * r});
        }
    return out;
}

Json buildings(const Layout& layout) {
    Json out = object("Buildings");
    out["layer"] = kLayerBuildings;
    // Height is always 0 because the prefabs stand on their origin. The kind becomes part of a
    // file path without a check here; checkKinds() has looked at it before.
    for (const Building& b : layout.buildings)
        addChild(out, instance(buildingPrefab(b.kind), b.name, {b.pose.at.x, 0, b.pose.at.z},
                               b.pose.yaw));
    return out;
}

Json lamps(const Layout& layout) {
    Json out = object("Lamps");
    out["layer"] = kLayerLandmarks;
    int i = 1;
    for (const Lamp& l : layout.lamps)
        addChild(out, instance(kLampPrefab, "Lamp" + std::to_string(i++),
                               {l.pose.at.x, 0, l.pose.at.z}, l.pose.yaw));
    return out;
}

Json props(const Layout& layout) {
    Json out = object("Props");
    out["layer"] = kLayerSmallProps;
    for (const Prop& p : layout.props)
        addChild(out,
                 instance(propPrefab(p.kind), p.name, {p.pose.at.x, 0, p.pose.at.z}, p.pose.yaw));
    return out;
}

}  // namespace

// Advances the generator and returns a fraction. The low eight bits are dropped because they
// repeat soonest in a generator of this kind. With a 32-bit state, 24 bits are left, and dividing
// by 2^24 gives a value from 0 up to but not including 1.
double Lcg::next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 24);
}

std::string buildingPrefab(const std::string& kind) {
    return "prefabs/driving/" + kind + ".json";
}
std::string treePrefab(const std::string& kind) {
    return "prefabs/driving/tree_" + kind + ".json";
}
// Buildings and props share one folder and one naming pattern, so a prop must not have the same
// kind name as a building: both would get the same path. The trees avoid this with their prefix.
std::string propPrefab(const std::string& kind) {
    return "prefabs/driving/" + kind + ".json";
}

// Writes out one document per kind in the tables, whether or not the layout uses it, plus the
// street lamp. The paths come from the same functions that the map uses for its instances, so the
// two sides agree.
std::vector<PrefabFile> farmPrefabs() {
    std::vector<PrefabFile> out;
    for (const auto& [kind, make] : buildingMakers())
        out.push_back({buildingPrefab(kind), prefabDoc(make())});
    for (const auto& [kind, make] : treeMakers())
        out.push_back({treePrefab(kind), prefabDoc(make())});
    for (const auto& [kind, make] : propMakers())
        out.push_back({propPrefab(kind), prefabDoc(make())});
    out.push_back({kLampPrefab, prefabDoc(lamp())});
    return out;
}

// Stops at the first unknown kind and names the entry in the layout that has it. Without this
// check a misspelt kind would just become a path to a file that farmPrefabs() does not produce.
void checkKinds(const Layout& layout) {
    for (const Building& b : layout.buildings)
        if (!buildingMakers().count(b.kind))
            throw std::runtime_error("building " + b.name + ": no building kind \"" + b.kind +
                                     "\"");
    for (const TreeRow& t : layout.treeRows)
        if (!treeMakers().count(t.kind))
            throw std::runtime_error("tree row " + t.name + ": no tree kind \"" + t.kind + "\"");
    for (const TreeClump& t : layout.treeClumps)
        if (!treeMakers().count(t.kind))
            throw std::runtime_error("tree clump " + t.name + ": no tree kind \"" + t.kind + "\"");
    for (const Prop& p : layout.props)
        if (!propMakers().count(p.kind))
            throw std::runtime_error("prop " + p.name + ": no prop kind \"" + p.kind + "\"");
    // The look is thrown away; the call is made for the exception on an unknown crop.
    for (const Field& f : layout.fields) cropLook(f);
}

Json farmObject(const Layout& layout) {
    checkKinds(layout);
    // One generator is passed through hills, pond and trees, so the same seed and layout give the
    // same farm. The order of these calls is part of the result: moving one, or adding a draw to
    // it, changes whatever is drawn after it. The other builders take no random values and can be
    // moved without such an effect.
    Lcg rng(layout.seed);
    Json farm = object("Farm");
    addChild(farm, ground(layout));
    addChild(farm, hills(layout, rng));
    addChild(farm, roads(layout));
    addChild(farm, fields(layout));
    addChild(farm, pond(layout, rng));
    addChild(farm, buildings(layout));
    addChild(farm, fences(layout));
    addChild(farm, trees(layout, rng));
    addChild(farm, lamps(layout));
    addChild(farm, props(layout));
    return farm;
}

}  // namespace furrow::farm
