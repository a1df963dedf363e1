/*
 * Answers update clients over TCP, with one accept thread and one thread per connection. Each
 * connection thread reads a header and its payload, logs the request, then builds a payload,
 * frames it and sends it, with any configured fault worked in. Releases, faults, the log and the
 * client list share one mutex, which request handlers hold only to copy or change state and not
 * while sending. Releases are held by shared pointer, so a reload can replace the map while a
 * reply still uses an old one. Stopping ends the accept thread first, then the connections.
 */
#include "tools/sim/update/SimUpdateServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include "VXUtility/OS/SocketIO.h"

namespace vxsim {

// Shared by the client list and the connection's own thread, so it outlives whichever lets go
// first.
struct SimUpdateServer::Client {
    int fd = -1;
    std::thread thread;
};

namespace {

// Low byte first, as in all the integers here: 0x1234 goes out as 34 12.
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& b, uint64_t v) {
    put32(b, static_cast<uint32_t>(v));
    put32(b, static_cast<uint32_t>(v >> 32));
}
void putField(std::vector<uint8_t>& b, const std::string& text, size_t size) {
    const size_t at = b.size();
    b.resize(at + size, 0);
    std::memcpy(&b[at], text.data(), std::min(text.size(), size - 1));
}
// Reads four bytes unchecked; callers test the payload length first.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The buffer starts at zlib's worst-case size; compress2 then sets size to the bytes really
// written, and the resize trims the rest.
std::vector<uint8_t> deflateBytes(const std::vector<uint8_t>& plain) {
    uLongf size = compressBound(plain.size());
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, plain.data(), plain.size(), Z_BEST_SPEED);
    out.resize(size);
    return out;
}

}  // namespace

