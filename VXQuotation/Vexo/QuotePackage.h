#pragma once
// Reassembly of reply packages: frames are cut from the receive buffer, their
// payloads (inflated frame by frame when flagged) appended to the package of
// their request until its last frame arrived.
//
// Header fields come from the network, so nothing they announce is trusted for
// memory: a package may announce at most kMaxFrames frames and hold at most
// kMaxSize bytes; a package past either, or with a frame that does not
// inflate, is dropped whole (with a record) and its request is told.

#include <cstdint>
#include <functional>
#include <memory>

#include "VXQuotation/Vexo/Buffer.h"
#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "VXUtility/Zip/UnZip.h"

class QuotePackage {
public:
    static constexpr uint32_t kFrameGranule = 8192;
    // 4096 frames of 8 KiB: 32 MiB, far above the largest real reply (a name
    // table of every instrument of a market is a few MiB).
    static constexpr uint32_t kMaxFrames = 4096;
    static constexpr uint32_t kMaxSize = kMaxFrames * kFrameGranule;

    explicit QuotePackage(const QuoteFrameHeader& first) : m_header(first) {}
    QuotePackage(const QuotePackage&) = delete;
    QuotePackage& operator=(const QuotePackage&) = delete;

    // The first frame's header; its index is the index of the last frame taken.
    const QuoteFrameHeader& header() const { return m_header; }
    QuoteFrameHeader& header() { return m_header; }

    // Appends one run of a frame's payload: inflated through unzip (started
    // for this frame) when the frame is compressed, else copied. False once the
    // package is broken: a stream that does not inflate or a package past
    // kMaxSize; the package then keeps nothing.
    bool addData(const uint8_t* bytes, uint32_t count, uint8_t flags, UnZip& unzip);

    const uint8_t* data() const { return m_data.get(); }
    uint32_t size() const { return m_used; }
    uint32_t capacity() const { return m_capacity; }
    bool isBroken() const { return m_broken; }

private:
    bool reserve(uint32_t capacity);
    void setBroken();

    QuoteFrameHeader m_header;
    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_capacity = 0;
    uint32_t m_used = 0;
    bool m_broken = false;
};

// Cuts frames from a receive buffer and reassembles them; used on the receive
// thread only.
class QuotePackageReader {
public:
    // A finished package (the callee may keep nothing of it past the call).
    using OnPackage = std::function<void(QuotePackage& package)>;
    // A package that was dropped, by its request number.
    using OnDropped = std::function<void(uint16_t requestNo)>;

    // Cuts every whole frame from buf. False when the stream cannot be read
    // on (a bad lead byte or length): the connection must be closed.
    bool read(RecvChunks& buf, const OnPackage& onPackage, const OnDropped& onDropped);
    // Same over a plain byte run (fuzzing and tests); consumed counts the
    // bytes of whole frames taken.
    bool read(const uint8_t* bytes, size_t size, size_t& consumed, const OnPackage& onPackage,
              const OnDropped& onDropped);

    // Forgets a half-assembled package (end of the connection).
    void reset();
    bool isAssembling() const { return m_package != nullptr; }

private:
    // One frame whose header was checked; payload supplied by feed(run callback).
    template <typename Source>
    void takeFrame(const QuoteFrameHeader& h, Source&& source, const OnPackage& onPackage,
                   const OnDropped& onDropped);

    std::unique_ptr<QuotePackage> m_package;
    UnZip m_unzip;
    // The frames still to come of a package refused at its first frame.
    struct Skip {
        bool active = false;
        uint16_t requestNo = 0;
        uint16_t total = 0;
    } m_skip;
};
