/*
 * Reads packet templates from XML into a table of item lists by package id, and creates parsers
 * that carry the list of their package. load builds the new table completely before swapping it
 * into m_table, so getItems sees either the old table or the new one, and a failed read leaves the
 * old one in place. getParser picks the class by package number and connection and then attaches
 * the template, so a load has to succeed before the parsers have anything to decode by.
 */
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"

#include <cstring>
#include <unistd.h>

#include <pugixml.hpp>

#include "Include/VXLog.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/Vexo/Parser/DynQuoteDPParser.h"
#include "VXQuotation/Vexo/Parser/GlobalParamDPParser.h"
#include "VXQuotation/Vexo/Parser/KLineDPParser.h"
#include "VXQuotation/Vexo/Parser/MarketStatusDPParser.h"
#include "VXQuotation/Vexo/Parser/NameTableDPParser.h"
#include "VXQuotation/Vexo/Parser/OptionsInfoDPParser.h"
#include "VXQuotation/Vexo/Parser/TrendDPParser.h"

namespace {

using Items = DynPackageParser::Items;
using Item = DynPackageParser::Item;

// Rows inside rows are never decoded; deeper nesting only guards the reader.
constexpr int kMaxNesting = 8;

uint8_t itemType(const pugi::xml_node& node) {
    const char* name = node.name();
    // Text has two types, told apart by the charset attribute. If it is missing, pugixml gives an
    // empty value and the item becomes IT_String.
    if (std::strcmp(name, "string") == 0)
        return std::strcmp(node.attribute("charset").value(), "unicode") == 0 ? DynPackageParser::IT_UString
                                                                               : DynPackageParser::IT_String;
    static const struct {
        const char* name;
        uint8_t type;
    } kTypes[] = {
        {"int8", DynPackageParser::IT_Int8},     {"int16", DynPackageParser::IT_Int16},
        {"int32", DynPackageParser::IT_Int32},   {"int64", DynPackageParser::IT_Int64},
        {"float", DynPackageParser::IT_Float},   {"double", DynPackageParser::IT_Double},
        {"array", DynPackageParser::IT_Array},   {"bigarray", DynPackageParser::IT_BigArray},
    };
    for (const auto& t : kTypes)
        if (std::strcmp(name, t.name) == 0) return t.type;
    VXLOG_WARN("vxtransclnt: unknown item type <{}>", name);
    VX_ASSERT_FAIL();
    // readItems still appends an item of this type, so it keeps its place in the list although its
    // type is not known.
    return DynPackageParser::IT_End;
}

std::shared_ptr<const Items> readItems(const pugi::xml_node& node, int depth) {
    auto items = std::make_shared<Items>();
    // Only the value "0" switches the mask off; a missing attribute reads as empty text and leaves
    // it on.
    items->mask = std::strcmp(node.attribute("mask").value(), "0") != 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        // Text and comments can be nodes as well, and they are no items.
        if (child.type() != pugi::node_element) continue;
        Item item;
        item.type = itemType(child);
        item.id = child.attribute("id").as_int(0);
        if (item.type == DynPackageParser::IT_Array || item.type == DynPackageParser::IT_BigArray) {
            // The packet itself is depth 0, so arrays can nest eight levels deep. One below that
            // becomes IT_End without a row list and its children are not read, which bounds the
            // recursion.
            if (depth >= kMaxNesting) {
                VX_ASSERT_FAIL();
                item.type = DynPackageParser::IT_End;
            } else {
                item.row = readItems(child, depth + 1);
            }
        }
        items->items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

VexoProtocolParsers& VexoProtocolParsers::getInstance() {
    // Built once on first use, also when several threads arrive together.
    static VexoProtocolParsers instance;
    return instance;
}

namespace {

VexoProtocolParsers::TablePtr readTemplates(const pugi::xml_document& doc, const std::string& path) {
    auto table = std::make_shared<VexoProtocolParsers::Table>();
    // pugixml returns a null node for a missing element, and that has no children: a document
    // without vxpackets passes over the loop and ends in the check for an empty table.
    for (pugi::xml_node packet : doc.child("vxpackets").children("vxpacket")) {
        pugi::xml_attribute idAttr = packet.attribute("id");
        int id = idAttr ? idAttr.as_int(-1) : -1;
        // The first template of an id stays and a repeated one is skipped. A missing id counts as
        // -1 and is skipped too, and the remaining packets are still read.
        if (id < 0 || table->count(id)) {
            VXLOG_WARN("{}: vxpacket id \"{}\" skipped", path, idAttr.value());
            VX_ASSERT_FAIL();
            continue;
        }
        table->emplace(id, readItems(packet, 0));
    }
    // An empty table counts as a failure, so load cannot replace a filled table with one that has
    // no packages.
    if (table->empty()) {
        VXLOG_ERR("{}: no templates", path);
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return table;
}

VexoProtocolParsers::TablePtr parsed(const pugi::xml_document& doc, const pugi::xml_parse_result& res,
                                     const std::string& path) {
    // A file that cannot be opened ends here just like malformed XML, since pugixml reports both
    // in its result.
    if (!res) {
        VXLOG_ERR("{}: {} at offset {}", path, res.description(), res.offset);
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return readTemplates(doc, path);
}

}  // namespace

VexoProtocolParsers::TablePtr VexoProtocolParsers::readTemplateFile(const std::string& path) {
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_file(path.c_str());
    return parsed(doc, res, path);
}

// The name only labels the records, where the file form uses its path.
VexoProtocolParsers::TablePtr VexoProtocolParsers::readTemplateText(const std::string& text, const std::string& name) {
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_buffer(text.data(), text.size());
    return parsed(doc, res, name);
}

bool VexoProtocolParsers::load(bool force) {
    const PathConfig& paths = PathConfig::getInstance();
    return load(force, paths.dirCacheCfgA(), paths.dirCfgA());
}

bool VexoProtocolParsers::load(bool force, const std::string& dataCfgDir, const std::string& installCfgDir) {
    if (!force && isLoaded()) return true;
    std::string path = dataCfgDir + "/" + kFileName;
    // The file in the data directory goes first; the installed one is taken if that directory is
    // not set or its file cannot be read. An empty directory is tested separately, because the
    // path would then point to the root of the file system. The choice depends on read access, not
    // on the contents.
    if (dataCfgDir.empty() || ::access(path.c_str(), R_OK) != 0) path = installCfgDir + "/" + kFileName;
    TablePtr table = readTemplateFile(path);
    if (!table) return false;
    // Whoever still holds the old table, or one of its item lists, keeps it alive through the
    // shared pointer.
    TablePtr old = m_table.exchange(table);
    // Templates normally arrive once per login; a replacement is worth noting.
    if (old) VX_ASSERT_FAIL();
    VXLOG_INFO("{}: {} templates", path, table->size());
    return true;
}

VexoProtocolParsers::ItemsPtr VexoProtocolParsers::getItems(int package) const {
    // The table is loaded once for the whole lookup, so a swap by load in the meantime cannot
    // invalidate the iterator.
    TablePtr table = m_table.load();
    if (!table) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    auto it = table->find(package);
    if (it == table->end()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return it->second;
}

std::unique_ptr<DynPackageParser> VexoProtocolParsers::newParser(int package, bool push) {
    // Packages 10 and 16 take their push variants on the push connection.
    switch (package) {
    case 10:
        if (push) return std::make_unique<DynQuoteDPParserPush>();
        return std::make_unique<DynQuoteDPParser>();
    case 16:
        if (push) return std::make_unique<LIndexDPParserPush>();
        return std::make_unique<LIndexDPParser>();
    case 15: return std::make_unique<NameTableDPParser>();
    case 17:
    case 25: return std::make_unique<MarketStatusDataDPParser>();
    case 23: return std::make_unique<NameTableStatusDPParser>();
    case 999: return std::make_unique<GlobalParamDPParser>();
    case 5: return std::make_unique<OptionsInfoDPParser>();
    case 205: return std::make_unique<OptionsInfoDPParserEx>();
    case 11: return std::make_unique<TrendDPParser>();
    case 13: return std::make_unique<KLineDPParser>();
    case 20:
        // Data the client does not use: skipped without a record.
        return nullptr;
    // Unlike package 20, an unknown number is recorded; the caller gets null in both cases.
    default:
        VXLOG_WARN("no parser for package {}", package);
        VX_ASSERT_FAIL();
        return nullptr;
    }
}

std::unique_ptr<DynPackageParser> VexoProtocolParsers::getParser(int package, bool push) const {
    std::unique_ptr<DynPackageParser> parser = newParser(package, push);
    // Returning before the template lookup keeps a package without a parser from also being
    // reported by getItems.
    if (!parser) return nullptr;
    // Without a template the parser refuses every block, which the caller sees.
    parser->setItems(getItems(package));
    return parser;
}