// The header is 7 bytes: lead, a 16-bit zero, type, flags, and the 16-bit body length. The length
// counts the body as sent, after compression, and the body must stay below 65536 bytes to fit it.
std::vector<uint8_t> updateReplyFrame(uint8_t type, const std::vector<uint8_t>& payload, bool compress) {
    const std::vector<uint8_t> body = compress ? deflateBytes(payload) : payload;
    std::vector<uint8_t> frame;
    frame.push_back(updwire::kLead);
    put16(frame, 0);
    frame.push_back(type);
    frame.push_back(compress ? updwire::kFlagCompressed : 0);
    put16(frame, static_cast<uint16_t>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// A 6-byte page header, then 29 bytes per release. total counts the entries of the whole list,
// first is the index of this page's first entry, and the third number is the entries on this page.
std::vector<uint8_t> versionPagePayload(uint16_t total, uint16_t first, const std::vector<SimRelease>& releases) {
    std::vector<uint8_t> page;
    put16(page, total);
    put16(page, first);
    put16(page, static_cast<uint16_t>(releases.size()));
    for (const SimRelease& r : releases) {
        putField(page, r.text, 16);
        put32(page, r.echo);
        put32(page, r.date);
        page.push_back(0);
        put16(page, 2);  // trailing bytes the client skips
        page.push_back(0xEE);
        page.push_back(0xEE);
    }
    return page;
}

// A 134-byte page header, then per file a 128-byte path, the digest, an 8-byte time and a 4-byte
// size. Paths longer than 127 bytes are cut by putField.
std::vector<uint8_t> filePagePayload(const std::string& prefix, uint16_t total, uint16_t first,
                                     const std::vector<updwire::FileEntry>& entries) {
    std::vector<uint8_t> page;
    putField(page, prefix, 128);
    put16(page, total);
    put16(page, first);
    put16(page, static_cast<uint16_t>(entries.size()));
    for (const updwire::FileEntry& e : entries) {
        putField(page, e.path, 128);
        page.insert(page.end(), e.md5.begin(), e.md5.end());
        put64(page, e.fileTime);
        put32(page, e.size);
    }
    return page;
}

SimUpdateServer::SimUpdateServer(std::string releasesFolder) : m_folder(std::move(releasesFolder)) {}

SimUpdateServer::~SimUpdateServer() { stop(); }

bool SimUpdateServer::start(uint16_t port) {
    // Loaded before listening, so the first client already finds the releases.
    reload();
    auto listener = vxnet::listenLoopback(port, 16);
    if (!listener) return false;
    m_listenFd = listener->fd;
    m_port = listener->port;
    // Must be set before the thread starts, because acceptLoop leaves at once when it is false.
    m_running = true;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

// The slow folder read happens without the lock; only the swap of the finished map needs it.
// Replies under way keep their old releases through the shared pointers.
void SimUpdateServer::reload() {
    std::map<Version, std::shared_ptr<const SimRelease>> releases;
    for (auto& [v, r] : readReleases(m_folder)) releases[v] = std::make_shared<const SimRelease>(std::move(r));
    std::lock_guard lk(m_lock);
    m_releases = std::move(releases);
}

void SimUpdateServer::stop() {
    // The exchange lets one caller through, so the destructor can follow an explicit stop, or a
    // start that failed, without harm.
    if (!m_running.exchange(false)) return;
    ::shutdown(m_listenFd, SHUT_RDWR);
    // The shutdown above wakes the blocked accept. The descriptor is closed only after the join,
    // so its number cannot be reused while the thread still accepts on it.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    ::close(m_listenFd);
    m_listenFd = -1;
    std::vector<std::shared_ptr<Client>> clients;
    {
        // The list is taken out under the lock but joined without it: connection threads need
        // m_lock to finish a request, and joining them while holding it would deadlock.
        std::lock_guard lk(m_lock);
        clients.swap(m_clients);
    }
    // All sockets are shut down before the first join, so every blocked receive wakes and the
    // threads finish side by side.
    for (auto& c : clients) ::shutdown(c->fd, SHUT_RDWR);
    for (auto& c : clients) {
        if (c->thread.joinable()) c->thread.join();
        ::close(c->fd);
    }
}

// Only shuts the sockets down; each serve loop then sees its receive fail and ends by itself. The
// listener stays open, so clients can connect again.
void SimUpdateServer::dropClients() {
    std::lock_guard lk(m_lock);
    for (auto& c : m_clients) ::shutdown(c->fd, SHUT_RDWR);
}

// The edit runs under m_lock, which is not recursive, so it must not call back into members that
// take it, such as log or reload.
void SimUpdateServer::editFaults(const std::function<void(SimUpdateFaults&)>& edit) {
    std::lock_guard lk(m_lock);
    edit(m_faults);
}

SimUpdateLog SimUpdateServer::log() const {
    std::lock_guard lk(m_lock);
    return m_log;
}

// The predicate is tested before waiting, so a condition already met returns at once. It runs
// under m_lock and must work on the log it is given, not call log().
bool SimUpdateServer::waitFor(const std::function<bool(const SimUpdateLog&)>& pred,
                              std::chrono::milliseconds timeout) const {
    std::unique_lock lk(m_lock);
    return m_changed.wait_for(lk, timeout, [&] { return pred(m_log); });
}

void SimUpdateServer::note(const std::function<void(SimUpdateLog&)>& edit) {
    {
        std::lock_guard lk(m_lock);
        edit(m_log);
    }
    // Notified after the lock is released, so a woken waitFor can take it straight away.
    m_changed.notify_all();
}

void SimUpdateServer::acceptLoop() {
    while (m_running) {
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0) {
            // A signal only interrupts the wait. Any other failure, including the shutdown done by
            // stop, ends the loop.
            if (errno == EINTR) continue;
            break;
        }
        auto client = std::make_shared<Client>();
        client->fd = fd;
        std::lock_guard lk(m_lock);
        // Checked again because stop may have begun while accept was returning; such a connection
        // is closed without getting a thread.
        if (!m_running) {
            ::close(fd);
            break;
        }
        // Finished clients are reaped here, so a long run does not pile them up.
        std::erase_if(m_clients, [](const std::shared_ptr<Client>& c) {
            if (c->fd >= 0) return false;
            if (c->thread.joinable()) c->thread.join();
            return true;
        });
        // The lambda copies the shared pointer, so the Client stays valid for the whole of serve.
        // The lock is held until it is also in the list.
        client->thread = std::thread([this, client] { serve(client); });
        m_clients.push_back(client);
    }
}

// Runs on the connection's own thread. Requests are handled strictly one after another, and a
// false from handle ends the connection.
void SimUpdateServer::serve(const std::shared_ptr<Client>& client) {
    ++m_connections;
    const auto forever = vxnet::Deadline::max();
    uint8_t head[updwire::kHeaderSize];
    std::vector<uint8_t> payload;
    while (m_running) {
        // There is no idle limit: the wait ends with data, with the peer closing, or with a
        // shutdown from stop or dropClients.
        if (!vxnet::recvExact(client->fd, head, sizeof(head), forever)) break;
        const updwire::Header header = updwire::Header::read(head);
        payload.assign(header.length, 0);
        if (header.length && !vxnet::recvExact(client->fd, payload.data(), payload.size(), forever)) break;
        if (!handle(*client, header, payload)) break;
    }
    ::shutdown(client->fd, SHUT_RDWR);
    // Counted down after the shutdown, so a connection that connections() no longer counts has
    // already been cut.
    --m_connections;
}

bool SimUpdateServer::sendRaw(Client& client, const std::vector<uint8_t>& bytes, bool split) {
    // One deadline covers the whole frame, all pieces and pauses included.
    const auto deadline = vxnet::deadlineAfter(std::chrono::seconds(10));
    if (!split) return vxnet::sendAll(client.fd, bytes.data(), bytes.size(), deadline);
    // Three pieces, the first inside the header, with pauses so that the
    // client receives them one by one.
    const size_t cuts[] = {0, std::min<size_t>(3, bytes.size()), std::min(bytes.size(), 3 + bytes.size() / 2),
                           bytes.size()};
    // A 100-byte frame is cut at 3 and 53, giving pieces of 3, 50 and 47 bytes.
    for (int i = 0; i < 3; ++i) {
        // Very short frames leave a piece empty, which is skipped: 4 bytes go out as 3 and 1.
        if (cuts[i + 1] > cuts[i] && !vxnet::sendAll(client.fd, &bytes[cuts[i]], cuts[i + 1] - cuts[i], deadline))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool SimUpdateServer::reply(Client& client, uint8_t type, const std::vector<uint8_t>& payload, bool compress,
                            bool fakeCompressed) {
    std::vector<uint8_t> frame = updateReplyFrame(type, payload, compress);
    if (fakeCompressed) {
        // Flagged compressed, but the bytes are no zlib stream.
        frame = updateReplyFrame(type, std::vector<uint8_t>(payload.size(), 0xA5));
        // Index 4 is the flags byte, after the lead, the two zero bytes and the type.
        frame[4] = updwire::kFlagCompressed;
    }
    bool split;
    {
        // The flag is copied so that sending, which can take seconds, does not hold the lock.
        std::lock_guard lk(m_lock);
        split = m_faults.split;
    }
    return sendRaw(client, frame, split);
}

// Each request is logged before the silent fault is looked at, so a test can still see a request
// that got no answer. Payloads too short for their text fields give empty text rather than an
// error. False means the connection should end.
bool SimUpdateServer::handle(Client& client, const updwire::Header& header, const std::vector<uint8_t>& p) {
    int silent;
    {
        std::lock_guard lk(m_lock);
        silent = m_faults.silentType;
    }
    switch (header.type) {
    case 0:
        note([](SimUpdateLog& l) {
            l.heartbeats.push_back(std::chrono::steady_clock::now());
            l.order.push_back("heartbeat");
        });
        return true;
    case 2: {
        // The adapter text fills bytes 86 to 105, hence the 106-byte minimum.
        const std::string adapter = p.size() >= 106 ? updwire::fieldText(&p[86], 20) : "";
        note([&](SimUpdateLog& l) {
            ++l.logins;
            l.adapters.push_back(adapter);
            l.order.push_back("login");
        });
        if (silent == 2) return true;
        return reply(client, updwire::kReplyLogin, std::vector<uint8_t>(4, 0));
    }
    case 64: {
        const std::string from = p.size() >= 24 ? updwire::fieldText(&p[8], 16) : "";
        note([&](SimUpdateLog& l) {
            l.versionLists.push_back(from);
            l.order.push_back("versions");
        });
        if (silent == 64) return true;
        return sendVersionList(client, from);
    }
    case 65: {
        const std::string text = p.size() >= 24 ? updwire::fieldText(&p[8], 16) : "";
        note([&](SimUpdateLog& l) {
            l.fileLists.push_back(text);
            l.order.push_back("files " + text);
        });
        if (silent == 65) return true;
        return sendFileList(client, text);
    }
    case 66: {
        // Two 16-byte version texts, at 8 and 24, end at byte 40.
        const std::string from = p.size() >= 40 ? updwire::fieldText(&p[8], 16) : "";
        const std::string to = p.size() >= 40 ? updwire::fieldText(&p[24], 16) : "";
        note([&](SimUpdateLog& l) {
            l.reports.emplace_back(from, to);
            l.order.push_back("report");
        });
        return true;
    }
    case 3: {
        // The layout is class 1, name 256, digest 16, size 4 and downloaded 4, together 281 bytes.
        // A shorter request is neither logged nor answered.
        if (p.size() < 281) return true;
        updwire::DownloadArgs args;
        args.fileClass = p[0];
        args.name = updwire::fieldText(&p[1], 256);
        std::memcpy(args.md5.data(), &p[257], 16);
        args.size = get32(&p[273]);
        args.downloaded = get32(&p[277]);
        args.resume = args.downloaded != 0;
        note([&](SimUpdateLog& l) {
            l.downloads.push_back(args);
            l.order.push_back("download " + args.name);
        });
        if (silent == 3) return true;
        return sendFile(client, args);
    }
    case 4: {
        // Transfer numbers start at 101, so a logged 0 points to a payload too short to hold one.
        const uint32_t no = p.size() >= 4 ? get32(p.data()) : 0;
        note([&](SimUpdateLog& l) {
            l.filesDone.push_back(no);
            l.order.push_back("done");
        });
        return true;
    }
    default: return true;
    }
}

bool SimUpdateServer::sendVersionList(Client& client, const std::string& clientVersion) {
    // A release published just before the check is offered to it: the
    // folder is read again here, not only on the periodic reload.
    reload();
    const Version from = Version::fromString(clientVersion);
    std::vector<std::shared_ptr<const SimRelease>> newer;
    SimUpdateFaults f;
    {
        std::lock_guard lk(m_lock);
        for (const auto& [v, r] : m_releases)
            if (v > from) newer.push_back(r);
        // Copied and cleared under one lock, so two clients asking together cannot both get a
        // one-shot fault. All four are used up together, even though only one answer is sent:
        // serverMessage comes first.
        f = m_faults;
        m_faults.oversize = m_faults.inflatesOversize = m_faults.noInflate = m_faults.serverMessage = false;
    }
    if (f.serverMessage) {
        // Byte 0 stays zero and the text starts at byte 1; the rest is zero padding.
        std::vector<uint8_t> msg(513, 0);
        const char text[] = "server busy";
        std::memcpy(&msg[1], text, sizeof(text) - 1);
        return reply(client, updwire::kReplyMessage, msg);
    }
    if (f.oversize || f.inflatesOversize || f.noInflate) {
        std::vector<uint8_t> big(9000, 0);
        big[0] = 1;  // total 1, first 0, count 0
        // noInflate wins over the two oversize faults, and reply swaps its 64 bytes for filler.
        // With inflatesOversize the 9000 bytes are really compressed, so the frame is small and
        // only the inflated size is too large.
        return reply(client, updwire::kReplyVersionPage, f.noInflate ? std::vector<uint8_t>(64, 0) : big,
                     f.inflatesOversize, f.noInflate);
    }
    // A page size of 0 is raised to 1, because the loop below would otherwise never advance.
    const size_t pageSize = std::max<size_t>(1, f.versionPageSize);
    size_t first = 0;
    // The body runs at least once, so a client with nothing newer still gets a page with total 0.
    // With 250 releases and pages of 100, first is 0, 100 and 200, and the last page holds 50.
    do {
        const size_t count = std::min(pageSize, newer.size() - first);
        std::vector<SimRelease> slice;
        for (size_t i = first; i < first + count; ++i) {
            // Only the fields a page shows are copied, which leaves the file contents out.
            SimRelease r;
            r.text = newer[i]->text;
            r.echo = newer[i]->echo;
            r.date = newer[i]->date;
            slice.push_back(std::move(r));
        }
        const auto page = versionPagePayload(static_cast<uint16_t>(newer.size()), static_cast<uint16_t>(first), slice);
        if (!reply(client, updwire::kReplyVersionPage, page, f.compressPages)) return false;
        first += count;
    } while (first < newer.size());
    return true;
}

bool SimUpdateServer::sendFileList(Client& client, const std::string& versionText) {
    SimUpdateFaults f;
    std::shared_ptr<const SimRelease> release;
    {
        std::lock_guard lk(m_lock);
        f = m_faults;
        auto it = m_releases.find(Version::fromString(versionText));
        if (it != m_releases.end()) release = it->second;
    }
    // The faults compare the text as the client sent it, while the release lookup above compares
    // parsed versions.
    if (f.filesEndFor == versionText) return reply(client, updwire::kReplyFilesEnd, {});
    std::vector<updwire::FileEntry> entries;
    // An unknown release leaves the list empty too, and is answered by the same single page of
    // total 0.
    if (release && f.emptyPageFor != versionText) {
        for (const SimReleaseFile& file : release->files) {
            updwire::FileEntry e;
            e.path = file.path;
            e.md5 = file.md5;
            // Only the listed digest changes; sendFile still sends the real bytes and the real
            // digest.
            if (file.path == f.wrongDigestPath) e.md5[0] ^= 0xFF;
            e.fileTime = file.fileTime;
            e.size = static_cast<uint32_t>(file.bytes.size());
            entries.push_back(e);
        }
        if (f.unsafePaths) {
            for (const char* bad : {"../outside.txt", "/etc/evil"}) {
                updwire::FileEntry e;
                e.path = bad;
                e.size = 1;
                entries.push_back(e);
            }
        }
    }
    const size_t pageSize = std::max<size_t>(1, f.filePageSize);
    size_t first = 0;
    do {
        const size_t count = std::min(pageSize, entries.size() - first);
        const std::vector<updwire::FileEntry> slice(entries.begin() + first, entries.begin() + first + count);
        const auto page = filePagePayload(versionText + "/", static_cast<uint16_t>(entries.size()),
                                          static_cast<uint16_t>(first), slice);
        if (!reply(client, updwire::kReplyFilePage, page, f.compressPages)) return false;
        first += count;
    } while (first < entries.size());
    return true;
}

bool SimUpdateServer::sendFile(Client& client, const updwire::DownloadArgs& args) {
    const size_t slash = args.name.find('/');
    const std::string versionText = args.name.substr(0, slash);
    const std::string path = slash == std::string::npos ? "" : args.name.substr(slash + 1);
    SimUpdateFaults f;
    SimReleaseFile file;
    bool found = false;
    uint32_t transferNo;
    {
        std::lock_guard lk(m_lock);
        f = m_faults;
        // The one-shot faults are used up by this request even if the file turns out not to exist.
        m_faults.closeMidFile = m_faults.wrongChunkOffset = false;
        transferNo = ++m_transferNo;
        auto it = m_releases.find(Version::fromString(versionText));
        if (it != m_releases.end()) {
            for (const SimReleaseFile& candidate : it->second->files) {
                if (candidate.path == path) {
                    // Copied, so the transfer goes on unchanged if a reload replaces the release.
                    file = candidate;
                    found = true;
                }
            }
        }
    }
    if (!found) {
        std::vector<uint8_t> msg(513, 0);
        const std::string text = "no file " + args.name;
        // At most 511 bytes from index 1 on, which leaves the last of the 513 bytes zero.
        std::memcpy(&msg[1], text.data(), std::min<size_t>(text.size(), 511));
        return reply(client, updwire::kReplyMessage, msg);
    }
    const uint32_t size = static_cast<uint32_t>(file.bytes.size());
    std::vector<uint8_t> info;
    info.push_back(updwire::kFileInfo);
    put32(info, transferNo);
    info.push_back(1);
    putField(info, args.name, 256);
    info.insert(info.end(), file.md5.begin(), file.md5.end());
    put64(info, file.fileTime);
    put32(info, size);
    put32(info, 0);
    if (!reply(client, updwire::kReplyFile, info)) return false;
    // Resumes where the client stopped. A count beyond the file's size starts over from 0, and one
    // equal to it sends the file information and no chunks.
    uint32_t offset = args.downloaded <= size ? args.downloaded : 0;
    bool first = true;
    while (offset < size) {
        // The faulty chunk skips one byte: it names the offset of its bytes,
        // which is not where the file has got to, and appending it would
        // leave a gap.
        if (first && f.wrongChunkOffset && offset + 1 < size) ++offset;
        // The last chunk is the remainder: 10000 bytes in chunks of 4096 end with 1808.
        const uint32_t len = std::min<uint32_t>(updwire::kChunkMax, size - offset);
        std::vector<uint8_t> chunk;
        chunk.push_back(updwire::kFileData);
        put32(chunk, transferNo);
        put32(chunk, offset);
        put16(chunk, static_cast<uint16_t>(len));
        chunk.insert(chunk.end(), file.bytes.begin() + offset, file.bytes.begin() + offset + len);
        // Data frames have a fixed size, so a short chunk is padded with zeros; the length field
        // tells how many bytes count.
        chunk.resize(updwire::kFileDataSize, 0);
        if (!reply(client, updwire::kReplyFile, chunk)) return false;
        // Returning false makes serve shut the connection down. A file that fits in one chunk has
        // then been sent in full.
        if (first && f.closeMidFile) return false;
        first = false;
        offset += len;
    }
    return true;
}

}  // namespace vxsim
