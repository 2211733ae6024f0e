// The signing key's answer (TAVRO_Set_DS_KeyEX): five fields in their widths, written only for a
// generation-3 printer that answered them.

#include "queries/configuration_queries.h"
#include "query_fixture.h"

namespace queries::test {
namespace {

class DsKeyReplyTest : public QueryTest {
protected:
    // The printer's model, which gives its generation; forgotten before each case.
    void PlayModel(const char* model) {
        Session().caches.modelName.clear();
        Session().caches.replies = session::ReplyCache{};
        answers["0402"] = Reply({"BE090500000000000001", "TAVRO", "ECF-IF", model, "MFD",
                                 "01.00.00", "01012026", "120000", "310"});
    }

    // The five outputs after one call, each "unchanged" unless written.
    std::vector<std::string> Outputs(int expectedResult) {
        std::vector<std::string> out(5, "unchanged");
        EXPECT_EQ(
            ConfigurationQueries(Session()).SetDsKeyWithReply(
                "00112233445566778899AABBCCDDEEFF", &out[0], &out[1], &out[2], &out[3], &out[4]),
            expectedResult);
        return out;
    }
};

TEST_F(DsKeyReplyTest, FieldsInTheirWidths) {
    PlayModel("QX-K28 LMIII");
    // Longer fields are cut to 32, 20, 20, 10 and 8 characters.
    answers["0521"] = Reply({std::string(32, 'A') + "aaaa", std::string(20, 'B') + "bb",
                             std::string(20, 'C') + "cc", std::string(10, 'D') + "dd",
                             std::string(8, 'E') + "ee"});
    EXPECT_EQ(Outputs(0), (std::vector<std::string>{std::string(32, 'A'), std::string(20, 'B'),
                                                    std::string(20, 'C'), std::string(10, 'D'),
                                                    std::string(8, 'E')}));
    // Shorter ones are right-aligned in them.
    answers["0521"] = Reply({"a", "b", "c", "d", "e"});
    EXPECT_EQ(Outputs(0),
              (std::vector<std::string>{std::string(31, ' ') + "a", std::string(19, ' ') + "b",
                                        std::string(19, ' ') + "c", std::string(9, ' ') + "d",
                                        std::string(7, ' ') + "e"}));
    EXPECT_EQ(Received().back().code, "0521");
}

TEST_F(DsKeyReplyTest, OnlyAGenerationThreePrinterThatAnsweredWritesThem) {
    const std::vector<std::string> unchanged(5, "unchanged");
    struct Case {
        const char* name;
        const char* model;
        std::vector<std::string> fields;
        uint16_t returnCode;
        int result;
        bool written;
    } cases[] = {
        {"generation 3", "QX-K28 LMIII", {"K", "1", "2", "3", "4"}, 0, 0, true},
        {"generation 2", "QX-K28 LMII", {"K", "1", "2", "3", "4"}, 0, 0, false},
        {"generation 4", "QX-K600G", {"K", "1", "2", "3", "4"}, 0, 0, false},
        {"generation 1", "QX-K21 LM", {"K", "1", "2", "3", "4"}, 0, 0, false},
        {"first field empty", "QX-K28 LMIII", {"", "1", "2", "3", "4"}, 0, 0, false},
        {"refused", "QX-K28 LMIII", {"K", "1", "2", "3", "4"}, 0x0202, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayModel(c.model);
        answers["0521"] = Reply(c.fields, 0, 0, c.returnCode);
        const std::vector<std::string> out = Outputs(c.result);
        if (c.written) {
            EXPECT_EQ(out[0], std::string(31, ' ') + "K");
            EXPECT_EQ(out[4], std::string(7, ' ') + "4");
        } else {
            EXPECT_EQ(out, unchanged);
        }
    }
}

}  // namespace
}  // namespace queries::test
