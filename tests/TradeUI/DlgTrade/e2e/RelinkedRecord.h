#pragma once
// Points an instrument's key at another catalogue record while it lives and
// back at its own record after: an instrument gone from the catalogue (the
// record of nothing) or one that expired (a copy with an earlier expiry
// date), as they look to a panel that chose the instrument before.

#include <memory>
#include <mutex>

#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/NullCodeInfo.h"

namespace vxtest {

class RelinkedRecord {
public:
    RelinkedRecord(const CodeKey& key, CodeInfoBasePtr record) : m_key(key), m_own(key.getCodeInfo()) {
        link(std::move(record));
    }
    ~RelinkedRecord() { link(m_own); }
    RelinkedRecord(const RelinkedRecord&) = delete;
    RelinkedRecord& operator=(const RelinkedRecord&) = delete;

    static CodeInfoBasePtr gone() { return NullCodeInfo::instance(); }
    // The key's record with another expiry date (yyyymmdd).
    static CodeInfoBasePtr expiredOn(const CodeKey& key, int32_t day) {
        const CodeInfoPtr held = key.getCodeInfo();
        if (!held) return nullptr;
        auto copy = std::make_shared<CodeInfo>(*held);
        copy->expireDate = day;
        return copy;
    }

private:
    void link(CodeInfoBasePtr record) {
        CodeInfos& infos = CodeInfos::getInstance();
        std::unique_lock lock(infos.keyLock());
        infos.linkCodeInfoUnsafe(m_key, std::move(record));
    }

    CodeKey m_key;
    CodeInfoBasePtr m_own;
};

}  // namespace vxtest
