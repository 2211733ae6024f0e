#pragma once
// Reading back a generated tax file in the tests: its lines (every one must end with CR LF), the
// records of one type, and fields by the 1-based inclusive positions the layouts give.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace taxfiles::testing {

// The whole file ("" when it cannot be read).
inline std::string FileContent(const std::string& path) {
    std::string content;
    platform::ReadWholeFile(path, content);
    return content;
}

// The file's lines without their CR LF; a line that ends otherwise fails the calling test.
inline std::vector<std::string> ReadRecords(const std::string& path) {
    std::string content;
    EXPECT_TRUE(platform::ReadWholeFile(path, content)) << path;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF at the end of " << path;
            break;
        }
        const std::string line = content.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare line feed in " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

inline std::vector<std::string> RecordsOfType(const std::vector<std::string>& lines,
                                              std::string_view type) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.compare(0, type.size(), type) == 0) found.push_back(line);
    }
    return found;
}

// The types of the records in file order ("E01", "E02", ...), first `width` characters each.
inline std::vector<std::string> TypesOf(const std::vector<std::string>& lines,
                                        std::size_t width = 3) {
    std::vector<std::string> types;
    for (const std::string& line : lines) types.push_back(line.substr(0, width));
    return types;
}

// One field by its positions in the layout (1-based, both ends included).
inline std::string Field(const std::string& line, std::size_t from, std::size_t to) {
    if (from < 1 || to < from || to > line.size()) return "<outside the record>";
    return line.substr(from - 1, to - from + 1);
}

struct FieldCheck {
    const char* name;
    std::size_t from;
    std::size_t to;
    std::string expected;
};

// Checks every field of a record against the layout's table; the message names the field.
inline void ExpectFields(const std::string& record, std::size_t width,
                         const std::vector<FieldCheck>& fields) {
    EXPECT_EQ(record.size(), width) << record;
    for (const FieldCheck& f : fields) {
        EXPECT_EQ(Field(record, f.from, f.to), f.expected)
            << "field " << f.name << " of " << record;
    }
}

}  // namespace taxfiles::testing
