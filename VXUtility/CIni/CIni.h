#pragma once
// Read-only INI parser. The whole text is held in one buffer that is cut in
// place into names and values; sections and keys point into it, so lookups copy
// nothing. Section names and keys match without regard to ASCII case; keys are
// stored lower-cased, section names and values keep their case.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CIni {
public:
    // ASCII case-insensitive order; transparent so lookups need no copies.
    struct LessNoCase {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    struct Section {
        // Values in the order their keys were first seen.
        std::vector<const char*> values;
        // Lower-cased key -> value.
        std::map<std::string_view, const char*, LessNoCase> nodes;
    };

    // One node of the text: a key line gives (key, value), a section line
    // (null, name), the end of the text or an error (null, null).
    struct Node {
        const char* key = nullptr;
        const char* value = nullptr;
    };

    CIni() = default;
    CIni(CIni&&) = default;
    CIni& operator=(CIni&&) = default;

    // Reads the whole file and parses it. False when the file cannot be read
    // (no record) or a line is malformed.
    bool loadFile(const char* path);
    bool loadFile(const std::string& path) { return loadFile(path.c_str()); }
    // Parses a copy of text held in memory (a downloaded file).
    bool loadBuffer(std::string_view data);

    // Parses from the cursor; true when no malformed line was met. What was
    // parsed before a malformed line stays available.
    bool parse();
    Node popNode();

    // The section of that name, created empty when missing.
    Section& findSection(std::string_view name);
    // The value of a key in a section, or null when absent.
    const char* findNode(const Section& section, std::string_view key) const;
    // The same by section name; a missing section gives null and is not created.
    const char* findNode(std::string_view section, std::string_view key) const;

    // Sections in case-insensitive name order.
    const std::map<std::string, Section, LessNoCase>& sections() const { return sections_; }
    size_t length() const { return length_; }

private:
    void reset(size_t length);
    // The end of the line that starts at p: the first CR or LF, or the end.
    char* lineEnd(char* p) const;
    // Past the line's newline, or the end of the text.
    char* nextLine(char* p) const;

    std::unique_ptr<char[]> text_;  // the text plus a terminating zero
    size_t length_ = 0;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    bool error_ = false;
    std::map<std::string, Section, LessNoCase> sections_;
};
