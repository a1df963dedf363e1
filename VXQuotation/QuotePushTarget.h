#pragma once
// Where the quotation facade sends the keys the CTP client hands back: the
// push connection's registration frames. Kinds of regPush: 0 replaces the
// server-side list, 1 adds. Each call returns false when a frame could not
// be built (the keys of frames already committed stay registered).

#include "VXQuotation/VXQuoteHandler.h"

class QuotePushTarget {
public:
    virtual ~QuotePushTarget() = default;
    virtual bool regPush(int kind, const CodeKeySet& keys) = 0;
    virtual bool unregPush(const CodeKeySet& keys) = 0;
    virtual bool unregPushAll() = 0;
};
