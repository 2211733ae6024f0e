// The fiscal-memory reading as text, the reading X saved to a file, the saved reading per COO and
// its merge into a mirror, and the facts read from the reading's text, on a session whose port
// reaches the scripted printer.

#include "operations/fiscal_memory_readings.h"

#include <gtest/gtest.h>

#include <deque>

#include "operations/wiring.h"
#include "platform/fs.h"
#include "platform/staged_file.h"
#include "unit/queries/query_fixture.h"

namespace operations {
namespace {

using queries::test::Answer;
using queries::test::QueryTest;
using queries::test::ReceivedCommand;
using session::SpreadBackupStep;

// One part of a report: its lines and whether more follow.
struct Part {
    std::vector<std::string> lines;
    bool more;
};

std::string Line(const std::string& text) { return text + "\n"; }

// The reading's header in the printer's code page (0xE0 is its capital O with acute) and in the
// host's (0xD3).
const std::string kHeader850 =
    std::string(17, ' ') + "LEITURA MEM\xE0RIA FISCAL" + std::string(17, ' ');
const std::string kHeaderHost =
    std::string(17, ' ') + "LEITURA MEM\xD3RIA FISCAL" + std::string(17, ' ');
const std::string kRule(56, '-');

class FiscalMemoryReadingsTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        Session().connection.state.firmwareNumber = 300;
        SetScript([this](const ReceivedCommand& c) { return Answer_(c); });
        Session().reports.spreadBackup = [this](SpreadBackupStep step) {
            steps.push_back(step);
            return 0;
        };
    }

    Answer Answer_(const ReceivedCommand& c) {
        if ((c.code == "0910" || c.code == "0802") && !parts.empty()) {
            if (refuseAt == ++partsSent) return Reply({}, 0, 0, refuseCode);
            const Part p = parts.front();
            if (parts.size() > 1 || !repeatLast) parts.pop_front();
            std::vector<std::string> fields = p.lines;
            if (c.code == "0910") {
                fields.push_back(p.more ? "S" : "N");
            } else {
                fields.insert(fields.begin(), {"00000", p.more ? "S" : "N"});
            }
            return Reply(fields);
        }
        auto it = answers.find(c.code);
        return it != answers.end() ? it->second : Answer::Ok();
    }

    FiscalMemoryReadings Readings() { return FiscalMemoryReadings(Session()); }

    // The extension words of the report commands sent.
    std::vector<std::string> ReportExtensions(const std::string& code) {
        std::vector<std::string> out;
        for (const auto& c : Received())
            if (c.code == code) out.push_back(c.extension);
        return out;
    }

    // The facts the identification footer of firmware 269 reads.
    void IdentityAnswers() {
        answers["0402"] = Reply({"BE0907SERIAL00000001", "MFD-SERIAL-000000042", "F3", "QX-K28",
                                 "FIFTH-FIELD-TEXT-20C", "01.02.03"});
        answers["0551"] = Reply({"ANA"});
        answers["0502"] = Reply({"09032026", "143005"});
        std::vector<std::string> user(12, "");
        user[8] = "001";
        user[9] = "0007";
        answers["0507"] = Reply(user);
        std::vector<std::string> totals(21, "0");
        totals[0] = "123456789120";
        answers["0906"] = Reply(totals);
        answers["0561"] = Reply({"ABCDEFGHIJ"});
    }

    std::string Folder() const { return std::filesystem::current_path().string(); }
    std::string Path(const std::string& name) const { return platform::JoinPath(Folder(), name); }
    static std::string Read(const std::string& path) {
        std::string content;
        platform::ReadWholeFile(path, content);
        return content;
    }

    std::deque<Part> parts;
    bool repeatLast = false;
    int partsSent = 0;
    int refuseAt = 0;  // the part (1, 2, ...) the printer refuses; 0 none
    uint16_t refuseCode = 0x0101;
    std::vector<SpreadBackupStep> steps;
};

// ---- the reading as text ------------------------------------------------------------------------

