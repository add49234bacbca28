// What the toolkit tells the program, row by row, asked only through
// platform/Toolkit.h: a click's moment and maker, a close request's moment,
// and the order in which a message box reports while what others make
// meanwhile is handled. The same rows run on the in-memory toolkit (unit
// tests) and on the real one under Wine (toolkit.win32, toolkit.win64), so
// that what the fake tells the program's rule cannot drift from Windows
// unnoticed.
#include "ToolkitFixture.h"

#include "LabelName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace toolkitcontract {

void Fixture::MakeForm() {
    form_ = toolkit::NewForm(nullptr, kFormCaption);
    button_ = toolkit::NewButton(form_, kButtonText);
    toolkit::OnClick(button_, [this](toolkit::Control*, const toolkit::Click& click) {
        told_.push_back({"click", click.madeAt, click.maker});
    });
    toolkit::OnCloseQuery(form_, [this](std::uint32_t madeAt) {
        if (finishing_) return true;
        told_.push_back({"close", madeAt});
        return false;
    });
}

}  // namespace toolkitcontract

namespace {

using toolkitcontract::Fixture;
using toolkitcontract::Sent;
using toolkitcontract::Told;

// A moment told is the one the request was made at, give or take what the
// system's clock and its input take to stamp it.
constexpr std::int32_t kSlackMs = 50;
// How long a request waits before the program reads it: far beyond that.
constexpr unsigned kLateMs = 300;

std::vector<std::string> Whats(const Fixture& f) {
    std::vector<std::string> whats;
    for (const Told& told : f.ToldSoFar()) whats.push_back(told.what);
    return whats;
}

// The n-th of what the form was told that is `what`.
Told Nth(const Fixture& f, const std::string& what, std::size_t n = 0) {
    for (const Told& told : f.ToldSoFar())
        if (told.what == what && n-- == 0) return told;
    ADD_FAILURE() << "the form was not told a " << what;
    return Told{};
}

std::int32_t Difference(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b); }

void ExpectMadeAt(const Told& told, std::uint32_t made) {
    EXPECT_LE(std::abs(Difference(told.at, made)), kSlackMs)
        << told.what << " told as made at " << told.at << ", made at " << made;
}

void ExpectMadeWhileSent(const Told& told, const Sent& sent) {
    EXPECT_GE(Difference(told.at, sent.from), 0) << told.what << " told as made before it was sent";
    EXPECT_LE(Difference(told.at, sent.to), 0) << told.what << " told as made after the sender had its answer";
}

struct Row {
    const char* label;
    void (*check)(Fixture& f);
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.label; }

