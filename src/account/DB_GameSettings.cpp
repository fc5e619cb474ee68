#include "account/DB_GameSettings.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/DataReader.h"
#include "platform/Log.h"

namespace Tarnwick::DB {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {
// Records per list request; the store answers at most this many at once.
constexpr std::int32_t kListPage = 200;
}  // namespace

DB_GameSettings::DB_GameSettings() : alive_(std::make_shared<char>(0)) {}

std::string DB_GameSettings::Dump() const { return ToJson().dump(); }

ordered_json DB_GameSettings::ToJson() const {
    ordered_json j;
    j["versionGame"] = versionGame;
    j["userCount"] = userCount;
    j["isGetAllUsers"] = isGetAllUsers;
    j["itemsRewardBattlepass"] = itemsRewardBattlepass;
    return j;
}

bool DB_GameSettings::ReadJson(const json& j, Json::RecordNotes* notes) {
    if (!j.is_object()) return false;
    Json::RecordNotes own;
    Json::RecordReader r(notes ? notes : &own);
    r.Read(j, "versionGame", "", versionGame);
    // -1 is the store's "not loaded"; an index is a decimal of at most nine digits.
    r.Read(j, "userCount", "", userCount, -1, 999999999);
    if (const json* list = r.List(j, "itemsRewardBattlepass", "", 0)) {
        itemsRewardBattlepass.clear();
        for (std::size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i].is_string())
                itemsRewardBattlepass.push_back((*list)[i].get<std::string>());
            else
                r.Note(Json::RecordReader::At("itemsRewardBattlepass", i),
                       Platform::TypeProblem("a string", (*list)[i]) + "; refused");
        }
    }
    if (!notes)
        for (const auto& line : own) Platform::Log::Warning("game settings record: " + line);
    return true;
}

void DB_GameSettings::InstallationDB(IProfileServices& services, const std::string& URL_DB) {
    const std::uint64_t generation = ++loadGeneration_;
    std::weak_ptr<char> alive = alive_;
    services.GetRecord(URL_DB + "GameSettings/.json", [this, alive, generation, &services, URL_DB](const json& j) {
        if (alive.expired() || generation != loadGeneration_) return;
        DB_GameSettings loaded;
        loaded.ReadJson(j);
        userCount = loaded.userCount;
        versionGame = loaded.versionGame;
        GetAllUser(services, URL_DB);
    });
}

void DB_GameSettings::GetAllUser(IProfileServices& services, const std::string& URL_DB) {
    const std::uint64_t generation = loadGeneration_;
    std::weak_ptr<char> alive = alive_;
    auto current = [this, alive, generation] { return !alive.expired() && generation == loadGeneration_; };
    auto deliver = [this, current](const json& record) {
        if (!current()) return;
        auto user = DB_User::FromJson(record);
        if (user && gameManager) gameManager->AddUser(std::move(user));
    };
    for (std::int32_t i = 0; i < userCount; ++i) {
        if (gameManager) gameManager->AddUserReady(false);
    }
    // A page of records per answer; a store without the list is asked record
    // by record, with the HTTP client's bounded parallelism and retries.
    for (std::int32_t start = 0; start < userCount; start += kListPage) {
        const std::int32_t count = std::min(kListPage, userCount - start);
        const std::string page =
            URL_DB + "Users/.json?start=" + std::to_string(start) + "&limit=" + std::to_string(count);
        services.GetRecord(
            page,
            [current, deliver](const json& answer) {
                if (!current()) return;
                auto users = answer.find("users");
                if (users == answer.end() || !users->is_array()) return;
                for (const auto& record : *users) deliver(record);
            },
            [current, deliver, &services, URL_DB, start, count] {
                if (!current()) return;
                for (std::int32_t i = start; i < start + count; ++i)
                    services.GetRecord(URL_DB + "Users/" + std::to_string(i) + ".json", deliver);
            });
    }
    isGetAllUsers = true;
}

void DB_GameSettings::NewUser(IProfileServices& services, const std::string& URL_DB, const std::string& userIdXsolla) {
    // Without a loaded count there is no index to claim.
    if (userCount < 0) return;
    // The store accepts the record only at the current count and raises the
    // count itself; a stale count is refused and the reload registers again.
    const std::string index = std::to_string(userCount);
    auto record = std::make_shared<DB_User>();
    if (gameManager) {
        gameManager->SetNewUser(true);
        gameManager->RegistrationUser(record, index, userIdXsolla);
    }
    ++userCount;
    services.PutRecord(URL_DB + "GameSettings/.json", Dump());
}

}  // namespace Tarnwick::DB
