#include "Include/VXLog.h"
#include "VXQuotation/Vexo/QuoteServer.h"

// Stand-in until the push connection lands: the sequence ends here.
bool QuoteServer::connectPush() {
    VXLOG_INFO("push connection not built yet");
    return true;
}
