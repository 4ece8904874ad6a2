// The cargo autoplay's runs and command: a run out of game time is lost and says where the
// tractor was, a lost run fails the command, the JSON report carries a won run, bad arguments are
// refused with a clear message.
#include "app/autoplay/cargo_command.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay/cargo_autoplay.h"

namespace furrow {
namespace {

// Plays cargo levels both directly through playCargoLevel and through the command around it,
// checking the result fields in the first case and the exit status and text in the second. Losing
// is forced by a time limit of a few game seconds, while the JSON case plays a run to its win
// under the default limit. The argument cases expect a refusal with nothing on the normal output.
TEST(CargoAutoplayRunTest, ARunOutOfTimeIsLostAndSaysWhereTheTractorWas) {
    CargoAutoplayDef def;
    def.limitSeconds = 3.0;
    CargoRunResult r = playCargoLevel(1, 0, def);
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.coins, 0);
    EXPECT_NE(r.problem.find("not won after 3 s of game time"), std::string::npos) << r.problem;
    EXPECT_NE(r.problem.find("tractor at ("), std::string::npos) << r.problem;
    EXPECT_GE(r.gameSeconds, 3.0);
}

TEST(CargoAutoplayRunTest, ALostRunMakesTheCommandFail) {
    std::ostringstream out, err;
    // A lost run gives status 1, distinct from the 2 of refused arguments. Naming one level and
    // one tractor narrows the table to a single run, hence "0 of 1".
    EXPECT_EQ(runCargoAutoplayCommand({"--level", "2", "--tractor", "1", "--limit", "2"}, out, err),
              1);
    EXPECT_NE(out.str().find("level 2 tractor 1: NOT WON"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("0 of 1 runs won"), std::string::npos) << out.str();
}

TEST(CargoAutoplayCommandTest, TheJsonReportCarriesTheRun) {
    std::ostringstream out, err;
    EXPECT_EQ(runCargoAutoplayCommand({"--level", "1", "--tractor", "2", "--json"}, out, err), 0)
        << out.str() << err.str();
    const std::string json = out.str();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that also fixes the order of the keys. It stops before the distance, whose value is not
    // pinned.
    EXPECT_EQ(
        json.rfind("{\"runs\": [{\"level\": 1, \"tractor\": 2, \"won\": true, \"coins\": 100, "
                   "\"distance\": ",
                   0),
        0u)
        << json;
    EXPECT_NE(json.find("\"game_time\": "), std::string::npos) << json;
    EXPECT_NE(json.find("\"wall_time\": "), std::string::npos) << json;
    EXPECT_EQ(json.find("problem"), std::string::npos) << json;
    // The last four characters close the run, the list and the report, then end the line.
    EXPECT_EQ(json.substr(json.size() - 4), "}]}\n") << json;
}

struct BadArgs {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadArgs;
// failures then show the case's name.
void PrintTo(const BadArgs& args, std::ostream* os) {
    *os << args.name;
}

class CargoAutoplayArgsTest : public ::testing::TestWithParam<BadArgs> {};

TEST_P(CargoAutoplayArgsTest, IsRefusedWithStatusTwoAndSaysWhy) {
    std::ostringstream out, err;
    EXPECT_EQ(runCargoAutoplayCommand(GetParam().args, out, err), 2);
    EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

// Tractor 4 is the first index past the accepted 0 to 3, and a limit of 0 is refused too. In
// NegativeLevel, "-1" must be taken as the value of --level, not as another flag, to get this
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, CargoAutoplayArgsTest,
    ::testing::Values(
        BadArgs{"LevelPastTheLast", {"--level", "5"}, "--level takes a cargo level index"},
        BadArgs{"NegativeLevel", {"--level", "-1"}, "--level takes a cargo level index"},
        BadArgs{"TractorIsTheJeep", {"--tractor", "4"}, "--tractor takes a tractor from 0 to 3"},
        BadArgs{"NotANumber", {"--tractor", "red"}, "--tractor takes a tractor"},
        BadArgs{"NoTimeLimit", {"--limit", "0"}, "--limit takes a number of seconds"},
        BadArgs{"MissingValue", {"--level"}, "unexpected argument \"--level\""},
        BadArgs{"Unknown", {"--fast"}, "unexpected argument \"--fast\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace furrow
