/*
 * Decodes a binary block by walking it along a template. ParsePackage reads the package number and
 * the optional mask, then moves a single offset forward: valueSize measures each scalar and
 * ParseArray steps through the rows, while the virtual handlers receive the values. setItems must
 * have been called first. A failed walk returns without OnPackageEnd, so a handler has to reset
 * its state in OnPackageBegin and not rely on the end call.
 */
#include "VXQuotation/Vexo/Parser/DynPackageParser.h"

#include <bit>
#include <cfloat>
#include <climits>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/CodeInfo.h"

static_assert(std::endian::native == std::endian::little, "the wire is read in place as little-endian");

namespace {

bool isArray(uint8_t type) {
    return type == DynPackageParser::IT_Array || type == DynPackageParser::IT_BigArray;
}

// Mask bit k: bit (7 - k mod 8) of byte k div 8. Items beyond the mask's bits
// count as absent: a server trims trailing zero bytes of a mask.
bool maskBit(const uint8_t* mask, uint32_t maskBytes, size_t k) {
    if (k / 8 >= maskBytes) return false;
    // Item 10 sits in byte 1 and is shifted by 5, so the value 0x20 in that byte marks it present.
    return (mask[k / 8] >> (7 - k % 8)) & 1;
}

}  // namespace

DynPackageParser::~DynPackageParser() = default;

void DynPackageParser::OnPackageBegin(const uint8_t*, uint32_t) {}
void DynPackageParser::OnArrayBegin(uint32_t) {}
void DynPackageParser::OnArrayRowBegin(uint32_t) {}
void DynPackageParser::OnArrayItem(uint32_t, int32_t, const uint8_t*, uint8_t) {}
void DynPackageParser::OnArrayRowEnd(uint32_t) {}
void DynPackageParser::OnArrayEnd() {}
void DynPackageParser::OnPackageEnd() {}

bool DynPackageParser::isType(uint8_t type, uint8_t expected) {
    if (type == expected) return true;
    VX_ASSERT_FAIL();
    return false;
}

void DynPackageParser::setItems(ItemsPtr items) {
    if (m_items) {
        VX_ASSERT_FAIL();
        return;
    }
    m_items = std::move(items);
}

bool DynPackageParser::valueSize(uint8_t type, const uint8_t* p, uint32_t avail, uint32_t& size) {
    switch (type) {
    case IT_String: {
        // The search stops at the bytes left, so an unterminated text fails here. The size
        // includes the terminator: "AB" takes 3 bytes.
        const void* end = std::memchr(p, 0, avail);
        if (!end) return false;
        size = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - p) + 1;
        return true;
    }
    case IT_UString:
        // Steps by whole 2-byte units, so two zero bytes that belong to neighbouring units do not
        // end the text: in 41 00 00 42 there is no terminator.
        for (uint32_t i = 0; i + 1 < avail; i += 2) {
            if (p[i] == 0 && p[i + 1] == 0) {
                size = i + 2;
                return true;
            }
        }
        return false;
    case IT_Int8: size = 1; break;
    case IT_Int16: size = 2; break;
    case IT_Int32: size = 4; break;
    case IT_Int64: size = 8; break;
    case IT_Float: size = 4; break;
    case IT_Double: size = 8; break;
    // Other types take no bytes and therefore fit even at the end of the data; the offset does not
    // move for them.
    default: size = 0; break;
    }
    return size <= avail;
}

std::wstring DynPackageParser::readUString(const uint8_t* p) {
    std::u16string units;
    for (;; p += 2) {
        // Each unit is put together from single bytes, so the text may start at an odd address.
        char16_t u = static_cast<char16_t>(p[0] | (p[1] << 8));
        if (u == 0) break;
        units.push_back(u);
    }
    return from_u16(units);
}

bool DynPackageParser::ParsePackage(const uint8_t* block, uint32_t length) {
    if (!m_items) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Runs before the block is checked, so a handler can be given a null or too short block here.
    OnPackageBegin(block, length);
    if (!block || length < 2) {
        VX_ASSERT_FAIL();
        return false;
    }
    const uint16_t package = readUInt16(block);
    const Items& tpl = *m_items;
    uint32_t offset = 2;
    const uint8_t* mask = nullptr;
    uint32_t maskBytes = 0;
    if (tpl.mask) {
        if (length < 3) {
            VX_ASSERT_FAIL();
            return false;
        }
        maskBytes = block[2];
        // The items start after the 2-byte package number, the mask length and the mask itself:
        // with a 2-byte mask at offset 5, so the block needs at least 5 bytes.
        if (3u + maskBytes > length) {
            VX_ASSERT_FAIL();
            return false;
        }
        mask = block + 3;
        offset = 3 + maskBytes;
    }
    // A mask length of 0 turns masking off: every item is then read as present, not as absent.
    const bool useMask = maskBytes > 0;

    size_t scalar = 0;
    // The walk ends when the bytes are used up; template items beyond that point are not reported
    // to the handlers.
    for (size_t i = 0; offset < length; ++i) {
        if (i >= tpl.items.size()) {
            if (!useMask) VX_ASSERT_FAIL();
            break;
        }
        const Item& item = tpl.items[i];
        // The size of an unknown element cannot be told, so nothing behind it can be located. What
        // was read so far still counts, and OnPackageEnd follows.
        if (item.type == IT_End) break;
        if (isArray(item.type)) {
            // A broken array leaves no trustworthy offset for what follows.
            if (!ParseArray(block, offset, length, item)) return false;
            continue;
        }
        // Only scalars use up mask bits. In a template of scalar, array, scalar, the second scalar
        // has bit 1 although its index is 2.
        const size_t k = scalar++;
        if (useMask && !maskBit(mask, maskBytes, k)) continue;
        uint32_t size = 0;
        if (!valueSize(item.type, block + offset, length - offset, size)) {
            VXLOG_ERR("package {}: item {} runs past the block ({} of {} bytes)", package, item.id, offset,
                      length);
            return false;
        }
        if (!onItem(item, block + offset)) return false;
        offset += size;
    }
    OnPackageEnd();
    return true;
}

