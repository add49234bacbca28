// The toolkit contract's fixture over the in-memory toolkit: a fresh fake
// machine per row, the requests made through the fake's own calls, with the
// moments it is given; what waits meanwhile is a pause on its clock.
#include "ToolkitFixture.h"

#include "FakePlatform.h"

#include <deque>

namespace toolkitcontract {

namespace {

class FakeFixture : public Fixture {
public:
    FakeFixture() {
        fake::Reset();
        MakeForm();
    }
    ~FakeFixture() override { fake::Reset(); }

    void Run(const std::function<void()>& steps) override {
        fake::SetRunHook([&steps](toolkit::Control*) { steps(); });
        toolkit::Control* window = Form();
        toolkit::Run(window);
    }

    std::uint32_t UserClicks(unsigned lateMs) override { return ClickReadLate(lateMs); }
    std::uint32_t OtherProgramPostsClick(unsigned lateMs) override { return ClickReadLate(lateMs); }
    std::uint32_t UserPressesAltF4(unsigned lateMs) override { return CloseReadLate(lateMs); }
    std::uint32_t OtherProgramPostsClose(unsigned lateMs) override { return CloseReadLate(lateMs); }

    const Sent& OtherProgramSendsClick() override {
        Sent& sent = sends_.emplace_back();
        sent.from = fake::Now();
        fake::SendClick(Button());
        sent.to = fake::Now();
        return sent;
    }

    const Sent& OtherProgramSendsClose() override {
        Sent& sent = sends_.emplace_back();
        sent.from = fake::Now();
        fake::RequestClose(Form());
        sent.to = fake::Now();
        return sent;
    }

    void BeforeTheBox(std::function<void()> step) override { fake::BeforeBoxShows(std::move(step)); }
    void WhileTheBoxShows(std::function<void()> step) override { fake::WhileBoxShows(std::move(step)); }
    bool BoxOnScreen() override { return fake::Log("message").size() > fake::Log("message-closed").size(); }

private:
    std::uint32_t ClickReadLate(unsigned lateMs) {
        const std::uint32_t made = fake::Now();
        if (lateMs) platform::Pause(lateMs);
        fake::Click(Button(), made);
        return made;
    }

    std::uint32_t CloseReadLate(unsigned lateMs) {
        const std::uint32_t made = fake::Now();
        if (lateMs) platform::Pause(lateMs);
        fake::RequestClose(Form(), made);
        return made;
    }

    std::deque<Sent> sends_;  // its elements stay where they are
};

}  // namespace

std::unique_ptr<Fixture> NewFixture() { return std::make_unique<FakeFixture>(); }

}  // namespace toolkitcontract
