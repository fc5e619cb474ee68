/*
 * Puts a running store under many client threads at once and checks that neither racing nor a
 * sudden kill loses data. Both tests give each thread its own slot in vectors sized beforehand, so
 * the threads need no lock, and read the slots only after joining. The first has players compete
 * for the next free user index by reading the count, trying that index and starting over on a
 * conflict. The second keeps writing until the process is killed, then compares what a restarted
 * store holds with what each writer was told.
 */
#include "StoreProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace StoreTest;
using nlohmann::json;
using nlohmann::ordered_json;

// The store has to settle the race: two clients that both read a count of 7 both try index 7, one
// should get 200 and the other 409, read the count again and try the next one. At the end 50
// players must hold exactly the indices 0 to 49.
TEST(StoreConcurrency, RacingRegistrationsGetDistinctIndices)
{
    constexpr int Players = 50;
    TempDir dir;
    StoreProcess store(dir.Path());

    // The starting values mark what did not happen: index -1 is no record, resendStatus 0 is
    // settings not sent back. A resendStatus of -1 means the request got no response. `last` keeps
    // the final refusal for the failure message.
    struct Outcome {
        std::string accountId;
        long long index = -1;
        int conflicts = 0;
        int resendStatus = 0;
        std::string last;
    };
    std::vector<Outcome> outcomes(Players);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int p = 0; p < Players; ++p) {
        threads.emplace_back([&, p] {
            auto client = store.Client();
            const Account account = CreateAccount(*client, "racer" + std::to_string(p));
            outcomes[p].accountId = account.id;
            // Start the record writes together so that they really race.
            ready.fetch_add(1);
            // Accounts are made before this point, so the slower sign-ups do not spread the
            // players out.
            while (ready.load() < Players)
                std::this_thread::yield();
            // The bound keeps a store that answers 409 without end from hanging the test. A failed
            // read of the settings uses up an attempt too.
            for (int attempt = 0; attempt < 1000; ++attempt) {
                auto settings = client->Get("/GameSettings/.json");
                if (!settings)
                    continue;
                const json loaded = json::parse(settings->body, nullptr, false);
                const long long count = loaded.is_object() ? loaded.value("userCount", 0LL) : 0LL;
                auto put = client->Put("/Users/" + std::to_string(count) + ".json", Bearer(account.token),
                                       NewUserRecord(count, account.id, "racer" + std::to_string(p)).dump(),
                                       "application/json");
                if (put && put->status == 409) {
                    ++outcomes[p].conflicts;
                    continue;
                }
                if (put && put->status == 200)
                    outcomes[p].index = count;
                else
                    outcomes[p].last = put ? std::to_string(put->status) + " " + put->body : httplib::to_string(put.error());
                // The game then writes the settings back with the count it raised itself.
                if (put && put->status == 200 && loaded.is_object()) {
                    // `loaded` was read before the record was written, so its count may be behind
                    // by now: a player who took index 7 sends 8 while others may have brought the
                    // store to 12. The final check of userCount shows that such a write does not
                    // pull the count back.
                    json resend = loaded;
                    resend["userCount"] = count + 1;
                    resend["isGetAllUsers"] = true;
                    auto r = client->Put("/GameSettings/.json", Bearer(account.token), resend.dump(),
                                         "application/json");
                    outcomes[p].resendStatus = r ? r->status : -1;
                }
                break;
            }
        });
    }
    for (auto& t : threads)
        t.join();

    auto client = store.Client();
    std::set<long long> indices;
    std::set<std::string> owners;
    int conflicts = 0;
    for (int p = 0; p < Players; ++p) {
        const Outcome& o = outcomes[p];
        // Stops at the first player without a record, since index -1 would make the request below
        // meaningless.
        ASSERT_GE(o.index, 0) << "player " << p << " got no record: " << o.last;
        indices.insert(o.index);
        conflicts += o.conflicts;
        if (o.resendStatus != 0) {
            EXPECT_EQ(o.resendStatus, 200) << "a resent settings record with a stale or equal count is harmless";
        }
        // No record was overwritten: each player's index still holds its own record.
        const json record = json::parse(client->Get("/Users/" + std::to_string(o.index) + ".json")->body);
        EXPECT_EQ(record.value("userIdXsolla", ""), o.accountId);
        EXPECT_EQ(record.value("userIndex", ""), std::to_string(o.index));
        EXPECT_EQ(record.value("userName", ""), "racer" + std::to_string(p));
        owners.insert(record.value("userIdXsolla", ""));
    }
    // 50 different indices with 0 as the lowest and 49 as the highest leave no room for a gap.
    EXPECT_EQ(indices.size(), static_cast<std::size_t>(Players));
    EXPECT_EQ(*indices.begin(), 0);
    EXPECT_EQ(*indices.rbegin(), Players - 1);
    EXPECT_EQ(owners.size(), static_cast<std::size_t>(Players));
    const json settings = json::parse(client->Get("/GameSettings/.json")->body);
    EXPECT_EQ(settings.value("userCount", -1), Players);
    // A record that does not exist reads as the JSON text null, so nothing was written past the
    // last player.
    EXPECT_EQ(client->Get("/Users/" + std::to_string(Players) + ".json")->body, "null");
    RecordProperty("conflicts", conflicts);
}

