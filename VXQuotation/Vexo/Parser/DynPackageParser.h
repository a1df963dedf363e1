#pragma once
// The template-driven walker of template-data blocks. The quote server's
// template file says, per package number, which items a block holds in which
// order; a parser walks a block along its template and hands every value
// present to its handlers, which know only item ids. Values are read in place:
// a pointer handed to a handler is valid only while the block is parsed.
//
// Every length in a block is checked against the block: a value, row or array
// that would run past it ends the parse with false and an error record.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CodeInfo;

class DynPackageParser {
public:
    enum ItemType : uint8_t {
        IT_End = 0,  // an element name the client does not know: ends the walk
        IT_String = 1,
        IT_UString = 2,
        IT_Int8 = 3,
        IT_Int16 = 4,
        IT_Int32 = 5,
        IT_Int64 = 6,
        IT_Float = 7,
        IT_Double = 8,
        IT_Array = 9,
        IT_BigArray = 10,
    };

    struct Items;
    struct Item {
        uint8_t type = IT_End;
        int32_t id = 0;                    // scalar items
        std::shared_ptr<const Items> row;  // arrays: the items of one row
    };
    // One template: the items of a block (or of an array row) and whether a
    // presence mask precedes them.
    struct Items {
        bool mask = true;
        std::vector<Item> items;
    };
    using ItemsPtr = std::shared_ptr<const Items>;

    DynPackageParser() = default;
    DynPackageParser(const DynPackageParser&) = delete;
    DynPackageParser& operator=(const DynPackageParser&) = delete;
    virtual ~DynPackageParser();

    // Walks one block: the package number, the mask, then the items. False when
    // the parser has no template, the block is malformed or a handler refused.
    virtual bool ParsePackage(const uint8_t* block, uint32_t length);
    // Before the first item; resets the per-block state.
    virtual void OnPackageBegin(const uint8_t* block, uint32_t length);
    // One scalar item; false stops the walk of this block.
    virtual bool onItem(const Item& item, const uint8_t* value) = 0;
    // The row count of an array, once the rows are known to fit the block.
    virtual void OnArrayBegin(uint32_t count);
    virtual void OnArrayRowBegin(uint32_t row);
    virtual void OnArrayItem(uint32_t row, int32_t id, const uint8_t* value, uint8_t type);
    virtual void OnArrayRowEnd(uint32_t row);
    virtual void OnArrayEnd();
    // After the last item of a block walked without a refusal.
    virtual void OnPackageEnd();

    // A parser keeps its template for life; a second one is an assertion.
    void setItems(ItemsPtr items);
    const ItemsPtr& getItems() const { return m_items; }

    // Raw protocol price → price: INT32_MIN gives 0, 0 gives the smallest
    // normal double (not yet known), INT32_MAX the largest double (absent),
    // else raw / the instrument's price rate.
    static double toDouble(int32_t raw, const CodeInfo* info);
    static double toDouble(int32_t raw, uint32_t priceRate);

    // Little-endian readers for handlers.
    static uint8_t readUInt8(const uint8_t* p) { return *p; }
    static int16_t readInt16(const uint8_t* p) { return read<int16_t>(p); }
    static uint16_t readUInt16(const uint8_t* p) { return read<uint16_t>(p); }
    static int32_t readInt32(const uint8_t* p) { return read<int32_t>(p); }
    static uint32_t readUInt32(const uint8_t* p) { return read<uint32_t>(p); }
    static int64_t readInt64(const uint8_t* p) { return read<int64_t>(p); }
    static float readFloat(const uint8_t* p) { return read<float>(p); }
    static double readDouble(const uint8_t* p) { return read<double>(p); }
    // Texts of string items (their terminator was checked by the walk).
    static std::string_view readString(const uint8_t* p) { return reinterpret_cast<const char*>(p); }
    static std::wstring readUString(const uint8_t* p);

    // Bytes a value of a scalar type takes at p with avail bytes left; false
    // when it does not fit (a text without its terminator included).
    static bool valueSize(uint8_t type, const uint8_t* p, uint32_t avail, uint32_t& size);

protected:
    // Whether an item has the expected type; another type is an assertion
    // and the value is not read (its size on the wire is the template's, so
    // reading it as the expected type could run past it).
    static bool isType(uint8_t type, uint8_t expected);
    static bool isType(const Item& item, uint8_t expected) { return isType(item.type, expected); }

    // One array item at offset (advanced past the array on success).
    bool ParseArray(const uint8_t* block, uint32_t& offset, uint32_t length, const Item& item);

private:
    template <typename T>
    static T read(const uint8_t* p) {
        T v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    }

    ItemsPtr m_items;
};
