/*
 * Gathers the platform's monitors for a caller, keeping entries already listed.
 */
#include "VXCtrl/VXMonitors.h"

void collectMonitors(std::vector<MonitorInfo>& list) {
    for (MonitorInfo m : UIPlatform::get().monitors()) {
        if (m.dpi == 0) m.dpi = 96;
        list.push_back(m);
    }
}
