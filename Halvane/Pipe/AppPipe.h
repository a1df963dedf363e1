#pragma once
// The application's messages over the instance pipe: 2 check for updates,
// 3 install now, 4 downloaded version, 5 installed version, 6 version query
// and its answer. HalvaneApp::Pipe is this class and HalvaneApp::Client its
// Client; the application object's SocketPipe::INotify operations forward to
// checkVersion and onSlaveReceived here.
//
// A version in a payload is 8 bytes (updwire::versionBytes).

#include <functional>

#include "Halvane/Pipe/SocketPipe.h"
#include "Include/VXFunctions.h"

class VXUpdate;
struct UpdateHooks;

class AppPipe : public SocketPipe {
public:
    enum Message : uint8_t { kCheck = 2, kInstall = 3, kDownloaded = 4, kInstalled = 5, kVersion = 6 };

    // What the pipe's messages need of the application object.
    struct AppHooks {
        std::function<Version()> appVersion;  // HalvaneApp::getAppVersion
        std::function<Version()> exeVersion;  // HalvaneApp::getExeVersion
        // CompanyMsgCenter::onNewVersionInstalled.
        std::function<void(Version)> newVersionInstalled;
        // Runs a task on the thread pool (the install request).
        std::function<void(std::function<void()>)> runOnPool;
    };

    class Client : public SocketPipe::Client {
    public:
        Client(AppPipe& owner, int socket) : SocketPipe::Client(owner, socket), m_app(owner) {}
        // Messages 2, 3 and the query 6 from a slave.
        void onReceived(const uint8_t head[2], const uint8_t* payload) override;

    private:
        AppPipe& m_app;
    };

    // The application object holds its pipe from static initialisation on;
    // the updater exists only once the configuration is loaded: bind it
    // (with the hooks) before start. Messages before that are ignored.
    AppPipe(SocketPipe::INotify* notify, PostFn post);
    void bind(VXUpdate& update, AppHooks hooks);

    // The INotify operations of the application object.
    void checkVersion();
    void onSlaveReceived(const uint8_t head[2], const uint8_t* payload);

    // Fills the updater's pipe hooks: role, messages 4 and 5, message 3 to
    // the master, leaving the master role.
    void fillUpdateHooks(UpdateHooks& hooks);

protected:
    ClientPtr newClient(int socket) override;

private:
    VXUpdate* m_update = nullptr;  // not owned; the process-wide updater
    AppHooks m_hooks;
};
