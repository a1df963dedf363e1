#pragma once
// Report panels keep each grid's own settings (its column state) in a nested object of
// the panel's layout object, one key per grid. The keys, and their order in a saved
// layout, are fixed per panel:
//   spread positions     "rap0" summary grid, "rap1" detail grid
//   strategies           "drs0" strategy grid
//   condition orders     "drc0" condition grid (the fired-condition panel too)
//   exercise orders      "dro1" exercise-order grid
// A panel's saveLayout writes its members, then the base writes "i" last; its
// loadLayout lets the base check "i" first, then hands each member its object.

#include <span>

class JObj;
class JObjMut;
class VXUIBase;

namespace ReportLayoutKeys {
constexpr const char* kSpreadSummary = "rap0";
constexpr const char* kSpreadDetail = "rap1";
constexpr const char* kStrategy = "drs0";
constexpr const char* kCondition = "drc0";
constexpr const char* kExecOrder = "dro1";
}  // namespace ReportLayoutKeys

struct ReportLayoutMember {
    const char* key;   // one of ReportLayoutKeys
    VXUIBase* member;  // the panel's own grid
};

// One new empty object per member, in the given order, each filled by its member.
void saveReportMembers(JObjMut& obj, std::span<const ReportLayoutMember> members);

// Each member's loadLayout once, in the given order, with the first member whose key
// is exactly its key; without one, with no object (the member keeps its defaults).
void loadReportMembers(const JObj& obj, std::span<const ReportLayoutMember> members);
