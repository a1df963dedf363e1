/*
 * Splits a panel's layout object among its grids: saving opens a nested object per member and
 * loading finds it again by the same key, so a changed key loses that grid's saved settings.
 */
#include "Halvane/Frame/Report/ReportLayout.h"

#include "Include/VXLog.h"
#include "VXCtrl/VXUIBase.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

void saveReportMembers(JObjMut& obj, std::span<const ReportLayoutMember> members) {
    for (const ReportLayoutMember& m : members) {
        // An entry without a key or a grid is skipped; the others are still saved.
        if (!VX_ASSERT(m.key && m.member)) continue;
        JObjMut nested = obj.addObj(m.key);
        m.member->saveLayout(nested);
    }
}

void loadReportMembers(const JObj& obj, std::span<const ReportLayoutMember> members) {
    for (const ReportLayoutMember& m : members) {
        if (!VX_ASSERT(m.key && m.member)) continue;
        JValue nested = obj.get(m.key);
        // Anything but an object is no settings: the member keeps its defaults.
        m.member->loadLayout(nested.isObj() ? JObj(nested) : JObj());
    }
}
