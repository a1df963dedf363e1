#pragma once
// The process entry: start-up in its fixed order with its boxes and exit
// codes, the modal login, the main window, the message loop on the calling
// thread (which thereby is the UI thread), and the shutdown that saves all
// state. The application object must exist before it is called.

#include <functional>
#include <string>

#include "Platform/UI/WinTypes.h"

namespace HalvaneMain {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitConfig = 1;
constexpr int kExitAppInit = 2;
constexpr int kExitLoginWindow = 3;
constexpr int kExitLayout = 4;
// No X display: the application's initialisation cannot show a window.
constexpr int kExitNoDisplay = 5;

constexpr const wchar_t* kErrorCaption = L"错误";
constexpr const wchar_t* kLoggerFailedCaption = L"日志加载失败";
constexpr const wchar_t* kLoginWindowFailed = L"创建登录窗口失败";
constexpr const wchar_t* kLayoutFailed = L"加载布局文件失败";

// Every box of the start-up before the toolkit's windows and the theme exist: the
// system's own box, and a record of its text (the box may be seen by no one).
void startupBox(const std::wstring& text, const wchar_t* caption);

// Called with the name of each shutdown step as it starts (a recorder of the
// order); none by default. Set before the entry runs.
using StepTrace = std::function<void(const char* step)>;
void setStepTrace(StepTrace trace);

}  // namespace HalvaneMain

// The command line, the previous instance and the show command are not used.
int wWinMain(HINSTANCE instance, HINSTANCE prevInstance, const wchar_t* cmdLine, int showCmd);
