/*
 * Carries the update dialogue between running instances of the program. Requests from a slave
 * reach Client::onReceived in the master; announcements and version answers reach onSlaveReceived
 * in the slave. fillUpdateHooks gives the updater its way back into the pipe as plain functions.
 */
#include "Halvane/Pipe/AppPipe.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "VXUpdate/UpdateFrames.h"
#include "VXUpdate/UpdateHooks.h"
#include "VXUpdate/VXUpdate.h"

namespace {

// Gets no length, so each caller checks head[1] first.
Version readVersion(const uint8_t* bytes) { return Version(updwire::readVersionBytes(bytes)); }

}  // namespace

AppPipe::AppPipe(SocketPipe::INotify* notify, PostFn post) : SocketPipe(notify, std::move(post)) {}

void AppPipe::bind(VXUpdate& update, AppHooks hooks) {
    // The receive threads read both members without a lock, so they must be in place before start
    // launches those threads.
    if (isStarted()) VX_ASSERT_FAIL();
    m_update = &update;
    m_hooks = std::move(hooks);
}

SocketPipe::ClientPtr AppPipe::newClient(int socket) { return std::make_shared<Client>(*this, socket); }

void AppPipe::Client::onReceived(const uint8_t head[2], const uint8_t*) {
    if (!m_app.m_update) return;
    VXUpdate& update = *m_app.m_update;
    switch (head[0]) {
    case kCheck:
        if (update.enabled) update.startConnect();
        else m_app.sendToMaster(kCheck);
        break;
    case kInstall:
        // Installation moves files and restarts: not on the pipe's thread.
        if (m_app.m_hooks.runOnPool) m_app.m_hooks.runOnPool([&update] { update.requestInstall(); });
        break;
    case kVersion: {
        // The length byte counts the payload alone: 8 bytes of version and 4 of date make 12, and
        // the 2 head bytes bring the array to 14.
        uint8_t answer[14] = {kVersion, 12};
        const auto version = updwire::versionBytes(update.version.load());
        std::copy(version.begin(), version.end(), answer + 2);
        const uint32_t date = update.versionDate.load();
        // Low byte first: a date of 0x01020304 goes out as 04 03 02 01. The slave finds these
        // bytes at payload[8] to payload[11], as its payload starts after the head.
        for (int i = 0; i < 4; ++i) answer[10 + i] = static_cast<uint8_t>(date >> (8 * i));
        send(answer, sizeof(answer));
        break;
    }
    default: break;
    }
}

void AppPipe::onSlaveReceived(const uint8_t head[2], const uint8_t* payload) {
    if (!m_update) return;
    VXUpdate& update = *m_update;
    const Version app = m_hooks.appVersion ? m_hooks.appVersion() : Version();
    switch (head[0]) {
    case kDownloaded:
        if (head[1] != 8 || !payload) {
            VX_ASSERT_FAIL();
            return;
        }
        update.version = readVersion(payload).value;
        break;
    case kInstalled:
        if (head[1] != 8 || !payload) {
            VX_ASSERT_FAIL();
            return;
        }
        if (m_hooks.newVersionInstalled) m_hooks.newVersionInstalled(readVersion(payload));
        break;
    case kVersion: {
        if (head[1] != 12 || !payload) {
            VX_ASSERT_FAIL();
            return;
        }
        const Version received = readVersion(payload);
        update.version = received.value;
        // Each byte is widened before the shift; as a plain int, a top byte of 128 or more would
        // not fit after moving up 24 bits.
        update.versionDate = uint32_t(payload[8]) | uint32_t(payload[9]) << 8 | uint32_t(payload[10]) << 16 |
                               uint32_t(payload[11]) << 24;
        const Version installed = m_hooks.exeVersion ? m_hooks.exeVersion() : Version();
        // The installed program counts before the received version: when it is newer than the
        // running one, it is announced whatever the master answered.
        if (installed > app) {
            if (m_hooks.newVersionInstalled) m_hooks.newVersionInstalled(installed);
        } else if (received > app) {
            update.version = received.value;
        }
        break;
    }
    default: break;
    }
}

// Posted by restart, through the notify object, once this instance has won the master role.
void AppPipe::checkVersion() {
    const Version app = m_hooks.appVersion ? m_hooks.appVersion() : Version();
    const Version installed = m_hooks.exeVersion ? m_hooks.exeVersion() : Version();
    if (installed > app) {
        if (m_hooks.newVersionInstalled) m_hooks.newVersionInstalled(installed);
        // A newer program is installed: it is the one to be master.
        stopMaster();
        // Must follow stopMaster, since restart refuses to run in the master state. stopMaster
        // also clears kMayBecomeMaster.
        post([this] { restart(); });
        return;
    }
    if (m_update) m_update->startAsMaster();
}

void AppPipe::fillUpdateHooks(UpdateHooks& hooks) {
    // The functions keep this pointer, so the pipe must outlive their last call.
    hooks.isPipeMaster = [this] { return state() == Master; };
    hooks.sendToSlaves = [this](uint8_t type, const uint8_t* payload, uint8_t length) {
        // The length must match the bytes behind payload, because sendToSlaves reads that many.
        const uint8_t head[2] = {type, length};
        sendToSlaves(head, payload);
    };
    hooks.sendToMaster = [this](uint8_t type) { return sendToMaster(type); };
    hooks.leavePipeMaster = [this] {
        stopMaster();
        post([this] { restart(); });
    };
}
