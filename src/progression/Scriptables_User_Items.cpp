/*
 * Reads the item catalogue from JSON and answers lookups by item identifier. LoadFile reads the
 * text and hands it to LoadText, which fills one entry per object in "items" while the reader
 * gathers problems. A catalogue is returned once the final check has let it through, so callers
 * don't see a half-read one. GetItem then searches the loaded entries and returns a copy.
 */
#include "progression/Scriptables_User_Items.h"

#include <array>

#include "platform/DataDir.h"
#include "platform/DataReader.h"

namespace Tarnwick {

using Platform::Count;
using Platform::DataNode;
using Platform::DataReader;
using Platform::Empty;
using Platform::Need;
using Platform::Range;

Scriptables_User_Item Scriptables_User_Items::GetItem(const std::string& id) const {
    // The search runs from the back, so of two entries with the same identifier the later wins. An
    // entry of type none is passed over, which lets an earlier one with that identifier answer.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->GetUserItem(id).typeGetUserItem != UserItemType::none) return *it;
    return {};
}

namespace {

constexpr std::array<const char*, 3> kUserItemTypeNames{"none", "premium", "supply"};
constexpr const char* kCharacteristics = "itemСharacteristics";
// The same name with a Latin C, as it is easily typed.
constexpr const char* kLatinCharacteristics = "itemCharacteristics";

}  // namespace

Scriptables_User_Items Scriptables_User_Items::LoadText(const std::string& text, const std::string& fileName) {
    DataReader reader(fileName);
    const nlohmann::json doc = reader.Parse(text);
    DataNode root = reader.Root(doc);
    Scriptables_User_Items catalogue;
    if (!root.IsObject()) reader.ThrowIfAny();

    bool hasReward = false;
    for (const DataNode& n : root.List("items", Need::Required)) {
        if (!n.IsObject()) continue;
        Scriptables_User_Item item;
        n.Read("itemName", item.itemName, Need::Required, Empty::Refused);
        n.Read("itemID", item.itemID, Need::Required, Empty::Refused);
        n.Read("itemIcon", item.itemIcon, Need::Optional);
        n.ReadName("itemType", item.itemType, kUserItemTypeNames, Need::Required);
        // Both spellings look the same on screen, so a plain "missing" message would puzzle
        // whoever edits the file.
        if (!n.Has(kCharacteristics) && n.Has(kLatinCharacteristics))
            n.Error(kCharacteristics, "missing (its fifth letter is the Cyrillic С, not the Latin C of \"" +
                                          std::string(kLatinCharacteristics) + "\")");
        else
            n.Read(kCharacteristics, item.itemСharacteristics, Need::Required, Range::AtLeast(0));
        hasReward = hasReward || item.itemID == kBattlepassRewardItem;
        catalogue.items.push_back(std::move(item));
    }
    // Without an "items" key the required-list read covers the problem, so no second error is
    // added.
    if (!hasReward && root.Has("items"))
        root.Error("items", std::string("must hold the battle-pass reward item \"") + kBattlepassRewardItem + "\"");

    reader.ThrowIfAny();
    return catalogue;
}

Scriptables_User_Items Scriptables_User_Items::LoadFile(const std::string& path) {
    return LoadText(DataReader::ReadFile(path), path);
}

std::string Scriptables_User_Items::DefaultPath() { return Platform::DataDir() + "/items.json"; }

}  // namespace Tarnwick