const Row kRows[] = {
    // ---- A click's moment and maker
    {"a click the user made is handed when it was made and the user as its maker, however late it is read",
     [](Fixture& f) {
         std::uint32_t made = 0;
         f.Run([&] { made = f.UserClicks(kLateMs); });
         ASSERT_EQ(Whats(f), (std::vector<std::string>{"click"}));
         ExpectMadeAt(Nth(f, "click"), made);
         EXPECT_EQ(Nth(f, "click").maker, Maker::User);
     }},
    {"a click another program posts counts as the user's, made when it was posted",
     [](Fixture& f) {
         std::uint32_t made = 0;
         f.Run([&] { made = f.OtherProgramPostsClick(kLateMs); });
         ASSERT_EQ(Whats(f), (std::vector<std::string>{"click"}));
         ExpectMadeAt(Nth(f, "click"), made);
         EXPECT_EQ(Nth(f, "click").maker, Maker::User);
     }},
    {"a click another program sends is handed that program as its maker, made as it arrives",
     [](Fixture& f) {
         const Sent* sent = nullptr;
         f.Run([&] { sent = &f.OtherProgramSendsClick(); });
         ASSERT_EQ(Whats(f), (std::vector<std::string>{"click"}));
         ExpectMadeWhileSent(Nth(f, "click"), *sent);
         EXPECT_EQ(Nth(f, "click").maker, Maker::OtherProgram);
     }},

    // ---- A close request's moment
    {"Alt+F4 the user pressed is a close request made when the key was pressed",
     [](Fixture& f) {
         std::uint32_t made = 0;
         f.Run([&] { made = f.UserPressesAltF4(kLateMs); });
         ASSERT_EQ(Whats(f), (std::vector<std::string>{"close"}));
         ExpectMadeAt(Nth(f, "close"), made);
     }},
    {"a close request another program posts is made when it was posted",
     [](Fixture& f) {
         std::uint32_t made = 0;
         f.Run([&] { made = f.OtherProgramPostsClose(kLateMs); });
         ASSERT_EQ(Whats(f), (std::vector<std::string>{"close"}));
         ExpectMadeAt(Nth(f, "close"), made);
     }},
    {"a close request another program sends is made as it arrives",
     [](Fixture& f) {
         const Sent* sent = nullptr;
         f.Run([&] { sent = &f.OtherProgramSendsClose(); });
         ASSERT_EQ(Whats(f), (std::vector<std::string>{"close"}));
         ExpectMadeWhileSent(Nth(f, "close"), *sent);
     }},

    // ---- The message box's report points
    // What waited for the box is handled first; shown, then the call kept
    // for once it is drawn, come with the box on the screen; what is made
    // then is handled there; ShowMessage returns once the box has gone.
    {"the box reports shown and the drawn call after what waited and before what is made while it shows",
     [](Fixture& f) {
         std::uint32_t before = 0, during = 0, shownAt = 0;
         f.Run([&] {
             f.BeforeTheBox([&] { before = f.UserClicks(0); });
             f.WhileTheBoxShows([&] { during = f.UserClicks(0); });
             toolkit::ShowMessage("Toolkit contract box", [&](std::uint32_t at) {
                 shownAt = at;
                 f.Note("shown", at);
                 toolkit::CallWhenDrawn(f.Form(), [&] { f.Note("drawn"); });
             });
             f.Note("dismissed");
         });
         ASSERT_EQ(Whats(f), (std::vector<std::string>{"click", "shown", "drawn", "click", "dismissed"}));
         EXPECT_TRUE(Nth(f, "shown").boxOnScreen);
         EXPECT_TRUE(Nth(f, "drawn").boxOnScreen);
         EXPECT_FALSE(Nth(f, "dismissed").boxOnScreen);
         ExpectMadeAt(Nth(f, "click", 0), before);
         ExpectMadeAt(Nth(f, "click", 1), during);
         EXPECT_LE(Difference(before, shownAt), 0) << "the first click was made before the box showed";
         EXPECT_GT(Difference(during, shownAt), 0) << "the second once it was on the screen";
     }},
    {"a close another program sends as the box is asked for is answered before the box shows",
     [](Fixture& f) {
         const Sent* sent = nullptr;
         std::uint32_t shownAt = 0;
         f.Run([&] {
             f.BeforeTheBox([&] { sent = &f.OtherProgramSendsClose(); });
             f.WhileTheBoxShows([] {});
             toolkit::ShowMessage("Toolkit contract box", [&](std::uint32_t at) {
                 shownAt = at;
                 f.Note("shown", at);
             });
             f.Note("dismissed");
         });
         ASSERT_EQ(Whats(f), (std::vector<std::string>{"close", "shown", "dismissed"}));
         ExpectMadeWhileSent(Nth(f, "close"), *sent);
         EXPECT_LE(Difference(Nth(f, "close").at, shownAt), 0) << "made before the box showed";
     }},
};

class ToolkitContract : public ::testing::TestWithParam<Row> {};

TEST_P(ToolkitContract, Row) {
    const std::unique_ptr<Fixture> fixture = toolkitcontract::NewFixture();
    GetParam().check(*fixture);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Wine, ToolkitContract, ::testing::ValuesIn(kRows), LabelName());
#else
INSTANTIATE_TEST_SUITE_P(Fake, ToolkitContract, ::testing::ValuesIn(kRows), LabelName());
#endif

}  // namespace
