#pragma once
// The game-settings record: the number of registered users and the version
// every client must run. It also drives loading and registering user records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "account/DB_User.h"
#include "account/ProfileServices.h"

namespace Tarnwick::DB {

// What the settings record reaches in the game manager that owns it.
class IGameSettingsOwner {
public:
    virtual ~IGameSettingsOwner() = default;
    // One entry per requested user record, false until validated.
    virtual void AddUserReady(bool ready) = 0;
    // A user record has arrived.
    virtual void AddUser(std::shared_ptr<DB_User> user) = 0;
    virtual void SetNewUser(bool value) = 0;
    // Fills and writes the new record, then schedules the reload.
    virtual void RegistrationUser(std::shared_ptr<DB_User> newUser, const std::string& newID,
                                  const std::string& userIdXsolla) = 0;
};

class DB_GameSettings {
public:
    // Stored, in this order.
    std::string versionGame;
    std::int32_t userCount = -1;  // -1: not loaded yet
    bool isGetAllUsers = false;   // written, never read back
    std::vector<std::string> itemsRewardBattlepass;

    // Runtime only.
    IGameSettingsOwner* gameManager = nullptr;

    DB_GameSettings();
    DB_GameSettings(const DB_GameSettings&) = delete;
    DB_GameSettings& operator=(const DB_GameSettings&) = delete;

    nlohmann::ordered_json ToJson() const;
    std::string Dump() const;
    // False (and nothing read) unless `j` is an object; values are checked as
    // DB_User::ReadJson checks them.
    bool ReadJson(const nlohmann::json& j, Json::RecordNotes* notes = nullptr);

    // `services` must outlive the requests this starts.
    void InstallationDB(IProfileServices& services, const std::string& URL_DB);
    void GetAllUser(IProfileServices& services, const std::string& URL_DB);
    void NewUser(IProfileServices& services, const std::string& URL_DB, const std::string& userIdXsolla);
    void AddNewUser(IProfileServices& services, const std::string& URL_DB, const std::string& userIdXsolla) {
        NewUser(services, URL_DB, userIdXsolla);
    }

    const std::string& GetVersionGame() const { return versionGame; }
    std::int32_t GetUserCount() const { return userCount; }

private:
    // Answers of an earlier load must not land in the lists of a later one.
    std::uint64_t loadGeneration_ = 0;
    std::shared_ptr<char> alive_;
};

}  // namespace Tarnwick::DB