TEST_F(FiscalMemoryReadingsTest, PartsAreJoinedAndTranslatedWhileThePrinterSaysMoreFollow) {
    struct Case {
        int mode;
        std::vector<std::string> extensions;
        std::vector<std::string> firstParams;
        bool simplified;  // the second form's title line under the reading's title
    };
    const Case cases[] = {
        {fmmode::kToBuffer, {"0008", "000C", "000C"}, {"0001", "0002", "", ""}, false},
        {fmmode::kToBuffer | fmmode::kByDate,
         {"0009", "000D", "000D"},
         {"", "", "0001", "0002"},
         false},
        {fmmode::kToBuffer | fmmode::kSecondForm,
         {"000A", "000E", "000E"},
         {"0001", "0002", "", ""},
         true},
        {fmmode::kToBuffer | 3, {"000B", "000F", "000F"}, {"", "", "0001", "0002"}, true},
    };
    const std::string simplified =
        Line(std::string(21, ' ') + "SIMPLIFICADA" + std::string(23, ' '));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ClearReceived();
        parts = {{{kHeader850, "CRZ 0001"}, true}, {{"CRZ 0002"}, true}, {{"FIM"}, false}};
        std::string text;
        int length = -1;
        ASSERT_EQ(
            Readings().PrintFiscalMemoryReport("0001", "0002", c.mode, &text, "", &length, 1000),
            0);
        EXPECT_EQ(text, Line(kHeaderHost) + (c.simplified ? simplified : "") + Line("CRZ 0001") +
                            Line("CRZ 0002") + Line("FIM"));
        EXPECT_EQ(length, static_cast<int>(text.size()));
        EXPECT_EQ(ReportExtensions("0910"), c.extensions);
        EXPECT_EQ(Received()[0].params, c.firstParams);
    }
}

TEST_F(FiscalMemoryReadingsTest, BufferHoldsTheTextAndItsTerminatorOrTheReadingFails) {
    // 20 characters of text in all, over two parts.
    struct Case {
        int bufferSize;
        int result;
        int sent;
    };
    const Case cases[] = {{21, 0, 2}, {20, 1, 2}, {12, 1, 2}, {10, 1, 1}, {0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bufferSize);
        ClearReceived();
        parts = {{{"123456789"}, true}, {{"ABCDEFGHI"}, false}};
        std::string text = "untouched";
        int length = -1;
        EXPECT_EQ(Readings().PrintFiscalMemoryReport("1", "2", fmmode::kToBuffer, &text, "",
                                                     &length, c.bufferSize),
                  c.result);
        EXPECT_EQ(static_cast<int>(Codes().size()), c.sent);
        if (c.result == 0) {
            EXPECT_EQ(length, 20);
        } else {
            EXPECT_EQ(Session().lastError.parameterError, kBufferTooSmall);
            EXPECT_EQ(text, "untouched");
            EXPECT_EQ(length, -1);
        }
    }
}

TEST_F(FiscalMemoryReadingsTest, ArgumentsAreCheckedBeforeAnyTraffic) {
    std::string text;
    int length = 0;
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        int mode;
        const char* file;
        std::string* text;
        int* length;
        int word;
    };
    const Case cases[] = {
        {"no start", nullptr, "2", fmmode::kToBuffer, "", &text, &length, 0x0101},
        {"empty start", "", "2", fmmode::kToBuffer, "", &text, &length, 0x0601},
        {"empty end", "1", "", fmmode::kToBuffer, "", &text, &length, 0x0602},
        {"no file", "1", "2", fmmode::kToBuffer, nullptr, &text, &length, 0x0105},
        {"empty file to write", "1", "2", fmmode::kToFile, "", &text, &length, 0x0605},
        {"no buffer", "1", "2", fmmode::kToBuffer, "", nullptr, &length, 0x0104},
        {"no length", "1", "2", fmmode::kToBuffer, "", &text, nullptr, 0x0106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearReceived();
        EXPECT_EQ(
            Readings().PrintFiscalMemoryReport(c.from, c.to, c.mode, c.text, c.file, c.length, 100),
            1);
        EXPECT_EQ(Session().lastError.parameterError, c.word);
        EXPECT_TRUE(Codes().empty());
    }
}

