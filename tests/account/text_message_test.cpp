/*
 * Tests the numbered text messages and the labels that follow the interface language. A lookup by
 * number stores its find in the library's message member and raises OnGetMessage_Event, so the
 * fixture records what a subscriber sees. The file loader is tried both on the shipped messages
 * and on a broken file written for the test. The language is one global value shared by the whole
 * process, so the label tests reset it on both sides.
 */
#include "account/Scriptables_Text_Message.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "account/Constants.h"
#include "account/System_Language.h"
#include "platform/DataError.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

using namespace Tarnwick;

namespace {

// Both lists are indexed by language, 0 for English and 1 for Russian, and every text is derived
// from the name so that a mix-up shows in a failure.
Text_Message Message(int id, const std::string& name) {
    Text_Message m;
    m.name = name;
    m.idMessage = id;
    m.nameMessage = {name + " title", name + " заголовок"};
    m.message = {name + " text", name + " текст"};
    return m;
}

class MessageLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // Two entries share number 3, so a lookup that took the last match would be told apart
        // from one that takes the first.
        library.textMessages = {Message(1, "first"), Message(3, "surrender"), Message(3, "second surrender")};
        sub = library.OnGetMessage_Event.Subscribe(
            [this](const Text_Message* m) { seen.push_back(m ? m->name : std::string("<none>")); });
    }
    // Declared before the subscription, so it is destroyed after it and the event is still there
    // when the subscription ends.
    Scriptables_Text_Message library;
    Platform::Subscription sub;
    std::vector<std::string> seen;
};

TEST_F(MessageLibrary, UnknownNumberRaisesTheLastMessageAgain) {
    library.GetFindeMessage(7);
    library.GetFindeMessage(1);
    library.GetFindeMessage(9);
    EXPECT_EQ(seen, (std::vector<std::string>{"<none>", "first", "first"}));
    ASSERT_TRUE(library.message);
    EXPECT_EQ(library.message->name, "first");
}

TEST_F(MessageLibrary, FirstOfTwoWithTheSameNumberWins) {
    library.GetFindeMessage(static_cast<int>(TypeTextMessage::surrender));
    EXPECT_EQ(seen, (std::vector<std::string>{"surrender"}));
}

TEST(TextMessage, GetTextMessageMatchesOnlyItsOwnNumber) {
    auto m = Message(2, "ability");
    EXPECT_EQ(m.GetTextMessage(2).name, "ability");
    // A number that does not match gives an empty message with idMessage 0, whose lists can still
    // be indexed for both languages.
    auto other = m.GetTextMessage(1);
    EXPECT_EQ(other.idMessage, 0);
    EXPECT_TRUE(other.name.empty() && other.GetNames()[0].empty() && other.GetMessage()[1].empty());
}

TEST(TextMessageData, ShipsTheThreeMessagesInBothLanguages) {
    auto list = Scriptables_Text_Message::LoadFile(Scriptables_Text_Message::DefaultPath());
    Scriptables_Text_Message library;
    library.textMessages = list;
    for (auto type : {TypeTextMessage::newItem, TypeTextMessage::selectAbility, TypeTextMessage::surrender}) {
        // An unknown number keeps the previous message, so without this reset a missing type would
        // pass on the text of the type before it.
        library.message.reset();
        library.GetFindeMessage(static_cast<int>(type));
        ASSERT_TRUE(library.message) << static_cast<int>(type);
        for (int lang : {0, 1}) {
            EXPECT_FALSE(library.message->nameMessage[lang].empty());
            EXPECT_FALSE(library.message->message[lang].empty());
        }
        // Equal texts would mean that one language was filled in with a copy of the other.
        EXPECT_NE(library.message->message[0], library.message->message[1]);
    }
}

TEST(TextMessageData, ReportsEveryProblemWithItsPlace) {
    // The process id keeps test runs going on at the same time from sharing the file.
    auto path = (std::filesystem::temp_directory_path() / ("messages-" + std::to_string(::getpid()) + ".json")).string();
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(path) << R"({"textMessages":[{"idMessage":"one","nameMessage":["a"],"message":["a","b"]},
                                               {"idMessage":2,"nameMessage":["a","b"],"message":["a",5]}]})";
    try {
        Scriptables_Text_Message::LoadFile(path);
        // This records a failure without leaving the test, so the file is still removed below.
        ADD_FAILURE() << "no error";
    } catch (const Platform::DataError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("textMessages[0].idMessage"), std::string::npos) << what;
        EXPECT_NE(what.find("textMessages[0].nameMessage"), std::string::npos) << what;
        EXPECT_NE(what.find("textMessages[1].message[1]"), std::string::npos) << what;
    }
    std::filesystem::remove(path);
}

class LanguageText : public ::testing::Test {
protected:
    void SetUp() override { Oskan::Constants::language = 0; }
    void TearDown() override { Oskan::Constants::language = 0; }
};

TEST_F(LanguageText, FollowsTheInterfaceLanguage) {
    Platform::Scene scene;
    std::vector<Platform::Text*> labels;
    std::vector<System::System_Language*> texts;
    for (int i = 0; i < 2; ++i) {
        auto* o = scene.CreateGameObject("Label" + std::to_string(i));
        labels.push_back(o->AddComponent<Platform::Text>());
        auto* l = o->AddComponent<System::System_Language>();
        l->texts = {"Play " + std::to_string(i), "Играть " + std::to_string(i)};
        l->tmpText = labels.back();
        texts.push_back(l);
    }
    scene.Step();
    EXPECT_EQ(labels[0]->text, "Play 0");
    // The labels are checked with no step in between, so the change must reach them within this
    // call.
    Oskan::Constants::SetLanguage(1);
    EXPECT_EQ(labels[0]->text, "Играть 0");
    EXPECT_EQ(labels[1]->text, "Играть 1");
    // A language without a text leaves the label alone.
    Oskan::Constants::SetLanguage(5);
    EXPECT_EQ(labels[1]->text, "Играть 1");
    // Destroyed texts stop listening.
    const auto before = Oskan::Constants::ChangeLanguageEvent.ListenerCount();
    scene.Destroy(&texts[0]->gameObject());
    scene.Step();
    // Only the first of the two labels was destroyed, so exactly one listener goes.
    EXPECT_EQ(Oskan::Constants::ChangeLanguageEvent.ListenerCount(), before - 1);
}

}  // namespace
