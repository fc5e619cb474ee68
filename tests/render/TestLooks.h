/*
 * Builds a fixed set of model looks, so render tests can draw units, weapons, shells, blood,
 * terrain and a building without loading the game's catalogue. Each specialised builder starts
 * from Look, which sets mesh, kind and model, and then adds the fields its kind needs; the rest
 * keep the defaults of ModelLook. TestLooks combines them into one list. The functions are inline
 * because several test sources may include the header.
 */
#pragma once
// Looks of the kind the game's catalogue gives, for the models the render tests draw.
#include <string>
#include <vector>

#include "render/SceneAdapter.h"

namespace Tarnwick::Render {

inline ModelLook Look(std::string mesh, ModelKind kind, std::string model) {
    ModelLook l;
    l.mesh = std::move(mesh);
    l.kind = kind;
    l.model = std::move(model);
    return l;
}

// Every unit shares the humanoid model; parts and width are what tell one body from another.
inline ModelLook BodyLook(std::string mesh, std::vector<std::string> parts = {}, float width = 0) {
    ModelLook l = Look(std::move(mesh), ModelKind::Unit, "humanoid");
    l.parts = std::move(parts);
    l.width = width;
    return l;
}

inline ModelLook BuildingLook(std::string mesh, std::string model, int level, Platform::Vec3 size) {
    ModelLook l = Look(std::move(mesh), ModelKind::Building, std::move(model));
    l.level = level;
    l.size = size;
    return l;
}

// A shell has a single size, used for all three axes.
inline ModelLook ShellLook(std::string mesh, std::string model, float size) {
    ModelLook l = Look(std::move(mesh), ModelKind::Shell, std::move(model));
    l.size = {size, size, size};
    return l;
}

// Returns a new list on each call, so a test may change its copy without affecting others.
inline std::vector<ModelLook> TestLooks() {
    return {BodyLook("elfs_elfswordsman", {"ears"}),
            BodyLook("elfs_elfarcher", {"hood", "ears"}),
            BodyLook("elfs_elfranger", {"cape", "ears"}),
            BodyLook("goblins_goblinraider"),
            BodyLook("goblins_goblinbrute", {"pauldrons"}, 0.62f),
            BodyLook("goblins_wolfrider", {"mount"}),
            BodyLook("kingdoms_footman"),
            BodyLook("kingdoms_knight", {"helmet"}, 0.62f),
            BodyLook("undeads_skeleton", {"jaw"}),
            Look("kingdoms_sword", ModelKind::Weapon, "blade"),
            Look("undeads_shield", ModelKind::Weapon, "shield"),
            Look("elfs_bow", ModelKind::Weapon, "bow"),
            Look("elfs_spear", ModelKind::Weapon, "spear"),
            ShellLook("elfs_arrow", "arrow", 0.25f),
            ShellLook("elfs_fire_bolt", "bolt", 0.55f),
            Look("blood_red", ModelKind::Blood, "blood"),
            Look("terrain_elfs", ModelKind::Terrain, "terrain"),
            BuildingLook("elfs_hall_1", "tower", 1, {12, 8, 12})};
}

}  // namespace Tarnwick::Render
