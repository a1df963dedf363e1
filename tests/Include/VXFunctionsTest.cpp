/*
 * Holds the free functions for text conversion, bounded formatting, scanning, versions, dates and
 * pinyin initials to fixed results, mostly from tables of cases. Much of it sits at the edges:
 * buffers that are just full or one short, null pointers, broken encodings and leap days. Where
 * assertions matter, an AssertCounter made before the call counts those raised after it. The time
 * zone is the one setting changed for the whole process, by useShanghaiTime.
 */
#include "Include/VXFunctions.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

// The exchanges' zone, whatever the shell running the binary says.
void useShanghaiTime() {
    // The last argument makes setenv overwrite a TZ that is already set. Nothing puts the old zone
    // back, so tests that run later in the same process see this one.
    setenv("TZ", "Asia/Shanghai", 1);
    reloadLocalZone();
}

}  // namespace

TEST(TextConversion, RoundTripsThroughEveryEncoding) {
    // The last text is given its length of 10 because the constructor without one would stop at
    // the embedded nul and test only "nul".
    const std::vector<std::wstring> texts = {
        L"", L"IF2506", L"螺纹钢", L"中国 rb2510 ＡＢ", L"\U0001F600 emoji", L"\U00020BB7吉",
        std::wstring(L"nul\0inside", 10)};
    for (const auto& w : texts) {
        SCOPED_TRACE(to_utf8String(w));
        EXPECT_EQ(to_wideFromUtf8(to_utf8String(w)), w);
        EXPECT_EQ(to_wide(to_narrowString(w)), w);
        EXPECT_EQ(from_u16(to_u16(w)), w);
        EXPECT_EQ(from_gbk(to_gbk(w)), w);
    }
    EXPECT_EQ(to_utf8String(L"中"), "\xE4\xB8\xAD");
    EXPECT_EQ(to_gbk(L"中国"), "\xD6\xD0\xB9\xFA");
    EXPECT_EQ(from_gbk("\xC2\xDD\xCE\xC6\xB8\xD6"), L"螺纹钢");
    // Above U+FFFF one wide character becomes two UTF-16 units: 0x1F600 less 0x10000 is 0xF600,
    // whose upper ten bits 0x3D give D83D and lower ten bits 0x200 give DE00.
    EXPECT_EQ(to_u16(L"\U0001F600"), std::u16string(u"\xD83D\xDE00"));
    EXPECT_EQ(to_u16(L"\U0001F600").size(), 2u);
    EXPECT_EQ(to_wideFromUtf8(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(to_wide(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(to_ansiFromUtf8("中国"), "中国");
}

TEST(TextConversion, BrokenInputBecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // A sequence that starts well and breaks off costs one replacement character for all its
    // bytes, so E4 B8 gives one. Bytes that can never begin or continue a valid sequence cost one
    // each: ED allows only 80 to 9F next, so ED A0 80 gives three.
    const Case cases[] = {
        {"\xE4\xB8", L"\xFFFD"},                 // cut at the end
        {"a\xE4\xB8" "b", L"a\xFFFD" L"b"},      // cut in the middle
        {"\xC0\xAF", L"\xFFFD\xFFFD"},           // overlong
        {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},  // encoded surrogate
        {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},  // above U+10FFFF
        {"\xFF", L"\xFFFD"},
    };
    for (const auto& c : cases) {
        // An exact-size heap copy lets the address sanitizer catch any over-read.
        std::vector<char> bytes(c.utf8.begin(), c.utf8.end());
        EXPECT_EQ(to_wideFromUtf8(std::string_view(bytes.data(), bytes.size())), c.wide) << c.utf8;
    }
    EXPECT_EQ(from_u16(u"\xD800" u"a"), L"\xFFFD" L"a");
    EXPECT_EQ(from_u16(u"a\xDC00"), L"a\xFFFD");
    EXPECT_EQ(from_u16(u"\xD800"), L"\xFFFD");
    EXPECT_EQ(to_u16(std::wstring(1, wchar_t(0xD800))), u"\xFFFD");
    EXPECT_EQ(to_utf8String(std::wstring(1, wchar_t(0x110000))), "\xEF\xBF\xBD");
    EXPECT_EQ(from_gbk("a\x81"), L"a\xFFFD");    // lead byte without its trail
    // 0x20 cannot be a trail byte, so only the lead byte is replaced and the space survives as a
    // character of its own.
    EXPECT_EQ(from_gbk("\x81\x20z"), L"\xFFFD z");  // invalid pair
    EXPECT_EQ(to_gbk(std::wstring(1, wchar_t(0xD800))), "?");
}

// A byte limit on UTF-8 text keeps whole characters only; bytes that are not
// UTF-8 are cut where the limit falls.
TEST(TextConversion, Utf8PrefixNeverEndsInsideACharacter) {
    struct Case {
        std::string text;
        size_t limit;
        std::string prefix;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"ab\xC3\xAB", 3, "ab"},                  // 2-byte character cut after its lead
        {"ab\xC3\xAB", 4, "ab\xC3\xAB"},          // ends exactly at the limit
        {"a\xE4\xB8\xAD" "b", 3, "a"},             // 3-byte character, two of its bytes kept
        {"a\xE4\xB8\xAD" "b", 4, "a\xE4\xB8\xAD"},
        {"\xF0\x9F\x98\x80" "x", 3, ""},          // 4-byte character at the start
        {"\xF0\x9F\x98\x80" "x", 4, "\xF0\x9F\x98\x80"},
        {"\x80\x80\x80\x80\x80", 3, "\x80\x80\x80"},  // continuation bytes only
        {"a\xFF\xFF", 2, "a\xFF"},                 // not UTF-8
        {"\xC3\xAB", 0, ""},
    };
    // Example: in "a", E4 B8 AD, "b" a limit of 3 falls before AD, inside the character that began
    // at offset 1, so only "a" is kept. With a limit of 4 the character is complete and stays.
    for (const Case& c : cases) {
        const std::vector<char> bytes(c.text.begin(), c.text.end());
        EXPECT_EQ(utf8Prefix(std::string_view(bytes.data(), bytes.size()), c.limit), c.prefix)
            << c.text << " at " << c.limit;
    }
}

TEST(TextConversion, ToNarrowReportsTheSizeItNeeds) {
    char small[4] = {'x', 'x', 'x', 'x'};
    // The result is the size needed with the terminator, 6 + 1, even when the buffer is too small.
    // The buffer then gets an empty text, not a cut one.
    EXPECT_EQ(to_narrow(L"abcdef", small, sizeof small), 7u);
    EXPECT_STREQ(small, "");
    char buf[7];
    EXPECT_EQ(to_narrow(L"abcdef", buf), 7u);
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(to_narrowA(L"中", buf), 4u);
    EXPECT_STREQ(buf, "中");
    // A null source counts as empty text and needs only the terminator. A null buffer of size 0,
    // as in the last call, just measures.
    EXPECT_EQ(to_narrow(nullptr, buf, sizeof buf), 1u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(to_narrow(L"abc", nullptr, 0), 4u);
}

TEST(BoundedFormat, MformatCutsWithOneAssertRecord) {
    for (size_t len : {0, 1, 258, 259, 260, 300}) {
        SCOPED_TRACE(len);
        const std::string text(len, 'a');
        // The terminator takes one element, so a text of kMaxPath - 1 characters still fits whole
        // and one of kMaxPath is the first to be cut.
        const bool cut = len >= kMaxPath;
        const size_t kept = cut ? kMaxPath - 1 : len;
        char narrow[kMaxPath];
        vxtest::AssertCounter asserts;
        const auto r = mformat(narrow, "{}", text);
        EXPECT_EQ(asserts.delta(), cut ? 1u : 0u);
        EXPECT_EQ(std::strlen(narrow), kept);
        // After a cut the two result fields differ: out points to the terminator behind the kept
        // text, while size is the full length, for example 300.
        EXPECT_EQ(size_t(r.out - narrow), kept);
        EXPECT_EQ(r.size, len);

        wchar_t wide[kMaxPath];
        vxtest::AssertCounter wideAsserts;
        const auto w = mformat(wide, L"{}", std::wstring(len, L'中'));
        EXPECT_EQ(wideAsserts.delta(), cut ? 1u : 0u);
        EXPECT_EQ(std::wstring(wide), std::wstring(kept, L'中'));
        EXPECT_EQ(w.size, len);
    }
    char small[128];
    vxtest::AssertCounter asserts;
    mformat(small, sizeof small, "UPDATE PARAMS SET VALUE={} WHERE NAME='{}';", 42, "order");
    EXPECT_STREQ(small, "UPDATE PARAMS SET VALUE=42 WHERE NAME='order';");
    EXPECT_EQ(asserts.delta(), 0u);

    // A broken run-time pattern throws inside {fmt}; the caller gets an empty text.
    const auto r = mformat(small, fmt::runtime("value {"), 1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(r.out, small);
    EXPECT_EQ(asserts.delta(), 0u);
}

TEST(BoundedFormat, FormatMaxPathCutsSilently) {
    char path[kMaxPath];
    vxtest::AssertCounter asserts;
    // The result counts characters without the terminator: 5 for "/data", 1 for the slash and 13
    // for the file name. When the text is cut it is -1, yet the part that fits stays in the
    // buffer.
    EXPECT_EQ(formatMaxPath(path, "%s/%s", "/data", "Accounts.json"), 19);
    EXPECT_STREQ(path, "/data/Accounts.json");
    const std::string longText(300, 'p');
    EXPECT_EQ(formatMaxPath(path, "%s", longText.c_str()), -1);
    EXPECT_EQ(std::string(path), longText.substr(0, 259));

    wchar_t wpath[kMaxPath];
    // Lengths here are in wide characters, not bytes: each of the two Chinese characters counts
    // once, which gives 9.
    EXPECT_EQ(formatMaxPathW(wpath, L"%ls/%ls", L"/数据", L"a.log"), 9);
    EXPECT_EQ(std::wstring(wpath), L"/数据/a.log");
    const std::wstring longWide(300, L'中');
    EXPECT_EQ(formatMaxPathW(wpath, L"%ls", longWide.c_str()), -1);
    EXPECT_EQ(std::wstring(wpath), longWide.substr(0, 259));
    wchar_t four[4];
    EXPECT_EQ(formatMaxPathW(four, 4, L"%d", 12345), -1);
    EXPECT_EQ(std::wstring(four), L"123");
    EXPECT_EQ(formatMaxPathW(four, 4, L"%d", 123), 3);
    EXPECT_EQ(asserts.delta(), 0u);
}

TEST(SecureScan, CapacitiesBoundEveryStringField) {
    char code[8];
    int volume = 0;
    double price = 0;
    // Every string field takes its capacity as an extra argument right after the buffer; number
    // fields take none.
    EXPECT_EQ(sscanfA("rb2510 12 3456.5", "%s %d %lf", code, sizeof code, &volume, &price), 3);
    EXPECT_STREQ(code, "rb2510");
    EXPECT_EQ(volume, 12);
    EXPECT_DOUBLE_EQ(price, 3456.5);

    char small[4];
    // The capacity includes the terminator, so 4 leaves room for three letters. A shortened field
    // still counts as read.
    EXPECT_EQ(sscanfA("ABCDEFGH", "%s", small, 4), 1);
    EXPECT_STREQ(small, "ABC");
    EXPECT_EQ(sscanfA("ABCDEFGH", "%10s", small, 4), 1);  // a width beyond the capacity shrinks
    EXPECT_STREQ(small, "ABC");

    char hhmm[3];
    char set[8];
    // %2c writes no terminator, so a capacity of 2 is enough and hhmm is compared by length. %*d
    // stores nothing, takes no argument and is not counted, hence 2.
    EXPECT_EQ(sscanfA("12:34|ab,cd", "%2c:%*d|%[^,]", hhmm, 2, set, sizeof set), 2);
    EXPECT_EQ(std::string(hhmm, 2), "12");
    EXPECT_STREQ(set, "ab");

    vxtest::AssertCounter asserts;
    char noCap[4] = "x";
    EXPECT_EQ(sscanfA("abc", "%s", noCap), 0);  // no capacity: the field is not read
    EXPECT_STREQ(noCap, "x");
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST(VersionNumber, ParsesAndPrints) {
    struct Case {
        const char* text;
        Version expected;
    };
    // A part above 65535 becomes 0, as does an empty part or one without leading digits; "3a"
    // gives 3. Parts after the fourth are ignored.
    const Case cases[] = {
        {"2.10.3", Version(2, 10, 3, 0)},   {"70000.1.1.1", Version(0, 1, 1, 1)},
        {"1.2.3.4.5", Version(1, 2, 3, 4)}, {"1.2", Version(1, 2, 0, 0)},
        {"", Version()},                    {nullptr, Version()},
        {"3a.x.7", Version(3, 0, 7, 0)},    {"65535.65536.1.0", Version(65535, 0, 1, 0)},
        {"1..2", Version(1, 0, 2, 0)},
    };
    for (const auto& c : cases) {
        // Starting with every bit set shows that parse also clears the parts the text leaves out:
        // "1.2" must end as 1.2.0.0.
        Version v(0xFFFFFFFFFFFFFFFFull);
        v.parse(c.text);
        EXPECT_EQ(v, c.expected) << (c.text ? c.text : "(null)");
    }
    EXPECT_EQ(Version(1, 2, 3, 4).toString(), L"1.2.3.4");
    // Each part takes 16 bits with the major number on top, which is why 65535 is the largest
    // part.
    EXPECT_EQ(Version(1, 2, 3, 4).value, 0x0001000200030004ull);
    EXPECT_LT(Version(1, 9, 9, 9), Version(1, 10, 0, 0));
    EXPECT_EQ(Version::fromString(std::string("5.6")).major(), 5);
}

TEST(DateFunctions, AddDaysFollowsTheCalendar) {
    struct Case {
        uint32_t date;
        int days;
        uint32_t expected;
    };
    const Case cases[] = {
        {20241231, 1, 20250101},  {20240301, -1, 20240229}, {20000229, -366, 19990228},
        {20230228, 1, 20230301},  {19000228, 1, 19000301},  {20240115, 0, 20240115},
        {20240101, 366, 20250101}, {20250101, -365, 20240102},
    };
    for (const auto& c : cases) {
        // addDays writes the new date back into a variable passed to it, so each case works on a
        // copy.
        uint32_t date = c.date;
        EXPECT_EQ(addDays(date, c.days), c.expected) << c.date << " " << c.days;
        EXPECT_EQ(date, c.expected);  // updated in place
    }
    int32_t signedDate = 20241231;
    addDays(signedDate, 1);
    EXPECT_EQ(signedDate, 20250101);
    EXPECT_EQ(addDays(20240229, 365), 20250228);  // a literal is left alone
}

TEST(DateFunctions, DayOfWeekMatchesTheCalendar) {
    EXPECT_EQ(dayOfWeek(2024, 1, 1), 1);
    EXPECT_EQ(dayOfWeek(2000, 3, 1), 3);
    EXPECT_EQ(dayOfWeek(1999, 12, 31), 5);
    // Every 13th day over two centuries, against the standard calendar.
    using namespace std::chrono;
    // 13 shares no factor with 7, so the steps pass through all weekdays. The range includes 2000,
    // a leap year, and 2100, which is not one. c_encoding counts Sunday as 0.
    for (sys_days d = sys_days(year(1901) / 1 / 1); d < sys_days(year(2100) / 12 / 31); d += days(13)) {
        const year_month_day ymd(d);
        ASSERT_EQ(dayOfWeek(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))),
                  int(weekday(d).c_encoding()))
            << int(ymd.year()) << "-" << unsigned(ymd.month()) << "-" << unsigned(ymd.day());
    }
}

TEST(DateFunctions, LocalDatesBecomeInstants) {
    // The expected instants are midnight in this zone; under another TZ they would be off by the
    // difference in offset.
    useShanghaiTime();
    // 2024-01-01 00:00 in UTC+8.
    EXPECT_EQ(dateToTime(20240101), 1704038400);
    // The time is read as digits HHMMSS without a leading zero, so 93005 is 09:30:05. The count is
    // in units of 100 ns, hence the factor of 10000000 per second.
    EXPECT_EQ(zonedTimeFromDateTime(20240101, 93005).time_since_epoch().count(),
              (1704038400LL + 9 * 3600 + 30 * 60 + 5) * 10000000);
    // A night-session time past 24:00 lands on the next calendar day.
    EXPECT_EQ(zonedTimeFromDateTime(20240101, 250000).time_since_epoch().count() / 10000000,
              1704038400LL + 25 * 3600);
}

TEST(Pinyin, InitialsOfTheSpecifiedTexts) {
    struct Case {
        std::wstring text;
        std::wstring initials;
        std::wstring initialsString;
    };
    // Full-width letters and digits come out as plain ones, the letters as capitals. The two
    // functions differ on plain lower case: pinyinInitials keeps "ab", pinyinInitialsString gives
    // "AB". Punctuation and U+9FA6, one past the last character tested below, yield nothing.
    const Case cases[] = {
        {L"螺纹钢", L"LWG", L"LWG"},
        {L"中国", L"ZG", L"ZG"},
        {L"abＡＢ１中国", L"abAB1ZG", L"ABAB1ZG"},
        {L"ｒｂ豆粕2509", L"RBDP2509", L"RBDP2509"},
        {L"\x9FA6。，、", L"", L""},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        wchar_t out[32];
        EXPECT_EQ(pinyinInitials(c.text, out), c.initials.size());
        EXPECT_EQ(std::wstring(out), c.initials) << to_utf8String(c.text);
        EXPECT_EQ(pinyinInitialsString(c.text), c.initialsString) << to_utf8String(c.text);
    }
    wchar_t three[3];
    // Room for three holds two initials and the terminator. The result is the number written, not
    // the number needed as with to_narrow.
    EXPECT_EQ(pinyinInitials(L"螺纹钢", three, 3), 2u);
    EXPECT_EQ(std::wstring(three), L"LW");
    EXPECT_EQ(pinyinInitials(L"中国", nullptr, 8), 0u);
    // The old content shows that a null source still empties the buffer, not merely returns 0.
    wchar_t out[4] = L"xyz";
    EXPECT_EQ(pinyinInitials(static_cast<const wchar_t*>(nullptr), out, 4), 0u);
    EXPECT_EQ(std::wstring(out), L"");
    EXPECT_EQ(pinyinInitialsString(static_cast<const wchar_t*>(nullptr)), L"");
}

TEST(Pinyin, EveryCharacterOfTheTableHasACapitalLetter) {
    std::wstring all;
    for (wchar_t c = 0x4E00; c <= 0x9FA5; ++c) all.push_back(c);
    const std::wstring initials = pinyinInitialsString(all);
    // 0x9FA5 - 0x4E00 + 1 is 20902, one letter for each character. The loop relies on this to name
    // the character at fault as 0x4E00 + i.
    ASSERT_EQ(initials.size(), 20902u);
    for (size_t i = 0; i < initials.size(); ++i) {
        const wchar_t l = initials[i];
        ASSERT_TRUE(l >= L'A' && l <= L'Z' && l != L'I' && l != L'V')
            << std::hex << (0x4E00 + i) << " gives " << int(l);
    }
}
