#pragma once
// The instance pipe: instances of the program on one machine elect one
// master over a loopback TCP pipe. The instance that takes the cross-process
// lock named after the executable's folder is the master: it listens on a
// free loopback port and writes the port into the "port" file; the others
// read the file and connect as slaves. A message is a type byte, a length
// byte and up to 255 payload bytes.
//
// Threads: the accept thread and one receive thread per client in a master,
// one receive thread in a slave, the timer thread of the retry, and the
// ordered event worker (given at construction) for client closes and
// restarts. The state mutex serialises the role changes; the clients mutex
// guards only the client set, and every send and close happens on a copy.
//
// Lifetime: start, then stop before destruction (stop joins every thread).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Include/Thread/Timer.h"
#include "VXUtility/OS/FileLock.h"

class SocketPipe {
public:
    enum State : int32_t { Idle = 0, Master = 1, Slave = 2 };
    static constexpr int32_t kMayBecomeMaster = 1;

    // The application's side: both run on pipe threads.
    class INotify {
    public:
        virtual ~INotify() = default;
        // After this instance became master by a restart (event worker).
        virtual void checkVersion() = 0;
        // A message from the master (slave receive thread); payload holds head[1] bytes.
        virtual void onSlaveReceived(const uint8_t head[2], const uint8_t* payload) = 0;
    };

    // One connected slave, in the master.
    class Client : public std::enable_shared_from_this<Client> {
    public:
        Client(SocketPipe& owner, int socket) : m_owner(owner), m_socket(socket) {}
        // The receive thread must have ended and been joined.
        virtual ~Client();
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;

        // One message (the client's receive thread).
        virtual void onReceived(const uint8_t head[2], const uint8_t* payload) = 0;

        // Sends bytes on this connection; false when the connection broke.
        bool send(const uint8_t* bytes, size_t size);
        SocketPipe& owner() { return m_owner; }

    private:
        friend class SocketPipe;
        void startThread(std::shared_ptr<Client> self);
        void threadRecv(std::shared_ptr<Client> self);
        // Shuts the socket down, closes it and joins the receive thread;
        // never on the receive thread itself.
        void close();

        SocketPipe& m_owner;
        std::mutex m_lock;  // the socket handle
        int m_socket;
        std::thread m_thread;
    };
    using ClientPtr = std::shared_ptr<Client>;

    // Hands a task to the ordered event worker.
    using PostFn = std::function<void(std::function<void()>)>;

    SocketPipe(INotify* notify, PostFn post);
    virtual ~SocketPipe();
    SocketPipe(const SocketPipe&) = delete;
    SocketPipe& operator=(const SocketPipe&) = delete;

    // lockFolder names the lock (the executable's folder); portFile is the
    // "port" file of the update folder. Refused (assert) when started.
    bool start(const std::wstring& lockFolder, const std::string& portFile);
    bool starting();
    bool startMaster();
    bool startSlave();
    void restart();
    void stop();
    void stopMaster();
    void stopSlave();

    // In a slave: sends {type, 0} to the master. Otherwise false.
    bool sendToMaster(uint8_t type);
    // To every connected slave: the 2 header bytes, then the payload.
    void sendToSlaves(const uint8_t head[2], const uint8_t* payload);
    void onClientClosed(const ClientPtr& client);

    const std::string& getPortFile() const { return m_portFile; }
    State state() const { return m_state.load(); }
    bool isStarted() const { return m_started.load(); }
    bool mayBecomeMaster() const { return (m_flags.load() & kMayBecomeMaster) != 0; }
    size_t clientCount() const;
    // The port read from the port file: exactly 2 bytes, little-endian, not 0.
    static uint16_t readPortFile(const std::string& path);

protected:
    virtual ClientPtr newClient(int socket) = 0;
    virtual ClientPtr addClient(int socket);
    void post(std::function<void()> task) { if (m_post) m_post(std::move(task)); }

private:
    void acceptLoop();
    // A client's receive thread is done with the pipe (its last touch of it).
    void clientThreadEnded();
    // Waits until no client receive thread touches the pipe any more.
    void waitClientThreads();
    void slaveLoop();
    bool writePortFile(uint16_t port);

    INotify* const m_notify;
    const PostFn m_post;
    std::atomic<bool> m_started{false};
    FileLock m_lock;
    std::atomic<State> m_state{Idle};
    std::atomic<int32_t> m_flags{3};
    Timer m_retry;
    std::mutex m_stateMutex;
    std::string m_portFile;
    int m_listenSocket = -1;
    std::thread m_acceptThread;
    mutable std::mutex m_clientsMutex;
    std::set<ClientPtr> m_clients;
    // Receive threads still running, in the set or not: a client that left
    // the set after a failure still reaches the pipe until its thread ends.
    int m_clientThreads = 0;
    std::condition_variable m_clientsEnded;
    int m_slaveSocket = -1;
    std::thread m_slaveThread;
};
