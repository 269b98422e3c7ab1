// Program start: the database is open and loaded before the later steps run, in their order.
#include "app/start.h"

#include "store/settings.h"
#include "test_support.h"

namespace {

class StartTest : public FreshDb {
protected:
    void TearDown() override {
        Start::steps() = {};
        FreshDb::TearDown();
    }
};

TEST_F(StartTest, StepsRunInOrderAfterTheDatabaseOpens) {
    std::vector<std::string> ran;
    auto note = [&](const char* step) {
        return [&ran, step] {
            EXPECT_TRUE(Db::isOpen());
            EXPECT_FALSE(Db::settings().is_null());
            ran.emplace_back(step);
        };
    };
    Start::steps().dataFolder = note("dataFolder");
    Start::steps().purgeBin = note("purgeBin");
    Start::steps().sync = note("sync");
    Start::run(path());
    EXPECT_EQ(ran, (std::vector<std::string>{"dataFolder", "purgeBin", "sync"}));
}

TEST_F(StartTest, UnsetStepsAreSkipped) {
    bool synced = false;
    Start::steps().sync = [&] { synced = true; };
    Start::run(path());
    EXPECT_TRUE(synced);
}

TEST_F(StartTest, AFailingStepStopsTheStart) {
    bool synced = false;
    Start::steps().purgeBin = [] { throw std::runtime_error("disk full"); };
    Start::steps().sync = [&] { synced = true; };
    EXPECT_THROW(Start::run(path()), std::runtime_error);
    EXPECT_FALSE(synced);
}

}  // namespace
