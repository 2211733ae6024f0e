// The document station, authentication, the check from its layout file and the cash drawer,
// against the fake printer on the fake clock: the model gate, the waits for the station's busy
// bit, the requests each step sends and the outcomes stored.

#include "operations/check_station.h"

#include <gtest/gtest.h>

#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <functional>

#include "document_fixture.h"

namespace operations {
namespace {

using testing_support::Answer;
using testing_support::DocumentTest;
using testing_support::ReceivedCommand;

// Uses a model and firmware that pass the station gate; the scripted printer answers every command
// natively, and each test steers the status word, busy polls, queued return codes and MICR text
// through the fields below.
class CheckStationTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (HasFatalFailure()) return;
        Printer("QX-R5000 LMIII", 310);
        // The status query "0001" reports 0x0080 while busyPolls counts down, then statusWord;
        // "0724" answers the MICR text and "0708" the single field "S".
        printer->script = [this](const ReceivedCommand& c) {
            Answer a = Answer::Native(0);
            if (c.code == "0001") {
                a.printerStatus = busyPolls > 0 ? 0x0080 : statusWord;
                if (busyPolls > 0) --busyPolls;
            }
            if (auto it = returnCodes.find(c.code); it != returnCodes.end()) {
                // The front code is used; it is erased only while others remain, so the last
                // queued code repeats for every later send.
                a.returnCode = it->second.front();
                if (it->second.size() > 1) it->second.erase(it->second.begin());
            }
            if (c.code == "0724") a.dataFields = {micrText};
            if (c.code == "0708") a.dataFields = {"S"};
            return a;
        };
    }

    // Sets the cached model name and firmware number that the station's gates read.
    void Printer(const std::string& model, int firmware) {
        Core().caches.modelName = model;
        Core().connection.state.firmwareNumber = firmware;
    }

    CheckStation Station() { return CheckStation(Core()); }

    // The commands sent, without the status and clock queries.
    std::vector<std::string> StationCodes() const {
        std::vector<std::string> out;
        // Status and clock queries vary with waits and timing, so they are left out to keep
        // expected sequences exact.
        for (const std::string& code : Codes())
            if (code != "0001" && code != "0502") out.push_back(code);
        return out;
    }
    // Returns the nth command with that code: the post-decrement counts down through matches, so
    // nth 1 is the second match. With no match it records a failure and returns an empty static
    // command, so callers can still read its fields.
    const ReceivedCommand& SentOf(const std::string& code, size_t nth = 0) const {
        for (const ReceivedCommand& c : printer->received)
            if (c.code == code && nth-- == 0) return c;
        static const ReceivedCommand none;
        ADD_FAILURE() << code << " not sent";
        return none;
    }
    // Reads the fake clock; unsigned subtraction gives the right difference even across a wrap of
    // the tick count.
    uint32_t Elapsed(uint32_t since) { return bench.clock_.TickMs() - since; }

    // The temporary stream closes at the end of the statement, so the file is complete before the
    // station reads it.
    void WriteLayout(const std::string& text) { std::ofstream("poscheque.dat") << text; }

    // Number of status polls still to answer with the busy bit.
    int busyPolls = 0;
    uint16_t statusWord = 0;
    // Per command code, the return codes still queued for it.
    std::map<std::string, std::vector<uint16_t>> returnCodes;
    std::string micrText = "<34191820<0180005195>123456789012:";
};

