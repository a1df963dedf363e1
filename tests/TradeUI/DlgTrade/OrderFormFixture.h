#pragma once
// An order form of the futures family headless over one account's books: the
// panel's form records each order it would start (after the gate let it
// through) instead of starting it, the account is logged in, and instruments
// with two decimals and a tick of 1 trade on SHFE and DCE. Boxes are answered
// and recorded.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "ConfirmFixture.h"
#include "Halvane/Controls/Themes.h"
#include "tests/support/OrderBookFixtures.h"

namespace orderform {

struct Started {
    InsertOrderInfoEx order;
    uint32_t logType;
};

template <class Form>
class RecordingForm : public Form {
public:
    using Form::Form;
    std::vector<Started> started;

protected:
    bool startOrder(InsertOrderInfoEx& order, uint32_t logType) override {
        started.push_back({order, logType});
        return true;
    }
};

template <class Frame>
class OrderFormFixture : public confirmtest::ConfirmFixture {
public:
    void SetUp() override {
        ConfirmFixture::SetUp();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        rb = addInstrument("rb2505", "SHFE", 10, CT_FUTURE, 2, [](CodeInfo& i) {
            i.priceTick = 1;
            i.productKey = infos().getTradeCodeKey(std::string_view("rb"));
        });
        m = addInstrument("m2505", "DCE", 10, CT_FUTURE, 2, [](CodeInfo& i) {
            i.priceTick = 1;
            i.productKey = infos().getTradeCodeKey(std::string_view("m"));
            i.useHistory = false;
        });
        account->setLogined(true);
        settings(R"({"t7":false})");
        // Continuous trading: no order is turned into a condition order.
        CodeInfo::setVarietyStatusLookup([](const CodeKey&) { return '2'; });
    }
    void TearDown() override {
        frame.reset();
        CodeInfo::setVarietyStatusLookup(nullptr);
        MainThemes::release(theme);
        ConfirmFixture::TearDown();
    }

    // A panel on the account with `code` selected (a position side when given).
    Frame& open(const CodeKey& code, char direction = 0) {
        frame = std::make_unique<Frame>();
        frame->setRect({0, 0, 900, 380});
        frame->setGroupSelAccGroup(SelAccGroup(account));
        select(code, direction);
        return *frame;
    }
    void select(const CodeKey& code, char direction = 0) {
        SelItemKey item;
        item.kind = SelItemKey::KindCode;
        item.code = code;
        item.direction = static_cast<DirectionType>(direction);
        frame->setSelItemKey(item);
    }
    auto& form() { return frame->subPanel(); }

    // Yesterday's positions of ag2512, generated as at login: (direction, volume) each.
    void holdings(std::initializer_list<std::pair<char, int>> sides) {
        int n = 0;
        for (const auto& [direction, volume] : sides) {
            const std::string id = "       " + std::to_string(++n);
            const auto r = books::detailReport(
                {.code = "ag2512", .direction = direction, .volume = volume, .id = id.c_str(), .exchange = "SHFE"});
            suit().onRspQryDetailPosition(&r, false);
        }
        suit().onRspQryDetailPosition(nullptr, true);
        infos().onCTPCodesUpdated(books::kDay, std::make_shared<TradeCodeInfos>(), {});
        std::lock_guard lock(suit().mutex());
        suit().setQueriesDoneUnsafe(true);
        suit().doGenerateUnsafe();
    }

    std::unique_ptr<MainThemes> theme;
    std::unique_ptr<Frame> frame;
    CodeKey rb, m;
};

}  // namespace orderform
