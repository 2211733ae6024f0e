#pragma once
// A session whose scripted printer holds a fiscal memory: 0911 hands its records out by number
// (record form and block form), with the printer identity the downloads ask for (model, firmware
// build, block capability). A record number can be made to fail.

#include <cstdint>
#include <string>
#include <vector>

#include "unit/queries/query_fixture.h"

namespace jobs::test {

using queries::test::Answer;
using queries::test::ReceivedCommand;

struct MemoryRecord {
    uint16_t type = 0;
    uint32_t day = 0;
    uint32_t seconds = 0;
    std::string data;
};

// The record as an image holds it: u32 type, u32 day, u32 seconds, u16 length, data.
inline std::string ImageBytes(const MemoryRecord& r) {
    std::string out;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(r.type, 4);
    put(r.day, 4);
    put(r.seconds, 4);
    put(static_cast<uint32_t>(r.data.size()), 2);
    return out + r.data;
}

inline std::string ImageBytes(const std::vector<MemoryRecord>& records) {
    std::string out;
    for (const MemoryRecord& r : records) out += ImageBytes(r);
    return out;
}

// A reduction Z record of n data bytes, distinct by its values.
inline MemoryRecord Record(uint16_t type, uint32_t k, size_t n = 6) {
    std::string data;
    for (size_t i = 0; i < n; ++i) data += static_cast<char>('a' + (k + i) % 26);
    return MemoryRecord{type, 9000 + k, 36000 + k, data};
}

class FiscalMemoryPrinterTest : public queries::test::QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        SetScript([this](const ReceivedCommand& c) { return Respond(c); });
    }

    // The printer as the test sets it up.
    std::string model = "QX-K28 LM";
    int firmware = 300;
    bool blockCapable = true;
    std::string header;  // record 0's data: the stream header
    std::string closing = "<?xml version=\"1.0\"?><mf/>";
    std::vector<MemoryRecord> memory;
    int failingRecord = -1;       // this record number is refused
    uint16_t refusal = 0x0914;    // with this return code
    bool startRefused = false;    // the block transfer's start is refused
    bool closingRefused = false;  // the closing data is refused

    // Another printer (or the same one re-detected): nothing read from it is kept.
    void ForgetPrinter() {
        Session().connection.state.firmwareBuild = "#";
        Session().connection.state.dsKeyAnswered = 0;
        Session().connection.state.firmwareNumber = -1;
        Session().caches.Forget();
    }

    // The 0911 requests as "EXT:param".
    std::vector<std::string> MemoryRequests() const {
        std::vector<std::string> out;
        for (const ReceivedCommand& c : Received())
            if (c.code == "0911")
                out.push_back(c.extension + ":" + (c.params.empty() ? "" : c.params[0]));
        return out;
    }

private:
    Answer Respond(const ReceivedCommand& c) {
        if (c.code == "0402")
            return Reply({"BE090500000000000001", "F2", "F3", model, "F5", "01.00.05"});
        if (c.code == "090B") {
            std::vector<std::string> fields(18, "");
            fields[17] = std::to_string(firmware);
            return Reply(fields);
        }
        if (c.code == "0522") return Reply({}, 0, 0, blockCapable ? 0 : 0x0202);
        if (c.code != "0911") return Answer::Ok();
        const int n = c.params.empty() ? -1 : std::atoi(c.params[0].c_str());
        if (c.extension == "0001") return Reply({}, 0, 0, startRefused ? 0x0914 : 0);
        if (c.extension == "0002") {
            if (closingRefused) return Reply({}, 0, 0, refusal);
            return Reply({std::to_string(closing.size()), closing});
        }
        if (n == failingRecord) return Reply({}, 0, 0, refusal);
        if (n == 0) return Reply({"0", "0", "0", std::to_string(header.size()), header});
        MemoryRecord r;
        if (n >= 1 && static_cast<size_t>(n) <= memory.size())
            r = memory[static_cast<size_t>(n - 1)];
        return Reply({std::to_string(r.type), std::to_string(r.day), std::to_string(r.seconds),
                      std::to_string(r.data.size()), r.data});
    }
};

}  // namespace jobs::test