TEST_F(FiscalMemoryReadingsTest, AnyRefusalFailsTheReading) {
    struct Case {
        const char* name;
        int refuseAt;
        uint16_t returnCode;
    };
    // The printer's words for "no data in the range" and an unrelated refusal alike.
    const Case cases[] = {{"first part, range empty", 1, 0x0914},
                          {"first part, other word", 1, 0x0101},
                          {"a following part", 2, 0x0101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parts = {{{"A"}, true}, {{"B"}, false}};
        partsSent = 0;
        refuseAt = c.refuseAt;
        refuseCode = c.returnCode;
        std::string text;
        int length = 0;
        EXPECT_EQ(Readings().PrintFiscalMemoryReport("1", "2", fmmode::kToBuffer, &text, "",
                                                     &length, 100),
                  1);
        EXPECT_TRUE(text.empty());
    }
}

TEST_F(FiscalMemoryReadingsTest, FileIsReplacedOnlyByAFinishedReading) {
    const std::string path = Path("mf.txt");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "previous reading\n"));
    parts = {{{"A"}, true}, {{"B"}, false}};
    refuseAt = 2;
    EXPECT_EQ(Readings().PrintFiscalMemoryReport("1", "2", fmmode::kToFile, nullptr, path.c_str(),
                                                 nullptr, 0),
              1);
    EXPECT_EQ(Read(path), "previous reading\n");
    EXPECT_TRUE(platform::TemporaryFilesOf(path).empty());

    parts = {{{"A"}, true}, {{"B"}, false}};
    partsSent = 0;
    refuseAt = 0;
    ASSERT_EQ(Readings().PrintFiscalMemoryReport("1", "2", fmmode::kToFile | fmmode::kToBuffer,
                                                 nullptr, path.c_str(), nullptr, 0),
              1);  // the buffer asked for and not given
    ASSERT_EQ(Readings().PrintFiscalMemoryReport("1", "2", fmmode::kToFile, nullptr, path.c_str(),
                                                 nullptr, 0),
              0);
    EXPECT_EQ(Read(path), "A\nB\n");
}

