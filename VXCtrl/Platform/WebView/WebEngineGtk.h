#pragma once
// The web runtime on WebKitGTK 4.1: the environment is the default web context, a
// browser is a WebKitWebView laid over its window's drawing area at the view's rect.

#include "VXCtrl/Platform/WebView/WebEngine.h"

// Asks for the WebKitGTK environment; the answer comes through the UI event queue. A
// platform that hosts no native child widgets (no display) has no runtime: kWebFail.
int32_t createWebKitEnvironment(EnvironmentDone done);
