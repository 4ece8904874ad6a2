// The local analytics service: initialisation, tracking authorization per platform, event file.
#include "services/analytics/analytics_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/core_types.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/analytics/analytics_types.h"

namespace furrow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A start-up hook that is its own listener, as the game's is.
class Hook : public Behaviour, public TrackingAuthorizationListener {
public:
    // One entry for each call, in order, so both a wrong answer and a repeated one can be seen.
    // The words must match what trackingAuthorizationName returns, as the parameterised test
    // compares them directly.
    std::vector<std::string> heard;
    bool askThenGo = false;  // asks in its frame tick and is destroyed in the same frame
    void update() override {
        if (!askThenGo) return;
        askThenGo = false;
        // The request is still unanswered when the object is destroyed on the next line, which is
        // the case the destroyed-listener test needs.
        AnalyticsService::Instance().requestTrackingAuthorization(*this);
        world().destroy(object());
    }
    void onTrackingAuthorized() override { heard.push_back("authorized"); }
    void onTrackingDenied() override { heard.push_back("denied"); }
    void onTrackingRestricted() override { heard.push_back("restricted"); }
    void onTrackingNotDetermined() override { heard.push_back("notDetermined"); }
};

// The service and the registry are shared by the whole process: the service is reset before and
// after each test, while the types are registered once.
class AnalyticsTest : public ::testing::Test {
protected:
    AnalyticsTest() {
        static bool registered = false;
        if (!registered) {
            registerCoreTypes(registry());
            registerAnalyticsTypes(registry());
            registry().component<Hook>("TestAnalyticsHook");
            registered = true;
        }
        analytics().reset();
    }
    ~AnalyticsTest() override {
        // The service is reset before its folder is deleted. The folder's name stays empty in
        // tests that never called tempDir(), and then nothing is removed.
        analytics().reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    static AnalyticsService& analytics() { return AnalyticsService::Instance(); }
    Hook& hook() {
        SceneObject& o = world.createObject("Analytics");
        Hook& h = o.addComponent<Hook>();
        world.wake(o);
        return h;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.step(1.0 / 60.0);
    }
    std::string tempDir() {
        // The path depends only on the run's seed and the test's name, so repeated calls within
        // one test give the same folder, and creating it again does no harm.
        dir = (std::filesystem::temp_directory_path() /
               ("furrow-analytics-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::create_directories(dir);
        return dir;
    }

    LogCapture logs;
    World world;
    std::string dir;
};

TEST_F(AnalyticsTest, InitialiseIsRecordedAndListedInTheGlobal) {
    EXPECT_FALSE(analytics().isInitialised());
    analytics().initialise();
    EXPECT_TRUE(analytics().isInitialised());
    EXPECT_THAT(analytics().requests(), ElementsAre("init"));
    // The registry's globals must show the same state as the service's own methods.
    EXPECT_EQ(registry().global("analytics")->get(), Value(ValueList{"init"}));
    EXPECT_EQ(registry().global("analytics.initialised")->get(), Value(true));
}

TEST_F(AnalyticsTest, OnAndroidATrackingRequestIsRecordedButNeverAnswered) {
    // The platform has to be set before the request is made, as it decides whether there will be
    // an answer.
    world.platform().setKind(Platform::Kind::Android);
    Hook& h = hook();
    analytics().requestTrackingAuthorization(h);
    run(30);
    EXPECT_TRUE(h.heard.empty());
    EXPECT_THAT(analytics().requests(), ElementsAre("request_tracking"));
    EXPECT_TRUE(logs.contains(
        "analytics: tracking authorization is an iOS request; this device runs android, so it is "
        "not answered"));
}

class TrackingAnswerTest : public AnalyticsTest,
                           public ::testing::WithParamInterface<TrackingAuthorization> {};

TEST_P(TrackingAnswerTest, OnIosTheListenerHearsTheAnswerOnceOnTheNextFrame) {
    world.platform().setKind(Platform::Kind::Ios);
    // The answer is chosen beforehand; the request then delivers it through the listener function
    // that belongs to it.
    analytics().setTrackingAnswer(GetParam());
    Hook& h = hook();
    analytics().requestTrackingAuthorization(h);
    EXPECT_TRUE(h.heard.empty()) << "answered inside the request";
    run(1);
    EXPECT_THAT(h.heard, ElementsAre(trackingAuthorizationName(GetParam())));
    // Ten more frames would reveal a second call to the listener.
    run(10);
    EXPECT_EQ(h.heard.size(), 1u);
    EXPECT_EQ(analytics().lastAnswer(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    FourAnswers, TrackingAnswerTest,
    ::testing::Values(TrackingAuthorization::Authorized, TrackingAuthorization::Denied,
                      TrackingAuthorization::Restricted, TrackingAuthorization::NotDetermined),
    [](const auto& info) { return std::string(trackingAuthorizationName(info.param)); });

TEST_F(AnalyticsTest, AnswerNamesReadBack) {
    for (auto a : {TrackingAuthorization::Authorized, TrackingAuthorization::Denied,
                   TrackingAuthorization::Restricted, TrackingAuthorization::NotDetermined})
        EXPECT_EQ(trackingAuthorizationFromName(trackingAuthorizationName(a)), a);
    // Names are matched by case: "authorized" reads back, "Authorized" does not.
    EXPECT_FALSE(trackingAuthorizationFromName("Authorized").has_value());
}

TEST_F(AnalyticsTest, AListenerDestroyedBeforeTheAnswerIsNotCalled) {
    world.platform().setKind(Platform::Kind::Ios);
    // The hook asks in frame 1 and is gone before frame 2, when the answer would be due. The
    // request stays on record, but an answer nobody heard does not become the last answer.
    hook().askThenGo = true;
    run(5);
    EXPECT_THAT(analytics().requests(), ElementsAre("request_tracking"));
    EXPECT_TRUE(world.caughtErrors().empty());
    EXPECT_FALSE(analytics().lastAnswer().has_value());
}

TEST_F(AnalyticsTest, TheAnswerCanInitialiseTheService) {
    world.platform().setKind(Platform::Kind::Ios);
    // This form takes a plain function and no listener. Calling back into the service while it is
    // delivering must work, and "init" is recorded after the request that led to it.
    analytics().requestTrackingAuthorization(
        [](TrackingAuthorization) { AnalyticsService::Instance().initialise(); });
    EXPECT_FALSE(analytics().isInitialised());
    run(1);
    EXPECT_TRUE(analytics().isInitialised());
    EXPECT_THAT(analytics().requests(), ElementsAre("request_tracking", "init"));
}

TEST_F(AnalyticsTest, EventsAreAppendedToTheFileAsJsonLines) {
    std::string file = tempDir() + "/" + AnalyticsService::kDefaultFileName;
    // The file is set before initialising, so that the "init" event is written to it as the first
    // line.
    analytics().setEventFile(file);
    analytics().initialise();
    analytics().logEvent("level_start",
                         {{"level", 3}, {"mode", "cargo \"night\""}, {"fast", true}});
    // Naming the same file again must keep what is already there; emptying it would leave only
    // "quit" instead of three lines.
    analytics().setEventFile(file);  // a second session appends
    analytics().logEvent("quit");

    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    // The file and the lines in memory must agree exactly.
    EXPECT_EQ(lines, analytics().eventLines());
    EXPECT_THAT(lines[0], HasSubstr("\"seq\":1,"));
    EXPECT_THAT(lines[0], HasSubstr("\"event\":\"init\""));
    // Fields follow the event name in the order given, numbers and booleans are written without
    // quotes, and the quotes inside the text are escaped so that the line remains valid JSON.
    EXPECT_THAT(lines[1],
                HasSubstr("\"event\":\"level_start\",\"level\":3,\"mode\":\"cargo \\\"night\\\"\","
                          "\"fast\":true}"));
    EXPECT_THAT(lines[2], HasSubstr("\"event\":\"quit\"}"));
    for (const std::string& l : lines) {
        EXPECT_EQ(l.front(), '{');
        EXPECT_EQ(l.back(), '}');
    }
}

TEST_F(AnalyticsTest, AnUnwritableFileIsLoggedOnceAndEventsStayInMemory) {
    // The folder in this path does not exist, so opening the file for appending fails.
    std::string file = tempDir() + "/no-such-folder/events.jsonl";
    analytics().setEventFile(file);
    analytics().logEvent("a");
    analytics().logEvent("b");
    EXPECT_EQ(analytics().eventLines().size(), 2u);
    int complaints = 0;
    // Two events failed to reach the file, but the log must hold one complaint, not one per event.
    for (const std::string& l : logs.lines())
        if (l.find("analytics: cannot append events to " + file) != std::string::npos) ++complaints;
    EXPECT_EQ(complaints, 1);
}

TEST_F(AnalyticsTest, TheEventFileIsNeverALinkOrAPipe) {
    // The link targets sit inside the test's own folder and are removed with it.
    std::string outside = tempDir() + "/outside";
    std::filesystem::create_directories(outside);
    // Each case puts something other than a regular file where the event file belongs. A followed
    // link would change or create its target, and a plain blocking open of a pipe for writing
    // would wait for a reader and hang the test.
    struct Planted {
        const char* name;
        std::function<void(const std::string& at)> plant;
    } planted[] = {
        {"link to a file",
         [&](const std::string& at) {
             // The target exists and is empty, so a single event written through the link would
             // show.
             std::ofstream(outside + "/victim") << "";
             std::filesystem::create_symlink(outside + "/victim", at);
         }},
        {"link to a missing path",
         [&](const std::string& at) { std::filesystem::create_symlink(outside + "/made", at); }},
        {"pipe", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }},
    };
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.name);
        std::string file = tempDir() + "/" + AnalyticsService::kDefaultFileName;
        // This removes the previous case's link or pipe itself, not what a link points to;
        // creating the next one fails if the name is taken.
        std::filesystem::remove(file);
        p.plant(file);
        // The log is emptied so that the complaint found below belongs to this case, as every case
        // uses the same path. Setting the file again must therefore allow a new complaint.
        logs.clear();
        analytics().setEventFile(file);
        analytics().logEvent("a");
        ASSERT_FALSE(analytics().eventLines().empty());  // kept in memory
        EXPECT_TRUE(logs.contains("analytics: cannot append events to " + file)) << p.name;
    }
    // Checked after all the cases: the linked file is still empty, and the missing target was not
    // created through its link.
    std::ifstream victim(outside + "/victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "");
    EXPECT_FALSE(std::filesystem::exists(outside + "/made"));
}

}  // namespace
}  // namespace furrow
