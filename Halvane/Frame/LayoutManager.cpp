#include "Halvane/Frame/LayoutManager.h"

#include <string>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"

LayoutManager& LayoutManager::getInstance() {
    static LayoutManager manager;
    return manager;
}

namespace {

// folder + "/" + the file name; a cut path is never read.
bool loadObject(JDoc& doc, const std::string& folder) {
    if (folder.empty()) return false;
    char path[kMaxPath];
    if (formatMaxPath(path, "%s/%s", folder.c_str(), LayoutManager::kFileName) <= 0) return false;
    if (!doc.load(path)) return false;
    if (doc.root().isObj()) return true;
    VXLOG_WARN("layout file is not an object: {}", path);
    doc = JDoc();
    return false;
}

}  // namespace

bool LayoutManager::load() {
    const PathConfig& paths = PathConfig::getInstance();
    const std::string installed = *paths.dirCfgA() ? std::string(paths.dirCfgA()) + "/UICfg" : std::string();
    if (loadObject(m_doc, paths.dirAccLayoutA()) || loadObject(m_doc, installed)) return true;
    VXLOG_ERR("no layout to show");
    return false;
}

JObj LayoutManager::getLayout() const { return JObj(m_doc.root()); }

void LayoutManager::release() { m_doc = JDoc(); }