// Each writer numbers its writes through battleCount. If write 40 was acknowledged and 41 was
// under way at the kill, the restarted store may hold 40 or 41: less is a lost write, more is a
// value that was not sent.
TEST(StoreConcurrency, KillNineLosesNoAcknowledgedWrite)
{
    constexpr int Writers = 8;
    TempDir dir;
    std::vector<Account> accounts(Writers);
    std::vector<long long> acked(Writers, -1);
    std::vector<long long> attempted(Writers, -1);
    {
        auto store = std::make_unique<StoreProcess>(dir.Path());
        {
            auto client = store->Client();
            // Done one after another, so that writer w gets index w while the count stands at w.
            for (int w = 0; w < Writers; ++w) {
                accounts[w] = CreateAccount(*client, "writer" + std::to_string(w));
                auto r = client->Put("/Users/" + std::to_string(w) + ".json", Bearer(accounts[w].token),
                                     NewUserRecord(w, accounts[w].id).dump(), "application/json");
                ASSERT_TRUE(r && r->status == 200);
            }
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int w = 0; w < Writers; ++w) {
            threads.emplace_back([&, w] {
                auto client = store->Client();
                // Bounds how long a writer can wait for an answer that will not come, and with it
                // the join below.
                client->set_read_timeout(5, 0);
                for (long long n = 1; !stop.load(); ++n) {
                    ordered_json record = NewUserRecord(w, accounts[w].id);
                    record["battleCount"] = n;
                    // Noted before the request goes out, while `acked` is set only after a 200.
                    // The two therefore enclose whatever the store may have kept.
                    attempted[w] = n;
                    auto r = client->Put("/Users/" + std::to_string(w) + ".json", Bearer(accounts[w].token),
                                         record.dump(), "application/json");
                    if (!r)
                        break; // the store is gone
                    if (r->status != 200) {
                        ADD_FAILURE() << "write refused: " << r->status << " " << r->body;
                        break;
                    }
                    acked[w] = n;
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The kill comes before `stop` is set, so the writers are still busy when it lands. Most
        // likely they leave through the failed request; the flag ends those that are between two
        // writes.
        store->Kill9();
        stop = true;
        for (auto& t : threads)
            t.join();
    }

    StoreProcess restarted(dir.Path());
    auto client = restarted.Client();
    for (int w = 0; w < Writers; ++w) {
        // Without an acknowledged write the comparisons below would prove nothing for this writer.
        ASSERT_GT(acked[w], 0) << "writer " << w << " never got an acknowledgement";
        const json record = json::parse(client->Get("/Users/" + std::to_string(w) + ".json")->body);
        const long long stored = record.value("battleCount", -1LL);
        EXPECT_GE(stored, acked[w]) << "writer " << w << " lost an acknowledged write";
        EXPECT_LE(stored, attempted[w]) << "writer " << w;
    }
    // Many writes to the same index count as one user.
    EXPECT_EQ(json::parse(client->Get("/GameSettings/.json")->body).value("userCount", -1), Writers);
    // Tokens survive the restart too.
    ordered_json record = NewUserRecord(0, accounts[0].id);
    auto r = client->Put("/Users/0.json", Bearer(accounts[0].token), record.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}
