/*
 * Parses INI text held in one private buffer. Loading fills the buffer, then parse pulls nodes
 * from popNode, which cuts the text in place with NUL bytes and returns pointers into it; parse
 * files them under their sections. Lookups return those same pointers, so a value lives only until
 * the next load or the end of the object. Section names compare without regard to ASCII case, and
 * keys are stored in lower case.
 */
#include "VXUtility/CIni/CIni.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "Include/VXLog.h"

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
// The range from tab to CR includes both newline characters, so skipping spaces also skips empty
// lines.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isNewline(char c) { return c == '\r' || c == '\n'; }

// Files are read in one piece; a larger one is no INI file of ours.
constexpr long kMaxFileSize = 256L * 1024 * 1024;

}  // namespace

// Folds ASCII letters only and compares bytes as unsigned, so the order does not depend on the
// locale or on whether char is signed. "Main" equals "MAIN", and "ab" sorts before "ABC" because
// it is a shorter prefix.
bool CIni::LessNoCase::operator()(std::string_view a, std::string_view b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(lowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(lowerAscii(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

void CIni::reset(size_t length) {
    // The sections hold pointers into the old text, so they are cleared before it is replaced.
    sections_.clear();
    error_ = false;
    length_ = length;
    // The extra byte is a terminator for a value that runs to the end of the text without a
    // newline.
    text_ = std::make_unique<char[]>(length + 1);
    text_[length] = '\0';
    cursor_ = text_.get();
    end_ = text_.get() + length;
}

bool CIni::loadFile(const char* path) {
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // Only a regular file has a length to take (a folder opens, too).
    struct stat st {};
    long size = -1;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    // A failure up to this point leaves earlier contents in place; a short read further down
    // leaves the object empty.
    if (size < 0 || size > kMaxFileSize || std::fseek(f, 0, SEEK_SET) != 0) {
        if (size > kMaxFileSize) VXLOG_ERR("CIni: {} is too large ({} bytes)", path, size);
        std::fclose(f);
        return false;
    }
    reset(size_t(size));
    const size_t got = size > 0 ? std::fread(text_.get(), 1, size_t(size), f) : 0;
    std::fclose(f);
    if (got != size_t(size)) {
        reset(0);
        return false;
    }
    return parse();
}

bool CIni::loadBuffer(std::string_view data) {
    reset(data.size());
    if (!data.empty()) std::memcpy(text_.get(), data.data(), data.size());
    return parse();
}

char* CIni::lineEnd(char* p) const {
    while (p < end_ && !isNewline(*p)) ++p;
    return p;
}

// Steps over a single newline character. The LF of a CRLF pair is left for the space skip in
// popNode.
char* CIni::nextLine(char* p) const {
    p = lineEnd(p);
    return p < end_ ? p + 1 : end_;
}

// Returns the next section (key null, value the name) or key line (both set); both null means the
// end or an error. An empty name or value is a pointer to "", not null, so it does not end the
// parse.
CIni::Node CIni::popNode() {
    if (!cursor_ || error_) return {};
    // A byte-order mark at the start is no part of the first line.
    if (cursor_ == text_.get() && length_ >= 3 && std::memcmp(cursor_, "\xEF\xBB\xBF", 3) == 0)
        cursor_ += 3;
    for (;;) {
        while (cursor_ < end_ && isSpace(*cursor_)) ++cursor_;
        // Only a semicolon at the start of a line begins a comment; after a value it is part of
        // the value.
        if (cursor_ < end_ && *cursor_ == ';') {
            cursor_ = nextLine(cursor_);
            continue;
        }
        break;
    }
    if (cursor_ >= end_) return {};

    char* eol = lineEnd(cursor_);
    if (*cursor_ == '[') {
        char* name = cursor_ + 1;
        char* close = std::find(name, eol, ']');
        if (close == eol) {
            VX_ASSERT_FAIL();  // a section line without "]"
            error_ = true;
            return {};
        }
        *close = '\0';
        while (name < close && isBlank(*name)) ++name;
        // Trims from the back, so "[ Main ]" yields "Main". Text after the first "]" is ignored.
        for (char* p = close; p > name && isBlank(p[-1]); --p) p[-1] = '\0';
        cursor_ = eol < end_ ? eol + 1 : end_;
        return {nullptr, name};
    }

    char* key = cursor_;
    // The first "=" splits the line: "Key = a=b" gives the key "key" and the value "a=b".
    char* eq = std::find(key, eol, '=');
    if (eq == eol) {
        VX_ASSERT_FAIL();  // a key line without "="
        error_ = true;
        return {};
    }
    std::transform(key, eq, key, lowerAscii);
    *eq = '\0';
    for (char* p = eq; p > key && isBlank(p[-1]); --p) p[-1] = '\0';

    char* value = eq + 1;
    while (value < eol && isBlank(*value)) ++value;
    if (value == end_) VX_ASSERT_FAIL();  // an empty value on the last line
    // The value runs to the first CR or LF, which is cut; trailing blanks stay.
    if (eol < end_) {
        *eol = '\0';
        cursor_ = eol + 1;
    } else {
        cursor_ = end_;
    }
    return {key, value};
}

bool CIni::parse() {
    Section* current = nullptr;
    for (;;) {
        const Node node = popNode();
        if (!node.value) break;
        if (!node.key) {
            // A section that appears twice continues the same entry, so its keys are merged.
            current = &findSection(node.value);
            continue;
        }
        if (!current) {
            VX_ASSERT_FAIL();  // a key before any section header
            current = &findSection("");
        }
        // The map's key is a view of the text buffer, not a copy.
        auto [it, inserted] = current->nodes.emplace(std::string_view(node.key), node.value);
        if (!inserted) {
            VX_ASSERT_FAIL();  // a repeated key; the first value stays
            continue;
        }
        current->values.push_back(node.value);
    }
    // After a bad line the result is false, but the sections read before it stay in place.
    return !error_;
}

// Creates a missing section, which suits parse; lookups go through findNode, which adds nothing.
CIni::Section& CIni::findSection(std::string_view name) {
    auto it = sections_.find(name);
    if (it == sections_.end()) it = sections_.emplace(std::string(name), Section{}).first;
    return it->second;
}

// Null means that the key is absent, while a key with an empty value gives "".
const char* CIni::findNode(const Section& section, std::string_view key) const {
    auto it = section.nodes.find(key);
    return it == section.nodes.end() ? nullptr : it->second;
}

const char* CIni::findNode(std::string_view section, std::string_view key) const {
    auto it = sections_.find(section);
    return it == sections_.end() ? nullptr : findNode(it->second, key);
}
