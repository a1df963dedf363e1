#pragma once
// The process-wide table of reply templates from "vxtransclnt.xml": package
// number → the items of its blocks. The table is replaced as a whole; readers
// keep using the table they took, so a reload while replies are parsed is safe.

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "VXQuotation/Vexo/Parser/DynPackageParser.h"

class VexoProtocolParsers {
public:
    using ItemsPtr = DynPackageParser::ItemsPtr;
    using Table = std::map<int, ItemsPtr>;
    using TablePtr = std::shared_ptr<const Table>;

    static constexpr const char* kFileName = "vxtransclnt.xml";
    static constexpr int kNameTablePackage = 15;

    static VexoProtocolParsers& getInstance();

    // Loads the file from the data configuration folder, else from the
    // installation's. Without force, an already loaded table is kept.
    bool load(bool force);
    // The same from the given folders.
    bool load(bool force, const std::string& dataCfgDir, const std::string& installCfgDir);

    bool isLoaded() const { return m_table.load() != nullptr; }
    // Drops the table (shutdown); parsers keep the items they took.
    void release() { m_table.store(nullptr); }
    // Whether the loaded table has the package's template (no record when not).
    bool hasTemplate(int package) const {
        const TablePtr table = m_table.load();
        return table && table->count(package) != 0;
    }
    ItemsPtr getItems(int package) const;

    // A new parser for the package with its template set; none for a package
    // without a parser class.
    std::unique_ptr<DynPackageParser> getParser(int package, bool push) const;

    // Reads one template file; empty (with a record) when it is unreadable,
    // malformed or holds no template.
    static TablePtr readTemplateFile(const std::string& path);
    // The same from the file's text; name is used in records.
    static TablePtr readTemplateText(const std::string& text, const std::string& name);

private:
    // The parser class of a package number, without its template.
    static std::unique_ptr<DynPackageParser> newParser(int package, bool push);

    std::atomic<TablePtr> m_table;
};