bool DynPackageParser::ParseArray(const uint8_t* block, uint32_t& offset, uint32_t length, const Item& item) {
    const bool big = item.type == IT_BigArray;
    const uint32_t countSize = big ? 4 : 2;
    // The offset never exceeds length here, so the unsigned subtraction cannot wrap; the checks
    // below compare against the bytes left for the same reason.
    if (length - offset < countSize) {
        VXLOG_ERR("array {}: no room for its row count", item.id);
        return false;
    }
    const uint32_t count = big ? readUInt32(block + offset) : readUInt16(block + offset);
    offset += countSize;
    // An empty array consists of its count alone: no mask is read and OnArrayEnd is not called.
    if (count == 0) {
        OnArrayBegin(0);
        return true;
    }
    if (!item.row) {
        VX_ASSERT_FAIL();
        return false;
    }
    const Items& row = *item.row;
    const uint8_t* mask = nullptr;
    uint32_t maskBytes = 0;
    if (row.mask) {
        // The first test makes sure that the mask's length byte exists before the second one reads
        // it. This one mask applies to all rows of the array.
        if (length - offset < 1 || length - offset - 1 < block[offset]) {
            VXLOG_ERR("array {}: row mask runs past the block", item.id);
            return false;
        }
        maskBytes = block[offset];
        mask = block + offset + 1;
        offset += 1 + maskBytes;
    }
    const bool useMask = maskBytes > 0;
    // Every row carries at least its 2-byte length.
    if (count > (length - offset) / 2) {
        VXLOG_ERR("array {}: {} rows cannot fit in {} bytes", item.id, count, length - offset);
        return false;
    }
    // Only a count that fits the block reaches the handler, which may reserve
    // that many rows.
    OnArrayBegin(count);
    for (uint32_t r = 0; r < count; ++r) {
        if (length - offset < 2) {
            VXLOG_ERR("array {}: row {} has no length", item.id, r);
            return false;
        }
        // The stated length does not include its own 2 bytes.
        const uint32_t rowLen = readUInt16(block + offset);
        offset += 2;
        if (rowLen > length - offset) {
            VXLOG_ERR("array {}: row {} of {} bytes runs past the block", item.id, r, rowLen);
            return false;
        }
        const uint8_t* p = block + offset;
        OnArrayRowBegin(r);
        uint32_t rowOffset = 0;
        for (size_t j = 0; rowOffset < rowLen; ++j) {
            if (j >= row.items.size()) {
                VX_ASSERT_FAIL();
                break;
            }
            const Item& ri = row.items[j];
            if (ri.type == IT_End) break;
            // Unlike in the block's mask, the bit number here is the item's index in the row
            // template, with nested arrays counted too.
            if (useMask && !maskBit(mask, maskBytes, j)) continue;
            uint32_t size = 0;
            // Arrays inside rows are not decoded; they take no bytes.
            if (!isArray(ri.type) && !valueSize(ri.type, p + rowOffset, rowLen - rowOffset, size)) {
                VXLOG_ERR("array {}: row {} item {} runs past the row", item.id, r, ri.id);
                return false;
            }
            OnArrayItem(r, ri.id, p + rowOffset, ri.type);
            rowOffset += size;
        }
        // Moves on by the stated length, not by the bytes decoded, so an undecoded tail does not
        // shift the next row: if a 12-byte row yields only 8 bytes of items, the next one still
        // starts 12 bytes on.
        offset += rowLen;
        OnArrayRowEnd(r);
    }
    OnArrayEnd();
    return true;
}

double DynPackageParser::toDouble(int32_t raw, uint32_t priceRate) {
    if (raw == INT32_MIN) return 0.0;
    if (raw == 0) return DBL_MIN;
    if (raw == INT32_MAX) return DBL_MAX;
    if (priceRate == 0) {
        // Dividing would give infinity; the price is simply not known.
        VX_ASSERT_FAIL();
        return DBL_MAX;
    }
    // A raw price of 12345 with a rate of 100 gives 123.45.
    return static_cast<double>(raw) / static_cast<double>(priceRate);
}

double DynPackageParser::toDouble(int32_t raw, const CodeInfo* info) {
    // The three marker values mean the same for every instrument, so they are handled before info
    // is needed; the rate of 1 passed along has no effect on them.
    if (raw == INT32_MIN || raw == 0 || raw == INT32_MAX) return toDouble(raw, 1u);
    if (!info) {
        VXLOG_WARN("DynPackageParser codeInfo is null");
        // With no instrument the rate is unknown, and the raw number is returned unscaled.
        return static_cast<double>(raw);
    }
    return toDouble(raw, static_cast<uint32_t>(info->getPriceRate()));
}
