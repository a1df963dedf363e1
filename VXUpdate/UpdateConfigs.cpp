/*
 * Fills the update settings from a JSON document. The file is loaded and its root checked before a
 * setting is touched; then each key is judged on its own, so one bad value does not cost the
 * others.
 */
#include "VXUpdate/UpdateConfigs.h"

#include "Include/VXLog.h"
#include "VXUtility/Json/JDoc.h"

bool UpdateServerInfo::fromJson(const JValue& value) {
    if (!value.isArr()) return false;
    const JArr items(value);
    const JValue hostValue = items[0];
    const JValue portValue = items[1];
    // Both elements are checked before either member is written, so a refused entry changes
    // nothing. Port 65535 passes, 65536 does not.
    if (!hostValue.isStr() || !portValue.isUInt() || portValue.toUInt() > UINT16_MAX) return false;
    host = hostValue.toStr();
    port = static_cast<uint16_t>(portValue.toUInt());
    return true;
}

UpdateConfigs& UpdateConfigs::getInstance() {
    static UpdateConfigs configs;
    return configs;
}

bool UpdateConfigs::load(const char* path) {
    JDoc doc;
    if (!path || !doc.load(path) || !doc.root().isObj()) {
        VX_ASSERT_FAIL();
        return false;
    }
    fromJson(doc.root());
    return true;
}

void UpdateConfigs::fromJson(const JValue& root) {
    const JValue server = root.get("UpdateServer");
    const JValue broker = server.get("BrokerID");
    // An unsigned value above the signed range keeps the default.
    if (broker.isUInt() && broker.toUInt() <= INT32_MAX) brokerId = static_cast<int32_t>(broker.toUInt());
    const JValue name = server.get("UpdateName");
    // A missing name is set back to its default here, while the two numbers keep whatever they
    // held before the call.
    updateName = name.isStr() ? name.toStr() : "ZIVUV";
    const JValue app = server.get("AppName");
    appName = app.isStr() ? app.toStr() : "KTW";
    const JValue timeOut = server.get("TimeOut");
    if (timeOut.isUInt() && timeOut.toUInt() <= INT32_MAX) timeOutMs = static_cast<int32_t>(timeOut.toUInt());
    // A repeated call replaces the list instead of appending to it.
    servers.clear();
    if (const JValue ips = server.get("IPs"); ips.isArr()) {
        for (const JValue item : JArr(ips)) {
            auto info = std::make_shared<UpdateServerInfo>();
            // A malformed entry is logged and skipped; the good ones keep their file order.
            if (info->fromJson(item)) {
                servers.push_back(std::move(info));
            } else {
                VXLOG_ERR("Update.json: a server entry is not [host, port]");
            }
        }
    }
}