// On another model every station method returns 1 with kReturnCodeWrongModel and sends nothing but
// status and clock queries.
TEST_F(CheckStationTest, AnotherModelGetsTheGateAndNoStationCommand) {
    Printer("QX-K28 LMII", 310);
    const std::array<const char*, 6> six{"1", "2", "3", "4", "5", "6"};
    const std::array<const char*, 9> nine{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    std::string micr;
    const std::pair<const char*, std::function<int()>> cases[] = {
        {"Authenticate", [&] { return Station().Authenticate("x"); }},
        {"AuthenticateAndWait", [&] { return Station().AuthenticateAndWait("x"); }},
        {"ReprintAuthentication", [&] { return Station().ReprintAuthentication(); }},
        {"ReprintAuthenticationAndWait", [&] { return Station().ReprintAuthenticationAndWait(); }},
        {"ConfigureCheckCurrency", [&] { return Station().ConfigureCheckCurrency("r", "rs"); }},
        {"ConfigureCheckParameters1",
         [&] { return Station().ConfigureCheckParameters1("1", six); }},
        {"ConfigureCheckParameters2",
         [&] { return Station().ConfigureCheckParameters2("1", nine); }},
        {"PrintCheck", [&] { return Station().PrintCheck("1", "100", 0, "p", "c", "d", "e"); }},
        {"PrepareCheckPaper", [&] { return Station().PrepareCheckPaper(); }},
        {"SelectCheckStation", [&] { return Station().SelectCheckStation("a", "b", 0); }},
        {"PrintCheckTextLine", [&] { return Station().PrintCheckTextLine("x"); }},
        {"EjectCheck", [&] { return Station().EjectCheck(); }},
        {"EjectCheckWithoutParameter", [&] { return Station().EjectCheckWithoutParameter(); }},
        {"CancelCheckPrinting", [&] { return Station().CancelCheckPrinting(); }},
        {"ReadCheckMicr", [&] { return Station().ReadCheckMicr(&micr); }},
        {"PrintOnCheckStationAndEject",
         [&] { return Station().PrintOnCheckStationAndEject("a", "b", 0, "l"); }},
        {"PrintEndorsementLines",
         [&] { return Station().PrintEndorsementLines("a", "b", 0, "l", nullptr, 0); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        // Traffic and error are reset per call so one call's result cannot stand in for the next.
        printer->received.clear();
        Core().lastError.Clear();
        EXPECT_EQ(call(), 1);
        EXPECT_EQ(Core().lastError.returnCode, CheckStation::kReturnCodeWrongModel);
        // The message, and front() with it, is evaluated only when the list is not empty.
        EXPECT_TRUE(StationCodes().empty()) << StationCodes().front();
    }
}

TEST_F(CheckStationTest, AuthenticationWaitsForTheStationOnTheClock) {
    struct Case {
        const char* name;
        int busyPolls;
        int result;
        int returnCode;
        bool cancelled;
    };
    // The busy bit clears after two polls, or never, in which case EE12 is sent last and
    // kReturnCodeStillBusy stored.
    const Case cases[] = {
        {"clears after two polls", 2, 0, 0, false},
        {"never clears", 1000000, 1, CheckStation::kReturnCodeStillBusy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->received.clear();
        busyPolls = c.busyPolls;
        const uint32_t start = bench.clock_.TickMs();
        EXPECT_EQ(Station().AuthenticateAndWait("PAGO"), c.result);
        EXPECT_EQ(Core().lastError.returnCode, c.returnCode);
        EXPECT_EQ(StationCodes().back() == "EE12", c.cancelled);
        // The two pauses of two seconds, and up to ten seconds of polls between them.
        EXPECT_GE(Elapsed(start), 4000u);
        // 4000 ms covers the two pauses alone; a cancelled wait adds the full ten seconds, landing
        // between 14000 and 14500 ms.
        EXPECT_LE(Elapsed(start), c.cancelled ? 14500u : 4500u);
        if (c.cancelled) {
            EXPECT_GE(Elapsed(start), 14000u);
        }
        // Polls are paced, not a flood: about ten a second at most.
        const std::vector<std::string> codes = Codes();
        const size_t polls = static_cast<size_t>(std::count(codes.begin(), codes.end(), "0001"));
        // Ten seconds at about ten polls a second give roughly 100; 110 leaves room for polls
        // outside that window.
        EXPECT_LE(polls, 110u);
    }
    EXPECT_EQ(SentOf("EE11").extension, "0000");
    // The text goes as the second parameter after an empty first.
    EXPECT_EQ(SentOf("EE11").params, (std::vector<std::string>{"", "PAGO"}));
}

TEST_F(CheckStationTest, AuthenticationRequestsByForm) {
    // A 60-character text is cut to 50.
    ASSERT_EQ(Station().Authenticate(std::string(60, 'x').c_str()), 0);
    EXPECT_EQ(SentOf("EE11").params, (std::vector<std::string>{"", std::string(50, 'x')}));
    printer->received.clear();
    ASSERT_EQ(Station().ReprintAuthentication(), 0);
    EXPECT_EQ(SentOf("EE11").extension, "0001");
    EXPECT_EQ(SentOf("EE11").params, (std::vector<std::string>{"", ""}));
    printer->received.clear();
    // A null text fails with 0x102 before any station command.
    EXPECT_EQ(Station().Authenticate(nullptr), 1);
    EXPECT_EQ(Core().lastError.parameterError, 0x102);
    EXPECT_TRUE(StationCodes().empty());
}

TEST_F(CheckStationTest, CheckAmountAndExtraTextsByMode) {
    struct Case {
        const char* name;
        const char* amount;
        int mode;
        std::string extra;
        std::string amountSent, first, second;
    };
    const std::string seventy = std::string(56, 'a') + std::string(14, 'b');
    // Mode 3 sends 12345 as 1234 and mode 0 keeps it; the extra text is right-aligned in 56
    // columns (10 characters after 46 spaces, empty as 56 spaces), and 70 characters split into 56
    // and 14.
    const Case cases[] = {
        {"mode 3 drops the last digit", "12345", 3, "0123456789", "1234",
         std::string(46, ' ') + "0123456789", ""},
        {"mode 0 keeps it", "12345", 0, "", "12345", std::string(56, ' '), ""},
        {"a long extra text runs on", "7", 0, seventy, "7", std::string(56, 'a'),
         std::string(14, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->received.clear();
        ASSERT_EQ(Station().PrintCheck("341", c.amount, c.mode, "Fulano", "Curitiba", "15/12/2026",
                                       c.extra.c_str()),
                  0);
        const ReceivedCommand& sent = SentOf("EE10");
        // Order sent: bank, amount, payee, city, the two extra lines, date.
        EXPECT_EQ(sent.params, (std::vector<std::string>{"341", c.amountSent, "Fulano", "Curitiba",
                                                         c.first, c.second, "15/12/2026"}));
    }
}

// The bank is a number like the amount: its leading digits go out as written, and a text that is
// no bank refuses the check before any station command.
TEST_F(CheckStationTest, CheckBankIsItsLeadingDigitsOrRefused) {
    struct Case {
        const char* bank;
        int result;
        const char* sent;
    };
    // "0341x" keeps its leading zero as "0341"; 4294967637 is 2^32 + 341 and is refused rather
    // than taken as 341, its value modulo 2^32.
    for (const Case& c : {Case{"0341x", 0, "0341"}, Case{"abc", 1, ""}, Case{"3|41", 1, ""},
                          Case{"-341", 1, ""}, Case{"4294967637", 1, ""}}) {
        SCOPED_TRACE(c.bank);
        printer->received.clear();
        Core().lastError.Clear();
        EXPECT_EQ(Station().PrintCheck(c.bank, "100", 0, "Fulano", "Curitiba", "15/12/2026", ""),
                  c.result);
        if (c.result == 0) {
            EXPECT_EQ(SentOf("EE10").params[0], c.sent);
        } else {
            EXPECT_EQ(Core().lastError.parameterError, 0xA01);
            EXPECT_TRUE(StationCodes().empty());
        }
    }
}

// The check tables' bank and positions are numbers too; the first table's empty positions stay
// empty.
TEST_F(CheckStationTest, CheckTablePositionsAreTheirLeadingDigitsOrRefused) {
    const std::array<const char*, 6> given{"001x", "", "12", "3", "4", "5"};
    // The bank's trailing space and "001x"'s letter are dropped, and the empty second position is
    // sent empty.
    ASSERT_EQ(Station().ConfigureCheckParameters1("0341 ", given), 0);
    EXPECT_EQ(SentOf("EE18").params,
              (std::vector<std::string>{"0341", "001", "", "12", "3", "4", "5"}));
    // 4294967297 is 2^32 + 1; each bad text is tried as a position (0xA04) and as the bank
    // (0xA01).
    for (const char* bad : {"abc", "1|2", "-3", "4294967297"}) {
        SCOPED_TRACE(bad);
        printer->received.clear();
        const std::array<const char*, 6> positions{"1", "2", bad, "4", "5", "6"};
        EXPECT_EQ(Station().ConfigureCheckParameters1("341", positions), 1);
        EXPECT_EQ(Core().lastError.parameterError, 0xA04);
        EXPECT_TRUE(StationCodes().empty());
        EXPECT_EQ(Station().ConfigureCheckParameters1(bad, given), 1);
        EXPECT_EQ(Core().lastError.parameterError, 0xA01);
        EXPECT_TRUE(StationCodes().empty());
    }
}

TEST_F(CheckStationTest, CheckGateOfOldFirmwareWithADocumentOpen) {
    Printer("QX-R5000 LM", 278);
    Core().lastError.Clear();
    // The status answer's fiscal word ends in 1: a document is open.
    printer->script = [](const ReceivedCommand& c) {
        Answer a = Answer::Native(0);
        if (c.code == "0001") a.fiscalStatus = 0xC001;
        return a;
    };
    EXPECT_EQ(Station().PrintCheck("1", "1", 0, "", "", "", ""), 1);
    EXPECT_EQ(Core().lastError.returnCode, CheckStation::kReturnCodeFiscalStatusGate);
    EXPECT_TRUE(StationCodes().empty());
}

TEST_F(CheckStationTest, LayoutFileGivesTheBankOrBankOneShiftedByTheCity) {
    struct Case {
        const char* name;
        std::string file;
        const char* bank;
        const char* city;
        std::vector<std::string> params1, params2;
    };
    // Bank 1's line: the bank, then fifteen positions, the first written "12 3".
    const std::string bank1 = "1,12 3,20,400,40,50,60,70,80,90,100,110,120,130,140,150\n";
    // The first city has 25 characters and the others 30. With 25, position 3 goes from 400 to 340
    // and positions 5 to 7 from 50, 60, 70 to 45, 55, 65; with 30, none moves. "12 3" is sent as
    // "123", positions 5 to 7 take two digits, the rest three, and EE18 carries the last six
    // positions.
    const Case cases[] = {
        {"bank 1 for a bank not listed, city of 25",
         bank1,
         "341",
         "Porto Alegre do Sul RS 99",
         {"01", "100", "110", "120", "130", "140", "150"},
         {"01", "123", "020", "340", "040", "45", "55", "65", "080", "090"}},
        {"the bank itself, a full city",
         "341,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\r\n" + bank1,
         "341",
         "Uma cidade de trinta caracters",
         {"01", "010", "011", "012", "013", "014", "015"},
         {"01", "001", "002", "003", "004", "05", "06", "07", "008", "009"}},
        {"a line with a position missing does not count",
         "341,1,2,3\n" + bank1,
         "341",
         "Uma cidade de trinta caracters",
         {"01", "100", "110", "120", "130", "140", "150"},
         {"01", "123", "020", "400", "040", "50", "60", "70", "080", "090"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->received.clear();
        WriteLayout(c.file);
        ASSERT_EQ(Station().PrintCheckFromLayoutFile(c.bank, "100", 0, "p", c.city, "d", "e"), 0);
        EXPECT_EQ(SentOf("EE18").params, c.params1);
        EXPECT_EQ(SentOf("EE1A").params, c.params2);
        EXPECT_EQ(SentOf("EE1A").extension, "0001");
        // Here every command carries bank "01", even when the bank's own line was used.
        EXPECT_EQ(SentOf("EE10").params[0], "01");
    }
}

TEST_F(CheckStationTest, LayoutThatCannotServeSendsNoCheck) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        const char* city;
    };
    // No file, no line for the bank or bank 1, a one-character city that moves positions below 0,
    // and a line over 1200 characters.
    const Case cases[] = {
        {"no layout file", std::nullopt, "x"},
        {"neither the bank nor bank 1", "2,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n", "x"},
        {"a shift below 0", "1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n", "x"},
        {"a line longer than a line may be", "1" + std::string(1200, ' ') + ",1,2\n", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->received.clear();
        // Removes an earlier case's file; remove returns false rather than failing when the file
        // is absent.
        std::filesystem::remove("poscheque.dat");
        if (c.file) WriteLayout(*c.file);
        EXPECT_EQ(Station().PrintCheckFromLayoutFile("341", "100", 0, "p", c.city, "d", "e"), 1);
        EXPECT_EQ(Core().lastError.returnCode, CheckStation::kReturnCodeLayout);
        EXPECT_TRUE(StationCodes().empty());
    }
}

TEST_F(CheckStationTest, LayoutFolderIsUsedAsGivenAndAPipeIsNotRead) {
    std::filesystem::create_directories("layouts");
    std::ofstream("layouts/poscheque.dat") << "1,1,2,300,4,5,6,7,8,9,10,11,12,13,14,15\n";
    // The folder is used as given, trailing slash included, with poscheque.dat appended.
    ASSERT_EQ(Station().SetCheckLayoutFolder("layouts/"), 0);
    EXPECT_EQ(Station().PrintCheckFromLayoutFile("1", "1", 0, "", "Uma cidade de trinta caracters",
                                                 "", ""),
              0);
    // An empty folder is refused with 0x601.
    EXPECT_EQ(Station().SetCheckLayoutFolder(""), 1);
    EXPECT_EQ(Core().lastError.parameterError, 0x601);
#ifndef _WIN32
    // The folder is accepted before it exists, so it is not checked when set.
    ASSERT_EQ(Station().SetCheckLayoutFolder("fifo/"), 0);
    std::filesystem::create_directories("fifo");
    ASSERT_EQ(mkfifo("fifo/poscheque.dat", 0600), 0);
    // A FIFO at the layout path is refused as a layout rather than opened, since opening a FIFO to
    // read blocks until a writer appears.
    EXPECT_EQ(Station().PrintCheckFromLayoutFile("1", "1", 0, "", "", "", ""), 1);
    EXPECT_EQ(Core().lastError.returnCode, CheckStation::kReturnCodeLayout);
#endif
}

TEST_F(CheckStationTest, EndorsementEjectsByModeThenResetsTheDetailMemory) {
    struct Case {
        int ejectMode;
        const char* ejectExtension;
    };
    // Eject mode 0 sends EE06 with extension 0001, mode 1 with 0000.
    for (const Case& c : {Case{0, "0001"}, Case{1, "0000"}}) {
        SCOPED_TRACE(c.ejectMode);
        printer->received.clear();
        ASSERT_EQ(Station().PrintEndorsementLines("a", "b", 1, "LINHA 1", "LINHA 2", c.ejectMode),
                  0);
        EXPECT_EQ(StationCodes(),
                  (std::vector<std::string>{"EE01", "EE02", "EE02", "EE06", "090E", "090E"}));
        EXPECT_EQ(SentOf("EE01").extension, "0001");
        EXPECT_EQ(SentOf("EE02", 1).params, std::vector<std::string>{"LINHA 2"});
        EXPECT_EQ(SentOf("EE06").extension, c.ejectExtension);
        EXPECT_EQ(SentOf("090E", 0).extension, "0002");
        EXPECT_EQ(SentOf("090E", 0).params, std::vector<std::string>{""});
        EXPECT_EQ(SentOf("090E", 1).extension, "0000");
        EXPECT_EQ(SentOf("090E", 1).params, std::vector<std::string>{"0"});
    }
    printer->received.clear();
    // Station 2 is refused with kParameterBadStation before any command.
    EXPECT_EQ(Station().PrintEndorsementLines("a", "b", 2, "l", nullptr, 0), 1);
    EXPECT_EQ(Core().lastError.parameterError, CheckStation::kParameterBadStation);
    EXPECT_TRUE(StationCodes().empty());
}

TEST_F(CheckStationTest, DrawerKicksTwiceAndWaitsOnlyOnTheSlowModel) {
    struct Case {
        const char* model;
        int firmware;
        uint32_t waitMs;
    };
    const Case cases[] = {
        {"QX-R5000 LMII", 299, 3000}, {"QX-R5000 LMII", 300, 0}, {"QX-R5000 LMIII", 299, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.firmware));
        printer->received.clear();
        Printer(c.model, c.firmware);
        const uint32_t start = bench.clock_.TickMs();
        ASSERT_EQ(Station().OpenCashDrawer('x'), 0);
        EXPECT_EQ(Elapsed(start), c.waitMs);
        // Codes() is unfiltered here, so the kick sends no status or clock query.
        ASSERT_EQ(Codes(), (std::vector<std::string>{"0707", "0707"}));
        EXPECT_EQ(SentOf("0707", 0).extension, "0000");
        EXPECT_EQ(SentOf("0707", 1).extension, "0001");
    }
    int open = 0;
    // With this script the state reads as open; a null output fails with 0x101.
    ASSERT_EQ(Station().GetCashDrawerState(&open), 0);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(Station().GetCashDrawerState(nullptr), 1);
    EXPECT_EQ(Core().lastError.parameterError, 0x101);
}

TEST_F(CheckStationTest, MicrReadsTheTextAndEmulatesTheRefusal) {
    struct Case {
        const char* name;
        int emulate;
        std::vector<uint16_t> startCodes;
        int result;
    };
    // The start command 0721 gets the listed return code; the text is written only on success and
    // stays "kept" otherwise.
    const Case cases[] = {
        {"plain read", 0, {0}, 0},
        {"start refused on new firmware", 0, {0x0306}, 1},
        {"start refused under emulation goes on", 1, {0x0306}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->received.clear();
        // EmulaCMC7 is set per case, and returnCodes is replaced so only 0721 gets a queued code.
        Core().config.EmulaCMC7 = static_cast<uint8_t>(c.emulate);
        returnCodes = {{"0721", c.startCodes}};
        std::string text = "kept";
        EXPECT_EQ(Station().ReadCheckMicr(&text), c.result);
        EXPECT_EQ(text, c.result == 0 ? micrText : "kept");
    }
    // On firmware 244 and later a refused start ends the read: with emulation the refusal is
    // kept as 0310.
    EXPECT_EQ(Core().lastError.returnCode, CheckStation::kReturnCodeMicrEmulated);
}

TEST_F(CheckStationTest, MicrOfOldFirmwarePollsAndRepeatsANotReadyRead) {
    Printer("QX-R5000 LM", 243);
    // Status word answered to every poll, since busyPolls is 0.
    statusWord = 0x0030;
    // The first read answers kReturnCodeMicrNotReady and the second 0, so the read is repeated
    // once.
    returnCodes = {{"0724", {CheckStation::kReturnCodeMicrNotReady, 0}}};
    micrText = std::string(300, '7');
    std::string text;
    ASSERT_EQ(Station().ReadCheckMicr(&text), 0);
    // The 300-character answer is kept to its first 255.
    EXPECT_EQ(text, std::string(255, '7'));
    EXPECT_EQ(StationCodes(), (std::vector<std::string>{"0721", "0724", "0724", "0722", "EE12"}));
}

}  // namespace
}  // namespace operations
