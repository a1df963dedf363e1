#pragma once
// Building template-data blocks and recording what a parser hands out.

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "Include/VXFunctions.h"
#include "VXQuotation/Vexo/Parser/DynPackageParser.h"
#include "tools/sim/quote/SimBytes.h"

namespace vxtest {

using Bytes = vxsim::Bytes;

// Writes every callback as text: "id=value;" for items, "A(n);", "r0;",
// "0:id=value;", "/r;", "/A;", "end;".
class RecordingParser : public DynPackageParser {
public:
    std::string log;
    int32_t refuseId = -1;

    static std::string text(uint8_t type, const uint8_t* v) {
        switch (type) {
        case IT_String: return std::string(readString(v));
        case IT_UString: return to_utf8String(readUString(v));
        case IT_Int8: return fmt::format("{}", readUInt8(v));
        case IT_Int16: return fmt::format("{}", readInt16(v));
        case IT_Int32: return fmt::format("{}", readInt32(v));
        case IT_Int64: return fmt::format("{}", readInt64(v));
        case IT_Float: return fmt::format("{}", readFloat(v));
        case IT_Double: return fmt::format("{}", readDouble(v));
        default: return "[]";
        }
    }

    void OnPackageBegin(const uint8_t*, uint32_t) override { log.clear(); }
    bool onItem(const Item& item, const uint8_t* value) override {
        if (item.id == refuseId) {
            log += "refuse;";
            return false;
        }
        log += fmt::format("{}={};", item.id, text(item.type, value));
        return true;
    }
    void OnArrayBegin(uint32_t count) override { log += fmt::format("A({});", count); }
    void OnArrayRowBegin(uint32_t row) override { log += fmt::format("r{};", row); }
    void OnArrayItem(uint32_t row, int32_t id, const uint8_t* value, uint8_t type) override {
        log += fmt::format("{}:{}={};", row, id, text(type, value));
    }
    void OnArrayRowEnd(uint32_t) override { log += "/r;"; }
    void OnArrayEnd() override { log += "/A;"; }
    void OnPackageEnd() override { log += "end;"; }
};

// Templates used by the parser tests. Package 6 names an unknown item type,
// the second package 1 repeats an id and package -3 has a negative one: three
// assertion records when the file is read.
inline const char* kTestTemplates = R"(<?xml version="1.0" encoding="utf-8"?>
<vxpackets>
  <vxpacket id="1"><int8 id="1"/><int8 id="2"/><int8 id="3"/></vxpacket>
  <vxpacket id="2" mask="0"><int16 id="1"/><int32 id="2"/><int64 id="3"/><float id="4"/><double id="5"/></vxpacket>
  <vxpacket id="3" mask="0"><string id="1"/><string id="2" charset="unicode"/><int8 id="3"/></vxpacket>
  <vxpacket id="4" mask="0"><int8 id="1"/><array id="6"><int8 id="7"/><int16 id="8"/></array><int8 id="2"/></vxpacket>
  <vxpacket id="5" mask="0"><bigarray id="6" mask="0"><int32 id="9"/><string id="10"/></bigarray></vxpacket>
  <vxpacket id="6" mask="0"><int8 id="1"/><mystery id="2"/><int8 id="3"/></vxpacket>
  <vxpacket id="7" mask="0"><int8 id="1"/></vxpacket>
  <vxpacket id="1"><int32 id="1"/></vxpacket>
  <vxpacket id="-3"><int8 id="1"/></vxpacket>
</vxpackets>
)";

}  // namespace vxtest