TEST_F(FiscalMemoryReadingsTest, SignatureThatCannotBeMadeFailsTheReadingAndKeepsTheFile) {
    const std::string path = Path("signed.txt");
    struct Case {
        const char* name;
        bool ead;
        bool wired;
        int signerResult;
        int result;
        uint16_t returnCode;
    };
    const Case cases[] = {
        {"switch off", false, false, 0, 0, 0},
        {"no signer yet", true, false, 0, 1, 0x0202},
        {"signer fails", true, true, 1, 1, 0},
        {"signed", true, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session().config.EAD = c.ead ? 1 : 0;
        std::vector<std::string> signedPaths;
        Session().fileSigning.signFile = nullptr;
        if (c.wired) {
            Session().fileSigning.signFile = [&](int enable, const std::string& p) {
                EXPECT_EQ(enable, 1);
                signedPaths.push_back(p);
                return c.signerResult;
            };
        }
        parts = {{{"TEXT"}, false}};
        EXPECT_EQ(Readings().PrintFiscalMemoryReport("1", "2", fmmode::kToFile, nullptr,
                                                     path.c_str(), nullptr, 0),
                  c.result);
        EXPECT_EQ(Read(path), "TEXT\n");
        if (c.result != 0) {
            EXPECT_EQ(Session().lastError.returnCode, c.returnCode);
        }
        EXPECT_EQ(signedPaths.size(), c.wired ? 1u : 0u);
    }
}

TEST_F(FiscalMemoryReadingsTest, PrintedReadingSendsOnePartAndFollowsUp) {
    struct Case {
        const char* name;
        int firmware;
        bool programme;
        uint8_t longCommandMode;
        std::vector<std::string> codes;
        std::vector<SpreadBackupStep> steps;
    };
    const Case cases[] = {
        {"plain", 300, false, 0, {"0910"}, {SpreadBackupStep::kSyncStreamLayout}},
        {"long-command mode",
         300,
         false,
         1,
         {"0910", "0907"},
         {SpreadBackupStep::kSyncStreamLayout}},
        {"programme on, older firmware",
         299,
         true,
         0,
         {"0910", "0908", "0907"},
         {SpreadBackupStep::kCheckAtDayOpening, SpreadBackupStep::kSyncRangeLayout}},
    };
    answers["0907"] =
        Reply({"000042", "7", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
    answers["0908"] = Reply({"1", "09032026", "143005", "0"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearReceived();
        steps.clear();
        Session().connection.state.firmwareNumber = c.firmware;
        Session().longCommandMode = c.longCommandMode;
        Session().config.CAT52 = c.programme ? 1 : 0;
        std::vector<session::ReportJournalEvent> events;
        Session().reports.journalEvent = [&](const session::ReportJournalEvent& e) {
            events.push_back(e);
        };
        parts = {{{"printed"}, true}};  // "more" from a printed reading is not followed
        ASSERT_EQ(
            Readings().PrintFiscalMemoryReport("1", "2", fmmode::kPrint, nullptr, "", nullptr, 0),
            0);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(Received()[0].extension, "0000");
        EXPECT_EQ(steps, c.steps);
        ASSERT_EQ(events.size(), c.programme ? 1u : 0u);
        if (c.programme) {
            EXPECT_EQ(events[0].kind, "MF");
            EXPECT_EQ(events[0].coo, 42);
        }
    }
}

TEST_F(FiscalMemoryReadingsTest, MonthlyReadingOfTheDayOpeningPrintsByDate) {
    WireOperations(Session());
    ASSERT_EQ(Session().reports.printFiscalMemoryReportByDate("01012026", "09032026"), 0);
    ASSERT_EQ(Codes(), std::vector<std::string>{"0910"});
    EXPECT_EQ(Received()[0].extension, "0001");
    EXPECT_EQ(Received()[0].params, (std::vector<std::string>{"", "", "01012026", "09032026"}));
}

// ---- firmware 269 -------------------------------------------------------------------------------

TEST(CodedGrandTotal, EachDigitBecomesTheCodeLetterAtItsPosition) {
    EXPECT_EQ(FiscalMemoryReadings::CodedGrandTotal("000000123456789120", "ABCDEFGHIJ"),
              "AAAAAABCDEFGHIJBCA");
    EXPECT_EQ(FiscalMemoryReadings::CodedGrandTotal("9", "QWERTYUIOP"), "P");
}

TEST_F(FiscalMemoryReadingsTest, Firmware269StopsAtTheDetailPartAndSignsOffWithItsIdentity) {
    Session().connection.state.firmwareNumber = 269;
    IdentityAnswers();
    const std::string path = Path("mf269.txt");
    parts = {{{"REDUCOES"}, true}, {{"MFD: 1"}, true}, {{"never asked"}, false}};
    ASSERT_EQ(Readings().PrintFiscalMemoryReport("1", "2", fmmode::kToFile, nullptr, path.c_str(),
                                                 nullptr, 0),
              0);
    EXPECT_EQ(ReportExtensions("0910").size(), 2u);
    const std::string expected =
        "REDUCOES\nMFD: 1\n"
        "CODIFICA\xC7\xC3O GT:" +
        std::string(41, ' ') + "\n" + "0=A, 1=B, 2=C, 3=D, 4=E, 5=F, 6=G, 7=H, 8=I, 9=J\n" + kRule +
        "\n" + "TAVRO" + std::string(15 + 16 + 14, ' ') + "QX-K28\n" +
        "ECF-IF VERS\xC3O:01.02.03 ECF:001" + std::string(19, ' ') + "LJ:0007\nOPR:ANA\n" +
        "AAAAAABCDEFGHIJBCA" + std::string(19, ' ') + "09/03/2026 14:30:05\n" +
        "FAB:BE0907SERIAL00000001" + std::string(30, ' ') + "BR\n";
    EXPECT_EQ(Read(path), expected);
}

TEST_F(FiscalMemoryReadingsTest, Firmware269FooterQueryThatFailsFailsTheReading) {
    Session().connection.state.firmwareNumber = 269;
    IdentityAnswers();
    answers["0561"] = Reply({}, 0, 0, 0x0101);
    const std::string path = Path("mf269.txt");
    parts = {{{"REDUCOES"}, false}};
    EXPECT_EQ(Readings().PrintFiscalMemoryReport("1", "2", fmmode::kToFile, nullptr, path.c_str(),
                                                 nullptr, 0),
              1);
    EXPECT_FALSE(platform::PathExists(path));
}

// ---- reading X saved to a file ------------------------------------------------------------------

TEST_F(FiscalMemoryReadingsTest, SavedReadingXJoinsItsPartsIntoTheFile) {
    const std::string path = Path("lx.txt");
    parts = {{{"LEITURA X", "TOTAL 1,00"}, true}, {{"FIM"}, false}};
    ASSERT_EQ(Readings().SaveReadingX(path.c_str()), 0);
    EXPECT_EQ(ReportExtensions("0802"), (std::vector<std::string>{"0001", "0003"}));
    EXPECT_EQ(Read(path), "LEITURA X\nTOTAL 1,00\nFIM\n");

    // A part refused half way keeps the previous file.
    parts = {{{"OUTRA"}, true}, {{"FIM"}, false}};
    partsSent = 0;
    refuseAt = 2;
    EXPECT_EQ(Readings().SaveReadingX(path.c_str()), 1);
    EXPECT_EQ(Read(path), "LEITURA X\nTOTAL 1,00\nFIM\n");

    ClearReceived();
    EXPECT_EQ(Readings().SaveReadingX(""), 1);
    EXPECT_EQ(Session().lastError.parameterError, 0x0601);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(FiscalMemoryReadingsTest, SavedReadingXOnFirmware269AddsItsCountersFooter) {
    Session().connection.state.firmwareNumber = 269;
    IdentityAnswers();
    std::vector<std::string> counters(14, "000000");
    counters[1] = "000123";   // characters 9..12: "0123", 123 reductions made
    counters[11] = "000045";  // characters 67..72: "000045", 69..72 "0045"
    answers["0907"] = Reply(counters);
    answers["080C"] = Reply({"00001234", "00005678"});
    const std::string path = Path("lx269.txt");
    parts = {{{"MEIOS DE PAGAMENTO"}, true}, {{"never asked"}, false}};
    ASSERT_EQ(Readings().SaveReadingX(path.c_str()), 0);
    EXPECT_EQ(ReportExtensions("0802").size(), 1u);
    const std::string content = Read(path);
    const std::string head =
        "MEIOS DE PAGAMENTO\n"
        "Comprovante N\xE3o Emitido:" +
        std::string(28, ' ') + "0045\n" + "Tempo Emitindo Doc. Fiscal:" + std::string(21, ' ') +
        "00001234\n" + "Tempo Operacional:" + std::string(30, ' ') + "00005678\n" +
        "Qtd. Redu\xE7\xF5"
        "es Restantes:" +
        std::string(28, ' ') + "2877\n" + "N\xFAmero s\xE9rie MFD:" + std::string(19, ' ') +
        "MFD-SERIAL-000000042\n" + kRule + "\n";
    EXPECT_EQ(content.substr(0, head.size()), head);
    EXPECT_NE(content.find("FAB:BE0907SERIAL00000001"), std::string::npos);
}

// ---- saved reading per COO and the mirror -------------------------------------------------------

class MirrorTest : public FiscalMemoryReadingsTest {
protected:
    void SetUp() override {
        FiscalMemoryReadingsTest::SetUp();
        Session().hooks.readSerialNumber = [](std::string& serial) {
            serial = "BE0907SERIAL01";
            return 0;
        };
        ASSERT_TRUE(Session().ResolvePrinterFolder());
        lmf = platform::JoinPath(Session().printerFolder, "LMF");
    }

    static std::string CooLine(const std::string& coo) {
        return std::string(46, ' ') + "COO:" + coo + "\n";
    }

    std::string lmf;
};

TEST_F(MirrorTest, SavedReadingGoesUnderTheLastDocumentsCoo) {
    std::vector<std::string> counters(14, "000000");
    counters[0] = "000321";
    answers["0907"] = Reply(counters);
    parts = {{{kHeader850, "CRZ 1"}, false}};
    ASSERT_EQ(Readings().SaveFiscalMemoryReportForMirror("1", "2", 5), 0);
    EXPECT_EQ(Read(platform::JoinPath(lmf, "000321.txt")), Line(kHeaderHost) + "CRZ 1\n");
    // Mode 5: by date, text into the file (no print, no buffer).
    EXPECT_EQ(ReportExtensions("0910"), std::vector<std::string>{"0009"});

    for (int mode : {0, 3, 8}) {
        ClearReceived();
        EXPECT_EQ(Readings().SaveFiscalMemoryReportForMirror("1", "2", mode), 1) << mode;
        EXPECT_EQ(Session().lastError.parameterError, 0x0903);
        EXPECT_TRUE(Codes().empty());
    }
}

TEST_F(MirrorTest, MergeReplacesEachReadingHeaderWithItsSavedReading) {
    ASSERT_TRUE(platform::MakeDirectories(lmf));
    const std::string saved = Line(kHeaderHost) + Line("CRZ 0001 TOTAL 10,00") + Line(kRule) +
                              Line("CORPO") + Line(kRule) + Line("MAIS") + Line(kRule) +
                              Line("DEPOIS DA LEITURA") + "EAD0123\n";
    ASSERT_TRUE(platform::WriteFileAtomically(platform::JoinPath(lmf, "000010.txt"), saved));
    const std::string before = Line("DOC A") + CooLine("000010") + Line(kHeader850) + Line(kRule) +
                               Line("DOC B") + CooLine("000011") + Line(kHeader850) + Line("FIM");
    struct Case {
        const char* name;
        std::string mirror;
        std::string merged;
    };
    const std::string body = Line(kHeaderHost) + Line("CRZ 0001 TOTAL 10,00") + Line(kRule) +
                             Line("CORPO") + Line(kRule) + Line("MAIS");
    const Case cases[] = {
        {"saved for one COO, none for the other; signature dropped", before + "EAD9999\nX\n",
         Line("DOC A") + CooLine("000010") + body + Line(kRule) + Line("DOC B") +
             CooLine("000011") + Line(kHeader850) + Line("FIM")},
        {"no saved reading keeps the mirror up to its signature",
         Line("DOC C") + CooLine("000099") + Line(kHeader850) + "EAD1\n",
         Line("DOC C") + CooLine("000099") + Line(kHeader850)},
        {"a COO that could leave the folder is not looked up",
         Line("DOC D") + std::string(46, ' ') + "COO:../000\n" + Line(kHeader850),
         Line("DOC D") + std::string(46, ' ') + "COO:../000\n" + Line(kHeader850)},
    };
    const std::string mirror = Path("doc_ESP.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::WriteFileAtomically(mirror, c.mirror));
        ASSERT_EQ(Readings().MergeSavedFiscalMemoryReportIntoMirror(mirror.c_str()), 0);
        EXPECT_EQ(Read(mirror), c.merged);
    }
    EXPECT_EQ(Readings().MergeSavedFiscalMemoryReportIntoMirror(Path("missing.txt").c_str()), 1);
    EXPECT_EQ(Readings().MergeSavedFiscalMemoryReportIntoMirror(nullptr), 1);
    EXPECT_EQ(Session().lastError.parameterError, 0x0101);
}

// ---- facts read from the reading's text ---------------------------------------------------------

// "SOFTWARE BÁSICO" and the other titles as the printer sends them (code page 850).
const std::string kSoftwareTitle = "SOFTWARE B\xB5SICO";
const std::string kUsersTitle = "USU\xB5RIOS";
const std::string kReductionsTitle =
    "REDU\x80\xE4"
    "ES DI\xB5RIAS";

std::string VersionLine(const std::string& version, const std::string& stamp) {
    return std::string(28, ' ') + version + " " + stamp;
}

TEST_F(FiscalMemoryReadingsTest, VersionIsReadFromTheEndOfItsSection) {
    struct Case {
        const char* name;
        std::deque<Part> parts;
        int result;
        std::string version, date, time;
        int sent;
    };
    const Case cases[] = {
        {"middle part",
         {{{"IDENTIFICACAO"}, true},
          {{kSoftwareTitle, VersionLine("01.00.00", "01/02/2025 08:00:00"),
            VersionLine("01.02.03", "15/06/2026 10:20:30")},
           true},
          {{"RESTO"}, false}},
         0,
         "01.02.03",
         "15062026",
         "102030",
         2},
        {"the last part is looked at too",
         {{{"IDENTIFICACAO"}, true},
          {{kSoftwareTitle, VersionLine("02.00.01", "31/12/2026 23:59:58")}, false}},
         0,
         "02.00.01",
         "31122026",
         "235958",
         2},
        {"no section", {{{"IDENTIFICACAO"}, false}}, 1, "", "", "", 1},
        {"section too short", {{{kSoftwareTitle, "01.02"}, false}}, 1, "", "", "", 1},
        {"stamp not digits",
         {{{kSoftwareTitle, VersionLine("01.02.03", "xx/06/2026 10:20:30")}, false}},
         1,
         "",
         "",
         "",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearReceived();
        parts = c.parts;
        std::string version, date, time;
        EXPECT_EQ(Readings().ReadBasicSoftwareVersionsFromFmReport(&version, &date, &time),
                  c.result);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(static_cast<int>(Codes().size()), c.sent);
        EXPECT_EQ(Received()[0].extension, "0008");
        EXPECT_EQ(Received()[0].params, (std::vector<std::string>{"1", "1", "", ""}));
        if (c.sent > 1) {
            EXPECT_EQ(Received()[1].extension, "000C");
        }
    }
}

// A user row: the number at 16, the date at 37 and the time at 48.
std::string UserRow(const std::string& number, const std::string& date, const std::string& time) {
    std::string row = std::string(16, ' ') + number + std::string(18, ' ') + date + " " + time;
    return row;
}

TEST_F(FiscalMemoryReadingsTest, RegistrationKeepsTheLastUserBeforeTheReductions) {
    const std::string title = kUsersTitle + std::string(56 - kUsersTitle.size(), ' ');
    struct Case {
        const char* name;
        std::deque<Part> parts;
        int result;
        std::string date, time, user;
    };
    const Case cases[] = {
        {"two users, then the reductions",
         {{{"IDENTIFICACAO"}, true},
          {{title, UserRow("001", "01/02/2024", "08:00:00")}, true},
          {{"", UserRow("002", "03/04/2025", "09:10:11")}, true},
          {{kReductionsTitle, UserRow("999", "09/09/2029", "09:09:09")}, true},
          {{"never asked"}, false}},
         0,
         "03042025",
         "091011",
         "000002"},
        {"no users section", {{{"IDENTIFICACAO"}, false}}, 1, "", "", ""},
        {"a row cut short",
         {{{title, UserRow("001", "01/02/2024", "08:00")}, false}},
         1,
         "",
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearReceived();
        parts = c.parts;
        std::string date, time, user;
        EXPECT_EQ(Readings().ReadUserRegistrationFromFmReport(&date, &time, &user), c.result);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(user, c.user);
    }
    EXPECT_EQ(Codes().size(), 1u);
}

TEST_F(FiscalMemoryReadingsTest, VersionIsAskedOnceAndAskedAgainAfterAFailure) {
    std::string version, date, time;
    refuseAt = 1;
    parts = {{{kSoftwareTitle, VersionLine("01.02.03", "15/06/2026 10:20:30")}, false}};
    repeatLast = true;
    EXPECT_EQ(Readings().GetBasicSoftwareVersion(&version, &date, &time), 1);
    EXPECT_EQ(Session().caches.basicSoftwareVersion, "#");

    ASSERT_EQ(Readings().GetBasicSoftwareVersion(&version, &date, &time), 0);
    EXPECT_EQ(version, "01.02.03");
    EXPECT_EQ(date, "15062026");
    EXPECT_EQ(time, "102030");
    ClearReceived();
    ASSERT_EQ(Readings().GetBasicSoftwareVersion(&version, &date, &time), 0);
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(version, "01.02.03");

    EXPECT_EQ(Readings().GetBasicSoftwareVersion(&version, &date, nullptr), 1);
    EXPECT_EQ(Session().lastError.parameterError, 0x0103);
}

}  // namespace
}  // namespace operations
