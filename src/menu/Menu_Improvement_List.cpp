/*
 * Turns applied bonuses into rows of text: SpawnString finds a free cell or instantiates a row,
 * stores the bonus type and names in it, writes the figure made by ValueText and refreshes the
 * language. A row's busyCell counter decides where the next bonus goes, so it advances as soon as
 * a cell is taken. SpawnString only appends, so ClearList has to run before another set of bonuses
 * is shown.
 */
#include "menu/Menu_Improvement_List.h"

#include "account/Constants.h"
#include "menu/MenuCommon.h"
#include "platform/Math.h"

namespace Tarnwick::Menu {

namespace {
constexpr float kClearDelay = 0.03f;
}  // namespace

// The sign comes from typeValue alone, so countStats is a magnitude: 0.5 with deduct, isInt and
// isPercent becomes 50 and then "-50%".
std::string Menu_Improvement_List::ValueText(float countStats, TypeValue typeValue, bool isInt, bool isPercent) {
    std::string text = typeValue == TypeValue::adding ? "+" : typeValue == TypeValue::deduct ? "-" : "";
    if (isInt)
        // 0.29 × 100 is 28.999998 in floats: the nearest whole number is the one meant.
        text += std::to_string(Platform::Mathf::RoundToInt(isPercent ? countStats * 100 : countStats));
    else
        text += FormatN2(countStats);
    if (isPercent) text += "%";
    return text;
}

void Menu_Improvement_List::SpawnString(const DB::DB_User* /*curUser*/, TypeImprovement typeImprovement,
                                        float countStats, TypeValue typeValue, bool isInt, bool isPercent) {
    // Each bonus takes a cell of its own: the first free cell of the rows, else a new row.
    Menu_Improvement_String* row = nullptr;
    int cell = 0;
    for (auto& r : improvementStrings) {
        Menu_Improvement_String* s = r.get();
        if (s && s->busyCell < s->maxCell) {
            row = s;
            cell = s->busyCell++;
            break;
        }
    }
    if (!row && improvementStringPrefab) {
        Platform::GameObject* o = scene().Instantiate(*improvementStringPrefab, {}, {}, contentObject.get());
        row = o ? o->GetComponent<Menu_Improvement_String>() : nullptr;
        if (row) {
            ++row->busyCell;
            row->SetEnabled(true);
            improvementStrings.emplace_back(row);
        }
    }
    if (!row) return;

    const auto c = static_cast<std::size_t>(cell);
    if (row->typeDataString.size() <= c) row->typeDataString.resize(c + 1);
    row->typeDataString[c] = typeImprovement;
    for (const DataString& d : dataString)
        if (d.typeImprovement == typeImprovement)
            (cell == 0 ? row->namesStringCellOne : row->namesStringCellTwo) = d.namesString;
    if (c < row->countText.size() && row->countText[c])
        row->countText[c]->text = ValueText(countStats, typeValue, isInt, isPercent);
    // Comes after the names and busyCell are set, because ChangeLanguage writes the second name
    // only once busyCell is 2.
    row->ChangeLanguage(Oskan::Constants::language);

    if (!improvementStrings.empty() && nameObject && !nameObject->activeSelf()) nameObject->SetActive(true);
}

void Menu_Improvement_List::ClearList() {
    if (Platform::Transform* content = contentObject.get())
        for (Platform::Transform* child : content->children()) scene().Destroy(&child->gameObject(), kClearDelay);
    SetShown(nameObject, false);
    // Emptied at once although the row objects go after kClearDelay, so a SpawnString in between
    // builds new rows instead of filling doomed ones.
    improvementStrings.clear();
}

}  // namespace Tarnwick::Menu
