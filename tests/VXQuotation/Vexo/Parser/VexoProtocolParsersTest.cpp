/*
 * Checks how packet templates travel from an XML file to the parsers that use them. A template
 * file is first read into a table keyed by package id, then the process-wide instance loads such a
 * table from one of two folders and hands out items by id, and finally a per-connection style
 * cache is asked for parsers. Because that instance is shared by the whole process, the load test
 * releases its table before it starts. Failures are observed through null or false results
 * together with the number of asserts raised.
 */
#include <string>

#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "VXQuotation/Vexo/Parser/DynParserCache.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "support/TestSupport.h"

using Parser = DynPackageParser;

TEST(VexoProtocolParsers, ReadsTemplatesFromTheFile) {
    vxtest::TempDir dir;
    vxtest::writeFile(dir / "vxtransclnt.xml", vxtest::kTestTemplates);
    vxtest::AssertCounter asserts;
    auto table = VexoProtocolParsers::readTemplateFile((dir / "vxtransclnt.xml").string());
    ASSERT_TRUE(table);
    // Bad entries are reported one by one but do not cost the file its table.
    EXPECT_EQ(asserts.delta(), 3u);  // unknown type, repeated id, negative id
    EXPECT_EQ(table->size(), 7u);
    EXPECT_FALSE(table->count(-3));

    // The first package 1 wins; a template without "mask" has the mask on.
    const auto& p1 = *table->at(1);
    EXPECT_TRUE(p1.mask);
    // ASSERT rather than EXPECT, since the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(p1.items.size(), 3u);
    EXPECT_EQ(p1.items[0].type, Parser::IT_Int8);
    EXPECT_FALSE(table->at(2)->mask);

    const auto& p3 = *table->at(3);
    EXPECT_EQ(p3.items[0].type, Parser::IT_String);
    EXPECT_EQ(p3.items[1].type, Parser::IT_UString);

    const auto& p4 = *table->at(4);
    ASSERT_EQ(p4.items.size(), 3u);
    EXPECT_EQ(p4.items[1].type, Parser::IT_Array);
    // An array item carries the template of its rows, with a mask flag and item list of its own,
    // separate from the package's.
    ASSERT_TRUE(p4.items[1].row);
    EXPECT_TRUE(p4.items[1].row->mask);
    EXPECT_EQ(p4.items[1].row->items.size(), 2u);
    EXPECT_EQ(p4.items[1].row->items[1].id, 8);
    EXPECT_FALSE(table->at(5)->items[0].row->mask);
    // The item of type IT_End keeps its place in the list instead of being removed.
    EXPECT_EQ(table->at(6)->items[1].type, Parser::IT_End);
}

TEST(VexoProtocolParsers, UnusableFilesAreRefused) {
    vxtest::TempDir dir;
    struct Case {
        const char* name;
        const char* content;  // null: no file
    };
    const Case cases[] = {
        {"missing file", nullptr},
        {"malformed XML", "<vxpackets><vxpacket id=\"1\"><int8 id=\"1\"></vxpackets>"},
        {"no templates", "<vxpackets><other/></vxpackets>"},
        {"only a negative id", "<vxpackets><vxpacket id=\"-1\"><int8/></vxpacket></vxpackets>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = dir / (std::string(c.name) + ".xml");
        // With null content nothing is written, so the path names a file that does not exist.
        if (c.content) vxtest::writeFile(path, c.content);
        // A new counter for each case keeps an assert of one case from satisfying the next.
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(VexoProtocolParsers::readTemplateFile(path.string()));
        EXPECT_GE(asserts.delta(), 1u);
    }
}

TEST(VexoProtocolParsers, LoadPrefersTheDataFolderAndKeepsTheTableOnFailure) {
    vxtest::TempDir data, install;
    vxtest::writeFile(install / "vxtransclnt.xml",
                      "<vxpackets><vxpacket id=\"8\"><int8 id=\"1\"/></vxpacket></vxpackets>");
    auto& parsers = VexoProtocolParsers::getInstance();
    parsers.release();  // the process's table, as before the first load
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(parsers.getItems(8));  // nothing loaded yet
    EXPECT_EQ(asserts.delta(), 1u);

    // The data folder has no copy: the installation's is taken.
    ASSERT_TRUE(parsers.load(false, data.str(), install.str()));
    EXPECT_TRUE(parsers.isLoaded());
    EXPECT_TRUE(parsers.getItems(8));

    // Without force a loaded table stays, whatever the folders hold.
    EXPECT_TRUE(parsers.load(false, "/nonexistent", "/nonexistent"));
    EXPECT_TRUE(parsers.getItems(8));

    // A broken download does not replace the table in use.
    vxtest::writeFile(data / "vxtransclnt.xml", "<vxpackets><vxpacket");
    // The install folder still holds a good file, yet the load fails: a data copy that exists but
    // cannot be parsed is not passed over in favour of the installation's.
    EXPECT_FALSE(parsers.load(true, data.str(), install.str()));
    EXPECT_TRUE(parsers.getItems(8));

    // A good download does; a table taken before stays valid for its holder.
    auto held = parsers.getItems(8);
    vxtest::writeFile(data / "vxtransclnt.xml",
                      "<vxpackets><vxpacket id=\"9\" mask=\"0\"><int16 id=\"2\"/></vxpacket></vxpackets>");
    // The new table replaces the old one whole, with no merging: 9 is found and 8 is gone.
    ASSERT_TRUE(parsers.load(true, data.str(), install.str()));
    EXPECT_TRUE(parsers.getItems(9));
    // Restarts the count, because the old counter already includes the miss on 8 from the
    // beginning of the test.
    asserts = vxtest::AssertCounter();
    EXPECT_FALSE(parsers.getItems(8));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(held->items.size(), 1u);
}

TEST(DynParserCache, APackageWithoutParserIsAskedForOnce) {
    DynParserCache cache(true);
    EXPECT_TRUE(cache.isPush());
    struct Case {
        int package;
        uint64_t firstAsserts;
    };
    // 20 has no parser by design, 77 none at all.
    const Case cases[] = {{20, 0}, {77, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        vxtest::AssertCounter first;
        EXPECT_EQ(cache.get(c.package), nullptr);
        EXPECT_EQ(first.delta(), c.firstAsserts);
        // The null result is remembered, so a repeated request for 77 goes from one assert to
        // none.
        vxtest::AssertCounter again;
        EXPECT_EQ(cache.get(c.package), nullptr);
        EXPECT_EQ(again.delta(), 0u);
    }
    // Clearing also forgets remembered misses, so 77 is looked up and reported again.
    cache.clear();
    vxtest::AssertCounter afterClear;
    EXPECT_EQ(cache.get(77), nullptr);
    EXPECT_EQ(afterClear.delta(), 1u);
}
