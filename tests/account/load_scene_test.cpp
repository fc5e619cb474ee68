/*
 * Drives the loading component through simulated frames and checks what the player would see: the
 * fill of the bar, its text, the cursor and the menu state. The fixture registers a loader scene
 * at build index 0 and, where a test wants one, a main scene at index 1, then steps the scene
 * loader by hand. A probe beside the component copies the progress into a list that the fixture
 * owns, so the record outlives the loader scene. The last test skips the scene loader's scenes and
 * steps a scene of its own that already holds a game manager.
 */
#include "account/LoadScene.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "account/Constants.h"
#include "platform/SceneLoader.h"
#include "platform/Widgets.h"

using namespace Tarnwick;
using Oskan::Constants;
using Oskan::MenuState;

namespace {

// Writes down what the loader shows at the end of every frame of its scene.
struct ProgressProbe : Platform::Component {
    LoadScene* loader = nullptr;
    std::vector<std::pair<float, std::string>>* shown = nullptr;
    void LateUpdate() override {
        // Frames before the load starts are left out, so the list holds load frames only and its
        // size can be checked exactly.
        if (loader->isStartLoad) shown->emplace_back(loader->progressBar->fillAmount(), loader->progressText->text);
    }
};

class Loader : public ::testing::Test {
protected:
    // The menu state and install flag are static and outlive a test, so they are reset on both
    // sides of it.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        Constants::menuState = MenuState::None;
        Constants::installMenu = false;
    }

    // The loader scene: a progress bar, its text and the loader component.
    void AddLoaderScene() {
        sceneLoader.Register(0, "Loader", {[this](Platform::Scene& s) {
                                 // Built inactive so that its fields are set before it wakes.
                                 auto* o = s.CreateGameObject("Loader");
                                 o->SetActive(false);
                                 auto* bar = s.CreateGameObject("ProgressBar")->AddComponent<Platform::Image>();
                                 bar->type = Platform::Image::Type::Filled;
                                 bar->SetFillAmount(0);
                                 auto* text = s.CreateGameObject("ProgressText")->AddComponent<Platform::Text>();
                                 auto* l = o->AddComponent<LoadScene>();
                                 l->progressBar = bar;
                                 l->progressText = text;
                                 l->sceneLoader = &sceneLoader;
                                 l->cursor = &cursor;
                                 loader = l;
                                 this->bar = bar;
                                 this->text = text;
                                 auto* probe = o->AddComponent<ProgressProbe>();
                                 probe->loader = l;
                                 probe->shown = &shown;
                                 // Activation comes last, once the pointers of both the loader and
                                 // the probe are set.
                                 o->SetActive(true);
                             }});
    }
    // The main scene is built in two stages, so the load passes 0.45.
    void AddMainScene() {
        sceneLoader.Register(1, "Main", {[](Platform::Scene& s) { s.CreateGameObject("SceneManager"); },
                                         [](Platform::Scene& s) { s.CreateGameObject("GameManager"); }});
    }

    Platform::SceneLoader sceneLoader;
    Platform::Cursor cursor;
    LoadScene* loader = nullptr;
    Platform::Image* bar = nullptr;
    Platform::Text* text = nullptr;
    std::vector<std::pair<float, std::string>> shown;
};

TEST_F(Loader, LoadsTheMainSceneWithProgress) {
    AddLoaderScene();
    AddMainScene();
    auto* first = sceneLoader.LoadScene(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(cursor.visible);
    EXPECT_EQ(cursor.lockState, Platform::CursorLockMode::Locked);

    // The limit of 200 frames is 4 simulated seconds, so a load that never finishes fails the next
    // check instead of hanging. After the switch the old scene pointer is only compared, not
    // followed.
    for (int frame = 0; frame < 200 && sceneLoader.current() == first; ++frame) sceneLoader.Step(0.02f);
    ASSERT_NE(sceneLoader.current(), first);
    EXPECT_EQ(sceneLoader.current()->buildIndex, LoadScene::kMainSceneIndex);
    EXPECT_NE(sceneLoader.current()->Find("GameManager"), nullptr);
    // Nothing starts before the 0.3 s delay; then 0, half and full.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].second, "0%");
    // With one of the two stages built the raw progress is 0.45; divided by 0.9 this shows as 0.5.
    EXPECT_FLOAT_EQ(shown[1].first, 0.5f);
    EXPECT_EQ(shown[1].second, "50%");
    EXPECT_FLOAT_EQ(shown[2].first, 1.0f);
    EXPECT_EQ(shown[2].second, "100%");
}

TEST_F(Loader, NoMainSceneMeansNoLoad) {
    AddLoaderScene();
    auto* first = sceneLoader.LoadScene(0);
    // Fifty frames of 0.02 s make one second, well past the 0.3 s delay. The start flag is
    // therefore set, yet with no scene at index 1 the loader stays where it is.
    for (int frame = 0; frame < 50; ++frame) sceneLoader.Step(0.02f);
    EXPECT_EQ(sceneLoader.current(), first);
    EXPECT_TRUE(loader->isStartLoad);
    EXPECT_FALSE(sceneLoader.loading());
}

TEST(LoaderProgress, FormatsWholePerCent) {
    EXPECT_EQ(LoadScene::FormatProgress(0.45f / 0.9f), "50%");
    EXPECT_EQ(LoadScene::FormatProgress(0.9f / 0.9f), "100%");
    EXPECT_EQ(LoadScene::FormatProgress(0.0f), "0%");
    // The text carries no decimals: 33.3 per cent is shown as 33%.
    EXPECT_EQ(LoadScene::FormatProgress(0.333f), "33%");
}

TEST_F(Loader, InTheMainSceneItAsksForTheSignInScreenEveryFrame) {
    // This scene is not registered with the scene loader, and the component gets no bar or text,
    // so this path must work without them.
    Platform::Scene scene("Main");
    scene.CreateGameObject("GameManager");
    auto* l = scene.CreateGameObject("Loader")->AddComponent<LoadScene>();
    l->sceneLoader = &sceneLoader;
    l->cursor = &cursor;
    // The cursor starts hidden and locked, the opposite of the expected result, so the later
    // checks prove that the component changed it.
    cursor.visible = false;
    cursor.lockState = Platform::CursorLockMode::Locked;
    std::vector<bool> installs;
    auto sub = Constants::InstallMenuEvent.Subscribe([&](bool v) { installs.push_back(v); });

    scene.Step();  // takes the game manager
    EXPECT_TRUE(l->gameManager);
    EXPECT_TRUE(installs.empty());
    // The first step only picked up the game manager; each of these three frames then raises the
    // event once.
    scene.RunFrames(3);
    EXPECT_EQ(installs, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Constants::menuState, MenuState::Authorization);
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.lockState, Platform::CursorLockMode::None);
    // One more second would be enough for the 0.3 s delay to run out, so this shows that no load
    // begins here.
    scene.RunSeconds(1.0);
    EXPECT_FALSE(l->isStartLoad);
    EXPECT_FALSE(sceneLoader.loading());
}

}  // namespace
