#pragma once
// Catalogue services a test replaces, put back as they were when the object
// goes. The process's singletons register theirs when first used (the
// quotation facade its prices and quotes, the trading-day keeper its day, the
// account manager its texts): a test that swaps some for fakes must give
// those back, and only those, to the tests that follow in the process. The
// others stay as they are then: one registered meanwhile is kept.
//
//   const vxtest::SavedCatalogueServices saved(&CatalogueServices::newPrice);

#include <functional>
#include <tuple>

#include "VXQuotation/CatalogueServices.h"

namespace vxtest {

class SavedCatalogueServices {
public:
    template <class... Fn>
    explicit SavedCatalogueServices(Fn CatalogueServices::*... members) {
        const auto now = CatalogueServices::get();
        m_restore = [saved = std::make_tuple(std::make_pair(members, (*now).*members)...)](CatalogueServices& s) {
            std::apply([&s](const auto&... kept) { ((s.*(kept.first) = kept.second), ...); }, saved);
        };
    }
    ~SavedCatalogueServices() { restore(); }
    SavedCatalogueServices(const SavedCatalogueServices&) = delete;
    SavedCatalogueServices& operator=(const SavedCatalogueServices&) = delete;

    void restore() const { CatalogueServices::update(m_restore); }

private:
    std::function<void(CatalogueServices&)> m_restore;
};

}  // namespace vxtest
