// The box driver of the gate's tests: boxes that follow one another inside one call,
// each dialog object at the same place on the stack, are each answered once, in
// order; one beyond the answers is recorded and closed, so the call returns.

#include <string>
#include <vector>

#include "tests/TradeUI/DlgTrade/BoxRecorder.h"

namespace {

class BoxRecorderTest : public vxtest::BoxFixture {
protected:
    // Asks, then tells the answer, in one call as the gate does.
    std::vector<bool> askThenTell(int questions) {
        std::vector<bool> answers;
        for (int i = 0; i < questions; ++i) {
            const bool yes = showConfirm(nullptr, (L"第" + std::to_wstring(i + 1) + L"问").c_str());
            answers.push_back(yes);
            showError(nullptr, yes ? L"是" : L"否");
        }
        return answers;
    }

    vxtest::BoxRecorder boxes{*hp};
};

TEST_F(BoxRecorderTest, AnswersBoxesThatFollowOneAnotherInOrder) {
    using vxtest::SeenBox;
    struct Case {
        const char* name;
        std::vector<std::wstring> captions;
        std::vector<bool> answers;
        std::vector<std::wstring> seen;  // the boxes' texts, "unexpected " before one closed unanswered
        size_t left;
    } cases[] = {
        {"three questions and their answers", {L"是", L"确定", L"否", L"确定", L"是", L"确定"}, {true, false, true},
         {L"第1问", L"是", L"第2问", L"否", L"第3问", L"是"}, 0},
        // The last answer box is closed as unexpected: the call still returns.
        {"one answer short", {L"否", L"确定", L"是"}, {false, true},
         {L"第1问", L"否", L"第2问", L"unexpected 是"}, 0},
        {"answers left over", {L"是", L"确定", L"是", L"确定", L"是", L"确定"}, {true, true},
         {L"第1问", L"是", L"第2问", L"是"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.seen.clear();
        boxes.answer(c.captions);
        EXPECT_EQ(askThenTell(static_cast<int>(c.answers.size())), c.answers);
        EXPECT_EQ(boxes.left(), c.left);
        std::vector<std::wstring> seen;
        for (const SeenBox& b : boxes.seen)
            seen.push_back((b.title.starts_with(L"unexpected ") ? L"unexpected " : L"") + b.text);
        EXPECT_EQ(seen, c.seen);
    }
}

}  // namespace
